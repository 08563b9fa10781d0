// The computation panel under the scripted backend: switching a channel on
// and off, every refusal with the model left as it was, the checks on
// leaving, partial recording, and the popups with the menu bar dimmed.
#include "editor/computation_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/editor.h"
#include "link/comm_config.h"
#include "settings/model.h"
#include "tests/editor/panel_run.h"
#include "tests/settings/model_fixture.h"
#include "tests/support/settings_model.h"

namespace {

using qmtest::RunEditorPanel;

ComputationChannels& Computation() { return *recorderSettings.computationChannels; }
ChannelOptions& Options() { return *recorderSettings.channelOptions; }

// The fixture gives a recorder of 30 measuring channels with channel 31 as the only selected
// computation channel. Two index schemes meet here: the computation arrays count from 1, so
// channel 31 is index 1, while the option arrays take the channel number itself, 31.
class ComputationPanel : public ::testing::Test {
 protected:
  // Tests with several cases call this again between them, so it clears the model before filling
  // it and sets the editor state the panel starts from.
  void SetUp() override {
    qmtest::ClearSettingsModel();
    commConfig = CommConfigDefaults();
    commConfig.partialOption = 1;
    generalSettings.channelCount = 30;
    generalSettings.computationPresent = 1;
    generalSettings.intervalLongForm = 1;
    std::strcpy(editorState.computationChannelListText, "31");
    editorState.currentComputationChannel = 31;
    for (int ch = 31; ch <= 60; ++ch) editorState.channelSelected[ch] = ch == 31;
    // Channel 31 computes 01+02 over -200.00 .. 200.00.
    ComputationChannels& c = Computation();
    c.computationOn[1] = 1;
    std::strcpy(c.equation[1], "01+02");
    c.spanLeft[1] = -200;
    c.spanRight[1] = 200;
    c.decimals[1] = 2;
    // The zone refusals below rest on this 0 to 100: a left end of 96 and a right end of 4 each
    // leave less than the required 5.
    Options().zoneLeft[31] = 0;
    Options().zoneRight[31] = 100;
  }
};

TEST_F(ComputationPanel, SwitchingOnGivesAnEmptyChannelADefaultEquationAndSpan) {
  ComputationChannels& c = Computation();
  c.computationOn[1] = 0;
  c.equation[1][0] = '\0';
  // In the script, set types into a control, event reports it to the panel, and menu 1024 leaves;
  // the panel returns the chosen menu item as its status.
  const qmtest::PanelRun run = RunEditorPanel(ComputationPanelRun, "set 1 on\nevent 1\nmenu 1024\n");
  EXPECT_EQ(run.status, 1024);
  EXPECT_STREQ(c.equation[1], "01");
  EXPECT_EQ(c.spanLeft[1], -200.0);
  EXPECT_EQ(c.spanRight[1], 200.0);
  EXPECT_EQ(c.decimals[1], 2);
  EXPECT_EQ(c.changed[1], 1);
  EXPECT_TRUE(run.Shown("set 25.2 = \"-200.00\"")) << run.transcript;

  // A channel that has an equation keeps everything.
  SetUp();
  c.computationOn[1] = 0;
  // A left end of 5 differs from the default -200, so a default written over it would show.
  c.spanLeft[1] = 5;
  RunEditorPanel(ComputationPanelRun, "set 1 on\nevent 1\nmenu 1024\n");
  EXPECT_STREQ(c.equation[1], "01+02");
  EXPECT_EQ(c.spanLeft[1], 5.0);
}

// Each alarm level and partial recording are switched on first, so the zeros afterwards can only
// come from switching the channel off.
TEST_F(ComputationPanel, SwitchingOffClearsTheAlarmsAndPartialRecordingAndDims) {
  for (int level = 1; level <= ALARM_LEVELS; ++level) Options().alarmType[AlarmIndex(31, level)] = ALARM_H;
  Options().partialOn[31] = 1;
  const qmtest::PanelRun run = RunEditorPanel(ComputationPanelRun, "set 1 off\nevent 1\nmenu 1024\n");
  for (int level = 1; level <= ALARM_LEVELS; ++level) EXPECT_EQ(Options().alarmType[AlarmIndex(31, level)], 0);
  EXPECT_EQ(Options().partialOn[31], 0);
  EXPECT_EQ(Computation().computationOn[1], 0);
  for (const char* line : {"dim 25.2", "dim 25.12", "dim 25.13", "dim 25.14", "dim 25.15", "dim 25.18"})
    EXPECT_TRUE(run.Shown(line)) << line;
}

// Each row types one value that must be refused, then leaves by the menu. A snapshot taken before
// the run is compared afterwards, so a value stored and only partly undone would fail too.
TEST_F(ComputationPanel, EveryRefusalSaysItsMessageAndLeavesTheModelAsItWas) {
  struct Case {
    const char* script;
    const char* message;
    // Runs after the fixture's SetUp for rows that need another start; null where the fixture's
    // channel will do.
    void (*setUp)();
  };
  // Span ends are limited by their counts, the value without its decimal point. In the first row
  // 3000.5 has one decimal and makes 30005 counts, which is too many.
  const Case cases[] = {
      {"set 2 3000.5\nevent 2\n", "Span value out of range", [] { Computation().spanRight[1] = 0; }},
      {"set 3 abc\nevent 3\n", "Span value out of range", nullptr},
      // The other end must fit the count range with the new decimals too.
      {"set 3 5\nevent 3\n", "Span value out of range", [] {
         // The typed 5 would fit by itself; the stored left end of -40000 is what breaks the count
         // range.
         Computation().spanLeft[1] = -40000;
         Computation().decimals[1] = 0;
       }},
      {"set 6 -1\nevent 6\n", "Left Zone must be greater than 0", nullptr},
      {"set 6 96\nevent 6\n", "Left Zone must be 5 less than Right Zone", nullptr},
      {"set 7 251\nevent 7\n", "Right Zone must be less than 250", nullptr},
      {"set 7 4\nevent 7\n", "Right Zone must be 5 more than Left Zone", nullptr},
      {"set 15 100\nevent 15\n", "Recording position must be between 1 and 99 %", [] {
         // Position 50 and limit 10 are both acceptable, so only the typed 100 can cause the
         // refusal.
         Options().partialOn[31] = 1;
         Options().partialPosition[31] = 50;
         Options().partialLimit[31] = 10;
       }},
      {"set 16 200.00\nevent 16\n", "Partial limit must be between -200.00 - 200.00", [] {
         // The typed 200.00 is the upper span end itself, and the limit must lie strictly inside
         // the span.
         Options().partialOn[31] = 1;
         Options().partialPosition[31] = 50;
         Options().partialLimit[31] = 10;
       }},
      {"set 16 x\nevent 16\n", "Partial limit must be between -200.00 - 200.00", [] {
         Options().partialOn[31] = 1;
         Options().partialPosition[31] = 50;
         Options().partialLimit[31] = 10;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    SetUp();
    if (c.setUp) c.setUp();
    // Taken after the row's own setUp, or that preparation would count as a change.
    const ModelSnapshot before = ModelSnapshot::Take();
    // After the refusal the control shows the model again, so the operator
    // can leave; the model must then be exactly as it was.
    const qmtest::PanelRun run = RunEditorPanel(ComputationPanelRun, std::string(c.script) + "menu 1024\n");
    EXPECT_EQ(run.status, 1024);
    EXPECT_TRUE(run.Said(c.message)) << run.transcript;
    EXPECT_TRUE(ModelSnapshot::Take() == before);
  }
}

TEST_F(ComputationPanel, ARefusedEquationStaysStoredAndKeepsTheOperatorOnThePanel) {
  ComputationChannels& c = Computation();
  // The space in "01 +02" is at index 2, shown to the operator as character 3. Leaving checks the
  // stored equation again, repeats the message and puts the focus back on control 25.4; only the
  // corrected equation lets the second menu 1024 through.
  const qmtest::PanelRun run = RunEditorPanel(ComputationPanelRun,
                                              "set 4 01 +02\nevent 4\nexpect Error at character 3 in the equation\n"
                                              "menu 1024\nexpect Error at character 3 in the equation\n"
                                              "expect focus 25.4\n"
                                              "set 4 (01+02)*c05\nevent 4\nmenu 1024\n");
  EXPECT_EQ(run.status, 1024);
  // The typed c05 is stored in capitals.
  EXPECT_STREQ(c.equation[1], "(01+02)*C05");
  EXPECT_EQ(c.changed[1], 1);
}

TEST_F(ComputationPanel, AnOffChannelAndAVisitedChannelAreLeftAtOnceAsTheyWere) {
  // Values from the recorder that the checks would refuse: no equation, a
  // zone of 0/0, a partial limit on a 0..0 span, no third print-format value.
  ComputationChannels& c = Computation();
  // Off and on are both tried: an off channel is not checked on leaving, nor is one that is on but
  // was only looked at.
  for (int16_t on : {0, 1}) {
    SCOPED_TRACE(on);
    SetUp();
    c.computationOn[1] = on;
    c.equation[1][0] = '\0';
    c.spanLeft[1] = c.spanRight[1] = 0;
    Options().zoneRight[31] = 0;
    Options().partialOn[31] = 1;
    const ModelSnapshot before = ModelSnapshot::Take();
    // Leaving through a different item than 1024 shows that the status follows the menu choice.
    const qmtest::PanelRun run = RunEditorPanel(ComputationPanelRun, "menu 515\n");
    EXPECT_EQ(run.status, 515);
    EXPECT_TRUE(ModelSnapshot::Take() == before) << run.transcript;
  }
  // Editing one control checks that control only, and adds no print-format
  // value to the channel.
  SetUp();
  // A zone of 0 to 0 breaks the rule of 5 between the ends, yet editing the tag must neither
  // report nor repair it.
  Options().zoneRight[31] = 0;
  RunEditorPanel(ComputationPanelRun, "set 5 T31\nevent 5\nmenu 515\n");
  EXPECT_STREQ(Options().tag[31], "T31");
  EXPECT_EQ(Options().printFormatValue[31], 0);
  EXPECT_EQ(Options().zoneRight[31], 0);
}

TEST_F(ComputationPanel, SpanDecimalsFollowTheTypedTextAndTheCountRange) {
  struct Case {
    const char* typed;
    double right;  // the other end, stored
    int16_t rightDecimals;
    bool accepted;
    double left;
    int16_t decimals;
  };
  // The decimals come from the typed text: 3000.0 is 30000 counts at one decimal and fits, while
  // 3000.5 is 30005 and does not. With 0.5 stored at the other end, a typed 100 still gets one
  // decimal. 1.23456789 is rounded to four.
  const Case cases[] = {
      {"300.5", 0, 0, true, 300.5, 1},    {"3000.5", 0, 0, false, -200, 2},
      {"3000.0", 0, 0, true, 3000, 1},    {"-30000", 0, 0, true, -30000, 0},
      {"30000.4", 0, 0, false, -200, 2},  // 30000.4 counts at 0 decimals: outside, not rounded in
      {"100", 0.5, 1, true, 100, 1},  // the other end keeps its fraction
      {"1.23456789", 2, 0, true, 1.2346, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    SetUp();
    Computation().spanRight[1] = k.right;
    Computation().decimals[1] = k.rightDecimals;
    // Refused rows start from the fixture's two decimals, so their expected -200 and 2 mean that
    // nothing changed.
    if (!k.accepted) Computation().decimals[1] = 2;
    const qmtest::PanelRun run =
        RunEditorPanel(ComputationPanelRun, std::string("set 2 ") + k.typed + "\nevent 2\nmenu 1024\n");
    EXPECT_EQ(run.Said("Span value out of range"), !k.accepted) << run.transcript;
    EXPECT_DOUBLE_EQ(Computation().spanLeft[1], k.left);
    EXPECT_EQ(Computation().decimals[1], k.decimals);
  }
}

TEST_F(ComputationPanel, PartialRecordingOnPutsTheLimitOneStepAboveTheLowerEnd) {
  // Both start values are out of bounds, 500 above the span and 0 below the lowest position of 1,
  // so switching on has to replace them.
  Options().partialLimit[31] = 500;
  Options().partialPosition[31] = 0;
  const qmtest::PanelRun run = RunEditorPanel(ComputationPanelRun, "set 14 on\nevent 14\nset 15 40\nevent 15\nmenu 1024\n");
  EXPECT_EQ(Options().partialOn[31], 1);
  // One step at two decimals is 0.01, so the limit becomes -200 + 0.01 = -199.99.
  EXPECT_DOUBLE_EQ(Options().partialLimit[31], -199.99);
  EXPECT_EQ(Options().partialPosition[31], 40);
  EXPECT_TRUE(run.Shown("set 25.16 = \"-199.99\"")) << run.transcript;
  EXPECT_TRUE(run.Shown("undim 25.15") && run.Shown("undim 25.16"));
}

TEST_F(ComputationPanel, ThePopupsDimTheMenuBarAndRestoreIt) {
  // Event 17 opens the constants popup, panel 36, and event 30 closes it; event 18 opens the alarm
  // popup and event 24 closes it. The set 4 between them goes to the open popup, not to the
  // equation control of the same number.
  const qmtest::PanelRun run =
      RunEditorPanel(ComputationPanelRun, "event 17\nset 4 1.5\nevent 4\nevent 30\nevent 18\nevent 24\nmenu 1024\n");
  EXPECT_EQ(run.status, 1024);
  EXPECT_EQ(Computation().constant[5], 1.5);
  const std::string dimmed = "dim menu 0\ndim menu 256\ndim menu 512\ndim menu 768\ndim menu 1024\n";
  // Menu 768 stays dimmed because the fixture has no user tables.
  const std::string restored = "undim menu 0\nundim menu 256\nundim menu 512\ndim menu 768\nundim menu 1024\n";
  const size_t constants = run.transcript.find(dimmed + "open 36\n");
  ASSERT_NE(constants, std::string::npos) << run.transcript;
  // The search starts at the opening, so the restored bar must follow it, directly after the
  // close.
  EXPECT_NE(run.transcript.find("close 36\n" + restored, constants), std::string::npos) << run.transcript;
  // The alarm popup of a computation channel is panel 27.
  EXPECT_NE(run.transcript.find(dimmed + "open 27\n"), std::string::npos) << run.transcript;
}

TEST_F(ComputationPanel, TheChannelListCopiesTheShownChannelWhenTheOperatorLeaves) {
  // Selecting 31-33 copies nothing yet in the model's terms that this test relies on; it checks
  // after leaving that channels 32 and 33 have both the old equation and the newly typed unit.
  const qmtest::PanelRun run = RunEditorPanel(ComputationPanelRun, "set 0 31-33\nevent 0\nset 8 V\nevent 8\nmenu 1024\n");
  EXPECT_EQ(run.status, 1024);
  for (int k : {1, 2, 3}) {
    EXPECT_STREQ(Computation().equation[k], "01+02") << k;
    EXPECT_STREQ(Computation().unit[k], "V") << k;
  }
  // Index 4 is channel 34, just past the list, and must stay empty.
  EXPECT_EQ(Computation().equation[4][0], '\0');
}

}  // namespace
