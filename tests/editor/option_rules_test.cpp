// The recording-option rules the range and the computation panel share:
// each panel's own zone limit and text reach the one rule unchanged, and
// the limits themselves are taken.
#include "editor/option_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace editor;

std::string Said(const char* refusal) { return refusal ? refusal : "(taken)"; }

TEST(OptionRules, EachPanelsRightZoneLimitAndTextReachTheOneRule) {
  struct Case {
    int right, left, highest;
    const char* tooHigh;
    const char* said;
  };
  // The range panel's limit is the chart's full scale (here 100), the
  // computation panel's 250; the narrow-zone text is the same for both.
  const char* RANGE = "Right Zone cannot be greater than 100";
  const char* COMPUTATION = "Right Zone must be less than 250";
  const Case cases[] = {
      {100, 0, 100, RANGE, "(taken)"},
      {101, 0, 100, RANGE, RANGE},
      {250, 0, 250, COMPUTATION, "(taken)"},
      {251, 0, 250, COMPUTATION, COMPUTATION},
      {251, 250, 250, COMPUTATION, COMPUTATION},  // too high is said before too narrow
      {14, 10, 250, COMPUTATION, "Right Zone must be 5 more than Left Zone"},
      {15, 10, 100, RANGE, "(taken)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.left) + ".." + std::to_string(k.right) + " under " + std::to_string(k.highest));
    EXPECT_EQ(Said(ZoneRightRefusal(k.right, k.left, k.highest, k.tooHigh)), k.said);
  }
  EXPECT_EQ(Said(ZoneLeftRefusal(-1, 100)), "Left Zone must be greater than 0");
  EXPECT_EQ(Said(ZoneLeftRefusal(0, 5)), "(taken)");
  EXPECT_EQ(Said(ZoneLeftRefusal(1, 5)), "Left Zone must be 5 less than Right Zone");
}

TEST(OptionRules, SwitchingPartialRecordingPutsOnlyWhatIsOutsideRight) {
  const PartialBounds span{-200.0, 200.0, 2};
  int16_t position = 0;
  double limit = 200.0;  // an end is not strictly inside
  PartialReset reset = PartialSwitchReset(position, limit, span);
  EXPECT_TRUE(reset.position && reset.limit);
  EXPECT_EQ(position, 1);
  EXPECT_DOUBLE_EQ(limit, -199.99);

  position = 99;
  limit = 12.5;
  reset = PartialSwitchReset(position, limit, span);
  EXPECT_FALSE(reset.position || reset.limit);
  EXPECT_EQ(position, 99);
  EXPECT_DOUBLE_EQ(limit, 12.5);
}

}  // namespace
