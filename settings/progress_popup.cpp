#include "settings/progress_popup.h"

#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "settings/panels.h"
#include "settings/transfer.h"

namespace settings {

namespace {

const toolkit::Rule RULES[] = {toolkit::On(progresspanel::CLOSE, toolkit::Leave())};

}  // namespace

ProgressPopup::ProgressPopup() : panel_(toolkit::OpenOrSay(RESOURCE_FILE, progresspanel::PANEL, RESOURCE_READ_ERROR)) {}

std::array<toolkit::Dim, 1> ProgressPopup::Dimming() const {
  return {toolkit::Dimmed(progresspanel::CLOSE, [this] { return running_; }, "The settings are still being sent")};
}

void ProgressPopup::Begin() {
  progressPanel = panel_.Handle();
  running_ = true;
  toolkit::ApplyDimming(panel_.Handle(), Dimming());
  panel_.Popup();
}

void ProgressPopup::SetPercent(double percent) {
  if (!(percent > 0)) percent = 0;  // NaN too
  if (percent > 100) percent = 100;
  ControlSet(panel_.Handle(), progresspanel::INDICATOR, percent);
}

void ProgressPopup::WaitForClose() {
  running_ = false;
  toolkit::RunScreen({.popup = true, .dimming = Dimming(), .rules = RULES}, panel_.Handle());
  panel_.Close();  // off the popup stack and closed
}

}  // namespace settings
