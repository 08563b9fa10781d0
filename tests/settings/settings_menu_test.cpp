// The settings menu and the transfer panel against the recorder emulator:
// what a send changes on the recorder in each mode, and how a failed send
// or save leaves the operator.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>

#include "app/toolkit/toolkit.h"
#include "road_fixture.h"
#include "settings/download.h"
#include "settings/encoder.h"
#include "settings/settings_menu.h"
#include "tests/support/file_size_limit.h"

namespace qmtest {
namespace {

int Menu() {
  SettingsMenu();
  return 0;
}

int Transfer() {
  TransferPanel();
  return 0;
}

// The commands that followed the last one equal to `after`.
Lines CommandsAfter(const Lines& commands, const std::string& after) {
  auto last = std::find(commands.rbegin(), commands.rend(), after);
  return last == commands.rend() ? Lines{} : Lines(last.base(), commands.end());
}

// The lines the encoder always sends of the emulator's recorder-wide
// settings (chart speeds, system modes, interval).
const Lines ALWAYS_SENT = {"SC20", "SE120,00:10", "SSTREND,PRINT,AUTO"};
const std::string INTERVAL = "SI00:01,00:05,00:10,OFF,26/12/01,08:00:00";

class TransferTest : public SettingsRoadTest {
 protected:
  // The model as the settings menu has it after downloading for editing.
  void Downloaded(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--channels", "10"});
    StartRecorder(options);
    ASSERT_EQ(Run("", [] { return static_cast<int>(DownloadSettings()); }).status, 0);
    MarkSettingsRead();
    onlyChangedMode = 1;
  }
};

TEST_F(TransferTest, AfterADownloadOnlyTheEditedChannelGoesOut) {
  Downloaded();
  recorderSettings.channelRanges->spanRight[5] = 1.0;  // the operator's edit
  recorderSettings.channelRanges->changed[5] = 1;
  auto run = Run("event 2\nevent 0\n", Transfer);
  Lines expected = ALWAYS_SENT;
  expected.insert(expected.end(), {"SGTITLE,QM RECORDER EMULATOR", INTERVAL, "SR05,VOLT,2V,-20000,10000",
                                   "SA05,1,ON,H,10000,ON,E07", "SA05,2,OFF", "SA05,3,OFF", "SA05,4,OFF", "SA05,5,OFF",
                                   "SA05,6,OFF", "WC05,ON", "SV05,OFF", "SB05,ON", "SF05,ON,OFF", "ST05,TAG05",
                                   "SZ05,0,100", "SP05,OFF", ";LD0"});
  EXPECT_EQ(CommandsAfter(Commands(), "LF01,10"), expected);
  EXPECT_TRUE(Shown(run.transcript, "list").empty()) << run.transcript;
  // Two of the 1 + 1 counted items: the indicator is clamped, then 100.
  EXPECT_NE(run.transcript.find("set 23.2 = 100\nnote \"Sent " + std::to_string(expected.size() - 1) +
                                " commands, 0 refused\"\nundim 23.0\nundim 23.5\n> event 23.0\npopdown 23\nclose 23\n"
                                "hide 34\nclose 34\n"),
            std::string::npos)
      << run.transcript;
}

TEST_F(TransferTest, WithNothingChangedTheIndicatorJumpsToTheEnd) {
  Downloaded();
  auto run = Run("event 2\nevent 0\n", Transfer);
  EXPECT_EQ(progressTotal, 1.0);
  Lines expected = ALWAYS_SENT;
  expected.insert(expected.end(), {"SGTITLE,QM RECORDER EMULATOR", INTERVAL, ";LD0"});
  EXPECT_EQ(CommandsAfter(Commands(), "LF01,10"), expected);
  const Lines shown = Shown(run.transcript, "set 23.2");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(Count(shown, "set 23.2 = 0"), shown.size() - 1) << run.transcript;
  EXPECT_EQ(shown.back(), "set 23.2 = 100");
}

TEST_F(TransferTest, AfterASaveIsGivenUpASendGoesOutInFull) {
  Downloaded();
  auto run = Run("event 1\nchoose cancel\nevent 2\nevent 0\n", Transfer);
  const Lines sent = CommandsAfter(Commands(), "LF01,10");
  for (int ch = 1; ch <= 10; ++ch) {
    const std::string prefix = ch < 10 ? "SR0" + std::to_string(ch) : "SR10";
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }),
              1)
        << prefix;
  }
  // Every flagged item counts, and the indicator still keeps inside 0..100.
  for (const std::string& line : Shown(run.transcript, "set 23.2 = ")) {
    const double percent = std::stod(line.substr(std::strlen("set 23.2 = ")));
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
  }
}

TEST_F(TransferTest, SavingWritesEveryItemAndClosesThePanel) {
  Downloaded();
  dir_.Write("A.RNG", "OLD\r\n");
  auto run = Run("event 1\nchoose A.RNG\nconfirm no\nevent 1\nchoose B.RNG\n", Transfer);
  EXPECT_EQ(dir_.Read("A.RNG"), "OLD\r\n");
  const std::string saved = dir_.Read("B.RNG");
  EXPECT_EQ(saved.rfind("SC20\r\nSE120,00:10\r\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("\r\nSR10,"), std::string::npos) << saved;
  EXPECT_EQ(saved.substr(saved.size() - 4), "EN\r\n");
  EXPECT_NE(run.transcript.find("close 34"), std::string::npos);
}

TEST_F(TransferTest, ASaveOntoAFullDiskLeavesTheOldFileAndTheOperatorInThePanel) {
  Downloaded();
  dir_.Write("A.RNG", "OLD\r\n");
  FileSizeLimit disk(300);  // the save tears a line part way
  ASSERT_TRUE(disk.Ok());
  auto run = Run("event 1\nchoose A.RNG\nconfirm yes\nevent 3\n", Transfer);
  disk.Lift();
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in writing data to disk\""});
  EXPECT_EQ(dir_.Read("A.RNG"), "OLD\r\n");
  // Nothing else was left in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(TransferTest, ASendThatFailsPartWayLeavesTheOperatorInThePanel) {
  // The download takes every line but the last few of the recorder's
  // answers: the send's fourth status read times out.
  const int downloadLines = 1 + 2 * 4 + static_cast<int>(ListingOf(10, false, 1, 10).size()) + 1;
  Downloaded({"--answer-lines", std::to_string(downloadLines + 1 + 3), "--reject", "SE"});
  double waited = 0;
  auto run = Run("event 2\nevent 0\nevent 3\n", [&] {
    const double start = ClockSeconds();
    TransferPanel();
    waited = ClockSeconds() - start;
    return 0;
  });
  // The send ran on the long time-out (30 s), the display command after it
  // on the normal one.
  EXPECT_GE(waited, LINK_TIMEOUT_LONG);
  EXPECT_LT(waited, LINK_TIMEOUT_LONG + 3 * LINK_TIMEOUT_NORMAL);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in communication with recorder\""});
  EXPECT_EQ(Shown(run.transcript, "list 23.1 insert"), Lines{"list 23.1 insert 0 \"CHART'\""});
  EXPECT_EQ(Shown(run.transcript, "popdown"), Lines{"popdown 23"});
  EXPECT_NE(run.transcript.find("undim 23.0\nundim 23.5\n> event 23.0\npopdown 23\nclose 23\n> event 34.3\nhide 34\nclose 34\n"),
            std::string::npos)
      << run.transcript;
}

// Esc while the edited settings are sent: the send stops before the next
// command, the display command still ends it, the operator is told how far
// it got and stays in the transfer panel.
TEST_F(TransferTest, AStoppedSendStillEndsWithTheDisplayCommandAndKeepsThePanel) {
  Downloaded();
  // Every channel edited: 5 recorder-wide lines, then 14 for each channel;
  // the indicator is at 45 (5 of 1 + 10 items) once channel 5's first line
  // has gone.
  for (int ch = 1; ch <= 10; ++ch) recorderSettings.channelRanges->changed[ch] = 1;
  auto run = Run("event 2\nkey esc after \"set 23.2 = 45\"\nevent 0\nevent 3\n", Transfer);
  const Lines sent = CommandsAfter(Commands(), "LF01,10");
  ASSERT_EQ(sent.size(), 62u + 1);
  EXPECT_EQ(sent[61].substr(0, 4), "SR05");
  EXPECT_EQ(sent.back(), ";LD0");
  EXPECT_EQ(Shown(run.transcript, "note"),
            Lines{"note \"Send stopped after 62 of 145 commands: the recorder holds some new settings\""});
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_NE(run.transcript.find("> event 23.0\npopdown 23\nclose 23\n> event 34.3\nhide 34\nclose 34\n"),
            std::string::npos)
      << run.transcript;
}

// Menu choice 3: a setting file edited and sent.  Only the file's items
// (and the lines the encoder always sends) reach the recorder, also after a
// save in the transfer panel was given up.
struct BeforeTheSend {
  const char* name;
  const char* script;  // the operator's steps in the transfer panel before the send
};

void PrintTo(const BeforeTheSend& before, std::ostream* out) { *out << before.name; }

class FileEditTest : public SettingsRoadTest, public ::testing::WithParamInterface<BeforeTheSend> {};

TEST_P(FileEditTest, SendsExactlyTheFilesItems) {
  StartRecorder({"--channels", "10"});
  dir_.Write("F.RNG",
             "SC25\r\nSE120,00:10\r\nSSTREND,PRINT,AUTO\r\n" + INTERVAL +
                 "\r\n"
                 "SH2,NEW HEADER\r\nSR03,VOLT,2V,-10000,10000\r\nEN\r\n");
  // What an earlier edit left marked, and a title of the model's own.
  recorderSettings.channelRanges->changed[1] = 1;
  recorderSettings.messageTexts->changed[3] = 1;
  recorderSettings.computationChannels->constantChanged[4] = 1;
  std::strcpy(recorderSettings.messageTexts->title, "OLD");
  recorderSettings.messageTexts->titleSupplied = 1;
  generalSettings.computationPresent = 1;
  auto run =
      Run(std::string("event 3\nchoose F.RNG\nmenu 1024\n") + GetParam().script + "event 2\nevent 0\nevent 4\n", Menu);
  EXPECT_EQ(Commands(), (Lines{"SC25",      "SE120,00:10", "SSTREND,PRINT,AUTO", "SH2,NEW HEADER", INTERVAL,
                               "SR03,VOLT,2V,-10000,10000", "SA03,1,OFF", "SA03,2,OFF", "SA03,3,OFF", "SA03,4,OFF",
                               "SA03,5,OFF", "SA03,6,OFF", "WC03,OFF", "SV03,OFF", "SB03,OFF", "SF03,OFF,OFF",
                               "ST03,", "SZ03,0,0", ";LD0"}));
  EXPECT_FALSE(SettingsRead());
}

INSTANTIATE_TEST_SUITE_P(Transfer, FileEditTest,
                         ::testing::Values(BeforeTheSend{"StraightAway", ""},
                                           BeforeTheSend{"AfterAGivenUpSave", "event 1\nchoose cancel\n"}),
                         [](const ::testing::TestParamInfo<BeforeTheSend>& info) { return std::string(info.param.name); });

class MenuTest : public SettingsRoadTest {};

TEST_F(MenuTest, EditingTheRecordersSettingsDownloadsAndClearsSettingsReadAfter) {
  StartRecorder({"--channels", "10"});
  generalSettings.userTablesPresent = 1;
  recorderSettings.messageTexts->changed[0] = 1;
  auto run = Run("event 2\nmenu 1024\nevent 3\nevent 4\n", Menu);
  EXPECT_EQ(Count(Commands(), "LF01,10"), 1u);
  EXPECT_EQ(generalSettings.userTablesPresent, 1);  // the recorder's UL lines set it again
  EXPECT_EQ(recorderSettings.messageTexts->changed[0], 0);
  EXPECT_EQ(onlyChangedMode, 1);
  EXPECT_FALSE(SettingsRead());
  EXPECT_NE(run.transcript.find("hide 24\nmenubar 0\n"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("menubar close\nopen 34\nshow 34\n> event 34.3\nhide 34\nclose 34\nshow 24\n"), std::string::npos)
      << run.transcript;
}

TEST_F(MenuTest, AFailedDownloadStaysInTheMenu) {
  StartRecorder({"--mute"});
  auto run = Run("event 2\nevent 4\n", Menu);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in communicating with recorder\""});
  EXPECT_EQ(run.transcript.find("open 34"), std::string::npos);
  EXPECT_FALSE(SettingsRead());
}

TEST_F(MenuTest, SendingAFileEndsWithTheDisplayCommandAndClearsSettingsRead) {
  StartRecorder({"--channels", "10"});
  dir_.Write("S.RNG", "SC25\r\nEN\r\n");
  MarkSettingsRead();
  Run("event 1\nchoose S.RNG\nevent 0\nevent 4\n", Menu);
  EXPECT_EQ(Commands(), (Lines{"SC25", ";LD0"}));
  EXPECT_FALSE(SettingsRead());
}

TEST_F(MenuTest, SavingTheRecordersSettingsWritesACompleteFile) {
  StartRecorder({"--channels", "10"});
  Run("event 0\nchoose A.RNG\nevent 4\n", Menu);
  const std::string saved = dir_.Read("A.RNG");
  ASSERT_GE(saved.size(), 4u);
  EXPECT_EQ(saved.substr(saved.size() - 4), "EN\r\n");
  EXPECT_EQ(recorderLink.handle, -1);
}

}  // namespace
}  // namespace qmtest
