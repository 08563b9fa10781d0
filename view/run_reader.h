// qm-view's reader: the data files live acquisition wrote, found in the files
// and directories named, gathered into runs.
//
// Contract
// - A data file is a text file whose first line is the header "Date","Time",
//   then channel numbers (1 to 60, rising), each followed by a comma; every
//   other line is a reading: "MM-DD-YYYY","HH:MM:SS", then one value per
//   channel of the header, each followed by a comma.  Lines end with CR LF
//   (LF alone is read as well; a byte 26 ends the file).  Any other first
//   line makes the file no data file (read-out and constants files, also
//   ".PRN", begin otherwise): it is named in a note and passed over.
// - A reading line whose count of values differs from its header's, or
//   without its date and time, or with a value that is no number, is named
//   in a note (file and line) and left out; the other lines of the file are
//   kept.  At most NAMED_LINES_PER_FILE such lines are named one by one, the
//   rest are counted in one note.  A failed reading (FAILED_READING) is kept
//   as NaN: a gap.
// - A directory gives its files whose names end in ".PRN" (any case), not
//   its subdirectories; a file named on its own is read whatever its name.
//   A file found twice (named and in a directory, or by two names) is read
//   once.  Only regular files are opened, read only: nothing is written,
//   created or moved.
// - Runs: the readings of all data files, in time order.  Readings follow
//   each other in one run while the header stays the same, the time does not
//   go back and the step to the next reading is at most GAP_PERIODS periods
//   (the period is the usual step within a file; between two files the
//   larger of theirs).  So roll-overs and midnight join, and a gap, a
//   different header or a clock set back starts another run.  Runs come in
//   the order of their first reading.
// - A path that does not exist or cannot be read, and a read error, are
//   faults (ReadNote::fault); notes about files and lines are not.
// - Memory: the runs' columns and times, allocated to the size of each file
//   as it is read; while runs are put together from files, a column is
//   copied and its file's column released one at a time, so the peak stays
//   near the size of the runs.
// - Uses the file layer's handles (one at a time, closed before returning)
//   and the format engine, so it runs on the program's thread, not from
//   inside an engine call.  Nothing here throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "view/data_run.h"

namespace view {

// The step between readings, in periods, beyond which another run starts.
inline constexpr int32_t GAP_PERIODS = 5;
// Lines of one file that are named one by one; the rest are counted.
inline constexpr int NAMED_LINES_PER_FILE = 10;
// The longest line read; a longer one is named and left out.
inline constexpr size_t MAX_LINE_LENGTH = 16384;

struct ReadNote {
  bool fault = false;  // a path that cannot be read, as opposed to what was passed over
  std::string text;    // "PATH: what is wrong", in words
};

struct ReadOutcome {
  std::vector<DataRun> runs;
  std::vector<ReadNote> notes;
  // Every file that was looked at, as (device, inode), so that nothing
  // writes over one of them.
  std::vector<std::pair<uint64_t, uint64_t>> filesSeen;
  size_t dataFiles = 0;  // files read as data files

  bool Faults() const;
};

ReadOutcome ReadRuns(std::span<const std::string> paths);

}  // namespace view
