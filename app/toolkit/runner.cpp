// The panel runner's loop: open, fill, dim, show, then one turn after the
// other until a rule leaves or the toolkit ends.
#include "app/toolkit/runner.h"

#include <algorithm>

namespace toolkit {

namespace {

void ApplyOne(int16_t panel, const Dim& d) {
  const bool dimmed = d.dimmed && d.dimmed();
  ControlEnable(panel, d.control, dimmed ? 0 : 1, d.reason);
}

// The entries that follow a Changed turn of control.
void ApplyAfter(int16_t panel, std::span<const Dim> dimming, int16_t control) {
  for (const Dim& d : dimming) {
    if (d.everyTurn) continue;
    if (d.after.empty() || std::find(d.after.begin(), d.after.end(), control) != d.after.end()) ApplyOne(panel, d);
  }
}

// The entries judged on every turn, each set when its judgement changed
// (shown: what each last set, -1 before the first turn).
void ApplyEveryTurn(int16_t panel, std::span<const Dim> dimming, std::vector<int8_t>& shown) {
  for (size_t i = 0; i < dimming.size(); ++i) {
    const Dim& d = dimming[i];
    if (!d.everyTurn) continue;
    const int8_t dimmed = d.dimmed && d.dimmed() ? 1 : 0;
    if (dimmed == shown[i]) continue;
    ControlEnable(panel, d.control, dimmed ? 0 : 1, d.reason);
    shown[i] = dimmed;
  }
}

// Applies every entry of the table that is not judged on every turn.
void ApplyAtStart(int16_t panel, std::span<const Dim> dimming) {
  for (const Dim& d : dimming) {
    if (!d.everyTurn) ApplyOne(panel, d);
  }
}

// The rule an event goes to: the one naming its control (or menu item),
// else the catch-all of its kind.
const Rule* RuleFor(std::span<const Rule> rules, bool menu, int16_t control) {
  const Rule* fallback = nullptr;
  for (const Rule& rule : rules) {
    if (rule.menu != menu) continue;
    if (rule.control == control) return &rule;
    if (rule.control == ANY_CONTROL && control != NO_EVENT && !fallback) fallback = &rule;
  }
  return fallback;
}

int16_t Loop(const Screen& screen, const Form& form) {
  const int16_t wait = screen.poll ? 0 : 1;
  std::vector<int8_t> everyTurnShown(screen.dimming.size(), -1);
  for (;;) {
    ApplyEveryTurn(form.panel, screen.dimming, everyTurnShown);
    if (screen.beforeWait) screen.beforeWait();
    int16_t eventPanel = -1;
    int16_t control = -1;
    auto waitOnce = [&] {
      eventPanel = -1;
      control = -1;
      return screen.popup ? PopupWaitEvent(wait, &control) : PanelWaitEvent(wait, &eventPanel, &control);
    };
    int16_t status = waitOnce();
    // The toolkit gives no more events (or cannot wait): leave at once.
    if (status < -1) return status;
    if (screen.afterWait) screen.afterWait();
    if (screen.poll && screen.pollAgainWhenIdle && control < 0) {
      status = waitOnce();
      if (status < -1) return status;
    }
    if (screen.popup && control >= 0) eventPanel = form.panel;
    const Rule* rule = nullptr;
    if (control < 0) {
      rule = RuleFor(screen.rules, false, NO_EVENT);
    } else if (eventPanel == MENU_BAR_PANEL) {
      rule = RuleFor(screen.rules, true, control);
    } else if (eventPanel == form.panel) {
      rule = RuleFor(screen.rules, false, control);
    }
    if (rule && rule->handler) {
      const Outcome outcome = rule->handler(form, control);
      if (outcome.did == Did::Leave) return outcome.value;
      if (outcome.did == Did::Changed) ApplyAfter(form.panel, screen.dimming, control);
    }
    if (screen.afterTurn) screen.afterTurn();
  }
}

}  // namespace

Rule Take(int16_t control) {
  return On(control, [](const Form& form, int16_t c) { return Taken(ReadBack(form, {c})); });
}

Rule TakeChanged(int16_t control) {
  return On(control, [](const Form& form, int16_t c) { return ReadBack(form, {c}) ? Changed() : Refused(); });
}

Outcome Refused(const Form& form, int16_t control, const char* text) {
  Refuse(form, control, text);
  return Refused();
}

void ApplyDimming(int16_t panel, std::span<const Dim> dimming) {
  for (const Dim& d : dimming) ApplyOne(panel, d);
}

void Aside(int16_t panel, const std::function<void()>& run) {
  PanelHide(panel);
  run();
  PanelShow(panel);
}

int16_t RunScreen(const Screen& screen) {
  const int16_t opened = PanelOpen(RESOURCE_FILE, screen.panel);
  if (opened < 0) {
    if (screen.failureText) Say(screen.say, screen.failureText);
    return opened;
  }
  ScopedPanel panel(opened);
  const Form form{panel.Handle(), screen.bindings, screen.say};
  if (screen.fill) Fill(form);
  ApplyAtStart(form.panel, screen.dimming);
  if (screen.opened) screen.opened(form);
  if (screen.popup) {
    panel.Popup();
  } else {
    panel.Show();
  }
  if (screen.shown) screen.shown(form);
  return Loop(screen, form);
}

int16_t RunScreen(const Screen& screen, int16_t handle) {
  const Form form{handle, screen.bindings, screen.say};
  ApplyAtStart(form.panel, screen.dimming);
  return Loop(screen, form);
}

}  // namespace toolkit
