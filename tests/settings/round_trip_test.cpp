// A model filled from a complete recorder listing, written to a setting file
// in full mode and read back into a fresh model, is the same model.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fmt/format_engine.h"
#include "model_fixture.h"
#include "settings/encoder.h"
#include "settings/parser.h"
#include "sim/recorder.h"
#include "tests/support/temp_dir.h"

namespace {

// What a recorder with 8 channels, computation channels and user tables
// lists: the computation list first, then the main list, in the recorder's
// order (junction before input range in the UL line).
const char* const LISTING[] = {
    "SO31,ON,CH01+CH02,-1000,1000,1,degC",
    "SA31,1,ON,H,900,ON,I01",
    "SA31,2,ON,dH,50,OFF",
    "SA31,3,OFF",
    "WC31,ON",
    "SB31,OFF",
    "SF31,ON,ON",
    "ST31,SUM",
    "SZ31,0,100",
    "SP31,ON,50,500",
    "SO32,ON,K01*CH03,0,30000,3,V",
    "SA32,1,ON,L,1500,ON,E60",
    "SO33,OFF",
    "SK01,1234.5",
    "SK02,1.0E-03",
    "SK03,0",
    "SK04,-2.5000",
    "SK30,1.5E+05",
    "SC25",
    "SE600,1h",
    "SSLOGGING,PRINT,FIX",
    "SGTITLE,FURNACE 3                       ",
    "SGPANEL,PANEL           ",
    "SGCONT-1,START",
    "SGALM-2,HOT",
    "SH1,BATCH 17",
    "SH5,END",
    "SI10min,1h,12h,ON,96/05/01,12:30:00",
    "UL1,ON,INT-\xE1" "C,20mV,2,mm",
    "DT1,1,-20000,-1000",
    "DT1,33,20000,1000",
    "UL2,ON,EXT,50V,1,kg",
    "DT2,5,-50,7",
    "UL3,OFF",
    "SR01,TC,TYPE-K,-2000,13700",
    "SA01,1,ON,H,12000,ON,E07",
    "SA01,2,ON,L,-500,OFF",
    "SA01,6,ON,RH,100,ON,S12",
    "WC01,ON",
    "SV01,ON",
    "SB01,OFF",
    "SF01,ON,OFF,3",
    "ST01,KILN",
    "SZ01,0,50",
    "SP01,ON,30,1000",
    "SR02,DELTA,01,-1000,1000",
    "SA02,1,ON,dL,-20,OFF",
    "SR03,SCALE,VOLT,2V,-15000,15000,0,1000,1,kPa",
    "SA03,1,ON,RL,500,ON,S12",
    "SP03,OFF",
    "SR04,UL,UL1,-500,500",
    "SR05,DI,CONTACT",
    "WC05,ON",
    "SR06,SKIP",
    "SR07,RRJC,01,0,5000",
    "SR08,RTD,Pt100:1,-2000,6000",
    "ST08,OUTLET",
    "SZ08,50,100",
};

struct Model {
  ModelSnapshot blocks;
  GeneralSettings general;
  int16_t partialOption;
};

// The changed flags say where a value came from (0 recorder, 1 file), so
// they are the one thing the two models do not share.
Model TakeWithoutChangedFlags() {
  Model m{ModelSnapshot::Take(), generalSettings, commConfig.partialOption};
  std::memset(m.blocks.ranges.changed, 0, sizeof m.blocks.ranges.changed);
  std::memset(m.blocks.computation.changed, 0, sizeof m.blocks.computation.changed);
  std::memset(m.blocks.computation.constantChanged, 0, sizeof m.blocks.computation.constantChanged);
  std::memset(m.blocks.messages.changed, 0, sizeof m.blocks.messages.changed);
  std::memset(m.blocks.headers.changed, 0, sizeof m.blocks.headers.changed);
  std::memset(m.blocks.tables.changed, 0, sizeof m.blocks.tables.changed);
  return m;
}

// Encodes the model in full mode into a setting file and gives its lines,
// "EN" included.
std::vector<std::string> EncodeToFileLines(const char* name) {
  onlyChangedMode = 0;
  const int16_t handle = FileOpen(name, FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_TEXT);
  EXPECT_GE(handle, 3);
  EXPECT_EQ(EncodeSettings(1, handle), 0);
  FileClose(handle);
  std::ifstream in(name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

template <class T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST_F(SettingsModelTest, RecorderListingWrittenToAFileAndReadBackIsTheSameModel) {
  qmtest::WorkDir scratch;
  ASSERT_TRUE(scratch.Ok());
  for (const char* line : LISTING) ParseSettingLine(line, 0);
  const Model fromRecorder = TakeWithoutChangedFlags();
  ASSERT_EQ(generalSettings.channelCount, 8);
  ASSERT_EQ(commConfig.partialOption, 1);

  onlyChangedMode = 0;
  const int16_t handle = FileOpen("ROUND.RNG", FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_TEXT);
  ASSERT_GE(handle, 3);
  ASSERT_EQ(EncodeSettings(1, handle), 0);
  FileClose(handle);

  // A fresh model, as reading a setting file for editing starts.
  qmtest::ClearSettingsModel();
  generalSettings.channelCount = 1;
  std::ifstream in("ROUND.RNG", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t lines = 0;
  for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2, ++lines) {
    const std::string line = bytes.substr(start, end - start);
    if (line == "EN") break;
    ParseSettingLine(line.c_str(), 1);
  }
  EXPECT_GT(lines, 300u);
  const Model fromFile = TakeWithoutChangedFlags();

  EXPECT_TRUE(SameBytes(fromFile.blocks.ranges, fromRecorder.blocks.ranges));
  EXPECT_TRUE(SameBytes(fromFile.blocks.options, fromRecorder.blocks.options));
  EXPECT_TRUE(SameBytes(fromFile.blocks.computation, fromRecorder.blocks.computation));
  EXPECT_TRUE(SameBytes(fromFile.blocks.messages, fromRecorder.blocks.messages));
  EXPECT_TRUE(SameBytes(fromFile.blocks.headers, fromRecorder.blocks.headers));
  EXPECT_TRUE(SameBytes(fromFile.blocks.tables, fromRecorder.blocks.tables));
  EXPECT_TRUE(SameBytes(fromFile.blocks.points, fromRecorder.blocks.points));
  EXPECT_TRUE(SameBytes(fromFile.general, fromRecorder.general));
  EXPECT_EQ(fromFile.partialOption, fromRecorder.partialOption);

  // Spot checks that say which field differs when the byte checks above fail.
  const ChannelRanges& r = *recorderSettings.channelRanges;
  EXPECT_EQ(r.rangeCode[2], 12);
  EXPECT_EQ(r.spanLeft[2], -100.0);
  EXPECT_EQ(r.scaleRight[3], 100.0);
  EXPECT_EQ(r.rangeCode[4], 43 - 1);
  EXPECT_EQ(recorderSettings.userTables->inputRange[0], 2);
  EXPECT_EQ(recorderSettings.userTables->junctionKind[0], JUNCTION_INTERNAL_C);
  EXPECT_EQ(recorderSettings.userTablePoints->pointInput[0][32], 20.0);
  EXPECT_EQ(recorderSettings.computationChannels->constant[30], 150000.0);
  EXPECT_STREQ(recorderSettings.messageTexts->title, "FURNACE 3                       ");
  // Every flagged item of the file came from a file.
  EXPECT_EQ(r.changed[8], 1);
  EXPECT_EQ(recorderSettings.computationChannels->constantChanged[30], 1);
}

// The emulator's own listing (computation list first, as the download asks
// for it), through the model and a setting file: the recorder takes every
// line of the file, and lists the same model again.
TEST_F(SettingsModelTest, EmulatorTakesEveryLineOfAWrittenFile) {
  qmtest::WorkDir scratch;
  ASSERT_TRUE(scratch.Ok());
  sim::RecorderConfig config;
  config.channels = 10;
  config.computation = true;
  sim::Recorder first(config);
  for (const std::string& line : first.Listing(31, 60)) ParseSettingLine(line.c_str(), 0);
  for (const std::string& line : first.Listing(1, 10)) ParseSettingLine(line.c_str(), 0);
  ASSERT_EQ(generalSettings.channelCount, 10);
  const Model listed = TakeWithoutChangedFlags();

  std::string file;
  for (const std::string& line : EncodeToFileLines("EMU.RNG")) file += line + "\n";
  sim::Recorder second(config);
  std::string error;
  EXPECT_TRUE(second.LoadSettings(file, error)) << error;

  qmtest::ClearSettingsModel();
  for (const std::string& line : second.Listing(31, 60)) ParseSettingLine(line.c_str(), 0);
  for (const std::string& line : second.Listing(1, 10)) ParseSettingLine(line.c_str(), 0);
  const Model relisted = TakeWithoutChangedFlags();
  EXPECT_TRUE(SameBytes(relisted.blocks, listed.blocks));
  EXPECT_TRUE(SameBytes(relisted.general, listed.general));
}

}  // namespace
