// The editing panels' shared screen parts.
#include "editor/editor_screen.h"

#include "editor/editor.h"

namespace editor {

// A negative result is no menu item, so it becomes MENU_LEAVE; item 0 and above pass through
// unchanged.
int16_t EditorPanelRun(const toolkit::Screen& screen) {
  const int16_t chosen = toolkit::RunScreen(screen);
  return chosen < 0 ? MENU_LEAVE : chosen;
}

// The rule holds its own copy of apply, so it may outlive this call, as a static rule table needs.
toolkit::Rule LeaveWhenTaken(int16_t (*apply)(int16_t panel)) {
  return toolkit::OnMenu(toolkit::ANY_ITEM, [apply](const toolkit::Form& form, int16_t item) {
    return apply(form.panel) == 0 ? toolkit::Leave(item) : toolkit::Refused();
  });
}

// run must not return before its popup has ended, since the menu bar comes back right after it.
void WithMenuDimmed(int16_t menuBar, const std::function<void()>& run) {
  EditorMenuEnable(menuBar, 0);
  run();
  EditorMenuEnable(menuBar, 1);
}

}  // namespace editor
