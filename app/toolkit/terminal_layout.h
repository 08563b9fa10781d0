// Where things go on the terminal: rectangles, layers, the place of a panel
// and of each control, labels with their marked letter, and wrapped text.
//
// Contract
// - Plain geometry on the toolkit's model; nothing here draws or reads keys.
// - A panel's rows and cols are its outer size, frame included; its controls
//   are placed relative to the first cell inside the frame.
// - The screen is layers of cells stacked in the order given, the first at
//   the bottom; Compose puts them on one buffer (for tests and dumps), the
//   backend gives each layer a curses panel of its own.
#pragma once

#include <string>
#include <vector>

#include "app/toolkit/backend.h"
#include "app/toolkit/terminal_cells.h"

namespace terminal {

// A rectangle on the screen.
struct Rect {
  int row = 0, col = 0, height = 0, width = 0;
  bool Contains(int r, int c) const { return r >= row && r < row + height && c >= col && c < col + width; }
};

// A layer of the screen: its place and its cells.
struct Layer {
  int id = 0;        // stable identity (the backend keeps one curses panel per id)
  Rect place;
  CellBuffer cells;
};

constexpr int LAYER_BACKGROUND = 0;
constexpr int LAYER_PANEL = 100;        // + panel handle
constexpr int LAYER_MENU = 50000;       // the open menu of the bar
constexpr int LAYER_DIALOG = 60000;     // + dialog depth
constexpr int LAYER_MENUBAR = 70000;
constexpr int LAYER_HINT = 70001;
constexpr int LAYER_NOTICE = 80000;

// Puts the layers on one buffer of the screen's size.
void Compose(const std::vector<Layer>& layers, CellBuffer& screen);

// The label as shown: '&' marks the next letter as the label's hotkey and is
// not shown ("&&" shows one '&').  hotkey is the marked letter, 0 if none,
// hotkeyCell its cell in the shown text.
struct LabelText {
  std::u32string text;
  char32_t hotkey = 0;
  int hotkeyCell = -1;
};
LabelText ParseLabel(const std::string& label);

// Where a panel's frame goes on a screen of that size: centred in the rows
// between the menu-bar line and the hint line (a panel taller than that room
// is centred on the whole screen and covers them).
Rect PanelPlace(const toolkit::PanelTemplate& layout, int screenRows, int screenCols);

// The cells of a control relative to the inside of its panel: the whole
// control (label included) and its value field.
struct ControlPlace {
  Rect whole;
  Rect field;
};
ControlPlace PlaceControl(const toolkit::Control& control);

// True for an enabled control that takes the focus (fields, rings,
// switches, buttons, lists, charts that take keys).
bool Focusable(const toolkit::Control& control);
// True for the controls the operator types into (text, integer, double).
bool TextEntry(const toolkit::Control& control);

// Text of a number as a field shows it.
std::string NumberText(const toolkit::Control& control);

// Wraps text into lines of at most width cells, breaking at blanks where it
// can and at line feeds always.
std::vector<std::u32string> Wrap(const std::string& bytes, int width);

// A box of that size centred on the screen (cut to the screen).
Rect Centred(int height, int width, int screenRows, int screenCols);

// The first item shown of a list with that many visible rows, so that the
// selected item is in view.
int ListTop(const toolkit::Control& list, int visible);

// The cells a text of code points takes.
inline int Cells(const std::u32string& text) { return static_cast<int>(text.size()); }

}  // namespace terminal
