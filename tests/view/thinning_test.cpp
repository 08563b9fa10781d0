// Min/max thinning: a spike survives any zoom, sparse readings join across
// empty columns, and no trace joins across a failed reading.
#include "view/thinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float GAP = std::numeric_limits<float>::quiet_NaN();

view::DataRun RunOf(const std::vector<float>& values, int64_t start = 1000, int64_t period = 2) {
  view::DataRun run;
  run.channels = {1};
  run.columns = {values};
  for (size_t i = 0; i < values.size(); ++i) run.times.push_back(start + static_cast<int64_t>(i) * period);
  run.period = static_cast<int32_t>(period);
  return run;
}

TEST(Thinning, ASpikeOfOneReadingAmongThousandsIsKept) {
  std::vector<float> values(18000, 0.0f);
  values[12345] = 100.0f;
  values[17999] = -5.0f;
  const view::DataRun run = RunOf(values);
  const auto columns = view::ThinMinMax(run, 0, 1000, 1000 + 2 * 17999, 960);
  ASSERT_EQ(columns.size(), 960u);
  const size_t spike = static_cast<size_t>(12345 * 2 * 960.0 / (2 * 17999));
  for (size_t c = 0; c < columns.size(); ++c) {
    ASSERT_FALSE(columns[c].Empty()) << c;
    EXPECT_EQ(columns[c].high, c == spike ? 100.0f : 0.0f) << c;
    EXPECT_EQ(columns[c].low, c == 959 ? -5.0f : 0.0f) << c;
    EXPECT_EQ(columns[c].joined, c > 0) << c;
  }
  // The last reading lies on the span's end: it is in the last column.
  EXPECT_EQ(columns[959].last, -5.0f);
  EXPECT_EQ(columns[0].first, 0.0f);
}

TEST(Thinning, SparseReadingsJoinAcrossEmptyColumnsButNeverAcrossAFailedOne) {
  // Ten readings over 100 columns, the sixth failed; the span starts after
  // the first reading, so the second is the first one drawn.
  const view::DataRun run = RunOf({1, 2, 3, 4, 5, GAP, 7, 8, 9, 10}, 0, 10);
  const auto columns = view::ThinMinMax(run, 0, 5, 95, 90);
  std::vector<std::pair<size_t, bool>> drawn;  // column, joined
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].Empty()) continue;
    drawn.push_back({c, columns[c].joined});
    EXPECT_EQ(columns[c].low, columns[c].high);
    EXPECT_EQ(columns[c].first, static_cast<float>(c / 10 + 2)) << c;
  }
  const std::vector<std::pair<size_t, bool>> expected = {{5, false},  {15, true}, {25, true},
                                                         {35, true},  {55, false}, {65, true},
                                                         {75, true},  {85, true}};
  EXPECT_EQ(drawn, expected);
}

TEST(Thinning, ReadingsOutsideTheSpanAndEmptySpansGiveEmptyColumns) {
  const view::DataRun run = RunOf({1, 2, 3});
  for (const auto& column : view::ThinMinMax(run, 0, 2000, 3000, 10)) EXPECT_TRUE(column.Empty());
  EXPECT_EQ(view::ThinMinMax(run, 0, 1004, 1004, 10).size(), 10u);
  EXPECT_TRUE(view::ThinMinMax(run, 0, 1004, 1004, 10)[0].Empty());
  EXPECT_TRUE(view::ThinMinMax(run, 3, 0, 5000, 10)[0].Empty());  // no such column
  EXPECT_TRUE(view::ThinMinMax(run, 0, 0, 5000, 0).empty());
}

}  // namespace
