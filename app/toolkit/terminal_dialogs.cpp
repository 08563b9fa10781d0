// Message boxes and yes/no questions.
#include "app/toolkit/terminal_dialogs.h"

#include <algorithm>

namespace terminal {

namespace {

// The framed, centred box of a message or a question: the text wrapped to
// the screen, at least minWidth wide, with two rows below it for buttons.
void RenderTextBox(const std::string& text, int minWidth, CellBuffer& cells, Rect& place, int screenRows,
                          int screenCols) {
  // The frame and padding take four columns and two more stay free: 80 columns allow 66 cells of
  // text in a box 70 wide, 60 columns allow 54 in a box 58 wide.
  const int maxText = std::min(66, screenCols - 6);
  auto lines = Wrap(text, maxText);
  int width = minWidth;
  for (const auto& line : lines) width = std::max(width, Cells(line));
  // With n lines the text fills rows 1 to n, row n + 1 stays blank, the buttons go on row n + 2
  // (height - 2) and the frame closes on row n + 3.
  place = Centred(static_cast<int>(lines.size()) + 4, width + 4, screenRows, screenCols);
  cells.Resize(place.height, place.width);
  const Style body{Colour::Alert, ATTR_NONE};
  cells.Fill(0, 0, place.height, place.width, body);
  cells.Frame(0, 0, place.height, place.width, Style{Colour::Alert, ATTR_BOLD});
  for (size_t i = 0; i < lines.size(); ++i) cells.PutText(1 + static_cast<int>(i), 2, lines[i], body, place.width - 4);
}

}  // namespace

void MessageDialog::Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) {
  RenderTextBox(text_, 10, cells, place, screenRows, screenCols);
  button_ = {place.height - 2, (place.width - 6) / 2, 1, 6};
  cells.PutText(button_.row, button_.col, std::string_view("[ OK ]"), Style{Colour::Focus, ATTR_REVERSE | ATTR_BOLD});
}

bool MessageDialog::HandleKey(const Key& key, const Rect& place) {
  // The button's place is relative to the dialog, so the click is shifted by the dialog's corner
  // first; a click elsewhere leaves the message open.
  if (key.code == KeyCode::Mouse)
    return button_.Contains(key.row - place.row, key.col - place.col);
  return key.code == KeyCode::Enter || key.code == KeyCode::Escape ||
         (key.code == KeyCode::Char && key.ch == U' ');
}

void ConfirmDialog::Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) {
  RenderTextBox(text_, 20, cells, place, screenRows, screenCols);
  const int row = place.height - 2, mid = place.width / 2;
  // At the minimum width of 24, mid is 12: Yes covers columns 3 to 9 and No 14 to 19, both inside
  // the frame.
  yesButton_ = {row, mid - 9, 1, 7};
  noButton_ = {row, mid + 2, 1, 6};
  const Style on{Colour::Focus, ATTR_REVERSE | ATTR_BOLD}, off{Colour::Button, ATTR_NONE};
  cells.PutText(row, yesButton_.col, std::string_view("[ Yes ]"), selectedYes_ ? on : off);
  // The hotkey letter sits two cells in, after "[ ", and must be drawn after the label, which
  // would otherwise overwrite its underline.
  cells.Put(row, yesButton_.col + 2, U'Y', Style{selectedYes_ ? Colour::Focus : Colour::Hotkey, static_cast<uint8_t>((selectedYes_ ? on.attr : 0) | ATTR_UNDERLINE | ATTR_MARK)});
  cells.PutText(row, noButton_.col, std::string_view("[ No ]"), selectedYes_ ? off : on);
  cells.Put(row, noButton_.col + 2, U'N', Style{selectedYes_ ? Colour::Hotkey : Colour::Focus, static_cast<uint8_t>((selectedYes_ ? 0 : on.attr) | ATTR_UNDERLINE | ATTR_MARK)});
}

bool ConfirmDialog::HandleKey(const Key& key, const Rect& place) {
  switch (key.code) {
    case KeyCode::Left: case KeyCode::Right: case KeyCode::Tab: case KeyCode::BackTab:
      // With only two buttons, a move in either direction is the same flip.
      selectedYes_ = !selectedYes_;
      return false;
    case KeyCode::Enter:
      yes_ = selectedYes_;
      return true;
    case KeyCode::Escape:
      // yes_ starts true, so Esc has to clear it or the caller would read a yes.
      yes_ = false;
      return true;
    case KeyCode::Char:
      // Y and N answer at once, whichever button is highlighted; Space takes the highlighted one.
      if (Lower(key.ch) == U'y') { yes_ = true; return true; }
      if (Lower(key.ch) == U'n') { yes_ = false; return true; }
      if (key.ch == U' ') { yes_ = selectedYes_; return true; }
      return false;
    case KeyCode::Mouse: {
      const int r = key.row - place.row, c = key.col - place.col;
      if (yesButton_.Contains(r, c)) { yes_ = true; return true; }
      if (noButton_.Contains(r, c)) { yes_ = false; return true; }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace terminal
