// The program's transfers of setting lines: into a setting file, and to the
// recorder as the progress panel (panel 23) shows them, with the list of
// commands the recorder refused.
//
// Contract
// - SettingFileSink::Take(line): the line and a line end into a setting
//   file open for writing; a failed write shows "Error in writing data to
//   disk" and refuses the line.
// - progressPanel is the handle of the progress panel while a transfer
//   runs (ProgressPopup::Begin sets it): its list of refused commands and
//   its progress indicator 0..100 are in settings/panels.h.
// - ProgressPanelSink::Take(line): the line, CR LF and a status request
//   over the open link.  A link failure shows "Error in communication with
//   recorder" and refuses the line (the progress panel stays up for the
//   caller to take down); a command the recorder refuses is listed by
//   ShowCommandError and is taken.  Then the indicator is set to
//   progressSent / progressTotal x 100 (0 while progressTotal is 0, at
//   most 100).
// - A ProgressPanelSink given a list keeps in it every line it sent whose
//   status it read (refused or not): what the recorder was sent.
//   EncodeSettingsToRecorder(sent) is EncodeSettings(0, 0) keeping them.
// - ShowCommandError names the setting of a refused command
//   (CommandErrorText) as the first item of the panel's list and redraws
//   the list, the newest item selected.
// - SendProgramSettings sends the program's model to the recorder as
//   EncodeSettings(0, 0) does, and the operator may stop it: while it runs
//   Esc or Ctrl-C (toolkit::Stoppable) stops it before the next command,
//   without a message.  It says how many commands went out of how many the
//   send has (counted before it starts) and whether it was stopped;
//   SendStoppedNote is what the operator is told then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/encoder.h"

extern int16_t progressPanel;

void ShowCommandError(const char* command, int16_t panel);

namespace settings {

class SettingFileSink final : public SettingLineSink {
 public:
  explicit SettingFileSink(int16_t handle) : handle_(handle) {}
  bool Take(const char* line) override;

 private:
  int16_t handle_;
};

class ProgressPanelSink final : public SettingLineSink {
 public:
  explicit ProgressPanelSink(std::vector<std::string>* sent = nullptr) : sent_(sent) {}
  bool Take(const char* line) override;

 private:
  std::vector<std::string>* sent_;
};

int16_t EncodeSettingsToRecorder(std::vector<std::string>* sent);

struct SendOutcome {
  bool complete = false;  // every command was handled
  bool stopped = false;   // the operator stopped it
  int sent = 0;           // commands that went out
  int total = 0;          // commands the send has
};

SendOutcome SendProgramSettings(std::vector<std::string>* sent = nullptr);

// "Send stopped after 40 of 156 commands: the recorder holds some new
// settings"; before the first command, "Send stopped before the first of
// 156 commands: nothing was sent".  Either fits the bottom line.
std::string SendStoppedNote(int sent, int total);

// What the last EncodeSettings (EncodeSettingsToRecorder,
// SendProgramSettings) handed on: the lines the file or the recorder took,
// and of these the commands the recorder refused.
struct TransferTally {
  int lines = 0;
  int refused = 0;
};
TransferTally LastTransferTally();

// The bottom line's word on a send that went through to its end: "Sent 156
// commands, 2 refused" (and ", 1 not sent" for lines that never went out).
void SaySent(int sent, int refused, int notSent = 0);

}  // namespace settings
