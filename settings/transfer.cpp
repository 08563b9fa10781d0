// The transfers of setting lines into a setting file and to the recorder on
// the progress panel, and the encoder's faces on the program's model.
#include "settings/transfer.h"

#include <cstring>

#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "settings/panels.h"
#include "settings/setting_file.h"
#include "settings/setting_lines.h"

int16_t progressPanel = -1;

namespace settings {

namespace {

TransferTally tally;

}  // namespace

TransferTally LastTransferTally() { return tally; }

void SaySent(int sent, int refused, int notSent) {
  char text[96];
  const char* commands = sent == 1 ? "command" : "commands";
  if (notSent > 0) {
    FormatToString(text, "Sent %d %s, %d refused, %d not sent", sent, commands, refused, notSent);
  } else {
    FormatToString(text, "Sent %d %s, %d refused", sent, commands, refused);
  }
  toolkit::Note(text);
}

bool SettingFileSink::Take(const char* line) {
  if (FormatToFile(handle_, "%s\n", line) >= 0) {
    ++tally.lines;
    return true;
  }
  PopupMessage(DISK_WRITE_ERROR);
  return false;
}

bool ProgressPanelSink::Take(const char* line) {
  LinkWrite(line, static_cast<int32_t>(std::strlen(line)));
  if (linkError == 0) LinkWrite("\r\n", 2);
  const int16_t status = linkError == 0 ? LinkStatus() : -1;
  if (linkError != 0 || status < 0) {
    // The caller takes the progress panel down once the operator has seen
    // what was refused before the failure.
    PopupLinkMessage(COMMUNICATION_ERROR);
    return false;
  }
  if (sent_ != nullptr) sent_->emplace_back(line);
  ++tally.lines;
  if ((status & STATUS_COMMAND_ERROR) != 0) {
    ++tally.refused;
    ShowCommandError(line, progressPanel);
  }
  // Nothing counted yet (only unflagged lines so far) shows as 0.
  double percent = progressTotal > 0 ? progressSent / progressTotal * 100.0 : 0.0;
  if (percent > 100.0) percent = 100.0;
  ControlSet(progressPanel, progresspanel::INDICATOR, percent);
  return true;
}

int16_t EncodeSettingsToRecorder(std::vector<std::string>* sent) {
  tally = TransferTally{};
  ProgressPanelSink recorder(sent);
  return EncodeSettingLines(ProgramSettings(), {false, onlyChangedMode == 1}, recorder, progressSent) ? 0 : 1;
}

namespace {

// The lines of a run, counted and not sent.
class CountingSink final : public SettingLineSink {
 public:
  bool Take(const char*) override {
    ++count;
    return true;
  }
  int count = 0;
};

// The progress panel's sink that the operator may stop before each command.
class StoppableSink final : public SettingLineSink {
 public:
  explicit StoppableSink(std::vector<std::string>* sent) : recorder_(sent) {}
  bool Take(const char* line) override {
    if (toolkit::StopAsked()) {
      stopped = true;
      return false;
    }
    if (!recorder_.Take(line)) return false;
    ++sent;
    return true;
  }
  bool stopped = false;
  int sent = 0;

 private:
  ProgressPanelSink recorder_;
};

}  // namespace

SendOutcome SendProgramSettings(std::vector<std::string>* sent) {
  const EncodeOptions options{false, onlyChangedMode == 1};
  SendOutcome outcome;
  CountingSink counter;
  double counted = 0;
  EncodeSettingLines(ProgramSettings(), options, counter, counted);
  outcome.total = counter.count;
  tally = TransferTally{};
  StoppableSink sink(sent);
  {
    toolkit::Stoppable stoppable;
    outcome.complete = EncodeSettingLines(ProgramSettings(), options, sink, progressSent);
  }
  outcome.stopped = sink.stopped;
  outcome.sent = sink.sent;
  return outcome;
}

std::string SendStoppedNote(int sent, int total) {
  if (sent == 0)
    return "Send stopped before the first of " + std::to_string(total) +
           " commands: nothing was sent";
  return "Send stopped after " + std::to_string(sent) + " of " + std::to_string(total) +
         " commands: the recorder holds some new settings";
}

}  // namespace settings

int16_t EncodeSettings(int16_t toFile, int16_t fileHandle) {
  using namespace settings;
  if (toFile != 1) return EncodeSettingsToRecorder(nullptr);
  tally = TransferTally{};
  SettingFileSink file(fileHandle);
  return EncodeSettingLines(ProgramSettings(), {true, onlyChangedMode == 1}, file, progressSent) ? 0 : 1;
}

int16_t SendSettingCommand(const char* text, int16_t toFile, int16_t fileHandle) {
  using namespace settings;
  if (toFile == 1) return SettingFileSink(fileHandle).Take(text) ? 0 : 1;
  return ProgressPanelSink().Take(text) ? 0 : 1;
}

void ShowCommandError(const char* command, int16_t panel) {
  char item[64] = {};
  CommandErrorText(command, item);
  ListAppend(panel, settings::progresspanel::ERROR_LIST, 0, item);
  // The newest refusal is selected, so the list shows it; the older ones
  // are below it.
  ControlSet(panel, settings::progresspanel::ERROR_LIST, 0);
  ListRefresh(panel, settings::progresspanel::ERROR_LIST);
}
