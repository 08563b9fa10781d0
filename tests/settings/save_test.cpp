// Saving the recorder's settings to a setting file, against the recorder
// emulator: what the file holds, and that a failed save never leaves a file
// that looks complete.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "fmt/file_layer.h"
#include "road_fixture.h"
#include "settings/download.h"
#include "settings/setting_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fake_line.h"
#include "tests/support/recorder_sim_process.h"

namespace qmtest {
namespace {

int Save() {
  SaveRecorderSettings();
  return 0;
}

// The setting-file keywords each list contributes: from 31..60 the
// per-channel lines and the constants, from the main list everything but
// titles and messages.
const std::set<std::string> COMPUTATION_KEPT = {"SA", "SB", "SF", "SK", "SO", "SP", "SV", "SZ", "WC", "ST"};
const std::set<std::string> MAIN_KEPT = {"SA", "SB", "SC", "SE", "SF", "SH", "SI", "UL", "DT",
                                         "SP", "SR", "SS", "ST", "SV", "SZ", "WC"};

// The file a complete save of an emulated recorder gives, as on disk.
std::string SavedFileOf(int channels, bool computation) {
  std::string file;
  auto add = [&](const Lines& listing, const std::set<std::string>& kept) {
    for (const std::string& line : listing)
      if (kept.count(line.substr(0, 2))) file += line + "\r\n";
  };
  if (computation) add(ListingOf(channels, true, 31, 60), COMPUTATION_KEPT);
  add(ListingOf(channels, computation, 1, channels), MAIN_KEPT);
  return file + "EN\r\n";
}

const char* const COMMUNICATION_ERROR_TEXT = "message \"Error in communicating with recorder\"";
const std::string COMMUNICATION_ERROR = COMMUNICATION_ERROR_TEXT;

// The names in a directory, in order: a temporary left behind shows.
Lines Names(const std::string& directory) {
  Lines names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveTest : public SettingsRoadTest {};

TEST_F(SaveTest, TheFileHoldsTheFilteredLinesInTheRecordersOrder) {
  StartRecorder({"--computation"});
  generalSettings.channelCount = 7;
  auto run = Run("choose A.RNG\n", Save);
  const std::string saved = dir_.Read("A.RNG");
  EXPECT_EQ(saved, SavedFileOf(30, true));
  EXPECT_EQ(saved.find("SG"), std::string::npos);  // no title or message lines
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_EQ(Shown(run.transcript, "choose").size(), 1u);
  EXPECT_NE(run.transcript.find("popup 10\n"), std::string::npos);
  EXPECT_NE(run.transcript.find("popdown 10\nclose 10\n"), std::string::npos);
  EXPECT_EQ(Commands(), (Lines{";LD1,31", "TS1", "TRIGGER", "LF31,60", ";LD1,30", "TS1", "TRIGGER", "LF01,30"}));
  // Each list command goes with one NUL after its line end.
  EXPECT_EQ(recorder_->Engine().NulsReceived(), (Lines{"LF31,60", "LF01,30"}));
  EXPECT_EQ(generalSettings.channelCount, 7);  // the model is not touched
  EXPECT_EQ(recorderLink.handle, -1);
}

// The longest setting line, 199 characters, is read whole on either
// interface, by the download and by the save; on GPIB its CR LF does not
// count against the read.  A line of 200 is still too long on both.
TEST_F(SaveTest, ALineOf199CharactersIsTakenOnGpibAsOnRs232) {
  const std::string longest = "SH1," + std::string(SETTING_LINE_LENGTH - 4, 'L');
  const std::string tooLong = "SH2," + std::string(SETTING_LINE_LENGTH - 3, 'T');
  ASSERT_EQ(longest.size(), 199u);
  dir_.Write("LONG.RNG", longest + "\r\n" + tooLong + "\r\nEN\r\n");
  for (const bool gpib : {false, true}) {
    SCOPED_TRACE(gpib ? "GPIB" : "RS-232");
    Lines options = {"--channels", "10", "--header-length", "196", "--settings", "LONG.RNG"};
    if (gpib) options.push_back("--gpib");
    StartRecorder(options);
    commConfig.interface = gpib ? INTERFACE_GPIB : INTERFACE_RS232;
    std::strcpy(recorderSettings.headerTexts->headers[0], "");
    std::strcpy(recorderSettings.headerTexts->headers[1], "");
    EXPECT_EQ(Run("", [] { return static_cast<int>(DownloadSettings()); }).status, 0);
    // The model keeps the header's first 80 characters; the line too long
    // for a setting line is dropped.
    EXPECT_EQ(std::string(recorderSettings.headerTexts->headers[0]), std::string(80, 'L'));
    EXPECT_STREQ(recorderSettings.headerTexts->headers[1], "");

    std::filesystem::remove(dir_.File("A.RNG"));
    auto run = Run("choose A.RNG\n", Save);
    EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
    const std::string saved = dir_.Read("A.RNG");
    EXPECT_NE(saved.find("\r\n" + longest + "\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("SH2"), std::string::npos) << saved;
    EXPECT_EQ(saved.substr(saved.size() - 4), "EN\r\n");
  }
}

TEST_F(SaveTest, AnExistingFileIsReplacedOnlyWhenTheOperatorSaysSo) {
  StartRecorder({"--channels", "10"});
  dir_.Write("A.RNG", "OLD\r\n");
  auto run = Run("choose A.RNG\nconfirm no\nchoose A.RNG\nconfirm yes\n", Save);
  // The question names the chosen file by its full path.
  const std::string question = "confirm \"Do you want to replace " + dir_.File("A.RNG") + "?\" -> ";
  EXPECT_EQ(Shown(run.transcript, "confirm"), (Lines{question + "no", question + "yes"}));
  EXPECT_EQ(dir_.Read("A.RNG"), SavedFileOf(10, false));
}

TEST_F(SaveTest, ARecorderThatDoesNotAnswerLeavesTheFileAlone) {
  StartRecorder({"--mute"});
  dir_.Write("A.RNG", "OLD\r\n");
  auto run = Run("choose A.RNG\nconfirm yes\n", Save);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{COMMUNICATION_ERROR});
  EXPECT_NE(run.transcript.find("popdown 10\nclose 10\n"), std::string::npos) << run.transcript;
  EXPECT_EQ(dir_.Read("A.RNG"), "OLD\r\n");
}

// Esc or Ctrl-C part way through the main listing (9600 baud): the chosen
// file stays as it was, a new name gets no file, the bottom line says so,
// and no other file is asked for.
TEST_F(SaveTest, AStoppedSaveChangesNoFileAndEnds) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "an existing file" : "a new name");
    StartRecorder({"--channels", "10", "--baud", "9600"});
    dir_.Write("A.RNG", "OLD\r\n");
    auto run = Run(existing ? "choose A.RNG\nconfirm yes\nkey ctrl-c in 1\n" : "choose NEW.RNG\nkey esc in 1\n", Save);
    EXPECT_EQ(Shown(run.transcript, "note"),
              Lines{existing ? "note \"Save stopped: A.RNG not changed\"" : "note \"Save stopped: NEW.RNG not written\""});
    EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
    EXPECT_EQ(Shown(run.transcript, "choose").size(), 1u) << run.transcript;
    EXPECT_EQ(Commands(), (Lines{";LD1,31", ";LD1,30", ";LD1,20", ";LD1,10", "TS1", "TRIGGER", "LF01,10"}));
    EXPECT_EQ(dir_.Read("A.RNG"), "OLD\r\n");
    EXPECT_EQ(Names(dir_.Path()), Lines{"A.RNG"});  // no new file, no temporary
    EXPECT_EQ(recorderLink.handle, -1);
    StopRecorder();
  }
}

TEST_F(SaveTest, AFileThatCannotBeOpenedIsSaidAndAnotherOneAskedFor) {
  StartRecorder({"--channels", "10"});
  auto run = Run("choose nowhere/A.RNG\nchoose B.RNG\n", Save);
  const Lines messages = Shown(run.transcript, "message");
  ASSERT_EQ(messages.size(), 1u) << run.transcript;
  EXPECT_EQ(messages[0], "message \"Error in opening " + dir_.Path() + "/nowhere/A.RNG\"");
  EXPECT_EQ(dir_.Read("B.RNG"), SavedFileOf(10, false));
}

TEST_F(SaveTest, AnExistingFileThatMayNotBeWrittenIsRefusedBeforeTheRecorderIsAsked) {
  // The save runs as an ordinary user (in a child process when the tests
  // run as root, who may write any file).
  StartRecorder({"--channels", "10"});
  dir_.Write("A.RNG", "OLD\r\n");
  std::filesystem::permissions(dir_.File("A.RNG"), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::others_read);
  std::filesystem::permissions(dir_.Path(), std::filesystem::perms::all);
  auto refused = [this] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
    auto run = toolkit::RunScript("choose A.RNG\nconfirm yes\nchoose cancel\n", Save);
    const bool said = Shown(run.transcript, "message") ==
                      Lines{"message \"Error in opening " + dir_.Path() + "/A.RNG\""};
    std::_Exit(run.error.empty() && said && Commands().empty() ? 0 : 1);
  };
  EXPECT_EXIT(refused(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir_.Read("A.RNG"), "OLD\r\n");
  EXPECT_EQ(Names(dir_.Path()), Lines{"A.RNG"});
}

TEST_F(SaveTest, AWriteFailureEndsTheSaveAndLeavesNothingInTheLink) {
  // recorder-sim on a real pty, paced, so the listing is still on its way
  // when the disk fills and the link is closed.  The disk is free again for
  // the next save (its first write starts a file anew).
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir_.Path(), {"--channels", "10", "--baud", "38400"})) << sim.Error();
  static FileSizeLimit* full;
  static bool grown;
  FileSizeLimit limit(100);
  ASSERT_TRUE(limit.Ok());
  full = &limit;
  grown = false;
  qmfmt::SetWriteObserver([](int16_t handle, uint32_t) {
    if (FileSeek(handle, 0, FILE_SEEK_CURRENT) > 0)
      grown = true;
    else if (grown)
      full->Lift();
  });
  auto run = Run("choose A.RNG\nchoose B.RNG\n", Save);
  qmfmt::SetWriteObserver(nullptr);
  limit.Lift();
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in writing data to disk\""});
  EXPECT_FALSE(std::filesystem::exists(dir_.File("A.RNG")));
  // The rest of the first listing was read away: the save that follows
  // reads its own replies and gets the whole file.
  EXPECT_EQ(dir_.Read("B.RNG"), SavedFileOf(10, false));
}

// Noise on the line makes no setting: a recorder line with a control
// character in it is not saved (a line end in it would make two lines in
// the file, and an "EN" after it would end the file there for every
// reader), and neither is a line too long for any setting because a NUL
// in it ends its text early, nor the rest of it.
TEST_F(SaveTest, NoiseOnTheLineIsNotSaved) {
  fakeline::Reset();
  fakeline::line.refuse = [](std::string_view command) { return command.substr(0, 7) == ";LD1,31"; };
  fakeline::line.answer = [](std::string_view command, std::string& pending) {
    if (command.substr(0, 2) != "LF") return;
    pending = "SC20\r\nST01,AB\nEN\r\nST02,C\x1b" "D\r\n";
    pending += std::string("ST04,AB\0", 8) + std::string(192, 'x') + "ST05,CD\r\n";  // 207 bytes
    pending += "ST03,EF\r\nEN\r\n";
  };
  fakeline::Use();
  auto run = Run("choose A.RNG\n", Save);
  qmlink::UseTransport(nullptr);
  EXPECT_EQ(dir_.Read("A.RNG"), "SC20\r\nST03,EF\r\nEN\r\n");
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
}

TEST_F(SaveTest, ASavedFileKeepsItsPermissionsAndALinkGoesOnNamingIt) {
  using std::filesystem::perms;
  StartRecorder({"--channels", "10"});
  dir_.Write("A.RNG", "OLD\r\n");
  std::filesystem::permissions(dir_.File("A.RNG"), perms::owner_read | perms::owner_write | perms::group_read);
  std::filesystem::create_directory(dir_.File("kept"));
  dir_.Write("kept/B.RNG", "OLD\r\n");
  std::filesystem::create_symlink("kept/B.RNG", dir_.File("L.RNG"));
  Run("choose A.RNG\nconfirm yes\n", Save);
  Run("choose L.RNG\nconfirm yes\n", Save);
  EXPECT_EQ(dir_.Read("A.RNG"), SavedFileOf(10, false));
  EXPECT_EQ(std::filesystem::status(dir_.File("A.RNG")).permissions(),
            perms::owner_read | perms::owner_write | perms::group_read);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("L.RNG")));
  EXPECT_EQ(dir_.Read("kept/B.RNG"), SavedFileOf(10, false));
  EXPECT_EQ(Names(dir_.Path()), (Lines{"A.RNG", "L.RNG", "kept"}));
  EXPECT_EQ(Names(dir_.File("kept")), Lines{"B.RNG"});
}

// A save that fails part way, each way the recorder, the link or the disk
// can fail it.
struct Failure {
  const char* name;
  std::vector<std::string> options;
  const char* message;
  rlim_t diskBytes = 0;  // a disk that fills after so many bytes of the file
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

const int COMPUTATION_LIST = static_cast<int>(ListingOf(30, true, 31, 60).size()) + 1;
const char* const WRITE_ERROR = "message \"Error in writing data to disk\"";

class SaveFailureTest : public SettingsRoadTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(SaveFailureTest, LeavesAnExistingFileAsItWasANewNameWithoutAFileAndAsksAgain) {
  const Failure& failure = GetParam();
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "an existing file" : "a new name");
    StartRecorder(failure.options);
    dir_.Write("A.RNG", "OLD\r\n");
    std::optional<FileSizeLimit> disk;
    if (failure.diskBytes != 0) disk.emplace(failure.diskBytes);
    auto run = Run(existing ? "choose A.RNG\nconfirm yes\nchoose cancel\n" : "choose NEW.RNG\nchoose cancel\n", Save);
    disk.reset();
    EXPECT_EQ(Shown(run.transcript, "message"), Lines{failure.message});
    EXPECT_EQ(Shown(run.transcript, "choose").size(), 2u) << run.transcript;
    EXPECT_NE(run.transcript.find("popdown 10\nclose 10\n"), std::string::npos) << run.transcript;
    EXPECT_EQ(dir_.Read("A.RNG"), "OLD\r\n");
    EXPECT_EQ(Names(dir_.Path()), Lines{"A.RNG"});  // no new file, no temporary
    EXPECT_EQ(recorderLink.handle, -1);
    StopRecorder();
  }
}

// The connect status and two statuses per probe come before each list.
INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailureTest,
    ::testing::Values(
        Failure{"CutAtTheComputationProbe", {"--computation", "--answer-lines", "1"}, COMMUNICATION_ERROR_TEXT},
        Failure{"CutInTheComputationList", {"--computation", "--answer-lines", "13"}, COMMUNICATION_ERROR_TEXT},
        Failure{"CutAtTheChannelCountProbe",
                {"--computation", "--answer-lines", std::to_string(3 + COMPUTATION_LIST)},
                COMMUNICATION_ERROR_TEXT},
        Failure{"CutInTheMainList",
                {"--computation", "--answer-lines", std::to_string(3 + COMPUTATION_LIST + 2 + 20)},
                COMMUNICATION_ERROR_TEXT},
        // The computation probe refused, the first count probe cut.
        Failure{"CutAtTheChannelCountProbeWithoutComputation",
                {"--channels", "10", "--answer-lines", "3"},
                COMMUNICATION_ERROR_TEXT},
        Failure{"ComputationListRefused", {"--computation", "--reject", "LF31"}, COMMUNICATION_ERROR_TEXT},
        Failure{"MainListRefused", {"--channels", "10", "--reject", "LF01"}, COMMUNICATION_ERROR_TEXT},
        Failure{"GarbledStatus", {"--channels", "10", "--garble-status"}, COMMUNICATION_ERROR_TEXT},
        // ST22,TAG22 would be the torn last line.
        Failure{"DiskFull", {"--computation"}, WRITE_ERROR, 2000}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qmtest
