// The panel runner: a panel or popup is its tables (bindings, dimming) and
// its event rules; one loop runs them.  This is what a panel of the program
// is written as.
//
// What a panel costs: the card settings (memory/card_settings.cpp), the
// smallest real panel with a value to check, whole: a binding with its
// check, two rules, and Esc from VUVOR.UIR.
//
//   void CardSettingsPanel() {
//     char accepted[CARD_NAME_LENGTH + 2] = {};   // the last name taken
//     const toolkit::Binding bindings[] = {
//         toolkit::Bind(NAME, accepted).Check([](std::span<char> name) { return CardNameAccepted(name, false); },
//                                             CARD_NAME_REFUSED),
//     };
//     const toolkit::Rule rules[] = {
//         toolkit::On(SEND, [&](const toolkit::Form& form) {
//           int16_t direction = 0;
//           ControlGet(form.panel, DIRECTION, &direction);
//           if (!toolkit::ReadBack(form, {NAME})) return toolkit::Refused();   // said, refilled
//           const int16_t r = CardSettingsTransfer(accepted, direction);
//           ForgetSettingsRead();
//           if (r != 0) PopupMessage("Error in communcating with recorder.");
//           SendCommand(COMMAND_LD0, 1);
//           return toolkit::Handled();
//         }),
//         toolkit::On(CLOSE, toolkit::Leave()),           // Esc presses it (escape in VUVOR.UIR)
//     };
//     toolkit::RunScreen({.panel = PANEL, .fill = false, .bindings = bindings, .rules = rules});
//   }
//
// About is one rule, On(aboutpanel::CLOSE, Leave()), on a popup.  A polling
// screen says .poll = true and gives its per-turn work in afterWait (one
// AcquisitionStep: acquire::LiveScreen; a list's new selection); a dimming
// table says which controls are dimmed when, after which events, and why:
//
//   const toolkit::Dim dimming[] = {
//       toolkit::Dimmed(RELAY_ON, [&] { return s.mode != 2; }, "Triggers: choose TRIGGER mode first")
//           .After({MODE}),
//   };
//
// Contract
// - RunScreen(screen) opens the panel (when it cannot, it says failureText
//   through say, PopupMessage when say is empty, nothing when failureText
//   is null, and returns PanelOpen's negative status), fills it from its
//   bindings (unless fill is false: the resource file's values stand),
//   applies the dimming table, calls opened, shows it (popup: begins it as
//   a popup) and calls shown.  Then each turn: beforeWait, one wait (poll:
//   wait 0, else 1; a popup waits on the top popup, a panel on the shown
//   panels and the menu bar), afterWait, then the rule of the event, then
//   afterTurn (also after an event no rule takes, not after a leave).  A
//   polling screen with pollAgainWhenIdle polls a second time, after
//   afterWait, when the first poll brought no event (the chart: one
//   acquisition step between two polls), and that poll's event is the
//   turn's.  It returns the value of the rule that leaves, with the panel
//   taken down and closed.  RunScreen(screen, handle) runs the same loop on
//   a panel the caller opened, filled and shows (the main panel, the card
//   panels); it applies the dimming table first and leaves the panel to
//   the caller.
// - The wait's status is honoured: when the toolkit gives no more events
//   (TOOLKIT_ENDED: the terminal went away, the script ended or failed) or
//   the wait fails, RunScreen returns that negative status at once, without
//   another turn.  A rule's value should not be negative, so the caller can
//   tell a choice from the end.
// - Rules: On(control, ...) for an event of the panel's control;
//   OnMenu(item, ...) for an item of the menu bar (MENU_BAR_PANEL); the
//   control ANY_CONTROL (ANY_ITEM) takes the events no other rule names;
//   NO_EVENT takes a polling turn on which nothing happened.  Events of
//   other panels are ignored, and so are events no rule takes.  A handler
//   is called with the screen's form and the event's control (either or
//   both may be left out of its parameters) and returns what it did:
//   Handled; Changed (a value the dimming depends on changed: the dimming
//   entries that follow this control are applied again); Refused (a value
//   was refused and said, see Refused(form, control, text); nothing is
//   re-applied); or Leave(value).  A handler that returns nothing has
//   handled the event.  Take(control) and TakeChanged(control) are the
//   rules that read a control back.
// - Dimming: each entry dims its control while its predicate holds and
//   undims it otherwise, with the reason kept beside the control for the
//   operator who reaches for it (ControlEnable with a reason).  Entries are
//   applied in table order when the screen starts and after a Changed turn
//   of a control in their After list (an entry without one follows every
//   Changed turn); each application sets the state, changed or not.  An
//   EveryTurn entry is not applied with the others: it is judged at the
//   top of every turn (before beforeWait), the first included, and set
//   only when the judgement differs from the state it last set.
// - Esc needs no rule: the toolkit presses the button marked `escape` in
//   VUVOR.UIR (and offers it on the hint line), and that button's rule
//   runs as for any press.
// - Refusals (Refuse, the bindings' Within and Check texts) and failureText
//   speak through say.  The panel is closed on every way out.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"

namespace toolkit {

// What a rule did with its event.
enum class Did : uint8_t { Handled, Changed, Refused, Leave };

struct Outcome {
  Did did = Did::Handled;
  int16_t value = 0;  // Leave: what RunScreen gives back
};

constexpr Outcome Handled() { return {Did::Handled, 0}; }
constexpr Outcome Changed() { return {Did::Changed, 0}; }
constexpr Outcome Refused() { return {Did::Refused, 0}; }
constexpr Outcome Leave(int16_t value = 0) { return {Did::Leave, value}; }
// Refuses the control's value (Refuse: said, focus, refilled) and says so.
Outcome Refused(const Form& form, int16_t control, const char* text);
// Handled when a read-back took every value, else Refused (it was said).
constexpr Outcome Taken(bool taken) { return taken ? Handled() : Refused(); }

// Rule controls that are not a control of the panel.
constexpr int16_t NO_EVENT = -1;     // a polling turn without an event
constexpr int16_t ANY_CONTROL = -2;  // every event no other rule takes
constexpr int16_t ANY_ITEM = ANY_CONTROL;

using Handler = std::function<Outcome(const Form& form, int16_t control)>;

struct Rule {
  int16_t control = NO_EVENT;
  bool menu = false;  // an item of the menu bar, not a control of the panel
  Handler handler;
};

namespace detail {

// A handler of any of the shapes a rule may have: (), (form), (control) or
// (form, control), returning an Outcome or nothing.
template <typename F>
Handler Adapt(F f) {
  return [f](const Form& form, int16_t control) -> Outcome {
    auto call = [&] {
      if constexpr (std::is_invocable_v<const F&, const Form&, int16_t>) {
        return f(form, control);
      } else if constexpr (std::is_invocable_v<const F&, const Form&>) {
        return f(form);
      } else if constexpr (std::is_invocable_v<const F&, int16_t>) {
        return f(control);
      } else {
        return f();
      }
    };
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
      return Handled();
    } else {
      return call();
    }
  };
}

}  // namespace detail

template <typename F>
Rule On(int16_t control, F handler) {
  return Rule{control, false, detail::Adapt(std::move(handler))};
}
inline Rule On(int16_t control, Outcome outcome) {
  return Rule{control, false, [outcome](const Form&, int16_t) { return outcome; }};
}
template <typename F>
Rule OnMenu(int16_t item, F handler) {
  return Rule{item, true, detail::Adapt(std::move(handler))};
}
inline Rule OnMenu(int16_t item, Outcome outcome) {
  return Rule{item, true, [outcome](const Form&, int16_t) { return outcome; }};
}

// A rule that reads the control's bindings back (ReadBack): Handled, or
// Refused when a value was refused (said, refilled).  TakeChanged: Changed
// when taken, for a value the dimming depends on.
Rule Take(int16_t control);
Rule TakeChanged(int16_t control);

// One entry of a dimming table.
struct Dim {
  int16_t control = 0;
  std::function<bool()> dimmed;  // true while the control is dimmed
  const char* reason = "";       // why, for the operator who reaches for it
  std::vector<int16_t> after;    // the controls whose Changed turns re-judge it; empty: every one
  bool everyTurn = false;        // re-judged on every turn, set when the judgement changes

  Dim After(std::initializer_list<int16_t> controls) const {
    Dim d = *this;
    d.after.assign(controls.begin(), controls.end());
    return d;
  }
  // For a value that changes outside the screen's rules (a recording that
  // ends on its own while acquisition runs): judged at the top of every
  // turn, the first one included, and set only when it judges otherwise
  // than it last set.
  Dim EveryTurn() const {
    Dim d = *this;
    d.everyTurn = true;
    return d;
  }
};

inline Dim Dimmed(int16_t control, std::function<bool()> when, const char* reason) {
  return Dim{control, std::move(when), reason, {}};
}

// A panel or popup: its tables, its rules and how it waits.
struct Screen {
  int16_t panel = -1;     // its number in VUVOR.UIR (RunScreen(screen) opens it)
  bool popup = false;     // begun as a popup, else shown as a panel
  bool poll = false;      // waits of 0 (a process runs beside it), else waits of 1
  bool fill = true;       // filled from the bindings when it opens
  std::span<const Binding> bindings = {};
  std::span<const Dim> dimming = {};
  std::span<const Rule> rules = {};
  std::function<void(const Form&)> opened = {};  // once filled and dimmed, before it is shown
  std::function<void(const Form&)> shown = {};   // once it is up: texts that are no binding's
  std::function<void()> beforeWait = {};        // each turn, before the wait
  std::function<void()> afterWait = {};         // each turn, after the wait, before the event's rule
  bool pollAgainWhenIdle = false;  // poll: a turn whose first poll brings no event polls once more, after afterWait
  std::function<void()> afterTurn = {};         // each turn that does not leave, after the event's rule
  const char* failureText = RESOURCE_READ_ERROR;  // said when the panel cannot be opened; null: nothing
  SayRoutine say = {};                          // refusals and failureText; empty: PopupMessage
};

int16_t RunScreen(const Screen& screen);
int16_t RunScreen(const Screen& screen, int16_t handle);

// Applies a dimming table to a panel now (every entry, in table order), for
// a screen that dims outside its loop (the progress popup while a transfer
// runs).
void ApplyDimming(int16_t panel, std::span<const Dim> dimming);

// Runs a choice of a menu with the menu's panel out of the way: hidden
// before, shown again after.
void Aside(int16_t panel, const std::function<void()>& run);

}  // namespace toolkit
