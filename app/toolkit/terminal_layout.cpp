// Geometry of panels, controls, labels and wrapped text.
#include "app/toolkit/terminal_layout.h"

#include "app/toolkit/entry.h"

#include <algorithm>

namespace terminal {

using toolkit::Control;
using toolkit::ControlKind;

// Works out where panels, controls, labels and wrapped lines go from the model and the screen
// size, and keeps no state between calls. Text goes through DisplayText before it is measured, so
// widths count cells and not bytes. PlaceControl measures labels with ParseLabel, so a '&' mark
// takes no room. Compose copies the layers in order, so a later one overwrites the cells of an
// earlier one.
void Compose(const std::vector<Layer>& layers, CellBuffer& screen) {
  screen.Clear();
  for (const Layer& layer : layers)
    for (int r = 0; r < layer.cells.Rows(); ++r)
      for (int c = 0; c < layer.cells.Cols(); ++c) {
        const Cell& cell = layer.cells.At(r, c);
        screen.Put(layer.place.row + r, layer.place.col + c, cell.ch, Style{cell.colour, cell.attr});
      }
}

LabelText ParseLabel(const std::string& label) {
  LabelText out;
  const std::u32string text = DisplayText(label);
  for (size_t i = 0; i < text.size(); ++i) {
    // A '&' at the very end has nothing to mark and is shown as it is.
    if (text[i] == U'&' && i + 1 < text.size()) {
      ++i;
      // Only the first marked letter becomes the hotkey, though later marks are removed too. In
      // "Save &As" it is 'A' at cell 5, the length of the text before the letter is added.
      if (text[i] != U'&' && out.hotkey == 0) {
        out.hotkey = text[i];
        out.hotkeyCell = static_cast<int>(out.text.size());
      }
    }
    out.text.push_back(text[i]);
  }
  return out;
}

Rect PanelPlace(const toolkit::PanelTemplate& layout, int screenRows, int screenCols) {
  // The top and bottom rows are left to the menu bar and the hint line. On 24 rows the area has
  // 22, so a panel of 10 rows starts at 1 + (22 - 10) / 2 = 7.
  const int areaTop = 1, areaHeight = std::max(0, screenRows - 2);
  Rect r;
  r.height = std::max<int>(layout.rows, 3);
  r.width = std::max<int>(layout.cols, 10);
  // A panel taller than the room between the two lines covers them.
  r.row = r.height <= areaHeight ? areaTop + (areaHeight - r.height) / 2 : std::max(0, (screenRows - r.height) / 2);
  r.col = std::max(0, (screenCols - r.width) / 2);
  return r;
}

bool Focusable(const Control& control) {
  if (!toolkit::Usable(control)) return false;
  switch (control.kind) {
    case ControlKind::Text: case ControlKind::Integer: case ControlKind::Double:
    case ControlKind::Ring: case ControlKind::Switch: case ControlKind::Button:
    case ControlKind::List:
      return true;
    case ControlKind::Chart:
      return control.takesKeys;
    default:
      return false;
  }
}

bool TextEntry(const Control& control) {
  return control.kind == ControlKind::Text || control.kind == ControlKind::Integer ||
         control.kind == ControlKind::Double;
}

std::string NumberText(const Control& control) {
  if (control.kind == ControlKind::Double) return toolkit::ShortestText(control.doubleValue);
  return std::to_string(control.intValue);
}

ControlPlace PlaceControl(const Control& control) {
  const int labelLen = Cells(ParseLabel(control.label).text);
  const int width = std::max<int>(control.width, 1);
  const int row = control.row, col = control.col;
  ControlPlace p;
  switch (control.kind) {
    case ControlKind::Label: {
      // A label keeps to its width, whatever text the program puts in it.
      const int len = control.text.empty() ? labelLen : Cells(DisplayText(control.text));
      p.field = {row, col, 1, control.width > 0 ? static_cast<int>(control.width) : std::max(len, 1)};
      break;
    }
    case ControlKind::Text: case ControlKind::Integer: case ControlKind::Double:
    case ControlKind::Progress: case ControlKind::Ring: case ControlKind::Switch: {
      // The label, one blank, then the value field.
      int fieldWidth = width;
      if (control.kind == ControlKind::Switch) fieldWidth = 3;
      // A ring without a width of its own fits its longest item plus the two arrows, so its size
      // does not change with the choice.
      if (control.kind == ControlKind::Ring && control.width <= 0) {
        int longest = 0;
        for (const auto& item : control.items) longest = std::max(longest, Cells(DisplayText(item.label)));
        fieldWidth = longest + 2;
      }
      // A label of 4 cells at column 2 puts the field at column 7; with a field of 10 cells the
      // whole is 15 wide.
      const int fieldCol = labelLen > 0 ? col + labelLen + 1 : col;
      p.field = {row, fieldCol, 1, std::max(fieldWidth, control.kind == ControlKind::Ring ? 3 : 1)};
      p.whole = {row, col, 1, fieldCol - col + p.field.width};
      return p;
    }
    case ControlKind::Button:
      p.field = {row, col, 1, std::max({static_cast<int>(control.width), labelLen + 2, 3})};
      break;
    case ControlKind::List: case ControlKind::Chart:
      p.field = {row, col, std::max<int>(control.height, 1), width};
      break;
  }
  p.whole = p.field;
  return p;
}

std::vector<std::u32string> Wrap(const std::string& bytes, int width) {
  std::vector<std::u32string> lines;
  std::string current;
  std::vector<std::string> paragraphs;
  for (char c : bytes) {
    if (c == '\n') {
      paragraphs.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  // Empty text still gives one line. Line feeds at the end add none, while empty lines in between
  // are kept.
  if (!current.empty() || paragraphs.empty()) paragraphs.push_back(current);
  while (paragraphs.size() > 1 && paragraphs.back().empty()) paragraphs.pop_back();
  for (const std::string& paragraph : paragraphs) {
    std::u32string text = DisplayText(paragraph);
    // width must be at least 1, since each pass has to take something off text for the loop to
    // end.
    while (Cells(text) > width) {
      // text[width] exists because text is longer than width, and a blank there gives a full line.
      // Only the second half is searched, and without a blank in it the word is cut. With width 8,
      // "abcde fghij" is cut at 5.
      int cut = width;
      for (int k = width; k > width / 2; --k)
        if (text[static_cast<size_t>(k)] == U' ') {
          cut = k;
          break;
        }
      lines.push_back(text.substr(0, static_cast<size_t>(cut)));
      text.erase(0, static_cast<size_t>(cut));
      if (!text.empty() && text[0] == U' ') text.erase(0, 1);
    }
    lines.push_back(text);
  }
  return lines;
}

Rect Centred(int height, int width, int screenRows, int screenCols) {
  Rect r;
  r.height = std::min(height, screenRows);
  r.width = std::min(width, screenCols);
  r.row = std::max(0, (screenRows - r.height) / 2);
  r.col = std::max(0, (screenCols - r.width) / 2);
  return r;
}

int ListTop(const Control& list, int visible) {
  if (visible <= 0) return 0;
  const int selected = std::max(0, list.listSelected);
  // The selection alone decides, as no scroll position is kept. With 5 rows visible, item 7 gives
  // 3 and sits on the last row, and item 2 gives 0.
  return std::max(0, selected - visible + 1);
}

}  // namespace terminal
