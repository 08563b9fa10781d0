// The channel and computation overviews: rows by input type, pages and the
// page buttons a recorder of 10, 20 or 30 channels offers.
#include "editor/overview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/model.h"
#include "tests/editor/panel_run.h"
#include "tests/support/settings_model.h"

namespace {

using qmtest::RunEditorPanel;

// Opens the two overview panels on a prepared model and checks single cells of the transcript.
// Channels 1 to 30 start as identical voltage channels; the first four are then varied to give a
// row with options, a skipped one, a DELTA one and a scaled one. Each overview keeps the first
// channel of its page in a global that outlives the visit, so the fixture puts both back to their
// first page before a test.
class Overviews : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::ClearSettingsModel();
    overviewFirstChannel = 1;
    computationOverviewFirstChannel = 31;
    ChannelRanges& r = *recorderSettings.channelRanges;
    ChannelOptions& o = *recorderSettings.channelOptions;
    for (int ch = 1; ch <= 30; ++ch) {
      r.inputType[ch] = INPUT_VOLT;
      r.rangeCode[ch] = 5;  // 2V
      r.spanLeft[ch] = -2;
      r.spanRight[ch] = 2;
      r.spanDecimals[ch] = 4;
    }
    // Only the type changes. Range and span stay stored, so the empty cells expected for this row
    // must come from the type.
    r.inputType[2] = INPUT_SKIP;
    r.inputType[3] = INPUT_DELTA;
    r.referenceChannel[3] = 1;
    r.scaleOn[4] = 1;
    r.scaleLeft[4] = 0;
    r.scaleRight[4] = 100;
    r.scaleDecimals[4] = 1;
    std::strcpy(r.scaleUnit[4], "kPa");
    std::strcpy(o.tag[1], "TAG01");
    o.zoneLeft[1] = 10;
    o.zoneRight[1] = 200;
    o.interpolation[1] = 1;
    o.movingAverage[1] = 1;
  }
};

// The main block has ten controls to a row, so row 3 starts at 38.40 and its scale switch is
// 38.46. A second block from 38.118 repeats the channel number and holds the zones and switches.
// Numbers take the channel's decimals: a span of -2 with 4 gives -2.0000, a scale end of 100 with
// 1 gives 100.0.
TEST_F(Overviews, ARowShowsWhatItsInputTypeHas) {
  generalSettings.channelCount = 30;
  const qmtest::PanelRun run = RunEditorPanel(ChannelOverviewRun, "menu 1\n");
  EXPECT_EQ(run.status, 1);
  // Row 0, channel 1: a plain voltage channel with its options.
  for (const char* line : {"set 38.10 = \"1\"", "set 38.118 = \"1\"", "set 38.11 = \"TAG01\"", "set 38.12 = \"2V\"",
                           "set 38.13 = \"\"", "set 38.14 = \"-2.0000\"", "set 38.15 = \"2.0000\"",
                           "set 38.16 = \"OFF\"", "set 38.17 = \"\"", "set 38.119 = \"10\"", "set 38.120 = \"200\"",
                           "set 38.121 = \"ON\"", "set 38.122 = \"OFF\"", "set 38.124 = \"ON\"",
                           // Row 1, channel 2: skipped, the rest of the row empty.
                           "set 38.22 = \"SKIP\"", "set 38.23 = \"\"", "set 38.24 = \"\"", "set 38.29 = \"\"",
                           // Row 2, channel 3: DELTA with its reference and span.
                           "set 38.32 = \"DELTA\"", "set 38.33 = \"1\"", "set 38.34 = \"-2.0000\"",
                           // Row 3, channel 4: scaled.
                           "set 38.46 = \"ON\"", "set 38.47 = \"0.0\"", "set 38.48 = \"100.0\"", "set 38.49 = \"kPa\""})
    EXPECT_TRUE(run.Shown(line)) << line << "\n" << run.transcript;
}

TEST_F(Overviews, PagesFollowTheChannelCountAndAreKeptFromOneVisitToTheNext) {
  struct Case {
    int16_t channels;
    const char* script;
    int16_t keptPage;
  };
  // Events 198, 199 and 200 go to the pages from channel 1, 11 and 21. On the last page, row 9 is
  // control 38.100 and shows 21 + 9 = 30. The case with 30 channels has to stay last, because the
  // visit after the loop relies on its kept page 21.
  const Case cases[] = {
      {10, "menu 2\n", 1},
      {20, "event 199\nexpect set 38.10 = \"11\"\nmenu 2\n", 11},
      {30, "event 200\nexpect set 38.100 = \"30\"\nevent 198\nexpect set 38.10 = \"1\"\nevent 200\nmenu 2\n", 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    // Called again by hand, since the page kept by one case would otherwise be the next one's
    // start.
    SetUp();
    generalSettings.channelCount = c.channels;
    const qmtest::PanelRun run = RunEditorPanel(ChannelOverviewRun, c.script);
    EXPECT_EQ(run.status, 2);
    // Compared with a bool so that a button dimmed without need fails too: with 20 channels only
    // 200 may be dimmed.
    EXPECT_EQ(run.Shown("dim 38.199"), c.channels <= 10);
    EXPECT_EQ(run.Shown("dim 38.200"), c.channels <= 20);
    EXPECT_EQ(overviewFirstChannel, c.keptPage);
  }
  // The next visit opens on the kept page, here with 10 channels after a
  // file edit; its other pages are still dimmed.
  generalSettings.channelCount = 10;
  const qmtest::PanelRun again = RunEditorPanel(ChannelOverviewRun, "menu 1\n");
  EXPECT_TRUE(again.Shown("set 38.10 = \"21\"")) << again.transcript;
  EXPECT_TRUE(again.Shown("dim 38.199") && again.Shown("dim 38.200"));
}

TEST_F(Overviews, TheComputationOverviewShowsAnOffChannelAsOff) {
  ComputationChannels& c = *recorderSettings.computationChannels;
  // The computation arrays count from 1 for channel 31, while the tags are indexed by the channel
  // number itself, so tag[32] belongs to computation channel 2.
  c.computationOn[1] = 1;
  std::strcpy(c.equation[1], "01+02");
  c.spanLeft[1] = 0;
  c.spanRight[1] = 800;
  c.decimals[1] = 1;
  std::strcpy(c.unit[1], "C");
  std::strcpy(recorderSettings.channelOptions->tag[32], "TAG32");
  // Event 145 shows the page from channel 51 and event 143 returns to the one from 31, which is
  // then the page kept.
  const qmtest::PanelRun run = RunEditorPanel(ComputationOverviewRun, "event 145\nexpect set 37.6 = \"51\"\nevent 143\nmenu 257\n");
  EXPECT_EQ(run.status, 257);
  // Rows are six controls apart. Channel 32 is off, so OFF stands in its equation cell 37.14 and
  // its span and unit stay empty, but its tag is still shown.
  for (const char* line : {"set 37.6 = \"31\"", "set 37.73 = \"31\"", "set 37.8 = \"01+02\"", "set 37.9 = \"0.0\"",
                           "set 37.10 = \"800.0\"", "set 37.11 = \"C\"", "set 37.13 = \"TAG32\"", "set 37.14 = \"OFF\"",
                           "set 37.15 = \"\"", "set 37.17 = \"\"", "set 37.142 = \"OFF\""})
    EXPECT_TRUE(run.Shown(line)) << line << "\n" << run.transcript;
  EXPECT_EQ(computationOverviewFirstChannel, 31);
}

}  // namespace
