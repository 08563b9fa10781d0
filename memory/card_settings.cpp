/*
 * Has the recorder store or load its settings under a card file name and tells the operator how
 * that ended. The name reaches the transfer through the panel's binding, which checks it on Send,
 * while the direction is read straight from its control.
 */
#include "memory/card_settings.h"

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "link/link_cause.h"
#include "link/recorder_commands.h"
#include "memory/panels.h"
#include "memory/trigger_rules.h"
#include "settings/model.h"

using namespace memory::cardsettingspanel;

namespace {

// What the recorder did with its settings, said on the bottom line.
void SayCardSettings(const char* name, int16_t direction) {
  char text[64];
  // Direction 1 is worded as a store, any other value as a load.
  FormatToString(text, direction == 1 ? "Card settings sent: the recorder stored them as %s"
                                      : "Card settings sent: the recorder loaded them from %s",
                 name);
  toolkit::Note(text);
}

}  // namespace

void CardSettingsPanel() {
  using namespace memory;
  // The last name taken: a refused name gives the field back to it.
  char accepted[CARD_NAME_LENGTH + 2] = {};
  const toolkit::Binding bindings[] = {
      toolkit::Bind(NAME, accepted).Check([](std::span<char> name) { return CardNameAccepted(name, false); },
                                          CARD_NAME_REFUSED),
  };
  const toolkit::Rule rules[] = {
      toolkit::On(SEND,
                  [&](const toolkit::Form& form) {
                    int16_t direction = 0;
                    ControlGet(form.panel, DIRECTION, &direction);
                    // Must come before the transfer: it brings the typed name, once checked, into
                    // accepted, and a refusal returns here with nothing sent.
                    if (!toolkit::ReadBack(form, {NAME})) return toolkit::Refused();
                    const int16_t r = CardSettingsTransfer(accepted, direction);
                    // Comes before the result is looked at, so a failed transfer drops the
                    // settings read too.
                    ForgetSettingsRead();
                    if (r != 0) PopupLinkMessage(COMMUNCATING_ERROR);
                    // Its own result is not looked at; what the operator is told rests on the
                    // transfer alone.
                    SendCommand(COMMAND_LD0, 1);
                    if (r == 0) SayCardSettings(accepted, direction);
                    return toolkit::Handled();
                  }),
      toolkit::On(CLOSE, toolkit::Leave()),
  };
  // The panel opens with the resource file's values.
  toolkit::RunScreen({.panel = PANEL, .fill = false, .bindings = bindings, .rules = rules});
}
