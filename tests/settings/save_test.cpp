// Saving the recorder's settings to a setting file, against the recorder
// emulator: what the file holds, and that a failed save never leaves a file
// that looks complete.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "road_fixture.h"
#include "settings/download.h"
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

const std::string COMMUNICATION_ERROR = "message \"Error in communicating with recorder\"";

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

TEST_F(SaveTest, AFileThatCannotBeOpenedIsSaidAndAnotherOneAskedFor) {
  StartRecorder({"--channels", "10"});
  auto run = Run("choose nowhere/A.RNG\nchoose B.RNG\n", Save);
  const Lines messages = Shown(run.transcript, "message");
  ASSERT_EQ(messages.size(), 1u) << run.transcript;
  EXPECT_EQ(messages[0], "message \"Error in opening " + dir_.Path() + "/nowhere/A.RNG\"");
  EXPECT_EQ(dir_.Read("B.RNG"), SavedFileOf(10, false));
}

TEST_F(SaveTest, AWriteFailureEndsTheSaveAndLeavesNothingInTheLink) {
  // recorder-sim on a real pty, paced, so the listing is still on its way
  // when the first write fails and the link is closed.
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir_.Path(), {"--channels", "10", "--baud", "38400"})) << sim.Error();
  ASSERT_EQ(symlink("/dev/full", dir_.File("FULL.RNG").c_str()), 0);
  auto run = Run("choose FULL.RNG\nchoose B.RNG\n", Save);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in writing data to disk\""});
  // The rest of the first listing was read away: the save that follows
  // reads its own replies and gets the whole file.
  EXPECT_EQ(dir_.Read("B.RNG"), SavedFileOf(10, false));
}

// The link cut after a number of the recorder's lines.
struct Cut {
  const char* name;
  int lines;
  bool fileUntouched;  // cut before the first listing: an existing file stays as it was
  bool computation = true;
};

void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.name; }

const int COMPUTATION_LIST = static_cast<int>(ListingOf(30, true, 31, 60).size()) + 1;

class SaveCutTest : public SettingsRoadTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(SaveCutTest, LeavesAFileWithoutEndAndAsksForAFileAgain) {
  const Cut& cut = GetParam();
  std::vector<std::string> options = {"--answer-lines", std::to_string(cut.lines)};
  if (cut.computation)
    options.push_back("--computation");
  else
    options.insert(options.end(), {"--channels", "10"});
  StartRecorder(options);
  dir_.Write("A.RNG", "OLD\r\n");
  auto run = Run("choose A.RNG\nconfirm yes\nchoose cancel\n", Save);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{COMMUNICATION_ERROR});
  EXPECT_EQ(Shown(run.transcript, "choose").size(), 2u) << run.transcript;
  EXPECT_NE(run.transcript.find("popdown 10\nclose 10\n"), std::string::npos) << run.transcript;
  const std::string saved = dir_.Read("A.RNG");
  EXPECT_EQ(saved.find("EN\r\n"), std::string::npos) << saved;
  if (cut.fileUntouched)
    EXPECT_EQ(saved, "OLD\r\n");
  else
    EXPECT_EQ(saved.find("OLD"), std::string::npos) << saved;
  EXPECT_EQ(recorderLink.handle, -1);
}

// The connect status and two statuses per probe come before each list.
INSTANTIATE_TEST_SUITE_P(Cuts, SaveCutTest,
                         ::testing::Values(Cut{"AtTheComputationProbe", 1, true},
                                           Cut{"InTheComputationList", 3 + 10, false},
                                           Cut{"AtTheChannelCountProbe", 3 + COMPUTATION_LIST, false},
                                           Cut{"InTheMainList", 3 + COMPUTATION_LIST + 2 + 20, false},
                                           // The computation probe refused, the first count probe cut.
                                           Cut{"AtTheChannelCountProbeWithoutComputation", 3, true, false}),
                         [](const ::testing::TestParamInfo<Cut>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qmtest
