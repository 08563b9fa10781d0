// Start-up, the main panel's rules and their dispatch.
#include "app/program.h"

#include "acquire/acquisition.h"
#include "acquire/acquisition_buffers.h"
#include "acquire/channel_display.h"
#include "app/comm_panel.h"
#include "app/config.h"
#include "app/panels.h"
#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "memory/constants_writer.h"
#include "memory/memory_menu.h"
#include "settings/download.h"
#include "settings/model.h"
#include "settings/panels.h"
#include "settings/settings_menu.h"

int16_t mainPanel = -1;

namespace program {
namespace {

// Every text the program writes to standard output goes through here.
void WriteConsole(const char* text) { FormatToConsole(text); }

// Event 0: the About panel, until its OK button.
void About() {
  static const toolkit::Rule RULES[] = {toolkit::On(aboutpanel::CLOSE, toolkit::Leave())};
  toolkit::RunScreen(
      {.panel = aboutpanel::PANEL, .popup = true, .rules = RULES, .failureText = RESOURCE_READ_ERROR_LINE});
}

// Event 1: the communication panel, with the main panel out of the way.
void Communication() {
  toolkit::Aside(mainPanel, [] { CommunicationPanel(); });
}

// The settings the memory menu and the acquisition work from: downloaded
// unless the model already holds them.  True when they are there.
bool SettingsDownloaded() {
  if (!SettingsRead() && DownloadSettings() != 0) return false;
  MarkSettingsRead();
  return true;
}

// Event 2: the memory menu, after the settings are read.  The transfer wait
// panel stays up around the download step, also when nothing is downloaded.
// It lists nothing itself (a download shows a wait panel of its own over
// it), so its listing line, indicator and stop hint are hidden: with the
// settings read already it shows no listing and no bar at 0.
void Memory() {
  bool ready = false;
  {
    using namespace settings::transferwaitpanel;
    toolkit::ScopedPanel wait = toolkit::OpenOrSay(RESOURCE_FILE, PANEL, RESOURCE_READ_ERROR_LINE);
    if (!wait) return;
    for (int16_t control : {LISTING, INDICATOR, STOP_HINT}) ControlVisible(wait.Handle(), control, 0);
    wait.Popup();
    ready = SettingsDownloaded();
  }
  if (!ready) return;
  if (RecorderConnect() != 0) return;
  toolkit::Aside(mainPanel, MemoryMenu);
  LinkClose();
}

// Event 3: live acquisition, after the settings are read.
void Acquisition() {
  if (!SettingsDownloaded()) return;
  if (RecorderConnect() != 0) return;
  toolkit::Aside(mainPanel, AcquisitionRun);
  LinkClose();
}

// Event 5: the settings menu, with the main panel out of the way.
void Settings() { toolkit::Aside(mainPanel, SettingsMenu); }

// Event 4: the channel display over a link of its own; the main panel stays
// shown.  A link that cannot be opened has been reported by RecorderConnect.
void ChannelDisplay() {
  if (RecorderConnect() != 0) return;
  ChannelDisplayMenu();
  LinkClose();
}

// Event 6: the constants writer over a link of its own.
void Constants() {
  if (RecorderConnect() != 0) return;
  ConstantsRatePanel();
  LinkClose();
}

// What each main-panel event runs; Exit saves the configuration and leaves.
// Other event numbers change nothing.
const toolkit::Rule MAIN_MENU_RULES[] = {
    toolkit::On(mainpanel::ABOUT, About),
    toolkit::On(mainpanel::COMMUNICATION, Communication),
    toolkit::On(mainpanel::MEMORY, Memory),
    toolkit::On(mainpanel::ACQUISITION, Acquisition),
    toolkit::On(mainpanel::CHANNEL_DISPLAY, ChannelDisplay),
    toolkit::On(mainpanel::SETTINGS, Settings),
    toolkit::On(mainpanel::CONSTANTS, Constants),
    toolkit::On(mainpanel::EXIT,
                [] {
                  SaveConfig();
                  return toolkit::Leave();
                }),
};

}  // namespace
}  // namespace program

int ProgramMain() {
  using namespace program;
  ForgetSettingsRead();

  if (ToolkitOpen() != 0) {
    WriteConsole("Error with video display.  Are you using a VGA, EGA or \n");
    WriteConsole("Hercules display adapter??\n");
    return 1;
  }

  // The terminal is given back before every early end, so the shell is left
  // usable after the message.
  if (AllocateAcquisitionBuffers() != 0) {
    PopupMessage("Insufficent Memory");
    ToolkitClose();
    return 1;
  }

  int16_t block = AllocateSettingsModel();
  if (block != 0) {
    char text[64];
    FormatToString(text, "Error in memory allocation %d", block);
    PopupMessage(text);
    ToolkitClose();
    return 1;
  }

  const int16_t opened = PanelOpen(RESOURCE_FILE, mainpanel::PANEL);
  if (opened < 0) {
    ToolkitClose();
    WriteConsole(RESOURCE_READ_ERROR_LINE);
    return 1;
  }
  mainPanel = opened;
  PanelShow(mainPanel);
  LoadConfig();

  // The operator gone (the terminal went away) ends the program as Exit
  // does; a run that failed (a script fault) saves nothing more.
  if (toolkit::RunScreen({.rules = MAIN_MENU_RULES}, mainPanel) == TOOLKIT_ENDED && !ToolkitRunFailed()) {
    SaveConfig();
  }

  ToolkitClose();
  mainPanel = -1;
  return 0;
}
