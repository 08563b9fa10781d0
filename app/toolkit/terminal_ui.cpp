#include "terminal_ui.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "toolkit.h"

namespace terminal {

using toolkit::Control;
using toolkit::ControlKind;
using toolkit::Panel;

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
    {KeyCode::Escape, Request::Cancel, "Esc", "undo", CTX_FIELD},
    {KeyCode::Escape, Request::Cancel, "Esc", "leave", CTX_MENU},
    {KeyCode::Backspace, Request::Erase, "", "", 0},
    {KeyCode::Delete, Request::EraseForward, "", "", 0},
    {KeyCode::F10, Request::Menu, "F10", "menu", CTX_MENUBAR},
    {KeyCode::Redraw, Request::Redraw, "", "", 0},
};

Request RequestFor(const Key& key) {
  if (key.code == KeyCode::Char && (key.ch != U' ' || key.alt)) return Request::None;
  for (const KeyBinding& binding : KEY_BINDINGS)
    if (binding.key == key.code) return binding.request;
  return Request::None;
}

LabelText ParseLabel(const std::string& label) {
  LabelText out;
  const std::u32string text = DisplayText(label);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != U'&' && out.hotkey == 0) {
        out.hotkey = text[i];
        out.hotkeyCell = static_cast<int>(out.text.size());
      }
    }
    out.text.push_back(text[i]);
  }
  return out;
}

namespace {

char32_t Lower(char32_t ch) { return (ch >= U'A' && ch <= U'Z') ? ch - U'A' + U'a' : ch; }

std::string ToUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t ch : text) AppendUtf8(out, ch);
  return out;
}

int Len(const std::u32string& text) { return static_cast<int>(text.size()); }

std::string ShortDouble(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer, result.ptr);
}

bool TextEntry(const Control& control) {
  return control.kind == ControlKind::Text || control.kind == ControlKind::Integer ||
         control.kind == ControlKind::Double;
}

// Wraps text into lines of at most width cells, breaking at blanks where it
// can and at line feeds always.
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
  if (!current.empty() || paragraphs.empty()) paragraphs.push_back(current);
  while (paragraphs.size() > 1 && paragraphs.back().empty()) paragraphs.pop_back();
  for (const std::string& paragraph : paragraphs) {
    std::u32string text = DisplayText(paragraph);
    while (Len(text) > width) {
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
  return std::max(0, selected - visible + 1);
}

}  // namespace

void Compose(const std::vector<Layer>& layers, CellBuffer& screen) {
  screen.Clear();
  for (const Layer& layer : layers)
    for (int r = 0; r < layer.cells.Rows(); ++r)
      for (int c = 0; c < layer.cells.Cols(); ++c) {
        const Cell& cell = layer.cells.At(r, c);
        screen.Put(layer.place.row + r, layer.place.col + c, cell.ch, Style{cell.colour, cell.attr});
      }
}

Rect PanelPlace(const toolkit::PanelTemplate& layout, int screenRows, int screenCols) {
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
  if (!control.enabled) return false;
  switch (control.kind) {
    case ControlKind::Text: case ControlKind::Integer: case ControlKind::Double:
    case ControlKind::Ring: case ControlKind::Switch: case ControlKind::Button:
    case ControlKind::List:
      return true;
    default:
      return false;
  }
}

std::string NumberText(const Control& control) {
  if (control.kind == ControlKind::Double) return ShortDouble(control.doubleValue);
  return std::to_string(control.intValue);
}

ControlPlace PlaceControl(const Control& control) {
  const int labelLen = Len(ParseLabel(control.label).text);
  const int width = std::max<int>(control.width, 1);
  const int row = control.row, col = control.col;
  ControlPlace p;
  switch (control.kind) {
    case ControlKind::Label: {
      // A label keeps to its width, whatever text the program puts in it.
      const int len = control.text.empty() ? labelLen : Len(DisplayText(control.text));
      p.field = {row, col, 1, control.width > 0 ? static_cast<int>(control.width) : std::max(len, 1)};
      break;
    }
    case ControlKind::Text: case ControlKind::Integer: case ControlKind::Double:
    case ControlKind::Progress: case ControlKind::Ring: case ControlKind::Switch: {
      // The label, one blank, then the value field.
      int fieldWidth = width;
      if (control.kind == ControlKind::Switch) fieldWidth = 3;
      if (control.kind == ControlKind::Ring && control.width <= 0) {
        int longest = 0;
        for (const auto& item : control.items) longest = std::max(longest, Len(DisplayText(item.label)));
        fieldWidth = longest + 2;
      }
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

// ---------------------------------------------------------------- the chart

namespace {

void SetDot(std::vector<uint8_t>& bits, std::vector<int>& colour, int dotsW, int dotsH, int x, int y,
            int trace) {
  if (x < 0 || y < 0 || x >= dotsW || y >= dotsH) return;
  static const uint8_t DOT[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  const int cellsW = dotsW / 2;
  const size_t cell = static_cast<size_t>(y / 4) * static_cast<size_t>(cellsW) + static_cast<size_t>(x / 2);
  bits[cell] |= DOT[y % 4][x % 2];
  colour[cell] = trace;
}

}  // namespace

void DrawChart(const Control& chart, CellBuffer& cells, Rect area) {
  if (area.width <= 0 || area.height <= 0) return;
  const int dotsW = area.width * 2, dotsH = area.height * 4;
  std::vector<uint8_t> bits(static_cast<size_t>(area.width * area.height), 0);
  std::vector<int> colour(bits.size(), 0);
  const double span = chart.xMax - chart.xMin;
  const double denom = span >= 1 ? span : dotsW - 1;
  // The newest points that fit the x range; the comparison stays in doubles
  // so that any range the program sets is safe.
  const size_t count = chart.chartPoints.size();
  const size_t first = denom + 1 >= static_cast<double>(count) ? 0 : count - static_cast<size_t>(denom + 1);
  const double yRange = chart.yMax - chart.yMin;
  if (!(yRange > 0) || !std::isfinite(yRange)) return;

  auto xDot = [&](size_t j) { return static_cast<int>(std::lround(static_cast<double>(j) * (dotsW - 1) / denom)); };
  auto yDot = [&](double v) {
    double frac = (v - chart.yMin) / yRange;
    frac = std::clamp(frac, 0.0, 1.0);
    return static_cast<int>(std::lround((1.0 - frac) * (dotsH - 1)));
  };
  for (int trace = 0; trace < 8; ++trace) {
    bool havePrevious = false;
    int px = 0, py = 0;
    for (size_t i = first; i < count; ++i) {
      const auto& point = chart.chartPoints[i];
      if (static_cast<size_t>(trace) >= point.size() || !std::isfinite(point[static_cast<size_t>(trace)])) {
        havePrevious = false;
        continue;
      }
      const int x = xDot(i - first), y = yDot(point[static_cast<size_t>(trace)]);
      if (!havePrevious) {
        SetDot(bits, colour, dotsW, dotsH, x, y, trace);
      } else {
        // A line from the previous point, so steep changes stay visible.
        int x0 = px, y0 = py;
        const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
        const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
        int err = dx + dy;
        for (;;) {
          SetDot(bits, colour, dotsW, dotsH, x0, y0, trace);
          if (x0 == x && y0 == y) break;
          const int e2 = 2 * err;
          if (e2 >= dy) { err += dy; x0 += sx; }
          if (e2 <= dx) { err += dx; y0 += sy; }
        }
      }
      havePrevious = true;
      px = x;
      py = y;
    }
  }
  for (int r = 0; r < area.height; ++r)
    for (int c = 0; c < area.width; ++c) {
      const size_t cell = static_cast<size_t>(r * area.width + c);
      if (bits[cell] == 0) continue;
      const auto trace = static_cast<Colour>(static_cast<int>(Colour::Trace1) + colour[cell]);
      cells.Put(area.row + r, area.col + c, static_cast<char32_t>(0x2800 + bits[cell]), Style{trace, ATTR_NONE});
    }
}

// ---------------------------------------------------------------- dialogs

// The framed, centred box of a message or a question: the text wrapped to
// the screen, at least minWidth wide, with two rows below it for buttons.
static void RenderTextBox(const std::string& text, int minWidth, CellBuffer& cells, Rect& place, int screenRows,
                          int screenCols) {
  const int maxText = std::min(66, screenCols - 6);
  auto lines = Wrap(text, maxText);
  int width = minWidth;
  for (const auto& line : lines) width = std::max(width, Len(line));
  place = Centred(static_cast<int>(lines.size()) + 4, width + 4, screenRows, screenCols);
  cells.Resize(place.height, place.width);
  const Style body{Colour::Alert, ATTR_NONE};
  cells.Fill(0, 0, place.height, place.width, body);
  cells.Frame(0, 0, place.height, place.width, Style{Colour::Alert, ATTR_BOLD});
  for (size_t i = 0; i < lines.size(); ++i) cells.PutText(1 + static_cast<int>(i), 2, lines[i], body, place.width - 4);
}

void MessageDialog::Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) {
  RenderTextBox(text_, 10, cells, place, screenRows, screenCols);
  button_ = {place.height - 2, (place.width - 6) / 2, 1, 6};
  cells.PutText(button_.row, button_.col, std::string_view("[ OK ]"), Style{Colour::Focus, ATTR_REVERSE | ATTR_BOLD});
}

bool MessageDialog::HandleKey(const Key& key, const Rect& place) {
  if (key.code == KeyCode::Mouse)
    return button_.Contains(key.row - place.row, key.col - place.col);
  return key.code == KeyCode::Enter || key.code == KeyCode::Escape ||
         (key.code == KeyCode::Char && key.ch == U' ');
}

void ConfirmDialog::Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) {
  RenderTextBox(text_, 20, cells, place, screenRows, screenCols);
  const int row = place.height - 2, mid = place.width / 2;
  yesButton_ = {row, mid - 9, 1, 7};
  noButton_ = {row, mid + 2, 1, 6};
  const Style on{Colour::Focus, ATTR_REVERSE | ATTR_BOLD}, off{Colour::Button, ATTR_NONE};
  cells.PutText(row, yesButton_.col, std::string_view("[ Yes ]"), selectedYes_ ? on : off);
  cells.Put(row, yesButton_.col + 2, U'Y', Style{selectedYes_ ? Colour::Focus : Colour::Hotkey, static_cast<uint8_t>((selectedYes_ ? on.attr : 0) | ATTR_UNDERLINE)});
  cells.PutText(row, noButton_.col, std::string_view("[ No ]"), selectedYes_ ? off : on);
  cells.Put(row, noButton_.col + 2, U'N', Style{selectedYes_ ? Colour::Hotkey : Colour::Focus, static_cast<uint8_t>((selectedYes_ ? 0 : on.attr) | ATTR_UNDERLINE)});
}

bool ConfirmDialog::HandleKey(const Key& key, const Rect& place) {
  switch (key.code) {
    case KeyCode::Left: case KeyCode::Right: case KeyCode::Tab: case KeyCode::BackTab:
      selectedYes_ = !selectedYes_;
      return false;
    case KeyCode::Enter:
      yes_ = selectedYes_;
      return true;
    case KeyCode::Escape:
      yes_ = false;
      return true;
    case KeyCode::Char:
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

// ---------------------------------------------------------------- the Ui

void Ui::Resize(int rows, int cols) {
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
}

std::string Ui::EditText() const { return ToUtf8(edit_.text); }

Panel* Ui::KeyPanel(bool scopePopup) {
  if (scopePopup) {
    if (model_.popupStack.empty()) return nullptr;
    return model_.Get(model_.popupStack.back());
  }
  return model_.Active();
}

std::vector<Control*> Ui::FocusOrder(Panel& panel) {
  std::vector<Control*> order;
  for (Control& control : panel.layout.controls)
    if (Focusable(control)) order.push_back(&control);
  std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
    return a->row != b->row ? a->row < b->row : a->col < b->col;
  });
  return order;
}

Control* Ui::FocusedControl(Panel& panel) {
  Control* control = panel.Find(panel.focus);
  if (control && Focusable(*control)) return control;
  auto order = FocusOrder(panel);
  if (order.empty()) return nullptr;
  // The focus was on a control that is now dimmed (or nowhere): the next
  // enabled one in reading order takes it.
  Control* next = order.front();
  if (control)
    for (Control* c : order)
      if (c->row > control->row || (c->row == control->row && c->col > control->col)) {
        next = c;
        break;
      }
  panel.focus = next->number;
  return next;
}

void Ui::Send(const Panel& panel, const Control& control) {
  events_.push_back(toolkit::Event{panel.handle, control.number});
}

void Ui::StartEdit(Panel& panel, Control& control, bool replace) {
  edit_ = Edit{};
  edit_.active = true;
  edit_.panel = panel.handle;
  edit_.control = control.number;
  if (!replace) {
    edit_.text = DisplayText(control.kind == ControlKind::Text ? control.text : NumberText(control));
    edit_.cursor = Len(edit_.text);
  } else {
    edit_.changed = true;
  }
}

bool Ui::CommitField(Panel& panel, Control& control) {
  if (!edit_.active || edit_.panel != panel.handle || edit_.control != control.number) return true;
  if (!edit_.changed) {
    edit_ = Edit{};
    return true;
  }
  const std::string text = ToUtf8(edit_.text);
  // A refused value: the note says why, the field shows the kept value again
  // and the focus stays on it.
  auto refuse = [&](const char* why) {
    note_ = why;
    bell_ = true;
    edit_ = Edit{};
    return false;
  };
  if (control.kind == ControlKind::Text) {
    control.text = text;
  } else {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    if (control.kind == ControlKind::Integer) {
      const long value = std::strtol(begin, &end, 10);
      if (end == begin || *end != '\0') return refuse("Type a whole number");
      // The program keeps its integers in 16 bits; a larger value would
      // arrive changed, so it is refused here.
      if (errno == ERANGE || value < INT16_MIN || value > INT16_MAX) return refuse("Number out of range");
      control.intValue = static_cast<int>(value);
    } else {
      const double value = std::strtod(begin, &end);
      if (end == begin || *end != '\0' || !std::isfinite(value)) return refuse("Type a number");
      control.doubleValue = value;
    }
  }
  edit_ = Edit{};
  return true;
}

bool Ui::LeaveField(Panel&) {
  if (!edit_.active) return true;
  Panel* editPanel = model_.Get(edit_.panel);
  Control* control = editPanel ? editPanel->Find(edit_.control) : nullptr;
  if (!control) {
    edit_ = Edit{};
    return true;
  }
  const bool changed = edit_.changed;
  if (!CommitField(*editPanel, *control)) return false;
  if (changed) Send(*editPanel, *control);
  return true;
}

bool Ui::SetFocus(Panel& panel, Control& control) {
  if (edit_.active && !(edit_.panel == panel.handle && edit_.control == control.number))
    if (!LeaveField(panel)) return false;
  panel.focus = control.number;
  return true;
}

void Ui::MoveFocus(Panel& panel, int step) {
  auto order = FocusOrder(panel);
  if (order.empty()) return;
  Control* current = FocusedControl(panel);
  int index = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == current) index = static_cast<int>(i);
  const int n = static_cast<int>(order.size());
  index = ((index + step) % n + n) % n;
  SetFocus(panel, *order[static_cast<size_t>(index)]);
}

Ui::Outcome Ui::FieldRequest(Panel& panel, Control& control, Request request, const Key& key) {
  const bool mine = edit_.active && edit_.panel == panel.handle && edit_.control == control.number;
  if (key.code == KeyCode::Char && !key.alt) {
    const char32_t ch = key.ch;
    if (ch < 0x20 || ch == 0x7F) return Outcome::Handled;
    bool allowed = true;
    if (control.kind == ControlKind::Integer) allowed = (ch >= U'0' && ch <= U'9') || ch == U'-' || ch == U'+';
    if (control.kind == ControlKind::Double)
      allowed = (ch >= U'0' && ch <= U'9') || ch == U'-' || ch == U'+' || ch == U'.' || ch == U'e' || ch == U'E';
    if (!allowed || DisplayText(ToUtf8(std::u32string(1, ch))) != std::u32string(1, ch)) {
      bell_ = true;
      return Outcome::Handled;
    }
    if (!mine) StartEdit(panel, control, true);
    const int limit = control.width > 0 ? control.width : 255;
    if (Len(edit_.text) >= limit) {
      bell_ = true;
      return Outcome::Handled;
    }
    edit_.text.insert(static_cast<size_t>(edit_.cursor), 1, ch);
    ++edit_.cursor;
    edit_.changed = true;
    return Outcome::Handled;
  }
  switch (request) {
    case Request::Left: case Request::Right: case Request::Home: case Request::End:
      if (!mine) StartEdit(panel, control, false);
      if (request == Request::Left) edit_.cursor = std::max(0, edit_.cursor - 1);
      if (request == Request::Right) edit_.cursor = std::min(Len(edit_.text), edit_.cursor + 1);
      if (request == Request::Home) edit_.cursor = 0;
      if (request == Request::End) edit_.cursor = Len(edit_.text);
      return Outcome::Handled;
    case Request::Erase:
      if (!mine) StartEdit(panel, control, false);
      if (edit_.cursor > 0) {
        edit_.text.erase(static_cast<size_t>(edit_.cursor - 1), 1);
        --edit_.cursor;
        edit_.changed = true;
      }
      return Outcome::Handled;
    case Request::EraseForward:
      if (!mine) StartEdit(panel, control, false);
      if (edit_.cursor < Len(edit_.text)) {
        edit_.text.erase(static_cast<size_t>(edit_.cursor), 1);
        edit_.changed = true;
      }
      return Outcome::Handled;
    case Request::Commit:
      if (CommitField(panel, control)) Send(panel, control);
      return Outcome::Handled;
    case Request::Cancel:
      if (mine) edit_ = Edit{};
      return Outcome::Handled;
    default:
      return Outcome::Unhandled;
  }
}

Ui::Outcome Ui::ControlRequest(Panel& panel, Control& control, Request request, const Key& key) {
  switch (control.kind) {
    case ControlKind::Text: case ControlKind::Integer: case ControlKind::Double:
      return FieldRequest(panel, control, request, key);
    case ControlKind::Ring: {
      const int last = static_cast<int>(control.items.size()) - 1;
      if (request == Request::Left || request == Request::Right) {
        const int next = control.intValue + (request == Request::Left ? -1 : 1);
        if (next >= 0 && next <= last) {
          control.intValue = next;
          Send(panel, control);
        }
        return Outcome::Handled;
      }
      if (request == Request::Commit) {
        Send(panel, control);
        return Outcome::Handled;
      }
      return Outcome::Unhandled;
    }
    case ControlKind::Switch:
      if (request == Request::Toggle || request == Request::Commit) {
        control.intValue = control.intValue ? 0 : 1;
        Send(panel, control);
        return Outcome::Handled;
      }
      return Outcome::Unhandled;
    case ControlKind::Button:
      if (request == Request::Toggle || request == Request::Commit) {
        Send(panel, control);
        return Outcome::Handled;
      }
      return Outcome::Unhandled;
    case ControlKind::List: {
      const int count = static_cast<int>(control.listItems.size());
      const int page = std::max(1, static_cast<int>(control.height) - 1);
      int selected = control.listSelected;
      switch (request) {
        case Request::Up: selected -= 1; break;
        case Request::Down: selected += 1; break;
        case Request::PageUp: selected -= page; break;
        case Request::PageDown: selected += page; break;
        case Request::Home: selected = 0; break;
        case Request::End: selected = count - 1; break;
        case Request::Commit:
          if (count > 0) Send(panel, control);
          return Outcome::Handled;
        default:
          return Outcome::Unhandled;
      }
      if (count > 0) control.listSelected = std::clamp(selected, 0, count - 1);
      return Outcome::Handled;
    }
    default:
      return Outcome::Unhandled;
  }
}

bool Ui::Hotkey(Panel& panel, char32_t letter) {
  letter = Lower(letter);
  auto& controls = panel.layout.controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    Control& control = controls[i];
    if (!control.enabled) continue;
    const LabelText label = ParseLabel(control.label);
    if (label.hotkey == 0 || Lower(label.hotkey) != letter) continue;
    if (Focusable(control)) return SetFocus(panel, control);
    if (control.kind == ControlKind::Label) {
      // A label names the control that follows it.
      for (size_t k = i + 1; k < controls.size(); ++k)
        if (Focusable(controls[k])) return SetFocus(panel, controls[k]);
    }
  }
  return false;
}

void Ui::HandleKey(const Key& key, bool scopePopup) {
  scopePopup_ = scopePopup;
  note_.clear();
  if (TooSmall()) return;
  if (key.code == KeyCode::Mouse) {
    Click(key, scopePopup);
    return;
  }
  if (menu_.open) {
    MenuKey(key);
    return;
  }
  const Request request = RequestFor(key);
  if (request == Request::Redraw) {
    redraw_ = true;
    return;
  }
  Panel* panel = KeyPanel(scopePopup);
  if (request == Request::Menu) {
    if (model_.menuBar && !scopePopup && model_.popupStack.empty()) {
      if (panel && !LeaveField(*panel)) return;
      MenuOpen(0);
    }
    return;
  }
  if (!panel) return;
  if (key.code == KeyCode::Char && key.alt) {
    if (!Hotkey(*panel, key.ch)) bell_ = true;
    return;
  }
  Control* control = FocusedControl(*panel);
  if (control && ControlRequest(*panel, *control, request, key) == Outcome::Handled) return;
  if (key.code == KeyCode::Char && !(control && TextEntry(*control))) {
    Hotkey(*panel, key.ch);
    return;
  }
  switch (request) {
    case Request::NextControl: case Request::Down: MoveFocus(*panel, +1); break;
    case Request::PrevControl: case Request::Up: MoveFocus(*panel, -1); break;
    default: break;
  }
}

std::optional<toolkit::Event> Ui::TakeEvent(bool scopePopup) {
  while (!events_.empty()) {
    const toolkit::Event event = events_.front();
    events_.pop_front();
    if (event.panel == MENU_BAR_PANEL) {
      if (!scopePopup && model_.menuBar && model_.MenuNumberUsable(event.control)) return event;
      continue;
    }
    const Panel* panel = model_.Get(event.panel);
    if (!panel || !panel->Find(event.control)) continue;
    if (scopePopup && (model_.popupStack.empty() || model_.popupStack.back() != event.panel)) continue;
    if (!scopePopup && !panel->shown && !panel->popup) continue;
    return event;
  }
  return std::nullopt;
}

void Ui::ControlChanged(const Panel& panel, const Control& control) {
  if (edit_.active && edit_.panel == panel.handle && edit_.control == control.number && !edit_.changed)
    edit_ = Edit{};
}

void Ui::FocusSet(const Panel& panel) {
  if (edit_.active && edit_.panel == panel.handle && edit_.control != panel.focus) edit_ = Edit{};
}

void Ui::PanelGone(const Panel& panel) {
  if (edit_.panel == panel.handle) edit_ = Edit{};
  // Its handle may be given to the next panel opened: its events go with it.
  std::erase_if(events_, [&](const toolkit::Event& e) { return e.panel == panel.handle; });
}

void Ui::MenuBarChanged() {
  menu_ = MenuState{};  // a bar opened, closed or replaced starts closed
}

bool Ui::DialogKey(const Key& key) {
  note_.clear();
  if (dialogs_.empty()) return true;
  if (TooSmall()) return false;
  const Rect place = dialogPlaces_.size() >= dialogs_.size() ? dialogPlaces_[dialogs_.size() - 1] : Rect{};
  return dialogs_.back()->HandleKey(key, place);
}

// ---------------------------------------------------------------- menu bar

bool Ui::ItemUsable(int menu, int item) const {
  if (!model_.menuBar || menu < 0 || menu >= static_cast<int>(model_.menuBar->menus.size())) return false;
  const toolkit::Menu& m = model_.menuBar->menus[static_cast<size_t>(menu)];
  if (!m.enabled) return false;
  if (item < 0) return m.items.empty() && model_.MenuNumberUsable(m.number);
  if (item >= static_cast<int>(m.items.size())) return false;
  return m.items[static_cast<size_t>(item)].enabled;
}

void Ui::MenuOpen(int menu) {
  if (!model_.menuBar || model_.menuBar->menus.empty()) return;
  const int n = static_cast<int>(model_.menuBar->menus.size());
  menu_.open = true;
  menu_.menu = std::clamp(menu, 0, n - 1);
  menu_.item = -1;
  MenuStep(+1);
}

void Ui::MenuStep(int step) {
  const toolkit::Menu& m = model_.menuBar->menus[static_cast<size_t>(menu_.menu)];
  const int n = static_cast<int>(m.items.size());
  if (n == 0) {
    menu_.item = -1;
    return;
  }
  int item = menu_.item;
  for (int tries = 0; tries < n; ++tries) {
    item = item < 0 ? (step > 0 ? 0 : n - 1) : ((item + step) % n + n) % n;
    if (ItemUsable(menu_.menu, item)) {
      menu_.item = item;
      return;
    }
  }
  menu_.item = -1;  // every item dimmed
}

void Ui::MenuChoose() {
  if (!model_.menuBar) return;
  const toolkit::Menu& m = model_.menuBar->menus[static_cast<size_t>(menu_.menu)];
  int16_t number = -1;
  if (m.items.empty()) {
    if (ItemUsable(menu_.menu, -1)) number = m.number;
  } else if (ItemUsable(menu_.menu, menu_.item)) {
    number = m.items[static_cast<size_t>(menu_.item)].number;
  }
  if (number < 0) {  // a dimmed menu, or every item of it dimmed
    bell_ = true;
    return;
  }
  menu_ = MenuState{};
  events_.push_back(toolkit::Event{MENU_BAR_PANEL, number});
}

void Ui::MenuKey(const Key& key) {
  if (!model_.menuBar) {
    menu_ = MenuState{};
    return;
  }
  const int n = static_cast<int>(model_.menuBar->menus.size());
  if (n == 0 || menu_.menu >= n) {
    menu_ = MenuState{};
    return;
  }
  switch (key.code) {
    case KeyCode::Left: MenuOpen((menu_.menu + n - 1) % n); break;
    case KeyCode::Right: MenuOpen((menu_.menu + 1) % n); break;
    case KeyCode::Up: MenuStep(-1); break;
    case KeyCode::Down: MenuStep(+1); break;
    case KeyCode::Enter: MenuChoose(); break;
    case KeyCode::Escape: case KeyCode::F10: menu_ = MenuState{}; break;
    case KeyCode::Char: {
      // A marked letter picks a menu item, or with Alt a menu.
      const char32_t letter = Lower(key.ch);
      if (key.alt) {
        for (int i = 0; i < n; ++i)
          if (Lower(ParseLabel(model_.menuBar->menus[static_cast<size_t>(i)].label).hotkey) == letter) MenuOpen(i);
        break;
      }
      const auto& items = model_.menuBar->menus[static_cast<size_t>(menu_.menu)].items;
      for (size_t i = 0; i < items.size(); ++i)
        if (Lower(ParseLabel(items[i].label).hotkey) == letter && ItemUsable(menu_.menu, static_cast<int>(i))) {
          menu_.item = static_cast<int>(i);
          MenuChoose();
          break;
        }
      break;
    }
    default: break;
  }
}

std::vector<Rect> Ui::MenuTitlePlaces() const {
  std::vector<Rect> places;
  if (!model_.menuBar) return places;
  int col = 1;
  for (const auto& menu : model_.menuBar->menus) {
    const int width = Len(ParseLabel(menu.label).text) + 2;
    places.push_back(Rect{0, col, 1, width});
    col += width + 1;
  }
  return places;
}

Rect Ui::MenuDropPlace() const {
  if (!model_.menuBar || !menu_.open) return Rect{};
  const auto& menu = model_.menuBar->menus[static_cast<size_t>(menu_.menu)];
  if (menu.items.empty()) return Rect{};
  int width = 8;
  for (const auto& item : menu.items) width = std::max(width, Len(ParseLabel(item.label).text) + 4);
  const auto titles = MenuTitlePlaces();
  Rect r{1, titles[static_cast<size_t>(menu_.menu)].col, static_cast<int>(menu.items.size()) + 2, width};
  if (r.col + r.width > cols_) r.col = std::max(0, cols_ - r.width);
  return r;
}

// ---------------------------------------------------------------- mouse

void Ui::Click(const Key& key, bool scopePopup) {
  const int r = key.row, c = key.col;
  if (menu_.open) {
    const Rect drop = MenuDropPlace();
    if (drop.Contains(r, c)) {
      const int item = r - drop.row - 1;
      if (ItemUsable(menu_.menu, item)) {
        menu_.item = item;
        MenuChoose();
      }
      return;
    }
  }
  if (model_.menuBar && r == 0 && !scopePopup && model_.popupStack.empty()) {
    const auto titles = MenuTitlePlaces();
    for (size_t i = 0; i < titles.size(); ++i)
      if (titles[i].Contains(r, c)) {
        if (menu_.open && menu_.menu == static_cast<int>(i)) {
          menu_ = MenuState{};
          return;
        }
        Panel* panel = KeyPanel(false);
        if (panel && !LeaveField(*panel)) return;
        MenuOpen(static_cast<int>(i));
        if (model_.menuBar->menus[i].items.empty()) MenuChoose();
        return;
      }
  }
  if (menu_.open) {
    menu_ = MenuState{};
    return;
  }
  // The panel under the click: the popups are modal, so with one open only
  // the top popup takes clicks.
  Panel* target = nullptr;
  if (!model_.popupStack.empty()) {
    Panel* top = model_.Get(model_.popupStack.back());
    if (top && PanelPlace(top->layout, rows_, cols_).Contains(r, c)) target = top;
  } else if (!scopePopup) {
    for (auto it = model_.shownOrder.rbegin(); it != model_.shownOrder.rend() && !target; ++it) {
      Panel* panel = model_.Get(*it);
      if (panel && panel->shown && PanelPlace(panel->layout, rows_, cols_).Contains(r, c)) target = panel;
    }
  }
  if (!target) return;
  const Rect place = PanelPlace(target->layout, rows_, cols_);
  const int pr = r - place.row - 1, pc = c - place.col - 1;
  for (Control& control : target->layout.controls) {
    if (!Focusable(control)) continue;
    const ControlPlace cp = PlaceControl(control);
    if (!cp.whole.Contains(pr, pc)) continue;
    if (!SetFocus(*target, control)) return;
    switch (control.kind) {
      case ControlKind::Button:
        Send(*target, control);
        break;
      case ControlKind::Switch:
        control.intValue = control.intValue ? 0 : 1;
        Send(*target, control);
        break;
      case ControlKind::Ring: {
        const int n = static_cast<int>(control.items.size());
        if (n == 0) break;
        // The left arrow steps back; anywhere else steps on, round to the first.
        if (pc == cp.field.col) control.intValue = (control.intValue + n - 1) % n;
        else control.intValue = (control.intValue + 1) % n;
        Send(*target, control);
        break;
      }
      case ControlKind::List: {
        const int row = pr - cp.field.row;
        const int count = static_cast<int>(control.listItems.size());
        if (row < 0 || count == 0) break;
        const int index = ListTop(control, cp.field.height) + row;
        if (index < count) {
          control.listSelected = index;
          if (key.doubleClick) Send(*target, control);
        }
        break;
      }
      default:
        break;
    }
    return;
  }
}

// ---------------------------------------------------------------- drawing

void Ui::RenderControl(const Panel& panel, const Control& control, bool focused, CellBuffer& cells,
                       int originRow, int originCol) {
  const ControlPlace cp = PlaceControl(control);
  const bool dim = !control.enabled;
  const Style normal{dim ? Colour::Dim : Colour::Normal, static_cast<uint8_t>(dim ? ATTR_DIM : ATTR_NONE)};
  const Style field{dim ? Colour::Dim : (focused ? Colour::Focus : Colour::Field),
                    static_cast<uint8_t>(dim ? ATTR_DIM : (focused ? ATTR_REVERSE | ATTR_BOLD : ATTR_UNDERLINE))};
  const LabelText label = ParseLabel(control.label);
  auto drawLabel = [&](int row, int col) {
    cells.PutText(originRow + row, originCol + col, label.text, normal);
    if (label.hotkeyCell >= 0 && !dim)
      cells.Put(originRow + row, originCol + col + label.hotkeyCell, label.text[static_cast<size_t>(label.hotkeyCell)],
                Style{Colour::Hotkey, ATTR_BOLD | ATTR_UNDERLINE});
  };
  const int fr = originRow + cp.field.row, fc = originCol + cp.field.col;
  switch (control.kind) {
    case ControlKind::Label:
      if (control.text.empty()) drawLabel(control.row, control.col);
      else cells.PutText(fr, fc, control.text, normal, cp.field.width);
      break;
    case ControlKind::Text: case ControlKind::Integer: case ControlKind::Double: {
      drawLabel(control.row, control.col);
      cells.Fill(fr, fc, 1, cp.field.width, field);
      const bool editing = edit_.active && edit_.panel == panel.handle && edit_.control == control.number;
      if (editing) {
        // Keep the cursor inside the field when the text is longer.
        const int first = std::max(0, edit_.cursor - cp.field.width + 1);
        cells.PutText(fr, fc, std::u32string_view(edit_.text).substr(static_cast<size_t>(std::min(first, Len(edit_.text)))),
                      field, cp.field.width);
        cursor_ = std::make_pair(fr, fc + edit_.cursor - first);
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
      const int textCol = fc + (cp.field.width - Len(label.text)) / 2;
      cells.PutText(fr, textCol, label.text, button);
      if (label.hotkeyCell >= 0 && !dim)
        cells.Put(fr, textCol + label.hotkeyCell, label.text[static_cast<size_t>(label.hotkeyCell)],
                  Style{button.colour, static_cast<uint8_t>(button.attr | ATTR_UNDERLINE)});
      break;
    }
    case ControlKind::Progress: {
      drawLabel(control.row, control.col);
      const int percent = std::clamp(control.intValue, 0, 100);
      const int filled = percent * cp.field.width / 100;
      cells.Fill(fr, fc, 1, cp.field.width, Style{Colour::Field, ATTR_NONE}, U'\u2591');
      cells.Fill(fr, fc, 1, filled, Style{Colour::Focus, ATTR_NONE}, U'\u2588');
      // The value itself in the middle: a percentage fills the bar, and a
      // count (beyond 100) can still be read.
      const std::string number = std::to_string(control.intValue);
      const int len = std::min(Len(DisplayText(number)) + 2, cp.field.width);
      cells.PutText(fr, fc + (cp.field.width - len) / 2, " " + number + " ", Style{Colour::Normal, ATTR_BOLD}, len);
      break;
    }
    case ControlKind::List: {
      const Style box{dim ? Colour::Dim : Colour::Field, static_cast<uint8_t>(dim ? ATTR_DIM : ATTR_NONE)};
      cells.Fill(fr, fc, cp.field.height, cp.field.width, box);
      const int top = ListTop(control, cp.field.height);
      for (int i = 0; i < cp.field.height; ++i) {
        const int index = top + i;
        if (index >= static_cast<int>(control.listItems.size())) break;
        const bool selected = index == control.listSelected;
        const Style style = selected ? Style{focused ? Colour::Focus : Colour::MenuSelected, ATTR_REVERSE} : box;
        cells.Fill(fr + i, fc, 1, cp.field.width, style);
        cells.PutText(fr + i, fc, control.listItems[static_cast<size_t>(index)], style, cp.field.width);
      }
      break;
    }
    case ControlKind::Chart: {
      const Style frame{Colour::Frame, ATTR_NONE};
      cells.Fill(fr, fc, cp.field.height, cp.field.width, Style{});
      cells.Frame(fr, fc, cp.field.height, cp.field.width, frame);
      if (!label.text.empty()) {
        const int len = std::min(Len(label.text), cp.field.width - 2);
        cells.PutText(fr, fc + (cp.field.width - len) / 2, label.text, frame, len);
      }
      cells.PutText(fr, fc + 1, ShortDouble(control.yMax), frame, cp.field.width - 2);
      cells.PutText(fr + cp.field.height - 1, fc + 1, ShortDouble(control.yMin), frame, cp.field.width - 2);
      DrawChart(control, cells, Rect{fr + 1, fc + 1, cp.field.height - 2, cp.field.width - 2});
      break;
    }
  }
}

void Ui::RenderPanel(const Panel& panel, bool active, Layer& layer) {
  layer.id = LAYER_PANEL + panel.handle;
  layer.place = PanelPlace(panel.layout, rows_, cols_);
  CellBuffer& cells = layer.cells;
  cells.Resize(layer.place.height, layer.place.width);
  cells.Fill(0, 0, layer.place.height, layer.place.width, Style{});
  const int focus = active ? panel.focus : -1;
  for (const Control& control : panel.layout.controls)
    RenderControl(panel, control, control.number == focus && Focusable(control), cells, 1, 1);
  // The frame last, so a text longer than its place stops at the frame.
  const Style frame{Colour::Frame, static_cast<uint8_t>(active ? ATTR_BOLD : ATTR_DIM)};
  cells.Frame(0, 0, layer.place.height, layer.place.width, frame);
  if (!panel.layout.title.empty()) {
    const std::u32string title = U" " + DisplayText(panel.layout.title) + U" ";
    const int width = std::min(Len(title), layer.place.width - 2);
    cells.PutText(0, (layer.place.width - width) / 2, title, frame, width);
  }
}

std::string Ui::HintLine() {
  if (!dialogs_.empty()) return dialogs_.back()->Hint();
  unsigned context = CTX_PANEL;
  if (menu_.open) {
    context = CTX_MENU;
  } else {
    Panel* panel = KeyPanel(scopePopup_);
    if (Control* control = panel ? FocusedControl(*panel) : nullptr) {
      switch (control->kind) {
        case ControlKind::Text: case ControlKind::Integer: case ControlKind::Double: context = CTX_FIELD; break;
        case ControlKind::Ring: context = CTX_RING; break;
        case ControlKind::Switch: context = CTX_SWITCH; break;
        case ControlKind::Button: context = CTX_BUTTON; break;
        case ControlKind::List: context = CTX_LIST; break;
        default: break;
      }
    }
    if (model_.menuBar && !scopePopup_ && model_.popupStack.empty()) context |= CTX_MENUBAR;
  }
  std::string line;
  for (const KeyBinding& binding : KEY_BINDINGS) {
    if (!(binding.hintIn & context) || binding.hint[0] == '\0') continue;
    if (!line.empty()) line += "  ";
    line += binding.keyName;
    line += ' ';
    line += binding.hint;
  }
  return line;
}

void Ui::Render(std::vector<Layer>& layers) {
  layers.clear();
  cursor_.reset();
  if (TooSmall()) {
    Layer notice;
    notice.id = LAYER_NOTICE;
    notice.place = Rect{0, 0, rows_, cols_};
    notice.cells.Resize(rows_, cols_);
    const std::string text = "The window is too small. Please enlarge the window to at least " +
                             std::to_string(MIN_COLS) + " x " + std::to_string(MIN_ROWS) + " (now " +
                             std::to_string(cols_) + " x " + std::to_string(rows_) + ").";
    const auto lines = Wrap(text, std::max(cols_, 1));
    for (size_t i = 0; i < lines.size(); ++i) notice.cells.PutText(static_cast<int>(i), 0, lines[i], Style{});
    layers.push_back(std::move(notice));
    return;
  }
  Layer background;
  background.id = LAYER_BACKGROUND;
  background.place = Rect{0, 0, rows_, cols_};
  background.cells.Resize(rows_, cols_);
  layers.push_back(std::move(background));

  const Panel* keyPanel = KeyPanel(scopePopup_);
  for (int16_t handle : model_.shownOrder) {
    const Panel* panel = model_.Get(handle);
    if (!panel || !panel->shown || panel->popup) continue;
    Layer layer;
    RenderPanel(*panel, panel == keyPanel && dialogs_.empty() && !menu_.open, layer);
    layers.push_back(std::move(layer));
  }
  for (int16_t handle : model_.popupStack) {
    const Panel* panel = model_.Get(handle);
    if (!panel) continue;
    Layer layer;
    RenderPanel(*panel, panel == keyPanel && dialogs_.empty(), layer);
    layers.push_back(std::move(layer));
  }

  if (model_.menuBar) {
    Layer bar;
    bar.id = LAYER_MENUBAR;
    bar.place = Rect{0, 0, 1, cols_};
    bar.cells.Resize(1, cols_);
    bar.cells.Fill(0, 0, 1, cols_, Style{Colour::MenuBar, ATTR_REVERSE});
    const auto titles = MenuTitlePlaces();
    for (size_t i = 0; i < titles.size(); ++i) {
      const auto& menu = model_.menuBar->menus[i];
      const LabelText label = ParseLabel(menu.label);
      const bool selected = menu_.open && menu_.menu == static_cast<int>(i);
      const Style style = !menu.enabled ? Style{Colour::Dim, ATTR_DIM | ATTR_REVERSE}
                          : selected    ? Style{Colour::MenuSelected, ATTR_BOLD}
                                        : Style{Colour::MenuBar, ATTR_REVERSE};
      bar.cells.Fill(0, titles[i].col, 1, titles[i].width, style);
      bar.cells.PutText(0, titles[i].col + 1, label.text, style);
      if (label.hotkeyCell >= 0 && menu.enabled)
        bar.cells.Put(0, titles[i].col + 1 + label.hotkeyCell, label.text[static_cast<size_t>(label.hotkeyCell)],
                      Style{style.colour, static_cast<uint8_t>(style.attr | ATTR_UNDERLINE)});
    }
    layers.push_back(std::move(bar));
    const Rect drop = MenuDropPlace();
    if (menu_.open && drop.height > 0) {
      Layer menu;
      menu.id = LAYER_MENU;
      menu.place = drop;
      menu.cells.Resize(drop.height, drop.width);
      const Style body{Colour::MenuBar, ATTR_REVERSE};
      menu.cells.Fill(0, 0, drop.height, drop.width, body);
      menu.cells.Frame(0, 0, drop.height, drop.width, body);
      const auto& items = model_.menuBar->menus[static_cast<size_t>(menu_.menu)].items;
      for (size_t i = 0; i < items.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const bool usable = ItemUsable(menu_.menu, static_cast<int>(i));
        const bool selected = static_cast<int>(i) == menu_.item;
        const Style style = !usable ? Style{Colour::Dim, ATTR_DIM | ATTR_REVERSE}
                            : selected ? Style{Colour::MenuSelected, ATTR_BOLD}
                                       : body;
        const LabelText label = ParseLabel(items[i].label);
        menu.cells.Fill(row, 1, 1, drop.width - 2, style);
        menu.cells.PutText(row, 2, label.text, style, drop.width - 4);
        if (label.hotkeyCell >= 0 && usable)
          menu.cells.Put(row, 2 + label.hotkeyCell, label.text[static_cast<size_t>(label.hotkeyCell)],
                         Style{style.colour, static_cast<uint8_t>(style.attr | ATTR_UNDERLINE)});
      }
      layers.push_back(std::move(menu));
    }
  }

  dialogPlaces_.assign(dialogs_.size(), Rect{});
  for (size_t i = 0; i < dialogs_.size(); ++i) {
    Layer layer;
    layer.id = LAYER_DIALOG + static_cast<int>(i);
    dialogs_[i]->Render(layer.cells, layer.place, rows_, cols_);
    dialogPlaces_[i] = layer.place;
    layers.push_back(std::move(layer));
  }
  if (!dialogs_.empty()) cursor_.reset();

  Layer hint;
  hint.id = LAYER_HINT;
  hint.place = Rect{rows_ - 1, 0, 1, cols_};
  hint.cells.Resize(1, cols_);
  hint.cells.Fill(0, 0, 1, cols_, Style{Colour::Hint, ATTR_REVERSE});
  int col = 1;
  if (!note_.empty()) {
    col += hint.cells.PutText(0, col, note_, Style{Colour::Alert, ATTR_BOLD | ATTR_REVERSE}) + 2;
  }
  hint.cells.PutText(0, col, HintLine(), Style{Colour::Hint, ATTR_REVERSE}, cols_ - col - 1);
  layers.push_back(std::move(hint));
}

CellBuffer Ui::Screen() {
  std::vector<Layer> layers;
  Render(layers);
  CellBuffer screen(rows_, cols_);
  Compose(layers, screen);
  return screen;
}

}  // namespace terminal
