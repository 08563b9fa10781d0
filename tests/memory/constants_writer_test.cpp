// The constants writer: sets of constants from a text file, one per period,
// against the recorder emulator on the scripted virtual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/link_cause.h"
#include "link/recorder_commands.h"
#include "memory/constants_writer.h"
#include "memory_fixture.h"
#include "tests/support/recorder_sim_process.h"

namespace qmtest {
namespace {

// The thirty commands of one set: the values given from K01 on, 1.0 for the
// rest, each with the six decimals the program sends.
Lines Set(const std::vector<std::string>& values) {
  Lines set;
  for (size_t k = 1; k <= 30; ++k) {
    char command[64];
    const double value = k <= values.size() ? std::strtod(values[k - 1].c_str(), nullptr) : 1.0;
    std::snprintf(command, sizeof command, ";CMC%02zu=%.6f", k, value);
    set.push_back(command);
  }
  return set;
}

Lines Joined(std::initializer_list<Lines> sets) {
  Lines all;
  for (const Lines& s : sets) all.insert(all.end(), s.begin(), s.end());
  return all;
}

void RatePanel() { ConstantsRatePanel(); }

class ConstantsWriterTest : public MemoryTest {
 protected:
  void SetUp() override {
    MemoryTest::SetUp();
    constantsPeriod = CONSTANTS_PERIOD_MIN;
  }
  // Sends K.PRN at the panel's period until the file is used up.
  toolkit::ScriptOutcome SendFile(const std::string& contents, const std::string& until = "wait 9\n") {
    dir_.Write("K.PRN", contents);
    return Run("event 1\nchoose K.PRN\n" + until + "event 2\n", RatePanel);
  }
};

TEST_F(ConstantsWriterTest, ALineSendsItsValuesFromK01AndTheRestAsTheLineBeforeLeftThem) {
  StartRecorder();
  auto run = SendFile("1.5,2.5\r\n3,4,5\r\n6\r\n");
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_EQ(Commands(), Joined({Set({"1.5", "2.5"}), Set({"3.0", "4.0", "5.0"}), Set({"6.0", "4.0", "5.0"})}));
  EXPECT_EQ(Shown(run.transcript, "set 39.2").back(), "set 39.2 = \"Sets of constants sent: 3\"");
}

TEST_F(ConstantsWriterTest, AnAcquisitionDataFileSendsItsReadingsAndNotItsHeader) {
  StartRecorder();
  SendFile("\"Date\",\"Time\",1,2,4,\r\n\"12-21-1993\",\"10:35:07\",25.5,0.0,-3.25,\r\n");
  EXPECT_EQ(Commands(), Set({"25.5", "0.0", "-3.25"}));
}

TEST_F(ConstantsWriterTest, AFileLineIsOneSetWhateverItsBlanksLengthAndNuls) {
  StartRecorder();
  // Blank lines are passed over; blanks after the commas stay in the line;
  // the part of a line past 449 characters is dropped, not taken as a line,
  // and so is the part after a NUL.
  const std::string longLine = "7.5,8.5" + std::string(460, ' ') + ",9.5";
  const std::string nulLine = std::string("5.5\0,6.5", 8);
  SendFile("\r\n   \r\n1.5, 2.5, 3.5\r\n" + longLine + "\r\n\r\n" + nulLine + "\r\n4\r\n", "wait 11\n");
  EXPECT_EQ(Commands(), Joined({Set({"1.5", "2.5", "3.5"}), Set({"7.5", "8.5", "3.5"}), Set({"5.5", "8.5", "3.5"}),
                                Set({"4.0", "8.5", "3.5"})}));
}

TEST_F(ConstantsWriterTest, ThePeriodIsRefusedOutsideTwoToSixtySeconds) {
  StartRecorder();
  auto run = Run("set 0 61\nevent 0\nset 0 1\nevent 0\nset 0 60\nevent 0\nevent 2\n", RatePanel);
  const std::string refused = "message \"Rate value must be between 2 and 60 seconds\"";
  EXPECT_EQ(Shown(run.transcript, "message"), (Lines{refused, refused}));
  EXPECT_EQ(Shown(run.transcript, "set 40.0"), (Lines{"set 40.0 = 2", "set 40.0 = 2", "set 40.0 = 2"}));
  EXPECT_EQ(constantsPeriod, 60);
}

TEST_F(ConstantsWriterTest, StoppingBeforeTheFirstPeriodSendsNothing) {
  StartRecorder();
  auto run = SendFile("1.5\r\n", "wait 1.9\nevent 0\n");
  EXPECT_NE(run.transcript.find("> event 39.0\nnote \"Constants: 0 sets sent, stopped\"\npopdown 39\nclose 39\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ConstantsWriterTest, TheScheduleKeepsItsPeriodAcrossMidnight) {
  StartRecorder();
  dir_.Write("K.PRN", "1\r\n2\r\n3\r\n");
  // Due at 00:00:01 and 00:00:03; each wait ends just before or after.
  auto run = Run("clock 23:59:59\nevent 1\nchoose K.PRN\nwait 1.9\nwait 0.2\nwait 1.8\nwait 0.2\nevent 0\nevent 2\n",
                 RatePanel);
  const std::string t = run.transcript;
  const size_t waits[] = {t.find("> wait 1.9\n"), t.find("> wait 0.2\n"), t.find("> wait 1.8\n"),
                          t.find("> wait 0.2\n", t.find("> wait 1.8\n")), t.find("> event 39.0\n")};
  for (size_t w : waits) ASSERT_NE(w, std::string::npos) << t;
  auto sets = [&](size_t from, size_t to) { return Shown(t.substr(from, to - from), "set 39.2").size(); };
  EXPECT_EQ(sets(waits[0], waits[1]), 0u) << t;
  EXPECT_EQ(sets(waits[1], waits[2]), 1u) << t;
  EXPECT_EQ(sets(waits[2], waits[3]), 0u) << t;
  EXPECT_EQ(sets(waits[3], waits[4]), 1u) << t;
  EXPECT_EQ(Commands(), Joined({Set({"1.0"}), Set({"2.0"})}));
}

TEST_F(ConstantsWriterTest, OnlyAnExistingFileIsTaken) {
  StartRecorder();
  auto run = Run("event 1\nchoose NEW.PRN\nchoose cancel\nevent 2\n", RatePanel);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"You must select an exising file\""});
  EXPECT_EQ(Shown(run.transcript, "choose").size(), 2u);
  EXPECT_EQ(run.transcript.find("open 39"), std::string::npos);
}

TEST_F(ConstantsWriterTest, ALinkThatFailsWhileSendingIsToldAndEndsTheRun) {
  // A line that is gone for good: recorder-sim on a pty, hung up after the
  // status probe of the link's opening, and ended before the first set.
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir_.Path(), {"--baud", "0", "--hangup-after", "1"})) << sim.Error();
  auto run = toolkit::RunScript("clock 10:00:00\nevent 1\nchoose K.PRN\nwait 5\nevent 2\n", [&] {
    dir_.Write("K.PRN", "1.5\r\n2.5\r\n");
    if (RecorderConnect() != 0) return 1;
    EXPECT_EQ(sim.WaitForExit(), 0);
    ConstantsRatePanel();
    LinkClose();
    return 0;
  });
  EXPECT_EQ(run.error, "") << run.transcript;
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in communicating with recorder\""});
  EXPECT_NE(run.transcript.find("popdown 39\nclose 39\n"), std::string::npos) << run.transcript;
}

TEST_F(ConstantsWriterTest, PanelsThatCannotBeLoadedAreSaidSo) {
  StartRecorder();
  dir_.Write("VUVOR.UIR", "panel 40 \"Rate\" size 40x8\n  integer 0 \"Period\" at 2,1 width 4 value 2\n"
                          "  button 1 \"Start\" at 2,3\n  button 2 \"Close\" at 20,3\nend\n");
  dir_.Write("K.PRN", "1.5\r\n");
  auto run = Run("event 1\nchoose K.PRN\nevent 2\n", RatePanel);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in reading VUVOR.UIR\""});
  dir_.Write("VUVOR.UIR", "panel 39 \"Writing\" size 40x8\n  button 0 \"Stop\" at 2,3\nend\n");
  run = Run("", RatePanel);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in reading VUVOR.UIR\""});
}

}  // namespace
}  // namespace qmtest
