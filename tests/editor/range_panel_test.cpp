// The range panel: the selector's walk over the 48 values, the decimal
// count of typed scale ends, what the panel shows and dims, and every check
// of a typed value, each refusal leaving the model as it was.
#include "editor/range_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "editor/panels.h"
#include "editor_fixture.h"

namespace {

using qmtest::EditorTest;
using qmtest::Options;
using qmtest::Ranges;
using qmtest::SetRange;
using qmtest::Shown;

// ---------------------------------------------------------------- selector

class SelectorTest : public EditorTest {
 protected:
  // Channel ch at selector value `from` (its model set as the selector sets
  // it), then `chosen` applied; gives RangeSelectorApply's result.
  int16_t Choose(int16_t ch, int16_t chosen) {
    int16_t result = -1;
    WithPanel(editor::rangepanel::PANEL, [&](int16_t panel) {
      ControlSet(panel, editor::rangepanel::SELECTOR, int{chosen});
      result = RangeSelectorApply(panel, ch);
    });
    return result;
  }
};

TEST_F(SelectorTest, WalksOverWhatTheRecorderLacksInTheDirectionMovedAndWrapsRound) {
  struct Case {
    const char* what;
    int16_t from, chosen;
    int16_t userTables;  // userTablesPresent; table 1 on, 2 off, 3 on with it
    bool earlierPlain, earlierTc;  // channel 1 a plain voltage channel, channel 2 a thermocouple
    int16_t shown;  // the selector value after
  };
  const Case cases[] = {
      {"down from SKIP without user tables passes the tables and the AC ranges", 45, 44, 0, false, false, 37},
      {"up from the last RTD with user tables lands on table 1", 37, 38, 1, false, false, 42},
      {"up from the last RTD without user tables lands on SKIP", 37, 38, 0, false, false, 45},
      {"up onto table 2, which is off, goes on to table 3", 42, 43, 1, false, false, 44},
      {"down from table 3 over table 2, which is off, to table 1", 44, 43, 1, false, false, 42},
      {"down from table 1 passes the AC ranges", 42, 41, 1, false, false, 37},
      {"an AC range chosen directly is passed over", 37, 40, 1, false, false, 42},
      {"DELTA without an earlier channel goes on to RRJC, then wraps to DI", 45, 46, 1, false, false, 0},
      {"DELTA without an earlier channel, no user tables: wraps to DI", 45, 46, 0, false, false, 0},
      {"DELTA with an earlier plain channel", 45, 46, 0, true, false, 46},
      {"DELTA takes a thermocouple as its reference too", 45, 46, 0, false, true, 46},
      {"RRJC needs a thermocouple: none, so it wraps to DI", 46, 47, 1, true, false, 0},
      {"RRJC with an earlier thermocouple", 46, 47, 1, false, true, 47},
      {"RRJC without user tables is passed over", 46, 47, 0, false, true, 0},
      {"up from RRJC wraps to DI VOLT", 47, 0, 1, false, true, 0},
      {"down from DI VOLT wraps to RRJC", 0, 47, 1, false, true, 47},
      {"down from DI VOLT without a reference ends on SKIP", 0, 47, 1, false, false, 45},
      {"DI CONTACT", 0, 1, 0, false, false, 1},
      {"a plain range", 12, 13, 0, false, false, 13},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    generalSettings.userTablesPresent = k.userTables;
    recorderSettings.userTables->tableOn[0] = 1;
    recorderSettings.userTables->tableOn[2] = 1;
    SetRange(1, k.earlierPlain ? 5 : 0);
    SetRange(2, k.earlierTc ? 12 : 1);
    const int16_t ch = 5;
    // The channel as the selector left it at `from`.
    if (k.from == 45) {
      Ranges().inputType[ch] = INPUT_SKIP;
    } else if (k.from == 46 || k.from == 47) {
      SetRange(ch, 12);
      Ranges().inputType[ch] = k.from == 46 ? INPUT_DELTA : INPUT_RRJC;
      Ranges().referenceChannel[ch] = 2;
    } else {
      SetRange(ch, k.from);
    }
    EXPECT_EQ(Choose(ch, k.chosen), 1);
    EXPECT_EQ(editor::SelectorValueOf(ch), k.shown);
    EXPECT_EQ(Ranges().changed[ch], 1);
  }
}

TEST_F(SelectorTest, EachValueSetsTheTypeRangeAndSpanOfItsKind) {
  recorderSettings.userTables->decimals[0] = 2;
  recorderSettings.userTables->tableOn[0] = 1;
  generalSettings.userTablesPresent = 1;
  SetRange(2, 12);  // TYPE-K, the reference of DELTA and RRJC below
  Ranges().spanLeft[2] = -50;
  Ranges().spanRight[2] = 500;
  struct Case {
    int16_t chosen;
    int16_t unit;
    int16_t type, range, decimals;
    double left, right;
  };
  const Case cases[] = {
      {12, 0, INPUT_TC, 12, 1, -200, 1370},
      {12, 1, INPUT_TC, 12, 0, -328, 2498},
      {2, 0, INPUT_VOLT, 2, 3, -20, 20},
      {24, 1, INPUT_RTD, 24, 1, -328, 1112},
      {42, 0, INPUT_UL, 42, 2, -200, 200},
      {46, 0, INPUT_DELTA, 12, 1, -50, 500},
      {47, 0, INPUT_RRJC, 12, 1, -50, 500},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("value " + std::to_string(k.chosen) + ", unit " + std::to_string(k.unit));
    commConfig.temperatureUnit = k.unit;
    Ranges().inputType[5] = INPUT_SKIP;
    ASSERT_EQ(Choose(5, k.chosen), 1);
    EXPECT_EQ(Ranges().inputType[5], k.type);
    EXPECT_EQ(Ranges().rangeCode[5], k.range);
    EXPECT_EQ(Ranges().spanDecimals[5], k.decimals);
    EXPECT_EQ(Ranges().spanLeft[5], k.left);
    EXPECT_EQ(Ranges().spanRight[5], k.right);
    if (k.type == INPUT_DELTA || k.type == INPUT_RRJC) {
      EXPECT_EQ(Ranges().referenceChannel[5], 2);
    }
  }
}

TEST_F(SelectorTest, ANewRangeSwitchesOffScalingAlarmsAndPartialRecording) {
  SetRange(4, 6);
  Ranges().scaleOn[4] = 1;
  Options().partialOn[4] = 1;
  for (int level = 1; level <= ALARM_LEVELS; ++level) Options().alarmType[AlarmIndex(4, level)] = ALARM_H;
  ASSERT_EQ(Choose(4, 7), 1);
  EXPECT_EQ(Ranges().scaleOn[4], 0);
  EXPECT_EQ(Options().partialOn[4], 0);
  for (int level = 1; level <= ALARM_LEVELS; ++level) EXPECT_EQ(Options().alarmType[AlarmIndex(4, level)], ALARM_OFF);
}

TEST_F(SelectorTest, TheChannelsOwnValueChangesNothingButItsRangeCodeStillCanBeChosen) {
  SetRange(1, 12);
  SetRange(3, 12);
  const ModelSnapshot before = ModelSnapshot::Take();
  EXPECT_EQ(Choose(3, 12), 0);
  Ranges().inputType[3] = INPUT_SKIP;
  EXPECT_EQ(Choose(3, 45), 0);
  Ranges().inputType[3] = INPUT_TC;
  EXPECT_TRUE(ModelSnapshot::Take() == before);
  // A DELTA channel keeps its reference's range code; choosing that very
  // range makes it a plain channel of it.
  Ranges().inputType[3] = INPUT_DELTA;
  Ranges().referenceChannel[3] = 1;
  EXPECT_EQ(Choose(3, 12), 1);
  EXPECT_EQ(Ranges().inputType[3], INPUT_TC);
  EXPECT_EQ(Ranges().rangeCode[3], 12);
}

TEST_F(SelectorTest, ChannelsReferringToTheChangedChannelBecomePlainAndAreMarkedChanged) {
  // Channel 1 is shown without being selected; channel 3 is selected and
  // takes over channel 1's settings when the list is applied.
  std::memset(editorState.channelSelected, 0, sizeof editorState.channelSelected);
  editorState.channelSelected[3] = 1;
  editorState.currentChannel = 1;
  SetRange(1, 12);
  SetRange(2, 5);
  SetRange(3, 12);
  for (int ch : {4, 6, 8}) {
    SetRange(ch, 12);
    Ranges().inputType[ch] = ch == 6 ? INPUT_RRJC : INPUT_DELTA;
    Ranges().referenceChannel[ch] = ch == 8 ? 3 : 1;
  }
  SetRange(7, 5);
  Ranges().inputType[7] = INPUT_DELTA;
  Ranges().referenceChannel[7] = 2;  // refers to a channel that keeps its settings: untouched
  ASSERT_EQ(Choose(1, 13), 1);
  for (int ch : {4, 6, 8}) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    EXPECT_EQ(Ranges().inputType[ch], INPUT_TC);
    EXPECT_EQ(Ranges().rangeCode[ch], 12);
    EXPECT_EQ(Ranges().changed[ch], 1);
  }
  EXPECT_EQ(Ranges().inputType[7], INPUT_DELTA);
  EXPECT_EQ(Ranges().changed[7], 0);
}

// ---------------------------------------------------------------- decimals

TEST(SpanDecimalsFromText, KeepsBothEndsAndFiveSignificantDigits) {
  struct Case {
    double a, b;
    const char* text;
    int16_t decimals;
  };
  const Case cases[] = {
      {12.345, 100.0, "12.345", 2},  // 12.345 asks for 3; 100 allows only 2
      {12.345, 10.0, "12.345", 3},
      {1.5, 2.0, "1.5", 1},
      {100, 0.5, "100", 1},          // the other end keeps its fraction
      {100, 0.25, "100", 2},
      {20000, 0.5, "20000", 0},      // five digits leave no room for it
      {1.0, 2.0, "1", 0},
      {-5.25, 3.0, "-5.25", 2},
      {0.001, 0.0, "1e-3", 3},       // no point in the text, but the value has three decimals
      {0.01, 0.02, "0.0100000", 5},  // never more than a setting line carries
      {1.123456, 0.0, "1.123456", 4},
      {99999, 0.0, "99999.5", 0},
      {0, 0, "", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.text) + " with " + std::to_string(k.a) + ", " + std::to_string(k.b));
    EXPECT_EQ(SpanDecimalsFromText(k.a, k.b, k.text), k.decimals);
  }
}

// ---------------------------------------------------------------- the panel

// A small recorder: a thermocouple (1), a scaled voltage channel (2), a 20mV
// channel (3), a DELTA (4) and an RRJC (5) channel on channel 1, a 20mV
// channel with partial recording (6), a user-table channel (7).
class RangePanelTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    commConfig.partialOption = 1;
    generalSettings.userTablesPresent = 1;
    recorderSettings.userTables->tableOn[0] = 1;
    SetRange(1, 12);
    SetRange(2, 6);
    Ranges().scaleOn[2] = 1;
    Ranges().scaleDecimals[2] = 1;
    Ranges().scaleRight[2] = 100;
    SetRange(3, 2);
    for (int ch : {4, 5}) {
      SetRange(ch, 12);
      Ranges().inputType[ch] = ch == 4 ? INPUT_DELTA : INPUT_RRJC;
      Ranges().referenceChannel[ch] = 1;
    }
    SetRange(6, 2);
    Options().partialOn[6] = 1;
    Options().partialPosition[6] = 50;
    SetRange(7, 42);
  }

  // The editor on channel ch, then the operator's lines, then leaving.
  std::string OnChannel(int ch, const std::string& lines) {
    char list[8];
    std::snprintf(list, sizeof list, "%02d", ch);
    return RunEditor(std::string("set 0 ") + list + "\nevent 0\n" + lines + "menu 1024\n");
  }
};

TEST_F(RangePanelTest, EveryRefusalSaysWhyRefocusesAndLeavesTheModelAsItWas) {
  struct Case {
    int ch;
    int control;
    const char* typed;
    const char* message;
  };
  const Case cases[] = {
      {3, 3, "25", "The left span must be between -20 and 20"},
      {3, 3, "abc", "The left span must be between -20 and 20"},
      {3, 4, "-21", "The right span must be between -20 and 20"},
      {3, 3, "20", "Left span cannot equal right span"},
      {3, 4, "-19.9996", "Left span cannot equal right span"},  // -20.000 as it would go out
      {4, 5, "4", "Reference channel must be < delta channel"},
      {4, 5, "2", "2 is not a legal reference channel"},  // scaled
      {4, 5, "0", "0 is not a legal reference channel"},
      {5, 5, "3", "3 is not a legal reference channel"},  // RRJC needs a thermocouple
      {2, 7, "20001", "Scaling value must be between +/-20000"},
      {2, 8, "-20000.5", "Scaling value must be between +/-20000"},
      {2, 7, "ten", "Scaling value must be between +/-20000"},
      {3, 13, "-1", "Left Zone must be greater than 0"},
      {3, 13, "96", "Left Zone must be 5 less than Right Zone"},
      {3, 14, "151", "Right Zone cannot be greater than 150"},
      {3, 14, "4", "Right Zone must be 5 more than Left Zone"},
      {6, 19, "0", "Recording position must be between 1 and 99 %"},
      {6, 19, "100", "Recording position must be between 1 and 99 %"},
      {6, 20, "20", "Partial value must be -20.000 < X < 20.000"},
      {6, 20, "-20", "Partial value must be -20.000 < X < 20.000"},
      {6, 20, "x1", "Partial value must be -20.000 < X < 20.000"},
  };
  for (const Case& k : cases) {
    const std::string c = "26." + std::to_string(k.control);
    SCOPED_TRACE(std::string(k.typed) + " into " + c + " of channel " + std::to_string(k.ch));
    const ModelSnapshot before = ModelSnapshot::Take();
    const std::string t = OnChannel(k.ch, "set " + std::to_string(k.control) + " " + k.typed + "\nevent " +
                                              std::to_string(k.control) + "\n");
    const std::string said = "message \"" + std::string(k.message) + "\"\nfocus " + c + "\n";
    EXPECT_NE(t.find(said), std::string::npos) << t;
    EXPECT_TRUE(ModelSnapshot::Take() == before);
  }
}

TEST_F(RangePanelTest, TextThatIsNoNumberNeverReachesAWholeNumberField) {
  // Zones, the reference channel and the partial position take whole
  // numbers: the field refuses anything else as it is typed and keeps its
  // value, so the event reads the stored value back.
  const ModelSnapshot before = ModelSnapshot::Take();
  const std::string t = OnChannel(4, "set 5 one\nevent 5\nset 13 ten\nevent 13\nset 14 1e2\nevent 14\n");
  EXPECT_TRUE(Shown(t, "note \"Type a whole number\"")) << t;
  EXPECT_EQ(t.find("message"), std::string::npos) << t;
  Ranges().changed[4] = 0;  // the stored zone, read back, counts as entered
  EXPECT_TRUE(ModelSnapshot::Take() == before);
}

TEST_F(RangePanelTest, ASpanIsKeptAsItGoesOutAndIgnoredWhereTheRangeFixesIt) {
  SetRange(3, 3);  // 60mV, 2 decimals
  std::string t = OnChannel(3, "set 4 1.234\nevent 4\n");
  EXPECT_EQ(Ranges().spanRight[3], 1.23);
  EXPECT_EQ(Ranges().spanDecimals[3], 2);
  EXPECT_EQ(Ranges().changed[3], 1);
  EXPECT_TRUE(Shown(t, "set 26.4 = \"1.23\"")) << t;
  // A user-table channel: the span fields are dimmed, and an entry would
  // change nothing.
  const ModelSnapshot before = ModelSnapshot::Take();
  t = OnChannel(7, "");
  EXPECT_FALSE(qmtest::LeftEnabled(t, "26.3"));
  EXPECT_FALSE(qmtest::LeftEnabled(t, "26.4"));
  WithPanel(editor::rangepanel::PANEL, [](int16_t panel) {
    editorState.currentChannel = 7;
    ControlSet(panel, editor::rangepanel::SPAN_LEFT, "5");
    EXPECT_EQ(RangePanelEvent(panel, editor::rangepanel::SPAN_LEFT), 0);
  });
  EXPECT_TRUE(ModelSnapshot::Take() == before);
}

TEST_F(RangePanelTest, ANewReferenceBringsItsRangeAndIsSent) {
  SetRange(3, 3);  // 60mV, 2 decimals, as the new reference of channel 4
  Ranges().spanLeft[3] = -10;
  OnChannel(4, "set 5 3\nevent 5\n");
  EXPECT_EQ(Ranges().inputType[4], INPUT_DELTA);
  EXPECT_EQ(Ranges().referenceChannel[4], 3);
  EXPECT_EQ(Ranges().rangeCode[4], 3);
  EXPECT_EQ(Ranges().spanDecimals[4], 2);
  EXPECT_EQ(Ranges().spanLeft[4], -10);
  EXPECT_EQ(Ranges().spanRight[4], 60);
  EXPECT_EQ(Ranges().changed[4], 1);
}

TEST_F(RangePanelTest, ScalingOnClearsAlarmsAndPartialReleasesDeltaLinksAndStartsAtZeroToHundred) {
  for (int level = 1; level <= ALARM_LEVELS; ++level) Options().alarmType[AlarmIndex(1, level)] = ALARM_L;
  Options().partialOn[1] = 1;
  std::string t = OnChannel(1, "set 6 on\nevent 6\n");
  EXPECT_EQ(Ranges().scaleOn[1], 1);
  EXPECT_EQ(Ranges().scaleDecimals[1], 1);
  EXPECT_EQ(Ranges().scaleLeft[1], 0.0);
  EXPECT_EQ(Ranges().scaleRight[1], 100.0);
  EXPECT_EQ(Options().partialOn[1], 0);
  for (int level = 1; level <= ALARM_LEVELS; ++level) EXPECT_EQ(Options().alarmType[AlarmIndex(1, level)], ALARM_OFF);
  // Channels 4 and 5 referred to it; a scaled channel is no reference.
  EXPECT_EQ(Ranges().inputType[4], INPUT_TC);
  EXPECT_EQ(Ranges().inputType[5], INPUT_TC);
  EXPECT_EQ(Ranges().changed[4], 1);
  EXPECT_TRUE(Shown(t, "set 26.8 = \"100.0\"")) << t;
  EXPECT_TRUE(qmtest::LeftEnabled(t, "26.9"));
  // A scale that was set before is kept.
  Ranges().scaleOn[1] = 0;
  Ranges().scaleRight[1] = 50;
  OnChannel(1, "set 6 on\nevent 6\n");
  EXPECT_EQ(Ranges().scaleRight[1], 50.0);
}

TEST_F(RangePanelTest, ATypedScaleEndSetsTheDecimalsOfBothEnds) {
  std::string t = OnChannel(2, "set 7 12.345\nevent 7\n");
  EXPECT_EQ(Ranges().scaleDecimals[2], 2);
  EXPECT_NEAR(Ranges().scaleLeft[2], 12.345, 0.006);
  EXPECT_EQ(Ranges().scaleRight[2], 100.0);
  EXPECT_TRUE(Shown(t, "set 26.8 = \"100.00\"")) << t;
  // Typing a whole end keeps the other end's fraction.
  Ranges().scaleLeft[2] = 0.5;
  Ranges().scaleDecimals[2] = 1;
  OnChannel(2, "set 8 100\nevent 8\n");
  EXPECT_EQ(Ranges().scaleDecimals[2], 1);
  EXPECT_EQ(Ranges().scaleLeft[2], 0.5);
  EXPECT_EQ(WireFromValue(Ranges().scaleLeft[2], Ranges().scaleDecimals[2]), 5);
}

TEST_F(RangePanelTest, PartialRecordingOnPutsALimitOutsideTheSpanOneStepAboveItsLowEnd) {
  Options().partialOn[6] = 0;
  Options().partialPosition[6] = 0;
  Options().partialLimit[6] = 30;
  std::string t = OnChannel(6, "set 18 on\nevent 18\n");
  EXPECT_EQ(Options().partialOn[6], 1);
  EXPECT_EQ(Options().partialPosition[6], 1);
  EXPECT_DOUBLE_EQ(Options().partialLimit[6], -19.999);
  EXPECT_EQ(Ranges().changed[6], 1);
  EXPECT_TRUE(qmtest::LeftEnabled(t, "26.19"));
  EXPECT_TRUE(qmtest::LeftEnabled(t, "26.20"));
  // A limit inside is accepted as typed; the zone edges themselves are.
  OnChannel(6, "set 20 5.5\nevent 20\nset 14 150\nevent 14\nset 13 0\nevent 13\n");
  EXPECT_EQ(Options().partialLimit[6], 5.5);
  EXPECT_EQ(Options().zoneRight[6], 150);
  EXPECT_EQ(Options().zoneLeft[6], 0);
}

TEST_F(RangePanelTest, ThePrintFormatRingShowsAnAbsentValueAndStoresTheChosenOne) {
  generalSettings.intervalLongForm = 1;
  std::string t = OnChannel(3, "set 17 3\nevent 17\nset 2 OVEN\nevent 2\n");
  EXPECT_TRUE(Shown(t, "set 26.17 = #0 \"None\"")) << t;
  EXPECT_EQ(Options().printFormatValue[3], 3);
  EXPECT_STREQ(Options().tag[3], "OVEN");
  EXPECT_EQ(Ranges().changed[3], 1);
  Options().printFormatValue[3] = 5;
  t = OnChannel(3, "");
  EXPECT_TRUE(Shown(t, "set 26.17 = #5 \"5\"")) << t;
}

TEST_F(RangePanelTest, TheInputTypeDimsWhatItLeavesUnused) {
  generalSettings.intervalLongForm = 1;
  struct Case {
    int ch;
    const char* what;
    bool scaleSwitch, spans, alarms, partial, reference, printValue;
  };
  const Case cases[] = {
      {3, "VOLT", true, true, true, true, false, true},
      {4, "DELTA", false, true, true, false, true, true},
      {5, "RRJC", false, true, true, false, true, true},
      {7, "UL", false, false, true, true, false, true},
      {8, "SKIP", false, false, false, false, false, false},
      {9, "DI", false, false, false, false, false, true},
  };
  SetRange(9, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string t = OnChannel(k.ch, "");
    EXPECT_EQ(qmtest::LeftEnabled(t, "26.6"), k.scaleSwitch);
    EXPECT_EQ(qmtest::LeftEnabled(t, "26.3"), k.spans);
    EXPECT_EQ(qmtest::LeftEnabled(t, "26.4"), k.spans);
    EXPECT_EQ(qmtest::LeftEnabled(t, "26.21"), k.alarms);
    EXPECT_EQ(qmtest::LeftEnabled(t, "26.18"), k.partial);
    EXPECT_EQ(qmtest::LeftEnabled(t, "26.5"), k.reference);
    EXPECT_EQ(qmtest::LeftEnabled(t, "26.17"), k.printValue);
  }
  // Without the partial option the partial switch is dimmed everywhere.
  commConfig.partialOption = 0;
  EXPECT_FALSE(qmtest::LeftEnabled(OnChannel(3, ""), "26.18"));
}

}  // namespace
