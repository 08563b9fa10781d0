// Drawing panels and their controls into layers of cells, and the two lines
// every screen has: the key-hint line and, on a screen too small, a notice.
//
// Contract
// - RenderPanel draws a panel with its frame and title at its place on a
//   screen of that size; the focused control of the active panel is drawn
//   with the focus colours, dimmed controls dim.  A field being edited shows
//   the typed text, and cursor is set to the cell where the terminal cursor
//   belongs.
// - Texts are cut at their field's width and at the frame: nothing drawn
//   for one control reaches into another's place or out of the panel.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/toolkit/backend.h"
#include "app/toolkit/terminal_edit.h"
#include "app/toolkit/terminal_layout.h"

namespace terminal {

using CursorCell = std::optional<std::pair<int, int>>;

void RenderPanel(const toolkit::Panel& panel, bool active, const FieldEdit& edit, int screenRows, int screenCols,
                 Layer& layer, CursorCell& cursor);

// The bottom line: a note, then the hints as far as they fit.  An alert (a
// refused value, the cause of a failure) is drawn in the alert colour, any
// other note in bold on the hint line's own.
Layer HintLayer(const std::string& note, const std::string& hints, int screenRows, int screenCols,
                bool alert = true);
// The cells the hints have on a bottom line with that note.
int HintRoom(const std::string& note, int screenCols);
// A note in at most width cells: whole when it fits, else its beginning and
// its end with "..." between them, so that what it is about and the name it
// ends with (a file, a device, an endpoint) both stay in sight.
std::string FitNote(const std::string& note, int width);
// The cells a note has on a bottom line of that width: the whole line when
// it fits there (the hints then go as far as they must); else what the
// least of its hints (LeastHint) leaves, which takes at most half the line.
int NoteRoom(const std::string& note, const std::string& leastHint, int screenCols);

// The whole screen when it is smaller than the program needs.
Layer TooSmallNotice(int screenRows, int screenCols, int needRows, int needCols);

}  // namespace terminal
