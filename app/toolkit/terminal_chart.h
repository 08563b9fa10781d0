// The strip chart on the terminal.
//
// Contract
// - DrawChart draws a chart control's traces (up to eight, one colour each)
//   into an area of cells with braille dots, two across and four down per
//   cell.  Of plotted points (ChartPlot) the newest that fit the chart's x
//   range are drawn, each joined to the one before it so steep changes stay
//   visible.  Of a series (ChartPlotSeries) the points whose x lies in the x
//   range are drawn by dot column: each column shows every value between
//   the lowest and the highest of its points, and is joined to the next
//   column that has a point unless a gap (NaN) lies between them; the points
//   just outside the range carry the line to its edges.  A value outside its
//   trace's y range (its own, or the chart's) is drawn at the edge, one that
//   is not finite leaves a gap.  A trace whose y range is empty or not finite
//   draws nothing.  A series chart's cursor is a vertical line in the cells
//   of its dot column that no trace takes.
// - RenderChart draws the whole control in its field: frame, label and the
//   traces inside the frame.  Of numbers it writes only what the chart is
//   marked for: a time chart's times of day under the traces, on the bottom
//   of the frame at round moments (a tick and the time after it); the scale
//   beside a chart is the program's (its labels), so the axis's ends are
//   never shown twice or in other terms.  Trace names stand on the top of the
//   frame, each in its trace's colour.  A chart with the focus has its frame
//   in the focus colour.
// - DotColumnOf gives the dot column (0 .. dots - 1) an x falls in for a
//   series chart's x range, or -1 when it lies outside the range.
#pragma once

#include "app/toolkit/backend.h"
#include "app/toolkit/terminal_cells.h"
#include "app/toolkit/terminal_layout.h"

namespace terminal {

void DrawChart(const toolkit::Control& chart, CellBuffer& cells, Rect area);

void RenderChart(const toolkit::Control& chart, CellBuffer& cells, Rect field, bool focused = false);

int DotColumnOf(const toolkit::Control& chart, double x, int dots);

}  // namespace terminal
