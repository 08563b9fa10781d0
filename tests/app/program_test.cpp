// Start-up and the main menu, run as qm-script runs them.
#include "app/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "acquire/acquisition_buffers.h"
#include "app/program_reset.h"
#include "app/toolkit/backend.h"
#include "app/toolkit/resource.h"
#include "app/toolkit/scripted.h"
#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "link/comm_config.h"
#include "link/recorder_link.h"
#include "settings/model.h"
#include "tests/support/recorder_sim_process.h"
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
  settingsRead = 1;
  auto second = Run("event 7\n");
  ASSERT_EQ(second.status, 0) << second.error;
  EXPECT_EQ(readingHistory[199][59], 0);
  EXPECT_EQ((*readingMarks[5])[59][1], 0);
  EXPECT_EQ((*channelKinds)[59], 0);
  EXPECT_EQ(settingsRead, 0);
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

TEST(ScriptFaultReset, AFaultedRunLeavesNoFileOrLinkToTheNextOne) {
  qmtest::WorkDir dir("qm-reset");
  ASSERT_TRUE(dir.Ok());
  // The recorder emulator on COM1, so the link really holds a port.
  qmtest::RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--port", "1"})) << sim.Error();
  const int free = FreeFileHandles();
  ASSERT_GT(free, 0);

  // The routine takes every file handle and the link, then waits for the
  // operator; the script ends first, which is a fault.
  bool held = false;
  auto run = RunScript("", [&] {
    RegisterProgramReset();
    PanelShow(PanelOpen(RESOURCE_FILE, MAIN_PANEL));
    while (FileOpen("held.txt", FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_BINARY) >= 0) {
    }
    LinkOpen(INTERFACE_RS232, 1, 9600, 8, 0, 1, 0, SERIAL_PORT_ADDRESSES[0], SERIAL_PORT_IRQS[0]);
    held = recorderLink.handle >= 0 && FreeFileHandles() == 0;
    PanelWaitEvent(1, nullptr, nullptr);
    return 0;
  });
  EXPECT_EQ(run.status, toolkit::SCRIPT_FAILED);
  EXPECT_TRUE(held) << "the routine held the link and every file";
  EXPECT_EQ(recorderLink.handle, -1) << "the link was closed";
  EXPECT_EQ(FreeFileHandles(), free);
  EXPECT_TRUE(toolkit::GetModel().panels.empty());
}

}  // namespace
