// The plain forms (headers, title and messages, system), the constants
// popup and a panel that cannot be loaded, under the scripted backend.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/chart_speed_panel.h"
#include "editor/computation_panel.h"
#include "editor/constants_popup.h"
#include "editor/interval_panel.h"
#include "editor/overview.h"
#include "editor/system_panel.h"
#include "editor/text_panels.h"
#include "fmt/format_engine.h"
#include "settings/model.h"
#include "tests/editor/panel_run.h"
#include "tests/support/settings_model.h"
#include "tests/support/temp_dir.h"

namespace {

using qmtest::RunEditorPanel;

// Runs the form panels from scripts and compares the global settings model with what was typed.
// The fixture clears the model and gives each text slot its own wording, so a copy into the wrong
// slot shows. RunEditorPanel opens the menu bar, calls one panel routine and hands back the menu
// number it returned. The constants popup returns no such number and goes to the script runner
// through a small wrapper. The conversion behind the popup is also tested alone, without a panel.
class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are global, so texts and changed flags from an earlier test would otherwise
    // carry over.
    qmtest::ClearSettingsModel();
    for (int i = 0; i < 5; ++i) std::strcpy(recorderSettings.headerTexts->headers[i], ("HEADER " + std::to_string(i + 1)).c_str());
    MessageTexts& m = *recorderSettings.messageTexts;
    std::strcpy(m.title, "TITLE");
    std::strcpy(m.panelMessage, "PANEL");
    for (int n = 0; n < 5; ++n) std::strcpy(m.messages[n], ("MESSAGE " + std::to_string(n + 1)).c_str());
    for (int n = 0; n < 5; ++n) std::strcpy(m.alarmMessages[n], ("ALARM " + std::to_string(n + 1)).c_str());
  }
};

TEST_F(Forms, HeadersReachTheModelOnlyWhenAMenuEntryIsChosenAndAChangeIsFlagged) {
  HeaderTexts& h = *recorderSettings.headerTexts;
  h.changed[4] = 1;  // a flag set before stays set
  // Compared below as a whole string, so one character cut off or added would fail.
  const std::string long80(80, 'W');
  // The model keeps the typed text until the choice; the exit entry copies too.
  const qmtest::PanelRun run =
      RunEditorPanel(HeaderPanelRun, "set 1 LINE TWO\nevent 1\nset 2 " + long80 + "\nset 3 HEADER 4\nmenu 1024\n");
  EXPECT_EQ(run.status, 1024);
  EXPECT_STREQ(h.headers[0], "HEADER 1");
  EXPECT_STREQ(h.headers[1], "LINE TWO");
  EXPECT_EQ(std::string(h.headers[2]), long80);
  EXPECT_STREQ(h.headers[3], "HEADER 4");
  const int16_t flags[5] = {h.changed[0], h.changed[1], h.changed[2], h.changed[3], h.changed[4]};
  const int16_t expected[5] = {0, 1, 1, 0, 1};
  EXPECT_TRUE(std::memcmp(flags, expected, sizeof flags) == 0)
      << flags[0] << flags[1] << flags[2] << flags[3] << flags[4];
}

TEST_F(Forms, MessagesAndTheTitleAreCopiedBackWithTheirFlags) {
  MessageTexts& m = *recorderSettings.messageTexts;
  const qmtest::PanelRun run = RunEditorPanel(
      MessagePanelRun, "set 0 NEW TITLE\nset 1 NEW PANEL\nset 4 THIRD\nset 11 LAST ALARM\nmenu 513\n");
  EXPECT_EQ(run.status, 513);
  EXPECT_STREQ(m.title, "NEW TITLE");
  EXPECT_EQ(m.titleSupplied, 1);
  EXPECT_STREQ(m.panelMessage, "NEW PANEL");
  EXPECT_STREQ(m.messages[2], "THIRD");
  EXPECT_STREQ(m.alarmMessages[4], "LAST ALARM");
  // The flags leave out the title, which has titleSupplied instead, so control n sets changed[n -
  // 1]: controls 1, 4 and 11 give 0, 3 and 10.
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(m.changed[i], i == 0 || i == 3 || i == 10 ? 1 : 0) << i;
}

TEST_F(Forms, AVisitWithoutEditsChangesNoText) {
  MessageTexts& m = *recorderSettings.messageTexts;
  // A full copy, flags included, so a visit that only marked a text as changed would fail as well.
  const MessageTexts before = m;
  RunEditorPanel(MessagePanelRun, "menu 515\n");
  EXPECT_EQ(std::memcmp(&before, &m, sizeof m), 0);
}

TEST_F(Forms, TheSystemRingsAreSetByIndexAndReadBackAsValues) {
  generalSettings.recordingMode = 1;
  generalSettings.printMode = 2;
  generalSettings.fixMode = 0;
  // The script picks ring entries by label, while the model must receive their index: None gives 0
  // and Fix gives 1. Ring 0 is left alone and must keep its value.
  const qmtest::PanelRun run = RunEditorPanel(SystemPanelRun, "set 1 None\nset 2 Fix\nmenu 2\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.Shown("set 30.0 = #1 \"Logging\"") && run.Shown("set 30.1 = #2 \"Change\"")) << run.transcript;
  EXPECT_EQ(generalSettings.recordingMode, 1);
  EXPECT_EQ(generalSettings.printMode, 0);
  EXPECT_EQ(generalSettings.fixMode, 1);
}

// Gives the popup the int result the script runner expects.
int ConstantsPopup() {
  ConstantsPopupRun();
  return 0;
}

// Control n edits constant n + 1. The typed 12.3456789 is shown with five significant digits as
// 12.346, and that text is what gets stored; 123456 becomes 1.2346e+05 and so 123460. Event 30
// ends the popup.
TEST_F(Forms, AConstantKeepsTheValueItsShownTextSays) {
  ComputationChannels& c = *recorderSettings.computationChannels;
  c.constant[1] = 2.5;
  c.constant[3] = 7;
  const toolkit::ScriptOutcome run = toolkit::RunScript(
      "set 0 12.3456789\nevent 0\nexpect set 36.0 = \"12.346\"\n"
      "set 1 123456\nevent 1\nexpect set 36.1 = \"1.2346e+05\"\n"
      "set 2 abc\nevent 2\nexpect set 36.2 = \"7.0000\"\n"
      "set 29 0\nevent 29\nevent 30\n",
      ConstantsPopup);
  EXPECT_EQ(run.error, "") << run.transcript;
  // Exact comparison works because the stored value is read from the shown text, not rounded by
  // arithmetic.
  EXPECT_EQ(c.constant[1], 12.346);
  EXPECT_EQ(c.constant[2], 123460);
  EXPECT_EQ(c.constant[3], 7);  // no number: not stored, the field shows it again
  EXPECT_EQ(c.constant[30], 0);
  // Text that is no number is turned down silently, by showing the old value again.
  EXPECT_EQ(run.transcript.find("message"), std::string::npos) << run.transcript;
  for (int i = 1; i <= 30; ++i) EXPECT_EQ(c.constantChanged[i], i == 1 || i == 2 || i == 30 ? 1 : 0) << i;
}

// What the popup stores is the value of the text it shows; that value's text
// reads back as the same value, so a constant never drifts as it is shown,
// typed again and sent.
TEST(ConstantTextRoundTrip, TheShownTextIsAFixedPoint) {
  // Several values sit where rounding adds a digit: 9.99999 becomes 10 and 99999.6 becomes 100000,
  // while 99999.4 stays at five digits.
  for (double typed : {12.3456789, -12.3456789, 0.0, 1.0, 9.99999, 99999.4, 99999.6, -99999.6, 123456.0, 1e-7,
                       -0.000123456, 0.99999, 1.00001e5, 3.14159265358979, 1e30, -1e-30}) {
    SCOPED_TRACE(typed);
    char shown[21] = {};
    ConstantText(typed, shown);
    double stored = 0;
    // Without this stop, an unreadable text would leave stored at 0, and the comparison below
    // could pass on that zero.
    ASSERT_EQ(ScanFromString(shown, "%s>%f", &stored), 1) << shown;
    char again[21] = {};
    ConstantText(stored, again);
    double storedAgain = 0;
    ScanFromString(again, "%s>%f", &storedAgain);
    EXPECT_EQ(storedAgain, stored) << shown << " then " << again;
  }
}

// A resource file that has the menu bar but none of the editor's panels.
TEST_F(Forms, APanelThatCannotBeLoadedIsSaidAndEndsTheEditor) {
  qmtest::WorkDir dir("qm-editor");
  dir.Write("VUVOR.UIR", "menubar 0\n  menu 0 \"Channels\"\n    item 1 \"Ranges\"\n  menu 1024 \"Exit\"\nend\n");
  for (int16_t (*routine)(int16_t) : {ChartSpeedPanelRun, IntervalPanelRun, HeaderPanelRun, MessagePanelRun,
                                     SystemPanelRun, ChannelOverviewRun, ComputationOverviewRun}) {
    const qmtest::PanelRun run = RunEditorPanel(routine, "");
    // 1024 is the number of the exit entry, so a failed panel ends the editor just as the
    // operator's own choice would.
    EXPECT_EQ(run.status, 1024);
    EXPECT_TRUE(run.Said("Error in reading VUVOR.UIR")) << run.transcript;
  }
  const toolkit::ScriptOutcome popup = toolkit::RunScript("", ConstantsPopup);
  // The popup's message ends in a line break, which the transcript writes as a backslash and n, so
  // the search includes it.
  EXPECT_NE(popup.transcript.find("message \"Error in reading VUVOR.UIR\\n\""), std::string::npos) << popup.transcript;
}

}  // namespace
