#include "acquire/channel_display.h"

#include "acquire/acquisition.h"
#include "acquire/live_popups.h"
#include "acquire/panels.h"
#include "app/toolkit/form.h"
#include "fmt/format_engine.h"
#include "link/recorder_commands.h"

int16_t displayChannel = 0;

namespace acquire {
namespace {

constexpr const char* INVALID_CHANNEL = "Invallid channel number selected";
constexpr const char* LINK_FAILED = "Error in communicating with recorder";

// A command's result as the operator hears of it: a link failure always;
// a refusal by the recorder only where refused says what to say.
void Tell(int16_t result, const char* refused = nullptr) {
  if (result < 0) {
    PopupMessageLive(LINK_FAILED);
  } else if (result != 0 && refused) {
    PopupMessageLive(refused);
  }
}

int16_t Command(int16_t index, int16_t value = 0) {
  DrainReply();
  return SendCommand(index, value);
}

// UD1 / LD1: the channel typed on the input popup.
void DisplayChannelCommand(int16_t index) {
  char answer[32] = {};
  PopupInputLive("Enter channel number to be displayed", answer);
  ScanFromString(static_cast<const char*>(answer), "%s>%d", &displayChannel);
  if (displayChannel < 1 || displayChannel > 60) {
    PopupMessageLive(INVALID_CHANNEL);
    return;
  }
  Tell(Command(index, displayChannel), INVALID_CHANNEL);
}

// LD5 / LD6: the number typed on their own popup.
void NumberCommand(int16_t panelNumber, int16_t index) {
  {
    toolkit::ScopedPanel panel = OpenLivePopup(panelNumber);
    if (!panel) return;
    int16_t control = -1;
    do {
      if (!LivePopupTurn(control)) return;
    } while (control != numberpopup::OK);
    ControlGet(panel.Handle(), numberpopup::NUMBER, &displayChannel);
  }
  Tell(Command(index, displayChannel));
}

}  // namespace
}  // namespace acquire

void ChannelDisplayMenu() {
  using namespace acquire::displaymenu;
  toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, PANEL, RESOURCE_READ_ERROR);
  if (!panel) return;
  panel.Popup();
  int16_t control = -1;
  while (acquire::LivePopupTurn(control)) {
    if (control == DISPLAYS) ChannelSelectPanel();
    if (control == KEYS) RecorderKeysPanel();
    if (control == RETURN) return;
  }
}

void ChannelSelectPanel() {
  using namespace acquire;
  using namespace acquire::displayselect;
  toolkit::ScopedPanel panel = OpenLivePopup(PANEL);
  if (!panel) return;
  // Events 0, 2, 3, 5, 6 and 7 send the display commands 0 to 5 of the
  // command table.
  constexpr int16_t PLAIN_INDEX[8] = {0, -1, 1, 2, -1, 3, 4, 5};
  int16_t control = -1;
  while (LivePopupTurn(control)) {
    if (control < 0) continue;
    if (control == RETURN) return;
    if (control == UPPER_CHANNEL) {
      DisplayChannelCommand(30);
    } else if (control == LOWER_CHANNEL) {
      DisplayChannelCommand(31);
    } else if (control == LD5_NUMBER) {
      NumberCommand(numberpopup::LD5_PANEL, 32);
    } else if (control == LD6_NUMBER) {
      NumberCommand(numberpopup::LD6_PANEL, 33);
    } else if (control < 8 && PLAIN_INDEX[control] >= 0) {
      Tell(Command(PLAIN_INDEX[control]));
    }
  }
}

void RecorderKeysPanel() {
  using namespace acquire;
  toolkit::ScopedPanel panel = OpenLivePopup(keyspanel::PANEL);
  if (!panel) return;
  int16_t control = -1;
  while (LivePopupTurn(control)) {
    if (control == keyspanel::RETURN) return;
    if (control >= 0 && control < static_cast<int16_t>(KEY_COMMANDS.size())) {
      DrainReply();
      Tell(SendSimpleCommand(KEY_COMMANDS[static_cast<size_t>(control)]));
    }
  }
}
