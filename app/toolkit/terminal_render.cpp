// Panels, controls, the hint line and the too-small notice drawn into cells.
#include "app/toolkit/terminal_render.h"

#include <algorithm>

#include "app/toolkit/terminal_chart.h"

namespace terminal {

using toolkit::Control;
using toolkit::ControlKind;
using toolkit::Panel;

namespace {

// Draws panels, the hint line and the too-small notice into the cells of layers, reading the model
// without changing it. RenderPanel sizes a layer, has RenderControl draw the visible controls
// inside the frame, and puts the frame on top. A field being edited takes its text and cursor from
// FieldEdit instead of the model. The note and the hints share one line: NoteRoom and HintRoom say
// how much room each has, FitNote shortens a note, and HintLayer draws both.
void RenderControl(const Panel& panel, const Control& control, bool focused, const FieldEdit& edit, CellBuffer& cells,
                   int originRow, int originCol, CursorCell& cursor) {
  const ControlPlace cp = PlaceControl(control);
  const bool dim = !control.enabled;
  const Style normal{dim ? Colour::Dim : Colour::Normal, static_cast<uint8_t>(dim ? ATTR_DIM : ATTR_NONE)};
  // Dimming is tested before focus, so a disabled control never gets the focus colours.
  const Style field{dim ? Colour::Dim : (focused ? Colour::Focus : Colour::Field),
                    static_cast<uint8_t>(dim ? ATTR_DIM : (focused ? ATTR_REVERSE | ATTR_BOLD : ATTR_UNDERLINE))};
  const LabelText label = ParseLabel(control.label);
  // The marked letter is drawn a second time over the plain label, so the label has to go first. A
  // dimmed control keeps its letter unmarked.
  auto drawLabel = [&](int row, int col) {
    cells.PutText(originRow + row, originCol + col, label.text, normal);
    if (label.hotkeyCell >= 0 && !dim)
      cells.Put(originRow + row, originCol + col + label.hotkeyCell, label.text[static_cast<size_t>(label.hotkeyCell)],
                Style{Colour::Hotkey, ATTR_BOLD | ATTR_UNDERLINE | ATTR_MARK});
  };
  const int fr = originRow + cp.field.row, fc = originCol + cp.field.col;
  switch (control.kind) {
    case ControlKind::Label:
      // A text set by the program replaces the label and is cut to the field; '&' has its marking
      // role only in the label.
      if (control.text.empty()) drawLabel(control.row, control.col);
      else cells.PutText(fr, fc, control.text, normal, cp.field.width);
      break;
    case ControlKind::Text: case ControlKind::Integer: case ControlKind::Double: {
      drawLabel(control.row, control.col);
      cells.Fill(fr, fc, 1, cp.field.width, field);
      // While the field is edited the model still holds the old value, so the typed text has to
      // come from edit.
      if (edit.On(panel, control)) {
        // Keep the cursor inside the field when the text is longer.
        const int first = std::max(0, edit.cursor - cp.field.width + 1);
        // With a field of 10 cells and the cursor at 12, first is 3 and the cursor lands on the
        // last cell, 9. The min keeps substr from starting past the end of the text, which would
        // throw.
        cells.PutText(fr, fc, std::u32string_view(edit.text).substr(static_cast<size_t>(std::min(first, Cells(edit.text)))),
                      field, cp.field.width);
        cursor = std::make_pair(fr, fc + edit.cursor - first);
      } else {
        cells.PutText(fr, fc, control.kind == ControlKind::Text ? control.text : NumberText(control), field,
                      cp.field.width);
      }
      break;
    }
    case ControlKind::Ring: {
      drawLabel(control.row, control.col);
      cells.Fill(fr, fc, 1, cp.field.width, field);
      cells.Put(fr, fc, U'\u25C2', field);
      cells.Put(fr, fc + cp.field.width - 1, U'\u25B8', field);
      // An intValue that matches no item leaves just the arrows on an empty field. The item gets
      // two cells less than the field so that it cannot cover them.
      if (control.intValue >= 0 && control.intValue < static_cast<int>(control.items.size()))
        cells.PutText(fr, fc + 1, control.items[static_cast<size_t>(control.intValue)].label, field, cp.field.width - 2);
      break;
    }
    case ControlKind::Switch:
      drawLabel(control.row, control.col);
      cells.PutText(fr, fc, std::string_view(control.intValue ? "[x]" : "[ ]"), field);
      break;
    case ControlKind::Button: {
      const Style button{dim ? Colour::Dim : (focused ? Colour::Focus : Colour::Button),
                         static_cast<uint8_t>(dim ? ATTR_DIM : (focused ? ATTR_REVERSE | ATTR_BOLD : ATTR_BOLD))};
      cells.Fill(fr, fc, 1, cp.field.width, button);
      cells.Put(fr, fc, U'[', button);
      cells.Put(fr, fc + cp.field.width - 1, U']', button);
      // PlaceControl makes a button at least two cells wider than its label, so the centred text
      // starts after the '[' and ends before the ']'.
      const int textCol = fc + (cp.field.width - Cells(label.text)) / 2;
      cells.PutText(fr, textCol, label.text, button);
      if (label.hotkeyCell >= 0 && !dim)
        cells.Put(fr, textCol + label.hotkeyCell, label.text[static_cast<size_t>(label.hotkeyCell)],
                  Style{button.colour, static_cast<uint8_t>(button.attr | ATTR_UNDERLINE | ATTR_MARK)});
      break;
    }
    case ControlKind::Progress: {
      drawLabel(control.row, control.col);
      const int percent = std::clamp(control.intValue, 0, 100);
      // Integer division rounds down: 45 percent of 20 cells fills 9. The clamp keeps the bar
      // inside its field, while the number drawn over it is the unclamped value.
      const int filled = percent * cp.field.width / 100;
      cells.Fill(fr, fc, 1, cp.field.width, Style{Colour::Field, ATTR_NONE}, U'\u2591');
      cells.Fill(fr, fc, 1, filled, Style{Colour::Focus, ATTR_NONE}, U'\u2588');
      // The value itself in the middle: a percentage fills the bar, and a
      // count (beyond 100) can still be read.
      const std::string number = std::to_string(control.intValue);
      // The two extra cells are the blanks around the number, which set it off from the bar.
      const int len = std::min(Cells(DisplayText(number)) + 2, cp.field.width);
      cells.PutText(fr, fc + (cp.field.width - len) / 2, " " + number + " ", Style{Colour::Normal, ATTR_BOLD}, len);
      break;
    }
    case ControlKind::List: {
      const Style box{dim ? Colour::Dim : Colour::Field, static_cast<uint8_t>(dim ? ATTR_DIM : ATTR_NONE)};
      cells.Fill(fr, fc, cp.field.height, cp.field.width, box);
      const int top = ListTop(control, cp.field.height);
      // A focused list without a selected item shown (an empty one) shows
      // the focus on its first row.
      const int count = static_cast<int>(control.listItems.size());
      if (focused && !(control.listSelected >= 0 && control.listSelected < count))
        cells.Fill(fr, fc, 1, cp.field.width, Style{Colour::Focus, ATTR_REVERSE});
      for (int i = 0; i < cp.field.height; ++i) {
        const int index = top + i;
        // Rows below the last item keep the box style filled in above.
        if (index >= static_cast<int>(control.listItems.size())) break;
        const bool selected = index == control.listSelected;
        const Style style = selected ? Style{focused ? Colour::Focus : Colour::MenuSelected, ATTR_REVERSE} : box;
        cells.Fill(fr + i, fc, 1, cp.field.width, style);
        cells.PutText(fr + i, fc, control.listItems[static_cast<size_t>(index)], style, cp.field.width);
      }
      break;
    }
    case ControlKind::Chart:
      RenderChart(control, cells, Rect{fr, fc, cp.field.height, cp.field.width}, focused);
      break;
  }
}

}  // namespace

void RenderPanel(const Panel& panel, bool active, const FieldEdit& edit, int screenRows, int screenCols, Layer& layer,
                 CursorCell& cursor) {
  layer.id = LAYER_PANEL + panel.handle;
  layer.place = PanelPlace(panel.layout, screenRows, screenCols);
  CellBuffer& cells = layer.cells;
  cells.Resize(layer.place.height, layer.place.width);
  cells.Fill(0, 0, layer.place.height, layer.place.width, Style{});
  // An inactive panel passes -1 in place of a control number, so that its controls are drawn
  // without the focus.
  const int focus = active ? panel.focus : -1;
  // Stays empty unless a field of this panel is being edited, and then the caller's cursor is left
  // untouched.
  CursorCell inPanel;
  for (const Control& control : panel.layout.controls) {
    if (!control.visible) continue;
    // The origin 1, 1 skips the frame. Focusable is asked as well because panel.focus may still
    // name a control that has since been dimmed.
    RenderControl(panel, control, control.number == focus && Focusable(control), edit, cells, 1, 1, inPanel);
  }
  // The cursor's cell on the screen.
  if (inPanel) cursor = std::make_pair(inPanel->first + layer.place.row, inPanel->second + layer.place.col);
  // The frame last, so a text longer than its place stops at the frame.
  const Style frame{Colour::Frame, static_cast<uint8_t>(active ? ATTR_BOLD : ATTR_DIM)};
  cells.Frame(0, 0, layer.place.height, layer.place.width, frame);
  if (!panel.layout.title.empty()) {
    const std::u32string title = U" " + DisplayText(panel.layout.title) + U" ";
    // The two cells held back are the frame's corners, so a long title is cut before it reaches
    // them. In a panel 20 wide a title of 7 cells starts at column 6.
    const int width = std::min(Cells(title), layer.place.width - 2);
    cells.PutText(0, (layer.place.width - width) / 2, title, frame, width);
  }
}

Layer HintLayer(const std::string& note, const std::string& hints, int rows, int cols, bool alert) {
  Layer hint;
  hint.id = LAYER_HINT;
  hint.place = Rect{rows - 1, 0, 1, cols};
  hint.cells.Resize(1, cols);
  hint.cells.Fill(0, 0, 1, cols, Style{Colour::Hint, ATTR_REVERSE});
  int col = 1;
  if (!note.empty()) {
    const Style style{alert ? Colour::Alert : Colour::Hint, ATTR_BOLD | ATTR_REVERSE};
    // The hints start two cells after the note. HintRoom counts the same margins, so a change to
    // the spacing here has to be made there too.
    col += hint.cells.PutText(0, col, note, style, cols - col - 1) + 2;
  }
  hint.cells.PutText(0, col, hints, Style{Colour::Hint, ATTR_REVERSE}, cols - col - 1);
  return hint;
}

int HintRoom(const std::string& note, int cols) {
  // One cell before the note, two after it, one at the end of the line.
  const int used = 1 + (note.empty() ? 0 : Cells(DisplayText(note)) + 2) + 1;
  // With 80 columns and a note of 5 cells, 1 + 7 + 1 are used and 71 remain for the hints.
  return std::max(cols - used, 0);
}

std::string FitNote(const std::string& note, int width) {
  const std::u32string text = DisplayText(note);
  if (Cells(text) <= width) return note;
  constexpr int ELLIPSIS = 3;
  // At 4 cells or fewer the dots would leave room for one character at most, so the text is simply
  // cut.
  if (width <= ELLIPSIS + 1) return ToUtf8(std::u32string_view(text).substr(0, static_cast<size_t>(std::max(width, 0))));
  // Keeps both ends of the note, the head getting the odd cell: a width of 20 gives 9 + 3 + 8.
  const size_t head = static_cast<size_t>((width - ELLIPSIS + 1) / 2), tail = static_cast<size_t>((width - ELLIPSIS) / 2);
  return ToUtf8(std::u32string_view(text).substr(0, head)) + "..." +
         ToUtf8(std::u32string_view(text).substr(text.size() - tail));
}

int NoteRoom(const std::string& note, const std::string& leastHint, int cols) {
  // One cell before the note, one at the end of the line; two between the
  // note and the hint.
  const int line = std::max(cols - 2, 0);
  // A note that fits the line gets all of it, even if that leaves no room for a hint.
  if (Cells(DisplayText(note)) <= line) return line;
  // The hint may claim at most half the line. With 80 columns and a hint of 8 cells, a long note
  // gets 78 - 10 = 68, and HintRoom then gives exactly 8.
  const int hint = leastHint.empty() ? 0 : std::min(Cells(DisplayText(leastHint)) + 2, line / 2);
  return line - hint;
}

Layer TooSmallNotice(int rows, int cols, int needRows, int needCols) {
  Layer notice;
  notice.id = LAYER_NOTICE;
  notice.place = Rect{0, 0, rows, cols};
  notice.cells.Resize(rows, cols);
  const std::string text = "The window is too small. Please enlarge the window to at least " +
                           std::to_string(needCols) + " x " + std::to_string(needRows) + " (now " +
                           std::to_string(cols) + " x " + std::to_string(rows) + ").";
  // Wrap needs a width of at least 1, even on a screen that reports no columns.
  const auto lines = Wrap(text, std::max(cols, 1));
  for (size_t i = 0; i < lines.size(); ++i) notice.cells.PutText(static_cast<int>(i), 0, lines[i], Style{});
  return notice;
}

}  // namespace terminal
