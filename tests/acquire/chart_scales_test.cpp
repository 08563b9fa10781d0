// The chart's arithmetic: trace heights, scale labels and the times shown.
#include "acquire/chart_scales.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "link/comm_config.h"
#include "settings/model.h"
#include "tests/support/settings_model.h"

namespace {

// Checks how readings are mapped onto the chart and how its scale and time texts are made. The
// helpers write spans and zones into the global settings model, then Height and Labels run the
// chart code on them and hand back plain values to compare. A test therefore has to set a
// channel's span and zone before asking for its height or labels. The time test stands apart from
// the fixture and sets the globals it needs itself.
class ChartScales : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::ClearSettingsModel();
    commConfig = CommConfigDefaults();  // chart full scale 150
  }
  // Channels 31..60 are stored at index n - 30 of the computation arrays, so 45 goes to entry 15.
  static void Span(int n, double left, double right, int decimals) {
    if (n <= 30) {
      recorderSettings.channelRanges->spanLeft[n] = left;
      recorderSettings.channelRanges->spanRight[n] = right;
      recorderSettings.channelRanges->spanDecimals[n] = static_cast<int16_t>(decimals);
    } else {
      recorderSettings.computationChannels->spanLeft[n - 30] = left;
      recorderSettings.computationChannels->spanRight[n - 30] = right;
      recorderSettings.computationChannels->decimals[n - 30] = static_cast<int16_t>(decimals);
    }
  }
  // Unlike the spans, zones are indexed by the channel number itself for both kinds of channel.
  static void Zone(int n, int left, int right) {
    recorderSettings.channelOptions->zoneLeft[n] = static_cast<int16_t>(left);
    recorderSettings.channelOptions->zoneRight[n] = static_cast<int16_t>(right);
  }
  // The height a reading v of slot 0's channel is drawn at.
  static double Height(int channel, double v) {
    // Zeroed, so the other seven slots are empty.
    GraphSlots slots{};
    slots[0] = static_cast<int16_t>(channel);
    double factor[8], offset[8], base[8];
    ComputeTraceScales(slots, factor, offset, base);
    return (v - offset[0]) * factor[0] + base[0];
  }
  // Returns a copy, since the next call overwrites the global scaleLabels.
  static std::vector<std::string> Labels(int16_t channel) {
    ComputeScaleLabels(channel);
    return std::vector<std::string>(std::begin(scaleLabels), std::end(scaleLabels));
  }
};

TEST_F(ChartScales, ASpanIsLaidOntoItsZone) {
  Span(1, -10, 90, 1);
  Zone(1, 10, 110);
  EXPECT_DOUBLE_EQ(Height(1, 40), 60);
  EXPECT_DOUBLE_EQ(Height(1, -10), 10);
  EXPECT_DOUBLE_EQ(Height(1, 90), 110);
  // The eleven labels stand 15 apart on the 0..150 full scale. Here height h reads h - 20, so they
  // run past the span at both ends.
  EXPECT_EQ(Labels(1), (std::vector<std::string>{"-20.0", "-5.0", "10.0", "25.0", "40.0", "55.0", "70.0", "85.0",
                                                 "100.0", "115.0", "130.0"}));
}

TEST_F(ChartScales, ScaledAndComputationChannelsUseTheirOwnRange) {
  // A scaled channel draws its scale, not its span; 31..60 their
  // computation channel's span.
  Span(2, 0, 1000, 0);
  recorderSettings.channelRanges->scaleOn[2] = 1;
  recorderSettings.channelRanges->scaleLeft[2] = 0;
  recorderSettings.channelRanges->scaleRight[2] = 50;
  recorderSettings.channelRanges->scaleDecimals[2] = 2;
  Zone(2, 0, 100);
  // 25 is half of the scale 0..50, hence 50; on the span 0..1000 it would be drawn at 2.5.
  EXPECT_DOUBLE_EQ(Height(2, 25), 50);
  EXPECT_EQ(Labels(2)[10], "75.00");
  Span(45, 100, 200, 0);
  Zone(45, 50, 150);
  EXPECT_DOUBLE_EQ(Height(45, 150), 100);
  EXPECT_EQ(Labels(45)[0], "50");
}

TEST_F(ChartScales, EqualEndsAndReversedSpans) {
  Span(3, 5, 5, 0);  // no width: drawn with a width of 1, no labels
  Zone(3, 0, 100);
  EXPECT_DOUBLE_EQ(Height(3, 5.5), 50);
  EXPECT_EQ(Labels(3), std::vector<std::string>(11, ""));

  Span(4, 90, -10, 1);  // reversed: drawn and labelled as -10 .. 90
  Zone(4, 10, 110);
  EXPECT_DOUBLE_EQ(Height(4, 40), 60);
  // 40 is mid-span and lands on 60 in either direction, so the end labels are what show the ends
  // were swapped.
  EXPECT_EQ(Labels(4)[0], "-20.0");
  EXPECT_EQ(Labels(4)[10], "130.0");
  Span(34, 90, -10, 1);
  Zone(34, 10, 110);
  EXPECT_EQ(Labels(34)[0], "-20.0");
}

TEST_F(ChartScales, EmptyOrUnusableSlotsAndZonesGiveNothing) {
  Span(1, -10, 90, 1);
  Zone(1, 10, 110);
  // Channel numbers run 1..60. The usable channel sits among unusable ones to show that each
  // result stays at its own slot's index.
  GraphSlots slots{0, 61, -1, 1, 0, 0, 0, 0};
  double factor[8], offset[8], base[8];
  ComputeTraceScales(slots, factor, offset, base);
  for (int s : {0, 1, 2, 4}) EXPECT_EQ(factor[s], 0) << s;
  EXPECT_EQ(factor[3], 1);
  for (int16_t none : {0, 61, -3}) EXPECT_EQ(Labels(none), std::vector<std::string>(11, "")) << none;
  Zone(1, 40, 40);  // a zone never set
  EXPECT_EQ(Labels(1), std::vector<std::string>(11, ""));
}

TEST_F(ChartScales, ALabelTooLongForItsNineCharactersIsMarked) {
  Span(5, 0, 99999999, 3);
  Zone(5, 0, 150);
  std::vector<std::string> labels = Labels(5);
  EXPECT_EQ(labels[0], "0.000");
  // 99999999.000 has twelve characters: the first eight are kept and the ninth becomes the
  // asterisk.
  EXPECT_EQ(labels[10], "99999999*");
  for (const auto& label : labels) EXPECT_LE(label.size(), 9u);
}

TEST(ChartTimes, OldestIsTwoHundredPeriodsBeforeNewestModuloADay) {
  struct Case {
    double last, rate;
    const char* newest;
    const char* oldest;
  };
  const Case cases[] = {
      {36000, 2, "10:00:00", "09:53:20"},
      {100, 2, "00:01:40", "23:55:00"},        // just after midnight: the previous evening
      {-1, 2, "23:59:59", "23:53:19"},         // the schedule taken back over midnight
      {43200, 36000, "12:00:00", "04:00:00"},  // 200 x 10 h: 83 whole days and 8 h
  };
  // The oldest time is last - 200 * rate, wrapped into 0..86399: 100 - 400 = -300 gives 86100, or
  // 23:55:00. The last case goes back many days, so adding a single day would not be enough.
  for (const Case& c : cases) {
    commConfig = CommConfigDefaults();
    commConfig.sampleRate = c.rate;
    acquisition.lastSampleTime = c.last;
    // Eight characters of HH:MM:SS and the terminating null.
    char newest[9], oldest[9];
    ChartTimeTexts(newest, oldest);
    EXPECT_STREQ(newest, c.newest) << c.last;
    EXPECT_STREQ(oldest, c.oldest) << c.last << " " << c.rate;
  }
}

}  // namespace
