// The strip chart drawn with braille dots.
#include "app/toolkit/terminal_chart.h"

#include "app/toolkit/entry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace terminal {

using toolkit::Control;

namespace {

// Each cell packs 2 x 4 dots into the bit order of the Unicode braille patterns. With dotsW 20,
// the dot x 5, y 6 falls in cell 1 * 10 + 2 = 12 and sets DOT[2][1] = 0x20. Dots of several traces
// add up in a cell, but its one colour is that of the last trace to touch it.
void SetDot(std::vector<uint8_t>& bits, std::vector<int>& colour, int dotsW, int dotsH, int x, int y,
            int trace) {
  if (x < 0 || y < 0 || x >= dotsW || y >= dotsH) return;
  static const uint8_t DOT[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  const int cellsW = dotsW / 2;
  const size_t cell = static_cast<size_t>(y / 4) * static_cast<size_t>(cellsW) + static_cast<size_t>(x / 2);
  bits[cell] |= DOT[y % 4][x % 2];
  colour[cell] = trace;
}

}  // namespace

void DrawChart(const Control& chart, CellBuffer& cells, Rect area) {
  if (area.width <= 0 || area.height <= 0) return;
  const int dotsW = area.width * 2, dotsH = area.height * 4;
  std::vector<uint8_t> bits(static_cast<size_t>(area.width * area.height), 0);
  std::vector<int> colour(bits.size(), 0);
  const double span = chart.xMax - chart.xMin;
  // A span below one, or NaN, falls back to one point per dot column. The area is at least two
  // dots wide here, so denom is never zero.
  const double denom = span >= 1 ? span : dotsW - 1;
  // The newest points that fit the x range; the comparison stays in doubles
  // so that any range the program sets is safe.
  const size_t count = chart.chartPoints.size();
  // With a span of 100 and 250 points, first is 250 - 101 = 149, and the 101 points left run from
  // the left edge to the right. Fewer points keep the same spacing and fill only the left part.
  const size_t first = denom + 1 >= static_cast<double>(count) ? 0 : count - static_cast<size_t>(denom + 1);
  const double yRange = chart.yMax - chart.yMin;
  // Written as a negated comparison so that a NaN range is refused too.
  if (!(yRange > 0) || !std::isfinite(yRange)) return;

  auto xDot = [&](size_t j) { return static_cast<int>(std::lround(static_cast<double>(j) * (dotsW - 1) / denom)); };
  auto yDot = [&](double v) {
    double frac = (v - chart.yMin) / yRange;
    // Dot row 0 is the top, hence the 1 - frac below: with dotsH 40, a value a quarter up the
    // range lands on row lround(0.75 * 39) = 29.
    frac = std::clamp(frac, 0.0, 1.0);
    return static_cast<int>(std::lround((1.0 - frac) * (dotsH - 1)));
  };
  for (int trace = 0; trace < 8; ++trace) {
    bool havePrevious = false;
    int px = 0, py = 0;
    for (size_t i = first; i < count; ++i) {
      const auto& point = chart.chartPoints[i];
      if (static_cast<size_t>(trace) >= point.size() || !std::isfinite(point[static_cast<size_t>(trace)])) {
        havePrevious = false;
        continue;
      }
      const int x = xDot(i - first), y = yDot(point[static_cast<size_t>(trace)]);
      if (!havePrevious) {
        SetDot(bits, colour, dotsW, dotsH, x, y, trace);
      } else {
        // A line from the previous point, so steep changes stay visible.
        int x0 = px, y0 = py;
        // Bresenham's line, with dy kept negative so one error term serves both axes. From (0,0)
        // to (1,3) it sets (0,0), (0,1), (1,2), (1,3). Both tests must use the e2 taken before
        // either step.
        const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
        const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
        int err = dx + dy;
        for (;;) {
          SetDot(bits, colour, dotsW, dotsH, x0, y0, trace);
          if (x0 == x && y0 == y) break;
          const int e2 = 2 * err;
          if (e2 >= dy) { err += dy; x0 += sx; }
          if (e2 <= dx) { err += dx; y0 += sy; }
        }
      }
      havePrevious = true;
      px = x;
      py = y;
    }
  }
  for (int r = 0; r < area.height; ++r)
    for (int c = 0; c < area.width; ++c) {
      const size_t cell = static_cast<size_t>(r * area.width + c);
      // Cells without dots are left alone, so whatever was drawn under the chart stays.
      if (bits[cell] == 0) continue;
      const auto trace = static_cast<Colour>(static_cast<int>(Colour::Trace1) + colour[cell]);
      cells.Put(area.row + r, area.col + c, static_cast<char32_t>(0x2800 + bits[cell]), Style{trace, ATTR_NONE});
    }
}

void RenderChart(const Control& chart, CellBuffer& cells, Rect field) {
  const Style frame{Colour::Frame, ATTR_NONE};
  const LabelText label = ParseLabel(chart.label);
  cells.Fill(field.row, field.col, field.height, field.width, Style{});
  cells.Frame(field.row, field.col, field.height, field.width, frame);
  if (!label.text.empty()) {
    // Two cells less than the field, so that a long label cannot overwrite the corners.
    const int len = std::min(Cells(label.text), field.width - 2);
    cells.PutText(field.row, field.col + (field.width - len) / 2, label.text, frame, len);
  }
  DrawChart(chart, cells, Rect{field.row + 1, field.col + 1, field.height - 2, field.width - 2});
}

}  // namespace terminal
