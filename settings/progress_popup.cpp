#include "settings/progress_popup.h"

#include "app/toolkit/toolkit.h"
#include "settings/encoder.h"

namespace settings {

ScopedPanel::ScopedPanel(int16_t number) {
  handle_ = PanelOpen(RESOURCE_FILE, number);
  if (handle_ < 0) {
    handle_ = -1;
    PopupMessage("Error in reading VUVOR.UIR");
  }
}

ScopedPanel::~ScopedPanel() {
  if (handle_ < 0) return;
  EndPopup();
  PanelClose(handle_);
}

void ScopedPanel::BeginPopup() {
  if (handle_ < 0 || popup_) return;
  PopupBegin(handle_);
  popup_ = true;
}

void ScopedPanel::EndPopup() {
  if (!popup_) return;
  PopupEnd(0);
  popup_ = false;
}

void ProgressPopup::Begin() {
  progressPanel = panel_.Handle();
  ControlEnable(progressPanel, PROGRESS_CLOSE, 0);
  panel_.BeginPopup();
}

void ProgressPopup::SetPercent(double percent) {
  if (!(percent > 0)) percent = 0;  // NaN too
  if (percent > 100) percent = 100;
  ControlSet(panel_.Handle(), PROGRESS_INDICATOR, percent);
}

void ProgressPopup::WaitForClose() {
  ControlEnable(panel_.Handle(), PROGRESS_CLOSE, 1);
  int16_t control = -1;
  do {
    if (PopupWaitEvent(1, &control) < -1) break;  // no popup to wait on
  } while (control != PROGRESS_CLOSE);
  panel_.EndPopup();
}

}  // namespace settings
