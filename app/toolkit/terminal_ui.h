// What the operator sees and does on the terminal, in plain C++.
//
// Contract
// - Ui draws the toolkit's model (the shown panels in the order they were
//   shown, the popups on top, the menu bar, the key-hint line) as layers of
//   cells, and turns the operator's keys and mouse clicks into changes of the
//   model and into events.  It never calls curses: the backend reads keys from
//   the terminal, hands them over as Key values, and puts the layers on the
//   screen (one curses panel per layer).
// - Keys are first mapped to a Request (terminal_keys.h).  The control with
//   the focus handles the request first; what it leaves unhandled falls
//   through to the generic navigation between controls (terminal_focus.h).
// - Events are queued: one key can give more than one (leaving a changed
//   field commits it and then a click presses a button).  TakeEvent hands
//   them out in order and drops those of panels that are gone or, for a popup
//   wait, not the top popup.
// - Dialogs (message, confirm, file chooser) are modal: while one is open the
//   backend feeds keys to the dialog instead of the Ui, and draws it on top.
// - A screen smaller than MIN_ROWS x MIN_COLS shows only a notice asking for a
//   larger window.  Keys given to it meanwhile (HandleKey, DialogKey) are
//   held, in order, and TakeHeld hands them back once it is large enough
//   again, for the backend to give them as if they came then; clicks are
//   dropped (they were aimed at nothing).  The model is never touched because
//   of the size.
//
// The pieces, one file each: terminal_keys (keys and their hints),
// terminal_layout (places of panels and controls), terminal_focus (focus
// order), terminal_edit (typing into a field), terminal_render (drawing
// panels and the bottom line), terminal_menu (the menu bar), terminal_chart
// (the strip chart), terminal_dialogs (message and question boxes).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/toolkit/backend.h"
#include "app/toolkit/resource.h"
#include "app/toolkit/terminal_cells.h"
#include "app/toolkit/terminal_chart.h"
#include "app/toolkit/terminal_dialogs.h"
#include "app/toolkit/terminal_edit.h"
#include "app/toolkit/terminal_keys.h"
#include "app/toolkit/terminal_layout.h"
#include "app/toolkit/terminal_menu.h"
#include "app/toolkit/terminal_render.h"

namespace terminal {

// The smallest screen: the one every panel of the resource file fits with
// the key-hint line.
constexpr int MIN_ROWS = toolkit::SCREEN_ROWS;
constexpr int MIN_COLS = toolkit::SCREEN_COLUMNS;

class Ui {
 public:
  explicit Ui(toolkit::Model& model) : model_(model), menu_(model) {}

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

  // A key held while the screen was too small, once it is large enough;
  // or one kept while the program worked (Keep), for the next wait.
  std::optional<Key> TakeHeld();
  void Keep(const Key& key) { held_.push_back(key); }
  // Drops the keys held or kept (typed while the program waited).
  void DropHeld() { held_.clear(); }

  // While the program waits on the recorder: the bottom line shows only
  // this text (empty: the wait is over).
  void SetWaiting(std::string text) { waiting_ = std::move(text); }

  // While a transfer the operator may stop runs: the bottom line says how
  // (empty: none runs).
  void SetStoppable(std::string text) { stoppable_ = std::move(text); }

  // A short note on the hint line until the next key (a refused value).
  const std::string& Note() const { return note_; }
  // The note held while something is up (the cause beside a message), and
  // the note of what just happened, shown until the backend takes it away;
  // empty: none.  Both stand in front of the hints, behind a refusal.
  void SetHeldNote(std::string text) { heldNote_ = std::move(text); }
  const std::string& HeldNote() const { return heldNote_; }
  void SetTimedNote(std::string text) { timedNote_ = std::move(text); }
  bool TakeBell() { bool b = bell_; bell_ = false; return b; }

  // The scope of the wait in progress (for the hint line and the menu bar).
  void SetScope(bool scopePopup) { scopePopup_ = scopePopup; }
  // The operator asked for a full redraw (Ctrl-L).
  bool TakeRedraw() { bool r = redraw_; redraw_ = false; return r; }
  // Where the terminal cursor belongs after Render (an edited field), if anywhere.
  std::optional<std::pair<int, int>> Cursor() const { return cursor_; }

  // For tests: the editing state of the focused field.
  bool Editing() const { return edit_.active; }
  std::string EditText() const { return edit_.Text(); }

 private:
  enum class Outcome { Unhandled, Handled };

  toolkit::Panel* KeyPanel(bool scopePopup);
  // Tab order, or within the control's column (Up, Down); round at the ends.
  void MoveFocus(toolkit::Panel& panel, int step, bool inColumn);
  bool SetFocus(toolkit::Panel& panel, toolkit::Control& control);  // false: a refused edit kept it
  bool LeaveField();  // commits a changed field; false when refused
  bool CommitField(toolkit::Panel& panel, toolkit::Control& control);
  void Send(const toolkit::Panel& panel, const toolkit::Control& control);
  // Steps a ring by one item back (-1) or on (+1), round at its ends.
  void StepRing(toolkit::Panel& panel, toolkit::Control& control, int step);
  void TakeMenuOutcome();
  // Holds a key while the screen is too small; true when it did.
  bool Hold(const Key& key);
  // A key or value was refused: the bottom line says why, with a bell.
  void Refused(const std::string& why);

  Outcome ControlRequest(toolkit::Panel& panel, toolkit::Control& control, Request request, const Key& key);
  Outcome FieldRequest(toolkit::Panel& panel, toolkit::Control& control, Request request, const Key& key);
  // Goes to the control marked with the letter; false when none takes it,
  // with dimmedWhy set when a dimmed control has it.
  bool Hotkey(toolkit::Panel& panel, char32_t letter, std::string& dimmedWhy);
  void Click(const Key& key, bool scopePopup);

  // The hints that apply now, as many as there are.
  std::vector<Hint> HintsHere();

  toolkit::Model& model_;
  int rows_ = MIN_ROWS, cols_ = MIN_COLS;
  FieldEdit edit_;
  MenuBarView menu_;
  std::deque<toolkit::Event> events_;
  std::deque<Key> held_;
  std::vector<Dialog*> dialogs_;
  std::vector<Rect> dialogPlaces_;
  std::string note_;
  std::string heldNote_;
  std::string timedNote_;
  std::string waiting_;
  std::string stoppable_;
  bool bell_ = false;
  bool scopePopup_ = false;
  bool redraw_ = false;
  std::optional<std::pair<int, int>> cursor_;
};

}  // namespace terminal
