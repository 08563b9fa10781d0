// The plain forms' loop.
#include "editor/plain_form.h"

#include "app/toolkit/toolkit.h"
#include "editor/editor.h"
#include "editor/panel_text.h"

namespace editor {

int16_t PlainFormRun(int16_t menuBar, int16_t number, std::span<const toolkit::Binding> bindings,
                     const std::function<void(const toolkit::Form&)>& readBack) {
  toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, number, RESOURCE_READ_ERROR);
  if (!panel) return MENU_LEAVE;
  const toolkit::Form form{panel.Handle(), bindings};
  panel.Show();
  toolkit::Fill(form);
  for (;;) {
    int16_t eventPanel = -1;
    int16_t control = -1;
    if (PanelWaitEvent(0, &eventPanel, &control) < -1) return MENU_LEAVE;
    // Events of the panel itself need nothing: its controls hold the edits.
    if (eventPanel != menuBar || control == -1) continue;
    readBack(form);
    return control;
  }
}

}  // namespace editor
