// The settings menu (panel 24) and the transfer panel (panel 34): the
// operator's road for settings between the recorder, the model and setting
// files.
//
// Contract
// - SettingsMenu: save the recorder's settings to a file (0), send a setting
//   file (1), edit the recorder's settings (2: download unless settingsRead,
//   then the editor and the transfer panel, in only-changed mode), edit a
//   setting file (3: the file's items are marked changed, then the editor and
//   the transfer panel, also in only-changed mode, so that a send changes on
//   the recorder exactly what the file holds), return (4), compare a setting
//   file with the recorder (5: settings/compare_panel.h; nothing of the
//   operator's model or settingsRead changes).  settingsRead is
//   forgotten after a send and after the transfer panel, so that the next
//   feature downloads again.
// - TransferPanel: save the model to a setting file in full (1), send it to
//   the recorder with the progress panel (2), leave (3).  A save that fails
//   or is given up keeps the panel; so does a send that fails or that the
//   operator stops (Esc or Ctrl-C: before the next command, the display
//   command still sent after it), after the operator has seen the progress
//   panel with its list of refused commands (and, after a stop, how far the
//   send got on the bottom line).
//   Once a send has ended, the progress panel's compare button compares
//   what was sent (in only-changed mode the changed items and the lines
//   always sent) with what the recorder holds.
// - Both open their panels themselves ("Error in reading VUVOR.UIR" when they
//   cannot) and close them before they return; each opens and closes the
//   link around what talks to the recorder.
#pragma once

#include <cstdint>

void SettingsMenu();
void TransferPanel();

namespace settings {

// 1 + the changed flags that only-changed sending counts (user tables,
// computation channels, constants, measuring channels, messages, headers).
double ProgressTotalOfChangedItems();

}  // namespace settings
