// Typing into a field and committing what was typed.
#include "terminal_edit.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "terminal_cells.h"
#include "terminal_layout.h"

namespace terminal {

using toolkit::Control;
using toolkit::ControlKind;
using toolkit::Panel;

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

bool FieldEdit::Key(const Panel& p, const Control& c, Request request, const terminal::Key& key, bool& refused) {
  const bool mine = On(p, c);
  if (key.code == KeyCode::Char && !key.alt) {
    const char32_t ch = key.ch;
    if (ch < 0x20 || ch == 0x7F) return true;
    bool allowed = true;
    if (c.kind == ControlKind::Integer) allowed = (ch >= U'0' && ch <= U'9') || ch == U'-' || ch == U'+';
    if (c.kind == ControlKind::Double)
      allowed = (ch >= U'0' && ch <= U'9') || ch == U'-' || ch == U'+' || ch == U'.' || ch == U'e' || ch == U'E';
    if (!allowed || DisplayText(ToUtf8(std::u32string(1, ch))) != std::u32string(1, ch)) {
      refused = true;
      return true;
    }
    if (!mine) Start(p, c, true);
    const int limit = c.width > 0 ? c.width : 255;
    if (Cells(text) >= limit) {
      refused = true;
      return true;
    }
    text.insert(static_cast<size_t>(cursor), 1, ch);
    ++cursor;
    changed = true;
    return true;
  }
  switch (request) {
    case Request::Left: case Request::Right: case Request::Home: case Request::End:
      if (!mine) Start(p, c, false);
      if (request == Request::Left) cursor = std::max(0, cursor - 1);
      if (request == Request::Right) cursor = std::min(Cells(text), cursor + 1);
      if (request == Request::Home) cursor = 0;
      if (request == Request::End) cursor = Cells(text);
      return true;
    case Request::Erase:
      if (!mine) Start(p, c, false);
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

const char* FieldEdit::Commit(Control& c) {
  if (!changed) {
    Clear();
    return nullptr;
  }
  const std::string typed = Text();
  Clear();
  if (c.kind == ControlKind::Text) {
    c.text = typed;
    return nullptr;
  }
  const char* begin = typed.c_str();
  char* end = nullptr;
  errno = 0;
  if (c.kind == ControlKind::Integer) {
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || *end != '\0') return "Type a whole number";
    // The program keeps its integers in 16 bits; a larger value would
    // arrive changed, so it is refused here.
    if (errno == ERANGE || value < INT16_MIN || value > INT16_MAX) return "Number out of range";
    c.intValue = static_cast<int>(value);
  } else {
    const double value = std::strtod(begin, &end);
    if (end == begin || *end != '\0' || !std::isfinite(value)) return "Type a number";
    c.doubleValue = value;
  }
  return nullptr;
}

}  // namespace terminal
