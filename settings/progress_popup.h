// The settings panels' shared pieces: a panel that closes itself, and the
// progress panel (panel 23) shown as a popup while settings go to the
// recorder.
//
// Contract
// - ScopedPanel opens a panel of VUVOR.UIR; when it cannot be loaded the
//   operator is told "Error in reading VUVOR.UIR" and Ok() is false.  The
//   panel is taken off the popup stack (when it is on it) and closed when the
//   object goes, on every path.
// - ProgressPopup: Begin() shows panel 23 as a popup with its close button
//   (control 0) dimmed and makes it the encoder's progressPanel; SetPercent
//   keeps the indicator inside 0..100; WaitForClose() undims the button,
//   waits for the operator to press it and removes the popup, once.
#pragma once

#include <cstdint>

namespace settings {

inline constexpr const char* RESOURCE_FILE = "VUVOR.UIR";
inline constexpr int16_t TRANSFER_WAIT_PANEL = 10;
inline constexpr int16_t PROGRESS_CLOSE = 0;

class ScopedPanel {
 public:
  explicit ScopedPanel(int16_t number);
  ~ScopedPanel();
  ScopedPanel(const ScopedPanel&) = delete;
  ScopedPanel& operator=(const ScopedPanel&) = delete;

  bool Ok() const { return handle_ >= 0; }
  int16_t Handle() const { return handle_; }
  // Shows the panel as a popup; it comes off the stack with EndPopup or at
  // the end of the scope.
  void BeginPopup();
  void EndPopup();

 private:
  int16_t handle_ = -1;
  bool popup_ = false;
};

class ProgressPopup {
 public:
  ProgressPopup() : panel_(23) {}
  bool Ok() const { return panel_.Ok(); }
  void Begin();
  void SetPercent(double percent);
  void WaitForClose();

 private:
  ScopedPanel panel_;
};

}  // namespace settings
