// The settings menu and the transfer panel.
#include "settings/settings_menu.h"

#include <functional>
#include <string>
#include <vector>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "editor/editor.h"
#include "fmt/file_layer.h"
#include "link/link_cause.h"
#include "link/recorder_commands.h"
#include "link/recorder_link.h"
#include "settings/compare_panel.h"
#include "settings/download.h"
#include "settings/encoder.h"
#include "settings/model.h"
#include "settings/panels.h"
#include "settings/progress_popup.h"
#include "settings/setting_file.h"
#include "settings/transfer.h"

namespace settings {

namespace {

// The editor, then the transfer panel, with the settings menu out of the way.
void EditAndTransfer(int16_t menu) {
  toolkit::Aside(menu, [] {
    EditorRun();
    TransferPanel();
  });
}

// Choice 1 of the transfer panel.  Returns true when the model was saved.
bool SaveModelToFile() {
  // A file gets every item.  After a setting file was edited, a later send
  // keeps to the file's items even when this save fails or is given up;
  // after a download everything the model holds came from the recorder, so
  // a later send may send it all.
  const int16_t sendMode = onlyChangedMode;
  onlyChangedMode = 0;
  char path[SETTING_PATH_SIZE] = {};
  bool saved = false;
  if (ChooseSettingFileToWrite("Select file to save ranges to", path) == ChosenFile::Chosen) {
    const int16_t file = OpenSettingFileToWrite(path);
    // The chosen file is replaced only by a whole save.
    if (file >= 0 && EncodeSettings(1, file) == 0) {
      saved = CommitSettingFile(file);
      if (saved) SayLinesSaved(LastTransferTally().lines, path);
    } else if (file >= 0) {
      FileClose(file);
    }
  }
  if (!SettingsRead()) onlyChangedMode = sendMode;
  return saved;
}

// Choice 2 of the transfer panel.  Returns true when every line was sent.
bool SendModelToRecorder() {
  ProgressPopup progress;
  if (!progress.Ok()) return false;
  if (RecorderConnect() != 0) return false;
  LinkSetTimeout(1);
  progress.Begin();
  progressTotal = ProgressTotalOfChangedItems();
  std::vector<std::string> lines;  // what the recorder was sent, for a comparison
  const SendOutcome send = SendProgramSettings(&lines);
  LinkSetTimeout(0);
  SendCommand(COMMAND_LD0, 1);
  LinkClose();
  // After a failure or a stop the indicator stays where the send ended; a
  // stop is said while the panel is up, a send that went through at once.
  if (send.complete) {
    progress.SetPercent(100);
    SaySent(send.sent, LastTransferTally().refused);
  }
  std::function<void()> compare;
  if (!lines.empty()) compare = [&lines] { CompareWithRecorder(lines, nullptr); };
  toolkit::HeldNote stopped(send.stopped ? SendStoppedNote(send.sent, send.total) : std::string());
  progress.WaitForClose(compare);
  return send.complete;
}

// Choice 0 of the settings menu.
void SaveRecorder() {
  if (RecorderConnect() != 0) return;
  SaveRecorderSettings();
  LinkClose();
}

// Choice 1: the recorder may then hold other settings than the model.
void SendFile() {
  if (RecorderConnect() != 0) return;
  LinkSetTimeout(1);
  SendSettingFile();
  LinkSetTimeout(0);
  SendCommand(COMMAND_LD0, 1);
  LinkClose();
  ForgetSettingsRead();
}

// Choice 2: edit what the recorder holds, downloaded unless the model has it.
void EditRecorder(const toolkit::Form& menu) {
  GeneralSettings& g = generalSettings;
  onlyChangedMode = 1;
  if (!SettingsRead()) {
    g.userTablesPresent = 0;
    g.computationPresent = 0;
    if (DownloadSettings() != 0) return;
  }
  MarkSettingsRead();
  EditAndTransfer(menu.panel);
  ForgetSettingsRead();
}

// Choice 3: only what the file holds is marked changed, and only that is
// sent.
void EditFile(const toolkit::Form& menu) {
  GeneralSettings& g = generalSettings;
  g.userTablesPresent = 0;
  g.computationPresent = 0;
  ForgetSettingsRead();
  ClearChangedFlags();
  onlyChangedMode = 1;
  if (EditSettingFile() == 0) EditAndTransfer(menu.panel);
}

const toolkit::Rule MENU_RULES[] = {
    toolkit::On(menupanel::SAVE_RECORDER, SaveRecorder),
    toolkit::On(menupanel::SEND_FILE, SendFile),
    toolkit::On(menupanel::EDIT_RECORDER, EditRecorder),
    toolkit::On(menupanel::EDIT_FILE, EditFile),
    toolkit::On(menupanel::RETURN, toolkit::Leave()),
    // The recorder's settings are read beside the operator's: nothing of
    // the operator's changes, settingsRead included.
    toolkit::On(menupanel::COMPARE_FILE, CompareSettingFile),
};

// A save that fails or is given up, and a send that fails, keep the panel.
const toolkit::Rule TRANSFER_RULES[] = {
    toolkit::On(transferpanel::SAVE_FILE, [] { return SaveModelToFile() ? toolkit::Leave() : toolkit::Handled(); }),
    toolkit::On(transferpanel::SEND_RECORDER,
                [] { return SendModelToRecorder() ? toolkit::Leave() : toolkit::Handled(); }),
    toolkit::On(transferpanel::LEAVE, toolkit::Leave()),
};

}  // namespace

double ProgressTotalOfChangedItems() {
  const RecorderSettings& m = recorderSettings;
  int total = 1;
  auto count = [&total](const auto& flags, int first, int last) {
    for (int i = first; i <= last; ++i) total += flags[i] == 1 ? 1 : 0;
  };
  count(m.userTables->changed, 0, USER_TABLES - 1);
  count(m.computationChannels->changed, 1, COMPUTATION_CHANNELS);
  count(m.computationChannels->constantChanged, 1, COMPUTATION_CHANNELS);
  count(m.channelRanges->changed, 1, MEASURING_CHANNELS);
  count(m.messageTexts->changed, 0, 10);
  count(m.headerTexts->changed, 0, 4);
  return total;
}

}  // namespace settings

void SettingsMenu() { toolkit::RunScreen({.panel = settings::menupanel::PANEL, .rules = settings::MENU_RULES}); }

void TransferPanel() {
  toolkit::RunScreen({.panel = settings::transferpanel::PANEL, .rules = settings::TRANSFER_RULES});
}
