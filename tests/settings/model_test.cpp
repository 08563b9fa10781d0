/*
 * Tests the ground that parsing and encoding share: allocation of the seven model blocks, the
 * range and keyword tables, and the conversion of numbers to text and wire integers. A wire
 * integer is the value times ten to the power of its decimals, so the decimals looked up for a
 * range or channel decide what a number means. The allocation tests work on the global model
 * directly and leave it allocated; the display decimals test takes a cleared one from the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "model_fixture.h"

namespace {

TEST(SettingsModelAllocation, FailingBlockReportsItsPositionAndReleasesTheOthers) {
  // An existing model is kept by AllocateSettingsModel, so without this release no block would be
  // allocated and no failure could occur.
  ReleaseSettingsModel();
  for (int16_t block = 1; block <= 7; ++block) {
    // Armed again in each round. The call after the loop succeeds without any reset, so the forced
    // failure of block 7 does not linger.
    settings::FailAllocationOfBlockForTest(block);
    EXPECT_EQ(AllocateSettingsModel(), block);
    // A failure at block 5, say, must also undo blocks 1 to 4: after an error there is no
    // half-built model.
    const RecorderSettings& m = recorderSettings;
    EXPECT_EQ(m.computationChannels, nullptr);
    EXPECT_EQ(m.channelRanges, nullptr);
    EXPECT_EQ(m.channelOptions, nullptr);
    EXPECT_EQ(m.messageTexts, nullptr);
    EXPECT_EQ(m.headerTexts, nullptr);
    EXPECT_EQ(m.userTablePoints, nullptr);
    EXPECT_EQ(m.userTables, nullptr);
  }
  // Fatal on failure, because the next lines dereference the blocks.
  ASSERT_EQ(AllocateSettingsModel(), 0);
  // Zero-filled: last elements of the largest arrays included.
  EXPECT_EQ(recorderSettings.channelOptions->alarmType[AlarmIndex(60, 6)], 0);
  EXPECT_EQ(recorderSettings.channelRanges->changed[30], 0);
  EXPECT_EQ(recorderSettings.userTablePoints->pointOutput[2][32], 0.0);
}

TEST(SettingsModelAllocation, SecondCallKeepsTheContents) {
  ASSERT_EQ(AllocateSettingsModel(), 0);
  // The marker would read 0 if the second call cleared the blocks or replaced them with new
  // zero-filled ones.
  recorderSettings.channelRanges->inputType[30] = INPUT_TC;
  ASSERT_EQ(AllocateSettingsModel(), 0);
  EXPECT_EQ(recorderSettings.channelRanges->inputType[30], INPUT_TC);
}

TEST(RangeTable, DefaultsPerTemperatureUnit) {
  struct Row {
    int code, unit, minimum, maximum, decimals;
    const char* name;
  };
  // Limits are in whole units, not wire integers. TYPE-K shows both temperature units: -200 to
  // 1370 with one decimal is -328 to 2498 with none in Fahrenheit. UL3 has zeros throughout.
  for (const Row& r : {Row{12, 0, -200, 1370, 1, "TYPE-K"}, Row{12, 1, -328, 2498, 0, "TYPE-K"},
                       Row{41, 0, 0, 3, 3, "2.5Arms"}, Row{38, 1, 0, 25, 2, "25Vrms"},
                       Row{26, 1, -220, 302, 1, "JPt100:1-H"}, Row{44, 0, 0, 0, 0, "UL3"}}) {
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(RangeName(r.code), r.name);
    EXPECT_EQ(RangeMinimum(r.code, r.unit), r.minimum);
    EXPECT_EQ(RangeMaximum(r.code, r.unit), r.maximum);
    EXPECT_EQ(RangeDecimals(r.code, r.unit), r.decimals);
  }
  // Codes outside the table read as row 0 instead of outside it.
  EXPECT_STREQ(RangeName(45), "VOLT");
  // Row 44 is the last, so 45 and -1 are the nearest codes outside on either side.
  EXPECT_STREQ(RangeName(-1), "VOLT");
}

TEST(CodeSets, KeywordsTheRecorderSpeaks) {
  EXPECT_STREQ(INPUT_TYPE_NAMES[INPUT_RRJC], "RRJC");
  EXPECT_STREQ(ALARM_TYPE_NAMES[ALARM_DL], "dL");
  EXPECT_EQ(RELAY_KIND_LETTERS[RELAY_E], 'E');
  // Wrapped in std::string so that the characters are compared and not the pointers.
  EXPECT_EQ(std::string(JUNCTION_KIND_NAMES[JUNCTION_INTERNAL_C]), std::string("INT-\xE1" "C"));
}

TEST(WireNumbers, RoundedToTheNearestAndClamped) {
  struct Case {
    double value;
    int decimals;
    int32_t wire;
  };
  // Halves round away from zero: 0.5 gives 1 and -0.5 gives -1. 1.15 times 100 is just under 115
  // in binary, so truncation would give 114. Values beyond 32 bits stop at the limits and NaN
  // gives 0, as converting them directly is undefined in C++.
  for (const Case& c : {Case{-20.0, 3, -20000}, Case{1.15, 2, 115}, Case{2.9, 1, 29}, Case{-1.15, 2, -115},
                        Case{0.5, 0, 1}, Case{-0.5, 0, -1}, Case{2.4999, 0, 2}, Case{1e12, 0, INT32_MAX},
                        Case{-1e12, 0, INT32_MIN}, Case{std::nan(""), 1, 0}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(WireFromValue(c.value, c.decimals), c.wire);
  }
  EXPECT_EQ(ValueFromWire(2315, 1), 231.5);
  EXPECT_EQ(ValueFromWire(-20000, 3), -20.0);
  // A wire number read and written again is the same number.
  for (int32_t wire : {29, -1234, 115, 999999, -7}) {
    for (int d = 0; d <= 4; ++d) EXPECT_EQ(WireFromValue(ValueFromWire(wire, d), d), wire) << wire << " " << d;
  }
}

TEST_F(SettingsModelTest, DisplayDecimalsFollowScalingAndComputation) {
  ChannelRanges& r = *recorderSettings.channelRanges;
  // Two different counts, so the result shows which one was used.
  r.spanDecimals[4] = 2;
  r.scaleDecimals[4] = 1;
  EXPECT_EQ(ChannelDisplayDecimals(4), 2);
  r.scaleOn[4] = 1;
  EXPECT_EQ(ChannelDisplayDecimals(4), 1);
  // Channel 60 is computation channel 30; 0 and 61 lie just outside the valid channels and give 0.
  recorderSettings.computationChannels->decimals[30] = 3;
  EXPECT_EQ(ChannelDisplayDecimals(60), 3);
  EXPECT_EQ(ChannelDisplayDecimals(0), 0);
  EXPECT_EQ(ChannelDisplayDecimals(61), 0);
}

TEST(ConstantTexts, RowsOfTheTable) {
  struct Case {
    double value;
    const char* text;
  };
  // Plain numbers carry five significant digits, padded with zeros: 99.5 becomes 99.500. In
  // exponent form trailing zeros go, down to one digit after the point.
  for (const Case& c : {Case{1234.5, "1234.5"}, Case{-1234.5, "-1234.5"}, Case{0.001, "1.0e-03"},
                        Case{-0.001, "-1.0e-03"}, Case{0, "0"}, Case{12345.6, "12346"}, Case{99.5, "99.500"},
                        Case{1.5, "1.5000"}, Case{150000, "1.5e+05"}, Case{-150000, "-1.5e+05"}}) {
    char text[21] = {};
    ConstantText(c.value, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

// The exponent rows have a width of 10 (11 when negative); a number whose full
// text is wider is written with fewer mantissa digits, never cut.
TEST(ConstantTexts, ExponentFormNeverCarriesACutNumber) {
  struct Case {
    double value;
    const char* text;
  };
  // 1.2346e+05 fills the width of 10 exactly. A three-digit exponent costs one more character, so
  // 1.23456e200 gives up a mantissa digit and becomes 1.235e+200.
  for (const Case& c : {Case{123456, "1.2346e+05"}, Case{-123456, "-1.2346e+05"}, Case{0.123456789, "1.2346e-01"},
                        Case{1.00001e5, "1.0e+05"}, Case{1.23456e200, "1.235e+200"}}) {
    char text[21] = {};
    ConstantText(c.value, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

}  // namespace
