// Focus order and the focused control.
#include "terminal_focus.h"

#include <algorithm>

#include "terminal_layout.h"

namespace terminal {

using toolkit::Control;
using toolkit::Panel;

std::vector<Control*> FocusOrder(Panel& panel) {
  std::vector<Control*> order;
  for (Control& control : panel.layout.controls)
    if (Focusable(control)) order.push_back(&control);
  std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
    return a->row != b->row ? a->row < b->row : a->col < b->col;
  });
  return order;
}

Control* FocusedControl(Panel& panel) {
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

}  // namespace terminal
