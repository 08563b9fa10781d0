// The interval panel (panel 31, menu item 516): interval period 1 and, on a
// recorder that knows the long form, periods 2 and 3 and the interval start.
//
// Contract
// - IntervalPanelRun returns the menu-item number the operator chose once
//   IntervalApply accepts every control; while a check refuses, the
//   operator stays on the panel.  1024 when the panel cannot be loaded
//   (after "Error in reading VUVOR.UIR") or the toolkit gives no more events.
// - IntervalApply checks and stores in order: period 1; with
//   intervalLongForm periods 2 and 3, the start switch, and with the start
//   on its time and date.  0 when all were taken; 1 after the first refusal
//   (said, the control focused, the panel refilled from the model).  The
//   fields before the refused one stay stored.  Periods keep 5 characters,
//   the start date and time 8.
// - IntervalPanelFill shows the model and dims what the recorder lacks (no
//   long form) or what is off (no start).
#pragma once

#include <cstdint>

int16_t IntervalPanelRun(int16_t menuBar);
int16_t IntervalApply(int16_t panel);
void IntervalPanelFill(int16_t panel);
