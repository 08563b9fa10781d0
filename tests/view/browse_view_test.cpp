// What the terminal shows of a run as the operator moves through it: the
// span shown, the cursor, and the ranges the channels are scaled to.
#include "view/browse_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using view::BrowseView;
using view::Move;

constexpr int64_t START = 756514800;  // 12-21-1993 23:00:00

// A run of `count` readings every `period` s of channels 1 to `channels`.
view::DataRun MakeRun(size_t count, int32_t period, int16_t channels,
                      const std::function<float(size_t, int16_t)>& value = [](size_t i, int16_t) {
                        return static_cast<float>(i);
                      }) {
  view::DataRun run;
  run.period = count > 1 ? period : 0;
  for (int16_t n = 1; n <= channels; ++n) run.channels.push_back(n);
  run.columns.resize(static_cast<size_t>(channels));
  for (size_t i = 0; i < count; ++i) {
    run.times.push_back(START + static_cast<int64_t>(i) * period);
    for (int16_t n = 1; n <= channels; ++n) run.columns[static_cast<size_t>(n - 1)].push_back(value(i, n));
  }
  return run;
}

TEST(BrowseView, ZoomGoesFromTheWholeRunDownToSingleReadingsAndBack) {
  const view::DataRun run = MakeRun(18000, 2, 10);  // ten hours
  BrowseView v(run);
  EXPECT_EQ(v.From(), static_cast<double>(START));
  EXPECT_EQ(v.To(), static_cast<double>(START + 35998));
  EXPECT_EQ(v.Channels(), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));  // the first eight
  EXPECT_EQ(v.Cursor(), 0u);
  EXPECT_EQ(v.MinSpan(), 16.0);  // eight periods

  int zooms = 0;
  double span = v.Span();
  for (;;) {
    v.Apply(Move::ZoomIn);
    if (v.Span() == span) break;
    EXPECT_LE(v.Span(), std::max(span / 2, v.MinSpan()) + 1e-9);
    span = v.Span();
    ++zooms;
  }
  EXPECT_EQ(v.Span(), 16.0);
  EXPECT_EQ(v.EndShown() - v.FirstShown(), 9u) << "nine readings, one a step apart";
  EXPECT_EQ(zooms, 12);
  // At the narrowest span each step of the cursor is one reading.
  v.Apply(Move::StepOn);
  EXPECT_EQ(v.Cursor(), 1u);
  v.Apply(Move::StepOn);
  EXPECT_EQ(v.Cursor(), 2u);
  v.Apply(Move::StepBack);
  EXPECT_EQ(v.Cursor(), 1u);
  for (int i = 0; i < 20; ++i) v.Apply(Move::ZoomOut);
  EXPECT_EQ(v.From(), v.WholeFrom());
  EXPECT_EQ(v.To(), v.WholeTo());
}

TEST(BrowseView, ZoomKeepsTheCursorInPlaceAndTheSpanInsideTheRun) {
  const view::DataRun run = MakeRun(3600, 2, 2);
  BrowseView v(run);
  ASSERT_TRUE(v.GoTo(START + 1800));  // a quarter across
  auto across = [&] { return (static_cast<double>(v.CursorTime()) - v.From()) / v.Span(); };
  const double place = across();
  EXPECT_NEAR(place, 0.25, 1e-3);
  v.Apply(Move::ZoomIn);
  EXPECT_EQ(v.CursorTime(), START + 1800);
  EXPECT_NEAR(across(), place, 1e-9);
  v.Apply(Move::ZoomIn);
  EXPECT_NEAR(across(), place, 1e-9);
  // Near the end a wider span is kept inside the run.
  v.Apply(Move::Last);
  EXPECT_EQ(v.Cursor(), 3599u);
  EXPECT_EQ(v.To(), v.WholeTo());
  v.Apply(Move::ZoomOut);
  EXPECT_EQ(v.To(), v.WholeTo());
  EXPECT_GE(v.From(), v.WholeFrom());
  EXPECT_EQ(v.Cursor(), 3599u);
}

TEST(BrowseView, PagesMoveTheSpanAndStepsPastItsEdgeTakeItAlong) {
  const view::DataRun run = MakeRun(3600, 2, 2);
  BrowseView v(run);
  for (int i = 0; i < 3; ++i) v.Apply(Move::ZoomIn);  // 7198 s / 8
  const double span = v.Span();
  const double from = v.From();
  v.Apply(Move::PageOn);
  EXPECT_DOUBLE_EQ(v.From(), from + span / 2);
  EXPECT_DOUBLE_EQ(v.Span(), span);
  EXPECT_GE(static_cast<double>(v.CursorTime()), v.From());
  EXPECT_LE(static_cast<double>(v.CursorTime()), v.To());
  v.Apply(Move::PageBack);
  v.Apply(Move::PageBack);  // at the start: the cursor goes to it
  EXPECT_EQ(v.From(), v.WholeFrom());
  EXPECT_EQ(v.Cursor(), 0u);
  // A step is a CURSOR_STEPS-th of the span; stepping on past the right edge
  // moves the span with the cursor.
  size_t steps = 0;
  while (static_cast<double>(v.CursorTime()) <= from + span && steps < 1000) {
    v.Apply(Move::StepOn);
    ++steps;
  }
  EXPECT_NEAR(static_cast<double>(steps), view::CURSOR_STEPS, 2);
  EXPECT_EQ(static_cast<double>(v.CursorTime()), v.To()) << "the cursor at the right edge";
  EXPECT_DOUBLE_EQ(v.Span(), span);
  v.Apply(Move::First);
  v.Apply(Move::StepBack);  // at the first reading: nothing
  EXPECT_EQ(v.Cursor(), 0u);
  EXPECT_EQ(v.From(), v.WholeFrom());
}

TEST(BrowseView, GoToPutsTheCursorOnTheNearestReadingOnlyInsideTheRun) {
  const view::DataRun run = MakeRun(100, 10, 1);
  BrowseView v(run);
  v.Apply(Move::ZoomIn);
  v.Apply(Move::ZoomIn);
  const double span = v.Span();
  ASSERT_TRUE(v.GoTo(START + 503));
  EXPECT_EQ(v.CursorTime(), START + 500);
  EXPECT_DOUBLE_EQ(v.Span(), span);
  EXPECT_NEAR(v.From() + span / 2, static_cast<double>(START + 500), 1e-9) << "centred on it";
  ASSERT_TRUE(v.GoTo(START + 990));  // the last reading: the span ends there
  EXPECT_EQ(v.To(), v.WholeTo());
  const double from = v.From();
  EXPECT_FALSE(v.GoTo(START - 1));
  EXPECT_FALSE(v.GoTo(START + 991));
  EXPECT_EQ(v.From(), from);
  EXPECT_EQ(v.Cursor(), 99u);
}

TEST(BrowseView, OwnRangesOrOneCommonRangeOverTheReadingsShownFailedOnesLeftOut) {
  constexpr float FAILED = std::numeric_limits<float>::quiet_NaN();
  // Channel 1 climbs 0 .. 99 with a failed reading at 50; channel 2 stays
  // at 500 but for a spike of 900 at 80; channel 3 never reads.
  const view::DataRun run = MakeRun(100, 2, 3, [&](size_t i, int16_t n) {
    if (n == 1) return i == 50 ? FAILED : static_cast<float>(i);
    if (n == 2) return i == 80 ? 900.0f : 500.0f;
    return FAILED;
  });
  BrowseView v(run);
  std::vector<view::ValueAxis> ranges = v.Ranges();
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].low, 0);
  EXPECT_EQ(ranges[0].high, 100);
  EXPECT_EQ(ranges[1].low, 500);
  EXPECT_EQ(ranges[1].high, 900);
  EXPECT_EQ(ranges[2].low, 0);  // nothing to show: 0 to 1
  EXPECT_EQ(ranges[2].high, 1);
  v.ShowSpan(START, START + 40);  // readings 0 to 20: no spike, channel 2 flat
  ranges = v.Ranges();
  EXPECT_EQ(ranges[0].high, 20);
  EXPECT_LT(ranges[1].low, 500);
  EXPECT_GT(ranges[1].high, 500);
  v.SetCommon(true);
  ranges = v.Ranges();
  EXPECT_EQ(ranges[0].low, 0);
  EXPECT_EQ(ranges[0].high, 500);
  EXPECT_EQ(ranges[1].low, 0);
  EXPECT_EQ(ranges[2].high, 500);
}

TEST(BrowseView, ChannelsAreAtMostEightOfTheRunsOwn) {
  const view::DataRun run = MakeRun(10, 2, 12);
  BrowseView v(run);
  EXPECT_FALSE(v.SetChannels({1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(v.SetChannels({1, 13}));
  EXPECT_FALSE(v.SetChannels({}));
  EXPECT_EQ(v.Channels().size(), 8u);
  EXPECT_TRUE(v.SetChannels({12, 3}));
  EXPECT_EQ(v.Channels(), (std::vector<int16_t>{12, 3}));
}

TEST(BrowseView, ARunOfOneReadingIsShownASecondEitherSide) {
  const view::DataRun run = MakeRun(1, 2, 1);
  BrowseView v(run);
  EXPECT_EQ(v.From(), static_cast<double>(START - 1));
  EXPECT_EQ(v.To(), static_cast<double>(START + 1));
  for (Move m : {Move::ZoomIn, Move::ZoomOut, Move::PageOn, Move::StepOn, Move::Last, Move::StepBack}) {
    v.Apply(m);
    EXPECT_EQ(v.Cursor(), 0u);
    EXPECT_EQ(v.Span(), 2.0);
  }
  EXPECT_TRUE(v.GoTo(START));
}

}  // namespace
