// The main panel's memory, acquisition and settings choices against the
// recorder emulator: the download before the memory menu and the
// acquisition, and settingsRead between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/program.h"
#include "app/toolkit/scripted.h"
#include "settings/model.h"
#include "tests/support/in_process_recorder.h"
#include "tests/support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

class MainMenuSettingsTest : public ::testing::Test {
 protected:
  // The emulated recorder in this process, at the far end of the link.
  void StartRecorder(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--channels", "10", "--baud", "0"});
    recorder_ = std::make_unique<qmtest::InProcessRecorder>(options);
    ASSERT_TRUE(recorder_->Ok()) << recorder_->Error();
  }
  // On the virtual clock: the time-outs of a silent recorder pass at once.
  toolkit::ScriptOutcome Run(const std::string& script) {
    auto run = toolkit::RunScript("clock 08:00:00\n" + script, ProgramMain);
    EXPECT_EQ(run.error, "") << run.transcript;
    EXPECT_EQ(run.status, 0);
    return run;
  }
  size_t Logged(const std::string& line) const {
    const Lines log = recorder_->Log();
    return static_cast<size_t>(std::count(log.begin(), log.end(), line));
  }
  static size_t Shown(const std::string& transcript, const std::string& line) {
    size_t n = 0;
    for (size_t at = transcript.find(line + "\n"); at != std::string::npos; at = transcript.find(line + "\n", at + 1))
      if (at == 0 || transcript[at - 1] == '\n') ++n;
    return n;
  }

  qmtest::WorkDir dir_{"qm-main-settings"};
  std::unique_ptr<qmtest::InProcessRecorder> recorder_;
};

TEST_F(MainMenuSettingsTest, AcquisitionDownloadsOnceThenOpensTheLinkForItself) {
  StartRecorder();
  // 122 leaves the readings table.
  auto run = Run("event 3\nevent 122\nevent 3\nevent 122\nevent 7\n");
  EXPECT_EQ(Logged("LF01,10"), 1u);  // the second choice works from the model
  EXPECT_TRUE(SettingsRead());
  EXPECT_EQ(Shown(run.transcript, "hide 0"), 2u);
  // Per choice the link is opened again after the download: its status
  // request comes after the listing.
  const Lines log = recorder_->Log();
  const auto listed = std::find(log.begin(), log.end(), "LF01,10");
  EXPECT_EQ(std::count(listed, log.end(), "STATUS"), 2);
}

TEST_F(MainMenuSettingsTest, AFailedDownloadIsTriedAgainNextTime) {
  StartRecorder({"--mute"});
  auto run = Run("event 3\nevent 3\nevent 7\n");
  EXPECT_EQ(Shown(run.transcript, "message \"Error in communicating with recorder\""), 2u);
  EXPECT_EQ(Shown(run.transcript, "hide 0"), 0u);
  EXPECT_FALSE(SettingsRead());
}

TEST_F(MainMenuSettingsTest, MemoryShowsTheWaitPanelAroundItsDownloadStepEveryTime) {
  StartRecorder();
  // 4 returns from the memory menu.
  auto run = Run("event 2\nevent 4\nevent 2\nevent 4\nevent 7\n");
  EXPECT_EQ(Logged("LF01,10"), 1u);
  // Its own around the step each time, and the download's own the first time.
  EXPECT_EQ(Shown(run.transcript, "popup 10"), 3u);
  EXPECT_EQ(Shown(run.transcript, "close 10"), 3u);
  // The menu runs over a link of its own, with the main panel hidden.
  EXPECT_EQ(Shown(run.transcript, "hide 0\nopen 2\nshow 2\n> event 2.4\nhide 2\nclose 2\nshow 0"), 2u)
      << run.transcript;
  const Lines log = recorder_->Log();
  const auto listed = std::find(log.begin(), log.end(), "LF01,10");
  EXPECT_EQ(std::count(listed, log.end(), "STATUS"), 2);
}

// The memory choice's own wait panel lists nothing: its listing line,
// indicator and stop hint are hidden before it comes up, so with the
// settings read already it shows no empty listing and no bar at 0.  The
// download's wait panel, over it the first time, shows the listing.
TEST_F(MainMenuSettingsTest, TheMemoryChoicesWaitPanelShowsNoListingOfItsOwn) {
  StartRecorder();
  auto run = Run("event 2\nevent 4\nevent 2\nevent 4\nevent 7\n");
  const std::string hidden = "open 10\nhide 10.1\nhide 10.2\nhide 10.101\npopup 10\n";
  EXPECT_EQ(Shown(run.transcript, hidden.substr(0, hidden.size() - 1)), 2u) << run.transcript;
  const size_t first = run.transcript.find(hidden);
  const size_t second = run.transcript.find(hidden, first + 1);
  ASSERT_NE(second, std::string::npos) << run.transcript;
  // The first time the download's own panel lists the channels.
  const std::string download = run.transcript.substr(first + hidden.size(), second - first - hidden.size());
  EXPECT_NE(download.find("open 10\npopup 10\nset 10.1 = \"Listing channels 1 to 10\"\n"), std::string::npos)
      << download;
  // The second time nothing is downloaded: the panel comes and goes, nothing set on it.
  EXPECT_EQ(run.transcript.substr(second + hidden.size()).rfind("popdown 10\nclose 10\n", 0), 0u) << run.transcript;
}

TEST_F(MainMenuSettingsTest, MemoryWithoutTheWaitPanelSaysSo) {
  StartRecorder();
  dir_.Write("VUVOR.UIR", R"(panel 0 "Main" size 40x12
  button 2 "Memory" at 0,2
  button 7 "Exit" at 0,7
end
)");
  auto run = Run("event 2\nevent 7\n");
  EXPECT_EQ(Shown(run.transcript, "message \"Error in reading VUVOR.UIR\\n\""), 1u) << run.transcript;
  EXPECT_EQ(Logged("LF01,10"), 0u);
}

TEST_F(MainMenuSettingsTest, SettingsRunsTheMenuWithTheMainPanelHidden) {
  StartRecorder();
  auto run = Run("event 5\nevent 4\nevent 7\n");
  EXPECT_NE(run.transcript.find("hide 0\nopen 24\nshow 24\n> event 24.4\nhide 24\nclose 24\nshow 0\n"),
            std::string::npos)
      << run.transcript;
}

}  // namespace
