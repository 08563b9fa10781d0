// Which control of a panel has the focus, and the order Tab moves it in.
//
// Contract
// - FocusOrder lists the panel's focusable controls (enabled fields, rings,
//   switches, buttons, lists) in the order Tab visits them: reading order,
//   row by row and left to right.
// - FocusedControl gives the control that has the focus.  When the panel's
//   focus is on no control, or on one that is now dimmed, the next focusable
//   control in that order takes it (the first when there is none after it),
//   and the panel's focus is moved there.  nullptr when nothing can take it.
#pragma once

#include <vector>

#include "backend.h"

namespace terminal {

std::vector<toolkit::Control*> FocusOrder(toolkit::Panel& panel);

toolkit::Control* FocusedControl(toolkit::Panel& panel);

}  // namespace terminal
