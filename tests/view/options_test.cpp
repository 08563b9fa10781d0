// qm-view's command line: what it takes, what it refuses and why, and the
// times a chart starts and ends at.
#include "view/view_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/data_run.h"

namespace {

// After "--" an argument is a path even when it starts with dashes, so --odd.PRN ends up beside
// DIR. Values are taken both after an equals sign and as the next argument.
TEST(ViewOptions, TakesOptionsAnywhereBeforeTheFilesEnd) {
  const std::vector<std::string> args = {"DIR",    "--svg=out.svg", "--channels", "5,1-3,2", "--from",
                                         "22:00",  "--to",          "01-02-1994 06:30:15",   "--run",
                                         "2",      "--",            "--odd.PRN"};
  view::ViewOptions options;
  std::string error;
  ASSERT_EQ(view::ParseViewOptions(args, options, error), 0) << error;
  EXPECT_EQ(options.svgPath, "out.svg");
  // The list 5,1-3,2 comes out in ascending order, with the doubled 2 kept once.
  EXPECT_EQ(options.channels, (std::vector<int16_t>{1, 2, 3, 5}));
  EXPECT_TRUE(options.from.given);
  EXPECT_FALSE(options.from.dated);
  // An undated time holds seconds since midnight, here 79200; a dated one holds the moment on the
  // scale of SecondsOf. The dated flag tells which of the two applies.
  EXPECT_EQ(options.from.seconds, 22 * 3600);
  EXPECT_TRUE(options.to.dated);
  EXPECT_EQ(options.to.seconds, view::SecondsOf(1994, 1, 2, 6, 30, 15));
  EXPECT_EQ(options.run, 2);
  EXPECT_EQ(options.paths, (std::vector<std::string>{"DIR", "--odd.PRN"}));
}

TEST(ViewOptions, RefusesWhatItCannotTakeAndSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The texts are compared whole, so a wording changed in the parser must be changed here too. 5-3
  // is refused as a range running backwards, 1,,2 for its empty item, and 02-29-1993 because 1993
  // was no leap year.
  const Case cases[] = {
      {{"--bogus", "DIR"}, "unknown option --bogus"},
      {{"-x", "DIR"}, "unknown option -x"},
      {{"DIR", "--svg"}, "--svg needs a value"},
      {{"--svg=", "DIR"}, "--svg needs a file name"},
      {{"--svg", "a.svg", "--svg", "b.svg", "DIR"}, "--svg is given twice"},
      {{"--channels", "0", "DIR"}, "--channels: \"0\" is no list of channels 1 to 60 such as 1,2,5 or 1-8"},
      {{"--channels", "61", "DIR"}, "--channels: \"61\" is no list of channels 1 to 60 such as 1,2,5 or 1-8"},
      {{"--channels", "5-3", "DIR"}, "--channels: \"5-3\" is no list of channels 1 to 60 such as 1,2,5 or 1-8"},
      {{"--channels", "1,,2", "DIR"}, "--channels: \"1,,2\" is no list of channels 1 to 60 such as 1,2,5 or 1-8"},
      {{"--channels", "+1", "DIR"}, "--channels: \"+1\" is no list of channels 1 to 60 such as 1,2,5 or 1-8"},
      {{"--from", "24:00", "DIR"}, "--from: \"24:00\" is no time (HH:MM, HH:MM:SS or \"MM-DD-YYYY HH:MM:SS\")"},
      {{"--to", "7:00", "DIR"}, "--to: \"7:00\" is no time (HH:MM, HH:MM:SS or \"MM-DD-YYYY HH:MM:SS\")"},
      {{"--to", "02-29-1993 07:00", "DIR"},
       "--to: \"02-29-1993 07:00\" is no time (HH:MM, HH:MM:SS or \"MM-DD-YYYY HH:MM:SS\")"},
      {{"--run", "0", "DIR"}, "--run: \"0\" is no run number (1, 2, ... as the runs are listed)"},
      {{"--svg", "out.svg"}, "no data file or directory named"},
  };
  // Options and error are new for each case, so an option parsed in one cannot count as given
  // twice in the next.
  for (const Case& c : cases) {
    view::ViewOptions options;
    std::string error;
    EXPECT_EQ(view::ParseViewOptions(c.args, options, error), -1) << c.args[0];
    EXPECT_EQ(error, c.error) << c.args[0];
  }
  // Help and version need no file.
  view::ViewOptions options;
  std::string error;
  EXPECT_EQ(view::ParseViewOptions(std::vector<std::string>{"--version"}, options, error), 0);
  EXPECT_TRUE(options.version);
}

// The start is 21:30 on New Year's Eve. 22:00 still falls on that evening, 06:00:30 has passed and
// so moves to the next day and year, and 21:30 itself is not moved on by a day.
TEST(ViewOptions, ATimeOfDayIsTheFirstSuchMomentAtOrAfterTheStart) {
  const int64_t evening = view::SecondsOf(1993, 12, 31, 21, 30, 0);
  view::TimeSpec time;
  ASSERT_EQ(view::ParseTimeSpec("22:00", time), 0);
  EXPECT_EQ(view::StampText(view::ResolveTime(time, evening)), "12-31-1993 22:00:00");
  ASSERT_EQ(view::ParseTimeSpec("06:00:30", time), 0);
  EXPECT_EQ(view::StampText(view::ResolveTime(time, evening)), "01-01-1994 06:00:30");
  ASSERT_EQ(view::ParseTimeSpec("21:30", time), 0);
  EXPECT_EQ(view::ResolveTime(time, evening), evening);
  // A dated time is taken as it stands, even ten days before the start; without seconds it means
  // second 0.
  ASSERT_EQ(view::ParseTimeSpec("12-21-1993 10:35", time), 0);
  EXPECT_EQ(view::StampText(view::ResolveTime(time, evening)), "12-21-1993 10:35:00");
}

}  // namespace
