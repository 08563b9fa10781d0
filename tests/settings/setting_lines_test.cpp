// The table of settings lines: which kind a line is, a second model filled
// beside the program's, the round trip of each kind through the encoder and
// the parser, the items a line stores with their names, and the encoder's
// sink of lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "link/comm_config.h"
#include "model_fixture.h"
#include "settings/encoder.h"
#include "settings/parser.h"
#include "settings/setting_lines.h"

namespace {

using Lines = std::vector<std::string>;
using settings::ItemPlace;
using settings::ModelStorage;
using settings::SettingItem;

// Takes every line, and notes how many flagged items were counted when
// each came; refuses the line numbered refuseAt (from 1) when set.
class LineCapture final : public settings::SettingLineSink {
 public:
  explicit LineCapture(const double* counted = nullptr, size_t refuseAt = 0) : counted_(counted), refuseAt_(refuseAt) {}
  bool Take(const char* line) override {
    lines.emplace_back(line);
    if (counted_ != nullptr) countedAt.push_back(*counted_);
    return lines.size() != refuseAt_;
  }
  Lines lines;
  std::vector<double> countedAt;

 private:
  const double* counted_;
  size_t refuseAt_;
};

void Parse(const SettingsModel& model, const Lines& lines, int16_t changedValue) {
  for (const std::string& line : lines) ParseSettingLine(model, line.c_str(), changedValue);
}

Lines Encode(const SettingsModel& model) {
  LineCapture sink;
  double counted = 0;
  EXPECT_TRUE(settings::EncodeSettingLines(model, {true, false}, sink, counted));
  return sink.lines;
}

// The model's bytes, its changed flags and the title's supplied mark left
// out: they say where values came from, not what they are.
std::string Values(const SettingsModel& model) {
  const RecorderSettings& b = *model.blocks;
  ComputationChannels computation = *b.computationChannels;
  ChannelRanges ranges = *b.channelRanges;
  MessageTexts messages = *b.messageTexts;
  HeaderTexts headers = *b.headerTexts;
  UserTables tables = *b.userTables;
  std::memset(computation.changed, 0, sizeof computation.changed);
  std::memset(computation.constantChanged, 0, sizeof computation.constantChanged);
  std::memset(ranges.changed, 0, sizeof ranges.changed);
  std::memset(messages.changed, 0, sizeof messages.changed);
  messages.titleSupplied = 0;
  std::memset(headers.changed, 0, sizeof headers.changed);
  std::memset(tables.changed, 0, sizeof tables.changed);
  std::string bytes;
  auto add = [&bytes](const auto& block) { bytes.append(reinterpret_cast<const char*>(&block), sizeof block); };
  add(computation);
  add(ranges);
  add(*b.channelOptions);
  add(messages);
  add(headers);
  add(*b.userTablePoints);
  add(tables);
  add(*model.general);
  add(*model.partialOption);
  return bytes;
}

TEST(SettingLineKinds, EachLineIsChosenByItsLetters) {
  for (const char* line : {"SA01,1,OFF", "SB01,ON", "SC25", "WC01,ON", "SE600,1h", "SF01,ON,OFF", "SGTITLE,X", "SH1,X",
                           "SI10min", "SK01,1.5", "UL1,OFF", "SO31,OFF", "SP01,OFF", "SR01,SKIP", "SSTREND,NONE,AUTO",
                           "ST01,TAG", "DT1,1,0,0", "SV01,ON", "SZ01,0,100"}) {
    const settings::LineKind* kind = settings::FindLineKind(line[0], line[1]);
    ASSERT_NE(kind, nullptr) << line;
    EXPECT_EQ(std::string(kind->keyword), std::string(line, 2)) << line;
  }
  // No settings lines: the list end, other commands, a lower-case keyword,
  // and letters a row holds only with another first letter.
  for (const char* line : {"EN", "LD1,30", "sc25", "XK01,1.5", "XR01,SKIP", "XS", "", "S"})
    EXPECT_EQ(settings::FindLineKind(line[0], line[0] == '\0' ? '\0' : line[1]), nullptr) << line;
  // A refused command is still named by its letter's row.
  EXPECT_EQ(std::string(settings::NamingLineKind('X', 'K')->keyword), "SK");
  char text[64] = {};
  CommandErrorText("XR05,SKIP", text);
  EXPECT_STREQ(text, "Range Channel 05");
}

// A few lines per kind, listed as the recorder lists them.
struct RoundTripCase {
  const char* name;
  Lines lines;
};

const RoundTripCase ROUND_TRIPS[] = {
    {"TextsAtTheirFullLength",
     {"SGTITLE,12345678901234567890123456789012", "SGPANEL,1234567890123456", "SGCONT-5,ABCDEFGHIJKLMNOP",
      "SGALM-1,HOT", "SH3," + std::string(80, 'h'), "SR01,SKIP", "ST01,1234567", "SE1500,12345678901234567890"}},
    {"ScaledAndReferencedChannels",
     {"SR01,TC,TYPE-K,-2000,13700", "SR02,DELTA,01,-1000,1000", "SR03,SCALE,VOLT,2V,-15000,15000,0,1000,1,123456",
      "SA03,1,ON,RL,500,ON,S12", "SR04,RRJC,01,0,5000", "SR05,DI,CONTACT", "SR06,ACA,2.5Arms,0,3000"}},
    // The UL heads in the encoder's order (the recorder's order, junction
    // first, reads the same: RecorderListingWrittenToAFileAndReadBackIsTheSameModel).
    {"UserTablesAndTheirChannels",
     {"UL1,ON,20mV,INT-\xE1" "C,2,12345678", "DT1,1,-20000,-1000", "DT1,33,20000,1000", "UL2,ON,50V,EXT,1,kg",
      "DT2,5,-50,7", "UL3,OFF", "SR01,UL,UL1,-500,500", "SR02,UL,UL2,0,100"}},
    {"AlarmsAndChannelOptions",
     {"SR01,VOLT,60mV,-6000,6000", "SA01,1,ON,H,1200,ON,E07", "SA01,2,ON,dH,50,OFF", "SA01,6,ON,L,-500,ON,I01",
      "WC01,ON", "SV01,ON", "SB01,ON", "SF01,ON,OFF,3", "SZ01,10,90", "SP01,ON,30,1000"}},
    {"ComputationChannelsAndConstants",
     {"SO31,ON,CH01+CH02,-1000,1000,1,degC", "SA31,1,ON,H,900,ON,I01", "SP31,ON,50,500", "SO32,OFF",
      "SO60,ON,K01*CH03,0,30000,3,V", "SK01,1234.5", "SK02,1.0E-03", "SK03,0", "SK04,-2.5000", "SK30,1.5E+05",
      "SR01,SKIP"}},
    {"RecorderWideSettings",
     {"SC25", "SE600,1h", "SSLOGGING,CHANGE,FIX", "SI10min,1h,12h,ON,96/05/01,12:30:00", "SR01,SKIP"}},
    {"ShortIntervalForm", {"SSTREND,NONE,AUTO", "SI1h", "SR01,SKIP"}},
};

class SettingLineRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Lines parsed into a model, encoded, and parsed into another model give
// that model back, and it encodes to the same lines byte for byte.
TEST_P(SettingLineRoundTrip, EncodedAndParsedAgainGivesTheModelBack) {
  ModelStorage listed, reread;
  ASSERT_TRUE(listed.Ok() && reread.Ok());
  Parse(listed.Model(), GetParam().lines, 1);
  const Lines encoded = Encode(listed.Model());
  ASSERT_FALSE(encoded.empty());
  EXPECT_EQ(encoded.back(), "EN");
  // The file's own lines as a setting file holds them, each exactly once.
  for (const std::string& line : GetParam().lines)
    EXPECT_EQ(std::count(encoded.begin(), encoded.end(), line), 1) << line;
  Parse(reread.Model(), Lines(encoded.begin(), encoded.end() - 1), 1);
  EXPECT_TRUE(Values(reread.Model()) == Values(listed.Model()));
  EXPECT_EQ(Encode(reread.Model()), encoded);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingLineRoundTrip, ::testing::ValuesIn(ROUND_TRIPS),
                         [](const auto& info) { return std::string(info.param.name); });

class SecondModelTest : public SettingsModelTest {};

TEST_F(SecondModelTest, ParsingIntoASecondModelLeavesTheProgramsModelAsItWas) {
  ParseSettingLine("SR01,TC,TYPE-K,-2000,13700", 0);
  commConfig.partialOption = 0;
  const ModelSnapshot before = ModelSnapshot::Take();
  const std::string general = Values(ProgramSettings());

  ModelStorage second;
  ASSERT_TRUE(second.Ok());
  const SettingsModel m = second.Model();
  Parse(m, {"SR03,VOLT,2V,-15000,15000", "SP03,ON,30,1000", "UL1,OFF", "SO31,OFF", "SGTITLE,SECOND"}, 0);

  EXPECT_TRUE(ModelSnapshot::Take() == before);
  EXPECT_TRUE(Values(ProgramSettings()) == general);
  EXPECT_EQ(commConfig.partialOption, 0);
  EXPECT_EQ(m.general->channelCount, 3);
  EXPECT_EQ(*m.partialOption, 1);
  EXPECT_EQ(m.general->userTablesPresent, 1);
  EXPECT_EQ(m.general->computationPresent, 1);
  EXPECT_EQ(m.blocks->channelRanges->spanLeft[3], -1.5);
  EXPECT_EQ(m.blocks->channelOptions->partialLimit[3], 0.1);
  EXPECT_STREQ(m.blocks->messageTexts->title, "SECOND");
}

// The names and texts of what a line stores, as a comparison lists them.
TEST_F(SecondModelTest, EachLineNamesTheItemsItStores) {
  struct Case {
    const char* line;
    std::vector<std::pair<std::string, std::string>> items;  // name, text
  };
  const Case cases[] = {
      {"SR01,TC,TYPE-K,-2000,13700",
       {{"Channel 01 input", "TC TYPE-K"}, {"Channel 01 scale", "OFF"}, {"Channel 01 span", "-200.0 .. 1370.0"}}},
      {"SR03,SCALE,VOLT,2V,-15000,15000,1,1000,1,kPa",
       {{"Channel 03 input", "VOLT 2V"},
        {"Channel 03 scale", "0.1 .. 100.0, unit \"kPa\""},
        {"Channel 03 span", "-1.5000 .. 1.5000"}}},
      {"SR04,SKIP", {{"Channel 04 input", "SKIP"}}},
      {"SR05,DI,CONTACT", {{"Channel 05 input", "DI CONTACT"}, {"Channel 05 scale", "OFF"}}},
      {"SR06,DELTA,01,-1000,1000", {{"Channel 06 input", "DELTA 01"}, {"Channel 06 scale", "OFF"},
                                    {"Channel 06 span", "-100.0 .. 100.0"}}},
      {"SA01,2,ON,RL,1500,ON,E07", {{"Channel 01 alarm 2", "RL 150.0, relay E07"}}},
      {"SA01,3,ON,H,-5,OFF", {{"Channel 01 alarm 3", "H -0.5, no relay"}}},
      {"SA01,4,OFF", {{"Channel 01 alarm 4", "OFF"}}},
      {"SP01,ON,30,1000", {{"Channel 01 partial recording", "ON, position 30, limit 100.0"}}},
      {"SF01,ON,OFF,3", {{"Channel 01 print format", "ON, OFF, 3"}}},
      {"WC07,ON", {{"Channel 07 memory write", "ON"}}},
      {"SZ07,10,90", {{"Channel 07 zone", "10 .. 90"}}},
      {"ST07,TANK  A", {{"Channel 07 tag", "\"TANK  A\""}}},
      {"SK05,2.5", {{"Constant K05", "2.5000"}}},
      {"SO31,ON,CH01+CH02,-1000,1000,1,degC",
       {{"Channel 31 computation", "ON, \"CH01+CH02\""}, {"Channel 31 span", "-100.0 .. 100.0"},
        {"Channel 31 unit", "\"degC\""}}},
      {"SO32,OFF", {{"Channel 32 computation", "OFF"}}},
      {"UL2,ON,EXT,50V,1,kg", {{"User table 2", "ON, 50V, junction external, 1 decimals, unit \"kg\""}}},
      {"DT2,5,-50,7", {{"User table 2 point 5", "input -0.50, output 0.7"}}},
      {"SC25", {{"Chart speed", "25"}}},
      {"SE600,1h", {{"Second chart speed", "600, 1h"}}},
      {"SSLOGGING,PRINT,FIX", {{"Recording mode", "LOGGING"}, {"Print mode", "PRINT"}, {"Fix mode", "FIX"}}},
      {"SI10min,1h,12h,ON,96/05/01,12:30:00", {{"Interval", "10min, 1h, 12h, start ON 96/05/01 12:30:00"}}},
      {"SGTITLE,FURNACE", {{"Title", "\"FURNACE\""}}},
      {"SGPANEL,PANEL", {{"Panel message", "\"PANEL\""}}},
      {"SGCONT-2,START", {{"Message 2", "\"START\""}}},
      {"SGALM-5,HOT", {{"Alarm message 5", "\"HOT\""}}},
      {"SH4,BATCH", {{"Header 4", "\"BATCH\""}}},
      // No place the model holds, or no settings line: nothing.
      {"SR31,SKIP", {}},
      {"SA01,7,OFF", {}},
      {"DT4,1,0,0", {}},
      {"SGXYZ", {}},
      {"EN", {}},
  };
  for (const Case& c : cases) ParseSettingLine(c.line, 0);
  for (const Case& c : cases) {
    ItemPlace place;
    const std::span<const SettingItem> items = settings::SettingLineItems(c.line, place);
    std::vector<std::pair<std::string, std::string>> found;
    for (const SettingItem& item : items) {
      char name[settings::ITEM_TEXT_SIZE] = {};
      char text[settings::ITEM_TEXT_SIZE] = {};
      settings::SettingItemName(item, place, name);
      item.text(ProgramSettings(), place, std::span<char>(text));
      found.emplace_back(name, text);
    }
    EXPECT_EQ(found, c.items) << c.line;
  }
}

// Two models filled from one listing differ in exactly the item that was
// changed in one of them, and the item is found through the lines.
TEST_F(SecondModelTest, ComparingTwoModelsItemByItemFindsTheOneThatDiffers) {
  const Lines listing = {"SR01,TC,TYPE-K,-2000,13700", "SA01,1,ON,H,12000,ON,E07", "SR02,VOLT,2V,-15000,15000",
                         "SR03,SCALE,VOLT,2V,-15000,15000,0,1000,1,kPa", "SK05,2.5", "SO31,ON,CH01,0,100,1,V",
                         "SC25", "SGTITLE,FURNACE"};
  ModelStorage file, recorder;
  ASSERT_TRUE(file.Ok() && recorder.Ok());
  Parse(file.Model(), listing, 1);
  Parse(recorder.Model(), listing, 0);
  auto differences = [&] {
    Lines names;
    for (const std::string& line : listing) {
      ItemPlace place;
      for (const SettingItem& item : settings::SettingLineItems(line.c_str(), place)) {
        if (settings::SameSettingItem(item, place, file.Model(), recorder.Model())) continue;
        char name[settings::ITEM_TEXT_SIZE] = {};
        settings::SettingItemName(item, place, name);
        names.emplace_back(name);
      }
    }
    return names;
  };
  EXPECT_EQ(differences(), Lines{});
  recorder.Model().blocks->channelRanges->spanRight[2] = 2.0;
  recorder.Model().blocks->computationChannels->constant[5] = 1.0;
  EXPECT_EQ(differences(), (Lines{"Channel 02 span", "Constant K05"}));
  // A value the recorder would store alike is no difference: 1.50004 at 4
  // decimals is 1.5000.
  recorder.Model().blocks->channelRanges->spanRight[2] = 1.50004;
  recorder.Model().blocks->computationChannels->constant[5] = 2.5;
  EXPECT_EQ(differences(), Lines{});
}

TEST_F(SecondModelTest, EncoderStopsAtTheLineItsSinkRefuses) {
  ModelStorage storage;
  ASSERT_TRUE(storage.Ok());
  const SettingsModel m = storage.Model();
  Parse(m, {"SC25", "SR01,SKIP", "SR02,SKIP"}, 0);
  m.blocks->channelRanges->changed[2] = 1;
  double counted = -1;
  LineCapture all(&counted);
  ASSERT_TRUE(settings::EncodeSettingLines(m, {false, true}, all, counted));
  // Only-changed, to the recorder: the unflagged lines, then channel 2, which
  // was counted before its first line went out.
  ASSERT_EQ(all.lines.size(), 4u + 13u);
  EXPECT_EQ(all.lines[4], "SR02,SKIP");
  EXPECT_EQ(all.countedAt[3], 0);
  EXPECT_EQ(all.countedAt[4], 1);
  EXPECT_EQ(counted, 1);

  LineCapture refusing(&counted, 3);
  EXPECT_FALSE(settings::EncodeSettingLines(m, {false, true}, refusing, counted));
  EXPECT_EQ(refusing.lines, (Lines{"SC25", "SE0,", "SSTREND,NONE,AUTO"}));
  // The program's model was never read.
  EXPECT_EQ(recorderSettings.channelRanges->changed[2], 0);
}

}  // namespace
