// The settings menu and the transfer panel.
#include "settings/settings_menu.h"

#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"
#include "editor/editor.h"
#include "fmt/file_layer.h"
#include "link/recorder_commands.h"
#include "link/recorder_link.h"
#include "settings/download.h"
#include "settings/encoder.h"
#include "settings/model.h"
#include "settings/progress_popup.h"
#include "settings/setting_file.h"

namespace settings {

namespace {

constexpr int16_t LD0 = 2;  // index of the display command that ends a transfer

// Waits for the next event of the panel; other panels' events are ignored.
int16_t NextEvent(int16_t handle) {
  for (;;) {
    int16_t panel = -1, control = -1;
    if (PanelWaitEvent(1, &panel, &control) < -1) return -1;
    if (panel == handle && control >= 0) return control;
  }
}

// The editor, then the transfer panel, with the settings menu out of the way.
void EditAndTransfer(int16_t menu) {
  PanelHide(menu);
  EditorRun();
  TransferPanel();
  PanelShow(menu);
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
    } else if (file >= 0) {
      FileClose(file);
    }
  }
  if (settingsRead == 0) onlyChangedMode = sendMode;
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
  const bool sent = EncodeSettings(0, 0) == 0;
  LinkSetTimeout(0);
  SendCommand(LD0, 1);
  LinkClose();
  // After a failure the indicator stays where the send stopped.
  if (sent) progress.SetPercent(100);
  progress.WaitForClose();
  return sent;
}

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

void SettingsMenu() {
  using namespace settings;
  toolkit::ScopedPanel menu = toolkit::OpenOrSay(RESOURCE_FILE, menupanel::PANEL, RESOURCE_READ_ERROR);
  if (!menu) return;
  menu.Show();
  GeneralSettings& g = generalSettings;
  for (;;) {
    switch (NextEvent(menu.Handle())) {
      case menupanel::SAVE_RECORDER:
        if (RecorderConnect() == 0) {
          SaveRecorderSettings();
          LinkClose();
        }
        break;
      case menupanel::SEND_FILE:
        if (RecorderConnect() == 0) {
          LinkSetTimeout(1);
          SendSettingFile();
          LinkSetTimeout(0);
          SendCommand(LD0, 1);
          LinkClose();
          // The recorder may now hold other settings than the model.
          settingsRead = 0;
        }
        break;
      case menupanel::EDIT_RECORDER:
        onlyChangedMode = 1;
        if (settingsRead == 0) {
          g.userTablesPresent = 0;
          g.computationPresent = 0;
          if (DownloadSettings() != 0) break;
        }
        settingsRead = 1;
        EditAndTransfer(menu.Handle());
        settingsRead = 0;
        break;
      case menupanel::EDIT_FILE:
        g.userTablesPresent = 0;
        g.computationPresent = 0;
        settingsRead = 0;
        // Only what the file holds is marked changed, and only that is sent.
        ClearChangedFlags();
        onlyChangedMode = 1;
        if (EditSettingFile() == 0) EditAndTransfer(menu.Handle());
        break;
      case menupanel::RETURN:
        return;
      case -1:
        return;  // the toolkit has nothing more to give
      default:
        break;
    }
  }
}

void TransferPanel() {
  using namespace settings;
  toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, transferpanel::PANEL, RESOURCE_READ_ERROR);
  if (!panel) return;
  panel.Show();
  for (;;) {
    switch (NextEvent(panel.Handle())) {
      case transferpanel::SAVE_FILE:
        if (SaveModelToFile()) return;
        break;
      case transferpanel::SEND_RECORDER:
        if (SendModelToRecorder()) return;
        break;
      case transferpanel::LEAVE:
      case -1:
        return;
      default:
        break;
    }
  }
}
