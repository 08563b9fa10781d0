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

namespace editor {

// The controls of panel 26.
namespace rangepanel {
inline constexpr int16_t PANEL = 26;
inline constexpr int16_t CHANNEL_LIST = 0;
inline constexpr int16_t SELECTOR = 1;
inline constexpr int16_t TAG = 2;
inline constexpr int16_t SPAN_LEFT = 3;
inline constexpr int16_t SPAN_RIGHT = 4;
inline constexpr int16_t REFERENCE = 5;
inline constexpr int16_t SCALE_ON = 6;
inline constexpr int16_t SCALE_LEFT = 7;
inline constexpr int16_t SCALE_RIGHT = 8;
inline constexpr int16_t SCALE_UNIT = 9;
inline constexpr int16_t MOVING_AVERAGE = 10;
inline constexpr int16_t MEMORY_WRITE = 11;
inline constexpr int16_t INTERPOLATION = 12;
inline constexpr int16_t ZONE_LEFT = 13;
inline constexpr int16_t ZONE_RIGHT = 14;
inline constexpr int16_t PRINT_FIRST = 15;
inline constexpr int16_t PRINT_SECOND = 16;
inline constexpr int16_t PRINT_VALUE = 17;
inline constexpr int16_t PARTIAL_ON = 18;
inline constexpr int16_t PARTIAL_POSITION = 19;
inline constexpr int16_t PARTIAL_LIMIT = 20;
inline constexpr int16_t ALARMS = 21;
inline constexpr int16_t SHOWN_CHANNEL = 101;  // label: which channel the panel shows
}  // namespace rangepanel

}  // namespace editor
