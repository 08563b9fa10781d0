// The range panel (panel 26): the input range and type, span, scaling, tag,
// channel options, recording zone and partial recording of the measuring
// channel currentChannel, with the alarm button that opens its alarm popup.
//
// Contract
// - RangePanelRun(menuBar) runs the panel under the editor's menu bar until
//   the operator chooses a menu item, and returns that item's number.  It
//   polls the toolkit.  The alarm button opens AlarmPopupRun for
//   currentChannel with the menu bar dimmed around it.  On leaving, the
//   stored channelListText is applied once more (ChannelListApply, measuring
//   mode), so the channels listed at that time take over the shown
//   channel's settings.  Panel 26 not loadable: "Error in reading
//   VUVOR.UIR" and MENU_LEAVE.  A toolkit that can give no more events also
//   ends the editor (MENU_LEAVE).
// - RangePanelFill(panel) shows currentChannel's model and dims what its
//   input type, scaling and partial switches leave unused.
// - RangePanelEvent(panel, control) checks and stores one control (-1, "no
//   event", applies a changed range selector).  Every accepted value goes
//   into the model at once and sets ChannelRanges.changed of the channel
//   (the reference channel alone sets it only with the range it brings).  A
//   refused value is said in a message popup, the focus goes back to its
//   control and the model stays byte for byte as it was; the caller
//   refills the panel.  Returns 1 when a message was shown, else 0.
// - RangeSelectorApply(panel, channel) applies the selector's value (control
//   1) to the channel, stepping over the ranges the recorder lacks (the AC
//   ranges always, the user tables when it has none or the table is off,
//   DELTA and RRJC when no earlier channel can be their reference) in the
//   direction the selector moved, wrapping round the 48 values.  1 when the
//   model changed, 0 when the value is the channel's own.
// - The range rules the panel keeps with the alarm popup and the
//   computation panel (RangeChangeReset, DeltaLinksRelease,
//   SpanDecimalsFromText, MeasuresOnItsRange, SelectorValueOf) are in
//   editor/range_rules.h.
#pragma once

#include <cstdint>

#include "editor/editor.h"
#include "editor/range_rules.h"

int16_t RangePanelRun(int16_t menuBar);
void RangePanelFill(int16_t panel);
int16_t RangePanelEvent(int16_t panel, int16_t control);
int16_t RangeSelectorApply(int16_t panel, int16_t channel);
