/*
 * Runs the popup that reports a transfer. The constructor opens the panel without popping it up,
 * so a caller can test Ok() before Begin().
 */
#include "settings/progress_popup.h"

#include "app/toolkit/toolkit.h"
#include "settings/encoder.h"

namespace settings {

ProgressPopup::ProgressPopup() : panel_(toolkit::OpenOrSay(RESOURCE_FILE, PROGRESS_PANEL, RESOURCE_READ_ERROR)) {}

void ProgressPopup::Begin() {
  progressPanel = panel_.Handle();
  ControlEnable(progressPanel, PROGRESS_CLOSE, 0);
  panel_.Popup();
}

void ProgressPopup::SetPercent(double percent) {
  if (!(percent > 0)) percent = 0;  // NaN too
  if (percent > 100) percent = 100;
  ControlSet(panel_.Handle(), PROGRESS_INDICATOR, percent);
}

void ProgressPopup::WaitForClose() {
  ControlEnable(panel_.Handle(), PROGRESS_CLOSE, 1);
  int16_t control = -1;
  // Control starts at -1, not 0 (PROGRESS_CLOSE), so a wait that sets nothing cannot end the loop.
  do {
    if (PopupWaitEvent(1, &control) < -1) break;  // no popup to wait on
  } while (control != PROGRESS_CLOSE);
  panel_.Close();  // off the popup stack and closed
}

}  // namespace settings
