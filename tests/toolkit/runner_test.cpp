// The panel runner under the scripted backend, on panels of its own: which
// rule an event reaches and what its outcome does, the dimming table, the
// polling turn and its hooks, the value checks of the bindings, and the
// opening and closing of the panel.
#include "app/toolkit/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/toolkit/backend.h"
#include "app/toolkit/scripted.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs toolkit::RunScreen against short operator scripts and checks the status it returns, what
// its rules and hooks recorded, and the transcript. The fixture writes the panels below to a
// temporary directory. Each test builds its rules as a local array and calls RunScreen inside the
// routine given to RunScript. The lambdas capture by reference, so the assertions after the run
// read what the turns left behind. In a transcript, lines starting with ">" are the operator's
// actions and the others are what the program did.
constexpr const char* PANELS = R"(
panel 7 "Runner" size 60x12
  ring 0 "Mode" at 0,0
    item "DIRECT" 1
    item "TRIGGER" 2
  switch 1 "Relay" at 0,1 dimmed
  integer 2 "Number" at 0,2 width 4 dimmed
  text 3 "Name" at 0,3 width 12
  button 4 "Send" at 0,5
  button 5 "Close" at 20,5 escape
  label 6 "Note" at 0,7
end
panel 8 "Other" size 30x5
  button 0 "Elsewhere" at 0,0
end
menubar 0
  menu 0 "File"
    item 1 "Open"
    item 2 "Save"
  menu 1024 "Exit"
end
)";

// These must match the numbers in PANELS. The scripts and expected transcripts spell them as
// digits, so a renumbered control has to be changed there too: "event 4" is SEND and "7.2" is
// NUMBER.
constexpr int16_t PANEL = 7, MODE = 0, RELAY = 1, NUMBER = 2, NAME = 3, SEND = 4, CLOSE = 5, NOTE = 6;

// The program's side of the bindings: RunScreen fills the controls from it and ReadBack writes
// accepted values into it. The name holds eight letters and a terminator, while the panel's field
// is 12 wide, so the operator can type more than fits.
struct State {
  int16_t mode = 1;
  int16_t relay = 0;
  int16_t number = 1;
  char name[9] = "";
};

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // directory.
    ASSERT_TRUE(dir.Ok());
    dir.Write("VUVOR.UIR", PANELS);
    s = State{};
  }

  // Matches one unbroken piece of the transcript. Lines joined by \n must therefore follow each
  // other directly, so an extra or reordered line between them fails the test.
  static bool Has(const toolkit::ScriptOutcome& run, const std::string& lines) {
    return run.transcript.find(lines) != std::string::npos;
  }

  qmtest::WorkDir dir{"qm-runner"};
  State s;
};

TEST_F(RunnerTest, EachEventGoesToItsRuleAndALeaveEndsTheRun) {
  std::vector<std::string> seen;
  const toolkit::Rule rules[] = {
      toolkit::On(SEND, [&](const toolkit::Form& form, int16_t control) {
        // The handle's value is not fixed by the test, only that it is valid: the comparison gives
        // true, which to_string turns into "1", hence "send 1.4".
        seen.push_back("send " + std::to_string(form.panel >= 0) + "." + std::to_string(control));
      }),
      toolkit::On(toolkit::ANY_CONTROL, [&](int16_t control) { seen.push_back("other " + std::to_string(control)); }),
      toolkit::On(CLOSE, toolkit::Leave(42)),
  };
  // Events of another shown panel reach no rule of this one.
  auto run = toolkit::RunScript("event 4\nevent 8.0\nevent 0\nevent 5\n", [&] {
    // Panel 8 has to be shown as well as open, because the script backend faults on an event of a
    // panel that is not shown. The scope keeps it open for the whole of RunScreen.
    toolkit::ScopedPanel other(PanelOpen(RESOURCE_FILE, 8));
    other.Show();
    return toolkit::RunScreen({.panel = PANEL, .rules = rules});
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 42);
  EXPECT_EQ(seen, (std::vector<std::string>{"send 1.4", "other 0"}));
  EXPECT_TRUE(Has(run, "> event 7.5\nhide 7\nclose 7\n")) << run.transcript;
}

TEST_F(RunnerTest, TheDimmingTableIsAppliedAtTheStartAndAfterTheChangesItFollows) {
  // IndexFrom(1) maps the ring's first item to the value 1, so mode 1 is shown as #0 "DIRECT" and
  // choosing TRIGGER, item 1, reads back as 2.
  const toolkit::Binding bindings[] = {toolkit::Bind(MODE, s.mode).IndexFrom(1), toolkit::Bind(RELAY, s.relay)};
  const toolkit::Dim dimming[] = {
      toolkit::Dimmed(RELAY, [&] { return s.mode != 2; }, "Relay: choose TRIGGER first").After({MODE}),
      toolkit::Dimmed(NUMBER, [&] { return !(s.mode == 2 && s.relay == 1); }, "Number: switch the relay on first"),
  };
  std::string reasonWhileDirect, reasonAfter;
  const toolkit::Rule rules[] = {
      toolkit::On(MODE,
                  [&](const toolkit::Form& form) {
                    // ReadBack has to come before Changed is returned: the dimming conditions look
                    // at s.mode, not at the control, and would otherwise still see 1 and keep the
                    // relay dimmed.
                    toolkit::ReadBack(form, {MODE});
                    return toolkit::Changed();
                  }),
      toolkit::On(RELAY,
                  [&](const toolkit::Form& form) {
                    toolkit::ReadBack(form, {RELAY});
                    return toolkit::Changed();
                  }),
      // Handled and Refused turns change no dimming.
      toolkit::On(SEND, toolkit::Handled()),
      toolkit::On(NAME, toolkit::Refused()),
      toolkit::On(CLOSE,
                  [&](const toolkit::Form& form) {
                    // Read inside the rule, while the panel is still open; leaving closes it.
                    reasonAfter = toolkit::GetModel().Get(form.panel)->Find(NUMBER)->dimReason;
                    return toolkit::Leave();
                  }),
  };
  auto run = toolkit::RunScript("event 4\nset 0 TRIGGER\nevent 0\nset 1 on\nevent 1\nevent 4\nevent 3\nevent 5\n", [&] {
    return toolkit::RunScreen({.panel = PANEL,
                               .bindings = bindings,
                               .dimming = dimming,
                               .rules = rules,
                               .shown = [&](const toolkit::Form& form) {
                                 reasonWhileDirect = toolkit::GetModel().Get(form.panel)->Find(RELAY)->dimReason;
                               }});
  });
  ASSERT_EQ(run.error, "");
  // Filled, dimmed in table order (set as the table says, changed or not),
  // then shown.
  EXPECT_TRUE(Has(run, "open 7\nset 7.0 = #0 \"DIRECT\"\nset 7.1 = 0\ndim 7.1\ndim 7.2\nshow 7\n> event 7.4\n> set"))
      << run.transcript;
  // After event 0 the mode is 2 but the relay is 0, so 7.1 is undimmed and 7.2 is dimmed again.
  // After event 1 both conditions for NUMBER hold and 7.2 is undimmed. Events 4 and 3 are followed
  // directly by the next action, with no dimming line.
  EXPECT_TRUE(Has(run, "> event 7.0\nundim 7.1\ndim 7.2\n> set 7.1 = 1\n> event 7.1\nundim 7.2\n> event 7.4\n> event 7.3\n> event 7.5"))
      << run.transcript;
  EXPECT_EQ(reasonWhileDirect, "Relay: choose TRIGGER first");
  EXPECT_EQ(reasonAfter, "") << "an undimmed control keeps no reason";
}

TEST_F(RunnerTest, OpenedComesBeforeThePanelIsShownAndShownAfter) {
  const toolkit::Rule rules[] = {toolkit::On(CLOSE, toolkit::Leave())};
  // Both ways of showing the panel must keep the same hook order; only the "show 7" or "popup 7"
  // line differs.
  for (const bool popup : {false, true}) {
    auto run = toolkit::RunScript("event 5\n", [&] {
      return toolkit::RunScreen({.panel = PANEL,
                                 .popup = popup,
                                 .rules = rules,
                                 .opened = [](const toolkit::Form& form) { ControlSet(form.panel, NOTE, "opened"); },
                                 .shown = [](const toolkit::Form& form) { ControlSet(form.panel, NOTE, "shown"); }});
    });
    ASSERT_EQ(run.error, "");
    EXPECT_TRUE(Has(run, std::string("open 7\nset 7.6 = \"opened\"\n") + (popup ? "popup 7" : "show 7") +
                             "\nset 7.6 = \"shown\"\n> event 7.5\n"))
        << run.transcript;
  }
}

TEST_F(RunnerTest, APollingScreenTakesItsTurnsWithTheirHooksInOrder) {
  std::string turns;
  int idle = 0;
  const toolkit::Rule rules[] = {
      toolkit::On(toolkit::NO_EVENT, [&] {
        turns += "-";
        ++idle;
      }),
      toolkit::On(SEND, [&] { turns += "S"; }),
      toolkit::On(CLOSE, toolkit::Leave(1)),
  };
  auto run = toolkit::RunScript("clock 08:00:00\nwait 1\nevent 4\nevent 5\n", [&] {
    return toolkit::RunScreen({.panel = PANEL,
                               .popup = true,
                               .poll = true,
                               .rules = rules,
                               .beforeWait = [&] { turns += "b"; },
                               .afterWait = [&] { turns += "a"; }});
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.status, 1);
  // A second of polls, a clock tick each, then the events (no NO_EVENT turn
  // between them: each poll returned one).
  EXPECT_GE(idle, 18);
  EXPECT_LE(idle, 19);
  std::string quiet;
  for (int i = 0; i < idle; ++i) quiet += "ba-";
  // Each idle turn adds "ba-". SEND then adds "baS", and CLOSE only "ba", since its rule leaves
  // without recording anything.
  EXPECT_EQ(turns, quiet + "baSba");
  EXPECT_TRUE(Has(run, "popup 7\n")) << run.transcript;
  EXPECT_TRUE(Has(run, "> event 7.5\npopdown 7\nclose 7\n")) << run.transcript;
}

TEST_F(RunnerTest, AChartTurnPollsTwiceWhenIdleAndDrawsAfterItsRule) {
  std::string turns;
  const toolkit::Rule rules[] = {
      toolkit::On(toolkit::NO_EVENT, [&] { turns += "-"; }),
      toolkit::On(SEND, [&] { turns += "S"; }),
      toolkit::On(CLOSE, toolkit::Leave(1)),
  };
  // Counts turns rather than single polls: afterWait runs once in a turn, even when an idle turn
  // polls a second time.
  int polls = 0;
  auto run = toolkit::RunScript("clock 08:00:00\nwait 1\nevent 4\nevent 8.0\nevent 5\n", [&] {
    toolkit::ScopedPanel other(PanelOpen(RESOURCE_FILE, 8));
    other.Show();
    return toolkit::RunScreen({.panel = PANEL,
                               .poll = true,
                               .rules = rules,
                               .beforeWait = [&] { turns += "b"; },
                               .afterWait =
                                   [&] {
                                     turns += "a";
                                     ++polls;
                                   },
                               .pollAgainWhenIdle = true,
                               .afterTurn = [&] { turns += "t"; }});
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.status, 1);
  // An idle turn is two polls (two clock ticks) with afterWait between
  // them; a turn whose first poll brings an event polls once.  afterTurn
  // follows every rule but the leave, and an event no rule takes.
  const int idle = polls - 3;
  EXPECT_GE(idle, 8);
  EXPECT_LE(idle, 10);
  std::string quiet;
  for (int i = 0; i < idle; ++i) quiet += "ba-t";
  // "baSt" is SEND, "bat" is the event of panel 8, which reaches no rule but still gets afterTurn,
  // and the last "ba" is the leave, which does not.
  EXPECT_EQ(turns, quiet + "baStbatba");
}

TEST_F(RunnerTest, AnEveryTurnEntryFollowsItsValueAndIsSetOnlyWhenItChanges) {
  int16_t recording = 0;
  int turn = 0;
  std::string reason;
  const toolkit::Dim dimming[] = {
      toolkit::Dimmed(NUMBER, [&] { return recording != 0; }, "Stop the recording first").EveryTurn(),
      toolkit::Dimmed(RELAY, [&] { return recording != 0; }, "not every turn"),
  };
  const toolkit::Rule rules[] = {
      // The value changes without a Changed turn, as a recording that
      // ends on its own does.
      toolkit::On(MODE, [&] { recording = 1; }),
      toolkit::On(NAME,
                  [&](const toolkit::Form& form) {
                    // Event 3 comes twice. The guard keeps the second one, when the control is
                    // already undimmed, from overwriting the reason saved by the first.
                    if (recording) reason = toolkit::GetModel().Get(form.panel)->Find(NUMBER)->dimReason;
                    recording = 0;
                  }),
      toolkit::On(CLOSE, toolkit::Leave()),
  };
  auto run = toolkit::RunScript("event 0\nevent 3\nevent 3\nevent 5\n", [&] {
    return toolkit::RunScreen(
        {.panel = PANEL, .dimming = dimming, .rules = rules, .beforeWait = [&] { ++turn; }});
  });
  ASSERT_EQ(run.error, "");
  // The other entry is applied at the start, before the panel is shown;
  // the every-turn entry on the first turn, then on the turn after each
  // change only.
  EXPECT_TRUE(Has(run, "open 7\nundim 7.1\nshow 7\nundim 7.2\n> event 7.0\ndim 7.2\n> event 7.3\nundim 7.2\n> event "
                       "7.3\n> event 7.5\n"))
      << run.transcript;
  // One turn for each scripted event: without poll the wait blocks until an event comes, so there
  // are no idle turns.
  EXPECT_EQ(turn, 4);
  EXPECT_EQ(reason, "Stop the recording first");
}

TEST_F(RunnerTest, MenuBarEventsGoToTheMenuRules) {
  std::vector<int16_t> items;
  const toolkit::Rule rules[] = {
      toolkit::OnMenu(2, [&] { items.push_back(2); }),
      toolkit::OnMenu(toolkit::ANY_ITEM, [&](int16_t item) { items.push_back(item); }),
      toolkit::OnMenu(1024, toolkit::Leave(1024)),
      toolkit::On(SEND, [&] { items.push_back(-4); }),
  };
  auto run = toolkit::RunScript("menu 1\nmenu 2\nevent 4\nmenu 1024\n", [&] {
    // The menu bar belongs to the caller, not to the screen: it is opened before RunScreen and
    // closed after it, and its events still reach the rules.
    MenuBarOpen(RESOURCE_FILE, 0);
    const int16_t left = toolkit::RunScreen({.panel = PANEL, .rules = rules});
    MenuBarClose();
    return left;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.status, 1024);
  EXPECT_EQ(items, (std::vector<int16_t>{1, 2, -4}));
}

TEST_F(RunnerTest, ChecksRefuseWithTheirTextsAndTextsAreCheckedWhole) {
  int16_t limit = 5;
  // Checks run in the order given and the first refusal supplies the message. 13 is also above the
  // limit of 5, but only "Not 13" comes before the focus line.
  const toolkit::Binding bindings[] = {
      toolkit::Bind(NUMBER, s.number)
          .Within(0, 99, "Number must be between 0 and 99")
          .Check([](double v) { return v != 13; }, "Not 13")
          .Check([&](double v) { return v <= limit; },
                 [&] { return "At most " + std::to_string(limit); }),
      toolkit::Bind(NAME, s.name).Check(
          [](std::span<char> text) {
            if (std::strlen(text.data()) > 8) return false;
            // The check may change the text in place, and the changed text is what gets stored:
            // "abc" ends up as "ABC". The cast matters because toupper is undefined for negative
            // char values.
            for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return true;
          },
          "At most 8 letters"),
  };
  std::vector<bool> taken;
  const toolkit::Rule rules[] = {
      toolkit::On(NUMBER, [&](const toolkit::Form& form) { taken.push_back(toolkit::ReadBack(form, {NUMBER})); }),
      toolkit::On(NAME, [&](const toolkit::Form& form) { taken.push_back(toolkit::ReadBack(form, {NAME})); }),
      toolkit::On(CLOSE, toolkit::Leave()),
  };
  std::string script;
  for (const char* number : {"100", "13", "6", "4"}) script += std::string("set 2 ") + number + "\nevent 2\n";
  script += "set 3 abcdefghi\nevent 3\nset 3 abc\nevent 3\nevent 5\n";
  // The number field is dimmed in the resource file: shown undims it.
  auto run = toolkit::RunScript(script, [&] {
    // There is no dimming table in this run, so nothing else would undim the field, and the script
    // backend ends the run with a fault when a dimmed control is set.
    return toolkit::RunScreen({.panel = PANEL,
                               .bindings = bindings,
                               .rules = rules,
                               .shown = [](const toolkit::Form& form) { ControlEnable(form.panel, NUMBER, 1); }});
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(taken, (std::vector<bool>{false, false, false, true, false, true}));
  EXPECT_EQ(s.number, 4);
  EXPECT_STREQ(s.name, "ABC");
  // A refused value gives its message, moves the focus to the field and puts back the bound value.
  // s.number is still 1 at that point, so each refusal ends in "set 7.2 = 1".
  EXPECT_TRUE(Has(run, "message \"Number must be between 0 and 99\"\nfocus 7.2\nset 7.2 = 1\n")) << run.transcript;
  EXPECT_TRUE(Has(run, "message \"Not 13\"\nfocus 7.2\nset 7.2 = 1\n")) << run.transcript;
  EXPECT_TRUE(Has(run, "message \"At most 5\"\nfocus 7.2\nset 7.2 = 1\n")) << run.transcript;
  // The nine letters are refused whole, not cut to the field's eight first.
  EXPECT_TRUE(Has(run, "message \"At most 8 letters\"\nfocus 7.3\nset 7.3 = \"\"\n")) << run.transcript;
}

TEST_F(RunnerTest, APanelThatCannotBeOpenedIsSaidAsAsked) {
  const toolkit::Rule rules[] = {toolkit::On(CLOSE, toolkit::Leave())};
  std::vector<std::string> said;
  auto run = toolkit::RunScript("", [&] {
    // PANELS has no panel 99, so opening fails. Without a failureText the default text is shown, a
    // say function replaces the popup, and a null failureText keeps the run silent.
    const int16_t shown = toolkit::RunScreen({.panel = 99, .rules = rules});
    const int16_t live = toolkit::RunScreen(
        {.panel = 99, .rules = rules, .failureText = "Error in reading VUVOR.UIR\n", .say = [&](const char* text) {
           said.push_back(text);
         }});
    const int16_t quiet = toolkit::RunScreen({.panel = 99, .rules = rules, .failureText = nullptr});
    return shown < 0 && live < 0 && quiet < 0 ? 0 : 1;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.status, 0);
  // Said once by PopupMessage, once through say, once not at all.
  size_t messages = 0;
  for (size_t at = 0; (at = run.transcript.find("message ", at)) != std::string::npos; ++at) ++messages;
  EXPECT_EQ(messages, 1u) << run.transcript;
  EXPECT_TRUE(Has(run, "message \"Error in reading VUVOR.UIR\"\n")) << run.transcript;
  // say receives the text with its newline, while the transcript's message line shows it without
  // one.
  EXPECT_EQ(said, std::vector<std::string>{"Error in reading VUVOR.UIR\n"});
}

TEST_F(RunnerTest, ARunOnTheCallersPanelLeavesItToTheCaller) {
  const toolkit::Dim dimming[] = {toolkit::Dimmed(NUMBER, [] { return false; }, "")};
  const toolkit::Rule rules[] = {toolkit::On(SEND, toolkit::Leave(3))};
  auto run = toolkit::RunScript("event 4\n", [&] {
    const int16_t panel = PanelOpen(RESOURCE_FILE, PANEL);
    PanelShow(panel);
    // Passing an open panel as the second argument makes the run use it as it is. The transcript
    // has no second show and no hide, and its one close is the caller's own.
    const int16_t left = toolkit::RunScreen({.dimming = dimming, .rules = rules}, panel);
    // Looked up before PanelClose, and tested for null first, since a panel the run had closed
    // would no longer be there. A wrong result returns -1 instead of the rule's 3.
    const bool stillShown = toolkit::GetModel().Get(panel) && toolkit::GetModel().Get(panel)->shown;
    PanelClose(panel);
    return stillShown ? left : -1;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(Has(run, "show 7\nundim 7.2\n> event 7.4\nclose 7\n")) << run.transcript;
}

}  // namespace
