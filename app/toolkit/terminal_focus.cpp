// Focus order and the focused control.
#include "app/toolkit/terminal_focus.h"

#include <algorithm>

#include "app/toolkit/terminal_layout.h"

namespace terminal {

using toolkit::Control;
using toolkit::Panel;

namespace {

bool ReadingOrder(const Control* a, const Control* b) {
  return a->row != b->row ? a->row < b->row : a->col < b->col;
}

// The focusable controls in columns, each in reading order, the columns from
// left to right; also is placed among them as if it could take the focus.
std::vector<std::vector<Control*>> Columns(Panel& panel, const Control* also = nullptr) {
  struct Span {
    int from, to;
    Control* control;
  };
  std::vector<Span> spans;
  for (Control& control : panel.layout.controls) {
    if (!Focusable(control) && &control != also) continue;
    const Rect whole = PlaceControl(control).whole;
    spans.push_back({whole.col, whole.col + std::max(whole.width, 1), &control});
  }
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
  std::vector<std::vector<Control*>> columns;
  int end = 0;
  for (const Span& span : spans) {
    if (columns.empty() || span.from >= end) {
      columns.emplace_back();
      end = span.to;
    }
    end = std::max(end, span.to);
    columns.back().push_back(span.control);
  }
  for (auto& column : columns) std::stable_sort(column.begin(), column.end(), ReadingOrder);
  return columns;
}

}  // namespace

std::vector<Control*> FocusOrder(Panel& panel) {
  std::vector<Control*> order;
  for (const auto& column : Columns(panel)) order.insert(order.end(), column.begin(), column.end());
  return order;
}

std::vector<Control*> ColumnOf(Panel& panel, const Control& control) {
  for (auto& column : Columns(panel))
    for (const Control* c : column)
      if (c == &control) return column;
  return {};
}

Control* FocusedControl(Panel& panel) {
  Control* control = panel.Find(panel.focus);
  if (control && Focusable(*control)) return control;
  auto order = FocusOrder(panel);
  if (order.empty()) return nullptr;
  // The focus was on a control that is now dimmed (or nowhere): the next
  // enabled one in Tab order takes it.
  Control* next = order.front();
  if (control) {
    std::vector<Control*> withIt;
    for (const auto& column : Columns(panel, control)) withIt.insert(withIt.end(), column.begin(), column.end());
    auto at = std::find(withIt.begin(), withIt.end(), control);
    if (at != withIt.end()) {
      auto after = std::find_if(at + 1, withIt.end(), [](const Control* c) { return Focusable(*c); });
      if (after != withIt.end()) next = *after;
    }
  }
  panel.focus = next->number;
  return next;
}

}  // namespace terminal
