/*
 * Draws a chart request as SVG text and writes such text to a file. A Chart first thins the
 * readings, which yields the lowest and highest value; the value axis follows from these, and the
 * scaling of every trace from the axis, so that order is fixed. The parts are then appended to one
 * string, later ones painting over earlier ones. A channel's position in the request picks its
 * thinned data, its colour and its legend row, which keeps trace and legend in step.
 */
#include "view/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "fmt/file_layer.h"
#include "view/thinning.h"
#include "view/value_axis.h"
#include "view/view_text.h"

namespace view {
namespace {

constexpr int LEGEND_LEFT = PLOT_LEFT + PLOT_WIDTH + 20;
constexpr int LEGEND_ROW = 16;
constexpr int LEGEND_COLUMN = 55;
constexpr const char* GRID_COLOUR = "#dddddd";
// Time steps of the axis, in seconds; the smallest that gives at most
// MAX_TIME_TICKS ticks is taken.
constexpr int64_t TIME_STEPS[] = {1,    2,    5,     10,    15,    30,    60,     120,    300,    600,   900,
                                  1800, 3600, 7200,  10800, 21600, 43200, 86400,  172800, 432000, 864000};
constexpr int64_t MAX_TIME_TICKS = 10;

std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // The cast matters where char is signed: bytes of 128 and up, as in UTF-8 names, would
      // otherwise be negative and become '?'. Tabs and line ends do become '?'.
      default:
        // Control characters have no place in XML text.
        out += (static_cast<unsigned char>(c) < 32) ? '?' : c;
    }
  }
  return out;
}

class Chart {
 public:
  // Keeps a reference, so the request must outlive the chart; in SvgChart both last until the
  // drawing is done.
  explicit Chart(const ChartRequest& request) : request_(request) {}

  std::string Draw() {
    Thin();
    axis_ = AxisOf(low_, high_);
    // Format strings carry a percent sign before each angle bracket, while text joined on with +=
    // has plain ones; moving a piece from one form to the other means changing its brackets.
    Append(svg_, "%<?xml version=\"1.0\" encoding=\"UTF-8\"?%>\n");
    Append(svg_,
           "%<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
           "font-family=\"sans-serif\" font-size=\"12\"%>\n",
           SVG_WIDTH, SVG_HEIGHT, SVG_WIDTH, SVG_HEIGHT);
    svg_ += "<title>" + XmlEscaped(Title()) + "</title>\n";
    Append(svg_, "%<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/%>\n", SVG_WIDTH, SVG_HEIGHT);
    Append(svg_, "%<text x=\"%d\" y=\"24\" font-size=\"16\"%>", PLOT_LEFT);
    svg_ += XmlEscaped(Title()) + "</text>\n";
    Append(svg_, "%<text x=\"%d\" y=\"44\"%>", PLOT_LEFT);
    // The subtitle holds file names, which may contain characters such as an ampersand that would
    // break the XML, hence the escaping.
    svg_ += XmlEscaped(Subtitle()) + "</text>\n";
    TimeAxis();
    ValueTicks();
    // The data attributes record the ranges of both axes, so that positions in the plot can be
    // turned back into times and values. The times are whole seconds, which a double holds exactly
    // up to 2^53.
    svg_ += Text("%<rect id=\"plot\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#000000\" ",
                 PLOT_LEFT, PLOT_TOP, PLOT_WIDTH, PLOT_HEIGHT) +
            Text("data-from=\"%f[p0]\" data-to=\"%f[p0]\" ", static_cast<double>(request_.from),
                 static_cast<double>(request_.to)) +
            Text("data-low=\"%f\" data-high=\"%f\"/%>\n", axis_.low, axis_.high);
    Traces();
    Legend();
    svg_ += "</svg>\n";
    // A member is not moved on return by itself; the move saves copying the whole text but leaves
    // svg_ spent, so Draw serves once per Chart.
    return std::move(svg_);
  }

 private:
  // Thins every channel of every run over the plot's columns and finds the
  // values' extremes.
  void Thin() {
    const double from = static_cast<double>(request_.from);
    const double to = static_cast<double>(request_.to);
    thinned_.resize(request_.channels.size());
    for (size_t n = 0; n < request_.channels.size(); ++n) {
      for (const DataRun* run : request_.runs) {
        const int k = run->Column(request_.channels[n]);
        // A run without the channel adds no entry, so an index into thinned_[n] is not an index
        // into the request's runs.
        if (k < 0) continue;
        thinned_[n].push_back(ThinMinMax(*run, static_cast<size_t>(k), from, to, PLOT_WIDTH));
        for (const ThinColumn& c : thinned_[n].back()) {
          if (c.Empty()) continue;
          low_ = std::min(low_, static_cast<double>(c.low));
          high_ = std::max(high_, static_cast<double>(c.high));
        }
      }
    }
    for (const DataRun* run : request_.runs) {
      // The binary searches rely on times that do not go back within a run. Both ends of the range
      // are included, and failed readings count as well, since times are counted and not values.
      const auto begin = std::lower_bound(run->times.begin(), run->times.end(), request_.from);
      const auto end = std::upper_bound(begin, run->times.end(), request_.to);
      readings_ += static_cast<size_t>(end - begin);
    }
  }

  std::string Title() const { return StampText(request_.from) + " to " + StampText(request_.to); }

  std::string Subtitle() const {
    std::string text = Text("%d[b4] reading", static_cast<int32_t>(readings_));
    if (readings_ != 1) text += 's';
    if (request_.runs.size() > 1) text += Text(" of %d runs", static_cast<int16_t>(request_.runs.size()));
    // The period is given for a single run only, as several runs may have different ones.
    if (request_.runs.size() == 1 && request_.runs[0]->period > 0) {
      text += Text(" every %d[b4] s", request_.runs[0]->period);
    }
    text += ", channels " + ChannelListText(request_.channels);
    // The files whose readings the chart shows.
    std::string first, last;
    for (const DataRun* run : request_.runs) {
      for (const RunFile& file : run->files) {
        // The test for no readings comes first because the index of the file's last reading is
        // formed with readings - 1. Files wholly before or after the charted range are skipped.
        if (file.readings == 0 || run->times[file.firstReading] > request_.to ||
            run->times[file.firstReading + file.readings - 1] < request_.from) {
          continue;
        }
        last = std::filesystem::path(file.path).filename().string();
        if (first.empty()) first = last;
      }
    }
    if (!first.empty()) text += ", " + (first == last ? "file " + first : "files " + first + " to " + last);
    return text;
  }

  // Linear from PLOT_LEFT at the start to PLOT_LEFT + PLOT_WIDTH at the end. The span is the
  // divisor, so the request's range must not be empty.
  double X(double time) const {
    return PLOT_LEFT + (time - static_cast<double>(request_.from)) * PLOT_WIDTH /
                           static_cast<double>(request_.to - request_.from);
  }
  // SVG's y grows downwards, so the axis's high value lands on PLOT_TOP and its low value on the
  // bottom edge.
  double Y(double value) const {
    return PLOT_TOP + (axis_.high - value) * PLOT_HEIGHT / (axis_.high - axis_.low);
  }

  void TimeAxis() {
    const int64_t span = request_.to - request_.from;
    // For an hour, 3600 / 300 is 12 and too many, 3600 / 600 is 6, so ticks come every ten
    // minutes. If no listed step is long enough, the largest stays and is doubled below: 200 days
    // give 20 steps of ten days, then 10 of twenty.
    int64_t step = TIME_STEPS[std::size(TIME_STEPS) - 1];
    for (int64_t s : TIME_STEPS) {
      if (span / s <= MAX_TIME_TICKS) {
        step = s;
        break;
      }
    }
    while (span / step > MAX_TIME_TICKS) step *= 2;  // spans of months
    svg_ += "<g id=\"time-axis\" text-anchor=\"middle\">\n";
    // The first multiple of the step that is not before the start: from 1003 with step 10, 1000 is
    // too early and 1010 is taken. Ticks so fall on round times and not on the moment the range
    // begins.
    int64_t first = request_.from / step * step;
    if (first < request_.from) first += step;
    // Lower than any day, so the first tick gets a date; after it, a date appears just where the
    // day changes.
    int64_t lastDay = std::numeric_limits<int64_t>::min();
    for (int64_t t = first; t <= request_.to; t += step) {
      const double x = X(static_cast<double>(t));
      Append(svg_, "%<line x1=\"%f[p1]\" y1=\"%d\" x2=\"%f[p1]\" y2=\"%d\" stroke=\"%s\"/%>", x, PLOT_TOP, x,
             PLOT_TOP + PLOT_HEIGHT, GRID_COLOUR);
      Append(svg_, "%<line x1=\"%f[p1]\" y1=\"%d\" x2=\"%f[p1]\" y2=\"%d\" stroke=\"#000000\"/%>", x,
             PLOT_TOP + PLOT_HEIGHT, x, PLOT_TOP + PLOT_HEIGHT + 5);
      std::string label = TimeText(t);
      // Ticks are multiples of the step, so with whole minutes the seconds are zero and can be cut
      // off.
      if (step % 60 == 0) label.resize(5);  // HH:MM
      Append(svg_, "%<text x=\"%f[p1]\" y=\"%d\"%>%s%</text%>", x, PLOT_TOP + PLOT_HEIGHT + 18, label.c_str());
      const int64_t day = t / SECONDS_PER_DAY;
      if (day != lastDay) {
        Append(svg_, "%<text x=\"%f[p1]\" y=\"%d\"%>%s%</text%>", x, PLOT_TOP + PLOT_HEIGHT + 34, DateText(t).c_str());
        lastDay = day;
      }
      svg_ += '\n';
    }
    svg_ += "</g>\n";
  }

  void ValueTicks() {
    svg_ += "<g id=\"value-axis\" text-anchor=\"end\">\n";
    // Rounded because the division may give 4.9999 where 5 is meant, and truncation would lose the
    // top tick. An axis from 0 to 1 in steps of 0.2 gets 5 intervals and six lines.
    const int ticks = static_cast<int>(std::lround((axis_.high - axis_.low) / axis_.step));
    for (int i = 0; i <= ticks; ++i) {
      // Computed afresh from i, so that rounding errors do not add up from tick to tick.
      const double value = axis_.low + i * axis_.step;
      const double y = Y(value);
      Append(svg_, "%<line x1=\"%d\" y1=\"%f[p1]\" x2=\"%d\" y2=\"%f[p1]\" stroke=\"%s\"/%>", PLOT_LEFT, y,
             PLOT_LEFT + PLOT_WIDTH, y, GRID_COLOUR);
      Append(svg_, "%<line x1=\"%d\" y1=\"%f[p1]\" x2=\"%d\" y2=\"%f[p1]\" stroke=\"#000000\"/%>", PLOT_LEFT - 5, y,
             PLOT_LEFT, y);
      // -0.0 would read oddly under a zero line.
      const double shown = std::fabs(value) < axis_.step * 1e-6 ? 0.0 : value;
      Append(svg_, "%<text x=\"%d\" y=\"%f[p1]\"%>%f[p*]%</text%>\n", PLOT_LEFT - 8, y + 4, axis_.decimals, shown);
    }
    svg_ += "</g>\n";
  }

  void Traces() {
    svg_ +=
        "<g id=\"traces\" fill=\"none\" stroke-width=\"1.5\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    for (size_t n = 0; n < request_.channels.size(); ++n) {
      Append(svg_, "%<path id=\"trace-%d\" stroke=\"%s\" d=\"", request_.channels[n], TraceColour(n).c_str());
      // The runs share one path element, so each channel has a single trace id however many runs
      // it spans.
      for (const std::vector<ThinColumn>& columns : thinned_[n]) Path(columns);
      svg_ += "\"/>\n";
    }
    // True when Thin met no value: the limits then still have their starting infinities, the low
    // one above the high one.
    if (!(low_ <= high_)) {
      Append(svg_, "%<text x=\"%d\" y=\"%d\" text-anchor=\"middle\"%>no readings of these channels here%</text%>\n",
             PLOT_LEFT + PLOT_WIDTH / 2, PLOT_TOP + PLOT_HEIGHT / 2);
    }
    svg_ += "</g>\n";
  }

  // One run's trace of a channel: a line through the columns, down and up
  // each one's extremes; a lone reading is a dot.
  void Path(const std::vector<ThinColumn>& columns) {
    for (size_t c = 0; c < columns.size(); ++c) {
      const ThinColumn& col = columns[c];
      if (col.Empty()) continue;
      // Each thinned column is one unit wide, and the half puts the line in its middle.
      const double x = PLOT_LEFT + static_cast<double>(c) + 0.5;
      // A joined column continues the line from the one before; any other lifts the pen, which
      // leaves a gap.
      Append(svg_, col.joined ? "L%f[p1],%f[p1]" : "M%f[p1],%f[p1]", x, Y(col.first));
      // With first 5, low 2, high 9 and last 7, the line enters at 5, goes to 2, up to 9 and back
      // to 7, from where the next column is reached. A column with a single value needs none of
      // this.
      if (col.low != col.high || col.first != col.last) {
        Append(svg_, "V%f[p1]V%f[p1]V%f[p1]", Y(col.low), Y(col.high), Y(col.last));
      } else if (!col.joined && (c + 1 >= columns.size() || !columns[c + 1].joined)) {
        // A move alone paints nothing; this tiny stroke shows as a dot through the group's round
        // line caps.
        svg_ += "h0.01";
      }
    }
  }

  void Legend() {
    svg_ += "<g id=\"legend\">\n";
    // Rows that fit beside the plot; the channel at index perColumn opens a second column,
    // LEGEND_COLUMN further right.
    const size_t perColumn = PLOT_HEIGHT / LEGEND_ROW;
    for (size_t n = 0; n < request_.channels.size(); ++n) {
      const int x = LEGEND_LEFT + static_cast<int>(n / perColumn) * LEGEND_COLUMN;
      const int y = PLOT_TOP + 8 + static_cast<int>(n % perColumn) * LEGEND_ROW;
      Append(svg_, "%<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"3\"/%>", x, y, x + 18,
             y, TraceColour(n).c_str());
      Append(svg_, "%<text x=\"%d\" y=\"%d\"%>%d%</text%>\n", x + 24, y + 4, request_.channels[n]);
    }
    svg_ += "</g>\n";
  }

  const ChartRequest& request_;
  std::vector<std::vector<std::vector<ThinColumn>>> thinned_;  // per channel, per run that has it
  // The limits start the wrong way round, so the first value found replaces both.
  double low_ = std::numeric_limits<double>::infinity();
  double high_ = -std::numeric_limits<double>::infinity();
  size_t readings_ = 0;
  ValueAxis axis_;
  std::string svg_;
};

}  // namespace

std::string TraceColour(size_t n) {
  // Ten colours that read apart on paper and on screen, then hues a golden
  // angle apart in three lightnesses.
  static constexpr const char* FIRST[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                          "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
  if (n < std::size(FIRST)) return FIRST[n];
  // For n = 10, 1375.08 leaves 295.08 degrees, or 4.918 sixths of the circle. Lightness is 0.47,
  // chroma 0.658 and x 0.604. Sector 4 gives blue the chroma and red x, and adding m = 0.141
  // yields 190, 36, 204, written #be24cc.
  const double hue = std::fmod(static_cast<double>(n) * 137.508, 360.0) / 60.0;
  const double lightness = 0.35 + 0.12 * static_cast<double>(n % 3);
  const double chroma = (1 - std::fabs(2 * lightness - 1)) * 0.7;
  const double x = chroma * (1 - std::fabs(std::fmod(hue, 2.0) - 1));
  double rgb[3] = {0, 0, 0};
  const int sector = static_cast<int>(hue);
  // Which of red, green and blue takes the chroma and which the second
  // component, by sector of the hue.
  const int order[6][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {0, 2}};
  rgb[order[sector % 6][0]] = chroma;
  rgb[order[sector % 6][1]] = x;
  // Added to all three parts, this puts the middle between the largest and the smallest at the
  // chosen lightness.
  const double m = lightness - chroma / 2;
  int channel[3];
  for (int i = 0; i < 3; ++i) channel[i] = static_cast<int>(std::lround((rgb[i] + m) * 255));
  return Text("#%x[w2p0]%x[w2p0]%x[w2p0]", channel[0], channel[1], channel[2]);
}

std::string SvgChart(const ChartRequest& request) { return Chart(request).Draw(); }

int16_t WriteSvgFile(const std::string& path, const std::string& svg) {
  // A new file of the program's own beside the chart, made exclusively (so
  // no link or file standing at any name is written through), synced and
  // renamed over the chart only once it is whole.
  const int16_t handle = FileOpenReplacement(path, FILE_REPLACE_NAME, FILE_MODE_BINARY);
  if (handle < 0) return -1;
  // A short write, as on a full disk, counts as a failure just like an error.
  if (FileWrite(handle, svg, static_cast<uint32_t>(svg.size())) != static_cast<int32_t>(svg.size())) {
    FileClose(handle);  // removes the new file; the chart stays as it was
    return -1;
  }
  // Gives the new file its final name; its result is returned because success is not certain until
  // then. Each path ends the handle once, by FileClose or by this call.
  return FileCommit(handle);
}

}  // namespace view
