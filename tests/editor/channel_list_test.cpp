// Channel lists: the grammar, the selection and shown channel a list gives,
// and the copy of the shown channel's settings to the listed channels, as
// the encoder then sends it.
#include "editor/channel_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "editor/editor.h"
#include "editor_fixture.h"
#include "fmt/file_layer.h"
#include "settings/encoder.h"
#include "tests/support/temp_dir.h"

namespace {

using qmtest::Computation;
using qmtest::EditorTest;
using qmtest::Options;
using qmtest::Ranges;
using qmtest::SetRange;

// The editor state as a fresh editor run leaves it.
void StartState() {
  // The selection, list texts and shown channels describe the same state three ways and are reset
  // together. Both modes share one selection array, so 1 and 31 are each selected beside the
  // other.
  std::memset(editorState.channelSelected, 0, sizeof editorState.channelSelected);
  editorState.channelSelected[1] = 1;
  editorState.channelSelected[31] = 1;
  std::strcpy(editorState.channelListText, "01");
  std::strcpy(editorState.computationChannelListText, "31");
  editorState.currentChannel = 1;
  editorState.currentComputationChannel = 31;
}

// Gathers both modes' channels into one set, so a list that disturbs the other mode's selection is
// noticed too.
std::set<int> Selected() {
  std::set<int> s;
  for (int ch = 1; ch <= ALL_CHANNELS; ++ch)
    if (editorState.channelSelected[ch]) s.insert(ch);
  return s;
}

// Thirty measuring channels are available unless a test lowers the count.
class ChannelListTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    generalSettings.channelCount = 30;
    StartState();
  }
};

// Each case applies one list to a fresh start state, then checks the result code, shown channel,
// selection and stored text of its mode.
TEST_F(ChannelListTest, AListSelectsItsChannelsAndShowsItsFirst) {
  struct Case {
    const char* text;
    int16_t computation;
    int16_t channelCount;
    bool accepted;
    int shown;
    std::set<int> selected;  // after, both modes' channels
  };
  // A channel takes exactly two digits, so "1" and "001" are refused. Five entries are the limit,
  // though a comma after the fifth is allowed. "02-04-06" runs on from 2 through 6. A backward or
  // open range is accepted and shows its first channel but selects none: "05-03" shows 5 and
  // leaves only 31 selected. Measuring lists end at the channel count, so 11 is refused when there
  // are 10; computation lists take 31 to 60.
  const Case cases[] = {
      {"01", 0, 30, true, 1, {1, 31}},
      {"01,03-05", 0, 30, true, 1, {1, 3, 4, 5, 31}},
      {"05-03", 0, 30, true, 5, {31}},
      {"07-", 0, 30, true, 7, {31}},
      {"01,02,03,04,05", 0, 30, true, 1, {1, 2, 3, 4, 5, 31}},
      {"01,02,03,04,05,", 0, 30, true, 1, {1, 2, 3, 4, 5, 31}},
      {"02-04-06", 0, 30, true, 2, {2, 3, 4, 5, 6, 31}},
      {"10", 0, 10, true, 10, {10, 31}},
      {"01-30", 0, 30, true, 1, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
      {"31-33,40", 1, 30, true, 31, {1, 31, 32, 33, 40}},
      {"60", 1, 30, true, 60, {1, 60}},
      // Refused: nothing changes.
      {"01,02,03,04,05,06", 0, 30, false, 1, {1, 31}},
      {"1", 0, 30, false, 1, {1, 31}},
      {"", 0, 30, false, 1, {1, 31}},
      {"001", 0, 30, false, 1, {1, 31}},
      {"01;02", 0, 30, false, 1, {1, 31}},
      {"01 ", 0, 30, false, 1, {1, 31}},
      {"1,2", 0, 30, false, 1, {1, 31}},
      {"00", 0, 30, false, 1, {1, 31}},
      {"31", 0, 30, false, 1, {1, 31}},
      {"11", 0, 10, false, 1, {1, 31}},
      {"01-11", 0, 10, false, 1, {1, 31}},
      {"30", 1, 30, false, 31, {1, 31}},
      {"61", 1, 30, false, 31, {1, 31}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("\"") + k.text + "\"" + (k.computation ? " (computation)" : ""));
    // Without this reset, the list accepted in one case would be the target of the copy made in
    // the next.
    StartState();
    generalSettings.channelCount = k.channelCount;
    const ModelSnapshot before = ModelSnapshot::Take();
    EXPECT_EQ(ChannelListApply(k.text, k.computation), k.accepted ? CHANNEL_LIST_ACCEPTED : CHANNEL_LIST_REFUSED);
    EXPECT_EQ(k.computation ? editorState.currentComputationChannel : editorState.currentChannel, k.shown);
    EXPECT_EQ(Selected(), k.selected);
    EXPECT_STREQ(k.computation ? editorState.computationChannelListText : editorState.channelListText,
                 k.accepted ? k.text : (k.computation ? "31" : "01"));
    // With only the shown channel selected before, nothing was copied.
    EXPECT_TRUE(ModelSnapshot::Take() == before);
  }
}

// A list does two things in turn: the shown channel is copied to the channels selected so far,
// then the new list becomes the selection. It therefore takes two calls to see a copy.
TEST_F(ChannelListTest, CopiesTheShownChannelToThePreviousListAndMarksEveryCopyChanged) {
  SetRange(1, 12);
  Ranges().scaleOn[1] = 1;
  Ranges().scaleDecimals[1] = 1;
  Ranges().scaleRight[1] = 500;
  std::strcpy(Ranges().scaleUnit[1], "kPa");
  std::strcpy(Options().tag[1], "FURNACE");
  Options().movingAverage[1] = 1;
  Options().zoneLeft[1] = 10;
  Options().alarmType[AlarmIndex(1, 2)] = ALARM_L;
  Options().alarmSetpoint[AlarmIndex(1, 2)] = 25;
  Options().alarmRelayKind[AlarmIndex(1, 2)] = RELAY_E;
  Options().alarmRelayNumber[AlarmIndex(1, 2)] = 7;
  SetRange(12, 5);
  // Sits in the same selection array as the measuring channels, so the copy has to skip it by its
  // mode.
  editorState.channelSelected[40] = 1;  // a computation channel, selected on its own panel
  // A copy by value, so it keeps the old settings for comparison while Options() goes on changing.
  const ChannelOptions optionsBefore = Options();

  ASSERT_EQ(ChannelListApply("01-10", 0), CHANNEL_LIST_ACCEPTED);  // selects 1..10, copies nothing yet
  ASSERT_EQ(ChannelListApply("12", 0), CHANNEL_LIST_ACCEPTED);     // channel 1 goes to 2..10
  EXPECT_EQ(editorState.currentChannel, 12);
  for (int ch = 2; ch <= 10; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    EXPECT_EQ(Ranges().inputType[ch], INPUT_TC);
    EXPECT_EQ(Ranges().rangeCode[ch], 12);
    EXPECT_EQ(Ranges().scaleOn[ch], 1);
    EXPECT_EQ(Ranges().scaleRight[ch], 500);
    EXPECT_STREQ(Ranges().scaleUnit[ch], "kPa");
    EXPECT_STREQ(Options().tag[ch], "FURNACE");
    EXPECT_EQ(Options().movingAverage[ch], 1);
    EXPECT_EQ(Options().zoneLeft[ch], 10);
    EXPECT_EQ(Options().alarmType[AlarmIndex(ch, 2)], ALARM_L);
    EXPECT_EQ(Options().alarmSetpoint[AlarmIndex(ch, 2)], 25);
    EXPECT_EQ(Options().alarmRelayKind[AlarmIndex(ch, 2)], RELAY_E);
    EXPECT_EQ(Options().alarmRelayNumber[AlarmIndex(ch, 2)], 7);
    EXPECT_EQ(Ranges().changed[ch], 1) << "copied from an unedited channel, still sent";
  }
  // The source is not marked, as nothing in it changed. Channel 12 keeps its range 5, because the
  // copy goes to the old list and not to the new one, and 11 was in neither list.
  EXPECT_EQ(Ranges().changed[1], 0);
  EXPECT_EQ(Ranges().rangeCode[12], 5);
  EXPECT_EQ(Ranges().changed[11], 0);
  // The measuring copy stays among the measuring channels.
  EXPECT_EQ(Options().zoneLeft[40], optionsBefore.zoneLeft[40]);
  EXPECT_EQ(std::memcmp(Options().tag[40], optionsBefore.tag[40], TAG_SIZE), 0);
}

// A DELTA channel measures against an earlier channel, so a copy of it is kept as DELTA only where
// the reference still comes before the target.
TEST_F(ChannelListTest, ACopiedDeltaChannelNeverRefersToItselfOrALaterChannel) {
  SetRange(1, 5);    // 2V
  SetRange(2, 12);   // TYPE-K: the reference
  SetRange(3, 12);
  Ranges().inputType[3] = INPUT_DELTA;
  Ranges().referenceChannel[3] = 2;
  Ranges().spanLeft[3] = -50;
  Ranges().spanRight[3] = 50;
  SetRange(5, 2);
  // 03 stands first so that channel 3 is shown and becomes the source; 1, 2 and 5 are the targets
  // of the next call.
  ASSERT_EQ(ChannelListApply("03,01,02,05", 0), CHANNEL_LIST_ACCEPTED);
  ASSERT_EQ(ChannelListApply("03", 0), CHANNEL_LIST_ACCEPTED);
  // 5 is after its reference: a DELTA copy.
  EXPECT_EQ(Ranges().inputType[5], INPUT_DELTA);
  EXPECT_EQ(Ranges().referenceChannel[5], 2);
  // 1 is before it and 2 is the reference itself: plain thermocouples of
  // the reference's range, with the copied span.
  for (int ch : {1, 2}) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    EXPECT_EQ(Ranges().inputType[ch], INPUT_TC);
    EXPECT_EQ(Ranges().rangeCode[ch], 12);
    // Channel 2 already had range 12, so the span is what proves that it was written as well.
    EXPECT_EQ(Ranges().spanLeft[ch], -50);
    EXPECT_EQ(Ranges().changed[ch], 1);
  }
}

// Computation fields are indexed from 1, the options and alarms by the full channel number: the
// copy to channel 32 writes c.unit[2] but interpolation[32].
TEST_F(ChannelListTest, TheComputationCopyTakesTheComputationFieldsButNotTheMovingAverage) {
  ComputationChannels& c = Computation();
  c.computationOn[1] = 1;
  c.decimals[1] = 2;
  c.spanLeft[1] = -200;
  c.spanRight[1] = 200;
  std::strcpy(c.equation[1], "01+02");
  std::strcpy(c.unit[1], "degC");
  // Set on the source only, so that a copy which took it along would show up on 32 to 34.
  Options().movingAverage[31] = 1;
  Options().interpolation[31] = 1;
  Options().alarmType[AlarmIndex(31, 6)] = ALARM_DH;
  SetRange(3, 12);
  // Taken by value before the lists are applied, for the byte comparison at the end.
  const ChannelRanges rangesBefore = Ranges();
  ASSERT_EQ(ChannelListApply("31-34", 1), CHANNEL_LIST_ACCEPTED);
  ASSERT_EQ(ChannelListApply("40", 1), CHANNEL_LIST_ACCEPTED);
  EXPECT_EQ(editorState.currentComputationChannel, 40);
  for (int ch = 32; ch <= 34; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    const int k = ch - 30;
    EXPECT_EQ(c.computationOn[k], 1);
    EXPECT_EQ(c.decimals[k], 2);
    EXPECT_EQ(c.spanLeft[k], -200);
    EXPECT_STREQ(c.equation[k], "01+02");
    EXPECT_STREQ(c.unit[k], "degC");
    EXPECT_EQ(c.changed[k], 1);
    EXPECT_EQ(Options().interpolation[ch], 1);
    EXPECT_EQ(Options().alarmType[AlarmIndex(ch, 6)], ALARM_DH);
    EXPECT_EQ(Options().movingAverage[ch], 0);
  }
  // Index 5 is channel 35, the first one after the list. The measuring ranges and the measuring
  // channel shown must not move either, although indexes 2 to 4 exist there too.
  EXPECT_EQ(c.changed[5], 0);
  EXPECT_EQ(std::memcmp(&Ranges(), &rangesBefore, sizeof rangesBefore), 0);
  EXPECT_EQ(editorState.currentChannel, 1);
}

// The operator lists 01-10 on the range panel and leaves: only-changed
// sending then writes channels 2 to 10, copies of channel 1, and no other.
TEST_F(ChannelListTest, ListedCopiesAreSentInOnlyChangedMode) {
  qmtest::WorkDir dir;
  ASSERT_TRUE(dir.Ok());
  // All twelve channels start on range 5 and only channel 1 gets TYPE-K, so a TYPE-K line for
  // another channel can only come from the copy.
  for (int ch = 1; ch <= 12; ++ch) SetRange(ch, 5);
  SetRange(1, 12);
  Ranges().spanLeft[1] = 0;
  Ranges().spanRight[1] = 500;
  generalSettings.channelCount = 12;
  // Entering the list copies nothing yet, since only channel 1 was selected before it. The copy to
  // 2 to 10 has to happen on leaving the panel.
  RunEditor("set 0 01-10\nevent 0\nmenu 1024\n");

  // A global switch, set just for the encoding and put back to 0 afterwards so that it does not
  // carry over into other tests.
  onlyChangedMode = 1;
  const int16_t file = FileOpen("OUT.RNG", FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_TEXT);
  ASSERT_GE(file, 0);
  EXPECT_EQ(EncodeSettings(1, file), 0);
  // Closed before the file is read back, so that all that was written is there to be found.
  FileClose(file);
  onlyChangedMode = 0;
  const std::string sent = dir.Read("OUT.RNG");
  for (int ch = 2; ch <= 10; ++ch) {
    char line[40];
    // The span is sent without its decimal point: 500 at the one decimal of TYPE-K becomes 5000.
    // The line breaks on both sides make the whole line match, not just a part of it.
    std::snprintf(line, sizeof line, "\r\nSR%02d,TC,TYPE-K,0,5000\r\n", ch);
    EXPECT_NE(sent.find(line), std::string::npos) << line << " in\n" << sent;
  }
  // Channel 1 is left out because being the source does not mark it changed; 11 and 12 were not in
  // the list.
  for (const char* absent : {"SR01", "SR11", "SR12"}) EXPECT_EQ(sent.find(absent), std::string::npos) << absent;
}

}  // namespace
