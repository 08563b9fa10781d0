// qm-view as a routine: the command line in, the runs listed on standard
// output, notes and faults on standard error, the chart written, the exit
// status out.  The program's main only hands it its arguments and the two
// outputs, so tests run it whole without a process.
//
// Contract
// - Statuses: VIEW_OK; VIEW_FAILED when a file cannot be read, no reading
//   is found, or the chart cannot be drawn or written (said in words);
//   VIEW_USAGE for a fault in the command line (said, with the usage line).
// - It lists the runs found.  With --svg it also draws the runs (or the one
//   --run names) from --from to --to into the SVG file.  Without it, it
//   browses them on the terminal (browse_panel.h): run --run (else the first
//   that has readings from --from to --to, else the first), the channels of
//   --channels (at most MAX_SHOWN), the span of --from and --to; through
//   console.terminal, which runs the browsing on the terminal's toolkit.  A
//   console without one (standard output is no terminal) lists the runs
//   only and says so on standard error.  A terminal that cannot be driven
//   is said, with VIEW_FAILED.
// - It never writes a data file: a chart path that ends in ".PRN" or that
//   names one of the files read is refused.
// - Uses the reader, the thinning, the SVG writer and the panel of view/, so
//   it runs on the program's thread; nothing here throws.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace view {

inline constexpr int VIEW_OK = 0;
inline constexpr int VIEW_FAILED = 1;
inline constexpr int VIEW_USAGE = 64;

// Runs a routine with the toolkit's backend for the terminal installed
// (the routine opens and closes the toolkit) and gives back its status.
using TerminalRunner = std::function<int(const std::function<int()>& routine)>;

struct ViewConsole {
  std::function<void(std::string_view)> out;  // standard output
  std::function<void(std::string_view)> err;  // standard error
  TerminalRunner terminal = {};               // empty: no terminal to browse on
};

// args: the arguments after the program's name.
int ViewProgram(std::span<const std::string> args, const ViewConsole& console);

}  // namespace view
