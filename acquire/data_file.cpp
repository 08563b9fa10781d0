#include "acquire/data_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "acquire/acquisition.h"
#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "settings/model.h"

DataFile dataFile;

namespace acquire {
namespace {

constexpr const char* CHOOSER_TITLE = "Data Acquisition File Location";
constexpr const char* OPEN_ERROR = "Error in opening data acquisition file";
// A path the chooser gives: the directory and the 12-character name.
constexpr size_t PATH_SIZE = DATA_DIRECTORY_SIZE + DATA_FILE_NAME_LENGTH + 1;

std::array<bool, READING_CHANNELS> fileChannels{};
std::string openPath;  // the data file being written
int32_t wholeBytes = 0;  // the open file's size up to its last whole line

// The channels a header started now names.
std::array<bool, READING_CHANNELS> HeaderChannels() {
  std::array<bool, READING_CHANNELS> set{};
  const int channels = std::clamp<int>(acquisition.acquisitionChannels, 0, READING_CHANNELS);
  if (ReplyKindsKnown()) {
    for (int n = 1; n <= channels; ++n) set[static_cast<size_t>(n - 1)] = !ReplySkips(n);
    return set;
  }
  const ChannelRanges* ranges = recorderSettings.channelRanges;
  const ComputationChannels* computation = recorderSettings.computationChannels;
  for (int n = 1; n <= channels; ++n) {
    bool recorded = false;
    if (n <= MEASURING_CHANNELS) {
      recorded = ranges && ranges->inputType[n] != INPUT_SKIP;
    } else {
      recorded = computation && computation->computationOn[n - MEASURING_CHANNELS] != 0;
    }
    set[static_cast<size_t>(n - 1)] = recorded;
  }
  return set;
}

// Appends the text of one formatted piece to a line.
template <typename... A>
void Append(std::string& line, std::string_view format, A&&... args) {
  char piece[300];
  FormatToString(piece, format, std::forward<A>(args)...);
  line += piece;
}

// Hands a whole line to the file in one engine call.  A line the system
// took only in part (a full disk) is cut off again, so the file ends with
// its last whole line and no part of a reading passes for one.  A file that
// has been removed meanwhile fails too: what it is given nobody can read.
int16_t WriteLine(const std::string& line) {
  if (FormatToFile(dataFile.dataFileHandle, "%s", line.c_str()) < 0) {
    // Nothing more can be done for the file when the cut fails; the caller
    // closes it.
    FileTruncate(dataFile.dataFileHandle, wholeBytes);
    return FORMAT_IO_ERROR;
  }
  if (FileLinked(dataFile.dataFileHandle) != 1) return FORMAT_IO_ERROR;
  // Text mode: each line end is written as CR LF.
  wholeBytes += static_cast<int32_t>(line.size() + static_cast<size_t>(std::count(line.begin(), line.end(), '\n')));
  return 0;
}

// The chooser, until the operator keeps the name or cancels.  True with
// dataDirectory set to the chosen directory.
bool ChooseLocation(const char* name) {
  for (;;) {
    char path[PATH_SIZE] = {};
    int16_t chosen = PopupChooseFile("", name, CHOOSER_TITLE, 0, 1, 1, path);
    if (chosen == CHOOSE_CANCELLED) return false;
    const size_t length = std::strlen(path);
    if (length < static_cast<size_t>(DATA_FILE_NAME_LENGTH) ||
        CompareStrings(std::span<const char>(path + length - DATA_FILE_NAME_LENGTH, DATA_FILE_NAME_LENGTH + 1), 0,
                       std::span<const char>(name, DATA_FILE_NAME_LENGTH + 1), 0, false) != 0) {
      PopupMessage("You cannot change the file name");
      continue;
    }
    const size_t directoryLength = length - DATA_FILE_NAME_LENGTH;
    if (directoryLength >= sizeof dataFile.dataDirectory) {
      PopupMessage(OPEN_ERROR);
      continue;
    }
    if (chosen == CHOOSE_EXISTING_FILE) {
      char question[64];
      FormatToString(question, REPLACE_QUESTION, name);
      if (!PopupConfirm(question)) continue;
    }
    std::memcpy(dataFile.dataDirectory, path, directoryLength);
    dataFile.dataDirectory[directoryLength] = '\0';
    return true;
  }
}

}  // namespace

void DataFileName(std::span<char> name) {
  const char* date = ClockDateText();
  const char* time = ClockTimeText();
  // Month and day of "MM-DD-YYYY", hours and minutes of "HH:MM:SS".
  FormatToString(name, "%2c%2c%2c%2c.PRN", std::span<const char>(date, 2), std::span<const char>(date + 3, 2),
                 std::span<const char>(time, 2), std::span<const char>(time + 3, 2));
}

const std::array<bool, READING_CHANNELS>& DataFileChannels() { return fileChannels; }

int16_t WriteReadingLine(std::span<const double> values, std::span<const int16_t> kinds) {
  std::string line;
  Append(line, "%c%s%c,", 34, ClockDateText(), 34);
  Append(line, "%c%s%c,", 34, ClockTimeText(), 34);
  for (size_t i = 0; i < fileChannels.size(); ++i) {
    if (!fileChannels[i]) continue;
    const bool present = i < values.size() && !(i < kinds.size() && kinds[i] == 'S');
    Append(line, "%f,", present ? values[i] : static_cast<double>(FAILED_READING_VALUE));
  }
  line += '\n';
  return WriteLine(line);
}

void CloseDataFile() {
  if (dataFile.dataFileHandle >= 0) {
    FileSync(dataFile.dataFileHandle);
    FileClose(dataFile.dataFileHandle);
  }
  dataFile.dataFileHandle = -1;
  dataFile.dataFileOpen = 0;
  openPath.clear();
}

const std::string& DataFilePath() { return openPath; }

}  // namespace acquire

int16_t StartDataFile(int16_t askLocation) {
  using namespace acquire;
  char name[DATA_FILE_NAME_LENGTH + 1] = {};
  DataFileName(name);
  if (askLocation == 1 && !ChooseLocation(name)) return 0;

  std::string path = std::string(dataFile.dataDirectory) + name;
  int16_t handle = FileOpen(path, FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_TEXT);
  if (handle < 0) {
    PopupMessage(OPEN_ERROR);
    return 0;
  }
  dataFile.dataFileHandle = handle;
  wholeBytes = 0;
  fileChannels = HeaderChannels();

  std::string header;
  Append(header, "%cDate%c,", 34, 34);
  Append(header, "%cTime%c,", 34, 34);
  for (size_t i = 0; i < fileChannels.size(); ++i) {
    if (fileChannels[i]) Append(header, "%d,", static_cast<int16_t>(i + 1));
  }
  header += '\n';
  if (WriteLine(header) != 0) {
    PopupMessage(DATA_FILE_WRITE_ERROR);
    CloseDataFile();
    return 0;
  }
  dataFile.samplesInFile = 0;
  openPath = path;
  return 1;
}
