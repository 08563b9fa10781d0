// The chart speed panel (panel 29, menu item 515): the two chart speeds and
// the interval period that goes with the second one.
//
// Contract
// - ChartSpeedPanelRun shows chartSpeed, chartSpeed2 and chartSpeed2Period of
//   generalSettings and returns the menu-item number the operator chose once
//   ChartSpeedApply accepts every control; while a check refuses, the
//   operator stays on the panel.  1024 when the panel cannot be loaded (after
//   "Error in reading VUVOR.UIR") or the toolkit gives no more events.
// - ChartSpeedApply checks and stores the controls in order: speed 1, speed
//   2 (each 1..1500), the period (TimeTextCheck).  0 when all were taken; 1
//   after the first refusal, which has been said, the control focused and
//   refilled.  The values before the refused one stay stored.
// - These settings have no changed flags: they are sent every time.
#pragma once

#include <cstdint>

int16_t ChartSpeedPanelRun(int16_t menuBar);
int16_t ChartSpeedApply(int16_t panel);
