#include "acquire/acquisition_setup.h"

#include <cmath>

#include "acquire/acquisition.h"
#include "acquire/data_file.h"
#include "acquire/live_popups.h"
#include "acquire/panels.h"
#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "link/comm_config.h"

namespace acquire {
namespace {

using namespace setuppanel;

constexpr const char* SAMPLES_REFUSED = "Number of samples must be between 60 - 8000";
constexpr const char* RATE_REFUSED = "Sampling rate must be between 2 - 36000 Seconds";

const toolkit::Binding BINDINGS[] = {
    toolkit::Bind(SAMPLES, commConfig.samplesPerFile).Within(SAMPLES_PER_FILE_MIN, SAMPLES_PER_FILE_MAX, SAMPLES_REFUSED),
    toolkit::Bind(RATE, commConfig.sampleRate).Within(SAMPLE_RATE_MIN, SAMPLE_RATE_MAX, RATE_REFUSED),
};

// The rate as entered keeps whole seconds only.
void RateEntered(const toolkit::Form& form) {
  double typed = 0;
  ControlGet(form.panel, RATE, &typed);
  const double whole = std::trunc(typed);
  if (!(whole >= SAMPLE_RATE_MIN && whole <= SAMPLE_RATE_MAX)) {
    toolkit::Refuse(form, RATE, RATE_REFUSED);
    return;
  }
  commConfig.sampleRate = whole;
}

void SetupPopup() {
  const toolkit::Rule rules[] = {
      toolkit::Take(SAMPLES),
      toolkit::On(RATE, RateEntered),
      toolkit::On(START,
                  [](const toolkit::Form& form) {
                    // The rate as typed, then the samples; the first refused stays.
                    if (!toolkit::ReadBack(form, {RATE, SAMPLES})) return toolkit::Refused();
                    dataFile.dataFileOpen = StartDataFile(1);
                    return toolkit::Leave();
                  }),
      toolkit::On(ACCEPT,
                  [](const toolkit::Form& form) {
                    return toolkit::ReadBack(form, {RATE, SAMPLES}) ? toolkit::Leave() : toolkit::Refused();
                  }),
  };
  toolkit::Screen screen = LiveScreen(PANEL);
  screen.bindings = BINDINGS;
  screen.rules = rules;
  // Filled once it is up; the step comes before the poll here, so the
  // event a poll takes is acted on at once.
  screen.fill = false;
  screen.shown = [](const toolkit::Form& form) { toolkit::Fill(form); };
  screen.beforeWait = AcquisitionStep;
  screen.afterWait = {};
  toolkit::RunScreen(screen);
}

void StopPopup() {
  const toolkit::Rule rules[] = {
      toolkit::On(stoppanel::STOP,
                  [] {
                    if (PopupConfirmLive("Are you sure you want to stop?") && dataFile.dataFileOpen) CloseDataFile();
                    return toolkit::Leave();
                  }),
      toolkit::On(stoppanel::CONTINUE, toolkit::Leave()),
  };
  toolkit::Screen screen = LiveScreen(stoppanel::PANEL);
  screen.rules = rules;
  toolkit::RunScreen(screen);
}

}  // namespace

toolkit::Dim LeaveWhileRecording(int16_t leaveControl) {
  return toolkit::Dimmed(leaveControl, [] { return dataFile.dataFileOpen != 0; },
                         "Stop the recording first: a data file is being written")
      .EveryTurn();
}

}  // namespace acquire

void AcquisitionSetup() {
  if (dataFile.dataFileOpen) {
    acquire::StopPopup();
  } else {
    acquire::SetupPopup();
  }
}
