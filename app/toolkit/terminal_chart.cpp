// The strip chart drawn with braille dots.
#include "app/toolkit/terminal_chart.h"

#include "app/toolkit/entry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace terminal {

using toolkit::Control;

namespace {

// The dots of the chart's area: the braille bits of each cell and the trace
// that set them last.
class Dots {
 public:
  Dots(int cellsW, int cellsH)
      : cellsW_(cellsW), width_(cellsW * 2), height_(cellsH * 4), bits_(static_cast<size_t>(cellsW * cellsH), 0),
        colour_(bits_.size(), 0) {}

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Set(int x, int y, int trace) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    static const uint8_t DOT[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    const size_t cell = static_cast<size_t>(y / 4) * static_cast<size_t>(cellsW_) + static_cast<size_t>(x / 2);
    bits_[cell] |= DOT[y % 4][x % 2];
    colour_[cell] = trace;
  }

  // A line of dots from one point to another, so steep changes stay visible.
  void Line(int x0, int y0, int x, int y, int trace) {
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Set(x0, y0, trace);
      if (x0 == x && y0 == y) break;
      const int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }

  uint8_t Bits(int row, int col) const { return bits_[static_cast<size_t>(row * cellsW_ + col)]; }

  void Put(CellBuffer& cells, Rect area) const {
    for (int r = 0; r < area.height; ++r)
      for (int c = 0; c < area.width; ++c) {
        const size_t cell = static_cast<size_t>(r * area.width + c);
        if (bits_[cell] == 0) continue;
        const auto trace = static_cast<Colour>(static_cast<int>(Colour::Trace1) + colour_[cell]);
        cells.Put(area.row + r, area.col + c, static_cast<char32_t>(0x2800 + bits_[cell]), Style{trace, ATTR_NONE});
      }
  }

 private:
  int cellsW_, width_, height_;
  std::vector<uint8_t> bits_;
  std::vector<int> colour_;
};

// The y range a trace is drawn in: its own, or the chart's.  False when it
// is empty or not finite.
bool TraceRange(const Control& chart, int trace, double& low, double& high) {
  const bool own = static_cast<size_t>(trace) < chart.chartTraces.size() &&
                   chart.chartTraces[static_cast<size_t>(trace)].ownRange;
  low = own ? chart.chartTraces[static_cast<size_t>(trace)].yMin : chart.yMin;
  high = own ? chart.chartTraces[static_cast<size_t>(trace)].yMax : chart.yMax;
  const double range = high - low;
  return range > 0 && std::isfinite(range);
}

// The dot row of a value, from the top; a value outside the range at its edge.
double DotRow(double v, double low, double high, int dotsH) {
  const double frac = std::clamp((v - low) / (high - low), 0.0, 1.0);
  return (1.0 - frac) * (dotsH - 1);
}

// Plotted points: the newest that fit the x range (it counts points).
void DrawPoints(const Control& chart, Dots& dots) {
  const int dotsW = dots.Width(), dotsH = dots.Height();
  const double span = chart.xMax - chart.xMin;
  const double denom = span >= 1 ? span : dotsW - 1;
  // The comparison stays in doubles so that any range the program sets is safe.
  const size_t count = chart.chartPoints.size();
  const size_t first = denom + 1 >= static_cast<double>(count) ? 0 : count - static_cast<size_t>(denom + 1);
  auto xDot = [&](size_t j) { return static_cast<int>(std::lround(static_cast<double>(j) * (dotsW - 1) / denom)); };
  for (int trace = 0; trace < 8; ++trace) {
    double low = 0, high = 0;
    if (!TraceRange(chart, trace, low, high)) continue;
    bool havePrevious = false;
    int px = 0, py = 0;
    for (size_t i = first; i < count; ++i) {
      const auto& point = chart.chartPoints[i];
      if (static_cast<size_t>(trace) >= point.size() || !std::isfinite(point[static_cast<size_t>(trace)])) {
        havePrevious = false;
        continue;
      }
      const int x = xDot(i - first);
      const int y = static_cast<int>(std::lround(DotRow(point[static_cast<size_t>(trace)], low, high, dotsH)));
      if (!havePrevious) {
        dots.Set(x, y, trace);
      } else {
        dots.Line(px, py, x, y, trace);
      }
      havePrevious = true;
      px = x;
      py = y;
    }
  }
}

// A line between two points in dot coordinates, cut to the columns of the
// area (a point outside it carries the line to the edge).
void ClippedLine(Dots& dots, double x0, double y0, double x1, double y1, int trace) {
  const double right = dots.Width() - 1e-6;
  if (x1 < 0 || x0 > right) return;
  const double slope = x1 > x0 ? (y1 - y0) / (x1 - x0) : 0;
  if (x0 < 0) {
    y0 += slope * (0 - x0);
    x0 = 0;
  }
  if (x1 > right) {
    y1 = y0 + slope * (right - x0);
    x1 = right;
  }
  dots.Line(static_cast<int>(std::floor(x0)), static_cast<int>(std::lround(y0)), static_cast<int>(std::floor(x1)),
            static_cast<int>(std::lround(y1)), trace);
}

// A series: the points in the x range, by dot column.
void DrawSeries(const Control& chart, Dots& dots) {
  const double span = chart.xMax - chart.xMin;
  const size_t traces = static_cast<size_t>(std::max<int16_t>(chart.traces, 1));
  const std::vector<double>& xs = chart.seriesX;
  if (!(span > 0) || !std::isfinite(span) || chart.seriesValues.size() != xs.size() * traces) return;
  const size_t begin = static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), chart.xMin) - xs.begin());
  const size_t end = static_cast<size_t>(std::upper_bound(xs.begin() + static_cast<std::ptrdiff_t>(begin), xs.end(),
                                                          chart.xMax) - xs.begin());
  // With the points just outside, so the line reaches the edges.
  const size_t from = begin > 0 ? begin - 1 : begin;
  const size_t to = end < xs.size() ? end + 1 : end;
  const int dotsW = dots.Width(), dotsH = dots.Height();
  const double scale = dotsW / span;
  struct Column {
    int x, low, high;
  };
  for (size_t trace = 0; trace < std::min<size_t>(traces, 8); ++trace) {
    double low = 0, high = 0;
    if (!TraceRange(chart, static_cast<int>(trace), low, high)) continue;
    std::optional<Column> column;
    bool joined = false;
    double px = 0, py = 0;
    auto flush = [&] {
      if (column) dots.Line(column->x, column->low, column->x, column->high, static_cast<int>(trace));
      column.reset();
    };
    for (size_t i = from; i < to; ++i) {
      const double v = chart.seriesValues[i * traces + trace];
      if (!std::isfinite(v)) {
        flush();
        joined = false;
        continue;
      }
      const double xd = (xs[i] - chart.xMin) * scale;
      const double yd = DotRow(v, low, high, dotsH);
      const int y = static_cast<int>(std::lround(yd));
      const bool inside = i >= begin && i < end;
      const int x = std::min(dotsW - 1, static_cast<int>(std::floor(xd)));
      if (inside && column && column->x == x) {
        column->low = std::min(column->low, y);
        column->high = std::max(column->high, y);
      } else {
        flush();
        if (joined) ClippedLine(dots, px, py, inside ? x : xd, yd, static_cast<int>(trace));
        if (inside) column = Column{x, y, y};
      }
      joined = true;
      px = inside ? x : xd;
      py = yd;
    }
    flush();
  }
}

// Round steps of a time axis, in seconds; the smallest whose labels fit.
constexpr double TIME_STEPS[] = {1,    2,    5,    10,   15,    30,    60,    120,    300,    600,   900,
                                 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 432000, 864000};

std::string TimeOfDay(double seconds, bool withSeconds) {
  int t = static_cast<int>(std::fmod(std::floor(seconds), 86400.0));
  if (t < 0) t += 86400;
  const int hours = t / 3600 % 24, minutes = t / 60 % 60, secs = t % 60;
  std::string text = {static_cast<char>('0' + hours / 10), static_cast<char>('0' + hours % 10), ':',
                      static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10)};
  if (withSeconds) text += {':', static_cast<char>('0' + secs / 10), static_cast<char>('0' + secs % 10)};
  return text;
}

// The times of day of round moments, on the bottom line of the frame: a tick
// in the column of the moment and its time after it.
void TimeLabels(const Control& chart, CellBuffer& cells, Rect field, Style style) {
  const int inner = field.width - 2;
  const double span = chart.xMax - chart.xMin;
  if (inner < 8 || !(span > 0) || !std::isfinite(span)) return;
  double step = 0;
  bool withSeconds = false;
  int ticks = 0;
  for (double s : TIME_STEPS) {
    withSeconds = s < 60;
    ticks = inner / ((withSeconds ? 8 : 5) + 3);
    if (span / s <= static_cast<double>(ticks)) {
      step = s;
      break;
    }
  }
  if (step == 0) return;
  const int row = field.row + field.height - 1;
  int freeFrom = field.col + 1;  // the first cell a label may take
  // Counted, not summed: an x so large that a step is lost in its rounding
  // still ends the loop.
  const double first = std::ceil(chart.xMin / step) * step;
  for (int k = 0; k <= ticks; ++k) {
    const double t = first + k * step;
    if (t > chart.xMax) break;
    const int dot = DotColumnOf(chart, t, inner * 2);
    if (dot < 0) continue;
    const int col = field.col + 1 + dot / 2;
    const std::string text = TimeOfDay(t, withSeconds);
    if (col < freeFrom || col + 1 + static_cast<int>(text.size()) > field.col + field.width - 1) continue;
    cells.Put(row, col, U'\u2534', style);
    cells.PutText(row, col + 1, text, style);
    freeFrom = col + 1 + static_cast<int>(text.size()) + 1;
  }
}

// The traces' names on the top line of the frame, each in its colour.
void Legend(const Control& chart, CellBuffer& cells, Rect field) {
  int col = field.col + 2;
  const int last = field.col + field.width - 2;
  for (size_t trace = 0; trace < chart.chartTraces.size() && trace < 8; ++trace) {
    const std::string& name = chart.chartTraces[trace].name;
    if (name.empty()) continue;
    const int len = Cells(DisplayText(name));
    if (col + len + 2 > last) break;
    const auto colour = static_cast<Colour>(static_cast<int>(Colour::Trace1) + static_cast<int>(trace));
    cells.PutText(field.row, col, " " + name + " ", Style{colour, ATTR_BOLD});
    col += len + 2;
  }
}

}  // namespace

int DotColumnOf(const Control& chart, double x, int dots) {
  const double span = chart.xMax - chart.xMin;
  if (dots <= 0 || !(span > 0) || !std::isfinite(x) || x < chart.xMin || x > chart.xMax) return -1;
  return std::min(dots - 1, static_cast<int>(std::floor((x - chart.xMin) * dots / span)));
}

void DrawChart(const Control& chart, CellBuffer& cells, Rect area) {
  if (area.width <= 0 || area.height <= 0) return;
  Dots dots(area.width, area.height);
  const bool series = !chart.seriesX.empty();
  if (series) {
    DrawSeries(chart, dots);
  } else {
    DrawPoints(chart, dots);
  }
  dots.Put(cells, area);
  const int cursor = series ? DotColumnOf(chart, chart.cursorX, dots.Width()) : -1;
  if (cursor >= 0) {
    for (int r = 0; r < area.height; ++r)
      if (dots.Bits(r, cursor / 2) == 0) cells.Put(area.row + r, area.col + cursor / 2, U'\u2502', Style{Colour::Hotkey, ATTR_BOLD});
  }
}

void RenderChart(const Control& chart, CellBuffer& cells, Rect field, bool focused) {
  const Style frame = focused ? Style{Colour::Focus, ATTR_REVERSE | ATTR_BOLD} : Style{Colour::Frame, ATTR_NONE};
  const LabelText label = ParseLabel(chart.label);
  cells.Fill(field.row, field.col, field.height, field.width, Style{});
  cells.Frame(field.row, field.col, field.height, field.width, frame);
  if (!label.text.empty()) {
    const int len = std::min(Cells(label.text), field.width - 2);
    cells.PutText(field.row, field.col + (field.width - len) / 2, label.text, frame, len);
  }
  Legend(chart, cells, field);
  if (chart.timeAxis) TimeLabels(chart, cells, field, frame);
  DrawChart(chart, cells, Rect{field.row + 1, field.col + 1, field.height - 2, field.width - 2});
}

}  // namespace terminal
