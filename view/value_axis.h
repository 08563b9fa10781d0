// A value axis of round steps over the values drawn, for the SVG chart and
// the terminal's traces alike.
//
// Contract
// - AxisOf(low, high) widens [low, high] to whole steps of 1, 2 or 5 times a
//   power of ten, about VALUE_TICKS of them; decimals is how many decimals
//   the step needs.  A span without width (one value) is widened by a tenth
//   of the value, at least 1, either side.  low above high (nothing to draw)
//   gives the axis 0 to 1.
// - Nothing here throws.
#pragma once

namespace view {

inline constexpr int VALUE_TICKS = 6;

struct ValueAxis {
  double low = 0, high = 1, step = 0.2;
  int decimals = 1;
};

ValueAxis AxisOf(double low, double high);

}  // namespace view
