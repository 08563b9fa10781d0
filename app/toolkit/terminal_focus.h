// Which control of a panel has the focus, and the order Tab moves it in.
//
// Contract
// - The focusable controls of a panel (enabled fields, rings, switches,
//   buttons, lists) stand in columns: controls whose places across the panel
//   overlap, one with the next, are in one column (a button under a column
//   joins it).  FocusOrder lists them in the order Tab visits them: each
//   column top to bottom (left to right within a row), the columns from left
//   to right.  ColumnOf gives the column a control is in, in that order, for
//   Up and Down, which stay within it.
// - FocusedControl gives the control that has the focus.  When the panel's
//   focus is on no control, or on one that is now dimmed, the next focusable
//   control in that order takes it (the first when there is none after it),
//   and the panel's focus is moved there.  nullptr when nothing can take it.
//   The Ui asks for it before it draws a panel, so the focus shows from the
//   panel's first frame.
#pragma once

#include <vector>

#include "app/toolkit/backend.h"

namespace terminal {

std::vector<toolkit::Control*> FocusOrder(toolkit::Panel& panel);
std::vector<toolkit::Control*> ColumnOf(toolkit::Panel& panel, const toolkit::Control& control);

toolkit::Control* FocusedControl(toolkit::Panel& panel);

}  // namespace terminal
