/*
 * Runs a panel that starts a card settings transfer under a typed name, in the direction chosen.
 * Nothing is read from the controls until Send, which checks the name, runs the transfer and then
 * sends a further command, also after a failed transfer.
 */
#include "memory/card_settings.h"

#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "link/recorder_commands.h"
#include "memory/memory_panels.h"
#include "memory/trigger_rules.h"
#include "settings/model.h"

using namespace memory::cardsettingspanel;

void CardSettingsPanel() {
  using namespace memory;
  toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, PANEL, RESOURCE_READ_ERROR);
  if (!panel) return;
  const int16_t handle = panel.Handle();
  // The last name taken: a refused name gives the field back to it.
  char accepted[CARD_NAME_LENGTH + 2] = {};
  const toolkit::Binding bindings[] = {toolkit::Bind(NAME, accepted)};
  const toolkit::Form form{handle, bindings};
  panel.Show();
  for (;;) {
    int16_t eventPanel = -1, control = -1;
    if (PanelWaitEvent(1, &eventPanel, &control) < -1) return;
    if (eventPanel != handle) continue;
    if (control == CLOSE) return;
    if (control != SEND) continue;
    int16_t direction = 0;
    ControlGet(handle, DIRECTION, &direction);
    char name[sizeof accepted + 1] = {};
    ControlGet(handle, NAME, name);
    if (!CardNameAccepted(name, false)) {
      toolkit::Refuse(form, NAME, CARD_NAME_REFUSED);
      continue;
    }
    // Taken before the transfer, so this name is the one to fall back on even when the transfer
    // fails.
    CopyString(accepted, 0, std::span<const char>(name), 0, CARD_NAME_LENGTH);
    const int16_t r = CardSettingsTransfer(name, direction);
    // Cleared whatever the direction or the result of the transfer.
    settingsRead = 0;
    if (r != 0) PopupMessage("Error in communcating with recorder.");
    SendCommand(2, 1);
  }
}
