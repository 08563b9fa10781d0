// The key table: each key's request and its hint.
#include "app/toolkit/terminal_keys.h"

namespace terminal {

// Ties each key to a request and to the hint shown for it, in one table read two ways. RequestFor
// searches by key and takes the first match, so rows repeating a key must carry the same request
// and may differ only in hint and contexts. HintText filters by context bits and keeps the row
// order, which is therefore the order on the hint line.
const std::vector<KeyBinding> KEY_BINDINGS = {
    {KeyCode::Tab, Request::NextControl, "Tab", "next", CTX_PANEL | CTX_FIELD | CTX_RING | CTX_SWITCH | CTX_BUTTON | CTX_LIST},
    {KeyCode::BackTab, Request::PrevControl, "S-Tab", "previous", CTX_PANEL | CTX_FIELD | CTX_RING | CTX_SWITCH | CTX_BUTTON | CTX_LIST},
    {KeyCode::Down, Request::Down, "\u2191\u2193", "select", CTX_LIST | CTX_MENU},
    {KeyCode::Up, Request::Up, "", "", 0},
    {KeyCode::Left, Request::Left, "\u2190\u2192", "change", CTX_RING},
    {KeyCode::Left, Request::Left, "\u2190\u2192", "menus", CTX_MENU},
    {KeyCode::Right, Request::Right, "", "", 0},
    {KeyCode::Home, Request::Home, "", "", 0},
    {KeyCode::End, Request::End, "", "", 0},
    {KeyCode::PageUp, Request::PageUp, "", "", 0},
    {KeyCode::PageDown, Request::PageDown, "", "", 0},
    {KeyCode::WheelUp, Request::Up, "", "", 0},
    {KeyCode::WheelDown, Request::Down, "", "", 0},
    {KeyCode::Enter, Request::Commit, "Enter", "accept", CTX_FIELD},
    {KeyCode::Enter, Request::Commit, "Enter", "press", CTX_BUTTON},
    {KeyCode::Enter, Request::Commit, "Enter", "choose", CTX_LIST | CTX_MENU},
    {KeyCode::Char, Request::Toggle, "Space", "toggle", CTX_SWITCH},  // the space bar
    {KeyCode::Escape, Request::Cancel, "Esc", "undo", CTX_EDITING},
    {KeyCode::Escape, Request::Cancel, "Esc", "leave", CTX_MENU},
    {KeyCode::Backspace, Request::Erase, "", "", 0},
    {KeyCode::Delete, Request::EraseForward, "", "", 0},
    {KeyCode::F10, Request::Menu, "F10", "menu", CTX_MENUBAR},
    {KeyCode::Redraw, Request::Redraw, "", "", 0},
};

Request RequestFor(const Key& key) {
  // The table's Char row stands for the plain space bar alone; without this test every letter
  // would become Toggle.
  if (key.code == KeyCode::Char && (key.ch != U' ' || key.alt)) return Request::None;
  for (const KeyBinding& binding : KEY_BINDINGS)
    if (binding.key == key.code) return binding.request;
  return Request::None;
}

std::string HintText(unsigned context) {
  std::string line;
  for (const KeyBinding& binding : KEY_BINDINGS) {
    // Contexts may be combined: CTX_FIELD | CTX_EDITING gives "Tab next  S-Tab previous  Enter
    // accept  Esc undo". Rows without a hint still work as keys.
    if (!(binding.hintIn & context) || binding.hint[0] == '\0') continue;
    if (!line.empty()) line += "  ";
    line += binding.keyName;
    line += ' ';
    line += binding.hint;
  }
  return line;
}

// Folds A to Z only; other characters, accented capitals included, come back unchanged.
char32_t Lower(char32_t ch) { return (ch >= U'A' && ch <= U'Z') ? ch - U'A' + U'a' : ch; }

}  // namespace terminal
