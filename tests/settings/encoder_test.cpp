/*
 * Fills the global settings model by hand, has the encoder write it out as setting lines, and
 * compares those lines with the exact text expected. A test first adjusts the baseline that the
 * fixture's set-up leaves, then encodes into a scratch file and gets the lines back for
 * whole-list, block or prefix checks. The model and the mode flag are globals, so everything must
 * be set before the encoding call, and a second call in the same test sees what the first one saw
 * plus later edits. The last test needs no model: it checks how a rejected command is named to the
 * operator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fmt/format_engine.h"
#include "model_fixture.h"
#include "settings/encoder.h"
#include "settings/setting_lines.h"
#include "tests/support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// Writes through these references land in the global model. EncodeSettings is given no model
// argument, so this is how a test reaches what it encodes.
ChannelRanges& Ranges() { return *recorderSettings.channelRanges; }
ChannelOptions& Options() { return *recorderSettings.channelOptions; }
ComputationChannels& Computation() { return *recorderSettings.computationChannels; }

// Reads a text-mode file back: every line must end in CR LF.
Lines ReadFileLines(const char* name) {
  // Binary mode keeps the CR LF pairs as they are on disk; a text-mode read on Windows would turn
  // them into bare line feeds and the search below would find none.
  std::ifstream in(name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Lines lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  // After the loop start is just past the last CR LF, so any gap up to the file size is an
  // unterminated last line. An empty file passes and gives no lines.
  EXPECT_EQ(start, bytes.size()) << "text after the last line end";
  return lines;
}

// Baseline model and helpers for the encoder tests. Channel arrays are indexed from 1, while
// message, header, table and point arrays are indexed from 0.
class EncoderTest : public SettingsModelTest {
 protected:
  // Encodes the current global model into OUT.RNG and returns its lines. The checks are EXPECTs
  // because gtest's ASSERT macros return without a value and cannot be used in a function that
  // returns one.
  Lines EncodeToFile(int16_t expectedResult = 0) {
    EXPECT_TRUE(scratch_.Ok());
    const int16_t handle = FileOpen("OUT.RNG", FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_TEXT);
    EXPECT_GE(handle, 3);
    EXPECT_EQ(EncodeSettings(1, handle), expectedResult);
    // Closed before the read, so that the file is complete when it is opened again by name.
    FileClose(handle);
    return ReadFileLines("OUT.RNG");
  }

  // The lines of one channel, in their order, from its range line on.
  static Lines ChannelBlock(const Lines& lines, const std::string& first, size_t count) {
    auto at = std::find(lines.begin(), lines.end(), first);
    // A missing first line gives an empty block, so the caller's comparison fails and prints the
    // lines it expected.
    if (at == lines.end()) return {};
    return Lines(at, std::min(at + static_cast<long>(count), lines.end()));
  }

  static bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  static size_t CountPrefix(const Lines& lines, const std::string& prefix) {
    // A line shorter than the prefix compares unequal, so it is simply not counted.
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.compare(0, prefix.size(), prefix) == 0;
    }));
  }

  // The values here produce the lines that go out even when nothing is marked changed: SC25,
  // SE600,1h, SSLOGGING,CHANGE,AUTO, SGTITLE,FURNACE and SI10min. The base set-up runs first so
  // that these are laid over what it leaves. Full mode is the default; tests of the other mode set
  // onlyChangedMode themselves.
  void SetUp() override {
    SettingsModelTest::SetUp();
    onlyChangedMode = 0;
    progressTotal = 0;
    GeneralSettings& g = generalSettings;
    g.chartSpeed = 25;
    g.chartSpeed2 = 600;
    std::strcpy(g.chartSpeed2Period, "1h");
    g.recordingMode = 1;
    g.printMode = 2;
    g.fixMode = 0;
    std::strcpy(g.intervalPeriods[0], "10min");
    std::strcpy(recorderSettings.messageTexts->title, "FURNACE");
    recorderSettings.messageTexts->titleSupplied = 1;
  }

  // gtest builds a new fixture object for each test, so no test finds an OUT.RNG left by another
  // through this member.
  qmtest::WorkDir scratch_;
};

// The model holds a user table point, ten channels and computation channels, but none carries a
// changed flag, so none may appear. The lines that do appear have no flag and are not counted as
// progress.
TEST_F(EncoderTest, OnlyChangedModeWithNothingChangedSendsTheUnflaggedLines) {
  onlyChangedMode = 1;
  generalSettings.userTablesPresent = 1;
  recorderSettings.userTablePoints->pointPresent[0][0] = 1;
  generalSettings.channelCount = 10;
  generalSettings.computationPresent = 1;
  EXPECT_EQ(EncodeToFile(), (Lines{"SC25", "SE600,1h", "SSLOGGING,CHANGE,AUTO", "SGTITLE,FURNACE", "SI10min", "EN"}));
  EXPECT_EQ(progressSent, 0);
  // A title that nothing supplied (a setting file without a title line) is
  // left out, so the recorder keeps its own.
  recorderSettings.messageTexts->titleSupplied = 0;
  EXPECT_EQ(EncodeToFile(), (Lines{"SC25", "SE600,1h", "SSLOGGING,CHANGE,AUTO", "SI10min", "EN"}));
  onlyChangedMode = 0;
  // In full mode the title goes out although titleSupplied is still 0. Index 3 is its place after
  // the SC, SE and SS lines.
  EXPECT_EQ(EncodeToFile()[3], "SGTITLE,FURNACE");
}

TEST_F(EncoderTest, OnlyChangedModeCountsAndSendsTheChangedItems) {
  onlyChangedMode = 1;
  generalSettings.channelCount = 3;
  Ranges().changed[2] = 1;
  Ranges().inputType[2] = INPUT_SKIP;
  // Flag 8 belongs to alarmMessages[2], which is sent under the one-based name ALM-3.
  recorderSettings.messageTexts->changed[8] = 1;
  std::strcpy(recorderSettings.messageTexts->alarmMessages[2], "HOT");
  // Only the flag is set, not the text: a changed header that is empty must still be sent, as
  // "SH5,", or the recorder would keep its old one.
  recorderSettings.headerTexts->changed[4] = 1;
  // The long form adds the second and third period and the start fields to the 10min from the
  // set-up.
  generalSettings.intervalLongForm = 1;
  std::strcpy(generalSettings.intervalPeriods[1], "1h");
  std::strcpy(generalSettings.intervalPeriods[2], "12h");
  generalSettings.intervalStartOn = 1;
  std::strcpy(generalSettings.intervalStartDate, "96/05/01");
  std::strcpy(generalSettings.intervalStartTime, "12:30:00");
  const Lines lines = EncodeToFile();
  EXPECT_TRUE(Has(lines, "SGALM-3,HOT"));
  EXPECT_TRUE(Has(lines, "SH5,"));
  EXPECT_TRUE(Has(lines, "SI10min,1h,12h,ON,96/05/01,12:30:00"));
  EXPECT_TRUE(Has(lines, "SR02,SKIP"));
  EXPECT_EQ(CountPrefix(lines, "SR"), 1u);
  EXPECT_EQ(CountPrefix(lines, "SA"), 6u);
  // Progress counts items, not lines: one message, one header and one channel make 3, although the
  // channel alone brings a range line, six alarm lines and more.
  EXPECT_EQ(progressSent, 3);
}

// Numbers go out as integers scaled by the span decimals: -1.5 at 2 decimals is -150. The block of
// 14 is the range line, six alarms and seven option lines, in the order that is compared here.
TEST_F(EncoderTest, ChannelLinesInOrderWithSpanScaleAndSetpointNumbers) {
  generalSettings.channelCount = 1;
  Ranges().inputType[1] = INPUT_VOLT;
  Ranges().rangeCode[1] = 3;
  Ranges().spanDecimals[1] = 2;
  Ranges().spanLeft[1] = -1.5;
  Ranges().spanRight[1] = 1.5;
  Options().alarmType[AlarmIndex(1, 1)] = ALARM_H;
  // Times 100 this falls just short of 115, so the encoder has to round; cutting off the fraction
  // would send 114.
  Options().alarmSetpoint[AlarmIndex(1, 1)] = 1.15;  // 114.99... in binary
  Options().alarmType[AlarmIndex(1, 2)] = ALARM_DL;
  Options().alarmSetpoint[AlarmIndex(1, 2)] = -0.5;
  Options().alarmRelayKind[AlarmIndex(1, 2)] = RELAY_E;
  Options().alarmRelayNumber[AlarmIndex(1, 2)] = 7;
  Options().memoryWrite[1] = 1;
  Options().printFormatFirst[1] = 1;
  std::strcpy(Options().tag[1], "TANK");
  Options().zoneLeft[1] = 10;
  Options().zoneRight[1] = 90;
  EXPECT_EQ(ChannelBlock(EncodeToFile(), "SR01,VOLT,60mV,-150,150", 14),
            (Lines{"SR01,VOLT,60mV,-150,150", "SA01,1,ON,H,115,OFF", "SA01,2,ON,dL,-50,ON,E07", "SA01,3,OFF",
                   "SA01,4,OFF", "SA01,5,OFF", "SA01,6,OFF", "WC01,ON", "SV01,OFF", "SB01,OFF", "SF01,ON,OFF",
                   "ST01,TANK", "SZ01,10,90", "SP01,OFF"}));
}

TEST_F(EncoderTest, ScaledChannelUsesTheScaleDecimalsForItsAlarms) {
  generalSettings.channelCount = 1;
  Ranges().inputType[1] = INPUT_VOLT;
  Ranges().rangeCode[1] = 3;
  Ranges().spanDecimals[1] = 2;
  Ranges().spanLeft[1] = -1.5;
  Ranges().spanRight[1] = 1.5;
  Ranges().scaleOn[1] = 1;
  Ranges().scaleDecimals[1] = 1;
  Ranges().scaleRight[1] = 100.0;
  std::strcpy(Ranges().scaleUnit[1], "kPa");
  Options().alarmType[AlarmIndex(1, 1)] = ALARM_RH;
  Options().alarmSetpoint[AlarmIndex(1, 1)] = 50.0;
  Options().partialOn[1] = 1;
  Options().partialPosition[1] = 40;
  Options().partialLimit[1] = 25.5;
  const Lines lines = EncodeToFile();
  EXPECT_TRUE(Has(lines, "SR01,SCALE,VOLT,60mV,-150,150,0,1000,1,kPa"));
  EXPECT_TRUE(Has(lines, "SA01,1,ON,RH,500,OFF"));
  EXPECT_TRUE(Has(lines, "SP01,ON,40,255"));
}

// A channel listed scaled and then skipped keeps scaleOn, so its alarm and
// partial values were read with the scale decimals and go out with them.
TEST_F(EncoderTest, SkippedChannelThatWasScaledWritesItsAlarmsWithTheScaleDecimals) {
  generalSettings.channelCount = 1;
  Ranges().inputType[1] = INPUT_SKIP;
  // Set apart from the scale decimals on purpose: if the encoder used these four, 50.0 would go
  // out as 500000 instead of 500.
  Ranges().spanDecimals[1] = 4;
  Ranges().scaleOn[1] = 1;
  Ranges().scaleDecimals[1] = 1;
  Options().alarmType[AlarmIndex(1, 1)] = ALARM_H;
  Options().alarmSetpoint[AlarmIndex(1, 1)] = 50.0;
  Options().partialOn[1] = 1;
  Options().partialPosition[1] = 40;
  Options().partialLimit[1] = 25.5;
  const Lines lines = EncodeToFile();
  EXPECT_EQ(ChannelBlock(lines, "SR01,SKIP", 2), (Lines{"SR01,SKIP", "SA01,1,ON,H,500,OFF"}));
  EXPECT_TRUE(Has(lines, "SP01,ON,40,255"));
}

// Each input type has its own form of the SR line. DELTA and RRJC name the reference channel where
// others name the range, DI has no span, and SKIP drops everything after it, even with a span and
// scaling set.
TEST_F(EncoderTest, RangeFormsByInputType) {
  generalSettings.channelCount = 6;
  generalSettings.userTablesPresent = 0;
  struct Channel {
    int16_t type, rangeCode, reference, decimals;
    double left, right;
    int16_t scaled;
  };
  const Channel channels[] = {
      {INPUT_UL, 42, 0, 2, -5, 5, 0},    {INPUT_DI, 1, 0, 0, 0, 0, 0},      {INPUT_DELTA, 12, 1, 1, -100, 100, 0},
      {INPUT_RRJC, 14, 3, 1, 0, 500, 0}, {INPUT_SKIP, 5, 0, 4, -1, 1, 1},  {INPUT_TC, 12, 0, 1, -200, 1370, 0}};
  // The table counts from 0 and the model's channels from 1, hence ch = i + 1.
  for (int i = 0; i < 6; ++i) {
    const int ch = i + 1;
    Ranges().inputType[ch] = channels[i].type;
    Ranges().rangeCode[ch] = channels[i].rangeCode;
    Ranges().referenceChannel[ch] = channels[i].reference;
    Ranges().spanDecimals[ch] = channels[i].decimals;
    Ranges().spanLeft[ch] = channels[i].left;
    Ranges().spanRight[ch] = channels[i].right;
    Ranges().scaleOn[ch] = channels[i].scaled;
  }
  const Lines lines = EncodeToFile();
  for (const char* line : {"SR01,UL,UL1,-500,500", "SR02,DI,CONTACT", "SR03,DELTA,01,-1000,1000",
                           "SR04,RRJC,03,0,5000", "SR05,SKIP", "SR06,TC,TYPE-K,-2000,13700"})
    EXPECT_TRUE(Has(lines, line)) << line;
}

// Channel 1 leaves the value at 0 and gets two fields; only a nonzero value, as on channel 2, adds
// the third.
TEST_F(EncoderTest, PrintFormatValueAddsAThirdField) {
  generalSettings.channelCount = 2;
  Options().printFormatSecond[1] = 1;
  Options().printFormatValue[2] = 3;
  const Lines lines = EncodeToFile();
  EXPECT_TRUE(Has(lines, "SF01,OFF,ON"));
  EXPECT_TRUE(Has(lines, "SF02,OFF,OFF,3"));
}

TEST_F(EncoderTest, UserTablesWithTheirPoints) {
  generalSettings.userTablesPresent = 1;
  UserTables& u = *recorderSettings.userTables;
  u.tableOn[0] = 1;
  u.inputRange[0] = 2;  // 20mV, 3 decimals
  u.junctionKind[0] = JUNCTION_INTERNAL_C;
  u.decimals[0] = 1;
  std::strcpy(u.unit[0], "mm");
  // Point index 32 is sent as point 33. Its input is scaled by the range's 3 decimals, -20.0 to
  // -20000, and its output by the table's 1 decimal, -123.4 to -1234.
  recorderSettings.userTablePoints->pointPresent[0][32] = 1;
  recorderSettings.userTablePoints->pointInput[0][32] = -20.0;
  recorderSettings.userTablePoints->pointOutput[0][32] = -123.4;
  recorderSettings.userTablePoints->pointPresent[1][0] = 1;  // points go out whether the table is on or off
  const Lines lines = EncodeToFile();
  // The literal is split after \xE1 because a hex escape takes in every hex digit that follows,
  // and C is one.
  EXPECT_EQ(ChannelBlock(lines, "UL1,ON,20mV,INT-\xE1" "C,1,mm", 4),
            (Lines{"UL1,ON,20mV,INT-\xE1" "C,1,mm", "DT1,33,-20000,-1234", "UL2,OFF", "DT2,1,0,0"}));
}

// Constants cover three number forms: plain (1234.5), exponent for small and large values, where
// 123456 is rounded to 1.2346E+05, and a bare 0. All 30 are written in full mode, set or not.
TEST_F(EncoderTest, ConstantsInCapitalsAndComputationChannels) {
  generalSettings.computationPresent = 1;
  Computation().constant[1] = 1234.5;
  Computation().constant[2] = 0.001;
  Computation().constant[3] = 0;
  Computation().constant[4] = 123456;
  // Computation channels have their own arrays from 1, sent as channels 31 to 60: index 1 is SO31,
  // index 30 is SO60.
  Computation().computationOn[1] = 1;
  std::strcpy(Computation().equation[1], "ch01+ch02");
  Computation().decimals[1] = 1;
  Computation().spanLeft[1] = -100;
  Computation().spanRight[1] = 100;
  std::strcpy(Computation().unit[1], "degC");
  const Lines lines = EncodeToFile();
  EXPECT_TRUE(Has(lines, "SK01,1234.5"));
  EXPECT_TRUE(Has(lines, "SK02,1.0E-03"));
  EXPECT_TRUE(Has(lines, "SK03,0"));
  EXPECT_TRUE(Has(lines, "SK04,1.2346E+05"));
  EXPECT_EQ(CountPrefix(lines, "SK"), 30u);
  // The equation is written as it stands; only the SK lines are capitalised.
  EXPECT_EQ(ChannelBlock(lines, "SO31,ON,ch01+ch02,-1000,1000,1,degC", 2),
            (Lines{"SO31,ON,ch01+ch02,-1000,1000,1,degC", "SA31,1,OFF"}));
  EXPECT_TRUE(Has(lines, "SO60,OFF"));
  EXPECT_EQ(CountPrefix(lines, "SV"), 0u);  // no moving average for computation channels
  EXPECT_EQ(lines.back(), "EN");
}

TEST_F(EncoderTest, FileWithoutComputationChannelsStillEndsWithEn) {
  generalSettings.channelCount = 2;
  generalSettings.computationPresent = 0;
  // A changed flag on a constant must not bring out an SK line when computation channels are
  // absent.
  Computation().constantChanged[1] = 1;
  const Lines lines = EncodeToFile();
  EXPECT_EQ(CountPrefix(lines, "SK"), 0u);
  EXPECT_EQ(CountPrefix(lines, "SO"), 0u);
  // With two measuring channels, a line beginning SA3 could only come from a computation channel,
  // 31 upwards.
  EXPECT_EQ(CountPrefix(lines, "SA3"), 0u);
  EXPECT_EQ(CountPrefix(lines, "SP"), 2u);  // a file gets every partial line, partialOption or not
  EXPECT_EQ(lines.back(), "EN");
  EXPECT_EQ(progressSent, 18);  // full mode: panel message, 10 messages, 5 headers, 2 channels
}

// The operator's texts contain percent signs. Used as a format string, they would consume
// arguments nobody passed, so they must come out character for character.
TEST_F(EncoderTest, TextsAreWrittenAsTheyStandNeverAsFormats) {
  generalSettings.channelCount = 1;
  std::strcpy(recorderSettings.messageTexts->title, "100%d %s [w2]");
  std::strcpy(Options().tag[1], "%s%s%s");
  const Lines lines = EncodeToFile();
  EXPECT_TRUE(Has(lines, "SGTITLE,100%d %s [w2]"));
  EXPECT_TRUE(Has(lines, "ST01,%s%s%s"));
}

// Codes outside their tables, as a damaged model could hold, must still give bounded output. An
// unknown mode or input type leaves its field empty, an unknown alarm type switches the alarm off,
// and an unknown relay kind drops only the relay while the alarm stays on. The channel count of 99
// is held to 30.
TEST_F(EncoderTest, DamagedCodesNeverReachOutsideTheTables) {
  generalSettings.channelCount = 99;  // more than the model holds
  generalSettings.recordingMode = 7;
  Ranges().inputType[1] = 42;
  Ranges().rangeCode[1] = 300;
  Options().alarmType[AlarmIndex(1, 1)] = 12;
  Options().alarmType[AlarmIndex(1, 2)] = ALARM_H;
  Options().alarmRelayKind[AlarmIndex(1, 2)] = 'X';
  const Lines lines = EncodeToFile();
  EXPECT_TRUE(Has(lines, "SS,CHANGE,AUTO"));
  EXPECT_TRUE(Has(lines, "SR01,,VOLT,0,0"));
  EXPECT_TRUE(Has(lines, "SA01,1,OFF"));
  EXPECT_TRUE(Has(lines, "SA01,2,ON,H,0,OFF"));
  EXPECT_EQ(CountPrefix(lines, "SR"), 30u);
}

// Both the whole run and a single command report a failed write as 1, where 0 means success.
TEST_F(EncoderTest, WriteFailureEndsTheRun) {
  EXPECT_EQ(EncodeSettings(1, 17), 1);  // a handle that is not open
  EXPECT_EQ(SendSettingCommand("SC25", 1, -1), 1);
}

// The name is worked out from the command text alone: the leading letters choose the wording and
// the numbers are copied as written. For an alarm the order turns round, so SA04,2 reads alarm 2
// of channel 04. A command with no wording of its own is quoted by its first five characters at
// most, as UL1,O shows.
TEST(CommandErrorTexts, NameTheRejectedSetting) {
  struct Case {
    const char* command;
    const char* text;
  };
  for (const Case& c : {Case{"SA04,2,ON,RL,1500,ON,E07", "Alarm #2, Channel 04"}, Case{"SB12,ON", "Interpolation 12"},
                        Case{"SC25", "Chart Speed"}, Case{"WC05,ON", "IC Data 05"}, Case{"SE600,1h", "CHART'"},
                        Case{"SF09,ON,OFF", "Print Format 09"}, Case{"SGALM-3,HOT", "Message ALM-3"},
                        Case{"SGCONT-1,TEXT", "Message CONT-1"}, Case{"SGTITLE,FURNACE", "Title"},
                        Case{"SGPANEL,TEXT", "Panel Message"}, Case{"SH5,HEADER", "Header 5"},
                        Case{"SI10min", "Interval"}, Case{"SK07,1.5", "Constant 07"},
                        Case{"SO31,OFF", "Range Channel 31"}, Case{"SR02,SKIP", "Range Channel 02"},
                        Case{"SP03,OFF", "Partial 03"}, Case{"SSTREND,NONE,AUTO", "System"},
                        Case{"ST01,TAG", "Tag 01"}, Case{"DT1,33,0,0", "UL1 DATA 33"},
                        Case{"SV02,ON", "Moving Average 02"}, Case{"SZ12,0,100", "Zone 12"},
                        Case{"UL1,ON,20mV,EXT,1,mm", "Unknown Error in UL1,O"}, Case{"EN", "Unknown Error in EN"}}) {
    char text[64] = {};
    CommandErrorText(c.command, text);
    EXPECT_STREQ(text, c.text) << c.command;
  }
}

}  // namespace
