// The script language: how lines are consumed, the clock, checks, and the
// faults that end a run.
#include "app/toolkit/scripted.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <sstream>

#include "app/toolkit/backend.h"
#include "app/toolkit/script_transcript.h"
#include "app/toolkit/toolkit.h"
#include "tests/support/temp_dir.h"

using namespace toolkit;

namespace {

const char* PANELS = R"(
panel 1 "Form" size 60x10
  integer 1 "Count" at 0,0
  double 2 "Span" at 0,1
  text 3 "Name" at 0,2 width 6
  switch 4 "On" at 0,3
  ring 5 "Unit" at 0,4
    item "C" 0
    item "F" 1
  button 6 "OK" at 30,0 escape
  label 7 "note" at 30,1
  list 8 "Files" at 30,2 width 10 height 3
  integer 9 "Off" at 30,6 dimmed
end
)";

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { file = dir.Write("form.uir", PANELS); }

  // A form: waits for events until OK and reads every field.
  ScriptOutcome RunForm(const std::string& script) {
    return RunScript(script, [&] {
      int16_t p = PanelOpen(file.c_str(), 1);
      PanelShow(p);
      int16_t panel = -1, control = -1;
      do {
        if (PanelWaitEvent(1, &panel, &control) < -1) return -1;
      } while (control != 6);
      ControlGet(p, 1, &count);
      ControlGet(p, 2, &span);
      std::array<char, 16> text{};
      ControlGet(p, 3, std::span<char>(text));
      name = text.data();
      ControlGet(p, 4, &on);
      ControlGet(p, 5, &unit);
      return 5;
    });
  }

  qmtest::TempDir dir;
  std::string file;
  int count = 0, on = 0, unit = -1;
  double span = 0;
  std::string name;
};

TEST_F(ScriptTest, OperatorValuesReachTheControls) {
  auto run = RunForm(
      "# comments and blank lines are skipped\n"
      "\n"
      "set 1 -12\n"
      "set 2 2.5e1   # a number\n"
      "set 1.3 \"a # b\"\n"
      "set\t4\ton           # tabs part words as spaces do\n"
      "set 5 F\n"
      "event 6\n");
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(count, -12);
  EXPECT_EQ(span, 25);
  EXPECT_EQ(name, "a # b");
  EXPECT_EQ(on, 1);
  EXPECT_EQ(unit, 1);
  // The transcript shows values as they were understood, not as typed: a bare control number gains
  // its panel (1 becomes 1.1), 2.5e1 becomes 25, on becomes 1, and F becomes its index and label.
  EXPECT_EQ(run.transcript,
            "open 1\nshow 1\n> set 1.1 = -12\n> set 1.2 = 25\n> set 1.3 = \"a # b\"\n> set 1.4 = 1\n"
            "> set 1.5 = #1 \"F\"\n> event 1.6\n");
}

TEST_F(ScriptTest, FaultsNameTheLineAndWhatWasExpected) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"event 6\nevent 6\n", "script line 2: 'event 6' was not used: the program ended with status 5"},
      {"set 1 2\n", "the script ended while the program waits for an event of panel 1"},
      {"hello\n", "script line 1: unknown action 'hello' (expected set, event, menu, pick, wait, key, choose, confirm, "
                  "clock or expect)"},
      {"\nevent 10\n", "script line 2: panel 1 has no control 10"},
      {"event 65542\n", "script line 1: panel 1 has no control 65542"},  // not control 6 by wrapping
      {"event 7\n", "script line 1: control 1.7 is a label and sends no event"},
      {"event 2.6\n", "script line 1: panel 2 cannot take the operator's input now (it is not shown)"},
      {"confirm yes\n", "script line 1: 'confirm yes' does not fit: the program waits for an event of panel 1"},
      {"choose A.RNG\n", "script line 1: 'choose A.RNG' does not fit: the program waits for an event of panel 1"},
      {"menu 3\n", "script line 1: no menu bar is open"},
      {"set 4 yes\n", "script line 1: switch 1.4 takes 1, 0, on or off"},
      {"set 5 K\n", "script line 1: ring 1.5 has no item \"K\" (give a label or #INDEX; items: \"C\" \"F\")"},
      {"set 6 1\n", "script line 1: control 1.6 cannot be typed into"},
      {"wait -1\n", "script line 1: expected 'wait SECONDS' with SECONDS from 0 to 604800"},
      {"clock 25:00:00\n", "script line 1: expected 'clock HH:MM:SS', 'clock MM-DD-YYYY HH:MM:SS' or 'clock real'"},
      {"clock 02-30-2026 10:00:00\n", "script line 1: there is no date 02-30-2026"},
      {"expect open 2\n", "script line 1: expected \"open 2\" to have been shown since the last expect, but it was "
                          "not; last shown:\n  open 1\n  show 1"},
      {"expect show 1\nexpect show 1\n", "script line 2: expected \"show 1\" to have been shown since the last "
                                         "expect, but it was not (nothing was shown)"},
      {"event 6\nconfirm no\n", "script line 2: 'confirm no' was not used: the program ended with status 5"},
      {"event 9\n", "script line 1: control 1.9 is dimmed"},
      {"set 1.9 4\n", "script line 1: control 1.9 is dimmed"},
      {"key space\n", "script line 1: expected 'key esc' or 'key ctrl-c'"},
      {"key esc later\n", "script line 1: expected 'key esc', 'key esc after TEXT' or 'key esc in SECONDS'"},
      {"key esc in soon\n", "script line 1: expected 'key esc in SECONDS' with SECONDS from 0 to 604800"},
      {"key ctrl-c after \"set 1.1\"\n", "script line 1: 'key ctrl-c after \"set 1.1\"' waits for \"set 1.1\" to "
                                        "be shown, but it was not before the program waited for an event of panel 1"},
  };
  for (const Case& c : cases) {
    auto run = RunForm(c.script);
    EXPECT_EQ(run.status, SCRIPT_FAILED) << c.script;
    EXPECT_EQ(run.error, c.error) << c.script;
  }
  // A control the program dimmed with a reason: the fault gives it.
  auto run = RunScript("event 6\n", [&] {
    const int16_t p = PanelOpen(file.c_str(), 1);
    PanelShow(p);
    ControlEnable(p, 6, 0, "OK: fill in the count first");
    int16_t panel = -1, control = -1;
    return PanelWaitEvent(1, &panel, &control) == TOOLKIT_ENDED ? 0 : 1;
  });
  EXPECT_EQ(run.error, "script line 1: control 1.6 is dimmed: OK: fill in the count first");
  // A hidden control: said in the transcript, and the operator cannot reach
  // it; shown again, it takes its event.
  run = RunScript("event 6\n", [&] {
    const int16_t p = PanelOpen(file.c_str(), 1);
    PanelShow(p);
    ControlVisible(p, 6, 0);
    int16_t panel = -1, control = -1;
    return PanelWaitEvent(1, &panel, &control) == TOOLKIT_ENDED ? 0 : 1;
  });
  EXPECT_EQ(run.error, "script line 1: control 1.6 is hidden");
  EXPECT_NE(run.transcript.find("show 1\nhide 1.6\n"), std::string::npos) << run.transcript;
  run = RunScript("event 6\n", [&] {
    const int16_t p = PanelOpen(file.c_str(), 1);
    PanelShow(p);
    ControlVisible(p, 6, 0);
    ControlVisible(p, 6, 1);
    int16_t panel = -1, control = -1;
    PanelWaitEvent(1, &panel, &control);
    return control;
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 6);
  EXPECT_NE(run.transcript.find("hide 1.6\nshow 1.6\n"), std::string::npos) << run.transcript;
}

TEST_F(ScriptTest, EscAndCtrlCPressTheWayOutOfThePanel) {
  // Esc presses the escape button; Ctrl-C, with no button marked for it,
  // the same one; 'in' presses it once the time has passed.
  for (const char* key : {"esc", "ctrl-c", "esc in 2"}) {
    auto run = RunForm(std::string("clock 10:00:00\nset 1 4\nkey ") + key + "\n");
    EXPECT_EQ(run.error, "") << key;
    EXPECT_EQ(run.status, 5);
    const std::string name = std::string(key).substr(0, std::string(key).find(' '));
    EXPECT_NE(run.transcript.find("> key " + name + " -> event 1.6\n"), std::string::npos) << run.transcript;
  }
}

// A transfer of ten lines, a second each, that looks for a stop before each
// of them: the lines it sent before it stopped (all ten when it was not).
int Transfer(const std::string& file) {
  const int16_t p = PanelOpen(file.c_str(), 1);
  PanelShow(p);
  int stoppedAfter = 10;
  {
    Stoppable stoppable;
    for (int line = 1; line <= 10; ++line) {
      if (StopAsked()) {
        stoppedAfter = line - 1;
        break;
      }
      ClockWait(1);
      ControlSet(p, 1, line);
    }
  }
  // The stop is over with the transfer.
  if (StopAsked()) return -1;
  int16_t panel = -1, control = -1;
  do {
    if (PanelWaitEvent(1, &panel, &control) < -1) return -1;
  } while (control != 6);
  return stoppedAfter;
}

TEST_F(ScriptTest, AKeyStopsATransferAtOnceOrOnceItsTextIsShown) {
  struct Case {
    const char* script;
    int stoppedAfter;
  } cases[] = {
      {"key ctrl-c\nevent 6\n", 0},
      {"key esc after \"set 1.1 = 7\"\nevent 6\n", 7},
      {"key ctrl-c in 4.5\nevent 6\n", 5},
      // Not a key: the transfer runs to its end, and the line is the
      // event wait's.
      {"event 6\n", 10},
  };
  for (const Case& c : cases) {
    auto run = RunScript(std::string("clock 10:00:00\n") + c.script, [&] { return Transfer(file); });
    EXPECT_EQ(run.error, "") << c.script;
    EXPECT_EQ(run.status, c.stoppedAfter) << c.script;
    EXPECT_EQ(run.transcript.find("> key") != std::string::npos, c.stoppedAfter < 10) << run.transcript;
  }
  // A text that never comes: the transfer ends, and the key cannot wait
  // for it in an event wait.
  auto run = RunScript("clock 10:00:00\nkey esc after \"set 1.1 = 11\"\n", [&] { return Transfer(file); });
  EXPECT_EQ(run.status, SCRIPT_FAILED);
  EXPECT_NE(run.error.find("waits for \"set 1.1 = 11\" to be shown"), std::string::npos) << run.error;
}

TEST_F(ScriptTest, ExpectsFindTheirTextsInTheOrderShown) {
  // Each expect takes what was shown up to its text; what came after stays
  // open to the next expect.
  auto run = RunScript("confirm yes\nexpect first\nexpect second\nexpect third\n", [] {
    // The three messages need no script line, so all of them are already shown when 'confirm yes'
    // answers the question and the expects after it are checked.
    PopupMessage("first");
    PopupMessage("second");
    PopupMessage("third");
    return PopupConfirm("done?");
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 1);

  // Finding "second" also uses up "first", which was shown before it, so the next expect has
  // nothing left to match.
  auto backwards = RunScript("confirm yes\nexpect second\nexpect first\n", [] {
    PopupMessage("first");
    PopupMessage("second");
    return PopupConfirm("done?");
  });
  EXPECT_EQ(backwards.status, SCRIPT_FAILED);
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // test; the rest of the message lists what was shown.
  EXPECT_EQ(backwards.error.rfind("script line 3: expected \"first\"", 0), 0u) << backwards.error;
}

TEST_F(ScriptTest, AnExpectLooksBackAtTheLatestLinesShownOnly) {
  // "first", then `others` lines: the expect finds it while it is among the
  // last EXPECT_LOOKBACK_LINES lines shown, and says why it does not after.
  auto run = [](size_t others) {
    return RunScript("confirm yes\nexpect first\n", [others] {
      PopupMessage("first");
      for (size_t k = 0; k < others; ++k) PopupMessage("other");
      return PopupConfirm("done?");
    });
  };
  // The confirmation is shown too: one line fewer of the others fits.
  auto reached = run(EXPECT_LOOKBACK_LINES - 2);
  EXPECT_EQ(reached.error, "");
  EXPECT_EQ(reached.status, 1);
  auto beyond = run(EXPECT_LOOKBACK_LINES - 1);
  EXPECT_EQ(beyond.status, SCRIPT_FAILED);
  EXPECT_EQ(beyond.error.rfind("script line 2: expected \"first\" to have been shown since the last expect, but it was "
                               "not in the last 10000 lines shown (an expect looks no further back); last shown:\n",
                               0),
            0u)
      << beyond.error;
}

TEST_F(ScriptTest, ChecksAfterTheLastActionAreStillMade) {
  auto late = RunForm("expect show 1\nevent 6\nexpect nothing was shown\n");
  EXPECT_EQ(late.status, SCRIPT_FAILED);
  EXPECT_EQ(late.error.rfind("script line 3: expected \"nothing was shown\"", 0), 0u) << late.error;

  // An expect is written with plain quotes, although the transcript stores the same text with its
  // quotes escaped.
  auto run = RunScript("confirm no\nexpect Replace \"A.RNG\"?\n", [] {
    return PopupConfirm("Replace \"A.RNG\"?") == 0 ? 0 : 1;
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.transcript, "confirm \"Replace \\\"A.RNG\\\"?\" -> no\n");
}

TEST_F(ScriptTest, MessagesAndQuestionsNeedTheirAnswers) {
  // The first expect takes the only message, which is why the second reports that nothing was
  // shown.
  auto run = RunScript("expect hello\nexpect nothing yet\n", [] { return PopupMessage("hello\n"); });
  EXPECT_EQ(run.error, "script line 2: expected \"nothing yet\" to have been shown since the last expect, but it "
                       "was not (nothing was shown)");

  run = RunScript("", [] {
    PopupMessage("Error in reading file");  // a message needs no answer
    return PopupConfirm("Sure?");
  });
  EXPECT_EQ(run.status, SCRIPT_FAILED);
  EXPECT_EQ(run.error, "the script ended while the program waits for the answer to \"Sure?\"");
  // A question enters the transcript together with its answer, so one left unanswered does not
  // appear.
  EXPECT_EQ(run.transcript, "message \"Error in reading file\"\n");

  run = RunScript("confirm maybe\n", [] { return PopupConfirm("Sure?"); });
  EXPECT_EQ(run.error, "script line 1: expected 'confirm yes' or 'confirm no'");
  // Unlike 'confirm maybe', this line is well formed but is the wrong action for a question, and
  // the error then names the answers that would fit.
  run = RunScript("event 1\n", [] { return PopupConfirm("Sure?"); });
  EXPECT_EQ(run.error, "script line 1: 'event 1' does not fit: the program asks \"Sure?\" and waits for 'confirm "
                       "yes' or 'confirm no'");
}

// A polling loop (wait 0) with a virtual clock: 'wait' lets exactly that much
// time pass, a tick per poll, before the next line is used.
TEST_F(ScriptTest, PollingLoopsRunThroughWaits) {
  int polls = 0;
  double start = 0, atEvent = 0;
  auto run = RunScript("clock 08:00:00\nwait 2\nevent 6\n", [&] {
    int16_t p = PanelOpen(file.c_str(), 1);
    PanelShow(p);
    int16_t panel, control = -1;
    bool first = true;
    while (control != 6) {
      PanelWaitEvent(0, &panel, &control);
      // Read after the first poll, when a tick of about 0.055 s may already have passed; hence the
      // tolerance of 0.06 around 28800, which is 8 hours in seconds.
      if (first) start = ClockSeconds();
      first = false;
      if (control == -1) ++polls;
    }
    atEvent = ClockSeconds();
    return 0;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_NEAR(start, 28800, 0.06);
  EXPECT_NEAR(atEvent - 28800, 2, 1 / 18.2065);
  // 2 x 18.2065 is 36.4, so 36 whole ticks fit before the event.
  EXPECT_EQ(polls, 36);  // 2 s in ticks of 1/18.2065 s, the last one cut short
  // The clock line at the head is taken before the routine starts.
  EXPECT_NE(run.transcript.find("> clock 08:00:00\nopen 1\nshow 1\n> wait 2\n> event 1.6\n"), std::string::npos)
      << run.transcript;
}

TEST_F(ScriptTest, BlockingWaitsLetTheWholeTimePass) {
  std::string time;
  // 90.1 s from 23:59:00 is half a minute into the next day.
  std::string date;
  double seconds = -1;
  auto run = RunScript("clock 12-31-2026 23:59:00\nwait 90.1\nconfirm yes\n", [&] {
    // One blocking call uses up both remaining lines: the wait passes inside it, and then the
    // answer arrives.
    PopupConfirm("later?");
    time = ClockTimeText();
    date = ClockDateText();
    seconds = ClockSeconds();
    return 0;
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(time, "00:00:30");
  EXPECT_EQ(date, "01-01-2027");
  // 60 of the 90.1 s reach midnight, where the count of seconds starts again, leaving 30.1. The
  // text form drops the fraction.
  EXPECT_NEAR(seconds, 30.1, 1 / 18.2065);
}

TEST_F(ScriptTest, ALongWaitOnTheRecorderIsNotedWhenItEnds) {
  // Waits on the virtual clock, as the in-process recorder makes them: one
  // longer than a moment is noted once (nested notices count as one), a
  // short one not at all.
  auto run = RunScript("clock 10:00:00\n", [] {
    {
      // The braces matter: a notice ends with its scope, so the long wait is over before the short
      // one begins and the two are not added together.
      WaitingNotice outer;
      WaitingNotice inner;
      ClockWait(0.6);
    }
    {
      WaitingNotice quick;
      ClockWait(0.1);
    }
    PopupMessage("Error in communicating with recorder");
    return 0;
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.transcript,
            "> clock 10:00:00\nnote \"waiting for the recorder ...\"\nmessage \"Error in communicating with recorder\"\n");
}

TEST_F(ScriptTest, NotesAreLinesOfTheirOwnAndAMessagesNoteFollowsIt) {
  // A note of the moment, a message with its cause, a note held while a
  // popup is up (said once, not again when an inner one ends), and empty
  // notes that say nothing; an expect finds a note by its text.
  auto run = RunScript("expect the line was hung up\nexpect Saved 3 lines\n", [] {
    PopupMessage("Error in communicating with recorder", "COM2: the line was hung up");
    PopupMessage("Error in reading file", "");
    {
      HeldNote outer("COM2: no answer within 2 s");
      HeldNote inner("GPIB0: the adapter did not answer within 3 s");
      HeldNote none("");
    }
    Note("");
    Note("Saved 3 lines to /tmp/A.RNG");
    return 0;
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.transcript,
            "message \"Error in communicating with recorder\"\n"
            "note \"COM2: the line was hung up\"\n"
            "message \"Error in reading file\"\n"
            "note \"COM2: no answer within 2 s\"\n"
            "note \"GPIB0: the adapter did not answer within 3 s\"\n"
            "note \"Saved 3 lines to /tmp/A.RNG\"\n");
}

// A polling loop notices a list selection on a turn without an event, as
// when the operator moves through a list: 'pick' must leave the program such
// a turn before the next line's event arrives.
TEST_F(ScriptTest, PickedItemIsSeenByThePollBeforeTheNextEvent) {
  int seen = -1;
  auto run = RunScript("pick 2\nevent 6\n", [&] {
    int16_t p = PanelOpen(file.c_str(), 1);
    PanelShow(p);
    for (const char* name : {"A", "B", "C"}) ListAppend(p, 8, -1, name);
    int16_t panel, control = -1;
    while (control != 6) {
      PanelWaitEvent(0, &panel, &control);
      int16_t selected = -1;
      // The selection is recorded only on a turn without an event. If the pick and the event came
      // in the same poll, seen would stay at -1.
      if (control == -1 && ListSelected(p, 8, &selected) == 0) seen = selected;
    }
    return 0;
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(seen, 2);
}

TEST_F(ScriptTest, FileChoosersMatchOnTheirTitleAsWritten) {
  auto run = RunScript("choose cancel\nexpect Save \"A\" as\n", [&] {
    std::array<char, 256> path{};
    // The chooser's result is returned as the run's status, which is how the test sees the
    // cancellation.
    return PopupChooseFile("", "*.RNG", "Save \"A\" as", 0, 0, 1, std::span<char>(path));
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, CHOOSE_CANCELLED);
}

TEST_F(ScriptTest, PollingAfterTheLastLineEndsTheRun) {
  int16_t ended = 0;
  auto run = RunScript("clock 10:00:00\n", [&] {
    int16_t p = PanelOpen(file.c_str(), 1);
    PanelShow(p);
    int16_t panel, control = -1;
    while (control != 6) {
      ended = PanelWaitEvent(0, &panel, &control);
      if (ended < -1) return 0;
    }
    return 1;
  });
  EXPECT_EQ(run.status, SCRIPT_FAILED);
  EXPECT_EQ(ended, TOOLKIT_ENDED);
  EXPECT_EQ(run.error, "the script ended while the program waits for an event of panel 1 (it kept polling for 10 s "
                       "after the last line)");
}

// A fault ends the run without unwinding the routine: from then on every
// wait gives TOOLKIT_ENDED and every question its harmless answer at once,
// and nothing more of it is shown.
TEST_F(ScriptTest, AfterAFaultTheToolkitAnswersAtOnce) {
  struct Seen {
    int16_t faulted = 0, wait = 0, popupWait = 0, message = -1, confirm = -1, chooser = -1;
    int16_t panel = 0, control = 0;
    std::string path = "untouched";
    bool ended = false, failed = false;
  } seen;
  auto run = RunScript("confirm yes\nevent 6\nconfirm yes\nchoose A.RNG\n", [&] {
    const int16_t p = PanelOpen(file.c_str(), 1);
    PanelShow(p);
    // The first line answers no event: that is the fault.
    seen.faulted = PanelWaitEvent(1, &seen.panel, &seen.control);
    seen.ended = ToolkitEnded();
    seen.failed = ToolkitRunFailed();
    seen.wait = PanelWaitEvent(0, &seen.panel, &seen.control);
    PopupBegin(p);
    seen.popupWait = PopupWaitEvent(1, nullptr);
    seen.message = PopupMessage("after the end");
    seen.confirm = PopupConfirm("Replace it?");
    std::array<char, 64> path{};
    path[0] = 'x';
    seen.chooser = PopupChooseFile("", "*.RNG", "Save as", 0, 1, 1, std::span<char>(path));
    seen.path = path.data();
    return 0;
  });
  EXPECT_EQ(run.status, SCRIPT_FAILED);
  EXPECT_EQ(run.error, "script line 1: 'confirm yes' does not fit: the program waits for an event of panel 1");
  EXPECT_EQ(seen.faulted, TOOLKIT_ENDED);
  EXPECT_TRUE(seen.ended && seen.failed);
  EXPECT_EQ(seen.wait, TOOLKIT_ENDED);
  EXPECT_EQ(seen.panel, -1);
  EXPECT_EQ(seen.control, -1);
  EXPECT_EQ(seen.popupWait, TOOLKIT_ENDED);
  EXPECT_EQ(seen.message, 0);
  EXPECT_EQ(seen.confirm, 0);
  EXPECT_EQ(seen.chooser, CHOOSE_CANCELLED);
  EXPECT_EQ(seen.path, "");
  EXPECT_EQ(run.transcript.find("after the end"), std::string::npos) << run.transcript;
  EXPECT_EQ(run.transcript.find("Replace"), std::string::npos) << run.transcript;

  // A question or a file chooser open when the fault comes gives the
  // harmless answer too.
  int16_t confirm = -1, chooser = -1;
  run = RunScript("event 6\n", [&] { return confirm = PopupConfirm("Sure?"); });
  EXPECT_EQ(run.status, SCRIPT_FAILED);
  EXPECT_EQ(confirm, 0);
  run = RunScript("choose /\n", [&] {
    std::array<char, 64> path{};
    return chooser = PopupChooseFile("", "*.RNG", "Save as", 0, 1, 1, std::span<char>(path));
  });
  EXPECT_EQ(run.error, "script line 1: \"/\" is a directory, not a file name");
  EXPECT_EQ(chooser, CHOOSE_CANCELLED);
}

// A loop that goes on waiting after the end is stopped with a message, not
// left to hang the test.
TEST_F(ScriptTest, ALoopThatIgnoresTheEndIsStoppedWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(RunScript("", [&] {
                 const int16_t p = PanelOpen(file.c_str(), 1);
                 PanelShow(p);
                 int16_t control = -1;
                 while (control != 6) PanelWaitEvent(1, nullptr, &control);
                 return 0;
               }),
               "qm-script: the program went on calling the toolkit after the run had ended \\(1000 calls, the last "
               "an event wait\\): a loop does not leave on TOOLKIT_ENDED.  The run ended with: the script ended "
               "while the program waits for an event of panel 1");
}

TEST_F(ScriptTest, RealClockWaitsInRealTime) {
  // With no clock line, the script runs on real time. Only a lower limit is checked, since a busy
  // machine may take longer.
  auto run = RunScript("wait 0.05\nconfirm yes\n", [&] {
    auto before = std::chrono::steady_clock::now();
    PopupConfirm("now?");
    std::chrono::duration<double> waited = std::chrono::steady_clock::now() - before;
    return waited.count() >= 0.05 ? 0 : 1;
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 0);
}

TEST_F(ScriptTest, ToolkitOpenFailsWhenTheDisplayCannotBeDriven) {
  ScriptOptions options;
  options.displayWorks = false;
  // Both start at 0, which would mean success, so the checks pass only if the calls really report
  // failure. The panel file is valid, leaving the display as the sole reason for PanelOpen to
  // fail.
  int16_t opened = 0, panel = 0;
  auto run = RunScript("", [&] {
    opened = ToolkitOpen();
    panel = PanelOpen(file.c_str(), 1);
    return 1;
  }, options);
  EXPECT_EQ(run.error, "");
  EXPECT_NE(opened, 0);
  EXPECT_LT(panel, 0);
}

TEST_F(ScriptTest, StreamedScriptsAreReadAsTheProgramNeedsThem) {
  // Every line goes to the copy as it comes; the outcome holds them too
  // unless the run keeps none (qm-script's way).
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    std::istringstream in("expect show 1\nevent 6\n");
    qmtest::TempDir out;
    std::FILE* copy = std::fopen(out.File("t.txt").c_str(), "w+");
    ASSERT_NE(copy, nullptr);
    ScriptOptions options;
    options.transcript = copy;
    options.keepTranscript = keep;
    auto run = RunScriptStream(in, [&] {
      int16_t p = PanelOpen(file.c_str(), 1);
      PanelShow(p);
      int16_t panel, control;
      PanelWaitEvent(1, &panel, &control);
      return control;
    }, options);
    std::fseek(copy, 0, SEEK_SET);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, copy);
    std::fclose(copy);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.status, 6);
    EXPECT_EQ(std::string(buf, n), "open 1\nshow 1\n> event 1.6\n");
    EXPECT_EQ(run.transcript, keep ? std::string(buf, n) : std::string());
  }
}

}  // namespace
