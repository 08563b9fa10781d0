// The plain forms' loop.
#include "editor/plain_form.h"

#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "editor/editor.h"
#include "editor/editor_screen.h"

namespace editor {

int16_t PlainFormRun(int16_t, int16_t number, std::span<const toolkit::Binding> bindings,
                     const std::function<void(const toolkit::Form&)>& readBack) {
  // Events of the panel itself need nothing: its controls hold the edits.
  const toolkit::Rule rules[] = {toolkit::OnMenu(toolkit::ANY_ITEM, [&](const toolkit::Form& form, int16_t item) {
    readBack(form);
    return toolkit::Leave(item);
  })};
  return EditorPanelRun({.panel = number,
                         .poll = true,
                         .fill = false,
                         .bindings = bindings,
                         .rules = rules,
                         .shown = [](const toolkit::Form& form) { toolkit::Fill(form); }});
}

}  // namespace editor
