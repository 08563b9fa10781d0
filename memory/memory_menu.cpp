#include "memory/memory_menu.h"

#include <algorithm>
#include <vector>

#include "acquire/live_popups.h"
#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "link/recorder_commands.h"
#include "memory/card_read_panel.h"
#include "memory/card_readout.h"
#include "memory/card_settings.h"
#include "memory/panels.h"
#include "memory/trigger_rules.h"
#include "settings/model.h"

namespace memory {
namespace {

constexpr const char* TRIGGERS_OFF = "All Triggers cannot be off";

// The panel's state for one visit; the resource file shows the same
// initial values.
struct WriteState {
  int16_t mode = 1;  // 1 DIRECT, 2 TRIGGER
  char name[CARD_NAME_LENGTH + 2] = {};
  // Interval, size and percent step have no event case: Send reads them, so a Stop before the
  // first Send goes out with these zeros.
  int16_t interval = 0;
  int16_t size = 0;
  int16_t percentStep = 0;
  int16_t relayOn = 1;
  int16_t relayKind = RELAY_INTERNAL;
  int16_t relayNumber = 1;
  int16_t secondOn = 0;
  int16_t thirdOn = 0;
};

void SendWrite(WriteState& s, int16_t mode) {
  TriggerSent(SendMemoryWrite(mode, s.name, s.interval, s.size, s.percentStep, s.relayOn, s.relayKind, s.relayNumber,
                              s.secondOn, s.thirdOn),
              "Memory write", mode);
}

// The memory-write choice is open only when a channel writes to memory.
bool AnyMemoryWrite() {
  const ChannelOptions* options = recorderSettings.channelOptions;
  if (!options) return false;
  // The clamp keeps the index within 1 to ALL_CHANNELS; a count of zero or less gives 0, so the
  // loop is skipped and the answer is false.
  const int top = std::clamp<int>(generalSettings.computationPresent ? ALL_CHANNELS : generalSettings.channelCount,
                                  0, ALL_CHANNELS);
  for (int channel = top; channel >= 1; --channel)
    if (options->memoryWrite[channel] != 0) return true;
  return false;
}

}  // namespace
}  // namespace memory

void MemoryWritePanel() {
  using namespace memory;
  using namespace memory::memorywritepanel;
  WriteState s;
  // The panel opens with the resource file's values, which s holds too.
  // The name and the relay number are checked on Send, before anything
  // goes out; a refused one keeps the value taken before.  Mode and the
  // trigger switches are taken at their events, and at least one trigger
  // stays on.
  const toolkit::Binding bindings[] = {
      toolkit::Bind(MODE, s.mode).IndexFrom(1),
      toolkit::Bind(NAME, s.name).Check([](std::span<char> name) { return CardNameAccepted(name, true); },
                                        CARD_NAME_REFUSED),
      toolkit::Bind(INTERVAL, s.interval),
      toolkit::Bind(SIZE, s.size),
      toolkit::Bind(PERCENT_STEP, s.percentStep),
      BindTrigger(RELAY_ON, s.relayOn, {&s.secondOn, &s.thirdOn}, TRIGGERS_OFF),
      toolkit::Bind(RELAY_KIND, s.relayKind),
      BindRelayNumber(RELAY_NUMBER, s.relayNumber, s.relayKind),
      BindTrigger(SECOND_ON, s.secondOn, {&s.relayOn, &s.thirdOn}, TRIGGERS_OFF),
      BindTrigger(THIRD_ON, s.thirdOn, {&s.relayOn, &s.secondOn}, TRIGGERS_OFF),
  };
  const TriggerControls triggers{MODE, RELAY_ON, RELAY_KIND, RELAY_NUMBER};
  std::vector<toolkit::Dim> dimming = TriggerDimming(triggers, s.mode, s.relayOn);
  for (int16_t control : {SECOND_ON, THIRD_ON, PERCENT_STEP}) dimming.push_back(DimmedInDirectMode(triggers, control, s.mode));
  const toolkit::Rule rules[] = {
      toolkit::TakeChanged(MODE),
      toolkit::TakeChanged(RELAY_ON),
      toolkit::On(RELAY_KIND,
                  [&](const toolkit::Form& form) {
                    RelayKindMoved(form, RELAY_KIND, RELAY_NUMBER, s.relayKind, s.relayNumber);
                  }),
      toolkit::Take(SECOND_ON),
      toolkit::Take(THIRD_ON),
      toolkit::On(SEND,
                  [&](const toolkit::Form& form) {
                    if (!toolkit::ReadBack(form, {NAME, INTERVAL, SIZE, PERCENT_STEP, RELAY_KIND, RELAY_NUMBER})) {
                      return toolkit::Refused();
                    }
                    SendWrite(s, s.mode);
                    return toolkit::Handled();
                  }),
      toolkit::On(STOP, [&] { SendWrite(s, 0); }),
      toolkit::On(CLOSE, toolkit::Leave()),
  };
  toolkit::RunScreen({.panel = PANEL,
                      .poll = true,
                      .fill = false,
                      .bindings = bindings,
                      .dimming = dimming,
                      .rules = rules,
                      // Open on a relay kind the configuration has, so Send
                      // and Stop with the first values never name a relay
                      // that is not fitted.
                      .opened = [&](const toolkit::Form& form) { OpenOnFittedRelayKind(form, RELAY_KIND, s.relayKind); }});
}

void MemoryMenu() {
  using namespace memory;
  using namespace memory::menupanel;
  // A choice runs with the menu out of the way.
  const toolkit::Rule rules[] = {
      toolkit::On(CARD_SETTINGS,
                  [](const toolkit::Form& form) {
                    toolkit::Aside(form.panel, CardSettingsPanel);
                    SendCommand(COMMAND_LD0, 1);
                  }),
      toolkit::On(READ_OUT, [](const toolkit::Form& form) { toolkit::Aside(form.panel, CardReadout); }),
      toolkit::On(CARD_READ, [](const toolkit::Form& form) { toolkit::Aside(form.panel, CardReadPanel); }),
      toolkit::On(MEMORY_WRITE,
                  [](const toolkit::Form& form) {
                    if (AnyMemoryWrite()) {
                      toolkit::Aside(form.panel, MemoryWritePanel);
                    } else {
                      PopupTwoLinesLive("You need to turn Memory Write ON", "for at least on channel");
                    }
                  }),
      toolkit::On(RETURN, toolkit::Leave()),
  };
  toolkit::RunScreen({.panel = PANEL, .rules = rules});
}
