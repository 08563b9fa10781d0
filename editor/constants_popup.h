// The constants popup (panel 36): the thirty computation constants K01 to
// K30, shared by all computation channels.
//
// Contract
// - ConstantsPopupRun shows each constant in its text form (ConstantText) and
//   blocks until its close button (control 30).  A text typed into a
//   constant's control that is a number is stored, shown again in the text
//   form, and the value of that shown text stored, so the constant holds
//   exactly what the operator sees; its constantChanged flag is set.  A text
//   that is no number changes nothing: the control shows the stored value
//   again.  When the panel cannot be loaded it says
//   "Error in reading VUVOR.UIR\n" and returns.  The toolkit giving no more
//   events closes the popup.
// - ConstantsPopupFill writes every constant's text form.
#pragma once

#include <cstdint>

void ConstantsPopupRun();
void ConstantsPopupFill(int16_t popup);
