// The settings model for one test: allocated once per process and cleared
// before each test, so cases never see each other's settings.
//
// Contract
// - ClearSettingsModel allocates the model when it is not there yet and
//   zero-fills its seven blocks, generalSettings and commConfig, and clears
//   settingsRead, as a fresh start of the program leaves them
//   (tests/support/fresh_settings.h); a failed allocation fails the test.
// - A test that uses it links qm_settings.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/fresh_settings.h"

namespace qmtest {

inline void ClearSettingsModel() { ASSERT_EQ(FreshSettingsModel(), 0); }

}  // namespace qmtest
