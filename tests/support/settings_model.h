// The settings model for one test: allocated once per process and cleared
// before each test, so cases never see each other's settings.
//
// ClearSettingsModel allocates the model when it is not there yet and
// zero-fills its seven blocks, generalSettings and commConfig, and clears
// settingsRead, as a fresh start of the program leaves them.  A test that
// uses it links qm_settings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "link/comm_config.h"
#include "settings/model.h"

namespace qmtest {

inline void ClearSettingsModel() {
  ASSERT_EQ(AllocateSettingsModel(), 0);
  RecorderSettings& m = recorderSettings;
  std::memset(m.computationChannels, 0, sizeof *m.computationChannels);
  std::memset(m.channelRanges, 0, sizeof *m.channelRanges);
  std::memset(m.channelOptions, 0, sizeof *m.channelOptions);
  std::memset(m.messageTexts, 0, sizeof *m.messageTexts);
  std::memset(m.headerTexts, 0, sizeof *m.headerTexts);
  std::memset(m.userTablePoints, 0, sizeof *m.userTablePoints);
  std::memset(m.userTables, 0, sizeof *m.userTables);
  generalSettings = GeneralSettings{};
  commConfig = CommConfig{};
  settingsRead = 0;
}

}  // namespace qmtest
