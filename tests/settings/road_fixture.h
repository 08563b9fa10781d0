// The settings road's feature tests: a fresh working directory with a
// recorder emulator on its link file, the settings model cleared, and a
// routine of the program run under a script of the operator's actions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/toolkit/scripted.h"
#include "link/comm_config.h"
#include "link/recorder_link.h"
#include "settings/model.h"
#include "sim/recorder.h"
#include "tests/support/recorder_sim_process.h"
#include "tests/support/settings_model.h"
#include "tests/support/temp_dir.h"

namespace qmtest {

using Lines = std::vector<std::string>;

// What an emulated recorder of that build lists for channels first..last.
inline Lines ListingOf(int channels, bool computation, int first, int last) {
  sim::RecorderConfig config;
  config.channels = channels;
  config.computation = computation;
  sim::Recorder recorder(config);
  return recorder.Listing(first, last);
}

class SettingsRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ClearSettingsModel();
    commConfig = CommConfigDefaults();  // RS-232 on COM2, where the emulator listens
  }
  void TearDown() override {
    LinkClose();
    sim_.Stop();
  }

  // recorder-sim in the test's directory, unpaced unless a rate is given,
  // logging every command.
  void StartRecorder(std::vector<std::string> options = {}) {
    if (std::find(options.begin(), options.end(), "--baud") == options.end())
      options.insert(options.end(), {"--baud", "0"});
    options.insert(options.end(), {"--log", "log.txt"});
    ASSERT_TRUE(sim_.Start(dir_.Path(), options)) << sim_.Error();
  }

  toolkit::ScriptOutcome Run(const std::string& script, const std::function<int()>& routine) {
    toolkit::ScriptOutcome run = toolkit::RunScript(script, routine);
    EXPECT_EQ(run.error, "") << run.transcript;
    return run;
  }

  // The commands the recorder received, without the status requests.
  Lines Commands() const {
    Lines commands;
    for (const std::string& line : sim_.LogLines())
      if (line != "STATUS") commands.push_back(line);
    return commands;
  }

  // The lines of the transcript that begin with a prefix.
  static Lines Shown(const std::string& transcript, const std::string& prefix) {
    Lines lines;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }

  static size_t Count(const Lines& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }

  WorkDir dir_{"qm-settings-road"};
  RecorderSimProcess sim_;
};

}  // namespace qmtest
