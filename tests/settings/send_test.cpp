// Settings sent to recorder-sim over a real link: what reached the recorder,
// refused commands listed on the progress panel, and a recorder that stops
// answering.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/toolkit/backend.h"
#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "model_fixture.h"
#include "settings/panels.h"
#include "settings/transfer.h"
#include "tests/support/recorder_sim_process.h"
#include "tests/support/silent_backend.h"
#include "tests/support/temp_dir.h"

namespace {

class SendToRecorder : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    ASSERT_TRUE(dir_.Ok());
    // The resource file sits beside the test programs; the link file is made
    // in the test's own directory, the current one while the test runs.
    resources_ = (std::filesystem::canonical("/proc/self/exe").parent_path() / "VUVOR.UIR").string();
    ASSERT_EQ(ToolkitOpen(), 0);

    commConfig = CommConfigDefaults();
    commConfig.partialOption = 0;
    generalSettings.chartSpeed = 25;
    generalSettings.chartSpeed2 = 600;
    std::strcpy(generalSettings.chartSpeed2Period, "1h");
    std::strcpy(generalSettings.intervalPeriods[0], "10min");
    generalSettings.channelCount = 5;
    for (int ch = 1; ch <= 5; ++ch) {
      recorderSettings.channelRanges->inputType[ch] = INPUT_VOLT;
      recorderSettings.channelRanges->rangeCode[ch] = 5;
      recorderSettings.channelRanges->spanDecimals[ch] = 4;
      recorderSettings.channelRanges->spanLeft[ch] = -2;
      recorderSettings.channelRanges->spanRight[ch] = 2;
      recorderSettings.channelOptions->zoneRight[ch] = 100;
    }
    onlyChangedMode = 0;
    progressTotal = 100;
  }

  void TearDown() override {
    LinkClose();
    ToolkitClose();
    toolkit::ToolkitReset();
    sim_.Stop();
  }

  bool StartRecorder(std::vector<std::string> options) {
    options.insert(options.end(), {"--channels", "10", "--baud", "0", "--log", "log.txt"});
    if (!sim_.Start(dir_.Path(), options)) {
      ADD_FAILURE() << sim_.Error();
      return false;
    }
    return RecorderConnect() == 0;
  }

  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const std::string& line : sim_.LogLines())
      if (line != "STATUS") commands.push_back(line);
    return commands;
  }

  qmtest::WorkDir dir_{"qm-settings-send"};
  qmtest::RecorderSimProcess sim_;
  qmtest::SilentBackend backend_;
  std::string resources_;
};

TEST_F(SendToRecorder, RefusedCommandIsListedAndTheRunGoesOn) {
  ASSERT_TRUE(StartRecorder({"--reject", "WC05"}));
  progressPanel = PanelOpen(resources_.c_str(), settings::progresspanel::PANEL);
  ASSERT_GE(progressPanel, 0);
  PopupBegin(progressPanel);

  EXPECT_EQ(EncodeSettings(0, 0), 0);

  const toolkit::Panel* panel = toolkit::GetModel().Get(progressPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Find(settings::progresspanel::ERROR_LIST)->listItems, std::vector<std::string>{"IC Data 05"});
  EXPECT_TRUE(backend_.messages.empty());
  // 21 flagged items (panel message, 10 messages, 5 headers, 5 channels) of 100.
  EXPECT_EQ(panel->Find(settings::progresspanel::INDICATOR)->intValue, 21);

  const std::vector<std::string> commands = Commands();
  EXPECT_EQ(commands.front(), "SC25");
  EXPECT_EQ(commands.back(), "SZ05,0,100");  // the last channel's lines all went out
  EXPECT_NE(std::find(commands.begin(), commands.end(), "WC05,OFF"), commands.end());
  // Without the partial option no partial line goes to the recorder, and the
  // closing EN belongs to files only.
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("SP", 0) == 0; }),
            0);
  EXPECT_EQ(std::find(commands.begin(), commands.end(), "EN"), commands.end());
  // Every command was followed by a status request.
  EXPECT_EQ(sim_.LogLines().size(), 2 * commands.size() + 1);  // + the probe of RecorderConnect
  PanelClose(progressPanel);
}

TEST_F(SendToRecorder, PartialLinesGoOutWithThePartialOption) {
  ASSERT_TRUE(StartRecorder({}));
  commConfig.partialOption = 1;
  recorderSettings.channelOptions->partialOn[2] = 1;
  recorderSettings.channelOptions->partialPosition[2] = 40;
  recorderSettings.channelOptions->partialLimit[2] = 1.5;
  EXPECT_EQ(EncodeSettings(0, 0), 0);
  const std::vector<std::string> commands = Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "SP02,ON,40,15000"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "SP05,OFF"), commands.end());
}

TEST_F(SendToRecorder, RecorderThatStopsAnsweringEndsTheRun) {
  // One answer for the connect probe, three for the first commands.
  ASSERT_TRUE(StartRecorder({"--answer-lines", "4"}));
  EXPECT_EQ(EncodeSettings(0, 0), 1);
  EXPECT_EQ(backend_.messages, std::vector<std::string>{"Error in communication with recorder"});
  EXPECT_EQ(Commands(), (std::vector<std::string>{"SC25", "SE600,1h", "SSTREND,NONE,AUTO", "SGTITLE,"}));
}

}  // namespace
