// The chart speed and interval panels under the scripted backend: what they
// store, what they refuse, and that a refusal keeps the operator on them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/chart_speed_panel.h"
#include "editor/interval_panel.h"
#include "settings/model.h"
#include "tests/editor/panel_run.h"
#include "tests/support/settings_model.h"

namespace {

using qmtest::RunEditorPanel;

// The fixture gives the tests a cleared settings model with known legal values, so whatever a
// refusal must keep can be compared with a fixed text or number. In the scripts, "set" types into
// a field, "menu" chooses a way out, and "expect" names what the panel must show in between. The
// run's status is the number of the menu choice that was accepted, which is how a test tells the
// first attempt to leave from the second.
class TimePanels : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::ClearSettingsModel();
    GeneralSettings& g = generalSettings;
    g.chartSpeed = 20;
    g.chartSpeed2 = 120;
    std::strcpy(g.chartSpeed2Period, "00:10");
    std::strcpy(g.intervalPeriods[0], "00:01");
    std::strcpy(g.intervalPeriods[1], "00:05");
    std::strcpy(g.intervalPeriods[2], "00:10");
    std::strcpy(g.intervalStartDate, "26/12/01");
    std::strcpy(g.intervalStartTime, "08:00:00");
  }
};

// The limits are tried from both sides for each speed while the other speed stays legal, so a
// refusal can be blamed on one field. 0 and 1501 are refused, 1 and 1500 taken.
TEST_F(TimePanels, ChartSpeedsOutsideOneTo1500AreRefusedAndKeepTheOperatorOnThePanel) {
  struct Case {
    const char* speed;
    const char* speed2;
    bool refused;
  };
  const Case cases[] = {{"0", "1", true}, {"1501", "1", true}, {"1", "0", true}, {"1", "1501", true},
                        {"1", "1500", false}, {"1500", "1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.speed) + ", " + c.speed2);
    // The framework runs SetUp once per test, not per case. Without this call the speeds stored by
    // one case would be the starting model of the next.
    SetUp();
    std::string script = std::string("set 0 ") + c.speed + "\nset 1 " + c.speed2 + "\nmenu 516\n";
    // The second attempt types 7 and 8 and uses another menu number. Status 517 with 7 and 8
    // stored thus shows that 516 did not leave the panel and that the operator could go on typing.
    if (c.refused) script += "expect Chart Speed must be between 1 - 1500\nset 0 7\nset 1 8\nmenu 517\n";
    const qmtest::PanelRun run = RunEditorPanel(ChartSpeedPanelRun, script);
    EXPECT_EQ(run.status, c.refused ? 517 : 516);
    EXPECT_EQ(generalSettings.chartSpeed, c.refused ? 7 : std::stoi(c.speed));
    EXPECT_EQ(generalSettings.chartSpeed2, c.refused ? 8 : std::stoi(c.speed2));
  }
}

// The first speed is stored before the second is tested: 300 stays although 2000 is refused. The
// second field goes back to 120, the model's value, so the later menu choice finds two legal
// speeds and leaves.
TEST_F(TimePanels, ARefusedSecondSpeedKeepsTheFirstAndTheRefusedFieldShowsTheModel) {
  const qmtest::PanelRun run = RunEditorPanel(ChartSpeedPanelRun,
                                              "set 0 300\nset 1 2000\nevent 1\n"
                                              "expect Chart Speed must be between 1 - 1500\n"
                                              "expect focus 29.1\nexpect set 29.1 = 120\nmenu 1024\n");
  EXPECT_EQ(run.status, 1024);
  EXPECT_EQ(generalSettings.chartSpeed, 300);
  EXPECT_EQ(generalSettings.chartSpeed2, 120);
}

// A short hour is stored with its leading zero, while "12:34x" is stored with its tail, which
// shows that the whole text is kept and not just the time in it.
TEST_F(TimePanels, TheSecondSpeedsPeriodIsCheckedRewrittenAndStoredWhole) {
  struct Case {
    const char* typed;
    const char* stored;  // nullptr: refused
  };
  const Case cases[] = {{"5:30", "05:30"},  {"24:00", "24:00"}, {"12:34x", "12:34x"}, {"24:01", nullptr},
                        {"23:60", nullptr}, {"1230", nullptr},  {"12:3", nullptr},    {"10min", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetUp();
    std::string script = std::string("set 2 ") + c.typed + "\nmenu 513\n";
    // The refused text is replaced on the panel by the model's "00:10". The next menu choice
    // therefore passes the check without new typing.
    if (!c.stored) script += "expect Invalid interval period\nexpect set 29.2 = \"00:10\"\nmenu 1024\n";
    const qmtest::PanelRun run = RunEditorPanel(ChartSpeedPanelRun, script);
    EXPECT_EQ(run.status, c.stored ? 513 : 1024);
    EXPECT_STREQ(generalSettings.chartSpeed2Period, c.stored ? c.stored : "00:10");
  }
}

// Period 2 holds "bad", which the check would refuse. Leaving with 515 shows that it was not
// looked at, and its unchanged text shows that it was not rewritten either.
TEST_F(TimePanels, WithoutTheLongFormOnlyPeriodOneIsTestedAndTheRestIsDimmed) {
  std::strcpy(generalSettings.intervalPeriods[1], "bad");
  const qmtest::PanelRun run = RunEditorPanel(IntervalPanelRun, "set 0 5:30\nevent 0\nmenu 515\n");
  EXPECT_EQ(run.status, 515);
  for (const char* dimmed : {"dim 31.1", "dim 31.2", "dim 31.3", "dim 31.4", "dim 31.5"})
    EXPECT_TRUE(run.Shown(dimmed)) << dimmed;
  // The rewritten period is shown at once.
  EXPECT_TRUE(run.Shown("> event 31.0\nset 31.0 = \"05:30\"")) << run.transcript;
  EXPECT_STREQ(generalSettings.intervalPeriods[0], "05:30");
  EXPECT_STREQ(generalSettings.intervalPeriods[1], "bad");
}

// The periods are tested first, then the start time, then the start date. Each value that passes
// is stored at once, so "12:34" stays in period 1 when period 3 is refused, and "08:00" stays when
// the date is refused.
TEST_F(TimePanels, TheIntervalChecksRunInOrderAndKeepWhatCameBeforeARefusal) {
  struct Case {
    const char* typed;
    const char* message;
    int16_t focused;
    // The model after the refusal: period 1 and 3, the start, its time and date.
    const char* period1;
    const char* period3;
    int16_t startOn;
    const char* time;
    const char* date;
  };
  // 24:30 fails because hour 24 goes only with minute 00. 93/02/29 fails and 92.02.29 passes
  // because only 92 is a leap year.
  const Case cases[] = {
      {"set 0 1:2\n", "Invalid Interval Period", 0, "00:01", "00:10", 0, "08:00:00", "26/12/01"},
      {"set 0 12:34\nset 2 25:00\n", "Invalid Interval Period", 2, "12:34", "00:10", 0, "08:00:00", "26/12/01"},
      {"set 3 on\nevent 3\nset 5 24:30\n", "Invalid start time", 5, "00:01", "00:10", 1, "08:00:00", "26/12/01"},
      {"set 3 on\nevent 3\nset 5 8:00\nset 4 93/02/29\n", "Invalid start date", 4, "00:01", "00:10", 1, "08:00", "26/12/01"},
      {"set 3 on\nevent 3\nset 5 8:00\nset 4 92.02.29\n", nullptr, 0, "00:01", "00:10", 1, "08:00", "92.02.29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetUp();
    // This must follow SetUp, which clears the model. The cases type into period 3 and the start
    // fields, which are dimmed without the long form.
    generalSettings.intervalLongForm = 1;
    // After a refusal the panel shows the model again, so the second choice
    // leaves; that it is taken at all shows the operator stayed on the panel.
    std::string script = std::string(c.typed) + "menu 517\n";
    if (c.message) script += std::string("expect ") + c.message + "\nexpect focus 31." + std::to_string(c.focused) + "\nmenu 1024\n";
    const qmtest::PanelRun run = RunEditorPanel(IntervalPanelRun, script);
    EXPECT_EQ(run.status, c.message ? 1024 : 517);
    const GeneralSettings& g = generalSettings;
    EXPECT_STREQ(g.intervalPeriods[0], c.period1);
    EXPECT_STREQ(g.intervalPeriods[1], "00:05");
    EXPECT_STREQ(g.intervalPeriods[2], c.period3);
    EXPECT_EQ(g.intervalStartOn, c.startOn);
    EXPECT_STREQ(g.intervalStartTime, c.time);
    EXPECT_STREQ(g.intervalStartDate, c.date);
  }
}

// Both start texts would be refused if they were tested, so status 1024 proves that they were
// skipped. Period 3 is still checked and rewritten, from "0:30" to "00:30".
TEST_F(TimePanels, WithTheStartOffItsTimeAndDateAreNeitherTestedNorStored) {
  generalSettings.intervalLongForm = 1;
  std::strcpy(generalSettings.intervalStartTime, "99:99");
  std::strcpy(generalSettings.intervalStartDate, "xx");
  const qmtest::PanelRun run = RunEditorPanel(IntervalPanelRun, "set 2 0:30\nmenu 1024\n");
  EXPECT_EQ(run.status, 1024);
  EXPECT_TRUE(run.Shown("dim 31.4") && run.Shown("dim 31.5") && run.Shown("undim 31.3"));
  EXPECT_STREQ(generalSettings.intervalPeriods[2], "00:30");
  EXPECT_STREQ(generalSettings.intervalStartTime, "99:99");
  EXPECT_STREQ(generalSettings.intervalStartDate, "xx");
}

}  // namespace
