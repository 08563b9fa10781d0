// The computation panel (panel 25, menu item 257): one computation channel
// at a time (currentComputationChannel, 31..60): whether it computes, its
// equation, span, unit, tag, zone, options and partial recording; with
// buttons for the constants popup and the channel's alarm popup.
//
// Contract
// - ComputationPanelRun returns the menu-item number the operator chose, once
//   every control the operator entered on the shown channel is accepted; a
//   refused entry keeps the operator on the panel, and is refused again on
//   every attempt to leave until it is corrected (or its control is dimmed,
//   as when the channel is switched off).  Values that came from the
//   recorder or a file are never refused just for being there.  Before it
//   returns, the stored channel list is applied, so the listed channels take
//   over the shown channel's settings.  1024 when the panel cannot be loaded
//   (after "Error in reading VUVOR.UIR") or the toolkit gives no more events.
// - ComputationControlApply checks and stores one control (2 to 16); 1 when
//   it refused the value, after the message, the focus on the control and a
//   refill of the panel; the model is then unchanged except for a refused
//   equation, which stays stored (upper case) and shown.  0 otherwise, and
//   for controls 0, 1 and 17 and above.  Every accepted change sets the
//   channel's changed flag.
// - ComputationPanelFill shows the model of the shown channel and dims what
//   an off channel, a recorder without the long interval form, or partial
//   recording off (or not in the recorder) leaves unused.
#pragma once

#include <cstdint>

int16_t ComputationPanelRun(int16_t menuBar);
void ComputationPanelFill(int16_t panel);
int16_t ComputationControlApply(int16_t panel, int16_t control);
