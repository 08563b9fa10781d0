// Reading the recorder's settings into the model, against the recorder
// emulator: the probes, both listings, and every way a download fails.
#include <gtest/gtest.h>

#include <cstring>

#include "app/toolkit/toolkit.h"
#include "road_fixture.h"
#include "settings/download.h"

namespace qmtest {
namespace {

int Download() { return DownloadSettings(); }

const std::string COMMUNICATION_ERROR = "message \"Error in communicating with recorder\"";

class DownloadTest : public SettingsRoadTest {};

TEST_F(DownloadTest, ReadsBothListsOfARecorderWithComputationChannels) {
  StartRecorder({"--computation"});
  generalSettings.computationPresent = 0;
  auto run = Run("", Download);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Commands(), (Lines{";LD1,31", "TS1", "TRIGGER", "LF31,60", ";LD1,30", "TS1", "TRIGGER", "LF01,30"}));
  EXPECT_TRUE(recorder_->Engine().NulsReceived().empty());  // the list commands as their 9 characters
  // The wait panel is up while the recorder lists, says which channels it
  // lists and how far it has come, and is gone after.
  EXPECT_NE(run.transcript.find("open 10\npopup 10\n"), std::string::npos) << run.transcript;
  EXPECT_EQ(Shown(run.transcript, "set 10.1 = \"Listed"),
            (Lines{"set 10.1 = \"Listed channels 31 to 60\"", "set 10.1 = \"Listed channels 1 to 30\""}));
  for (const char* line : {"set 10.1 = \"Listing channels 31 to 60\"\nset 10.2 = 0\n",
                           "set 10.1 = \"Listing channels 1 to 30: at channel 16\"\nset 10.2 = 50\n",
                           "set 10.1 = \"Listed channels 1 to 30\"\nset 10.2 = 100\npopdown 10\nclose 10\n"}) {
    EXPECT_NE(run.transcript.find(line), std::string::npos) << line << run.transcript;
  }
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_EQ(recorderLink.handle, -1);

  const GeneralSettings& g = generalSettings;
  EXPECT_EQ(g.computationPresent, 1);
  EXPECT_EQ(g.channelCount, 30);
  EXPECT_EQ(g.chartSpeed, 20);
  EXPECT_STREQ(recorderSettings.messageTexts->title, "QM RECORDER EMULATOR");
  EXPECT_STREQ(recorderSettings.computationChannels->equation[1], "01+02");
  EXPECT_EQ(recorderSettings.computationChannels->constant[2], 2.5);
  EXPECT_EQ(recorderSettings.channelRanges->inputType[30], INPUT_VOLT);  // the last channel's line came
  // Lines from the recorder are not marked changed.
  EXPECT_EQ(recorderSettings.channelRanges->changed[1], 0);
}

// The recorder's settings read into a second model, as a comparison with a
// setting file reads them: the operator's model is not touched.
TEST_F(DownloadTest, IntoASecondModelLeavesTheOperatorsModelAsItWas) {
  StartRecorder({"--computation"});
  generalSettings.channelCount = 5;
  generalSettings.computationPresent = 0;
  commConfig.partialOption = 0;
  std::strcpy(recorderSettings.messageTexts->title, "OPERATOR");
  const GeneralSettings general = generalSettings;
  settings::ModelStorage second;
  ASSERT_TRUE(second.Ok());
  auto run = Run("", [&second] { return DownloadSettings(second.Model()); });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(second.Model().general->channelCount, 30);
  EXPECT_EQ(second.Model().general->computationPresent, 1);
  EXPECT_STREQ(second.Model().blocks->messageTexts->title, "QM RECORDER EMULATOR");
  EXPECT_EQ(second.Model().blocks->computationChannels->constant[2], 2.5);
  EXPECT_EQ(std::memcmp(&generalSettings, &general, sizeof general), 0);
  EXPECT_EQ(commConfig.partialOption, 0);
  EXPECT_STREQ(recorderSettings.messageTexts->title, "OPERATOR");
  EXPECT_EQ(recorderSettings.computationChannels->constant[2], 0);
}

TEST_F(DownloadTest, TwentyChannelsWithoutComputationAreListedAsSuch) {
  StartRecorder({"--channels", "20"});
  generalSettings.computationPresent = 1;
  auto run = Run("", Download);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Commands(), (Lines{";LD1,31", ";LD1,30", ";LD1,20", "TS1", "TRIGGER", "LF01,20"}));
  EXPECT_EQ(generalSettings.computationPresent, 0);
  EXPECT_EQ(generalSettings.channelCount, 20);
}

TEST_F(DownloadTest, EveryProbeRefusedListsNothing) {
  StartRecorder({"--reject", "LD1"});
  auto run = Run("", Download);
  EXPECT_EQ(run.status, 1);
  // Probes of 30, 20 and 10 only: LD1,00 is never sent.
  EXPECT_EQ(Commands(), (Lines{";LD1,31", ";LD1,30", ";LD1,20", ";LD1,10"}));
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{COMMUNICATION_ERROR});
  EXPECT_NE(run.transcript.find("popdown 10\nclose 10\n"), std::string::npos) << run.transcript;
}

TEST_F(DownloadTest, ARecorderThatDoesNotAnswerIsReportedOnce) {
  StartRecorder({"--mute"});
  auto run = Run("", Download);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{COMMUNICATION_ERROR});
  EXPECT_NE(run.transcript.find("popdown 10\nclose 10\n"), std::string::npos) << run.transcript;
  EXPECT_TRUE(Commands().empty());
}

// Esc or Ctrl-C: before the first command, or part way through a listing
// at 9600 baud, whose rest is read away before the link closes.  Either way
// the download is not done, and the operator is told so on the bottom line,
// not by a message.
TEST_F(DownloadTest, StoppedBeforeACommandOrPartWayThroughAListing) {
  struct Case {
    const char* key;
    Lines commands;
  } cases[] = {
      {"key esc\n", {}},
      {"key ctrl-c in 1.5\n", {";LD1,31", "TS1", "TRIGGER", "LF31,60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    StartRecorder({"--computation", "--baud", "9600"});
    auto run = Run(c.key, Download);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Commands(), c.commands);
    EXPECT_EQ(Shown(run.transcript, "note"), Lines{"note \"Download stopped: the settings were not read\""});
    EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
    EXPECT_NE(run.transcript.find("> key"), std::string::npos) << run.transcript;
    EXPECT_EQ(recorderLink.handle, -1);
    StopRecorder();
  }
  // The listing stopped part way was read away to its end before the link
  // closed: the download ended no sooner than the whole listing's bytes
  // could come (10 bits a byte).
  StartRecorder({"--computation", "--baud", "9600"});
  double ended = 0;
  Run("key ctrl-c in 1.5\n", [&] {
    const int r = Download();
    ended = ClockSeconds() - 8 * 3600;
    return r;
  });
  double bytes = 0;
  for (const std::string& line : ListingOf(30, true, 31, 60)) bytes += static_cast<double>(line.size()) + 2;
  EXPECT_GT(ended, bytes * 10 / 9600);
  // The next download reads both listings as they are.
  EXPECT_EQ(Run("", Download).status, 0);
  EXPECT_EQ(generalSettings.channelCount, 30);
}

TEST_F(DownloadTest, AListingWithoutEndIsCutOff) {
  StartRecorder({"--no-list-end", "--channels", "10"});
  auto run = Run("", Download);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{COMMUNICATION_ERROR});
  EXPECT_EQ(recorderLink.handle, -1);
}

// The link cut after a number of the recorder's lines: during a probe (a
// time-out there is no "channel absent"), or in the middle of a list.
struct Cut {
  const char* name;
  int lines;           // lines the recorder sends before it falls silent
  const char* absent;  // a command that must not have been sent
  std::function<void()> check;
};

void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.name; }

// Lines before each step of a 30-channel download with computation
// channels: the connect status, two statuses per probe, the list and "EN".
const int COMPUTATION_LIST = static_cast<int>(ListingOf(30, true, 31, 60).size()) + 1;
constexpr int BEFORE_COMPUTATION_PROBE = 1;
constexpr int BEFORE_COMPUTATION_LIST = 3;

class DownloadCutTest : public SettingsRoadTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(DownloadCutTest, FailsWithOneMessageAndKeepsWhatWasParsed) {
  const Cut& cut = GetParam();
  StartRecorder({"--computation", "--answer-lines", std::to_string(cut.lines)});
  auto run = Run("", Download);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{COMMUNICATION_ERROR});
  EXPECT_NE(run.transcript.find("popdown 10\nclose 10\n"), std::string::npos) << run.transcript;
  EXPECT_EQ(recorderLink.handle, -1);
  EXPECT_EQ(Count(Commands(), cut.absent), 0u);
  cut.check();
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, DownloadCutTest,
    ::testing::Values(
        Cut{"AtTheComputationProbe", BEFORE_COMPUTATION_PROBE, ";LD1,30",
            [] { EXPECT_EQ(generalSettings.channelCount, 0); }},
        // The probe was taken: the recorder has computation channels.
        Cut{"AtTheComputationListStart", BEFORE_COMPUTATION_LIST, ";LD1,30",
            [] { EXPECT_EQ(generalSettings.computationPresent, 1); }},
        // The computation list begins with the constants K01..K30, all 1.0
        // but K02.
        Cut{"InTheComputationList", BEFORE_COMPUTATION_LIST + 10, ";LD1,30",
            [] {
              EXPECT_EQ(recorderSettings.computationChannels->constant[10], 1.0);
              EXPECT_EQ(recorderSettings.computationChannels->constant[11], 0.0);
              EXPECT_EQ(generalSettings.computationPresent, 1);
            }},
        Cut{"AtTheChannelCountProbe", BEFORE_COMPUTATION_LIST + COMPUTATION_LIST, "LF01,30",
            [] { EXPECT_STREQ(recorderSettings.computationChannels->equation[1], "01+02"); }},
        // The main list begins with the chart speeds, the system modes and
        // the title.
        Cut{"InTheMainList", BEFORE_COMPUTATION_LIST + COMPUTATION_LIST + 2 + 4, "",
            [] {
              EXPECT_EQ(generalSettings.chartSpeed, 20);
              EXPECT_STREQ(recorderSettings.messageTexts->title, "QM RECORDER EMULATOR");
              EXPECT_STREQ(recorderSettings.messageTexts->panelMessage, "");
              EXPECT_EQ(generalSettings.channelCount, 30);
            }}),
    [](const ::testing::TestParamInfo<Cut>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qmtest
