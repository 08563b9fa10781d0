// Where a chart may be written: never over a data file.
//
// Contract
// - EndsWithPrn: the path ends in ".PRN" (any case), the data files' name; a
//   chart is never written to such a name.
// - IsFileRead: the path names one of the files the reader looked at (by
//   device and inode, so under any other name or link too).  The new file a
//   chart is first written to is made by the program itself (WriteSvgFile),
//   so it can never be one of them.
// - Nothing here writes or throws.
#pragma once

#include <string>

#include "view/run_reader.h"

namespace view {

bool EndsWithPrn(const std::string& path);
bool IsFileRead(const std::string& path, const ReadOutcome& outcome);

}  // namespace view
