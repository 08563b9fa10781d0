// Setting files: choosing, reading and writing their lines, reading one into
// the model for editing, and sending one to the recorder.
#include "settings/setting_file.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "link/comm_config.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "settings/compare_panel.h"
#include "settings/model.h"
#include "settings/parser.h"
#include "settings/progress_popup.h"
#include "settings/setting_lines.h"
#include "settings/transfer.h"

namespace settings {

namespace {

constexpr const char* OPEN_ERROR = "Error in opening %s";  // with the path
constexpr const char* READ_ERROR = "Error in reading file";

bool BeginsWith(const char* line, const char* prefix) { return std::strncmp(line, prefix, std::strlen(prefix)) == 0; }

int32_t FilePosition(int16_t handle) { return FileSeek(handle, 0, FILE_SEEK_CURRENT); }

}  // namespace

FileLine ReadSettingFileLine(int16_t handle, std::span<char> line, int32_t* lineNumber) {
  if (line.empty()) return FileLine::Missing;
  for (;;) {
    // Filled with a byte no scan leaves behind, so the NUL that ends what
    // the scan stored is the last one, whatever NULs the line holds.
    std::memset(line.data(), 0xFF, line.size());
    line[0] = '\0';
    const int32_t before = FilePosition(handle);
    // The whole line up to its LF, NULs and all: a NUL is a byte of the
    // line, not its end, so no rest of a line is read as a line of its own.
    const int16_t r = ScanFromFile(handle, "%s[t10]>%s[t-]", line);
    if (r < 0) return FileLine::Missing;
    if (r == 0) {
      // Nothing scanned: a blank line when the file moved on, else its end.
      // (Scans of a text file take it a byte at a time, so the position is
      // exactly what the scan used.)
      const int32_t after = FilePosition(handle);
      if (before < 0 || after <= before) return FileLine::Missing;
      if (lineNumber) ++*lineNumber;
      continue;
    }
    // One scan takes one line of the file, a long one whole.
    if (lineNumber) ++*lineNumber;
    size_t stored = line.size() - 1;
    while (stored > 0 && line[stored] != '\0') --stored;
    size_t length = std::strlen(line.data());
    const bool nul = length < stored;
    // Judged before the CRs go: a line that filled the buffer was cut by the
    // scan, and its cut text may end in a CR that trimming would hide.
    const bool tooLong = stored > static_cast<size_t>(SETTING_LINE_LENGTH);
    while (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    if (length == 0 && !nul) continue;
    // Any line that begins with "EN" ends the file, however long it is.
    if (BeginsWith(line.data(), "EN")) return FileLine::End;
    if (tooLong) return FileLine::TooLong;
    return nul || HasControlCharacter(line.data()) ? FileLine::Control : FileLine::Text;
  }
}

std::string FileName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

std::string NoEndLine(const char* path) { return FileName(path) + " has no EN line: the file is incomplete"; }

void ReadSettingFileLines(int16_t handle, const char* path, const std::function<void(const char* line)>& take) {
  char line[SETTING_LINE_SIZE] = {};
  int32_t number = 0;
  // The lines passed over: how many, and the first one's number and why.
  int passedOver = 0;
  int32_t first = 0;
  const char* why = "";
  auto passOver = [&](const char* reason) {
    if (passedOver++ == 0) {
      first = number;
      why = reason;
    }
  };
  for (;;) {
    const FileLine read = ReadSettingFileLine(handle, line, &number);
    if (read == FileLine::End) break;
    if (read == FileLine::Missing) {
      PopupMessage(READ_ERROR, NoEndLine(path).c_str());
      break;
    }
    // A line too long for any setting is not taken apart half, and one with
    // a control character in it is not taken in at all: a send would carry
    // that character to the recorder.  A line of no kind of setting says
    // nothing to the model.
    if (read == FileLine::TooLong) {
      passOver("is too long for a setting line");
    } else if (read == FileLine::Control) {
      passOver("holds a control character");
    } else if (FindLineKind(line[0], line[1]) == nullptr) {
      passOver("is not a setting line");
    } else {
      take(line);
    }
  }
  if (passedOver == 0) return;
  char text[SETTING_PATH_SIZE + 96] = {};
  const std::string name = FileName(path);
  if (passedOver == 1) {
    FormatToString(text, "%s line %d %s", name.c_str(), first, why);
  } else {
    FormatToString(text, "%s: %d lines passed over; the first, line %d, %s", name.c_str(), passedOver, first, why);
  }
  toolkit::Note(text);
}

bool WriteSettingFileLine(int16_t handle, const char* line) { return FormatToFile(handle, "%s\n", line) >= 0; }

void SayLinesSaved(int lines, const char* path) {
  char text[SETTING_PATH_SIZE + 64] = {};
  FormatToString(text, "Saved %d lines to %s", lines, path);
  toolkit::Note(text);
}

bool HasControlCharacter(const char* line) {
  for (const char* p = line; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

void ShowPathMessage(const char* text, const char* path) {
  char message[SETTING_PATH_SIZE + 64] = {};
  FormatToString(message, text, path);
  PopupMessage(message);
}

int16_t ChooseSettingFileToRead(const char* title, std::span<char> path, int32_t* size) {
  for (;;) {
    const int16_t chosen = PopupChooseFile("", SETTING_FILE_PATTERN, title, 0, 1, 1, path);
    if (chosen == CHOOSE_NEW_NAME) {
      PopupMessage(EXISTING_FILE_REQUIRED);
      continue;
    }
    if (chosen != CHOOSE_EXISTING_FILE) return -1;
    const int16_t handle = FileOpen(path.data(), FILE_ACCESS_READ, FILE_ACTION_KEEP, FILE_MODE_TEXT);
    if (handle >= 0 && size != nullptr && FileSize(path.data(), *size) != 1) {
      FileClose(handle);
    } else if (handle >= 0) {
      return handle;
    }
    ShowPathMessage(OPEN_ERROR, path.data());
  }
}

ChosenFile ChooseSettingFileToWrite(const char* title, std::span<char> path) {
  const int16_t chosen = PopupChooseFile("", SETTING_FILE_PATTERN, title, 0, 1, 1, path);
  if (chosen == CHOOSE_NEW_NAME) return ChosenFile::Chosen;
  if (chosen != CHOOSE_EXISTING_FILE) return ChosenFile::Cancelled;
  char question[SETTING_PATH_SIZE + 64] = {};
  FormatToString(question, REPLACE_QUESTION, std::span<const char>(path));
  return PopupConfirm(question) == 1 ? ChosenFile::Chosen : ChosenFile::Declined;
}

int16_t OpenSettingFileToWrite(const char* path) {
  const int16_t handle = FileOpenReplacement(path, FILE_REPLACE_LINKED, FILE_MODE_TEXT);
  if (handle < 0) ShowPathMessage(OPEN_ERROR, path);
  return handle;
}

bool CommitSettingFile(int16_t handle) {
  if (FileCommit(handle) == 0) return true;
  PopupMessage(DISK_WRITE_ERROR);
  return false;
}

}  // namespace settings

int16_t EditSettingFile() {
  using namespace settings;
  generalSettings.channelCount = 1;
  char path[SETTING_PATH_SIZE] = {};
  const int16_t handle = ChooseSettingFileToRead("Select Setting file to Edit", path);
  if (handle < 0) return 1;
  ReadSettingFileLines(handle, path, [](const char* line) { ParseSettingLine(line, 1); });
  FileClose(handle);
  return 0;
}

namespace settings {
namespace {

// Whether a line read from a setting file goes to the recorder: not one
// that is too long or holds a control character (listed as not sent), and
// not a partial-recording line while the recorder has no partial option.
enum class Sending { Sent, Refused, Skipped };

Sending SendingOf(FileLine read, const char* line) {
  if (read == FileLine::TooLong || read == FileLine::Control) return Sending::Refused;
  if (BeginsWith(line, "SP") && commConfig.partialOption == 0) return Sending::Skipped;
  return Sending::Sent;
}

// The commands a send of the file would send, read from the file once
// before the send starts.
int CommandsInFile(const char* path) {
  const int16_t handle = FileOpen(path, FILE_ACCESS_READ, FILE_ACTION_KEEP, FILE_MODE_TEXT);
  if (handle < 0) return 0;
  int commands = 0;
  char line[SETTING_LINE_SIZE] = {};
  for (;;) {
    const FileLine read = ReadSettingFileLine(handle, line);
    if (read == FileLine::End || read == FileLine::Missing) break;
    if (SendingOf(read, line) == Sending::Sent) ++commands;
  }
  FileClose(handle);
  return commands;
}

}  // namespace
}  // namespace settings

void SendSettingFile() {
  using namespace settings;
  ProgressPopup progress;
  if (!progress.Ok()) return;
  char path[SETTING_PATH_SIZE] = {};
  int32_t size = 0;
  const int16_t handle = ChooseSettingFileToRead("Select Setting file to send to Recorder", path, &size);
  if (handle < 0) return;

  const int total = CommandsInFile(path);
  bool stopped = false;
  progress.Begin();
  progress.SetPercent(0);
  char line[SETTING_LINE_SIZE] = {};
  bool linkFailed = false;
  int refused = 0, notSent = 0;
  std::vector<std::string> sent;  // what the recorder was sent, for a comparison
  {
    // The operator may stop it before any command (Esc or Ctrl-C).
    toolkit::Stoppable stoppable;
    for (;;) {
      const FileLine read = ReadSettingFileLine(handle, line);
      if (read == FileLine::End) break;
      if (read == FileLine::Missing) {
        PopupMessage(READ_ERROR, NoEndLine(path).c_str());
        break;
      }
      // The indicator follows the bytes of the file used so far, line ends
      // included, so it reaches 100 with the last line.
      const int32_t position = FileSeek(handle, 0, FILE_SEEK_CURRENT);
      if (size > 0 && position >= 0) progress.SetPercent(static_cast<double>(position) / size * 100.0);

      const Sending sending = SendingOf(read, line);
      if (sending == Sending::Refused) {
        // Never sent: listed as a setting the recorder did not get.
        ShowCommandError(line, progressPanel);
        ++notSent;
        continue;
      }
      if (sending == Sending::Skipped) continue;
      if (toolkit::StopAsked()) {
        stopped = true;
        break;
      }

      const int32_t length = static_cast<int32_t>(std::strlen(line));
      std::memcpy(line + length, "\r\n", 2);
      const int16_t written = LinkWrite(line, length + 2);
      line[length] = '\0';
      const int16_t status = written == 0 ? LinkStatus() : written;
      if (status < 0) {
        PopupLinkMessage(COMMUNICATION_ERROR);
        linkFailed = true;
        break;
      }
      sent.emplace_back(line);
      if ((status & STATUS_COMMAND_ERROR) != 0) {
        ++refused;
        ShowCommandError(line, progressPanel);
      }
    }
  }
  FileClose(handle);
  if (!linkFailed && !stopped) {
    progress.SetPercent(100);
    SaySent(static_cast<int>(sent.size()), refused, notSent);
  }
  std::function<void()> compare;
  if (!sent.empty()) {
    compare = [&sent] {
      // The comparison reads the recorder on a link of its own; the link is
      // then handed back as the caller opened it.
      CompareWithRecorder(sent, nullptr);
      if (RecorderConnect() == 0) LinkSetTimeout(1);
    };
  }
  toolkit::HeldNote said(stopped ? SendStoppedNote(static_cast<int>(sent.size()), total) : std::string());
  progress.WaitForClose(compare);
}
