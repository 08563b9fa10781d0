#include "view/value_axis.h"

#include <algorithm>
#include <cmath>

namespace view {
namespace {

// A round step of about `raw`: 1, 2 or 5 times a power of ten.
double RoundStep(double raw) {
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

}  // namespace

ValueAxis AxisOf(double low, double high) {
  ValueAxis axis;
  if (!(low <= high)) return axis;  // nothing drawn
  if (high - low < 1e-9 * std::max(1.0, std::fabs(high))) {
    const double pad = std::max(1.0, std::fabs(high) * 0.1);
    low -= pad;
    high += pad;
  }
  axis.step = RoundStep((high - low) / VALUE_TICKS);
  axis.low = std::floor(low / axis.step) * axis.step;
  axis.high = std::ceil(high / axis.step) * axis.step;
  axis.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(axis.step) + 1e-9)));
  return axis;
}

}  // namespace view
