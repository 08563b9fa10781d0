// Comparing the items of setting lines between the model they give and the
// recorder's: what is compared, how a difference reads, and what the
// recorder's context does to a line.
#include "settings/compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fixture.h"
#include "settings/parser.h"

namespace {

using Lines = std::vector<std::string>;
using settings::ModelStorage;

// The recorder's listing of a small recorder: channel 1 a thermocouple at
// one decimal with an alarm, channel 2 a DELTA channel on it, channel 3 a
// thermocouple, and constant K05.
const Lines LISTING = {"SC20",
                       "SR01,TC,TYPE-J,0,4000",
                       "SA01,1,ON,H,3000,ON,I01",
                       "SR02,DELTA,01,-500,500",
                       "SR03,TC,TYPE-K,-100,200",
                       "SR04,VOLT,2V,-20000,20000",
                       "SK05,1.0000"};

struct Compared {
  size_t compared = 0;
  Lines lines;  // each difference as it is listed
};

// The lines as a file holds them, compared with what the recorder listed.
Compared Compare(const Lines& file, const Lines& listing = LISTING) {
  ModelStorage recorder, expected;
  EXPECT_TRUE(recorder.Ok() && expected.Ok());
  for (const std::string& line : listing) ParseSettingLine(recorder.Model(), line.c_str(), 0);
  settings::ModelAfterLines(recorder.Model(), file, expected.Model());
  const settings::SettingComparison c = settings::CompareSettings(expected.Model(), file, recorder.Model(), listing);
  Compared out{c.compared, {}};
  for (const settings::SettingDifference& d : c.differences) out.lines.push_back(settings::DifferenceText(d, "file"));
  return out;
}

class CompareTest : public SettingsModelTest {};

TEST_F(CompareTest, TheRecordersOwnLinesShowNoDifference) {
  const Compared c = Compare(LISTING);
  EXPECT_EQ(c.lines, Lines{});
  // Chart speed; input, scale and span of four channels; an alarm; a constant.
  EXPECT_EQ(c.compared, 1u + 4 * 3 + 1 + 1);
}

TEST_F(CompareTest, EachItemThatDiffersIsOneLineAndOnlyTheLinesItemsAreCompared) {
  struct Case {
    const char* what;
    Lines file;
    Lines differences;
  };
  const Case cases[] = {
      {"a span at the recorder's decimals",
       {"SR03,TC,TYPE-K,-100,100"},
       {"Channel 03 span: file -10.0 .. 10.0, recorder -10.0 .. 20.0"}},
      {"a constant", {"SK05,2.5"}, {"Constant K05: file 2.5000, recorder 1.0000"}},
      {"an input and the span it brings",
       {"SR04,VOLT,20V,-20000,20000"},
       {"Channel 04 input: file VOLT 20V, recorder VOLT 2V", "Channel 04 span: file -20.000 .. 20.000, recorder "
                                                             "-2.0000 .. 2.0000"}},
      {"a value the recorder stores alike", {"SK05,1.00001", "SC020"}, {}},
      {"an item named twice is compared once", {"SC30", "SC30"}, {"Chart speed: file 30, recorder 20"}},
      // The alarm's setpoint is read at channel 1's decimals as the recorder
      // holds them, although the file names no range of channel 1.
      {"an alarm alone", {"SA01,1,ON,H,3000,ON,I01"}, {}},
      {"an alarm set otherwise", {"SA01,1,ON,L,3000,OFF"}, {"Channel 01 alarm 1: file L 300.0, no relay, recorder H "
                                                            "300.0, relay I01"}},
      // A DELTA channel takes its reference channel's range.
      {"a DELTA channel alone", {"SR02,DELTA,01,-500,500"}, {}},
      {"what the recorder does not list",
       {"SR09,SKIP", "SA04,2,OFF", "SK05,1.0"},
       {"Channel 09 input: file SKIP, recorder none", "Channel 04 alarm 2: file OFF, recorder none"}},
      {"no settings lines", {"LD1,05", "", "SR99,SKIP", "SA01,9,OFF"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Compare(c.file).lines, c.differences) << c.what;
}

TEST_F(CompareTest, TheOperatorsModelIsNeitherReadNorChanged) {
  ParseSettingLine("SR03,TC,TYPE-K,-100,100", 0);
  const ModelSnapshot before = ModelSnapshot::Take();
  EXPECT_EQ(Compare({"SR03,TC,TYPE-K,-100,300"}).lines,
            Lines{"Channel 03 span: file -10.0 .. 30.0, recorder -10.0 .. 20.0"});
  EXPECT_TRUE(ModelSnapshot::Take() == before);
  EXPECT_EQ(generalSettings.channelCount, 3);
}

}  // namespace
