// The settings model as a fresh start of the program leaves it, for the
// tests and the fuzz targets that run the settings logic over and over in
// one process, so no run sees the settings of the one before.
//
// Contract
// - FreshSettingsModel allocates the model when it is not there yet
//   (AllocateSettingsModel) and returns that status: 0, or the allocation's
//   failure with nothing cleared.  On 0 the model's seven blocks are
//   zero-filled, generalSettings and commConfig hold their defaults and
//   settingsRead is 0.
// - Header only, without GoogleTest (tests/support/settings_model.h wraps it
//   for tests); whatever uses it links qm_settings.
#pragma once

#include <cstdint>
#include <cstring>

#include "link/comm_config.h"
#include "settings/model.h"

namespace qmtest {

inline int16_t FreshSettingsModel() {
  const int16_t allocated = AllocateSettingsModel();
  if (allocated != 0) return allocated;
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
  ForgetSettingsRead();
  return 0;
}

}  // namespace qmtest
