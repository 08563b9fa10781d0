// The reading schedule: due times, catching up after a hold-up, midnight,
// and the reply wait's time bound.
#include <gtest/gtest.h>

#include <vector>

#include "acquire/acquisition.h"
#include "link/comm_config.h"

namespace {

// Polls the schedule every tick from start to end and lists the moments a
// reading fell due, with one hold-up where no poll happens.
std::vector<double> DueTimes(double start, double end, double rate, double holdFrom = -1, double holdFor = 0) {
  constexpr double TICK = 1 / 18.2065;
  std::vector<double> due;
  double last = start;
  for (double t = start; t < end; t += TICK) {
    if (holdFrom >= 0 && t >= holdFrom && t < holdFrom + holdFor) continue;
    double now = t >= 86400 ? t - 86400 : t;
    if (acquire::SampleDue(last, now, rate)) due.push_back(t);
  }
  return due;
}

TEST(Schedule, ReadingsFallDueEveryRateFromTheStart) {
  std::vector<double> due = DueTimes(1000, 1009, 2);
  ASSERT_EQ(due.size(), 4u);
  for (size_t i = 0; i < due.size(); ++i) EXPECT_NEAR(due[i], 1002 + 2.0 * i, 0.06) << i;
}

TEST(Schedule, AHoldUpOfMoreThanAPeriodTakesOneReadingAtOnceAndRestartsFromThere) {
  // Polls stop from 1002.5 for 5 s: one reading when they resume, then
  // every 2 s from that moment.
  std::vector<double> due = DueTimes(1000, 1013, 2, 1002.5, 5);
  ASSERT_EQ(due.size(), 4u);
  EXPECT_NEAR(due[0], 1002, 0.06);
  EXPECT_NEAR(due[1], 1007.5, 0.06);
  EXPECT_NEAR(due[2], 1009.5, 0.06);
  EXPECT_NEAR(due[3], 1011.5, 0.06);
}

TEST(Schedule, AHoldUpOfLessThanTwoPeriodsKeepsTheSchedule) {
  std::vector<double> due = DueTimes(1000, 1009, 2, 1001.9, 1.5);
  ASSERT_EQ(due.size(), 4u);
  EXPECT_NEAR(due[0], 1003.4, 0.06);  // the 1002 reading, late
  EXPECT_NEAR(due[1], 1004, 0.06);    // and the next one on time
  EXPECT_NEAR(due[2], 1006, 0.06);
  EXPECT_NEAR(due[3], 1008, 0.06);
}

TEST(Schedule, MidnightContinuesTheScheduleWithoutAPause) {
  std::vector<double> due = DueTimes(86395, 86406, 2);
  ASSERT_EQ(due.size(), 5u);
  for (size_t i = 0; i < due.size(); ++i) EXPECT_NEAR(due[i], 86397 + 2.0 * i, 0.06) << i;
}

TEST(Schedule, TheReplyWaitIsTheWireTimeOfTheWholeReplyPlusAMargin) {
  commConfig = CommConfigDefaults();  // 9600 baud, 8N1: 10 bits a byte
  EXPECT_EQ(ReplyBytes(60), 2188);
  EXPECT_EQ(ReplyBytes(10), 388);
  EXPECT_NEAR(acquire::ReplyTimeBound(60), 2188 * 10 / 9600.0 + REPLY_MARGIN_SECONDS, 1e-9);
  commConfig.baudIndex = 0;  // 300 baud, 7E2: 11 bits a byte
  commConfig.dataBits = 7;
  commConfig.parity = 2;
  commConfig.stopBits = 2;
  EXPECT_NEAR(acquire::ReplyTimeBound(10), 388 * 11 / 300.0 + REPLY_MARGIN_SECONDS, 1e-9);
  commConfig.interface = INTERFACE_GPIB;  // no input count to wait on: read at the next step
  EXPECT_EQ(acquire::ReplyTimeBound(60), 0);
}

}  // namespace
