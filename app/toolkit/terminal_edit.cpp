// Typing into a field and committing what was typed.
#include "app/toolkit/terminal_edit.h"

#include <algorithm>

#include "app/toolkit/entry.h"
#include "app/toolkit/terminal_cells.h"
#include "app/toolkit/terminal_layout.h"

namespace terminal {

using toolkit::Control;
using toolkit::ControlKind;
using toolkit::Panel;

// Keeps the text being typed apart from the control until Commit hands it to the entry rule. Key
// calls Start on the first accepted character or editing key, and Start drops any edit still held
// for another field. The changed flag decides whether Commit enters anything at all.
void FieldEdit::Start(const Panel& p, const Control& c, bool replace) {
  Clear();
  active = true;
  panel = p.handle;
  control = c.number;
  if (!replace) {
    text = DisplayText(c.kind == ControlKind::Text ? c.text : NumberText(c));
    cursor = Cells(text);
  } else {
    changed = true;
  }
}

std::string FieldEdit::Text() const { return ToUtf8(text); }

bool FieldEdit::Key(const Panel& p, const Control& c, Request request, const terminal::Key& key, std::string& refusal) {
  const bool mine = On(p, c);
  if (key.code == KeyCode::Char && !key.alt) {
    const char32_t ch = key.ch;
    if (ch < 0x20 || ch == 0x7F) return true;
    // A value typed over the shown one starts empty.
    refusal = toolkit::KeystrokeRefusal(c, ch, mine ? Cells(text) : 0);
    // The refusal is tested before Start, so a refused first character leaves the shown value in
    // place and no edit open.
    if (!refusal.empty()) return true;
    if (!mine) Start(p, c, true);
    text.insert(static_cast<size_t>(cursor), 1, ch);
    ++cursor;
    changed = true;
    return true;
  }
  switch (request) {
    case Request::Left: case Request::Right: case Request::Home: case Request::End:
      // Start puts the cursor at the end, so a first Left on "12.5" goes from 4 to 3; changed
      // stays false.
      if (!mine) Start(p, c, false);
      if (request == Request::Left) cursor = std::max(0, cursor - 1);
      if (request == Request::Right) cursor = std::min(Cells(text), cursor + 1);
      if (request == Request::Home) cursor = 0;
      if (request == Request::End) cursor = Cells(text);
      return true;
    case Request::Erase:
      if (!mine) Start(p, c, false);
      // The cursor stands between characters, so Backspace removes the one at cursor - 1; at 0 the
      // key is still consumed.
      if (cursor > 0) {
        text.erase(static_cast<size_t>(cursor - 1), 1);
        --cursor;
        changed = true;
      }
      return true;
    case Request::EraseForward:
      if (!mine) Start(p, c, false);
      if (cursor < Cells(text)) {
        text.erase(static_cast<size_t>(cursor), 1);
        changed = true;
      }
      return true;
    default:
      return false;
  }
}

std::string FieldEdit::Commit(Control& c) {
  // Moving the cursor alone must not re-enter the value from its displayed form.
  if (!changed) {
    Clear();
    return {};
  }
  // Copied first because Clear empties text.
  const std::string typed = Text();
  Clear();
  return toolkit::EnterValue(c, typed);
}

}  // namespace terminal
