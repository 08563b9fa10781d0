#include "acquire/channel_display.h"

#include "acquire/acquisition.h"
#include "acquire/live_popups.h"
#include "acquire/panels.h"
#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "fmt/format_engine.h"
#include "link/recorder_commands.h"
#include "link/recorder_link.h"

int16_t displayChannel = 0;

namespace acquire {
namespace {

constexpr const char* INVALID_CHANNEL = "Invallid channel number selected";

// A command's result as the operator hears of it: a link failure always;
// a refusal by the recorder only where refused says what to say.
void Tell(int16_t result, const char* refused = nullptr) {
  if (result < 0) {
    PopupLinkMessageLive(COMMUNICATING_ERROR);
  } else if (result != 0 && refused) {
    PopupLinkMessageLive(refused);
  }
}

int16_t Command(int16_t index, int16_t value = 0) {
  // Runs the acquisition until its reply has been read, so measurement data still coming in is not
  // taken for the answer to this command.
  DrainReply();
  return SendCommand(index, value);
}

// UD1 / LD1: the channel typed on the input popup.  Left with Esc, the
// popup sends nothing; an empty answer keeps the channel entered last.
void DisplayChannelCommand(int16_t index) {
  char answer[32] = {};
  if (PopupInputLive("Enter channel number to be displayed", answer) != 1) return;
  ScanFromString(static_cast<const char*>(answer), "%s>%d", &displayChannel);
  if (displayChannel < 1 || displayChannel > 60) {
    PopupMessageLive(INVALID_CHANNEL);
    return;
  }
  Tell(Command(index, displayChannel), INVALID_CHANNEL);
}

// LD5 / LD6: the number typed on their own popup; its Cancel (Esc) leaves
// without sending and keeps the number entered last.
void NumberCommand(int16_t panelNumber, int16_t index) {
  constexpr int16_t SEND = 1;
  const toolkit::Rule rules[] = {
      toolkit::On(numberpopup::OK,
                  [](const toolkit::Form& form) {
                    ControlGet(form.panel, numberpopup::NUMBER, &displayChannel);
                    return toolkit::Leave(SEND);
                  }),
      toolkit::On(numberpopup::CANCEL, toolkit::Leave()),
  };
  toolkit::Screen screen = LiveScreen(panelNumber);
  screen.rules = rules;
  if (toolkit::RunScreen(screen) != SEND) return;
  Tell(Command(index, displayChannel));
}

}  // namespace
}  // namespace acquire

void ChannelDisplayMenu() {
  using namespace acquire::displaymenu;
  static const toolkit::Rule RULES[] = {
      toolkit::On(DISPLAYS, ChannelSelectPanel),
      toolkit::On(KEYS, RecorderKeysPanel),
      toolkit::On(RETURN, toolkit::Leave()),
  };
  // The main menu's panel stays under it: a panel that cannot be loaded is
  // said with the toolkit's own box.
  toolkit::Screen screen = acquire::LiveScreen(PANEL);
  screen.rules = RULES;
  screen.say = {};
  toolkit::RunScreen(screen);
}

void ChannelSelectPanel() {
  using namespace acquire;
  using namespace acquire::displayselect;
  // Each display button sends its display command.
  static const toolkit::Rule RULES[] = {
      toolkit::On(RETURN, toolkit::Leave()),
      toolkit::On(UD0, [] { Tell(Command(COMMAND_UD0)); }),
      toolkit::On(UD2, [] { Tell(Command(COMMAND_UD2)); }),
      toolkit::On(LD0, [] { Tell(Command(COMMAND_LD0)); }),
      toolkit::On(LD2, [] { Tell(Command(COMMAND_LD2)); }),
      toolkit::On(LD3, [] { Tell(Command(COMMAND_LD3)); }),
      toolkit::On(LD4, [] { Tell(Command(COMMAND_LD4)); }),
      toolkit::On(UPPER_CHANNEL, [] { DisplayChannelCommand(COMMAND_UD1); }),
      toolkit::On(LOWER_CHANNEL, [] { DisplayChannelCommand(COMMAND_LD1); }),
      toolkit::On(LD5_NUMBER, [] { NumberCommand(numberpopup::LD5_PANEL, COMMAND_LD5); }),
      toolkit::On(LD6_NUMBER, [] { NumberCommand(numberpopup::LD6_PANEL, COMMAND_LD6); }),
  };
  toolkit::Screen screen = LiveScreen(PANEL);
  screen.rules = RULES;
  toolkit::RunScreen(screen);
}

void RecorderKeysPanel() {
  using namespace acquire;
  static const toolkit::Rule RULES[] = {
      toolkit::On(keyspanel::RETURN, toolkit::Leave()),
      toolkit::On(toolkit::ANY_CONTROL,
                  [](int16_t control) {
                    const int key = control - keyspanel::FIRST_KEY;
                    if (key < 0 || key >= static_cast<int>(KEY_COMMANDS.size())) return;
                    DrainReply();
                    Tell(SendSimpleCommand(KEY_COMMANDS[static_cast<size_t>(key)]));
                  }),
  };
  toolkit::Screen screen = LiveScreen(keyspanel::PANEL);
  screen.rules = RULES;
  toolkit::RunScreen(screen);
}
