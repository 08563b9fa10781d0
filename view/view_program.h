// qm-view as a routine: the command line in, the runs listed on standard
// output, notes and faults on standard error, the chart written, the exit
// status out.  The program's main only hands it its arguments and the two
// outputs, so tests run it whole without a process.
//
// Contract
// - Statuses: VIEW_OK; VIEW_FAILED when a file cannot be read, no reading
//   is found, or the chart cannot be drawn or written (said in words);
//   VIEW_USAGE for a fault in the command line (said, with the usage line).
// - Without --svg it lists the runs found; with --svg it also draws the runs
//   (or the one --run names) from --from to --to into the SVG file.  It never
//   writes a data file: a chart path that ends in ".PRN" or that names one of
//   the files read is refused.
// - Uses the reader, the thinning and the SVG writer of view/, so it runs on
//   the program's thread; nothing here throws.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace view {

inline constexpr int VIEW_OK = 0;
inline constexpr int VIEW_FAILED = 1;
inline constexpr int VIEW_USAGE = 64;

struct ViewConsole {
  std::function<void(std::string_view)> out;  // standard output
  std::function<void(std::string_view)> err;  // standard error
};

// args: the arguments after the program's name.
int ViewProgram(std::span<const std::string> args, const ViewConsole& console);

}  // namespace view
