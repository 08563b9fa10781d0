/*
 * Feeds single setting lines to ParseSettingLine and checks what they leave in the global model,
 * the general settings and the communication settings. Most cases are rows of one table: a row
 * prepares the model, names a line and checks the result, always starting from the cleared model
 * of the fixture. A second list holds lines that must change nothing, proved by comparing byte
 * copies of the model. The remaining tests cover lines that stop halfway, a released model and
 * very long input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "model_fixture.h"
#include "settings/parser.h"

namespace {

ChannelRanges& Ranges() { return *recorderSettings.channelRanges; }
ChannelOptions& Options() { return *recorderSettings.channelOptions; }
ComputationChannels& Computation() { return *recorderSettings.computationChannels; }
// Table elements count from 0, so UL1 is element 0, whereas channel arrays are indexed by the
// channel number itself.
UserTables& Tables() { return *recorderSettings.userTables; }

// One line, the model it meets, and what it must leave behind.
struct LineCase {
  // Becomes part of the test name, so it must be unique in the table and made of letters, digits
  // and underscores.
  const char* name;
  // Runs after the fixture has cleared the model. The table is built during static initialisation,
  // so model access has to wait inside these functions.
  std::function<void()> before;
  const char* line;
  // Stored as the changed flag of the item the line names: the cases use 1 for a line from a file
  // and 0 for one from the recorder.
  int16_t changedValue;
  std::function<void()> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the line in reports, instead of a
// dump of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

// Stands in where a row needs no preparation; calling an empty std::function would throw
// std::bad_function_call.
void Nothing() {}

class ParseLineTable : public SettingsModelTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ParseLineTable, StoresWhatTheLineSays) {
  const LineCase& c = GetParam();
  c.before();
  ParseSettingLine(c.line, c.changedValue);
  // Placed after the parse so that failures in the row's checks, which run in a shared lambda,
  // name their line.
  SCOPED_TRACE(c.line);
  c.check();
}

// Gives the channel values other than zero, so that a field kept by SKIP can be told from one that
// was cleared.
void VoltChannel5() {
  Ranges().inputType[5] = INPUT_VOLT;
  Ranges().rangeCode[5] = 4;
  Ranges().spanDecimals[5] = 2;
  Ranges().spanLeft[5] = -1.5;
  Ranges().spanRight[5] = 1.5;
}

// Number fields on the lines are integers without a decimal point. The decimals that turn them
// into values come from the range, the scale, the user table or the computation channel, so many
// rows set those up first.
const LineCase LINE_CASES[] = {
    {"SkipKeepsTheRest", VoltChannel5, "SR05,SKIP", 0,
     [] {
       // SKIP replaces the input type alone; the range and span of the earlier setting stay.
       EXPECT_EQ(Ranges().inputType[5], INPUT_SKIP);
       EXPECT_EQ(Ranges().rangeCode[5], 4);
       EXPECT_EQ(Ranges().spanDecimals[5], 2);
       EXPECT_EQ(Ranges().spanLeft[5], -1.5);
       EXPECT_EQ(Ranges().spanRight[5], 1.5);
       // The channel count rises to the highest channel number met.
       EXPECT_EQ(generalSettings.channelCount, 5);
     }},
    {"DeltaTakesTheReferenceRange",
     [] { Ranges().rangeCode[1] = 12; },
     "SR02,DELTA,01,-1000,1000", 0,
     [] {
       // The line carries no range name, so channel 1, the reference, must have its range before
       // this line is read. Its code 12 has one decimal, which turns -1000 into -100.0.
       EXPECT_EQ(Ranges().inputType[2], INPUT_DELTA);
       EXPECT_EQ(Ranges().rangeCode[2], 12);
       EXPECT_EQ(Ranges().referenceChannel[2], 1);
       EXPECT_EQ(Ranges().spanDecimals[2], 1);
       EXPECT_EQ(Ranges().spanLeft[2], -100.0);
       EXPECT_EQ(Ranges().spanRight[2], 100.0);
       EXPECT_EQ(Ranges().scaleOn[2], 0);
     }},
    {"RrjcTakesTheReferenceRange",
     [] { Ranges().rangeCode[3] = 14; },
     "SR04,RRJC,03,-2000,11000", 0,
     [] {
       // Works as for DELTA: code 14 and its single decimal come from channel 3, so 11000 is read
       // as 1100.0.
       EXPECT_EQ(Ranges().inputType[4], INPUT_RRJC);
       EXPECT_EQ(Ranges().rangeCode[4], 14);
       EXPECT_EQ(Ranges().referenceChannel[4], 3);
       EXPECT_EQ(Ranges().spanLeft[4], -200.0);
       EXPECT_EQ(Ranges().spanRight[4], 1100.0);
     }},
    {"UserTableRangeUsesTableDecimals",
     [] { Tables().decimals[1] = 2; },
     "SR03,UL,UL2,-500,500", 0,
     [] {
       // UL1 to UL3 are range codes 42 to 44. The decimals come from table 2, stored in element 1,
       // and not from the range table: -500 with two decimals is -5.0.
       EXPECT_EQ(Ranges().inputType[3], INPUT_UL);
       EXPECT_EQ(Ranges().rangeCode[3], 43);
       EXPECT_EQ(Ranges().spanDecimals[3], 2);
       EXPECT_EQ(Ranges().spanLeft[3], -5.0);
       EXPECT_EQ(Ranges().spanRight[3], 5.0);
     }},
    {"DigitalInputContact", Nothing, "SR01,DI,CONTACT", 0,
     [] {
       // CONTACT is a range of its own, and the line ends without a span.
       EXPECT_EQ(Ranges().inputType[1], INPUT_DI);
       EXPECT_EQ(Ranges().rangeCode[1], RANGE_CONTACT);
     }},
    {"RangeNameInOtherCase", Nothing, "SR01,VOLT,20mv,-20000,20000", 0,
     [] {
       // The name matches 20mV whatever its letter case. A failed match would lose the code and
       // with it the three decimals that make -20000 into -20.0.
       EXPECT_EQ(Ranges().inputType[1], INPUT_VOLT);
       EXPECT_EQ(Ranges().rangeCode[1], 2);
       EXPECT_EQ(Ranges().spanDecimals[1], 3);
       EXPECT_EQ(Ranges().spanLeft[1], -20.0);
     }},
    {"ThermocoupleInFahrenheit",
     [] { commConfig.temperatureUnit = 1; },
     "SR06,TC,TYPE-K,-328,2498", 0,
     [] {
       // In Fahrenheit TYPE-K has no decimals, so 2498 is taken as it stands; with the Celsius row
       // it would be read as 249.8.
       EXPECT_EQ(Ranges().rangeCode[6], 12);
       EXPECT_EQ(Ranges().spanDecimals[6], 0);
       EXPECT_EQ(Ranges().spanRight[6], 2498.0);
     }},
    {"ScaledRange", Nothing, "SR07,SCALE,VOLT,2V,-15000,15000,0,1000,1,kPa", 1,
     [] {
       // Two sets of decimals are at work: the 2V range has four, so -15000 is -1.5, and the scale
       // has its own. The scale's count stands after the numbers it applies to, so 1000 can become
       // 100.0 only once the 1 has been read.
       EXPECT_EQ(Ranges().scaleOn[7], 1);
       EXPECT_EQ(Ranges().inputType[7], INPUT_VOLT);
       EXPECT_EQ(Ranges().rangeCode[7], 5);
       EXPECT_EQ(Ranges().spanLeft[7], -1.5);
       EXPECT_EQ(Ranges().scaleLeft[7], 0.0);
       EXPECT_EQ(Ranges().scaleRight[7], 100.0);
       EXPECT_EQ(Ranges().scaleDecimals[7], 1);
       EXPECT_STREQ(Ranges().scaleUnit[7], "kPa");
       EXPECT_EQ(Ranges().changed[7], 1);
     }},
    {"UnscaledLineClearsScaling",
     [] { Ranges().scaleOn[8] = 1; },
     "SR08,VOLT,6V,-6000,6000", 0, [] { EXPECT_EQ(Ranges().scaleOn[8], 0); }},
    {"UnknownTypeIsRrjc", Nothing, "SR09,XYZ,01,0,100", 0,
     [] { EXPECT_EQ(Ranges().inputType[9], INPUT_RRJC); }},
    {"RangeFromRecorderClearsChanged",
     [] { Ranges().changed[5] = 1; },
     "SR05,SKIP", 0, [] { EXPECT_EQ(Ranges().changed[5], 0); }},
    {"RangeFromFileSetsChanged", Nothing, "SR05,SKIP", 1, [] { EXPECT_EQ(Ranges().changed[5], 1); }},
    {"ChannelCountOnlyRises",
     [] { generalSettings.channelCount = 20; },
     "SR05,SKIP", 0, [] { EXPECT_EQ(generalSettings.channelCount, 20); }},

    {"AlarmWithRelay",
     [] { Ranges().spanDecimals[4] = 1; },
     "SA04,2,ON,RL,1500,ON,E7", 0,
     [] {
       // The single span decimal turns 1500 into 150.0. The relay number is accepted with one
       // digit here, though the encoder writes it with two.
       const int a = AlarmIndex(4, 2);
       EXPECT_EQ(Options().alarmType[a], ALARM_RL);
       EXPECT_EQ(Options().alarmSetpoint[a], 150.0);
       EXPECT_EQ(Options().alarmRelayKind[a], RELAY_E);
       EXPECT_EQ(Options().alarmRelayNumber[a], 7);
     }},
    {"AlarmRateHigh",
     [] { Ranges().spanDecimals[4] = 1; },
     "SA04,2,ON,RH,1500,ON,S12", 0,
     [] {
       // RH and RL differ in the second letter alone, so one letter is not enough to choose the
       // type. The relay number has both digits here.
       const int a = AlarmIndex(4, 2);
       EXPECT_EQ(Options().alarmType[a], ALARM_RH);
       EXPECT_EQ(Options().alarmRelayKind[a], RELAY_S);
       EXPECT_EQ(Options().alarmRelayNumber[a], 12);
     }},
    {"AlarmDeltaLowOnScaledChannel",
     [] {
       // With scaling on, the setpoint takes the two scale decimals, giving -2.5. The span's zero
       // decimals would leave it at -250.
       Ranges().scaleOn[4] = 1;
       Ranges().scaleDecimals[4] = 2;
       Ranges().spanDecimals[4] = 0;
     },
     "SA04,6,ON,dL,-250,ON,I1", 0,
     [] {
       const int a = AlarmIndex(4, 6);
       EXPECT_EQ(Options().alarmType[a], ALARM_DL);
       EXPECT_EQ(Options().alarmSetpoint[a], -2.5);
       EXPECT_EQ(Options().alarmRelayKind[a], RELAY_I);
     }},
    {"AlarmRelayOffDropsTheRelay",
     [] {
       Options().alarmRelayKind[AlarmIndex(4, 1)] = RELAY_S;
       Options().alarmRelayNumber[AlarmIndex(4, 1)] = 9;
     },
     "SA04,1,ON,H,100,OFF", 0,
     [] {
       // Switching the relay off clears the kind and leaves the old number 9 in place. The kind is
       // what decides whether there is a relay.
       const int a = AlarmIndex(4, 1);
       EXPECT_EQ(Options().alarmType[a], ALARM_H);
       EXPECT_EQ(Options().alarmRelayKind[a], RELAY_NONE);
       EXPECT_EQ(Options().alarmRelayNumber[a], 9);
     }},
    {"AlarmUnknownRelayLetterIsNoRelay", Nothing, "SA04,1,ON,H,100,ON,X3", 0,
     [] { EXPECT_EQ(Options().alarmRelayKind[AlarmIndex(4, 1)], RELAY_NONE); }},
    {"AlarmOff",
     [] { Options().alarmType[AlarmIndex(40, 3)] = ALARM_H; },
     "SA40,3,OFF", 0, [] { EXPECT_EQ(Options().alarmType[AlarmIndex(40, 3)], ALARM_OFF); }},
    {"AlarmOfComputationChannelUsesItsDecimals",
     [] { Computation().decimals[5] = 3; },
     "SA35,1,ON,L,-1500,OFF", 0,
     [] { EXPECT_EQ(Options().alarmSetpoint[AlarmIndex(35, 1)], -1.5); }},

    {"System", Nothing, "SSLOGGING,PRINT,FIX", 0,
     [] {
       // Each word must reach its own field: LOGGING, PRINT and FIX all store 1.
       EXPECT_EQ(generalSettings.recordingMode, 1);
       EXPECT_EQ(generalSettings.printMode, 1);
       EXPECT_EQ(generalSettings.fixMode, 1);
     }},
    {"SystemOtherWords",
     [] { generalSettings.recordingMode = 1; },
     "SSTREND,CHANGE,AUTO", 0,
     [] {
       // TREND and AUTO store 0 and CHANGE stores 2. Recording mode starts at 1, so the 0 proves
       // that the line wrote it.
       EXPECT_EQ(generalSettings.recordingMode, 0);
       EXPECT_EQ(generalSettings.printMode, 2);
       EXPECT_EQ(generalSettings.fixMode, 0);
     }},
    {"IntervalShortForm",
     [] { generalSettings.intervalLongForm = 1; },
     "SI10min", 0,
     [] {
       // A line without commas is the short form. It has to reset the long-form flag left by an
       // earlier line, or the setting would be encoded with all its periods.
       EXPECT_EQ(generalSettings.intervalLongForm, 0);
       EXPECT_STREQ(generalSettings.intervalPeriods[0], "10min");
     }},
    {"IntervalShortFormNineCharacters", Nothing, "SI1h   XY", 0,
     [] {
       // Of the seven characters after SI the first five are kept, blanks included, and XY is
       // dropped.
       EXPECT_EQ(generalSettings.intervalLongForm, 0);
       EXPECT_STREQ(generalSettings.intervalPeriods[0], "1h   ");
     }},
    {"IntervalLongFormStartOn", Nothing, "SI10min,1h,12h,ON,96/05/01,12:30:00", 0,
     [] {
       // The commas make this the long form: three periods, the start switch, then date and time.
       const GeneralSettings& g = generalSettings;
       EXPECT_EQ(g.intervalLongForm, 1);
       EXPECT_STREQ(g.intervalPeriods[0], "10min");
       EXPECT_STREQ(g.intervalPeriods[1], "1h");
       EXPECT_STREQ(g.intervalPeriods[2], "12h");
       EXPECT_EQ(g.intervalStartOn, 1);
       EXPECT_STREQ(g.intervalStartDate, "96/05/01");
       EXPECT_STREQ(g.intervalStartTime, "12:30:00");
     }},
    {"IntervalLongFormStartOff",
     [] { generalSettings.intervalStartOn = 1; },
     "SI10min,1h,12h,OFF,96/05/01,12:30:00", 0,
     [] {
       // The date and time the recorder lists with OFF are kept, so the
       // line goes back to the recorder as it came.
       EXPECT_EQ(generalSettings.intervalStartOn, 0);
       EXPECT_STREQ(generalSettings.intervalStartDate, "96/05/01");
       EXPECT_STREQ(generalSettings.intervalStartTime, "12:30:00");
     }},
    {"IntervalLongFormStartOffWithoutDateKeepsTheOldOne",
     [] {
       // Known old values, so that keeping them can be told from clearing them.
       std::strcpy(generalSettings.intervalStartDate, "01/02/03");
       std::strcpy(generalSettings.intervalStartTime, "04:05:06");
     },
     "SI10min,1h,12h,OFF", 0,
     [] {
       // The line ends at OFF. Fields that are not there leave the stored date and time alone;
       // only the switch changes.
       EXPECT_EQ(generalSettings.intervalStartOn, 0);
       EXPECT_STREQ(generalSettings.intervalStartDate, "01/02/03");
       EXPECT_STREQ(generalSettings.intervalStartTime, "04:05:06");
     }},

    {"PartialOnSetsThePartialOption",
     [] { Ranges().spanDecimals[3] = 1; },
     "SP03,ON,40,255", 0,
     [] {
       // ON also raises the global partial option. The limit follows the channel's decimals, 255
       // to 25.5, while the position 40 is a plain integer.
       EXPECT_EQ(commConfig.partialOption, 1);
       EXPECT_EQ(Options().partialOn[3], 1);
       EXPECT_EQ(Options().partialPosition[3], 40);
       EXPECT_EQ(Options().partialLimit[3], 25.5);
     }},
    {"PartialOff",
     [] { Options().partialOn[3] = 1; },
     "SP03,OFF", 0,
     [] {
       EXPECT_EQ(Options().partialOn[3], 0);
       // OFF clears the channel's switch without raising the option.
       EXPECT_EQ(commConfig.partialOption, 0);
     }},
    {"MemoryWriteOffAfterOn",
     [] { ParseSettingLine("WC07,ON", 0); },
     "WC07,OFF", 0, [] { EXPECT_EQ(Options().memoryWrite[7], 0); }},
    {"MemoryWriteOn", Nothing, "WC07,ON", 0, [] { EXPECT_EQ(Options().memoryWrite[7], 1); }},
    {"MovingAverageAndInterpolation",
     [] { ParseSettingLine("SV02,ON", 0); },
     "SB02,ON", 0,
     [] {
       // The two settings share a channel but not a field, so the SB line must leave the SV result
       // standing.
       EXPECT_EQ(Options().movingAverage[2], 1);
       EXPECT_EQ(Options().interpolation[2], 1);
     }},
    {"PrintFormatTwoFields",
     [] { Options().printFormatValue[9] = 5; },
     "SF09,ON,OFF", 0,
     [] {
       EXPECT_EQ(Options().printFormatFirst[9], 1);
       EXPECT_EQ(Options().printFormatSecond[9], 0);
       // A line with two fields resets the third value; the 5 from before must not survive, or the
       // encoder would write a third field again.
       EXPECT_EQ(Options().printFormatValue[9], 0);
     }},
    {"PrintFormatThreeFields", Nothing, "SF09,OFF,ON,3", 0,
     [] {
       EXPECT_EQ(Options().printFormatFirst[9], 0);
       EXPECT_EQ(Options().printFormatSecond[9], 1);
       EXPECT_EQ(Options().printFormatValue[9], 3);
     }},
    {"Zone", Nothing, "SZ12,10,90", 0,
     [] {
       // Zone limits are whole numbers, not adjusted by the channel's decimals.
       EXPECT_EQ(Options().zoneLeft[12], 10);
       EXPECT_EQ(Options().zoneRight[12], 90);
     }},
    {"ChartSpeeds",
     [] { ParseSettingLine("SC25", 0); },
     "SE600,1h", 0,
     [] {
       // The two speed lines store into separate fields, so the second leaves the 25 in place.
       EXPECT_EQ(generalSettings.chartSpeed, 25);
       EXPECT_EQ(generalSettings.chartSpeed2, 600);
       EXPECT_STREQ(generalSettings.chartSpeed2Period, "1h");
     }},

    {"ComputationOn", Nothing, "SO31,ON,CH01+CH02,-1000,1000,1,degC", 1,
     [] {
       // The line also marks computation as present, without which the encoder writes no SO or SK
       // lines. Channel 31 is index 1, and the decimal count behind the span turns -1000 into
       // -100.0.
       EXPECT_EQ(generalSettings.computationPresent, 1);
       EXPECT_EQ(Computation().computationOn[1], 1);
       EXPECT_STREQ(Computation().equation[1], "CH01+CH02");
       EXPECT_EQ(Computation().spanLeft[1], -100.0);
       EXPECT_EQ(Computation().decimals[1], 1);
       EXPECT_STREQ(Computation().unit[1], "degC");
       EXPECT_EQ(Computation().changed[1], 1);
     }},
    {"ComputationOff",
     [] { Computation().computationOn[30] = 1; },
     "SO60,OFF", 0, [] { EXPECT_EQ(Computation().computationOn[30], 0); }},
    {"Constant", Nothing, "SK05,1.2346E+05", 1,
     [] {
       // Constants are read as floating-point text, with no decimals applied. A constant of 123456
       // is encoded as 1.2346E+05 and therefore comes back as 123460.
       EXPECT_EQ(Computation().constant[5], 123460.0);
       EXPECT_EQ(Computation().constantChanged[5], 1);
     }},
    {"UserTableJunctionFirst", Nothing, "UL1,ON,INT-\xE1" "C,200mV,2,mm", 1,
     [] {
       // The junction and the range may come in either order, so each field has to be recognised
       // by its content; here the junction is first. 200mV is range code 4.
       EXPECT_EQ(generalSettings.userTablesPresent, 1);
       EXPECT_EQ(Tables().tableOn[0], 1);
       EXPECT_EQ(Tables().junctionKind[0], JUNCTION_INTERNAL_C);
       EXPECT_EQ(Tables().inputRange[0], 4);
       EXPECT_EQ(Tables().decimals[0], 2);
       EXPECT_STREQ(Tables().unit[0], "mm");
       EXPECT_EQ(Tables().changed[0], 1);
     }},
    {"UserTableRangeFirst", Nothing, "UL2,ON,50V,EXT,1,kg", 0,
     [] {
       // The same fields with the range first: 50V is code 8, stored in element 1 for UL2.
       EXPECT_EQ(Tables().junctionKind[1], JUNCTION_EXTERNAL);
       EXPECT_EQ(Tables().inputRange[1], 8);
       EXPECT_EQ(Tables().decimals[1], 1);
     }},
    {"UserTableEmptyUnitClearsTheUnit",
     [] { ParseSettingLine("UL1,ON,20mV,EXT,1,kg", 0); },
     "UL1,ON,20mV,EXT,1,", 0, [] { EXPECT_STREQ(Tables().unit[0], ""); }},
    {"UserTableLineEndingBeforeTheUnitKeepsIt",
     [] { ParseSettingLine("UL1,ON,20mV,EXT,1,kg", 0); },
     "UL1,ON,20mV,EXT,2", 0,
     [] {
       // A line that ends before the unit keeps the old one, whereas a comma followed by nothing,
       // as in the case before, clears it. The decimals were present and change.
       EXPECT_EQ(Tables().decimals[0], 2);
       EXPECT_STREQ(Tables().unit[0], "kg");
     }},
    {"UserTableOff",
     [] { Tables().tableOn[2] = 1; },
     "UL3,OFF", 1,
     [] {
       // Switching a table off is a change too, so the flag is set like for any other line.
       EXPECT_EQ(Tables().tableOn[2], 0);
       EXPECT_EQ(Tables().changed[2], 1);
     }},
    {"TablePointAsWireIntegers",
     [] {
       // The table's range and decimals must be known before its points are read, because the DT
       // line does not carry them.
       Tables().inputRange[0] = 2;  // 20mV: 3 decimals
       Tables().decimals[0] = 1;
     },
     "DT1,33,-20000,-1234", 0,
     [] {
       // Point 33 is element 32. The input is divided by 1000 for the range's three decimals, the
       // output by 10 for the table's one: -20000 is -20.0 and -1234 is -123.4.
       EXPECT_EQ(recorderSettings.userTablePoints->pointPresent[0][32], 1);
       EXPECT_EQ(recorderSettings.userTablePoints->pointInput[0][32], -20.0);
       EXPECT_EQ(recorderSettings.userTablePoints->pointOutput[0][32], -123.4);
     }},
    {"TablePointAsValues",
     [] {
       Tables().inputRange[0] = 2;
       Tables().decimals[0] = 1;
     },
     "DT1,1,-20.000,-123.4", 0,
     [] {
       // A decimal point marks a number that is already a value. Dividing it as well would turn
       // -20.000 into -0.02.
       EXPECT_EQ(recorderSettings.userTablePoints->pointInput[0][0], -20.0);
       EXPECT_EQ(recorderSettings.userTablePoints->pointOutput[0][0], -123.4);
     }},

    {"Title", Nothing, "SGTITLE,FURNACE 3", 0,
     [] {
       // The flag is what lets the encoder write the title in only-changed mode.
       EXPECT_STREQ(recorderSettings.messageTexts->title, "FURNACE 3");
       EXPECT_EQ(recorderSettings.messageTexts->titleSupplied, 1);  // also from the recorder
     }},
    {"MessageTexts",
     [] {
       // Three kinds of message share one array of flags, so lines of each kind are read before
       // the checks.
       ParseSettingLine("SGPANEL,PANEL TEXT", 1);
       ParseSettingLine("SGCONT-1,FIRST", 1);
     },
     "SGALM-5,LAST ALARM", 1,
     [] {
       const MessageTexts& m = *recorderSettings.messageTexts;
       EXPECT_STREQ(m.panelMessage, "PANEL TEXT");
       EXPECT_STREQ(m.messages[0], "FIRST");
       EXPECT_STREQ(m.alarmMessages[4], "LAST ALARM");
       // The panel message has flag 0, CONT-1 flag 1 and ALM-5 flag 10. Flag 5 belongs to CONT-5,
       // which no line named, so it must stay clear.
       EXPECT_EQ(m.changed[0], 1);
       EXPECT_EQ(m.changed[1], 1);
       EXPECT_EQ(m.changed[10], 1);
       EXPECT_EQ(m.changed[5], 0);
     }},
    {"Header", Nothing, "SH5,LINE FIVE", 1,
     [] {
       // Header lines count from 1 and the array from 0.
       EXPECT_STREQ(recorderSettings.headerTexts->headers[4], "LINE FIVE");
       EXPECT_EQ(recorderSettings.headerTexts->changed[4], 1);
     }},
    {"Tag", Nothing, "ST60,TANK", 0, [] { EXPECT_STREQ(Options().tag[60], "TANK"); }},
    {"ShorterTextReplacesLongerOne",
     [] { ParseSettingLine("ST01,ABCDEFG", 0); },
     "ST01,XY", 0, [] { EXPECT_STREQ(Options().tag[1], "XY"); }},
    {"EmptyTextClearsTheField",
     [] { ParseSettingLine("SH1,OLD HEADER", 0); },
     "SH1,", 0, [] { EXPECT_STREQ(recorderSettings.headerTexts->headers[0], ""); }},
    {"CarriageReturnEndsTheLine", Nothing, "ST02,AB\r\n", 0, [] { EXPECT_STREQ(Options().tag[2], "AB"); }},

    // Over-long fields are cut at the field's size.
    {"LongTitle", Nothing, "SGTITLE,0123456789012345678901234567890123456789", 0,
     [] { EXPECT_STREQ(recorderSettings.messageTexts->title, "01234567890123456789012345678901"); }},
    {"LongMessage", Nothing, "SGCONT-2,0123456789ABCDEFGHIJ", 0,
     [] { EXPECT_STREQ(recorderSettings.messageTexts->messages[1], "0123456789ABCDEF"); }},
    {"LongHeader", Nothing,
     "SH2,0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789", 0,
     [] {
       // Exactly 80 characters are kept; the rest of the line is dropped and does not run into the
       // next header.
       EXPECT_STREQ(recorderSettings.headerTexts->headers[1],
                    "01234567890123456789012345678901234567890123456789012345678901234567890123456789");
     }},
    {"LongTag", Nothing, "ST03,ABCDEFGHIJKL", 0, [] { EXPECT_STREQ(Options().tag[3], "ABCDEFG"); }},
    {"LongScaleUnit", Nothing, "SR07,SCALE,VOLT,2V,-15000,15000,0,1000,1,ABCDEFGHIJ", 0,
     [] { EXPECT_STREQ(Ranges().scaleUnit[7], "ABCDEF"); }},
    {"LongEquationAndUnit", Nothing,
     "SO32,ON,CH01+CH02+CH03+CH04+CH05+CH06+CH07+CH08+CH09,0,1000,1,ABCDEFGHIJ", 0,
     [] {
       // The equation is cut after 36 characters, in the middle of a channel name. The cut must
       // not shift what follows: the unit is still found behind the full-length field and then cut
       // to 6 itself.
       EXPECT_STREQ(Computation().equation[2], "CH01+CH02+CH03+CH04+CH05+CH06+CH07+C");
       EXPECT_STREQ(Computation().unit[2], "ABCDEF");
     }},
    {"LongTableUnit", Nothing, "UL1,ON,20mV,EXT,1,ABCDEFGHIJKL", 0,
     [] { EXPECT_STREQ(Tables().unit[0], "ABCDEFGH"); }},
    {"LongPeriod", Nothing, "SE600,ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0,
     [] { EXPECT_STREQ(generalSettings.chartSpeed2Period, "ABCDEFGHIJKLMNOPQRST"); }},
};

// Uses the row's name instead of its index, so a failing line can be run alone by that name.
INSTANTIATE_TEST_SUITE_P(Lines, ParseLineTable, ::testing::ValuesIn(LINE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines whose numbers lie outside the model, or that name no line kind, must
// leave every block as it was.
class ParseLineRejected : public SettingsModelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ParseLineRejected, LeavesTheModelUnchanged) {
  // Nonzero contents, so that a line that wrongly cleared these fields would show up in the
  // comparison.
  Ranges().rangeCode[1] = 12;
  Tables().decimals[0] = 2;
  const ModelSnapshot before = ModelSnapshot::Take();
  // The count lives in generalSettings, outside the seven blocks of the snapshot, so it is
  // compared separately.
  const int16_t channelCount = generalSettings.channelCount;
  // With 1 as the changed value, a flag that was set wrongly also differs from the cleared model
  // and fails the comparison.
  ParseSettingLine(GetParam(), 1);
  EXPECT_TRUE(ModelSnapshot::Take() == before) << GetParam();
  EXPECT_EQ(generalSettings.channelCount, channelCount) << GetParam();
}

// The lines step just outside the limits on either side: ranges take channels 1 to 30, channel
// options 1 to 60, SO 31 to 60, constants 1 to 30, tables 1 to 3, points 1 to 33, and messages and
// headers 1 to 5. "Sr05" shows that the command letters, unlike range names, must be in capitals.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, ParseLineRejected,
    ::testing::Values("SR00,SKIP", "SR31,VOLT,2V,0,100", "SR-1,SKIP", "SA00,1,OFF", "SA61,1,OFF", "SA04,0,OFF",
                      "SA04,7,ON,H,100,OFF", "WC61,ON", "SV00,ON", "SB99,ON", "SF61,ON,ON", "ST61,TAG",
                      "SZ61,1,2", "SP61,ON,50,10", "SO30,ON,CH01,0,100,1,X", "SO61,OFF", "SK00,1.0", "SK31,1.0",
                      "UL0,OFF", "UL4,ON,20mV,EXT,1,X", "DT0,1,1,1", "DT4,1,1,1", "DT1,0,1,1", "DT1,34,1,1",
                      "SGCONT-0,TEXT", "SGCONT-6,TEXT", "SGALM-9,TEXT", "SH0,TEXT", "SH6,TEXT", "SGXYZ,TEXT",
                      // no line kind
                      "", "S", "S1", "Sr05,SKIP", "XQ05", "KK01,1.0", "RR05,SKIP", "SX01", "\xFF\xFE"));

// A reference channel or table digit that would reach outside
// the model stops the line at that field: the range and spans stay as they
// were.
TEST_F(SettingsModelTest, OutOfRangeReferencesStopTheLine) {
  for (const char* line : {"SR02,DELTA,99,-1000,1000", "SR02,RRJC,00,-1000,1000", "SR02,UL,UL7,-500,500"}) {
    // Restores a known state in every round: 60mV is code 3 with two decimals, so -6000 is stored
    // as -60.0.
    ParseSettingLine("SR02,VOLT,60mV,-6000,6000", 0);
    ParseSettingLine(line, 0);
    SCOPED_TRACE(line);
    // The input type stands ahead of the failing field and is not compared here; what follows that
    // field must be as the VOLT line left it.
    EXPECT_EQ(Ranges().rangeCode[2], 3);
    EXPECT_EQ(Ranges().spanDecimals[2], 2);
    EXPECT_EQ(Ranges().spanLeft[2], -60.0);
    EXPECT_EQ(Ranges().scaleDecimals[2], 0);
    EXPECT_STREQ(Ranges().scaleUnit[2], "");
  }
}

TEST_F(SettingsModelTest, RejectedDecimalCountKeepsTheFieldsThatDependOnIt) {
  // Gives the channel valid values to fall back on before the faulty line arrives.
  ParseSettingLine("SO31,ON,CH01,-1000,1000,1,degC", 0);
  ParseSettingLine("SO31,ON,CH02,-5,5,12,K", 0);
  EXPECT_STREQ(Computation().equation[1], "CH02");  // read before the decimal count
  // A count of 12 is refused. The span -5 to 5 has no meaning without it, so the old -100.0 stays,
  // and the unit K behind it is not taken either.
  EXPECT_EQ(Computation().decimals[1], 1);
  EXPECT_EQ(Computation().spanLeft[1], -100.0);
  EXPECT_STREQ(Computation().unit[1], "degC");

  // The same rule for scaled ranges: with 4000 decimals refused, the scale limits and unit keep
  // their cleared values.
  ParseSettingLine("SR02,SCALE,VOLT,2V,-1000,1000,0,1000,4000,kPa", 0);
  EXPECT_EQ(Ranges().scaleDecimals[2], 0);
  EXPECT_EQ(Ranges().scaleRight[2], 0.0);
  EXPECT_STREQ(Ranges().scaleUnit[2], "");
}

TEST_F(SettingsModelTest, NothingHappensWithoutAModel) {
  ReleaseSettingsModel();
  ParseSettingLine("SR05,SKIP", 1);  // must not touch the released blocks
  // The line is ignored as a whole, so even the channel count, which needs no block, does not rise
  // to 5.
  EXPECT_EQ(generalSettings.channelCount, 0);
  // The blocks are global and outlive this test, so they are put back for the tests that follow.
  ASSERT_EQ(AllocateSettingsModel(), 0);
}

TEST_F(SettingsModelTest, VeryLongLinesStayInsideTheModel) {
  const std::string tail(5000, 'A');
  // The long tail lands in a last text field for some heads and in an early field, such as an
  // equation or an alarm type, for others.
  for (const char* head : {"SGTITLE,", "SGPANEL,", "SH1,", "ST01,", "SO31,ON,", "SR01,SCALE,VOLT,2V,0,1,0,1,1,",
                           "UL1,ON,", "SI", "SE1,", "SS", "SA01,1,ON,"}) {
    // The joined string is a temporary that lives until the call returns, so the pointer stays
    // valid while the line is parsed.
    ParseSettingLine((head + tail).c_str(), 1);
  }
  // The lengths are the full capacity of each text, and finding them at all shows that the
  // terminating zero is in place.
  EXPECT_EQ(std::strlen(recorderSettings.messageTexts->title), 32u);
  EXPECT_EQ(std::strlen(recorderSettings.headerTexts->headers[0]), 80u);
  EXPECT_EQ(std::strlen(Options().tag[1]), 7u);
  EXPECT_EQ(std::strlen(Computation().equation[1]), 36u);
  EXPECT_EQ(std::strlen(generalSettings.chartSpeed2Period), 20u);
}

}  // namespace
