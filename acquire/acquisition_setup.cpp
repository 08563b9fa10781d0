#include "acquire/acquisition_setup.h"

#include <cmath>

#include "acquire/acquisition.h"
#include "acquire/data_file.h"
#include "acquire/live_popups.h"
#include "acquire/panels.h"
#include "app/toolkit/form.h"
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
  toolkit::ScopedPanel panel = OpenLivePopup(PANEL);
  if (!panel) return;
  const toolkit::Form form{panel.Handle(), BINDINGS, PopupMessageLive};
  toolkit::Fill(form);
  // The step comes before the poll here, so the event a poll takes is acted
  // on at once.
  for (;;) {
    AcquisitionStep();
    int16_t control = -1;
    if (PopupWaitEvent(0, &control) < -1) return;
    switch (control) {
      case SAMPLES:
        toolkit::ReadBack(form, {SAMPLES});
        break;
      case RATE:
        RateEntered(form);
        break;
      case START:
        // The rate as typed, then the samples; the first refused stays.
        if (!toolkit::ReadBack(form, {RATE, SAMPLES})) break;
        dataFileOpen = StartDataFile(1);
        return;
      case ACCEPT:
        if (toolkit::ReadBack(form, {RATE, SAMPLES})) return;
        break;
      default:
        break;
    }
  }
}

void StopPopup() {
  toolkit::ScopedPanel panel = OpenLivePopup(stoppanel::PANEL);
  if (!panel) return;
  int16_t control = -1;
  while (LivePopupTurn(control)) {
    if (control == stoppanel::STOP) {
      if (PopupConfirmLive("Are you sure you want to stop?") && dataFileOpen) CloseDataFile();
      return;
    }
    if (control == stoppanel::CONTINUE) return;
  }
}

}  // namespace

void FollowRecording(int16_t panel, int16_t leaveControl, int16_t& shown) {
  const int16_t leave = dataFileOpen ? 0 : 1;
  if (leave == shown) return;
  ControlEnable(panel, leaveControl, leave);
  shown = leave;
}

}  // namespace acquire

void AcquisitionSetup() {
  if (dataFileOpen) {
    acquire::StopPopup();
  } else {
    acquire::SetupPopup();
  }
}
