// Data files of live acquisition: the name, the header line and the reading
// lines, and the start and the end of each file.
//
// Contract
// - A data file is a text file (lines end with CR LF) named from the month,
//   day, hour and minute at which it is started, "MMDDHHMM.PRN".  Its first
//   line is the header "Date","Time", then every recorded channel's number
//   followed by a comma; each reading adds one line: the date and the time in
//   double quotes, each followed by a comma, then the value of every channel
//   of the header followed by a comma.
// - StartDataFile stores the set of channels its header names; every reading
//   line of that file writes exactly that set, so each column stays under
//   its channel.  A channel that is skipped or missing in a reply is written
//   as FAILED_READING_VALUE.  The set is that of the latest reply of the run,
//   or, before the run has read one, the channels the settings model does not
//   skip (measuring channels whose input type is not SKIP, computation
//   channels that are on).
// - Values are written as the recorder sent them (the reply's doubles), in
//   the engine's standard real rendering.
// - Each reading line is handed to the system as soon as it is built, by
//   one engine call (in pieces of the engine's 256-byte file buffer, so a
//   line of many channels takes more than one write), so a crash of the
//   program loses at most the line being written.
//   A line the system takes only in part (a full disk) is cut off again:
//   the file ends with its last whole line.  A file that no longer has a
//   name (removed while it is written) fails its next line as a full disk
//   does.  CloseDataFile syncs the file to disk through its handle before
//   it returns.
// - StartDataFile shows its failures with the toolkit's blocking message box:
//   "Error in opening data acquisition file", "Error in writing to data
//   acquisition file"; the chooser's "You cannot change the file name"; and
//   asks "Do you want to replace NAME?" before a file the operator chose is
//   overwritten (No opens the chooser again).
// - Owns the record dataFile: dataFileOpen, dataFileHandle, samplesInFile and
//   dataDirectory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "link/recorder_commands.h"

inline constexpr int16_t DATA_FILE_NAME_LENGTH = 12;  // "MMDDHHMM.PRN"
inline constexpr int16_t DATA_DIRECTORY_SIZE = 1024;

// A reading line or a header that could not be written: the file is closed.
inline constexpr const char* DATA_FILE_WRITE_ERROR = "Error in writing to data acquisition file";

// The data file's state: one record, dataFile, program-wide.
struct DataFile {
  int16_t dataFileOpen = 0;                      // 1 while a data file is being written
  int16_t dataFileHandle = -1;                   // the open data file (file layer handle)
  int16_t samplesInFile = 0;                     // readings written to the current data file
  char dataDirectory[DATA_DIRECTORY_SIZE] = {};  // with its trailing '/', or empty
};

extern DataFile dataFile;

// 1 when a new data file is open and headed, else 0.  askLocation 1 lets
// the operator choose the directory; 0 uses dataDirectory as it is.
int16_t StartDataFile(int16_t askLocation);

namespace acquire {

// The name of a data file started now: "MMDDHHMM.PRN" from ClockDateText and
// ClockTimeText.  name holds at least 13 bytes.
void DataFileName(std::span<char> name);

// The channels of the open file's header, by channel n at element n - 1.
const std::array<bool, READING_CHANNELS>& DataFileChannels();

// Appends the reading line of values (the reply's doubles, channel n at
// element n - 1) with the kinds of the reply ('S' skipped).  0, or -2 when
// the write failed or the file has been removed (the caller closes it).
int16_t WriteReadingLine(std::span<const double> values, std::span<const int16_t> kinds);

// Closes the data file, syncs it to disk and clears dataFileOpen.
void CloseDataFile();

// The path of the data file being written ("" when none is open).
const std::string& DataFilePath();

}  // namespace acquire
