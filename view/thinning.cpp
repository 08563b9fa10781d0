/*
 * Finds the span in the run's sorted times by binary search, then walks its readings once, scaling
 * each one's offset from the start into a column and remembering the last good reading to judge
 * joins.
 */
#include "view/thinning.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace view {

std::vector<ThinColumn> ThinMinMax(const DataRun& run, size_t column, double from, double to, int columns) {
  constexpr float NONE = std::numeric_limits<float>::quiet_NaN();
  std::vector<ThinColumn> out(static_cast<size_t>(std::max(columns, 0)), ThinColumn{NONE, NONE, NONE, NONE, false});
  if (columns <= 0 || !(to > from) || column >= run.columns.size()) return out;
  const std::vector<float>& values = run.columns[column];
  const std::vector<int64_t>& times = run.times;
  const auto begin = std::lower_bound(times.begin(), times.end(), static_cast<int64_t>(std::ceil(from)));
  const auto end = std::upper_bound(begin, times.end(), static_cast<int64_t>(std::floor(to)));
  const double scale = columns / (to - from);
  size_t previous = std::numeric_limits<size_t>::max();  // the last reading taken
  for (auto it = begin; it != end; ++it) {
    const size_t i = static_cast<size_t>(it - times.begin());
    const float v = values[i];
    if (std::isnan(v)) continue;
    // For 0 to 100 in 10 columns, a reading at 37 lands in column 3; one at 100 gives 10, which
    // the min brings back to 9.
    const int c = std::min(columns - 1, static_cast<int>((static_cast<double>(*it) - from) * scale));
    ThinColumn& col = out[static_cast<size_t>(c)];
    if (col.Empty()) {
      // A skipped NaN leaves previous behind, so the indexes stop being neighbours.
      col = {v, v, v, v, previous != std::numeric_limits<size_t>::max() && previous + 1 == i};
    } else {
      col.low = std::min(col.low, v);
      col.high = std::max(col.high, v);
      col.last = v;
    }
    previous = i;
  }
  return out;
}

}  // namespace view
