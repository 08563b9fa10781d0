// Start-up and the main menu, run as qm-script runs them.
#include "app/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/acquisition_buffers.h"
#include "app/toolkit/backend.h"
#include "app/toolkit/resource.h"
#include "app/toolkit/scripted.h"
#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "link/comm_config.h"
#include "link/recorder_link.h"
#include "settings/model.h"
#include "tests/support/in_process_recorder.h"
#include "tests/support/temp_dir.h"

using toolkit::RunScript;
using toolkit::ScriptOptions;
using toolkit::ScriptOutcome;

namespace {

// A main panel without the About panel.
const char* MAIN_ONLY = R"(panel 0 "Main" size 40x12
  button 0 "About" at 0,0
  button 1 "Communication" at 0,1
  button 2 "Memory" at 0,2
  button 3 "Acquisition" at 0,3
  button 4 "Channel display" at 0,4
  button 5 "Settings" at 0,5
  button 6 "Constants" at 0,6
  button 7 "Exit" at 0,7
end
)";

// Every run in a fresh directory of its own (the program reads and writes
// its files in the current directory); the resource file is the shipped one
// beside the test program unless the test puts one here.
class ProgramTest : public ::testing::Test {
 protected:
  ScriptOutcome Run(const std::string& script, const ScriptOptions& options = {}) {
    qmtest::InDirectory here(dir.Path());
    return RunScript(script, ProgramMain, options);
  }
  qmtest::TempDir dir;
};

TEST_F(ProgramTest, AboutOpensAndClosesAndExitEndsWithZero) {
  auto run = Run("event 0\nexpect open 35\nevent 12\nevent 7\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.transcript.find("open 0\nshow 0\n"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("> event 0.0\nopen 35\npopup 35\n> event 35.12\npopdown 35\nclose 35\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(mainPanel, -1);
}

TEST_F(ProgramTest, AboutWaitsForItsOwnButton) {
  // While About is up, the main panel's buttons cannot be reached.
  auto run = Run("event 0\nevent 0.7\n");
  EXPECT_EQ(run.status, toolkit::SCRIPT_FAILED);
  EXPECT_EQ(run.error, "script line 2: panel 0 cannot take the operator's input now (a popup is open)");
}

TEST_F(ProgramTest, MissingAboutPanelIsReportedAndTheMenuGoesOn) {
  dir.Write("VUVOR.UIR", MAIN_ONLY);
  auto run = Run("event 0\nexpect Error in reading VUVOR.UIR\nevent 7\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.transcript.find("message \"Error in reading VUVOR.UIR\\n\"\n> event 0.7\n"), std::string::npos)
      << run.transcript;
}

TEST_F(ProgramTest, ConstantsWithoutARecorderIsReportedAndTheMenuGoesOn) {
  // Nothing answers on the configured link in a fresh directory.
  auto run = Run("event 6\nexpect Error in communicating with recorder\nevent 0\nevent 12\nevent 7\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.transcript.find("hide 0"), std::string::npos) << run.transcript;
}

TEST_F(ProgramTest, EventsAboveSevenChangeNothing) {
  dir.Write("VUVOR.UIR", std::string(MAIN_ONLY).replace(std::string(MAIN_ONLY).find("end\n"), 4,
                                                        "  button 8 \"Eight\" at 20,0\n"
                                                        "  button 300 \"More\" at 20,1\nend\n"));
  auto run = Run("event 8\nevent 300\nevent 7\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.transcript, "open 0\nshow 0\n> event 0.8\n> event 0.300\n> event 0.7\n");
}

TEST_F(ProgramTest, ExitWritesTheConfigurationAlsoWhenNothingChanged) {
  // Without qm.cfg the first start's defaults are written at Exit: RS-232,
  // 9600 baud, 8N1, COM2, address 1, Fahrenheit, channels 1-8, 200 samples
  // a file, chart scale 150, scaling channel 1, 2 s.
  const std::string defaults(
      "\x00\x00\x05\x00\x08\x00\x01\x00\x00\x00\x02\x00\x01\x00\x01\x00"
      "\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00\x08\x00"
      "\xc8\x00\x00\x00\x00\x00\x96\x00\x00\x00\x01\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x40",
      52);
  auto first = Run("event 7\n");
  ASSERT_EQ(first.status, 0) << first.error;
  EXPECT_EQ(dir.Read("qm.cfg"), defaults);
  // A file the program read is written again though the operator changed
  // nothing: bytes past the 52 of an older file are gone.
  dir.Write("qm.cfg", defaults + "older bytes");
  auto second = Run("event 7\n");
  ASSERT_EQ(second.status, 0) << second.error;
  EXPECT_EQ(dir.Read("qm.cfg"), defaults);
}

TEST_F(ProgramTest, BrokenResourceFileEndsWithStatusOne) {
  dir.Write("VUVOR.UIR", "panel 0 \"Main\" size 40x12\n  button 0 \"About\"\nend\n");
  testing::internal::CaptureStdout();
  auto run = Run("");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(out, "Error in reading VUVOR.UIR\n");
  EXPECT_NE(run.transcript.find("VUVOR.UIR:2: expected the control's position"), std::string::npos) << run.transcript;
  EXPECT_EQ(run.transcript.find("open 0"), std::string::npos) << run.transcript;
  EXPECT_EQ(mainPanel, -1);
}

TEST_F(ProgramTest, NoDisplayWritesTwoLinesAndEndsWithStatusOne) {
  ScriptOptions options;
  options.displayWorks = false;
  testing::internal::CaptureStdout();
  auto run = Run("", options);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(out, "Error with video display.  Are you using a VGA, EGA or \nHercules display adapter??\n");
  EXPECT_EQ(run.transcript, "");
}

TEST_F(ProgramTest, BufferThatCannotBeAllocatedEndsWithStatusOne) {
  for (int16_t buffer = 1; buffer <= 3; ++buffer) {
    acquire::FailBufferAllocationForTest(buffer);
    auto run = Run("");
    EXPECT_EQ(run.status, 1) << buffer;
    EXPECT_EQ(run.transcript, "message \"Insufficent Memory\"\n") << buffer;
  }
}

TEST_F(ProgramTest, SettingsBlockThatCannotBeAllocatedIsNamed) {
  ReleaseSettingsModel();  // so the allocation really runs again
  for (int16_t block = 1; block <= 7; ++block) {
    settings::FailAllocationOfBlockForTest(block);
    auto run = Run("");
    EXPECT_EQ(run.status, 1) << block;
    EXPECT_EQ(run.transcript, "message \"Error in memory allocation " + std::to_string(block) + "\"\n");
  }
}

TEST_F(ProgramTest, StartClearsBuffersAndSettingsRead) {
  auto first = Run("event 7\n");
  ASSERT_EQ(first.status, 0) << first.error;
  readingHistory[199][59] = 5;
  (*readingMarks[5])[59][1] = 'x';
  (*channelKinds)[59] = 'S';
  MarkSettingsRead();
  auto second = Run("event 7\n");
  ASSERT_EQ(second.status, 0) << second.error;
  EXPECT_EQ(readingHistory[199][59], 0);
  EXPECT_EQ((*readingMarks[5])[59][1], 0);
  EXPECT_EQ((*channelKinds)[59], 0);
  EXPECT_FALSE(SettingsRead());
  for (int row = 1; row < READING_HISTORY_ROWS; ++row) {
    EXPECT_EQ(readingHistory[row] - readingHistory[row - 1], READING_CHANNELS) << row;
  }
  EXPECT_NE(recorderSettings.computationChannels, nullptr);
  EXPECT_NE(recorderSettings.userTables, nullptr);
}

}  // namespace

namespace {

// How many file handles can be had now (they are given back at once).
int FreeFileHandles() {
  std::vector<int16_t> opened;
  for (int16_t h; (h = FileOpen("free.txt", FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_BINARY)) >= 0;) {
    opened.push_back(h);
  }
  for (int16_t h : opened) FileClose(h);
  return static_cast<int>(opened.size());
}

// A script fault deep inside a feature ends the run: every loop on the way
// leaves by its own way out, closing its panels, files and the link, and
// nothing is saved that Exit would save.
TEST(ScriptFault, EveryLoopLeavesAndNothingMoreIsSaved) {
  struct Case {
    const char* where;
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"the main panel", "event 9\n", "script line 2: panel 0 has no control 9"},
      {"the settings menu", "event 5\nevent 24.9\n", "script line 3: panel 24 has no control 9"},
      {"the card settings, in the memory menu", "event 2\nevent 2.0\nset 3.0 CARD1\nevent 3.2\nmenu 1\n",
       "script line 6: no menu bar is open"},
      // Readings go on into the data file until the script has been over
      // for 10 s of polling.
      {"recording, in the acquisition", "event 3\nevent 20.121\nevent 22.0\nchoose 12211035.PRN\nwait 4\n",
       "the script ended while the program waits for an event of panel 20 (it kept polling for 10 s after the last "
       "line)"},
      {"the chart, in the acquisition", "event 3\nevent 20.120\nevent 8.99\n", "script line 4: panel 8 has no control 99"},
      {"the channel display", "event 4\nevent 11.99\n", "script line 3: panel 11 has no control 99"},
      {"the range editor, after a download", "event 5\nevent 24.2\nevent 26.999\n",
       "script line 4: panel 26 has no control 999"},
      {"the constants being written", "event 6\nevent 40.1\nchoose K.PRN\n",
       "the script ended while the program waits for an event of popup 39 (it kept polling for 10 s after the last "
       "line)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    qmtest::WorkDir dir("qm-fault");
    ASSERT_TRUE(dir.Ok());
    std::string constants;
    for (int i = 0; i < 10; ++i) constants += "1.5,2.5\n";
    dir.Write("K.PRN", constants);
    const int free = FreeFileHandles();
    ASSERT_GT(free, 0);
    qmtest::InProcessRecorder recorder({"--channels", "10", "--baud", "0"});
    ASSERT_TRUE(recorder.Ok()) << recorder.Error();
    auto run = RunScript(std::string("clock 12-21-1993 10:35:00\n") + c.script, ProgramMain);
    EXPECT_EQ(run.status, toolkit::SCRIPT_FAILED);
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(recorderLink.handle, -1) << "the link was closed";
    EXPECT_EQ(FreeFileHandles(), free) << "every file was closed";
    EXPECT_EQ(acquisition.acquisitionActive, 0);
    EXPECT_FALSE(std::filesystem::exists("qm.cfg")) << "Exit's save is not made";
  }
  // The data file holds what was recorded, whole lines each.
  qmtest::WorkDir dir("qm-fault");
  qmtest::InProcessRecorder recorder({"--channels", "10", "--baud", "0"});
  auto run = RunScript("clock 12-21-1993 10:35:00\nevent 3\nevent 20.121\nevent 22.0\nchoose 12211035.PRN\nwait 4\n",
                       ProgramMain);
  EXPECT_EQ(run.status, toolkit::SCRIPT_FAILED) << run.transcript;
  const std::string data = dir.Read("12211035.PRN");
  EXPECT_EQ(data.rfind("\"Date\",\"Time\",1,2,", 0), 0u) << run.error << "\n" << data;
  EXPECT_GE(std::count(data.begin(), data.end(), '\n'), 6) << data;
  EXPECT_EQ(data.substr(data.size() - 2), "\r\n") << data;
}

}  // namespace
