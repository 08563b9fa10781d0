// The system panel (panel 30, menu item 517): the recorder's recording,
// print and fix modes.
//
// Contract
// - SystemPanelRun sets the three rings from recordingMode, printMode and
//   fixMode of generalSettings (item index = value), and when a menu entry is
//   chosen reads them back as item values and returns the number.  1024 when
//   the panel cannot be loaded (after "Error in reading VUVOR.UIR") or the
//   toolkit gives no more events.  No value is tested; these settings are
//   sent every time.
#pragma once

#include <cstdint>

int16_t SystemPanelRun(int16_t menuBar);
