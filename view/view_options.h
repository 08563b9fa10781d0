// qm-view's command line: what to read, what to draw and where.
//
// Contract
// - ParseViewOptions takes the arguments after the program's name.  Options
//   may come anywhere before "--"; each value follows its option as the next
//   argument or after "=" (--svg=OUT.svg).  Everything else is a file or a
//   directory to read.
// - Statuses: 0, or -1 with the fault in words in `error` (an unknown option,
//   a missing or bad value, an option given twice, nothing to read).  The
//   caller says it with USAGE and ends with status 64.
// - Times: "HH:MM", "HH:MM:SS" (a time of day) or "MM-DD-YYYY HH:MM[:SS]" (a
//   date and time, as the data files write them).  A time of day is the
//   first such moment at or after the moment ResolveTime is given.
// - Nothing here reads files or throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace view {

inline constexpr std::string_view USAGE =
    "usage: qm-view [--svg OUT.svg] [--channels 1,2,5] [--from TIME] [--to TIME]\n"
    "               [--run N] FILE|DIRECTORY...";

struct TimeSpec {
  bool given = false;
  bool dated = false;    // a date and time; else a time of day
  int64_t seconds = 0;   // since 01-01-1970 00:00:00 when dated, else since midnight
};

struct ViewOptions {
  std::string svgPath;            // empty: no chart
  std::vector<int16_t> channels;  // rising, each once; empty: every channel
  TimeSpec from, to;
  int32_t run = 0;                // 1, 2, ... as the runs are listed; 0: every run
  std::vector<std::string> paths;
  bool help = false;
  bool version = false;
};

int16_t ParseViewOptions(std::span<const std::string> args, ViewOptions& options, std::string& error);

// "1,2,5", "1-8", "1-8,31,60": channels 1 to 60, rising, each once.  0, or
// -1 for a list that is none.
int16_t ParseChannelList(std::string_view text, std::vector<int16_t>& channels);
// 0, or -1 for a text that is no time.
int16_t ParseTimeSpec(std::string_view text, TimeSpec& time);
// The moment a time names: a dated one as it is, a time of day the first
// such moment at or after `after`.
int64_t ResolveTime(const TimeSpec& time, int64_t after);

}  // namespace view
