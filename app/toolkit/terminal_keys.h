// Keys of the terminal and what they ask for.
//
// Contract
// - The backend reads keys from the terminal and hands them over as Key
//   values; RequestFor maps a key to a Request through one table
//   (KEY_BINDINGS), which also gives the key-hint line its texts, so a key
//   and its hint can never disagree.
// - A character key asks for nothing (None) except the space bar, which
//   toggles; the focused control decides what a character does.
#pragma once

#include <string>
#include <vector>

namespace terminal {

enum class KeyCode {
  None, Char, Tab, BackTab, Up, Down, Left, Right, Home, End, PageUp, PageDown,
  Enter, Escape, Backspace, Delete, F10, Redraw, Mouse, WheelUp, WheelDown
};

struct Key {
  KeyCode code = KeyCode::None;
  char32_t ch = 0;        // KeyCode::Char
  bool alt = false;       // Alt (or Esc) held with a character
  int row = 0, col = 0;   // KeyCode::Mouse, WheelUp, WheelDown: screen cell
  bool doubleClick = false;
};

// What a key asks for, independent of the key itself.
enum class Request {
  None, NextControl, PrevControl, Up, Down, Left, Right, Home, End, PageUp, PageDown,
  Commit, Toggle, Cancel, Erase, EraseForward, Menu, Redraw
};

// Where a binding applies and where its hint is shown.
enum Context : unsigned {
  CTX_PANEL = 1, CTX_FIELD = 2, CTX_RING = 4, CTX_SWITCH = 8, CTX_BUTTON = 16, CTX_LIST = 32,
  CTX_MENU = 64, CTX_MENUBAR = 128, CTX_EDITING = 256, CTX_ALL = 0x1FF
};

struct KeyBinding {
  KeyCode key;
  Request request;
  const char* keyName;  // as shown on the hint line ("" for none)
  const char* hint;     // what it does ("" for no hint)
  unsigned hintIn;      // contexts whose hint line shows it
};

extern const std::vector<KeyBinding> KEY_BINDINGS;

Request RequestFor(const Key& key);

// The hints of the bindings shown in a context, as the hint line lists them.
std::string HintText(unsigned context);

// The lower-case form of an ASCII letter (hotkeys ignore case); any other
// character is given back as it is.
char32_t Lower(char32_t ch);

}  // namespace terminal
