// Keys of the terminal and what they ask for.
//
// Contract
// - The backend reads keys from the terminal and hands them over as Key
//   values; RequestFor maps a key to a Request through one table
//   (KEY_BINDINGS), which also gives the key-hint line its texts, so a key
//   and its hint can never disagree.
// - A character key asks for nothing (None) except the space bar, which
//   toggles; the focused control decides what a character does.
// - Ctrl-C (Interrupt) asks for the panel's way out at once: what is typed
//   into a field is dropped, and it presses the panel's interrupt button
//   (the main panel's Exit) or else its escape button; in a menu and in a
//   dialog it is Esc; while a transfer runs it stops it, as Esc does.
#pragma once

#include <string>
#include <vector>

namespace terminal {

enum class KeyCode {
  None, Char, Tab, BackTab, Up, Down, Left, Right, Home, End, PageUp, PageDown,
  Enter, Escape, Interrupt, Backspace, Delete, F10, Redraw, Mouse, WheelUp, WheelDown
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
  Commit, Toggle, Cancel, Interrupt, Erase, EraseForward, Menu, Redraw
};

// Where a binding applies and where its hint is shown.
enum Context : unsigned {
  CTX_PANEL = 1, CTX_FIELD = 2, CTX_RING = 4, CTX_SWITCH = 8, CTX_BUTTON = 16, CTX_LIST = 32,
  CTX_MENU = 64, CTX_MENUBAR = 128, CTX_EDITING = 256, CTX_CHART = 512, CTX_ALL = 0x3FF
};

struct KeyBinding {
  KeyCode key;
  Request request;
  const char* keyName;  // as shown on the hint line ("" for none)
  const char* hint;     // what it does ("" for no hint)
  unsigned hintIn;      // contexts whose hint line shows it
  int rank = 0;         // 0 matters most: a hint line too long drops the highest ranks first
};

extern const std::vector<KeyBinding> KEY_BINDINGS;

Request RequestFor(const Key& key);

// One hint of the hint line: a key, what it does, and how much it matters
// (0 most; a line too long drops the highest ranks first).
struct Hint {
  std::string key;
  std::string text;
  int rank = 0;
};

// Ranks of the hints that are no binding's.
constexpr int RANK_WAY_OUT = 0;  // Esc and the panel's way out
constexpr int RANK_ENTER = 1;    // Enter on a list: the button it presses

// The hints of the bindings shown in a context, in the hint line's order.
std::vector<Hint> Hints(unsigned context);

// The hints as one line of at most width cells: each "KEY text", two
// spaces between them, in their order; while the line is too long the hint
// of the highest rank goes (the last of equal ranks first).  A single hint
// longer than width is left for the line to cut, or left out when not even
// its key and three letters fit.
std::string FitHints(std::vector<Hint> hints, int width);

// The one hint FitHints keeps when no other fits ("" for none): the first
// of those that matter most.
std::string LeastHint(const std::vector<Hint>& hints);

// The hints of a context as one line, none left out.
std::string HintText(unsigned context);

// The lower-case form of an ASCII letter (hotkeys ignore case); any other
// character is given back as it is.
char32_t Lower(char32_t ch);

}  // namespace terminal
