// What the acquisition's feature tests share: a fresh program state per
// test, the emulated recorder in the test's own process, scripted runs of
// the acquisition as main-panel event 3 runs it, and transcript helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/acquisition_buffers.h"
#include "acquire/channel_display.h"
#include "acquire/data_file.h"
#include "app/toolkit/scripted.h"
#include "link/comm_config.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "settings/download.h"
#include "tests/support/in_process_recorder.h"
#include "tests/support/settings_model.h"
#include "tests/support/temp_dir.h"

namespace acquiretest {

using Lines = std::vector<std::string>;

inline Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline size_t Count(const std::string& transcript, const std::string& text) {
  size_t n = 0;
  for (size_t at = transcript.find(text); at != std::string::npos; at = transcript.find(text, at + 1)) ++n;
  return n;
}

// The last 30 lines, for a failure's message.
inline std::string Tail(const std::string& transcript) {
  Lines lines = SplitLines(transcript);
  std::string tail;
  for (size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) tail += lines[i] + "\n";
  return tail;
}

class AcquisitionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::ClearSettingsModel();
    commConfig = CommConfigDefaults();
    ASSERT_EQ(AllocateAcquisitionBuffers(), 0);
    dataFile.dataDirectory[0] = '\0';
    dataFile.dataFileOpen = 0;
    displayChannel = 0;
  }
  void TearDown() override {
    if (dataFile.dataFileOpen) acquire::CloseDataFile();
    acquisition.acquisitionActive = 0;
    acquisition.acquisitionState = 0;
  }

  void StartRecorder(const std::vector<std::string>& options) {
    recorder_ = std::make_unique<qmtest::InProcessRecorder>(options);
    ASSERT_TRUE(recorder_->Ok()) << recorder_->Error();
  }

  // A scripted run of routine; a script fault or a status other than 0
  // fails the test.
  toolkit::ScriptOutcome Run(const std::string& script, const std::function<int()>& routine) {
    auto outcome = toolkit::RunScript(script, routine);
    EXPECT_EQ(outcome.error, "") << Tail(outcome.transcript);
    EXPECT_EQ(outcome.status, 0);
    return outcome;
  }

  // The acquisition with its screens as main-panel event 3 runs it: the
  // download, the link, the run; the script drives the screens.
  toolkit::ScriptOutcome Acquire(const std::string& script) {
    return Run(script, [] {
      if (DownloadSettings() != 0 || RecorderConnect() != 0) return 1;
      AcquisitionRun();
      LinkClose();
      return 0;
    });
  }

  Lines File(const std::string& name) const { return SplitLines(qmtest::ReadFile(dir_.File(name))); }

  qmtest::WorkDir dir_{"qm-acquisition"};
  std::unique_ptr<qmtest::InProcessRecorder> recorder_;
};

}  // namespace acquiretest
