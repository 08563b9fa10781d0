// The memory features' tests: a fresh working directory, an emulated
// recorder at the far end of the link (in the test's process, on the
// scripted virtual clock, so a time-out costs no real time), the settings
// model cleared, and a feature of the memory menu run under a script of the
// operator's actions with the link open around it, as the memory menu has
// it.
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
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "memory/card_directory.h"
#include "sim/host_options.h"
#include "sim/recorder.h"
#include "tests/support/in_process_recorder.h"
#include "tests/support/settings_model.h"
#include "tests/support/temp_dir.h"

namespace qmtest {

using Lines = std::vector<std::string>;

// The parts of a text between separators (a last part without one kept).
inline Lines SplitLines(const std::string& text, const std::string& end) {
  Lines lines;
  size_t pos = 0;
  for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, pos)) {
    lines.push_back(text.substr(pos, at - pos));
    pos = at + end.size();
  }
  if (pos < text.size()) lines.push_back(text.substr(pos));
  return lines;
}

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ClearSettingsModel();
    commConfig = CommConfigDefaults();  // RS-232 on COM2, where the emulator listens
  }
  void TearDown() override {
    LinkClose();
    recorder_.reset();
    memory::FailDirectoryMemoryForTest(false);
  }

  // The emulated recorder, its line unpaced unless a rate is given; with a
  // card description when one is given.  A recorder started before is gone
  // first.
  void StartRecorder(std::vector<std::string> options = {}, const std::string& card = "") {
    recorder_.reset();
    if (!card.empty()) {
      dir_.Write("card.txt", card);
      options.insert(options.end(), {"--card", "card.txt"});
    }
    if (std::find(options.begin(), options.end(), "--baud") == options.end())
      options.insert(options.end(), {"--baud", "0"});
    options_ = options;
    recorder_ = std::make_unique<InProcessRecorder>(options);
    ASSERT_TRUE(recorder_->Ok()) << recorder_->Error();
  }

  // A feature run with the link open, as the memory menu runs it, on the
  // virtual clock (a script may set its own time of day first).
  toolkit::ScriptOutcome Run(const std::string& script, const std::function<void()>& feature) {
    toolkit::ScriptOutcome run = toolkit::RunScript("clock 10:00:00\n" + script, [&feature] {
      if (RecorderConnect() != 0) return 1;
      feature();
      LinkClose();
      return 0;
    });
    EXPECT_EQ(run.error, "") << run.transcript;
    return run;
  }

  // The commands the recorder received since it started, without the
  // status requests and triggers.
  Lines Commands() const {
    Lines commands;
    for (const std::string& line : recorder_->Log())
      if (line != "STATUS" && line != "TRIGGER") commands.push_back(line);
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

  // What a recorder built as the emulator was answers to a card request
  // ("MF1,..."), line by line: the oracle of what a read-out must hold.
  Lines CardReply(const std::string& request) const {
    sim::HostOptions host;
    std::string error;
    EXPECT_EQ(sim::ParseHostOptions(options_, host, error), sim::HOST_RUN) << error;
    sim::Recorder recorder(host.config);
    EXPECT_TRUE(sim::LoadHostFiles(host, recorder, error)) << error;
    recorder.Feed(";TS3\r\n\x1bT;" + request + "\r\n");
    return SplitLines(recorder.TakeOutput(), "\r\n");
  }

  WorkDir dir_{"qm-memory"};
  std::vector<std::string> options_;
  std::unique_ptr<InProcessRecorder> recorder_;
};

}  // namespace qmtest
