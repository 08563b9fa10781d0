// The constants popup.
#include "editor/constants_popup.h"

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "editor/number_text.h"
#include "editor/panels.h"
#include "settings/model.h"

using namespace editor::constantspopup;

// Rewrites all the controls from the model, not just the edited one; the popup uses it on opening,
// to replace a text that is no number, and to show an accepted value.
void ConstantsPopupFill(int16_t popup) {
  const ComputationChannels& cc = *recorderSettings.computationChannels;
  for (int16_t i = 1; i <= COMPUTATION_CHANNELS; ++i) {
    char text[24] = {};
    ConstantText(cc.constant[i], text);
    // Constants count from 1, so constant[1] goes to CONSTANT1 itself and constant[2] to the
    // control after it.
    ControlSet(popup, CONSTANT1 + i - 1, text);
  }
}

void ConstantsPopupRun() {
  ComputationChannels& cc = *recorderSettings.computationChannels;
  const toolkit::Rule rules[] = {
      toolkit::On(CLOSE, toolkit::Leave()),
      toolkit::On(toolkit::ANY_CONTROL,
                  [&cc](const toolkit::Form& form, int16_t control) {
                    // The rule is bound to any control, so this check keeps i within 1 to
                    // COMPUTATION_CHANNELS before it indexes the arrays.
                    if (control < CONSTANT1 || control >= CONSTANT1 + COMPUTATION_CHANNELS) return;
                    const int i = control - CONSTANT1 + 1;
                    double value = 0;
                    if (!editor::ReadNumber(form.panel, control, value)) {
                      ConstantsPopupFill(form.panel);
                      return;
                    }
                    // Must come before the refill, which reads the model: otherwise the old value
                    // would be shown and read back.
                    cc.constant[i] = value;
                    ConstantsPopupFill(form.panel);
                    // The shown text may have fewer digits than the typed one:
                    // keep what is shown.
                    if (editor::ReadNumber(form.panel, control, value)) cc.constant[i] = value;
                    // Set even when the number entered equals the stored one.
                    cc.constantChanged[i] = 1;
                  }),
  };
  toolkit::RunScreen({.panel = PANEL,
                      .popup = true,
                      .fill = false,
                      .rules = rules,
                      .opened = [](const toolkit::Form& form) { ConstantsPopupFill(form.panel); },
                      .failureText = RESOURCE_READ_ERROR_LINE});
}
