#include "memory/card_read_panel.h"

#include <string>
#include <vector>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "link/recorder_commands.h"
#include "memory/card_directory.h"
#include "memory/panels.h"
#include "memory/trigger_rules.h"

using namespace memory::cardreadpanel;

namespace memory {
namespace {

constexpr const char* TRIGGERS_OFF = "All triggers cannot be off";

// The panel's state; the resource file shows the same initial values.
struct State {
  int16_t mode = 1;                // 1 DIRECT, 2 TRIGGER
  int16_t firstSample = 1;
  int16_t relayOn = 0;
  int16_t relayKind = RELAY_S;
  int16_t relayNumber = 1;
  int16_t secondOn = 1;
};

void SendRead(const char* cardName, const State& s, int16_t mode) {
  // The command upper-cases its name in place: it gets a copy.
  char name[CARD_NAME_SIZE];
  CopyString(name, 0, std::span<const char>(cardName, CARD_NAME_SIZE), 0, CARD_NAME_SIZE - 1);
  TriggerSent(SendCardRead(mode, name, s.relayOn, s.relayKind, s.relayNumber, s.secondOn, s.firstSample), "Card read",
              mode);
}

}  // namespace
}  // namespace memory

void CardReadPanel() {
  using namespace memory;
  CardPanel card(PANEL, FILES, TITLE);
  if (!card) return;

  State s;
  // The relay number is checked on Send; a refused one is not kept (Stop
  // sends the last one taken).  Mode and the trigger switches are taken at
  // their events, and at least one trigger stays on.
  const toolkit::Binding bindings[] = {
      toolkit::Bind(MODE, s.mode).IndexFrom(1),
      toolkit::Bind(FIRST_SAMPLE, s.firstSample)
          .Check([](double first) { return first > 0; }, FIRST_BELOW_ONE)
          .Check([&](double first) { return first <= card.Samples(); },
                 [&] {
                   char text[80];
                   FormatToString(text, "The First Sample must be %< or = Last Sample (%d)", card.Samples());
                   return std::string(text);
                 }),
      BindTrigger(RELAY_ON, s.relayOn, {&s.secondOn}, TRIGGERS_OFF),
      toolkit::Bind(RELAY_KIND, s.relayKind),
      BindRelayNumber(RELAY_NUMBER, s.relayNumber, s.relayKind),
      BindTrigger(SECOND_ON, s.secondOn, {&s.relayOn}, TRIGGERS_OFF),
  };
  const TriggerControls triggers{MODE, RELAY_ON, RELAY_KIND, RELAY_NUMBER};
  std::vector<toolkit::Dim> dimming = TriggerDimming(triggers, s.mode, s.relayOn);
  dimming.push_back(DimmedInDirectMode(triggers, SECOND_ON, s.mode));
  const toolkit::Form form{card.Handle(), bindings};
  OpenOnFittedRelayKind(form, RELAY_KIND, s.relayKind);
  const toolkit::Rule rules[] = {
      toolkit::TakeChanged(MODE),
      toolkit::Take(FIRST_SAMPLE),
      toolkit::TakeChanged(RELAY_ON),
      toolkit::On(RELAY_KIND, [&](const toolkit::Form& f) { RelayKindMoved(f, RELAY_KIND, RELAY_NUMBER, s.relayKind, s.relayNumber); }),
      toolkit::Take(SECOND_ON),
      toolkit::On(SEND,
                  [&](const toolkit::Form& f) {
                    if (!toolkit::ReadBack(f, {RELAY_NUMBER})) return toolkit::Refused();
                    SendRead(card.Name(), s, s.mode);
                    return toolkit::Handled();
                  }),
      toolkit::On(STOP, [&] { SendRead(card.Name(), s, 0); }),
      toolkit::On(CLOSE, toolkit::Leave()),
  };
  // Another file selected: its first sample is 1.  Looked at on every turn,
  // before the turn's event, so a key typed ahead (the list moved, then
  // Send) acts on the file the list shows.
  auto followSelection = [&] {
    if (!card.SelectionChanged()) return;
    s.firstSample = 1;
    toolkit::Fill(form, FIRST_SAMPLE);
  };
  toolkit::RunScreen({.poll = true, .bindings = bindings, .dimming = dimming, .rules = rules, .afterWait = followSelection},
                     card.Handle());
}
