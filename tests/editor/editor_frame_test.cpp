// The editor's frame: its start state, the menu bar and the dispatch from one
// panel to the next, the menu dimmed around a popup, and panels that cannot
// be loaded.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using qmtest::EditorTest;
using qmtest::Shown;

// The first run leaves the measuring side of the editor state changed, and the test then changes
// the computation side by hand. The second run must reset both before it fills the range panel.
TEST_F(EditorTest, EveryRunStartsOnTheRangePanelWithChannelOneWhateverTheLastRunLeft) {
  qmtest::SetRange(1, 12);
  qmtest::SetRange(4, 3);
  // The last run left channel 4 shown and a list of three channels.
  std::string first = RunEditor("set 0 04-06\nevent 0\nexpect set 26.101 = \"Channel 04\"\nmenu 1024\n");
  EXPECT_EQ(editorState.currentChannel, 4);
  EXPECT_STREQ(editorState.channelListText, "04-06");
  std::strcpy(editorState.computationChannelListText, "40-45");
  editorState.currentComputationChannel = 40;
  // A stray selection outside the default list, which the loop at the end would find if the run
  // only set channels 1 and 31 without clearing the others.
  editorState.channelSelected[33] = 1;

  std::string second = RunEditor("menu 1024\n");
  // Position 0 means the transcript begins with the menu bar, loaded before any panel.
  EXPECT_EQ(second.find("menubar 0\n"), 0u) << second;
  EXPECT_TRUE(Shown(second, "open 26")) << second;
  EXPECT_TRUE(Shown(second, "set 26.101 = \"Channel 01\""));
  EXPECT_TRUE(Shown(second, "set 26.0 = \"01\""));
  EXPECT_TRUE(Shown(second, "set 26.1 = #12 \"TYPE-K\""));
  EXPECT_EQ(editorState.currentChannel, 1);
  EXPECT_STREQ(editorState.channelListText, "01");
  EXPECT_EQ(editorState.currentComputationChannel, 31);
  EXPECT_STREQ(editorState.computationChannelListText, "31");
  for (int ch = 1; ch <= ALL_CHANNELS; ++ch)
    EXPECT_EQ(editorState.channelSelected[ch], ch == 1 || ch == 31 ? 1 : 0) << "channel " << ch;
}

TEST_F(EditorTest, ItemsWithoutAPanelOfTheirOwnReturnToTheRangePanel) {
  // Without user tables menu 768 would stay dimmed, and a script that chooses a dimmed item fails.
  generalSettings.userTablesPresent = 1;
  qmtest::SetRange(1, 12);
  // 768 is usable once the first popup has restored the menu bar.
  std::string t = RunEditor(
      "event 21\nevent 24\n"
      "menu 768\n"
      "menu 1024\n");
  size_t opens = 0;
  // Two openings are expected, one at the start and one after menu 768; the alarm popup is panel
  // 28 and does not count.
  for (size_t at = t.find("open 26\n"); at != std::string::npos; at = t.find("open 26\n", at + 1)) ++opens;
  EXPECT_EQ(opens, 2u) << t;
  EXPECT_NE(t.find("> menu 768\nhide 26\nclose 26\nopen 26\nshow 26\n"), std::string::npos) << t;
  // Menu 1024 closes the panel and then the bar, with no further opening.
  EXPECT_NE(t.find("> menu 1024\nhide 26\nclose 26\nmenubar close\n"), std::string::npos) << t;
}

TEST_F(EditorTest, MenuBarIsDimmedWhileTheAlarmPopupIsOpenAndRestoredAfterIt) {
  qmtest::SetRange(1, 12);
  struct Case {
    int16_t computation, userTables;
    const char* restored;  // the menu bar after the popup
  };
  // Menu 256 follows the computation option and 768 the user tables; the other three are restored
  // in each row.
  const Case cases[] = {
      {0, 0, "undim menu 0\ndim menu 256\nundim menu 512\ndim menu 768\nundim menu 1024\n"},
      {1, 0, "undim menu 0\nundim menu 256\nundim menu 512\ndim menu 768\nundim menu 1024\n"},
      {1, 1, "undim menu 0\nundim menu 256\nundim menu 512\nundim menu 768\nundim menu 1024\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("computation " + std::to_string(k.computation) + ", user tables " + std::to_string(k.userTables));
    generalSettings.computationPresent = k.computation;
    generalSettings.userTablesPresent = k.userTables;
    std::string t = RunEditor("event 21\nevent 24\nmenu 1024\n");
    // At the start menu 256 is set right after the bar is loaded, before the first panel opens.
    EXPECT_EQ(t.find(k.computation ? "menubar 0\nundim menu 256\n" : "menubar 0\ndim menu 256\n"), 0u) << t;
    // The whole bar is dimmed before the popup opens, and the text is matched as one block so that
    // the order counts.
    EXPECT_NE(t.find("> event 26.21\n"
                     "dim menu 0\ndim menu 256\ndim menu 512\ndim menu 768\ndim menu 1024\n"
                     "open 28\npopup 28\n"),
              std::string::npos)
        << t;
    // The bar comes back only after the popup has closed, and before the next script line runs.
    EXPECT_NE(t.find("> event 28.24\npopdown 28\nclose 28\n" + std::string(k.restored) + "> menu 1024\n"),
              std::string::npos)
        << t;
  }
}

TEST_F(EditorTest, TheComputationMenuCannotBeChosenWithoutComputationChannels) {
  // RunScript is called directly because RunEditor would fail the test on the very script error
  // expected here.
  auto run = toolkit::RunScript("menu 257\n", [] {
    EditorRun();
    return 0;
  });
  EXPECT_EQ(run.status, toolkit::SCRIPT_FAILED);
  EXPECT_NE(run.error.find("dimmed"), std::string::npos) << run.error;
}

// Two reduced resource files are tried in turn, one without a menu bar and one without panel 26.
// Each run must report the file by name and end, and the model is compared once after both.
TEST_F(EditorTest, PanelsThatCannotBeLoadedSaySoAndEndTheEditor) {
  qmtest::WorkDir dir;
  ASSERT_TRUE(dir.Ok());
  qmtest::SetRange(1, 12);
  const ModelSnapshot before = ModelSnapshot::Take();
  // No menu bar: the editor ends at once.
  dir.Write("VUVOR.UIR", "panel 26 \"Ranges\" size 40x10\nend\n");
  std::string t = RunEditor("expect Error in reading VUVOR.UIR\n");
  EXPECT_EQ(t.find("menubar 0\n"), std::string::npos) << t;
  // A menu bar without the range panel: the editor closes its bar and ends.
  dir.Write("VUVOR.UIR", "menubar 0\n  menu 0 \"Channels\"\n    item 1 \"Ranges\"\n  menu 1024 \"Exit\"\nend\n");
  t = RunEditor("expect Error in reading VUVOR.UIR\n");
  EXPECT_NE(t.find("menubar 0\n"), std::string::npos) << t;
  // The bar was already open when the panel failed to load, so it must be closed right after the
  // message.
  EXPECT_NE(t.find("message \"Error in reading VUVOR.UIR\"\nmenubar close\n"), std::string::npos) << t;
  EXPECT_TRUE(ModelSnapshot::Take() == before);
}

}  // namespace
