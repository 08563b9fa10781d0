// The live popups: a message, a two-line message, a text entry and a
// question whose wait loops keep acquisition running (one AcquisitionStep
// per poll), so readings go on being taken and written while the operator
// reads or answers.
//
// Contract
// - Each opens its panel from VUVOR.UIR, shows it as a popup with its texts,
//   polls it (wait 0) and runs AcquisitionStep once per turn until the
//   event it waits for, then takes the popup down and closes the panel.
//   Outside an acquisition run AcquisitionStep does nothing, so any panel
//   may use them.
// - When the panel cannot be loaded the toolkit's own blocking message box
//   (or question) stands in for it, so the text still reaches the operator;
//   PopupInputLive says "Error in reading VUVOR.UIR" and gives the empty
//   text.
// - PopupMessageLive: panel 19, the text shown until OK.
//   PopupTwoLinesLive: panel 18, two lines of text until OK.
//   PopupInputLive: panel 16, the prompt shown until an event of the entry
//   field, whose text it then gives in out (cut to fit, always
//   NUL-terminated), and 1; or until its Cancel (which Esc presses), and 0
//   with the empty text: the operator left without an answer (0 also when
//   the panel cannot be loaded, and at the toolkit's end).
//   PopupConfirmLive: panel 17, the question shown; 1 when the first event
//   is Yes, else 0.  Their controls are in acquire/panels.h.
// - They run on the panel runner as LiveScreen(panel) does: a popup that
//   polls and runs one AcquisitionStep each turn, after its poll and before
//   the event's rule, and says its refusals through PopupMessageLive.  A
//   live screen written on the runner starts from LiveScreen and adds its
//   tables and rules.  At the toolkit's end they return at once (the input
//   gives the empty text, the question no) without the fallback box.
//   The other popups of live acquisition (the set-ups, the stop popup, the
//   graph set-up, the channel display's) start from LiveScreen too.
#pragma once

#include <cstdint>
#include <span>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"

void PopupMessageLive(const char* text);
// As PopupMessageLive for one of the features' link messages: the link's
// cause (link/link_cause.h) is on the bottom line while it is up, and keys
// typed while the program waited on the recorder are dropped first, so
// they cannot close it unread.
void PopupLinkMessageLive(const char* text);
void PopupTwoLinesLive(const char* first, const char* second);
int16_t PopupInputLive(const char* prompt, std::span<char> out);
int16_t PopupConfirmLive(const char* question);

namespace acquire {

// The screen of a live popup: panel begun as a popup, polled, one
// AcquisitionStep a turn, refusals and "Error in reading VUVOR.UIR" said
// through PopupMessageLive.
toolkit::Screen LiveScreen(int16_t panelNumber);

}  // namespace acquire
