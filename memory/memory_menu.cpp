/*
 * Two event loops drive the memory menu and its memory-write trigger panel. The menu hides itself,
 * runs the chosen feature to its end and shows itself again. The trigger panel gathers the
 * operator's choices in one WriteState; SendWrite turns that state into a command and hands the
 * result to TriggerSent. The switch events keep the state valid as they come, whereas the name and
 * the relay number are checked only on Send.
 */
#include "memory/memory_menu.h"

#include <algorithm>

#include "acquire/live_popups.h"
#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "link/recorder_commands.h"
#include "memory/card_read_panel.h"
#include "memory/card_readout.h"
#include "memory/card_settings.h"
#include "memory/memory_panels.h"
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

// The mode is a parameter of its own so that Stop can send 0 without losing the mode the ring
// shows.
void SendWrite(WriteState& s, int16_t mode) {
  TriggerSent(SendMemoryWrite(mode, s.name, s.interval, s.size, s.percentStep, s.relayOn, s.relayKind, s.relayNumber,
                              s.secondOn, s.thirdOn));
}

// Send: the name and the relay number are checked before anything goes out;
// a refused one keeps the value taken before.
void Send(const toolkit::Form& form, WriteState& s) {
  using namespace memorywritepanel;
  // Eleven bytes: a nine-character name still fits with its terminator and is refused as too long,
  // not cut to eight.
  char name[sizeof s.name + 1] = {};
  ControlGet(form.panel, NAME, name);
  if (!CardNameAccepted(name, true)) {
    toolkit::Refuse(form, NAME, CARD_NAME_REFUSED);
    return;
  }
  // Taken before the relay number is checked: after a refused number, Stop sends the new name,
  // interval, size, step and kind with the old number.
  CopyString(s.name, 0, std::span<const char>(name), 0, CARD_NAME_LENGTH);
  ControlGet(form.panel, INTERVAL, &s.interval);
  ControlGet(form.panel, SIZE, &s.size);
  ControlGet(form.panel, PERCENT_STEP, &s.percentStep);
  ControlGet(form.panel, RELAY_KIND, &s.relayKind);
  if (RelayNumberTaken(form, RELAY_NUMBER, s.relayKind, s.relayNumber)) SendWrite(s, s.mode);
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
  toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, PANEL, RESOURCE_READ_ERROR);
  if (!panel) return;
  const int16_t handle = panel.Handle();
  WriteState s;
  // Fill and Refuse write the bound variables back to the controls. Mode, interval, size and
  // percent step are never written back here, so they are not bound.
  const toolkit::Binding bindings[] = {
      toolkit::Bind(NAME, s.name),
      toolkit::Bind(RELAY_ON, s.relayOn),
      toolkit::Bind(RELAY_KIND, s.relayKind),
      toolkit::Bind(RELAY_NUMBER, s.relayNumber),
      toolkit::Bind(SECOND_ON, s.secondOn),
      toolkit::Bind(THIRD_ON, s.thirdOn),
  };
  const toolkit::Form form{handle, bindings};
  // Open on a relay kind the configuration has, so Send and Stop with the
  // first values never name a relay that is not fitted.
  OpenOnFittedRelayKind(form, RELAY_KIND, s.relayKind);
  panel.Show();

  for (;;) {
    int16_t eventPanel = -1, control = -1;
    if (PanelWaitEvent(0, &eventPanel, &control) < -1) return;
    if (control < 0 || eventPanel != handle) continue;
    switch (control) {
      case MODE: {
        ControlGet(handle, MODE, &s.mode);
        const int16_t trigger = s.mode == 2 ? 1 : 0;
        ControlEnable(handle, RELAY_ON, trigger);
        // The relay kind and number open only in mode 2 with the relay trigger on: relayOn 0 &
        // trigger 1 gives 0. This relies on relayOn being 0 or 1.
        ControlEnable(handle, RELAY_KIND, s.relayOn & trigger);
        ControlEnable(handle, RELAY_NUMBER, s.relayOn & trigger);
        ControlEnable(handle, SECOND_ON, trigger);
        ControlEnable(handle, THIRD_ON, trigger);
        ControlEnable(handle, PERCENT_STEP, trigger);
        break;
      }
      case RELAY_ON:
        ControlGet(handle, RELAY_ON, &s.relayOn);
        if (s.relayOn == 1) {
          ControlEnable(handle, RELAY_KIND, 1);
          ControlEnable(handle, RELAY_NUMBER, 1);
        } else if (s.secondOn == 1 || s.thirdOn == 1) {
          ControlEnable(handle, RELAY_KIND, 0);
          ControlEnable(handle, RELAY_NUMBER, 0);
        } else {
          // Set back before Refuse, which shows the bound value again; the kind and number
          // controls were not touched and stay as they were.
          s.relayOn = 1;
          toolkit::Refuse(form, RELAY_ON, TRIGGERS_OFF);
        }
        break;
      case RELAY_KIND:
        RelayKindMoved(form, RELAY_KIND, RELAY_NUMBER, s.relayKind, s.relayNumber);
        break;
      case SECOND_ON:
        ControlGet(handle, SECOND_ON, &s.secondOn);
        // The new value needs no test: with the other two off this switch was the one on, so a
        // change can only have turned it off.
        if (s.relayOn == 0 && s.thirdOn == 0) {
          s.secondOn = 1;
          toolkit::Refuse(form, SECOND_ON, TRIGGERS_OFF);
        }
        break;
      case THIRD_ON:
        ControlGet(handle, THIRD_ON, &s.thirdOn);
        if (s.relayOn == 0 && s.secondOn == 0) {
          s.thirdOn = 1;
          toolkit::Refuse(form, THIRD_ON, TRIGGERS_OFF);
        }
        break;
      case SEND:
        Send(form, s);
        break;
      case STOP:
        SendWrite(s, 0);
        break;
      case CLOSE:
        return;
      default:
        break;
    }
  }
}

void MemoryMenu() {
  using namespace memory;
  using namespace memory::menupanel;
  toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, PANEL, RESOURCE_READ_ERROR);
  if (!panel) return;
  const int16_t handle = panel.Handle();
  panel.Show();
  // A choice runs with the menu out of the way.
  auto run = [&](void (*feature)()) {
    PanelHide(handle);
    feature();
    PanelShow(handle);
  };
  for (;;) {
    int16_t eventPanel = -1, control = -1;
    if (PanelWaitEvent(1, &eventPanel, &control) < -1) return;
    if (eventPanel != handle) continue;
    switch (control) {
      case CARD_SETTINGS:
        run(CardSettingsPanel);
        // Sent even when no transfer took place, since CardSettingsPanel reports nothing back.
        SendCommand(2, 1);
        break;
      case READ_OUT:
        run(CardReadout);
        break;
      case CARD_READ:
        run(CardReadPanel);
        break;
      case MEMORY_WRITE:
        if (AnyMemoryWrite()) {
          run(MemoryWritePanel);
        } else {
          PopupTwoLinesLive("You need to turn Memory Write ON", "for at least on channel");
        }
        break;
      case RETURN:
        return;
      default:
        break;
    }
  }
}
