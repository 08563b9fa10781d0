// The settings road's feature tests: a fresh working directory, the
// recorder emulator's engine at the far end of the link in the same
// process, the settings model cleared, and a routine of the program run
// under a script of the operator's actions on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/toolkit/scripted.h"
#include "link/comm_config.h"
#include "link/recorder_link.h"
#include "settings/model.h"
#include "sim/recorder.h"
#include "tests/support/in_process_recorder.h"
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
    commConfig = CommConfigDefaults();  // RS-232 on COM2, where the recorder sits
  }
  void TearDown() override {
    LinkClose();
    recorder_.reset();
  }

  // The emulated recorder at the far end of the link, in this process; its
  // line unpaced unless a rate is given.
  void StartRecorder(std::vector<std::string> options = {}) {
    if (std::find(options.begin(), options.end(), "--baud") == options.end())
      options.insert(options.end(), {"--baud", "0"});
    recorder_.reset();
    recorder_ = std::make_unique<InProcessRecorder>(options);
    ASSERT_TRUE(recorder_->Ok()) << recorder_->Error();
  }
  void StopRecorder() { recorder_.reset(); }

  // The routine under a script, on the virtual clock: time-outs pass in
  // virtual time.
  toolkit::ScriptOutcome Run(const std::string& script, const std::function<int()>& routine) {
    toolkit::ScriptOutcome run = toolkit::RunScript("clock 08:00:00\n" + script, routine);
    EXPECT_EQ(run.error, "") << run.transcript;
    return run;
  }

  // Every command the recorder received, status requests as "STATUS".
  Lines Log() const { return recorder_ ? recorder_->Log() : Lines{}; }

  // The commands the recorder received, without the status requests.
  Lines Commands() const {
    Lines commands;
    for (const std::string& line : Log())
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
  std::unique_ptr<InProcessRecorder> recorder_;
};

}  // namespace qmtest
