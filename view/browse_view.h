// What the terminal shows of a run while the operator browses it: the
// channels shown, the span of time shown, the cursor, and how each channel
// is scaled.  Plain logic over a DataRun; the panel (browse_panel.h) draws
// it.
//
// Contract
// - The whole run is its first to its last reading (a run of one reading:
//   a second either side).  The span shown always lies inside it and is at
//   least MinSpan(): MIN_SPAN_PERIODS periods (seconds without a period), or
//   the whole run when that is shorter, so the narrowest span shows single
//   readings a step apart.  It starts as the whole run.
// - The cursor stands on a reading of the run, inside the span shown; it
//   starts on the first reading shown.
// - Moves (Move): Step back and on moves the cursor by a CURSOR_STEPS-th of
//   the span, at least to the next reading, and the span follows a cursor
//   that leaves it; Page back and on moves the span by half of itself, the
//   cursor with it; First and Last go to the ends of the run; ZoomIn halves
//   the span and ZoomOut doubles it (within the limits above), the cursor
//   keeping its place across the chart.  A move at a limit changes nothing.
// - GoTo puts the cursor on the reading nearest a time and the span around
//   it (its length kept); false, with nothing changed, for a time outside
//   the whole run.  ShowSpan shows a span given (the command line's --from
//   and --to), cut to the whole run and widened to MinSpan.
// - Channels are at most MAX_SHOWN of the run's own; SetChannels refuses
//   others (false) and keeps what it had.
// - Ranges gives each shown channel's range over the readings shown: its own
//   (own scale) or the one range of all shown channels (common scale),
//   widened to round steps (value_axis.h); a channel without a reading shown
//   gets the range 0 to 1.
// - Nothing here throws or allocates per move beyond the ranges' result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/data_run.h"
#include "view/value_axis.h"

namespace view {

inline constexpr size_t MAX_SHOWN = 8;
inline constexpr int MIN_SPAN_PERIODS = 8;
inline constexpr int CURSOR_STEPS = 64;

enum class Move : uint8_t { StepBack, StepOn, PageBack, PageOn, First, Last, ZoomIn, ZoomOut };

class BrowseView {
 public:
  explicit BrowseView(const DataRun& run);

  const DataRun& Run() const { return *run_; }
  double From() const { return from_; }
  double To() const { return to_; }
  double Span() const { return to_ - from_; }
  double WholeFrom() const { return wholeFrom_; }
  double WholeTo() const { return wholeTo_; }
  double MinSpan() const { return minSpan_; }
  size_t Cursor() const { return cursor_; }
  int64_t CursorTime() const { return run_->times[cursor_]; }

  const std::vector<int16_t>& Channels() const { return channels_; }
  bool SetChannels(const std::vector<int16_t>& channels);
  bool Common() const { return common_; }
  void SetCommon(bool common) { common_ = common; }

  void Apply(Move move);
  bool GoTo(int64_t time);
  void ShowSpan(double from, double to);

  // The readings shown: [first, end) of the run's.
  size_t FirstShown() const;
  size_t EndShown() const;
  std::vector<ValueAxis> Ranges() const;

 private:
  // Puts the span at from, its length kept, inside the whole run.
  void Place(double from);
  // The reading nearest a time.
  size_t Nearest(double time) const;
  // Keeps the cursor inside the span shown.
  void CursorInside();

  const DataRun* run_;
  std::vector<int16_t> channels_;
  bool common_ = false;
  double wholeFrom_ = 0, wholeTo_ = 1, minSpan_ = 1;
  double from_ = 0, to_ = 1;
  size_t cursor_ = 0;
};

}  // namespace view
