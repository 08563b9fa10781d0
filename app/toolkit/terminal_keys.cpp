// The key table: each key's request and its hint.
#include "app/toolkit/terminal_keys.h"

namespace terminal {

// Turns a key into a request and builds the hint line's text, both from the one table below.
// RequestFor takes the first row with the key's code, while Hints takes each row whose context
// bits match, so row order settles both what a key asks for and where its hint stands. A key may
// therefore have several rows, one for each wording of its hint, and the request on the first of
// them counts. FitHints then shortens the line by rank until it fits.
const std::vector<KeyBinding> KEY_BINDINGS = {
    {KeyCode::Tab, Request::NextControl, "Tab", "next", CTX_PANEL | CTX_FIELD | CTX_RING | CTX_SWITCH | CTX_BUTTON | CTX_LIST | CTX_CHART, 4},
    {KeyCode::BackTab, Request::PrevControl, "S-Tab", "previous", CTX_PANEL | CTX_FIELD | CTX_RING | CTX_SWITCH | CTX_BUTTON | CTX_LIST | CTX_CHART, 5},
    {KeyCode::Down, Request::Down, "\u2191\u2193", "select", CTX_LIST | CTX_MENU, 3},
    {KeyCode::Up, Request::Up, "", "", 0},
    {KeyCode::Left, Request::Left, "\u2190\u2192", "change", CTX_RING, 2},
    {KeyCode::Left, Request::Left, "\u2190\u2192", "menus", CTX_MENU, 3},
    {KeyCode::Left, Request::Left, "\u2190\u2192", "cursor", CTX_CHART, 2},
    {KeyCode::Right, Request::Right, "", "", 0},
    {KeyCode::Home, Request::Home, "", "", 0},
    {KeyCode::End, Request::End, "", "", 0},
    {KeyCode::PageUp, Request::PageUp, "", "", 0},
    {KeyCode::PageDown, Request::PageDown, "", "", 0},
    {KeyCode::PageUp, Request::PageUp, "PgUp PgDn", "scroll", CTX_CHART, 3},
    {KeyCode::WheelUp, Request::Up, "", "", 0},
    {KeyCode::WheelDown, Request::Down, "", "", 0},
    {KeyCode::Enter, Request::Commit, "Enter", "accept", CTX_FIELD, 1},
    {KeyCode::Enter, Request::Commit, "Enter", "press", CTX_BUTTON, 1},
    {KeyCode::Enter, Request::Commit, "Enter", "choose", CTX_MENU, 1},
    {KeyCode::Char, Request::Toggle, "Space", "toggle", CTX_SWITCH, 1},  // the space bar
    {KeyCode::Char, Request::None, "+-", "zoom", CTX_CHART, 2},          // taken by the chart itself
    {KeyCode::Escape, Request::Cancel, "Esc", "undo", CTX_EDITING, 0},
    {KeyCode::Escape, Request::Cancel, "Esc", "leave", CTX_MENU, 0},
    {KeyCode::Interrupt, Request::Interrupt, "", "", 0},
    {KeyCode::Backspace, Request::Erase, "", "", 0},
    {KeyCode::Delete, Request::EraseForward, "", "", 0},
    {KeyCode::F10, Request::Menu, "F10", "menu", CTX_MENUBAR, 2},
    {KeyCode::Redraw, Request::Redraw, "", "", 0},
};

Request RequestFor(const Key& key) {
  // Among characters only a plain space reaches the table, where the Toggle row stands before the
  // chart's None row. With those two swapped the space bar would toggle nothing.
  if (key.code == KeyCode::Char && (key.ch != U' ' || key.alt)) return Request::None;
  for (const KeyBinding& binding : KEY_BINDINGS)
    if (binding.key == key.code) return binding.request;
  return Request::None;
}

std::vector<Hint> Hints(unsigned context) {
  std::vector<Hint> hints;
  for (const KeyBinding& binding : KEY_BINDINGS) {
    // Rows without context bits serve RequestFor alone and fail the mask test here.
    if (!(binding.hintIn & context) || binding.hint[0] == '\0') continue;
    hints.push_back({binding.keyName, binding.hint, binding.rank});
  }
  return hints;
}

namespace {

std::string Joined(const std::vector<Hint>& hints) {
  std::string line;
  for (const Hint& hint : hints) {
    if (!line.empty()) line += "  ";
    if (!hint.key.empty()) line += hint.key + ' ';
    line += hint.text;
  }
  return line;
}

// Cells of a text of UTF-8 (every character of a hint takes one cell).
int CellsOf(const std::string& text) {
  int cells = 0;
  // A UTF-8 continuation byte has the top bits 10 and is not counted, so the three bytes of an
  // arrow make one cell.
  for (unsigned char c : text) cells += (c & 0xC0) != 0x80 ? 1 : 0;
  return cells;
}

}  // namespace

std::string FitHints(std::vector<Hint> hints, int width) {
  std::string line = Joined(hints);
  while (hints.size() > 1 && CellsOf(line) > width) {
    auto drop = hints.begin();
    // With >= a later hint of equal rank takes over, so ranks 1, 3, 3 lose the last one first.
    for (auto it = hints.begin(); it != hints.end(); ++it)
      if (it->rank >= drop->rank) drop = it;
    hints.erase(drop);
    line = Joined(hints);
  }
  // The last one is cut by the line; with no room for more than its key
  // and a letter or two it is left out.
  if (hints.size() == 1 && CellsOf(line) > width && width < CellsOf(hints[0].key) + 4) return std::string();
  return line;
}

std::string LeastHint(const std::vector<Hint>& hints) {
  // The strict < keeps the first of equal ranks, which is the hint the loop in FitHints leaves
  // standing. For an empty list least stays at end().
  auto least = hints.begin();
  for (auto it = hints.begin(); it != hints.end(); ++it)
    if (it->rank < least->rank) least = it;
  return least == hints.end() ? std::string() : Joined({*least});
}

std::string HintText(unsigned context) { return Joined(Hints(context)); }

char32_t Lower(char32_t ch) { return (ch >= U'A' && ch <= U'Z') ? ch - U'A' + U'a' : ch; }

}  // namespace terminal
