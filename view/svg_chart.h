// The chart of a run for a report: an SVG picture of the chosen channels over
// a span of time, with a time axis, a value axis, one colour per channel and
// a legend of channel numbers.
//
// Contract
// - SvgChart draws every run of the request on one time axis from `from` to
//   `to`, each run on its own: a trace is never drawn across from one run to
//   the next, nor across a failed reading.  Each channel's trace is thinned
//   to one column per pixel of the plot (thinning.h), so a spike is kept.
//   The value axis spans every drawn reading, widened to round ticks.
// - The picture is SVG_WIDTH x SVG_HEIGHT user units (pixels when rendered as
//   it is).  For a reader of the picture the plot area is the rect with id
//   "plot", whose data-from and data-to give the times at its left and right
//   edges (seconds as in data_run.h) and data-low and data-high the values at
//   its bottom and top edges; each channel's trace is the path with id
//   "trace-N" (N the channel number) and its stroke is the channel's colour.
// - WriteSvgFile writes the text to a new file of its own beside the path
//   (the file layer's replacement: PATH and six random characters, never a
//   link or a file that was there) and renames it over the path once it is
//   synced, so a chart is whole or not there, with the permissions of the
//   chart it replaces; 0, or -1 (the new file is removed again, the path is
//   as it was).
// - Uses the format engine and the file layer; nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/data_run.h"

namespace view {

inline constexpr int SVG_WIDTH = 1200;
inline constexpr int SVG_HEIGHT = 640;
inline constexpr int PLOT_LEFT = 90;
inline constexpr int PLOT_TOP = 60;
inline constexpr int PLOT_WIDTH = 960;
inline constexpr int PLOT_HEIGHT = 500;

struct ChartRequest {
  std::vector<const DataRun*> runs;  // in time order
  std::vector<int16_t> channels;     // rising; a channel a run lacks is drawn where the others have it
  int64_t from = 0;                  // the time axis
  int64_t to = 0;                    // after from
};

std::string SvgChart(const ChartRequest& request);
int16_t WriteSvgFile(const std::string& path, const std::string& svg);

// The colour of the n-th channel drawn (from 0), as "#rrggbb".
std::string TraceColour(size_t n);

}  // namespace view
