// The strip chart on the terminal.
//
// Contract
// - DrawChart draws a chart control's traces (up to eight, one colour each)
//   into an area of cells with braille dots, two across and four down per
//   cell.  The newest points that fit the chart's x range are drawn, each
//   joined to the one before it so steep changes stay visible; a value
//   outside the y range is drawn at its edge, one that is not finite leaves
//   a gap.  A chart whose y range is empty or not finite draws nothing.
// - RenderChart draws the whole control in its field: frame, label and the
//   traces inside the frame.  It writes no numbers of its own: the scale
//   beside the chart is the program's (its labels), so the axis's ends are
//   not shown twice or in other terms.
#pragma once

#include "app/toolkit/backend.h"
#include "app/toolkit/terminal_cells.h"
#include "app/toolkit/terminal_layout.h"

namespace terminal {

void DrawChart(const toolkit::Control& chart, CellBuffer& cells, Rect area);

void RenderChart(const toolkit::Control& chart, CellBuffer& cells, Rect field);

}  // namespace terminal
