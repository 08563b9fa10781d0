/*
 * Carries one popup through a settings transfer: Begin shows it with both buttons dimmed,
 * SetPercent moves its indicator, and WaitForClose ends the running state and serves the buttons
 * until the operator leaves.
 */
#include "settings/progress_popup.h"

#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "settings/panels.h"
#include "settings/transfer.h"

namespace settings {

ProgressPopup::ProgressPopup() : panel_(toolkit::OpenOrSay(RESOURCE_FILE, progresspanel::PANEL, RESOURCE_READ_ERROR)) {}

std::array<toolkit::Dim, 2> ProgressPopup::Dimming() const {
  // The conditions read running_ and compare_ when called, but the compare button's reason is
  // chosen as this array is built, so WaitForClose sets both members first.
  return {toolkit::Dimmed(progresspanel::CLOSE, [this] { return running_; }, "The settings are still being sent"),
          toolkit::Dimmed(progresspanel::COMPARE, [this] { return running_ || !compare_; },
                          running_ ? "The settings are still being sent" : "Nothing was sent to compare")};
}

void ProgressPopup::Begin() {
  progressPanel = panel_.Handle();
  running_ = true;
  toolkit::ApplyDimming(panel_.Handle(), Dimming());
  panel_.Popup();
}

void ProgressPopup::SetPercent(double percent) {
  // A plain percent <= 0 is false for NaN and would let it through.
  if (!(percent > 0)) percent = 0;  // NaN too
  if (percent > 100) percent = 100;
  ControlSet(panel_.Handle(), progresspanel::INDICATOR, percent);
}

void ProgressPopup::WaitForClose(std::function<void()> compare) {
  running_ = false;
  compare_ = std::move(compare);
  const toolkit::Rule rules[] = {
      toolkit::On(progresspanel::CLOSE, toolkit::Leave()),
      toolkit::On(progresspanel::COMPARE, [this] {
        // Calling an empty std::function throws std::bad_function_call.
        if (compare_) compare_();
      }),
  };
  const std::array<toolkit::Dim, 2> dimming = Dimming();
  toolkit::RunScreen({.popup = true, .dimming = dimming, .rules = rules}, panel_.Handle());
  panel_.Close();  // off the popup stack and closed
}

}  // namespace settings
