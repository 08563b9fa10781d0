// The header panel (panel 32, menu item 513) and the title and message
// panel (panel 33, menu item 514): plain forms over HeaderTexts and
// MessageTexts.
//
// Contract
// - Each routine copies its texts into the controls when it opens, lets the
//   operator edit them freely and, when a menu entry is chosen (the exit
//   entry too), copies every control back, cut to its field's size, and
//   returns the menu-item number.  1024 when the panel cannot be loaded
//   (after "Error in reading VUVOR.UIR") or the toolkit gives no more events;
//   then nothing is copied back.
// - A text that the operator changed gets its changed flag set (a header,
//   the panel message, a message, an alarm message), so that it is sent
//   when only changes are sent; a changed title is marked supplied.  Texts
//   that did not change keep their flags.
// - No value is tested.
#pragma once

#include <cstdint>

int16_t HeaderPanelRun(int16_t menuBar);
int16_t MessagePanelRun(int16_t menuBar);
