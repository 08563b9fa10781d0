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
#include "app/toolkit/toolkit.h"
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
  return ("\n" + transcript).find("\n" + line + "\n") != std::string::npos;
}

// Whether the last fill left the control enabled: its last dim or undim.
inline bool LeftEnabled(const std::string& transcript, const std::string& control) {
  const std::string t = "\n" + transcript;
  const size_t dim = t.rfind("\ndim " + control + "\n");
  const size_t undim = t.rfind("\nundim " + control + "\n");
  return undim != std::string::npos && (dim == std::string::npos || undim > dim);
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearSettingsModel();
    commConfig = CommConfigDefaults();
    commConfig.temperatureUnit = 0;
    generalSettings.channelCount = 10;
    // The editor state as an editor run starts it.
    std::memset(editorState.channelSelected, 0, sizeof editorState.channelSelected);
    editorState.channelSelected[1] = 1;
    editorState.channelSelected[MEASURING_CHANNELS + 1] = 1;
    std::strcpy(editorState.channelListText, "01");
    std::strcpy(editorState.computationChannelListText, "31");
    editorState.currentChannel = 1;
    editorState.currentComputationChannel = MEASURING_CHANNELS + 1;
  }

  // Runs body with panel `number` open (not shown) under a script that has
  // nothing for the operator to do; gives the transcript.
  std::string WithPanel(int16_t number, const std::function<void(int16_t)>& body) {
    toolkit::ScriptOutcome run = toolkit::RunScript("", [&] {
      const int16_t handle = PanelOpen(RESOURCE_FILE, number);
      EXPECT_GE(handle, 0);
      if (handle >= 0) body(handle);
      PanelClose(handle);
      return 0;
    });
    EXPECT_EQ(run.error, "") << run.transcript;
    return run.transcript;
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
