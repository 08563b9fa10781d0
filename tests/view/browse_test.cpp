// qm-view browsing a run, in the test's process: the whole program with the
// scripted toolkit in the terminal's place, the operator's keys and typing
// from a script, what the panel shows read from the transcript.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/toolkit/scripted.h"
#include "tests/support/temp_dir.h"
#include "tests/view/fixture.h"
#include "view/view_program.h"

namespace {

using viewtest::Header;
using viewtest::Readings;

// What one run of the program leaves behind. status, out and err come from the program; transcript
// and error come from the scripted toolkit and stay empty when the program ends without asking for
// the terminal.
struct Browsed {
  int status = -1;
  std::string out, err, transcript, error;
  // Set on entry to the terminal callback, before the script runs, so it is true even when the
  // display then fails to work. It tells a refusal made before browsing from one made during it.
  bool browsed = false;
};

// Runs the whole program once on a console that collects both output streams in strings. A new
// console and result are made for each call, so no view state passes from one call to the next.
Browsed Browse(const std::vector<std::string>& args, const std::string& script,
               const toolkit::ScriptOptions& options = {}) {
  Browsed b;
  view::ViewConsole console{[&](std::string_view t) { b.out += t; }, [&](std::string_view t) { b.err += t; }};
  // The program hands its browsing routine to this callback, which plays it against the script in
  // place of a real terminal. The captures by reference hold because console does not outlive b.
  console.terminal = [&](const std::function<int()>& routine) {
    b.browsed = true;
    const toolkit::ScriptOutcome run = toolkit::RunScript(script, routine, options);
    b.transcript = run.transcript;
    b.error = run.error;
    // This goes back into the program, which makes its own exit status of it; tests see only the
    // latter, as b.status.
    return run.status;
  };
  b.status = view::ViewProgram(args, console);
  return b;
}

// Run 1: channels 1-3, 600 readings every 2 s from 10:00 (channel 1 climbs
// 0 to 59.9, channel 2 stays at 100 but for a failed reading, channel 3 at
// -5); run 2: channels 1 and 4, 30 readings from 14:00.
class Browsing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is kept because the saving test links to this file and compares its bytes. The last
    // of the 600 readings is 599 * 2 = 1198 s after 10:00:00, hence the 10:19:58 the tests expect.
    first = dir.Write("12211000.PRN", Header({1, 2, 3}) + Readings("12-21-1993", 10 * 3600, 600, 2, 3,
                                                                    [](int i, size_t k) -> std::string {
                                                                      // Tenths are put together from whole numbers, so the
                                                                      // text is exact: i = 599 gives "59.9" and i = 5
                                                                      // gives "0.5".
                                                                      if (k == 0) return std::to_string(i / 10) + "." + std::to_string(i % 10);
                                                                      // Index 300 lies 600 s into the run, at 10:10:00,
                                                                      // and is shown as reading 301, since the panel
                                                                      // counts from 1.
                                                                      if (k == 1) return i == 300 ? "-99999.898438" : "100.0";
                                                                      return "-5.0";
                                                                    }));
    dir.Write("12211400.PRN", Header({1, 4}) + Readings("12-21-1993", 14 * 3600, 30, 2, 2, viewtest::Steady));
  }
  qmtest::TempDir dir{"qm-view-browse"};
  std::string first;
};

// Zooming in halves the 1198 s span to 599 s. End moves that span to the run's end, where the
// first reading shown is index 300, so channel 1 is scaled from 30. Left then goes back 10 s, five
// readings, and PgUp moves by half a span, 299.5 s, with the times shown rounded to whole seconds.
TEST_F(Browsing, OpensTheFirstRunAndMovesThroughItByTheChartsKeys) {
  const Browsed b = Browse({dir.Path()}, R"S(
expect "set 42.1 = \"Run 1 of 2: 12-21-1993 10:00:00 to 12-21-1993 10:19:58 (600 readings, 2 s)\""
expect "chart 42.0 series 600 points"
expect "chart 42.0 trace 1 \"1\" y 0..60"
expect "chart 42.0 trace 3 \"3\" y -6..-4"
expect "chart 42.0 trace 4 \"\" y common"
expect "set 42.4 = \"Shown 12-21-1993 10:00:00 to 12-21-1993 10:19:58 (19 min 58 s)\""
expect "set 42.5 = \"Cursor 12-21-1993 10:00:00, reading 1 of 600\""
expect "set 42.10 = \" 1: 0  (0 .. 60)\""
expect "set 42.11 = \" 2: 100  (90 .. 110)\""
expect "set 42.12 = \" 3: -5  (-6.0 .. -4.0)\""
expect "focus 42.0"
set 0 +
event 0
expect "chart 42.0 range x 756468000..756468599"
expect "Shown 12-21-1993 10:00:00 to 12-21-1993 10:09:59 (9 min 59 s)"
set 0 End
event 0
expect "chart 42.0 cursor 756469198"
expect "Shown 12-21-1993 10:09:59 to 12-21-1993 10:19:58 (9 min 59 s)"
expect "Cursor 12-21-1993 10:19:58, reading 600 of 600"
expect " 1: 59.9  (30 .. 60)"
set 0 Left
event 0
expect "Cursor 12-21-1993 10:19:48, reading 595 of 600"
set 0 PgUp
event 0
expect "Shown 12-21-1993 10:05:00 to 12-21-1993 10:14:59"
set 0 Home
event 0
expect "Cursor 12-21-1993 10:00:00, reading 1 of 600"
set 0 -
event 0
expect "Shown 12-21-1993 10:00:00 to 12-21-1993 10:19:58"
event 25
expect "close 42"
)S");
  EXPECT_EQ(b.error, "");
  EXPECT_EQ(b.status, view::VIEW_OK);
  EXPECT_TRUE(b.out.starts_with("run 1: 12-21-1993 10:00:00")) << b.out;
  EXPECT_EQ(b.err, "");
}

// Channel 2 keeps its range of 90 to 110 here: the failed reading's large negative number must not
// stretch the scale.
TEST_F(Browsing, TheCursorReadsAFailedReadingAsFailed) {
  const Browsed b = Browse({dir.Path()}, R"S(
set 23 10:10:00
event 23
expect "Cursor 12-21-1993 10:10:00, reading 301 of 600"
expect " 2: failed  (90 .. 110)"
event 25
)S");
  EXPECT_EQ(b.error, "");
  EXPECT_EQ(b.status, view::VIEW_OK);
}

// Each refusal must give its message, put the focus back on the field and restore the field's
// former content.
TEST_F(Browsing, WhatCannotBeTakenIsRefusedAndTheFieldShowsWhatItHad) {
  struct Case {
    // Kept as text because it is pasted into the script's set, event and focus lines.
    const char* control;
    const char* typed;
    const char* said;
    // The whole transcript entry, not just the value, because field 22 is written without quotes
    // and the others with them.
    const char* refilled;
  } cases[] = {
      {"20", "1,,2", "Type channels as 1,2,5 or 1-8,31 (1 to 60)", "set 42.20 = \"1-3\""},
      {"20", "1-9", "At most 8 channels at once", "set 42.20 = \"1-3\""},
      {"20", "2,4", "Channel 4 was not recorded in run 1 (its channels are 1-3)", "set 42.20 = \"1-3\""},
      {"22", "3", "There are 2 runs: type 1 to 2", "set 42.22 = 1"},
      {"23", "25:00", "Type a time as HH:MM, HH:MM:SS or MM-DD-YYYY HH:MM:SS", "set 42.23 = \"\""},
      // The first 09:00 from the run's start is the next morning.
      {"23", "09:00",
       "No reading at 12-22-1993 09:00:00: run 1 is from 12-21-1993 10:00:00 to 12-21-1993 10:19:58",
       "set 42.23 = \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + " " + c.typed);
    // Unquoted, an expect takes the rest of its line as it stands.
    const std::string control = c.control;
    const Browsed b = Browse({dir.Path()}, "set " + control + " " + c.typed + "\nevent " + control +
                                               "\nexpect message \"" + c.said + "\"\nexpect focus 42." + control +
                                               "\nexpect " + c.refilled + "\nevent 25\n");
    EXPECT_EQ(b.error, "") << b.transcript;
    EXPECT_EQ(b.status, view::VIEW_OK);
    // Nothing of the view changed: the span and the cursor are shown once.
    EXPECT_EQ(b.transcript.find("set 42.4 ="), b.transcript.rfind("set 42.4 ="));
    EXPECT_EQ(b.transcript.find("set 42.5 ="), b.transcript.rfind("set 42.5 ="));
  }
}

// The steps build on one another. Channels typed as 3,1 are shown in rising order; the common
// range covers -5 to 59.9 and is rounded out to -20..60; 10:05 is 300 s in, so index 150, reading
// 151, where channel 1 is 15. Run 2 has no channel 3, so moving to it leaves channel 1 alone.
TEST_F(Browsing, ChannelsScaleRunAndTimeAreTakenAsTyped) {
  const Browsed b = Browse({dir.Path()}, R"S(
set 20 3,1
event 20
expect "set 42.20 = \"1,3\""
expect "chart 42.0 series 600 points"
expect "chart 42.0 trace 2 \"3\" y -6..-4"
expect "chart 42.0 trace 3 \"\" y common"
expect "set 42.11 = \" 3: -5  (-6.0 .. -4.0)\""
expect "set 42.12 = \"\""
set 21 "common range"
event 21
expect "chart 42.0 range x 756468000..756469198 y -20..60"
expect "chart 42.0 trace 1 \"1\" y common"
expect "set 42.2 = \"       60\""
expect "set 42.3 = \"      -20\""
expect "set 42.10 = \" 1: 0\""
set 23 10:05
event 23
expect "Cursor 12-21-1993 10:05:00, reading 151 of 600"
expect " 1: 15"
set 22 2
event 22
expect "set 42.20 = \"1\""
expect "Run 2 of 2: 12-21-1993 14:00:00 to 12-21-1993 14:00:58 (30 readings, 2 s)"
expect "chart 42.0 series 30 points"
expect "chart 42.0 trace 2 \"\" y common"
expect "Cursor 12-21-1993 14:00:00, reading 1 of 30"
set 20 4
event 20
expect " 4: 20.5"
event 25
)S");
  EXPECT_EQ(b.error, "");
  EXPECT_EQ(b.status, view::VIEW_OK);
}

TEST_F(Browsing, SavesTheViewShownAsSvgAndNeverOverAFileRead) {
  // Names typed in the chooser are taken from the current directory, so it must be the test's own
  // while the script runs.
  qmtest::InDirectory here(dir.Path());
  // A hard link gives the data file a second name, so comparing paths would not show that both are
  // one file. The refusal must hold even after the operator confirms the replacement.
  ASSERT_EQ(::link(first.c_str(), dir.File("linked.svg").c_str()), 0);
  const std::string before = qmtest::ReadFile(first);
  // The chooser gives the names in the current directory as whole paths.
  const Browsed b = Browse({dir.Path()}, R"S(
set 0 +
event 0
event 24
choose cancel
event 24
choose view
expect message "Chart of channels 1-3 from 12-21-1993 10:00:00 to 12-21-1993 10:09:59 written to )S" +
                                             dir.File("view.svg") + R"S("
event 24
choose linked
confirm yes
expect confirm "Do you want to replace linked.svg?" -> yes
expect message ")S" + dir.File("linked.svg") + R"S( is one of the files read; the chart is not written over it"
event 24
choose view.svg
confirm no
event 25
)S");
  EXPECT_EQ(b.error, "") << b.transcript;
  EXPECT_EQ(b.status, view::VIEW_OK);
  const std::string svg = dir.Read("view.svg");
  EXPECT_NE(svg.find("<rect id=\"plot\""), std::string::npos);
  // The span is 599 s, half the run, which shows that the zoomed view was saved and not the whole
  // run.
  EXPECT_NE(svg.find("data-from=\"756468000\" data-to=\"756468599\""), std::string::npos) << svg.substr(0, 2000);
  for (const char* trace : {"trace-1", "trace-2", "trace-3"}) EXPECT_NE(svg.find(trace), std::string::npos) << trace;
  EXPECT_EQ(qmtest::ReadFile(first), before);
  // Neither the refused save nor the completed one may leave a .new file beside its target.
  EXPECT_FALSE(std::filesystem::exists(dir.File("linked.svg.new")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("view.svg.new")));
}

// 14:00:10 is after run 1 has ended, so run 2 is picked; 10 s at 2 s a reading is index 5, reading
// 6 of 30.
TEST_F(Browsing, TheCommandLineChoosesWhatIsShownFirst) {
  // A span given picks the first run with readings in it.
  Browsed b = Browse({"--from", "14:00:10", "--to", "14:00:40", dir.Path()}, R"S(
expect "Run 2 of 2"
expect "Shown 12-21-1993 14:00:10 to 12-21-1993 14:00:40 (30 s)"
expect "Cursor 12-21-1993 14:00:10, reading 6 of 30"
event 25
)S");
  EXPECT_EQ(b.error, "");
  EXPECT_EQ(b.status, view::VIEW_OK);
  b = Browse({"--channels", "2", "--run", "1", dir.Path()}, "expect \"set 42.20 = \\\"2\\\"\"\nevent 25\n");
  EXPECT_EQ(b.error, "");
  EXPECT_EQ(b.status, view::VIEW_OK);

  // Faults are said before the terminal is taken.
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--channels", "1-9"}, "--channels 1-9: the terminal shows at most 8 channels at once"},
      {{"--run", "3"}, "--run 3: there are 2 runs"},
      {{"--channels", "3", "--run", "2"}, "channel 3 was not recorded in run 2 (its channels are 1,4)"},
      {{"--from", "11:00", "--to", "12:00", "--run", "1"},
       "no reading of run 1 from 12-21-1993 11:00:00 to 12-21-1993 12:00:00"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(dir.Path());
    // The script can be empty because these arguments must fail before the callback is called, as
    // browsed confirms below.
    b = Browse(args, "");
    EXPECT_EQ(b.status, view::VIEW_FAILED) << c.said;
    EXPECT_FALSE(b.browsed);
    EXPECT_TRUE(b.err.ends_with("qm-view: " + c.said + "\n")) << b.err;
  }
}

TEST_F(Browsing, WithoutATerminalTheRunsAreListedAndThatIsSaid) {
  std::string out, err;
  // Only the two output functions are given; terminal keeps its default, which the program takes
  // as having no terminal. Listing the runs still counts as success.
  const view::ViewConsole console{[&](std::string_view t) { out += t; }, [&](std::string_view t) { err += t; }};
  const std::vector<std::string> args = {dir.Path()};
  EXPECT_EQ(view::ViewProgram(args, console), view::VIEW_OK);
  EXPECT_TRUE(out.starts_with("run 1: ")) << out;
  EXPECT_NE(out.find("\nrun 2: "), std::string::npos) << out;
  EXPECT_EQ(err, "qm-view: browsing the runs needs a terminal (standard output is none): they are only listed\n");

  // A terminal that cannot be driven is said.
  toolkit::ScriptOptions noDisplay;
  noDisplay.displayWorks = false;
  const Browsed b = Browse({dir.Path()}, "", noDisplay);
  // Unlike the faults in the arguments, this one is found only after the callback has been
  // entered.
  EXPECT_TRUE(b.browsed);
  EXPECT_EQ(b.status, view::VIEW_FAILED);
  EXPECT_TRUE(b.err.ends_with("qm-view: the terminal cannot be driven for browsing: standard input and output must be "
                              "a terminal of at least 80 x 24 that can position the cursor\n"))
      << b.err;
}

}  // namespace
