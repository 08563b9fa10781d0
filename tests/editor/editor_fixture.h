// The editor tests' fixture: a cleared model with a small recorder (ten
// measuring channels, Celsius, no relay or partial options), the editor run
// under a script, and a byte copy of the model to prove a refusal changed
// nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/toolkit/scripted.h"
#include "editor/editor.h"
#include "link/comm_config.h"
#include "settings/model.h"
#include "tests/settings/model_fixture.h"
#include "tests/support/settings_model.h"

namespace qmtest {

inline ChannelRanges& Ranges() { return *recorderSettings.channelRanges; }
inline ChannelOptions& Options() { return *recorderSettings.channelOptions; }
inline ComputationChannels& Computation() { return *recorderSettings.computationChannels; }

// A measuring channel of a plain range (type from the range code), with the
// range's default span in the configured unit.
inline void SetRange(int ch, int16_t code) {
  ChannelRanges& r = Ranges();
  r.inputType[ch] = code <= RANGE_CONTACT ? INPUT_DI
                    : code <= RANGE_LAST_VOLTAGE ? INPUT_VOLT
                    : code <= 20 ? INPUT_TC
                    : code <= 37 ? INPUT_RTD
                    : code <= 39 ? INPUT_ACV
                    : code <= 41 ? INPUT_ACA
                                 : INPUT_UL;
  r.rangeCode[ch] = code;
  r.spanLeft[ch] = RangeMinimum(code, commConfig.temperatureUnit);
  r.spanRight[ch] = RangeMaximum(code, commConfig.temperatureUnit);
  r.spanDecimals[ch] = RangeDecimals(code, commConfig.temperatureUnit);
  Options().zoneRight[ch] = 100;
}

// The transcript holds this line.
inline bool Shown(const std::string& transcript, const std::string& line) {
  return transcript.find(line + "\n") != std::string::npos;
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearSettingsModel();
    commConfig = CommConfigDefaults();
    commConfig.temperatureUnit = 0;
    generalSettings.channelCount = 10;
  }

  // Runs EditorRun under the script; a script fault fails the test.
  std::string RunEditor(const std::string& script) {
    toolkit::ScriptOutcome run = toolkit::RunScript(script, [] {
      EditorRun();
      return 0;
    });
    EXPECT_EQ(run.error, "") << run.transcript;
    return run.transcript;
  }
};

}  // namespace qmtest
