// qm-view as a whole, in the test's process: what it lists and says, its
// exit statuses, and that it writes the chart and nothing else.
#include "view/view_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/view/fixture.h"
#include "view/view_options.h"

namespace {

using viewtest::Header;
using viewtest::Reading;
using viewtest::Readings;
using viewtest::Steady;

// The two outputs are kept apart, so that a test can check that a fault leaves standard output
// empty.
struct Outcome {
  int status;
  std::string out, err;
};

// The console's two callbacks append to the outcome by reference, in place of the process's own
// outputs. They add rather than assign, so a text written in several pieces is kept whole.
Outcome RunView(const std::vector<std::string>& args) {
  Outcome o{0, "", ""};
  const view::ViewConsole console{[&](std::string_view t) { o.out += t; }, [&](std::string_view t) { o.err += t; }};
  o.status = view::ViewProgram(args, console);
  return o;
}

const std::string USAGE(view::USAGE);

// Two recordings: 10:00 to 10:03 in two files, and three readings at 14:00.
class ViewProgram : public ::testing::Test {
 protected:
  // The first file's 60 readings at 2 s end at 10:01:58 and the second starts at 10:02:00, one
  // period later, so the two join into run 1. The third starts hours later and has channel 3 in
  // place of 2, so it is run 2.
  void SetUp() override {
    first = dir.Write("12211000.PRN", Header({1, 2}) + Readings("12-21-1993", 10 * 3600, 60, 2, 2, Steady));
    second = dir.Write("12211002.PRN", Header({1, 2}) + Readings("12-21-1993", 10 * 3600 + 120, 30, 2, 2, Steady));
    third = dir.Write("12211400.PRN", Header({1, 3}) + Readings("12-21-1993", 14 * 3600, 3, 2, 2, Steady));
  }
  qmtest::TempDir dir{"qm-view-program"};
  std::string first, second, third;
};

// The 90 readings of run 1 are the 60 and the 30 of its two files. The note on the card file and
// the hint about the terminal go to the error output, and neither changes the status from VIEW_OK.
TEST_F(ViewProgram, ListsTheRunsFoundAndSaysWhatItPassedOver) {
  dir.Write("CARD.PRN", "\"0001-0005,10,INTVL,DATA01\"\r\n");
  const Outcome o = RunView({dir.Path()});
  EXPECT_EQ(o.status, view::VIEW_OK);
  EXPECT_EQ(o.out,
            "run 1: 12-21-1993 10:00:00 to 12-21-1993 10:02:58, 90 readings every 2 s, channels 1-2, 2 files "
            "(12211000.PRN to 12211002.PRN)\n"
            "run 2: 12-21-1993 14:00:00 to 12-21-1993 14:00:04, 3 readings every 2 s, channels 1,3, 1 file "
            "(12211400.PRN)\n");
  // Without a terminal the runs are only listed.
  EXPECT_EQ(o.err, "qm-view: " + dir.File("CARD.PRN") +
                       ": no data file (its first line is no \"Date\",\"Time\",... header); passed over\n"
                       "qm-view: browsing the runs needs a terminal (standard output is none): they are only listed\n");
}

TEST_F(ViewProgram, FaultsOfTheCommandLineEndWithTheUsageLineAndStatus64) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  // The error output is compared whole. The chart name ending in .PRN is refused with no word
  // about DIR, so the command line has to be checked before the paths are read.
  const Case cases[] = {
      {{"--bogus", "DIR"}, "unknown option --bogus"},
      {{}, "no data file or directory named"},
      {{"--svg", "12211000.PRN", "DIR"},
       "--svg 12211000.PRN: a chart is never written to a .PRN file (the data files' name)"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunView(c.args);
    EXPECT_EQ(o.status, view::VIEW_USAGE);
    EXPECT_EQ(o.err, "qm-view: " + c.said + "\n" + USAGE + "\n");
    EXPECT_EQ(o.out, "");
  }
  Outcome o = RunView({"--version"});
  EXPECT_EQ(o.status, view::VIEW_OK);
  EXPECT_EQ(o.out, "qm-view " QM_VERSION "\n");
  o = RunView({"--help"});
  EXPECT_EQ(o.status, view::VIEW_OK);
  EXPECT_EQ(o.out.substr(0, USAGE.size() + 1), USAGE + "\n");
  EXPECT_NE(o.out.find("--channels LIST"), std::string::npos);
}

TEST_F(ViewProgram, WhatCannotBeReadOrDrawnIsSaidAndEndsWithStatus1) {
  qmtest::TempDir empty("qm-view-nothing");
  empty.Write("K.PRN", "1.5,2.5\r\n");
  const std::string chart = dir.File("chart.svg");
  struct Case {
    std::vector<std::string> args;
    std::string lastSaid;
  };
  // A missing file gives status 1 even though the directory named beside it holds good runs. 11:00
  // to 12:00 falls between the two runs, and channel 3 was recorded, but in run 2 and not in run
  // 1.
  const Case cases[] = {
      {{dir.File("gone.PRN"), dir.Path()}, dir.File("gone.PRN") + ": No such file or directory"},
      {{empty.Path()}, "no data file found"},
      {{"--svg", chart, "--run", "3", dir.Path()}, "--run 3: there are 2 runs"},
      {{"--svg", chart, "--from", "11:00", "--to", "12:00", dir.Path()},
       "no reading from 12-21-1993 11:00:00 to 12-21-1993 12:00:00"},
      {{"--svg", chart, "--from", "10:02", "--to", "12-21-1993 10:01", dir.Path()},
       "the chart would end (12-21-1993 10:01:00) before it starts (12-21-1993 10:02:00)"},
      {{"--svg", chart, "--channels", "3", "--run", "1", dir.Path()},
       "channel 3 was not recorded from 12-21-1993 10:00:00 to 12-21-1993 10:02:58 (the channels are 1-2)"},
      {{"--svg", dir.File("no/such/dir/chart.svg"), dir.Path()},
       "cannot write the chart to " + dir.File("no/such/dir/chart.svg")},
  };
  for (const Case& c : cases) {
    const Outcome o = RunView(c.args);
    EXPECT_EQ(o.status, view::VIEW_FAILED) << c.lastSaid;
    const std::string last = "qm-view: " + c.lastSaid + "\n";
    // Only the end of the error output is compared, because notes on files passed over, such as
    // K.PRN, may stand before it.
    EXPECT_TRUE(o.err.ends_with(last)) << o.err;
  }
  // Neither the chart nor a new file beside it is left.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("chart.svg")) << entry.path();
  }
}

TEST_F(ViewProgram, WritesTheChartAndNothingElse) {
  struct stat before {};
  ASSERT_EQ(::stat(first.c_str(), &before), 0);
  const std::string bytes = qmtest::ReadFile(first);
  // A chart path that is a data file under another name is refused.
  const std::string linked = dir.File("linked.svg");
  // The hard link gives the data file a second name without .PRN, so the check of the name does
  // not catch it; the refusal has to come from comparing the files themselves.
  ASSERT_EQ(::link(first.c_str(), linked.c_str()), 0);
  Outcome o = RunView({"--svg", linked, dir.Path()});
  EXPECT_EQ(o.status, view::VIEW_FAILED);
  EXPECT_TRUE(o.err.ends_with("qm-view: " + linked + " is one of the files read; the chart is not written over it\n"))
      << o.err;

  const std::string chart = dir.File("chart.svg");
  // Without --run the chart spans both runs: its channels 1-3 are those of 1-2 and 1,3 together,
  // and it ends with the afternoon's last reading.
  o = RunView({"--svg", chart, "--from", "10:01", dir.Path()});
  EXPECT_EQ(o.status, view::VIEW_OK) << o.err;
  EXPECT_TRUE(o.out.ends_with("chart of channels 1-3 from 12-21-1993 10:01:00 to 12-21-1993 14:00:04 written to " +
                              chart + "\n"))
      << o.out;
  const std::string svg = qmtest::ReadFile(chart);
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ")) << svg.substr(0, 80);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_NE(svg.find("<path id=\"trace-3\""), std::string::npos);
  EXPECT_NE(svg.find("files 12211000.PRN to 12211400.PRN"), std::string::npos);

  // A run of one reading gets a span of a second either side.
  qmtest::TempDir one("qm-view-one");
  one.Write("A.PRN", Header({1}) + Reading("12-21-1993", "10:00:00", {"1"}));
  // Start and end would otherwise both be 10:00:00, and the time axis would have no width.
  o = RunView({"--svg", chart, one.Path()});
  EXPECT_EQ(o.status, view::VIEW_OK) << o.err;
  EXPECT_TRUE(o.out.ends_with("from 12-21-1993 09:59:59 to 12-21-1993 10:00:01 written to " + chart + "\n"));

  // Making the hard link changes the file's status time but not its modification time, so the
  // latter, down to the nanosecond, can show whether the data file was written to.
  struct stat after {};
  ASSERT_EQ(::stat(first.c_str(), &after), 0);
  EXPECT_EQ(qmtest::ReadFile(first), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  // linked.svg is the test's own; a temporary left behind would show up as an extra name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"12211000.PRN", "12211002.PRN", "12211400.PRN", "chart.svg",
                                             "linked.svg"}));
}

TEST_F(ViewProgram, TheChartIsANewFileOfItsOwnNeverWrittenThroughALinkBesideIt) {
  // A link where a temporary beside the chart might be made (chart.svg.new)
  // points at a file of the operator's: it stays as it was.
  qmtest::TempDir other("qm-view-other");
  const std::string notes = other.Write("notes.txt", "the operator's notes\n");
  const std::string chart = dir.File("chart.svg");
  ASSERT_EQ(::symlink(notes.c_str(), (chart + ".new").c_str()), 0);
  // An earlier chart is replaced whole and keeps its permissions.
  dir.Write("chart.svg", "an earlier chart\n");
  // 0640 differs from the 0600 of a mkstemp file and from the 0644 usual under a umask of 022, so
  // the check below can tell kept permissions from those of a newly made file.
  ASSERT_EQ(::chmod(chart.c_str(), 0640), 0);

  const Outcome o = RunView({"--svg", chart, first});
  EXPECT_EQ(o.status, view::VIEW_OK) << o.err;
  EXPECT_EQ(qmtest::ReadFile(notes), "the operator's notes\n");
  // The link is still a link and the chart is a file of its own, so the notes were not written
  // through it, nor was the link moved into the chart's place.
  EXPECT_TRUE(std::filesystem::is_symlink(chart + ".new"));
  EXPECT_FALSE(std::filesystem::is_symlink(chart));
  EXPECT_TRUE(qmtest::ReadFile(chart).starts_with("<?xml "));
  struct stat st {};
  ASSERT_EQ(::stat(chart.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"12211000.PRN", "12211002.PRN", "12211400.PRN", "chart.svg",
                                             "chart.svg.new"}));
}

}  // namespace
