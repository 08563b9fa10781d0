// The constants popup.
#include "editor/constants_popup.h"

#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"
#include "editor/number_text.h"
#include "settings/model.h"

using namespace editor::constantspopup;

// Shows the computation constants as text and takes typed numbers back into the model. The array
// counts from 1 and the controls from 0, so control 4 edits constant 5. The fill reads only the
// model, which lets the event loop use it both to reformat an accepted number and to undo a
// refused text.
void ConstantsPopupFill(int16_t popup) {
  const ComputationChannels& cc = *recorderSettings.computationChannels;
  for (int16_t i = 1; i <= COMPUTATION_CHANNELS; ++i) {
    char text[24] = {};
    ConstantText(cc.constant[i], text);
    ControlSet(popup, CONSTANT1 + i - 1, text);
  }
}

void ConstantsPopupRun() {
  toolkit::ScopedPanel popup = toolkit::OpenOrSay(RESOURCE_FILE, PANEL, "Error in reading VUVOR.UIR\n");
  if (!popup) return;
  ComputationChannels& cc = *recorderSettings.computationChannels;
  ConstantsPopupFill(popup.Handle());
  popup.Popup();
  for (;;) {
    int16_t control = -1;
    const int16_t result = PopupWaitEvent(1, &control);
    if (result < -1) return;
    if (control == CLOSE) {
      PopupEnd(0);
      return;
    }
    // Keeps the index below within 1 to 30; a control of -1 is skipped here too.
    if (control < CONSTANT1 || control >= CONSTANT1 + COMPUTATION_CHANNELS) continue;
    const int i = control - CONSTANT1 + 1;
    double value = 0;
    if (editor::ReadNumber(popup.Handle(), control, value)) {
      cc.constant[i] = value;
      // Must come between the two reads, since the second one takes its value from the text
      // written here.
      ConstantsPopupFill(popup.Handle());
      // The shown text may have fewer digits than the typed one: keep what
      // is shown.
      if (editor::ReadNumber(popup.Handle(), control, value)) cc.constant[i] = value;
      cc.constantChanged[i] = 1;
    } else {
      ConstantsPopupFill(popup.Handle());
    }
  }
}
