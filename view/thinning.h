// Min/max thinning: the readings of one channel over a span of time, cut
// into as many equal columns as a chart has pixel columns (or braille dots),
// each column keeping the lowest and the highest reading in it, so that a
// spike of one reading among thousands is still drawn.
//
// Contract
// - Column c of `columns` covers the times from + c * w up to from + (c + 1)
//   * w, w = (to - from) / columns; a reading at exactly `to` falls in the
//   last column.  Readings outside [from, to] are not looked at.
// - A column without a reading (none in its time, or only failed ones) has
//   low and high NaN.  Otherwise low and high are its extremes and first and
//   last its earliest and latest readings, so a line drawn through the
//   columns meets each one where the readings enter and leave it.
// - joined tells that the trace runs on from the nearest column before it
//   that has a reading: the two readings are neighbours in the run, with no
//   failed reading between them.  A trace is never joined across a gap.
// - Costs one pass over the readings in the span (found by binary search);
//   allocates only the result.  Nothing here throws.
#pragma once

#include <cmath>
#include <vector>

#include "view/data_run.h"

namespace view {

struct ThinColumn {
  float low, high;    // NaN when the column holds no reading
  float first, last;  // its earliest and its latest reading
  bool joined;        // the trace comes to it from the nearest column before it that holds a reading
  bool Empty() const { return std::isnan(low); }
};

// Thins column `column` of the run (an index into run.columns).
std::vector<ThinColumn> ThinMinMax(const DataRun& run, size_t column, double from, double to, int columns);

}  // namespace view
