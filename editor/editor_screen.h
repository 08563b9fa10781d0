// What the screens of the editing panels share on the panel runner.
//
// Contract
// - EditorPanelRun(screen) runs an editing panel's screen and gives the
//   menu-item number its menu rule left with; MENU_LEAVE when the panel
//   cannot be opened (RunScreen has said "Error in reading VUVOR.UIR") or
//   the toolkit gives no more events, which ends the editor.
// - LeaveWhenTaken(apply) is the menu rule of a panel that checks and
//   stores all its values on leaving: a menu item leaves with its number
//   when apply(panel) gives 0, and the panel stays (the refusal said) when
//   it gives 1.
// - WithMenuDimmed(menuBar, run) runs a popup of a panel with the editor's
//   menu bar dimmed around it (EditorMenuEnable), so the popup ends through
//   its own close button.
#pragma once

#include <cstdint>
#include <functional>

#include "app/toolkit/runner.h"

namespace editor {

int16_t EditorPanelRun(const toolkit::Screen& screen);
toolkit::Rule LeaveWhenTaken(int16_t (*apply)(int16_t panel));
void WithMenuDimmed(int16_t menuBar, const std::function<void()>& run);

}  // namespace editor
