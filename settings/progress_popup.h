// The progress panel (panel 23) shown as a popup while settings go to the
// recorder.
//
// Contract
// - ProgressPopup opens panel 23 ("Error in reading VUVOR.UIR" when it
//   cannot; Ok() is then false) and closes it when it goes, on every path.
//   Begin() shows it as a popup with its close button (control 0) dimmed and
//   makes it the encoder's progressPanel; SetPercent keeps the indicator
//   inside 0..100; WaitForClose() undims the button, waits for the operator
//   to press it (Esc presses it too) or for the toolkit's end, and takes
//   the panel down, once.
// - The compare button (control 5) is dimmed while the transfer runs.
//   WaitForClose(compare) undims it too and runs compare each time the
//   operator presses it, the panel staying up; without compare (nothing
//   was sent) it stays dimmed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"

namespace settings {

class ProgressPopup {
 public:
  ProgressPopup();
  ProgressPopup(const ProgressPopup&) = delete;
  ProgressPopup& operator=(const ProgressPopup&) = delete;
  bool Ok() const { return static_cast<bool>(panel_); }
  void Begin();
  void SetPercent(double percent);
  void WaitForClose(std::function<void()> compare = {});

 private:
  // The close and compare buttons are dimmed while the transfer runs.
  std::array<toolkit::Dim, 2> Dimming() const;

  toolkit::ScopedPanel panel_;
  bool running_ = false;
  std::function<void()> compare_;
};

}  // namespace settings
