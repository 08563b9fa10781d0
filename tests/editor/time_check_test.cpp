// Times of day and dates as the chart speed and interval panels check them.
#include "editor/time_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TimeTextCheck, TakesHoursAndMinutesAndRewritesTheShortForm) {
  struct Case {
    const char* text;
    int16_t result;
    const char* after;  // the text after the check
  };
  const Case cases[] = {
      {"12:34", 0, "12:34"}, {"00:00", 0, "00:00"}, {"24:00", 0, "24:00"}, {"5:30", 0, "05:30"},
      {"5:30xyz", 0, "05:30"}, {"12:34x", 0, "12:34x"}, {"08:00:00", 0, "08:00:00"},
      {"24:01", 1, "24:01"}, {"23:60", 1, "23:60"}, {"25:00", 1, "25:00"}, {"1230", 1, "1230"},
      {"12:3", 1, "12:3"}, {"12:345", 1, "12:345"},  // digits after the minutes belong to them
      {"", 1, ""}, {"5", 1, "5"}, {"5:", 1, "5:"}, {"5:3", 1, "5:3"}, {"a:30", 1, "a:30"},
      {"10min", 1, "10min"}, {"1a:30", 1, "1a:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[22] = {};
    std::strncpy(text, c.text, sizeof text - 1);
    EXPECT_EQ(TimeTextCheck(text), c.result);
    EXPECT_STREQ(text, c.after);
  }
}

TEST(TimeTextCheck, RewritesWithinTheCallersBuffer) {
  // The rewritten form is longer than the text; a buffer with no room for
  // it gets it cut and terminated, never written past.
  struct {
    char small[5] = {'5', ':', '3', '0', '\0'};
    char guard[4] = {'G', 'G', 'G', '\0'};
  } b;
  EXPECT_EQ(TimeTextCheck(b.small), 0);
  EXPECT_STREQ(b.small, "05:3");
  EXPECT_STREQ(b.guard, "GGG");
  // A text filled to its buffer's end has no terminator: only the buffer is read.
  char full[5] = {'1', '2', ':', '3', '4'};
  EXPECT_EQ(TimeTextCheck(full), 0);
}

TEST(DateTextCheck, TakesYearMonthDayWithAnySeparators) {
  struct Case {
    const char* text;
    int16_t result;
  };
  const Case cases[] = {
      {"92/02/29", 0}, {"93/02/29", 1}, {"93/02/28", 0}, {"00/02/29", 0}, {"93/13/01", 1},
      {"93/04/31", 1}, {"93.04.30", 0}, {"93/04/00", 0}, {"93/00/10", 1}, {"93/12/31", 0},
      {"93/1/01", 1},  {"93/01/1", 1},  {"", 1},         {"9/01/01x", 1}, {"26/12/01", 0},
      {"93/011/1", 1},  // the month's run of digits is 11, then the day is no digit pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTextCheck(c.text), c.result);
  }
}

}  // namespace
