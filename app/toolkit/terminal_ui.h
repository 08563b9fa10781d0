// What the operator sees and does on the terminal, in plain C++.
//
// Contract
// - Ui draws the toolkit's model (the shown panels in the order they were
//   shown, the popups on top, the menu bar, the key-hint line) as layers of
//   cells, and turns the operator's keys and mouse clicks into changes of the
//   model and into events.  It never calls curses: the backend reads keys from
//   the terminal, hands them over as Key values, and puts the layers on the
//   screen (one curses panel per layer).
// - Keys are first mapped to a Request through one table (KEY_BINDINGS) that
//   also gives the hint line its texts.  The control with the focus handles
//   the request first; what it leaves unhandled falls through to the generic
//   navigation between controls.
// - Events are queued: one key can give more than one (leaving a changed
//   field commits it and then a click presses a button).  TakeEvent hands
//   them out in order and drops those of panels that are gone or, for a popup
//   wait, not the top popup.
// - Dialogs (message, confirm, file chooser) are modal: while one is open the
//   backend feeds keys to the dialog instead of the Ui, and draws it on top.
// - A screen smaller than MIN_ROWS x MIN_COLS shows only a notice asking for a
//   larger window; keys are ignored until it is large enough again.  The model
//   is never touched because of the size.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend.h"
#include "terminal_cells.h"

namespace terminal {

constexpr int MIN_ROWS = 25;
constexpr int MIN_COLS = 80;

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
  CTX_MENU = 64, CTX_MENUBAR = 128, CTX_ALL = 0xFF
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

// The label as shown: '&' marks the next letter as the label's hotkey and is
// not shown ("&&" shows one '&').  hotkey is the marked letter, 0 if none,
// hotkeyCell its cell in the shown text.
struct LabelText {
  std::u32string text;
  char32_t hotkey = 0;
  int hotkeyCell = -1;
};
LabelText ParseLabel(const std::string& label);

// A rectangle on the screen.
struct Rect {
  int row = 0, col = 0, height = 0, width = 0;
  bool Contains(int r, int c) const { return r >= row && r < row + height && c >= col && c < col + width; }
};

// A layer of the screen: its place and its cells.  Layers are stacked in the
// order given, the first at the bottom.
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

// Puts the layers on one buffer of the screen's size (for tests and dumps).
void Compose(const std::vector<Layer>& layers, CellBuffer& screen);

// Where a panel's frame goes on a screen of that size: centred in the rows
// between the menu-bar line and the hint line (a panel taller than that room
// is centred on the whole screen and covers them).  The panel's rows and cols
// are its outer size, frame included; its controls are placed relative to the
// first cell inside the frame.
Rect PanelPlace(const toolkit::PanelTemplate& layout, int screenRows, int screenCols);

// The cells of a control relative to the inside of its panel: the whole
// control (label included) and its value field.
struct ControlPlace {
  Rect whole;
  Rect field;
};
ControlPlace PlaceControl(const toolkit::Control& control);

bool Focusable(const toolkit::Control& control);

// Text of a number as a field shows it.
std::string NumberText(const toolkit::Control& control);

// Draws a strip chart's traces (up to eight, one colour each) into area of
// cells, braille dots, two across and four down per cell.
void DrawChart(const toolkit::Control& chart, CellBuffer& cells, Rect area);

// A modal dialog drawn above everything.
class Dialog {
 public:
  virtual ~Dialog() = default;
  virtual void Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) = 0;
  // True when the dialog is finished.
  virtual bool HandleKey(const Key& key, const Rect& place) = 0;
  virtual std::string Hint() const = 0;
};

class MessageDialog : public Dialog {
 public:
  explicit MessageDialog(std::string text) : text_(std::move(text)) {}
  void Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) override;
  bool HandleKey(const Key& key, const Rect& place) override;
  std::string Hint() const override { return "Enter OK"; }

 private:
  std::string text_;
  Rect button_;
};

class ConfirmDialog : public Dialog {
 public:
  explicit ConfirmDialog(std::string text) : text_(std::move(text)) {}
  void Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) override;
  bool HandleKey(const Key& key, const Rect& place) override;
  std::string Hint() const override { return "Left/Right choose  Enter answer  Y yes  N no  Esc no"; }
  bool Yes() const { return yes_; }

 private:
  std::string text_;
  bool yes_ = true;
  bool selectedYes_ = true;
  Rect yesButton_, noButton_;
};

class Ui {
 public:
  explicit Ui(toolkit::Model& model) : model_(model) {}

  void Resize(int rows, int cols);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool TooSmall() const { return rows_ < MIN_ROWS || cols_ < MIN_COLS; }

  // Draws the whole screen, dialogs included, bottom layer first.
  void Render(std::vector<Layer>& layers);
  // Convenience for tests: the composed screen.
  CellBuffer Screen();

  // One key of the operator.  scopePopup: only the top popup takes keys (a
  // popup wait); otherwise the active panel and the menu bar.
  void HandleKey(const Key& key, bool scopePopup);
  bool HasEvent() const { return !events_.empty(); }
  std::optional<toolkit::Event> TakeEvent(bool scopePopup);

  // The program changed something the operator may be editing.
  void ControlChanged(const toolkit::Panel& panel, const toolkit::Control& control);
  void FocusSet(const toolkit::Panel& panel);
  void PanelGone(const toolkit::Panel& panel);  // closed or hidden
  void MenuBarChanged();

  // Modal dialogs: the backend pushes one, feeds it keys and pops it.
  void PushDialog(Dialog* dialog) { dialogs_.push_back(dialog); }
  void PopDialog() { if (!dialogs_.empty()) dialogs_.pop_back(); }
  // Feeds a key to the top dialog; true when it is finished.
  bool DialogKey(const Key& key);

  // A short note on the hint line until the next key (a refused value).
  const std::string& Note() const { return note_; }
  bool TakeBell() { bool b = bell_; bell_ = false; return b; }

  // The scope of the wait in progress (for the hint line and the menu bar).
  void SetScope(bool scopePopup) { scopePopup_ = scopePopup; }
  // The operator asked for a full redraw (Ctrl-L).
  bool TakeRedraw() { bool r = redraw_; redraw_ = false; return r; }
  // Where the terminal cursor belongs after Render (an edited field), if anywhere.
  std::optional<std::pair<int, int>> Cursor() const { return cursor_; }

  // For tests: the editing state of the focused field.
  bool Editing() const { return edit_.active; }
  std::string EditText() const;

 private:
  struct Edit {
    bool active = false;   // the operator has started editing the field
    bool changed = false;  // the text differs from the model's value
    int16_t panel = -1, control = -1;
    std::u32string text;
    int cursor = 0;
  };
  struct MenuState {
    bool open = false;
    int menu = 0;
    int item = -1;
  };
  enum class Outcome { Unhandled, Handled };

  toolkit::Panel* KeyPanel(bool scopePopup);
  std::vector<toolkit::Control*> FocusOrder(toolkit::Panel& panel);
  toolkit::Control* FocusedControl(toolkit::Panel& panel);
  void MoveFocus(toolkit::Panel& panel, int step);
  bool SetFocus(toolkit::Panel& panel, toolkit::Control& control);  // false: a refused edit kept it
  bool LeaveField(toolkit::Panel& panel);  // commits a changed field; false when refused
  bool CommitField(toolkit::Panel& panel, toolkit::Control& control);
  void StartEdit(toolkit::Panel& panel, toolkit::Control& control, bool replace);
  void Send(const toolkit::Panel& panel, const toolkit::Control& control);

  Outcome ControlRequest(toolkit::Panel& panel, toolkit::Control& control, Request request, const Key& key);
  Outcome FieldRequest(toolkit::Panel& panel, toolkit::Control& control, Request request, const Key& key);
  bool Hotkey(toolkit::Panel& panel, char32_t letter);
  void Click(const Key& key, bool scopePopup);

  // Menu bar.
  void MenuOpen(int menu);
  void MenuKey(const Key& key);
  void MenuStep(int step);
  void MenuChoose();
  bool ItemUsable(int menu, int item) const;
  std::vector<Rect> MenuTitlePlaces() const;
  Rect MenuDropPlace() const;

  void RenderPanel(const toolkit::Panel& panel, bool active, Layer& layer);
  void RenderControl(const toolkit::Panel& panel, const toolkit::Control& control, bool focused,
                     CellBuffer& cells, int originRow, int originCol);
  std::string HintLine();

  toolkit::Model& model_;
  int rows_ = MIN_ROWS, cols_ = MIN_COLS;
  Edit edit_;
  MenuState menu_;
  std::deque<toolkit::Event> events_;
  std::vector<Dialog*> dialogs_;
  std::vector<Rect> dialogPlaces_;
  std::string note_;
  bool bell_ = false;
  bool scopePopup_ = false;
  bool redraw_ = false;
  std::optional<std::pair<int, int>> cursor_;
};

}  // namespace terminal
