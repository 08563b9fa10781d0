// The system panel: three rings, item index = value.
#include "editor/system_panel.h"

#include "editor/panels.h"
#include "editor/plain_form.h"
#include "settings/model.h"

using namespace editor::systempanel;

namespace {

// The same pairs serve both to fill the rings and to store them again.
const toolkit::Binding BINDINGS[] = {
    toolkit::Bind(RECORDING_MODE, generalSettings.recordingMode),
    toolkit::Bind(PRINT_MODE, generalSettings.printMode),
    toolkit::Bind(FIX_MODE, generalSettings.fixMode),
};

}  // namespace

int16_t SystemPanelRun(int16_t menuBar) {
  // ReadBack gets no control list here, so one call stores all three rings.
  return editor::PlainFormRun(menuBar, PANEL, BINDINGS, [](const toolkit::Form& form) { toolkit::ReadBack(form); });
}
