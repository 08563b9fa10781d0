// The Ui: keys and clicks to model changes and events, and the whole screen
// put together from its layers.
#include "app/toolkit/terminal_ui.h"

#include <algorithm>

#include "app/toolkit/terminal_focus.h"
#include "app/toolkit/toolkit.h"

namespace terminal {

using toolkit::Control;
using toolkit::ControlKind;
using toolkit::Panel;

namespace {

// Takes keys and clicks, changes the model's controls and queues events, then builds the screen
// from the model. A key passes through a fixed chain, and the first stage that uses it ends the
// chain: holding while the window is too small, mouse, open menu, redraw and menu requests, Alt
// letters, the focused control, plain letters, and last the focus moves and Esc. Typed text lives
// in edit_ until it is committed, so focus changes made here go through SetFocus, which can
// refuse. Events wait in a queue and are checked against the model only when taken. Drawing also
// records dialog places, which later dialog keys use.
constexpr const char* MENU_DIMMED = "Not available now";

// Decides which unmatched characters deserve a bell; punctuation and blanks that no control uses
// are ignored silently.
bool LetterOrDigit(char32_t ch) {
  return (ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z') || (ch >= U'0' && ch <= U'9');
}

std::string NoHotkey(char32_t letter) {
  std::string text = "No control here has the letter ";
  AppendUtf8(text, letter);
  return text;
}

}  // namespace

void Ui::Resize(int rows, int cols) {
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
}

// In popup scope only the top popup may take keys, and with no popup open there is no panel at
// all; callers must expect null.
Panel* Ui::KeyPanel(bool scopePopup) {
  if (scopePopup) {
    if (model_.popupStack.empty()) return nullptr;
    return model_.Get(model_.popupStack.back());
  }
  return model_.Active();
}

void Ui::Send(const Panel& panel, const Control& control) {
  events_.push_back(toolkit::Event{panel.handle, control.number});
}

// The note stays on the hint line until the next key is handled, as HandleKey and DialogKey clear
// it first.
void Ui::Refused(const std::string& why) {
  note_ = why;
  bell_ = true;
}

// Has to follow the calls that hand input to the menu, or a choice or bell would stay behind in
// it. MENU_BAR_PANEL takes the place of a panel handle, so TakeEvent can tell a menu choice from a
// control's event.
void Ui::TakeMenuOutcome() {
  if (auto number = menu_.TakeChosen()) events_.push_back(toolkit::Event{MENU_BAR_PANEL, *number});
  if (menu_.TakeBell()) Refused(MENU_DIMMED);
}

// A ring goes round: a step back from its first item gives the last, a step
// on from its last the first.  Every step sends the ring's event.
void Ui::StepRing(Panel& panel, Control& control, int step) {
  const int n = static_cast<int>(control.items.size());
  if (n == 0) return;
  // The remainder keeps the sign of its left side, hence the + n: with 3 items, a step back from 0
  // gives (-1 % 3 + 3) % 3 = 2. The result is a valid index even when the old value was not.
  control.intValue = ((control.intValue + step) % n + n) % n;
  Send(panel, control);
}

// A refused value: the note says why, the field shows the kept value again
// and the focus stays on it.
bool Ui::CommitField(Panel& panel, Control& control) {
  // With no edit on this field there is nothing to store, which counts as success.
  if (!edit_.On(panel, control)) return true;
  const std::string why = edit_.Commit(control);
  if (why.empty()) return true;
  Refused(why);
  return false;
}

bool Ui::LeaveField() {
  if (!edit_.active) return true;
  Panel* editPanel = model_.Get(edit_.panel);
  Control* control = editPanel ? editPanel->Find(edit_.control) : nullptr;
  // The edited control no longer exists, so the typed text has nowhere to go and is dropped
  // without an event.
  if (!control) {
    edit_.Clear();
    return true;
  }
  // Read before the commit, because the event depends on whether the operator typed, not on the
  // state the commit leaves behind. Leaving an untouched field sends nothing, whereas Enter in
  // FieldRequest always does.
  const bool changed = edit_.changed;
  if (!CommitField(*editPanel, *control)) return false;
  if (changed) Send(*editPanel, *control);
  return true;
}

// An edit in another control, even on another panel, must be committed first. On false the focus
// has not moved, and the caller must not go on to press or change the new control.
bool Ui::SetFocus(Panel& panel, Control& control) {
  if (edit_.active && !(edit_.panel == panel.handle && edit_.control == control.number))
    if (!LeaveField()) return false;
  panel.focus = control.number;
  return true;
}

void Ui::MoveFocus(Panel& panel, int step, bool inColumn) {
  Control* current = FocusedControl(panel);
  if (!current) return;
  // Tab and BackTab walk the panel's whole focus order; Up and Down walk only the current
  // control's column.
  auto order = inColumn ? ColumnOf(panel, *current) : FocusOrder(panel);
  if (order.empty()) return;
  int index = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == current) index = static_cast<int>(i);
  const int n = static_cast<int>(order.size());
  // Wraps at both ends: among 4 controls, a step on from index 3 gives 0 and a step back from 0
  // gives 3.
  index = ((index + step) % n + n) % n;
  SetFocus(panel, *order[static_cast<size_t>(index)]);
}

Ui::Outcome Ui::FieldRequest(Panel& panel, Control& control, Request request, const Key& key) {
  std::string refusal;
  // The edit gets the first try at the key; only what it leaves reaches the switch. A refused
  // character counts as handled, so it can't also act as a hotkey or move the focus.
  if (edit_.Key(panel, control, request, key, refusal)) {
    if (!refusal.empty()) Refused(refusal);
    return Outcome::Handled;
  }
  switch (request) {
    case Request::Commit:
      // Enter sends the event even when the value is unchanged, but not when it is refused.
      if (CommitField(panel, control)) Send(panel, control);
      return Outcome::Handled;
    case Request::Cancel:
      // Esc gives the value from before the typing back; on a field that is
      // not being edited it is the panel's.
      if (!edit_.On(panel, control)) return Outcome::Unhandled;
      edit_.Clear();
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
      if (request == Request::Left || request == Request::Right) {
        StepRing(panel, control, request == Request::Left ? -1 : 1);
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
          // Enter presses the button the list names, if any (its hint says which).
          if (Control* button = toolkit::EnterButton(panel, control); button && count > 0) {
            if (SetFocus(panel, *button)) Send(panel, *button);
          }
          return Outcome::Handled;
        default:
          return Outcome::Unhandled;
      }
      if (count > 0) control.listSelected = std::clamp(selected, 0, count - 1);
      return Outcome::Handled;
    }
    case ControlKind::Chart: {
      // A chart that takes keys sends each of them as its event.
      int chartKey = 0;
      switch (request) {
        case Request::Left: chartKey = CHART_KEY_LEFT; break;
        case Request::Right: chartKey = CHART_KEY_RIGHT; break;
        case Request::PageUp: chartKey = CHART_KEY_PAGE_LEFT; break;
        case Request::PageDown: chartKey = CHART_KEY_PAGE_RIGHT; break;
        case Request::Home: chartKey = CHART_KEY_FIRST; break;
        case Request::End: chartKey = CHART_KEY_LAST; break;
        default:
          if (key.code == KeyCode::Char && !key.alt && key.ch == U'+') chartKey = CHART_KEY_ZOOM_IN;
          if (key.code == KeyCode::Char && !key.alt && key.ch == U'-') chartKey = CHART_KEY_ZOOM_OUT;
          break;
      }
      if (!control.takesKeys || chartKey == 0) return Outcome::Unhandled;
      control.intValue = chartKey;
      Send(panel, control);
      return Outcome::Handled;
    }
    default:
      return Outcome::Unhandled;
  }
}

namespace {

// Why the operator cannot reach a dimmed control: the program's reason when
// it gave one.
std::string DimmedWhy(const Control& control) {
  if (!control.dimReason.empty()) return control.dimReason;
  const std::u32string label = ParseLabel(control.label).text;
  return label.empty() ? std::string(MENU_DIMMED) : ToUtf8(label) + ": not available now";
}

}  // namespace

bool Ui::Hotkey(Panel& panel, char32_t letter, std::string& dimmedWhy) {
  letter = Lower(letter);
  auto& controls = panel.layout.controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    Control& control = controls[i];
    if (!control.visible) continue;
    const LabelText label = ParseLabel(control.label);
    if (label.hotkey == 0 || Lower(label.hotkey) != letter) continue;
    if (!control.enabled) {
      // Another control may have the letter too; else this one says why.
      if (dimmedWhy.empty()) dimmedWhy = DimmedWhy(control);
      continue;
    }
    if (Focusable(control)) {
      if (!SetFocus(panel, control)) return false;
      // A button's letter presses it.
      if (control.kind == ControlKind::Button) Send(panel, control);
      return true;
    }
    if (control.kind == ControlKind::Label) {
      // A label names the control that follows it.
      for (size_t k = i + 1; k < controls.size(); ++k) {
        if (!controls[k].visible) continue;
        if (Focusable(controls[k])) return SetFocus(panel, controls[k]);
        if (!controls[k].enabled && controls[k].kind != ControlKind::Label) {
          if (dimmedWhy.empty()) dimmedWhy = DimmedWhy(controls[k]);
          break;
        }
      }
    }
  }
  return false;
}

void Ui::HandleKey(const Key& key, bool scopePopup) {
  scopePopup_ = scopePopup;
  if (Hold(key)) return;
  note_.clear();
  if (key.code == KeyCode::Mouse) {
    Click(key, scopePopup);
    return;
  }
  if (menu_.IsOpen()) {
    menu_.Key(key.code == KeyCode::Interrupt ? Key{KeyCode::Escape} : key);
    TakeMenuOutcome();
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
      if (panel && !LeaveField()) return;
      menu_.Open(0);
      TakeMenuOutcome();
    }
    return;
  }
  if (!panel) return;
  if (request == Request::Interrupt) {
    // Ctrl-C leaves at once: what is being typed is dropped, not committed.
    if (Control* out = toolkit::InterruptButton(*panel)) {
      edit_.Clear();
      panel->focus = out->number;
      Send(*panel, *out);
    }
    return;
  }
  // A letter no control takes is refused: a dimmed control's letter with
  // the reason it is dimmed.
  std::string dimmedWhy;
  if (key.code == KeyCode::Char && key.alt) {
    if (!Hotkey(*panel, key.ch, dimmedWhy) && note_.empty()) Refused(dimmedWhy.empty() ? NoHotkey(key.ch) : dimmedWhy);
    return;
  }
  Control* control = FocusedControl(*panel);
  if (control && ControlRequest(*panel, *control, request, key) == Outcome::Handled) return;
  if (key.code == KeyCode::Char && !(control && TextEntry(*control))) {
    // Letters and digits are keys of the controls marked with them.
    if (!Hotkey(*panel, key.ch, dimmedWhy) && note_.empty()) {
      if (!dimmedWhy.empty()) {
        Refused(dimmedWhy);
      } else if (LetterOrDigit(key.ch)) {
        Refused(NoHotkey(key.ch));
      }
    }
    return;
  }
  switch (request) {
    case Request::NextControl: MoveFocus(*panel, +1, false); break;
    case Request::PrevControl: MoveFocus(*panel, -1, false); break;
    case Request::Down: MoveFocus(*panel, +1, true); break;
    case Request::Up: MoveFocus(*panel, -1, true); break;
    case Request::Cancel:
      // Esc on a panel whose way out is one button presses it.
      if (Control* escape = toolkit::EscapeButton(*panel)) {
        if (SetFocus(*panel, *escape)) Send(*panel, *escape);
      }
      break;
    default: break;
  }
}

// An event may be out of date by the time it is taken, because the model can change after it was
// queued. Events that no longer fit are dropped for good, not put back.
std::optional<toolkit::Event> Ui::TakeEvent(bool scopePopup) {
  while (!events_.empty()) {
    const toolkit::Event event = events_.front();
    events_.pop_front();
    if (event.panel == MENU_BAR_PANEL) {
      // The number is checked again here, since its menu or item may have been dimmed or removed
      // after the choice.
      if (!scopePopup && model_.menuBar && model_.MenuNumberUsable(event.control)) return event;
      continue;
    }
    const Panel* panel = model_.Get(event.panel);
    if (!panel || !panel->Find(event.control)) continue;
    // In popup scope only events of the top popup count; those of the panels below are thrown away
    // on the way.
    if (scopePopup && (model_.popupStack.empty() || model_.popupStack.back() != event.panel)) continue;
    if (!scopePopup && !panel->shown && !panel->popup) continue;
    return event;
  }
  return std::nullopt;
}

void Ui::ControlChanged(const Panel& panel, const Control& control) {
  // When the value changes under an untouched edit, the edit is dropped so the field shows the new
  // value; text already typed is kept.
  if (edit_.On(panel, control) && !edit_.changed) edit_.Clear();
}

void Ui::FocusSet(const Panel& panel) {
  // When the panel's focus no longer matches the edit, the typed text is dropped without commit or
  // event, unlike a move through SetFocus.
  if (edit_.active && edit_.panel == panel.handle && edit_.control != panel.focus) edit_.Clear();
}

void Ui::PanelGone(const Panel& panel) {
  if (edit_.panel == panel.handle) edit_.Clear();
  // Its handle may be given to the next panel opened: its events go with it.
  std::erase_if(events_, [&](const toolkit::Event& e) { return e.panel == panel.handle; });
}

void Ui::MenuBarChanged() {
  menu_.Close();  // a bar opened, closed or replaced starts closed
}

// True means that the key was taken and must not be handled now. Keys are queued in order for
// TakeHeld; mouse and wheel input is thrown away, because its cells refer to the notice and not to
// the panels.
bool Ui::Hold(const Key& key) {
  if (!TooSmall()) return false;
  const bool click = key.code == KeyCode::Mouse || key.code == KeyCode::WheelUp || key.code == KeyCode::WheelDown;
  if (!click) held_.push_back(key);
  return true;
}

// Gives back one key per call, oldest first, and none while the window is still too small.
std::optional<Key> Ui::TakeHeld() {
  if (TooSmall() || held_.empty()) return std::nullopt;
  const Key key = held_.front();
  held_.pop_front();
  return key;
}

bool Ui::DialogKey(const Key& key) {
  // True with no dialog open, so a caller waiting for one to finish isn't kept waiting; a held key
  // gives false.
  if (dialogs_.empty()) return true;
  if (Hold(key)) return false;
  note_.clear();
  // The places come from the last Render. A dialog not drawn yet gets an empty rectangle, which
  // contains no cell, so no click can hit it.
  const Rect place = dialogPlaces_.size() >= dialogs_.size() ? dialogPlaces_[dialogs_.size() - 1] : Rect{};
  return dialogs_.back()->HandleKey(key, place);
}

// ---------------------------------------------------------------- mouse

void Ui::Click(const Key& key, bool scopePopup) {
  const int r = key.row, c = key.col;
  const bool barUsable = !scopePopup && model_.popupStack.empty();
  const bool tookIt = menu_.Click(r, c, cols_, barUsable, [&] { return !KeyPanel(false) || LeaveField(); });
  TakeMenuOutcome();
  if (tookIt) return;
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
      case ControlKind::Ring:
        // The left arrow steps back; anywhere else steps on.
        StepRing(*target, control, pc == cp.field.col ? -1 : 1);
        break;
      case ControlKind::List: {
        const int row = pr - cp.field.row;
        const int count = static_cast<int>(control.listItems.size());
        if (row < 0 || count == 0) break;
        const int index = ListTop(control, cp.field.height) + row;
        if (index < count) {
          control.listSelected = index;
          // A double click is Enter on the item.
          if (Control* button = key.doubleClick ? toolkit::EnterButton(*target, control) : nullptr) {
            if (SetFocus(*target, *button)) Send(*target, *button);
          }
        }
        break;
      }
      default:
        break;
    }
    return;
  }
}

// ---------------------------------------------------------------- the screen

std::vector<Hint> Ui::HintsHere() {
  if (!dialogs_.empty()) return {{"", dialogs_.back()->Hint(), RANK_WAY_OUT}};
  unsigned context = CTX_PANEL;
  std::vector<Hint> hints;
  if (menu_.IsOpen()) {
    context = CTX_MENU;
    hints = Hints(context);
  } else {
    Panel* panel = KeyPanel(scopePopup_);
    Control* control = panel ? FocusedControl(*panel) : nullptr;
    if (control) {
      switch (control->kind) {
        case ControlKind::Text: case ControlKind::Integer: case ControlKind::Double: context = CTX_FIELD; break;
        case ControlKind::Ring: context = CTX_RING; break;
        case ControlKind::Switch: context = CTX_SWITCH; break;
        case ControlKind::Button: context = CTX_BUTTON; break;
        case ControlKind::List: context = CTX_LIST; break;
        case ControlKind::Chart: context = CTX_CHART; break;
        default: break;
      }
    }
    if (model_.menuBar && !scopePopup_ && model_.popupStack.empty()) context |= CTX_MENUBAR;
    // Esc undoes typing in a field being edited, else presses the panel's
    // way out.
    if (edit_.active) context |= CTX_EDITING;
    hints = Hints(context);
    if (control && control->kind == ControlKind::List) {
      if (Control* button = toolkit::EnterButton(*panel, *control); button && !control->listItems.empty())
        hints.push_back({"Enter", ToUtf8(ParseLabel(button->label).text), RANK_ENTER});
    }
    if (Control* escape = panel && !edit_.active ? toolkit::EscapeButton(*panel) : nullptr)
      hints.push_back({"Esc", ToUtf8(ParseLabel(escape->label).text), RANK_WAY_OUT});
  }
  return hints;
}

void Ui::Render(std::vector<Layer>& layers) {
  layers.clear();
  cursor_.reset();
  if (TooSmall()) {
    layers.push_back(TooSmallNotice(rows_, cols_, MIN_ROWS, MIN_COLS));
    return;
  }
  Layer background;
  background.id = LAYER_BACKGROUND;
  background.place = Rect{0, 0, rows_, cols_};
  background.cells.Resize(rows_, cols_);
  layers.push_back(std::move(background));

  Panel* keyPanel = KeyPanel(scopePopup_);
  // The focus shows from a panel's first frame, before any key.
  if (keyPanel) FocusedControl(*keyPanel);
  for (int16_t handle : model_.shownOrder) {
    const Panel* panel = model_.Get(handle);
    if (!panel || !panel->shown || panel->popup) continue;
    Layer layer;
    RenderPanel(*panel, panel == keyPanel && dialogs_.empty() && !menu_.IsOpen(), edit_, rows_, cols_, layer, cursor_);
    layers.push_back(std::move(layer));
  }
  for (int16_t handle : model_.popupStack) {
    const Panel* panel = model_.Get(handle);
    if (!panel) continue;
    Layer layer;
    RenderPanel(*panel, panel == keyPanel && dialogs_.empty(), edit_, rows_, cols_, layer, cursor_);
    layers.push_back(std::move(layer));
  }

  menu_.Render(layers, cols_);

  dialogPlaces_.assign(dialogs_.size(), Rect{});
  for (size_t i = 0; i < dialogs_.size(); ++i) {
    Layer layer;
    layer.id = LAYER_DIALOG + static_cast<int>(i);
    dialogs_[i]->Render(layer.cells, layer.place, rows_, cols_);
    dialogPlaces_[i] = layer.place;
    layers.push_back(std::move(layer));
  }
  if (!dialogs_.empty()) cursor_.reset();

  // One line for all of them: the wait on the recorder alone, else the
  // refusal, the held note or the note of the moment, then the hints.
  if (!waiting_.empty()) {
    layers.push_back(HintLayer(waiting_, std::string(), rows_, cols_));
  } else {
    const bool alert = !note_.empty() || !heldNote_.empty();
    // While a transfer runs the panels take no keys but the stop, and the
    // bottom line says how (a message it shows has hints of its own); a
    // note of what happened before it is no longer news.
    const bool transfer = !stoppable_.empty() && dialogs_.empty();
    const std::string& said = !note_.empty()     ? note_
                              : !heldNote_.empty() ? heldNote_
                              : transfer           ? std::string()
                                                   : timedNote_;
    std::vector<Hint> hints = transfer ? std::vector<Hint>{{"", stoppable_, RANK_WAY_OUT}} : HintsHere();
    // A note too long for the line keeps its two ends, and the hint that
    // matters most stays beside it.
    const std::string note = FitNote(said, NoteRoom(said, LeastHint(hints), cols_));
    layers.push_back(HintLayer(note, FitHints(std::move(hints), HintRoom(note, cols_)), rows_, cols_, alert));
  }
}

CellBuffer Ui::Screen() {
  std::vector<Layer> layers;
  // This is a full Render, so it also renews the cursor and the dialog places.
  Render(layers);
  CellBuffer screen(rows_, cols_);
  Compose(layers, screen);
  return screen;
}

}  // namespace terminal
