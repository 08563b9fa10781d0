// The chart of a series on the terminal: thinned by dot column, each trace
// in its range, the times of day under it, its legend and its cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/toolkit/terminal_cells.h"
#include "app/toolkit/terminal_chart.h"

namespace {

using toolkit::Control;
using toolkit::ControlKind;

Control SeriesChart(std::vector<double> x, std::vector<double> values, int16_t traces = 1) {
  Control chart;
  chart.kind = ControlKind::Chart;
  chart.traces = traces;
  chart.seriesX = std::move(x);
  chart.seriesValues = std::move(values);
  chart.xMin = chart.seriesX.front();
  chart.xMax = chart.seriesX.back();
  chart.yMin = 0;
  chart.yMax = 100;
  return chart;
}

// Whether dot (x, y) of an area drawn from (0, 0) is set.
bool Dot(const terminal::CellBuffer& cells, int x, int y) {
  static const unsigned BIT[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  const char32_t ch = cells.At(y / 4, x / 2).ch;
  return ch >= 0x2800 && ch <= 0x28FF && ((ch - 0x2800) & BIT[y % 4][x % 2]) != 0;
}

// The dot rows set in a dot column, top first.
std::vector<int> Column(const terminal::CellBuffer& cells, int x) {
  std::vector<int> rows;
  for (int y = 0; y < cells.Rows() * 4; ++y)
    if (Dot(cells, x, y)) rows.push_back(y);
  return rows;
}

TEST(TerminalSeriesChart, ASpikeOfOneReadingAmongThousandsIsDrawnInItsColumn) {
  std::vector<double> x, v;
  for (int i = 0; i < 20000; ++i) {
    x.push_back(i);
    v.push_back(i == 12345 ? 100 : 0);
  }
  Control chart = SeriesChart(x, v);
  terminal::CellBuffer cells(2, 5);  // 10 x 8 dots
  terminal::DrawChart(chart, cells, terminal::Rect{0, 0, 2, 5});
  const int spike = 12345 * 10 / 20000;  // its dot column: 6
  for (int c = 0; c < 10; ++c) {
    SCOPED_TRACE(c);
    const std::vector<int> rows = Column(cells, c);
    if (c == spike) {
      EXPECT_EQ(rows.size(), 8u) << "from the bottom up to the spike and back";
    } else {
      EXPECT_EQ(rows, std::vector<int>{7});
    }
  }
  // Only the points of the x range are drawn: the spike leaves the chart.
  chart.xMin = 13000;
  chart.xMax = 19999;
  terminal::CellBuffer later(2, 5);
  terminal::DrawChart(chart, later, terminal::Rect{0, 0, 2, 5});
  for (int c = 0; c < 10; ++c) EXPECT_EQ(Column(later, c), std::vector<int>{7}) << c;
  chart.xMin = 10000;  // back in, in its column of this range
  terminal::CellBuffer range(2, 5);
  terminal::DrawChart(chart, range, terminal::Rect{0, 0, 2, 5});
  EXPECT_EQ(Column(range, (12345 - 10000) * 10 / 9999).size(), 8u);
}

TEST(TerminalSeriesChart, PointsAreJoinedToTheEdgesAndNeverAcrossAGap) {
  // Four readings from the bottom to the top and down again, the third one
  // failed; the x range lies between the first and the last.
  const double gap = std::nan("");
  Control chart = SeriesChart({0, 10, 20, 30}, {0, 100, gap, 0});
  chart.xMin = 5;
  chart.xMax = 25;
  terminal::CellBuffer cells(2, 4);  // 8 x 8 dots, 2.5 s a dot column
  terminal::DrawChart(chart, cells, terminal::Rect{0, 0, 2, 4});
  // The line from the reading before the range comes in at the left edge,
  // half way up ...
  EXPECT_FALSE(Column(cells, 0).empty());
  EXPECT_GE(Column(cells, 0).front(), 2);
  EXPECT_LE(Column(cells, 0).back(), 5);
  // ... and reaches the reading at 10 (column 2) at the top.
  EXPECT_EQ(Column(cells, 2).front(), 0);
  // After it the failed reading: nothing until the last reading, which lies
  // outside the range and is not joined.
  for (int c = 3; c < 8; ++c) EXPECT_TRUE(Column(cells, c).empty()) << c;
}

TEST(TerminalSeriesChart, EachTraceIsDrawnInItsOwnRangeOrTheCharts) {
  Control chart = SeriesChart({0, 1}, {50, 50, 50, 50}, 2);
  chart.chartTraces.resize(2);
  chart.chartTraces[0].ownRange = true;  // 0 .. 400: an eighth up
  chart.chartTraces[0].yMin = 0;
  chart.chartTraces[0].yMax = 400;
  terminal::CellBuffer cells(4, 1);  // 2 x 16 dots
  terminal::DrawChart(chart, cells, terminal::Rect{0, 0, 4, 1});
  EXPECT_EQ(Column(cells, 0), (std::vector<int>{8, 13})) << cells.Text();  // half way (trace 2), an eighth (trace 1)
  EXPECT_EQ(cells.At(3, 0).colour, terminal::Colour::Trace1);
  EXPECT_EQ(cells.At(2, 0).colour, terminal::Colour::Trace2);
  chart.chartTraces[1].ownRange = true;  // a range without width draws nothing
  chart.chartTraces[1].yMin = chart.chartTraces[1].yMax = 3;
  terminal::CellBuffer one(4, 1);
  terminal::DrawChart(chart, one, terminal::Rect{0, 0, 4, 1});
  EXPECT_EQ(Column(one, 0), (std::vector<int>{13}));
}

TEST(TerminalSeriesChart, ATimeChartShowsTimesOfDayItsLegendAndItsCursor) {
  // 22:00 to 02:00 of the next day, in seconds since 01-01-1970.
  const double day = 756432000, from = day + 22 * 3600, to = day + 26 * 3600;
  Control chart = SeriesChart({from, to}, {100, 100, 100, 100}, 2);  // both along the top
  chart.timeAxis = true;
  chart.chartTraces.resize(2);
  chart.chartTraces[0].name = "12";
  chart.chartTraces[1].name = "31";
  chart.cursorX = day + 24 * 3600;  // midnight: the middle
  terminal::CellBuffer cells(6, 42);
  terminal::RenderChart(chart, cells, terminal::Rect{0, 0, 6, 42});
  const std::string bottom = cells.RowText(5);
  for (const char* time : {"┴22:00", "┴23:00", "┴00:00", "┴01:00"}) {
    EXPECT_NE(bottom.find(time), std::string::npos) << time << "\n" << cells.Text();
  }
  EXPECT_EQ(bottom.find("02:00"), std::string::npos) << "no label past the frame's corner";
  // The legend: each trace's name in its colour.
  const std::string top = cells.RowText(0);
  const size_t twelve = top.find(" 12 "), thirty = top.find(" 31 ");
  ASSERT_NE(twelve, std::string::npos) << top;
  ASSERT_NE(thirty, std::string::npos) << top;
  const int col12 = terminal::DisplayText(top.substr(0, twelve)).size() + 1;
  const int col31 = terminal::DisplayText(top.substr(0, thirty)).size() + 1;
  EXPECT_EQ(cells.At(0, col12).colour, terminal::Colour::Trace1);
  EXPECT_EQ(cells.At(0, col31).colour, terminal::Colour::Trace2);
  // The cursor: a line in the middle column, where no trace is.
  const int cursor = 1 + terminal::DotColumnOf(chart, chart.cursorX, 80) / 2;
  EXPECT_EQ(cursor, 21);
  for (int r = 2; r <= 4; ++r) {
    EXPECT_EQ(cells.At(r, cursor).ch, U'│') << cells.Text();
    EXPECT_EQ(cells.At(r, cursor).colour, terminal::Colour::Hotkey);
  }
  EXPECT_NE(cells.At(1, cursor).ch, U'│') << "the top trace keeps its dots";
  // An x range far out, where a step of the times is lost in rounding,
  // still ends (with whatever labels fit).
  chart.xMin = 5e21;                     // a double's step here is 2^20 s
  chart.xMax = chart.xMin + 2097152.0;   // two of them: ticks 432000 s apart
  terminal::RenderChart(chart, cells, terminal::Rect{0, 0, 6, 42});
  // A chart with the focus shows it on its frame.
  terminal::RenderChart(chart, cells, terminal::Rect{0, 0, 6, 42}, true);
  EXPECT_EQ(cells.At(0, 0).colour, terminal::Colour::Focus);
}

}  // namespace
