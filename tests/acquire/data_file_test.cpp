// Data files: the name, the header's channels, the reading lines, and the
// operator's choice of location.
#include "acquire/data_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "acquire/acquisition.h"
#include "app/toolkit/scripted.h"
#include "settings/model.h"
#include "tests/support/settings_model.h"
#include "tests/support/temp_dir.h"

namespace {

class DataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::ClearSettingsModel();
    dataFile.dataDirectory[0] = '\0';
    dataFile.dataFileOpen = 0;
    acquisition.acquisitionChannels = 20;
    for (int n = 1; n <= 30; ++n) recorderSettings.channelRanges->inputType[n] = INPUT_VOLT;
  }
  void TearDown() override {
    if (dataFile.dataFileOpen) acquire::CloseDataFile();
  }
  // Runs routine under the scripted toolkit; a script fault fails the test.
  std::string Run(const std::string& script, const std::function<int()>& routine) {
    toolkit::ScriptOutcome outcome = toolkit::RunScript(script, routine);
    EXPECT_EQ(outcome.error, "") << outcome.transcript;
    return outcome.transcript;
  }
  qmtest::WorkDir dir{"qm-data-file"};
};

TEST_F(DataFile, HeaderNamesTheRecordedChannelsAndEachLineWritesExactlyThose) {
  recorderSettings.channelRanges->inputType[3] = INPUT_SKIP;
  double values[60];
  int16_t kinds[60] = {};
  for (int i = 0; i < 60; ++i) values[i] = i + 0.5;
  values[0] = 25.3;       // written as the recorder sent it, not as 25.299999
  values[1] = 0;
  kinds[4] = 'S';         // channel 5 skipped in this reply: its column keeps the failed value
  std::string whileOpen;
  Run("clock 12-21-1993 10:35:07\nchoose 12211035.PRN\n", [&] {
    dataFile.dataFileOpen = StartDataFile(1);
    EXPECT_EQ(dataFile.dataFileOpen, 1);
    EXPECT_EQ(acquire::WriteReadingLine(values, kinds), 0);
    // The line is with the system before the file is closed.
    whileOpen = qmtest::ReadFile(dir.File("12211035.PRN"));
    acquire::CloseDataFile();
    return 0;
  });
  const std::string expected =
      "\"Date\",\"Time\",1,2,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,\r\n"
      "\"12-21-1993\",\"10:35:07\",25.3,0.0,3.5,-99999.898438,5.5,6.5,7.5,8.5,9.5,10.5,11.5,12.5,13.5,14.5,15.5,"
      "16.5,17.5,18.5,19.5,\r\n";
  EXPECT_EQ(whileOpen, expected);
  EXPECT_EQ(qmtest::ReadFile(dir.File("12211035.PRN")), expected);
  EXPECT_EQ(dataFile.dataFileOpen, 0);
  EXPECT_EQ(std::string(dataFile.dataDirectory), dir.Path() + "/");
}

TEST_F(DataFile, BeforeAnyReplyTheModelSaysWhichComputationChannelsAreRecorded) {
  acquisition.acquisitionChannels = 60;
  recorderSettings.computationChannels->computationOn[1] = 1;   // channel 31
  recorderSettings.computationChannels->computationOn[30] = 1;  // channel 60
  for (int n = 11; n <= 30; ++n) recorderSettings.channelRanges->inputType[n] = INPUT_SKIP;
  std::string header;
  Run("clock 01-02-2026 03:04:05\n", [&] {
    EXPECT_EQ(StartDataFile(0), 1);
    acquire::CloseDataFile();
    header = qmtest::ReadFile(dir.File("01020304.PRN"));
    return 0;
  });
  EXPECT_EQ(header, "\"Date\",\"Time\",1,2,3,4,5,6,7,8,9,10,31,60,\r\n");
}

TEST_F(DataFile, TheOperatorMayChangeTheDirectoryButNotTheName) {
  std::filesystem::create_directory(dir.File("sub"));
  dir.Write("sub/12211035.PRN", "kept until replaced\r\n");
  std::string transcript = Run(
      "clock 12-21-1993 10:35:07\n"
      "choose sub/OTHER.PRN\n"
      "expect You cannot change the file name\n"
      "choose sub/12211035.PRN\n"
      "confirm no\n"  // an existing file: No asks for the location again
      "choose sub/12211035.PRN\n"
      "confirm yes\n",
      [&] {
        EXPECT_EQ(StartDataFile(1), 1);
        EXPECT_EQ(qmtest::ReadFile(dir.File("sub/12211035.PRN")), "\"Date\",\"Time\",1,2,3,4,5,6,7,8,9,10,11,12,13,"
                                                                  "14,15,16,17,18,19,20,\r\n");
        double values[60] = {};
        acquire::WriteReadingLine(values, {});
        acquire::CloseDataFile();
        // The next file of the recording goes to the same directory unasked
        // (a file of the same name is replaced, as at every roll-over).
        EXPECT_EQ(StartDataFile(0), 1);
        acquire::CloseDataFile();
        return 0;
      });
  EXPECT_NE(transcript.find("confirm \"Do you want to replace 12211035.PRN?\" -> no"), std::string::npos)
      << transcript;
  EXPECT_EQ(std::string(dataFile.dataDirectory), dir.File("sub") + "/");
  EXPECT_EQ(qmtest::ReadFile(dir.File("sub/12211035.PRN")).find("10:35"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("12211035.PRN")));
}

TEST_F(DataFile, CancelledOrUnopenableFilesStartNothing) {
  std::string transcript = Run("clock 12-21-1993 10:35:07\nchoose cancel\n", [&] {
    EXPECT_EQ(StartDataFile(1), 0);
    std::snprintf(dataFile.dataDirectory, sizeof dataFile.dataDirectory, "%s/missing/", dir.Path().c_str());
    EXPECT_EQ(StartDataFile(0), 0);
    return 0;
  });
  EXPECT_NE(transcript.find("message \"Error in opening data acquisition file\""), std::string::npos) << transcript;
  EXPECT_FALSE(std::filesystem::exists(dir.File("12211035.PRN")));
}

}  // namespace
