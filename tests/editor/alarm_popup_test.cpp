// The alarm popup: the relay-kind walk over the relays the configuration
// fits, the setpoint limits of each kind of channel, and the popup itself:
// what it shows and dims, what it refuses, and the channel marked changed
// after every event.
#include "editor/alarm_popup.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "app/toolkit/resource.h"
#include "app/toolkit/terminal_focus.h"
#include "editor/panels.h"
#include "editor_fixture.h"

namespace {

using qmtest::Computation;
using qmtest::EditorTest;
using qmtest::Options;
using qmtest::Ranges;
using qmtest::SetRange;
using qmtest::Shown;

// ---------------------------------------------------------------- relay walk

// The ring's order: none, internal relay, external relay, internal switch.
// A kind is fitted when the configuration has it (switches always, none
// always).
bool Fitted(int kind, int internal, int external) {
  // None and switch count as fitted whatever the options say, so a walk over the kinds finds a
  // stopping place at both ends.
  return kind == RELAY_NONE || kind == RELAY_S || (kind == RELAY_I && internal != 0) ||
         (kind == RELAY_E && external != 0);
}

// Covers the nine pairs of relay options, the four stored kinds and one step in either direction.
// The expected kind is worked out here by stepping on until Fitted agrees. With no relays at all,
// a step down from the switch passes both relay kinds and ends on none, and the number stays 7.
TEST(RelayKindWalk, MovingTheRingLandsOnTheNextFittedKindInThatDirection) {
  for (int16_t internal = 0; internal <= 2; ++internal) {
    for (int16_t external = 0; external <= 2; ++external) {
      for (int16_t stored = RELAY_NONE; stored <= RELAY_S; ++stored) {
        for (int16_t step : {-1, 1}) {
          const int16_t chosen = static_cast<int16_t>(stored + step);
          // The first and last kinds have a neighbour on one side only, so a step past either end
          // is left out; this test does not cover wrapping round.
          if (chosen < RELAY_NONE || chosen > RELAY_S) continue;
          SCOPED_TRACE("options " + std::to_string(internal) + "/" + std::to_string(external) + ", from " +
                       std::to_string(stored) + " to " + std::to_string(chosen));
          // The loop needs no bounds check: going down it stops at RELAY_NONE at the latest, going
          // up at RELAY_S, and both are fitted under all options.
          int expected = chosen;
          while (!Fitted(expected, internal, external)) expected += step;
          // 7 is a valid switch number and differs from 1, so a number that was kept can be told
          // from one that was reset.
          int16_t number = 7;
          EXPECT_EQ(editor::RelayKindWalk(chosen, stored, internal, external, number), expected);
          // A relay starts at 1, and so does a switch chosen as such; a
          // switch reached by passing over relays keeps a number it has.
          const bool first = expected == RELAY_I || expected == RELAY_E || chosen == RELAY_S;
          // The number is passed by reference and rewritten by the walk. With options 0/0, going
          // from none to RELAY_I ends on the switch and keeps 7, while going from RELAY_E to
          // RELAY_S chooses the switch itself and gives 1.
          EXPECT_EQ(number, first ? 1 : 7);
        }
      }
    }
  }
}

// Each case steps onto a kind that is not fitted, so the walk has to pass over it and then settle
// the number for the kind it ends on.
TEST(RelayKindWalk, ANumberTheKindReachedLacksBecomesOne) {
  struct Case {
    int16_t chosen, stored, internal, external, number;
    int16_t kind, numberAfter;
  };
  // The switch rows sit at the edges of 1-10: 12 and 0 become 1, 10 stays. Reaching a relay gives
  // 1 whatever the number was, so 40 is lost although option 2 allows external relays up to 60.
  // Ending on none leaves 25 alone, since none has no number to check.
  const Case cases[] = {
      {RELAY_I, RELAY_NONE, 0, 0, 12, RELAY_S, 1},  // switches are 1-10
      {RELAY_I, RELAY_NONE, 0, 0, 10, RELAY_S, 10},
      {RELAY_I, RELAY_NONE, 0, 0, 0, RELAY_S, 1},
      {RELAY_I, RELAY_NONE, 0, 2, 40, RELAY_E, 1},
      {RELAY_E, RELAY_S, 1, 0, 5, RELAY_I, 1},
      {RELAY_I, RELAY_E, 0, 1, 25, RELAY_NONE, 25},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.stored) + " to " + std::to_string(k.chosen) + " with number " +
                 std::to_string(k.number));
    int16_t number = k.number;
    EXPECT_EQ(editor::RelayKindWalk(k.chosen, k.stored, k.internal, k.external, number), k.kind);
    EXPECT_EQ(number, k.numberAfter);
  }
}

// ---------------------------------------------------------------- limits

TEST_F(EditorTest, SetpointLimitsFollowTheChannelsInput) {
  // The tables count from 0, so index 1 is the second user table, the one behind range 43. Its
  // decimals have to be set before the limits are asked for.
  recorderSettings.userTables->decimals[1] = 2;
  struct Case {
    const char* what;
    int channel;
    int16_t unit;
    double lower, upper;
  };
  SetRange(1, 12);  // TYPE-K
  SetRange(2, 1);   // DI CONTACT
  Ranges().inputType[3] = INPUT_SKIP;
  SetRange(4, 43);  // UL2
  // Left is above right here on purpose of the case: the scale runs from 100 down to -20, and the
  // limits must still come back as lower -20 and upper 100.
  SetRange(5, 6);   // 6V, scaled 100 .. -20
  Ranges().scaleOn[5] = 1;
  Ranges().scaleLeft[5] = 100;
  Ranges().scaleRight[5] = -20;
  SetRange(6, 24);  // Pt100:1 as a DELTA channel's range
  // The type is written after SetRange, which would otherwise leave the channel a plain input of
  // range 24.
  Ranges().inputType[6] = INPUT_DELTA;
  // Computation arrays are indexed by the channel number less 30, so index 1 is channel 31. This
  // span is also reversed.
  Computation().spanLeft[1] = 100;
  Computation().spanRight[1] = -50;
  // The Fahrenheit limits are the Celsius ones converted: -200 * 1.8 + 32 = -328 and 1370 * 1.8 +
  // 32 = 2498. The DELTA row gets 1112 from 600 in the same way, offset included, so its limits
  // are those of the range itself and not of a difference. Inputs without a span of values, DI and
  // SKIP, give 0 to 0.
  const Case cases[] = {
      {"TYPE-K, Celsius", 1, 0, -200, 1370},  {"TYPE-K, Fahrenheit", 1, 1, -328, 2498},
      {"DI", 2, 0, 0, 0},                     {"SKIP", 3, 0, 0, 0},
      {"UL2 with 2 decimals", 4, 0, -200, 200}, {"scaled, in order", 5, 0, -20, 100},
      {"DELTA on its range", 6, 1, -328, 1112}, {"computation channel 31", 31, 0, -50, 100},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    commConfig.temperatureUnit = k.unit;
    // No case expects 1 or -1, so an output the function failed to write would show up, even where
    // 0 is expected.
    double lower = 1, upper = -1;
    EXPECT_EQ(SetpointLimits(static_cast<int16_t>(k.channel), &lower, &upper), 0);
    EXPECT_EQ(lower, k.lower);
    EXPECT_EQ(upper, k.upper);
  }
  double lower = 1, upper = 1;
  // Channel 61 is one past the last channel. The call fails, yet it still sets both outputs to 0,
  // which is why they start at 1.
  EXPECT_EQ(SetpointLimits(61, &lower, &upper), -1);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 0);
}

// ---------------------------------------------------------------- the popup

class AlarmPopupTest : public EditorTest {
 protected:
  // The base setup runs first and the channels are laid over it. Channel 3 is a thermocouple, 4 a
  // user table, 5 skipped, and computation index 2 is channel 32 with its span reversed.
  // RefusedEntriesSayWhyAndChangeOnlyTheChangedFlag calls this again for each of its cases.
  void SetUp() override {
    EditorTest::SetUp();
    SetRange(3, 12);  // TYPE-K, 1 decimal: setpoints -200.0 to 1370.0
    SetRange(4, 43);  // UL2
    recorderSettings.userTables->decimals[1] = 2;
    Ranges().inputType[5] = INPUT_SKIP;
    Computation().decimals[2] = 1;
    Computation().spanLeft[2] = 100;
    Computation().spanRight[2] = -50;
  }

  // The popup of the channel run under the script, ended by its close
  // button.
  std::string Popup(int16_t channel, const std::string& lines) {
    // The close event is added after the caller's lines, so a script must leave the popup open.
    // Channels above 30 are run as computation channels.
    toolkit::ScriptOutcome run =
        toolkit::RunScript(lines + "event 24\n", [channel] { return AlarmPopupRun(channel, channel > 30); });
    EXPECT_EQ(run.error, "") << run.transcript;
    EXPECT_EQ(run.status, 0);
    return run.transcript;
  }

  // Alarm settings lie in one flat array for all channels and levels; levels count from 1.
  static int A(int channel, int level) { return AlarmIndex(channel, level); }
};

// Each level owns four controls in a row: type, setpoint, relay kind and number. Level n starts at
// 4 * (n - 1), so level 2 has 28.4 to 28.7 and level 6 has 28.20 to 28.23; 28.24 is Close.
TEST_F(AlarmPopupTest, ShowsTheSixLevelsDimmingWhatAnAlarmThatIsOffOrHasNoRelayDoesNotUse) {
  Options().alarmType[A(3, 1)] = ALARM_RH;
  Options().alarmSetpoint[A(3, 1)] = 150;
  Options().alarmRelayKind[A(3, 1)] = RELAY_S;
  Options().alarmRelayNumber[A(3, 1)] = 3;
  Options().alarmType[A(3, 2)] = ALARM_L;
  Options().alarmSetpoint[A(3, 2)] = -5.25;
  Options().alarmType[A(3, 3)] = ALARM_H;
  Options().alarmRelayKind[A(3, 3)] = 9;  // not a kind the program knows
  const std::string t = Popup(3, "");
  EXPECT_EQ(t.find("open 28\npopup 28\nset 28.101 = \"Channel 03\"\n"), 0u) << t;
  EXPECT_TRUE(Shown(t, "set 28.0 = #3 \"RH\""));
  EXPECT_TRUE(Shown(t, "set 28.1 = \"150.0\""));
  EXPECT_TRUE(Shown(t, "set 28.2 = #3 \"Switch\""));
  EXPECT_TRUE(Shown(t, "set 28.3 = 3"));
  // -5.25 lies exactly halfway between two values of one decimal, so rounding either way is
  // accepted.
  EXPECT_TRUE(Shown(t, "set 28.5 = \"-5.3\"") || Shown(t, "set 28.5 = \"-5.2\"")) << t;
  EXPECT_TRUE(Shown(t, "set 28.6 = #0 \"None\""));
  EXPECT_FALSE(qmtest::LeftEnabled(t, "28.7"));
  EXPECT_TRUE(Shown(t, "set 28.10 = #0 \"None\""));  // shown as none
  EXPECT_FALSE(qmtest::LeftEnabled(t, "28.11"));
  // Levels 4 and 6 are off: their setpoint, kind and number are dimmed. The type controls 28.12
  // and 28.20 are not in the list, as they are what switches a level on.
  for (const char* dimmed : {"28.13", "28.14", "28.15", "28.21", "28.22", "28.23"})
    EXPECT_FALSE(qmtest::LeftEnabled(t, dimmed)) << dimmed;
  EXPECT_TRUE(Shown(t, "> event 28.24\npopdown 28\nclose 28")) << t;
  EXPECT_EQ(Options().alarmRelayKind[A(3, 3)], 9) << "a stored kind is kept";
  EXPECT_EQ(Ranges().changed[3], 0) << "closing is not an edit";
}

TEST_F(AlarmPopupTest, SwitchingAnAlarmOnPutsItsSetpointInsideTheLimitsAndItsRelayOnOne) {
  Options().alarmSetpoint[A(3, 1)] = 5000;  // outside
  Options().alarmSetpoint[A(3, 2)] = 50;    // inside
  Options().alarmRelayNumber[A(3, 2)] = 7;
  Options().alarmType[A(3, 3)] = ALARM_H;
  Options().alarmSetpoint[A(3, 3)] = 5000;  // already on: never moved
  // Controls 0, 4 and 8 are the types of levels 1 to 3. The first two go from off to on, the third
  // only from one type to another.
  Popup(3, "set 0 H\nevent 0\nset 4 L\nevent 4\nset 8 L\nevent 8\n");
  EXPECT_EQ(Options().alarmType[A(3, 1)], ALARM_H);
  // 5000 is above the upper limit of 1370, yet the setpoint goes to the lower limit, not to the
  // nearer one.
  EXPECT_EQ(Options().alarmSetpoint[A(3, 1)], -200);
  EXPECT_EQ(Options().alarmRelayNumber[A(3, 1)], 1);
  EXPECT_EQ(Options().alarmSetpoint[A(3, 2)], 50);
  EXPECT_EQ(Options().alarmRelayNumber[A(3, 2)], 7);
  EXPECT_EQ(Options().alarmType[A(3, 3)], ALARM_L);
  EXPECT_EQ(Options().alarmSetpoint[A(3, 3)], 5000);
  EXPECT_EQ(Ranges().changed[3], 1);
}

TEST_F(AlarmPopupTest, RefusedEntriesSayWhyAndChangeOnlyTheChangedFlag) {
  struct Case {
    const char* what;
    int16_t channel;
    int16_t internal, external;
    int16_t kind;  // of level 1, which is on
    const char* lines;
    const char* message;
  };
  // Most values are the first one past a limit: 1370.1 at one decimal, 200.01 at two, relay 3
  // where option 1 allows 2. Text that is no number gets the same message as a value out of range.
  // Control 1 is the setpoint of level 1 and control 3 its relay number.
  const Case cases[] = {
      {"setpoint above", 3, 0, 0, RELAY_NONE, "set 1 1370.1\nevent 1\n", "Setpoint must be between -200.0 - 1370.0"},
      {"setpoint no number", 3, 0, 0, RELAY_NONE, "set 1 hot\nevent 1\n", "Setpoint must be between -200.0 - 1370.0"},
      {"user table 2 at 2 decimals", 4, 0, 0, RELAY_NONE, "set 1 200.01\nevent 1\n", "Setpoint must be between -200.0 - 200.0"},
      {"skipped channel", 5, 0, 0, RELAY_NONE, "set 1 0.1\nevent 1\n", "Setpoint must be between 0.0 - 0.0"},
      {"computation span in order", 32, 0, 0, RELAY_NONE, "set 1 -50.1\nevent 1\n", "Setpoint must be between -50.0 - 100.0"},
      {"internal relay 3 of 2", 3, 1, 0, RELAY_I, "set 3 3\nevent 3\n", "Internal relays are limited to 1 - 2"},
      {"internal relay 13 of 12", 3, 2, 0, RELAY_I, "set 3 13\nevent 3\n", "Internal relays are limited to 1 - 12"},
      {"internal relay 0", 3, 2, 0, RELAY_I, "set 3 0\nevent 3\n", "Internal relays are limited to 1 - 12"},
      {"external relay 31 of 30", 3, 0, 1, RELAY_E, "set 3 31\nevent 3\n", "External relays are limited to 1 - 30"},
      {"external relay 61 of 60", 3, 0, 2, RELAY_E, "set 3 61\nevent 3\n", "External relays are limited to 1 - 60"},
      {"switch 11", 3, 0, 0, RELAY_S, "set 3 11\nevent 3\n", "Internal switches are limited to 1 - 10"},
      {"switch 0", 3, 0, 0, RELAY_S, "set 3 0\nevent 3\n", "Internal switches are limited to 1 - 10"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Runs the setup again, so that a case starts from the fixture's settings and not from what
    // the previous case left.
    SetUp();
    commConfig.internalRelayOption = k.internal;
    commConfig.externalRelayOption = k.external;
    const int a = A(k.channel, 1);
    Options().alarmType[a] = ALARM_H;
    // The starting setpoint has to be valid itself. A skipped channel allows only 0, while 20 fits
    // the limits of channels 3, 4 and 32.
    Options().alarmSetpoint[a] = k.channel == 5 ? 0 : 20;
    Options().alarmRelayKind[a] = k.kind;
    // 2 is allowed for each relay kind in the table, even internal relays under option 1, whose
    // limit is 2.
    Options().alarmRelayNumber[a] = 2;
    const ModelSnapshot before = ModelSnapshot::Take();
    const std::string t = Popup(k.channel, k.lines);
    const std::string panel = k.channel > 30 ? "27" : "28";
    // The focus line must follow the message directly and name a control of the same panel, 27 for
    // computation channels and 28 for measuring ones.
    EXPECT_NE(t.find("message \"" + std::string(k.message) + "\"\nfocus " + panel + "."), std::string::npos) << t;
    // The channel counts as edited; everything else is as it was.
    if (k.channel > 30) {
      EXPECT_EQ(Computation().changed[k.channel - 30], 1);
      // The flag is checked first and then cleared, so that the snapshot comparison below covers
      // the rest of the model.
      Computation().changed[k.channel - 30] = 0;
    } else {
      EXPECT_EQ(Ranges().changed[k.channel], 1);
      Ranges().changed[k.channel] = 0;
    }
    EXPECT_TRUE(ModelSnapshot::Take() == before);
  }
}

TEST_F(AlarmPopupTest, AcceptedEntriesAreStoredAndTheLimitsThemselvesAreSetpoints) {
  commConfig.externalRelayOption = 1;
  Options().alarmType[A(3, 1)] = ALARM_H;
  Options().alarmType[A(3, 2)] = ALARM_L;
  Options().alarmType[A(32, 1)] = ALARM_H;
  // Order matters on level 2: the relay kind is chosen before the number, because choosing it
  // starts the number at 1 and a number without a relay is not stored. 30 is the highest external
  // relay under option 1.
  Popup(3, "set 1 1370\nevent 1\nset 5 -200\nevent 5\nset 6 \"E relay\"\nevent 6\nset 7 30\nevent 7\n");
  EXPECT_EQ(Options().alarmSetpoint[A(3, 1)], 1370);
  EXPECT_EQ(Options().alarmSetpoint[A(3, 2)], -200);
  EXPECT_EQ(Options().alarmRelayKind[A(3, 2)], RELAY_E);
  EXPECT_EQ(Options().alarmRelayNumber[A(3, 2)], 30);
  const std::string t = Popup(32, "set 1 -50\nevent 1\n");
  EXPECT_EQ(t.find("open 27\n"), 0u) << t;
  EXPECT_EQ(Options().alarmSetpoint[A(32, 1)], -50);
  // Channel 32 marks computation index 2; measuring channel 2 has the same index in another array
  // and must stay unmarked.
  EXPECT_EQ(Computation().changed[2], 1);
  EXPECT_EQ(Ranges().changed[2], 0);
}

TEST_F(AlarmPopupTest, WithoutARelayANumberIsNeitherStoredNorRefused) {
  Options().alarmType[A(3, 1)] = ALARM_H;
  Options().alarmRelayNumber[A(3, 1)] = 4;
  // The number control is dimmed while there is no relay, so the value is set on the panel and
  // applied by a direct call instead of a script. 99 is beyond the limit of all relay kinds; the
  // result 0 shows it was not refused, and the stored 4 that it was not taken.
  WithPanel(editor::alarmpopup::MEASURING_PANEL, [](int16_t popup) {
    ControlSet(popup, 3, 99);
    EXPECT_EQ(AlarmControlApply(popup, 3, 3), 0);
  });
  EXPECT_EQ(Options().alarmRelayNumber[A(3, 1)], 4);
}

// Tab on the terminal goes down each column of a panel, then to the next
// column: each level stands in a column of its own, so the operator goes
// through one level's type, setpoint, relay and number before the next one,
// and reaches Close last.
TEST(AlarmPopupLayout, TabGoesThroughOneLevelAtATimeAndEndsOnClose) {
  toolkit::ResourceError error;
  const auto resource = toolkit::LoadResourceFile(RESOURCE_FILE, error);
  ASSERT_TRUE(resource) << error.message;
  // Six levels of four controls and Close make 25, numbered 0 to 24, so the wanted order is simply
  // the control numbers counting up.
  std::vector<int16_t> expected(25);
  std::iota(expected.begin(), expected.end(), int16_t{0});
  for (int16_t number : {editor::alarmpopup::MEASURING_PANEL, editor::alarmpopup::COMPUTATION_PANEL}) {
    SCOPED_TRACE("panel " + std::to_string(number));
    const toolkit::PanelTemplate* layout = resource->FindPanel(number);
    ASSERT_NE(layout, nullptr);
    toolkit::Panel panel;
    panel.layout = *layout;
    std::vector<int16_t> order;
    // The whole order is compared, so an extra control that takes the focus, or a missing one,
    // fails the test as well as a wrong sequence.
    for (const toolkit::Control* c : terminal::FocusOrder(panel)) order.push_back(c->number);
    EXPECT_EQ(order, expected);
  }
}

}  // namespace
