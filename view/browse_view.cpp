/*
 * Keeps a window of time and a cursor index over one run's readings, and works out the value
 * ranges of what the window holds. Paging, zooming and GoTo set the window through Place, which
 * pushes it back inside the run, and then CursorInside pulls the cursor after it; a step moves the
 * cursor first and the window only if the cursor left it. Indexes come from binary searches, so
 * the times must ascend. The run is held by pointer: it must outlive the view and have at least
 * one reading.
 */
#include "view/browse_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace view {

BrowseView::BrowseView(const DataRun& run) : run_(&run) {
  for (int16_t channel : run.channels) {
    if (channels_.size() < MAX_SHOWN) channels_.push_back(channel);
  }
  wholeFrom_ = static_cast<double>(run.times.front());
  wholeTo_ = static_cast<double>(run.times.back());
  // Keeps the span above zero when the first and last times are equal: a lone reading at 100 gives
  // 99 to 101.
  if (wholeTo_ <= wholeFrom_) {
    wholeFrom_ -= 1;
    wholeTo_ += 1;
  }
  // A period of 60 gives 480 seconds, but a run of 300 seconds gives 300. The minimum thus never
  // exceeds the whole run, which the clamp in ZoomIn and ZoomOut needs.
  minSpan_ = std::min(wholeTo_ - wholeFrom_, static_cast<double>(MIN_SPAN_PERIODS) * std::max(run.period, 1));
  from_ = wholeFrom_;
  to_ = wholeTo_;
}

bool BrowseView::SetChannels(const std::vector<int16_t>& channels) {
  if (channels.empty() || channels.size() > MAX_SHOWN) return false;
  for (int16_t channel : channels) {
    // Ranges uses Column's result as an index without a test, so an unknown channel must be
    // stopped here, before channels_ is touched.
    if (run_->Column(channel) < 0) return false;
  }
  channels_ = channels;
  return true;
}

void BrowseView::Place(double from) {
  const double span = Span();
  // With a run of 0 to 100 and a span of 40, a start of 90 becomes 60. The inner max keeps the
  // clamp's upper bound from falling below its lower one.
  from_ = std::clamp(from, wholeFrom_, std::max(wholeFrom_, wholeTo_ - span));
  to_ = std::min(from_ + span, wholeTo_);
}

size_t BrowseView::Nearest(double time) const {
  const std::vector<int64_t>& times = run_->times;
  const auto at = std::lower_bound(times.begin(), times.end(), time,
                                   [](int64_t t, double x) { return static_cast<double>(t) < x; });
  if (at == times.begin()) return 0;
  if (at == times.end()) return times.size() - 1;
  const size_t i = static_cast<size_t>(at - times.begin());
  // A tie goes to the earlier reading: 15 between readings at 10 and 20 gives 10.
  return time - static_cast<double>(times[i - 1]) <= static_cast<double>(times[i]) - time ? i - 1 : i;
}

size_t BrowseView::FirstShown() const {
  const std::vector<int64_t>& times = run_->times;
  // Times are whole seconds, so rounding up loses none: from 10.5, the first that can be shown is
  // 11. EndShown rounds down for the same reason.
  return static_cast<size_t>(std::lower_bound(times.begin(), times.end(), static_cast<int64_t>(std::ceil(from_))) -
                             times.begin());
}

size_t BrowseView::EndShown() const {
  const std::vector<int64_t>& times = run_->times;
  return static_cast<size_t>(std::upper_bound(times.begin(), times.end(), static_cast<int64_t>(std::floor(to_))) -
                             times.begin());
}

void BrowseView::CursorInside() {
  const size_t first = FirstShown(), end = EndShown();
  // A window inside a gap holds no reading, and end - 1 would then lie below first, which clamp
  // does not allow. The cursor may end up outside the window in this case.
  if (first >= end) {
    cursor_ = Nearest((from_ + to_) / 2);  // no reading in the span
  } else {
    cursor_ = std::clamp(cursor_, first, end - 1);
  }
}

void BrowseView::Apply(Move move) {
  const size_t last = run_->times.size() - 1;
  const double span = Span();
  switch (move) {
    case Move::StepBack:
    case Move::StepOn: {
      const bool on = move == Move::StepOn;
      size_t next = Nearest(static_cast<double>(CursorTime()) + (on ? span : -span) / CURSOR_STEPS);
      // A span of 640 steps by 10 seconds; with readings 60 seconds apart Nearest returns the same
      // one, so the index moves by one instead.
      if (next == cursor_) {
        if (on ? cursor_ >= last : cursor_ == 0) return;
        next = on ? cursor_ + 1 : cursor_ - 1;
      }
      cursor_ = next;
      const double t = static_cast<double>(CursorTime());
      if (t < from_) Place(t);
      if (t > to_) Place(t - span);
      return;
    }
    case Move::PageBack:
    case Move::PageOn: {
      const double shift = (move == Move::PageOn ? span : -span) / 2;
      const double before = from_;
      Place(from_ + shift);
      const double moved = from_ - before;
      // The cursor goes as far as the window really went, which near an end is less than half a
      // span. If the window could not move at all, the cursor alone goes on by the half span.
      cursor_ = Nearest(static_cast<double>(CursorTime()) + (moved != 0 ? moved : shift));
      CursorInside();
      return;
    }
    case Move::First:
      Place(wholeFrom_);
      cursor_ = 0;
      CursorInside();
      return;
    case Move::Last:
      // Place pulls this start back by one span, so the window ends at the end of the run.
      Place(wholeTo_);
      cursor_ = last;
      CursorInside();
      return;
    case Move::ZoomIn:
    case Move::ZoomOut: {
      const double wanted = move == Move::ZoomIn ? span / 2 : span * 2;
      const double next = std::clamp(wanted, minSpan_, wholeTo_ - wholeFrom_);
      if (next == span) return;
      const double t = static_cast<double>(CursorTime());
      const double place = span > 0 ? std::clamp((t - from_) / span, 0.0, 1.0) : 0.5;
      // Place takes its length from Span(), so to_ must change first. Zooming in on 0 to 100 with
      // the cursor at 75 gives a length of 50 and the window 37.5 to 87.5, the cursor still three
      // quarters across.
      to_ = from_ + next;  // the new length, placed below
      Place(t - place * next);
      CursorInside();
      return;
    }
  }
}

bool BrowseView::GoTo(int64_t time) {
  if (time < run_->times.front() || time > run_->times.back()) return false;
  cursor_ = Nearest(static_cast<double>(time));
  Place(static_cast<double>(CursorTime()) - Span() / 2);
  CursorInside();
  return true;
}

void BrowseView::ShowSpan(double from, double to) {
  from = std::clamp(from, wholeFrom_, wholeTo_);
  to = std::clamp(to, wholeFrom_, wholeTo_);
  // Bounds given in reverse order also end here, as their difference is negative. Widening can
  // pass an end of the run, which Place below corrects: with a minimum of 80, 0 to 20 becomes -30
  // to 50, then 0 to 80.
  if (to - from < minSpan_) {
    const double middle = (from + to) / 2;
    from = middle - minSpan_ / 2;
    to = from + minSpan_;
  }
  from_ = from;
  to_ = to;
  Place(from);
  cursor_ = FirstShown();
  CursorInside();
}

std::vector<ValueAxis> BrowseView::Ranges() const {
  // Starting from opposite infinities leaves low above high for a channel without a value, which
  // the tests below detect; such a channel does not affect the common range either.
  constexpr double NONE_LOW = std::numeric_limits<double>::infinity();
  const size_t first = FirstShown(), end = EndShown();
  std::vector<double> lows(channels_.size(), NONE_LOW), highs(channels_.size(), -NONE_LOW);
  for (size_t n = 0; n < channels_.size(); ++n) {
    const std::vector<float>& column = run_->columns[static_cast<size_t>(run_->Column(channels_[n]))];
    for (size_t i = first; i < end; ++i) {
      const float v = column[i];
      if (std::isnan(v)) continue;
      lows[n] = std::min(lows[n], static_cast<double>(v));
      highs[n] = std::max(highs[n], static_cast<double>(v));
    }
  }
  std::vector<ValueAxis> ranges(channels_.size());
  if (common_) {
    const double low = lows.empty() ? NONE_LOW : *std::min_element(lows.begin(), lows.end());
    const double high = highs.empty() ? -NONE_LOW : *std::max_element(highs.begin(), highs.end());
    const ValueAxis axis = low <= high ? AxisOf(low, high) : ValueAxis{};
    std::fill(ranges.begin(), ranges.end(), axis);
  } else {
    for (size_t n = 0; n < channels_.size(); ++n) {
      ranges[n] = lows[n] <= highs[n] ? AxisOf(lows[n], highs[n]) : ValueAxis{};
    }
  }
  return ranges;
}

}  // namespace view
