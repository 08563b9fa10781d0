/*
 * Runs one panel's event loop and turns its controls into a card read command. The values live in
 * a local State tied to the controls through the form's bindings, and SendRead passes them on.
 * Each turn takes a moved selection first, then the event. A refusal shows the value held in
 * State, so State must hold the kept value before Refuse is called.
 */
#include "memory/card_read_panel.h"

#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "link/recorder_commands.h"
#include "memory/card_directory.h"
#include "memory/memory_panels.h"
#include "memory/trigger_rules.h"

using namespace memory::cardreadpanel;

namespace memory {
namespace {

constexpr const char* FIRST_BELOW_ONE = "The First Sample must be > 0";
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

// mode is separate from s.mode so that Stop can send 0 without changing the operator's choice. The
// relay and trigger values go out in every mode.
void SendRead(const char* cardName, const State& s, int16_t mode) {
  // The command upper-cases its name in place: it gets a copy.
  char name[CARD_NAME_SIZE];
  CopyString(name, 0, std::span<const char>(cardName, CARD_NAME_SIZE), 0, CARD_NAME_SIZE - 1);
  TriggerSent(SendCardRead(mode, name, s.relayOn, s.relayKind, s.relayNumber, s.secondOn, s.firstSample));
}

}  // namespace
}  // namespace memory

void CardReadPanel() {
  using namespace memory;
  CardPanel card(PANEL, FILES, TITLE);
  if (!card) return;
  const int16_t handle = card.Handle();

  State s;
  const toolkit::Binding bindings[] = {
      toolkit::Bind(FIRST_SAMPLE, s.firstSample),
      toolkit::Bind(RELAY_ON, s.relayOn),
      toolkit::Bind(RELAY_KIND, s.relayKind),
      toolkit::Bind(RELAY_NUMBER, s.relayNumber),
      toolkit::Bind(SECOND_ON, s.secondOn),
  };
  const toolkit::Form form{handle, bindings};
  OpenOnFittedRelayKind(form, RELAY_KIND, s.relayKind);

  for (;;) {
    int16_t eventPanel = -1, control = -1;
    if (PanelWaitEvent(0, &eventPanel, &control) < -1) return;
    // Another file selected: its first sample is 1.  Looked at on every
    // turn, before the turn's event, so a key typed ahead (the list moved,
    // then Send) acts on the file the list shows.
    if (card.SelectionChanged()) {
      s.firstSample = 1;
      toolkit::Fill(form, FIRST_SAMPLE);
    }
    if (control == -1 || eventPanel != handle) continue;
    switch (control) {
      case MODE: {
        ControlGet(handle, MODE, &s.mode);
        // As 0 or 1 it can be masked with relayOn: in TRIGGER mode with the relay off, 1 & 0 = 0
        // disables the kind and number while both switches stay enabled.
        const int16_t trigger = s.mode == 2 ? 1 : 0;
        ControlEnable(handle, RELAY_ON, trigger);
        ControlEnable(handle, RELAY_KIND, trigger & s.relayOn);
        ControlEnable(handle, RELAY_NUMBER, trigger & s.relayOn);
        ControlEnable(handle, SECOND_ON, trigger);
        break;
      }
      case FIRST_SAMPLE: {
        // The entry is tried in v first, so firstSample is untouched by a refusal. For a file of
        // 50 samples, 0 and 51 are refused and 50 is taken.
        int16_t v = 0;
        ControlGet(handle, FIRST_SAMPLE, &v);
        if (v <= 0) {
          toolkit::Refuse(form, FIRST_SAMPLE, FIRST_BELOW_ONE);
        } else if (v > card.Samples()) {
          char text[80];
          FormatToString(text, "The First Sample must be %< or = Last Sample (%d)", card.Samples());
          toolkit::Refuse(form, FIRST_SAMPLE, text);
        } else {
          s.firstSample = v;
        }
        break;
      }
      case RELAY_ON:
        ControlGet(handle, RELAY_ON, &s.relayOn);
        if (s.secondOn == 1 || s.relayOn == 1) {
          ControlEnable(handle, RELAY_KIND, s.relayOn);
          ControlEnable(handle, RELAY_NUMBER, s.relayOn);
        } else {
          // Both switches would now be off, so the relay goes back on. The kind and number
          // controls are left as they were while it was on.
          s.relayOn = 1;
          toolkit::Refuse(form, RELAY_ON, TRIGGERS_OFF);
        }
        break;
      case RELAY_KIND:
        RelayKindMoved(form, RELAY_KIND, RELAY_NUMBER, s.relayKind, s.relayNumber);
        break;
      case SECOND_ON:
        ControlGet(handle, SECOND_ON, &s.secondOn);
        // With the relay off, the second trigger was the only one on, so a change here can only
        // have turned it off.
        if (s.relayOn == 0) {
          s.secondOn = 1;
          toolkit::Refuse(form, SECOND_ON, TRIGGERS_OFF);
        }
        break;
      case SEND:
        // A refused number is not kept: Stop sends the last one taken.
        if (RelayNumberTaken(form, RELAY_NUMBER, s.relayKind, s.relayNumber)) SendRead(card.Name(), s, s.mode);
        break;
      case STOP:
        SendRead(card.Name(), s, 0);
        break;
      case CLOSE:
        return;
      default:
        break;
    }
  }
}
