// Comparing settings with the recorder emulator: a setting file from the
// settings menu, and what was just sent from the sending panel; what the
// operator is shown and that nothing of the operator's settings moves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "road_fixture.h"
#include "settings/download.h"
#include "settings/encoder.h"
#include "settings/parser.h"
#include "settings/settings_menu.h"
#include "model_fixture.h"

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

// The commands that reached the recorder that are no part of a listing of
// its settings (its probes, selections and list requests).
Lines SettingCommands(const Lines& commands) {
  Lines settings;
  for (const std::string& c : commands)
    if (c.rfind(";LD1,", 0) != 0 && c != "TS1" && c != "TRIGGER" && c.rfind("LF", 0) != 0) settings.push_back(c);
  return settings;
}

class CompareTest : public SettingsRoadTest {
 protected:
  // What panel 41's list was given, its texts only.
  static Lines Listed(const std::string& transcript) {
    Lines texts;
    for (const std::string& line : Shown(transcript, "list 41.1 insert ")) {
      const size_t quote = line.find('"');
      if (quote == std::string::npos) continue;
      std::string text;
      for (size_t i = quote + 1; i + 1 < line.size(); ++i) text += line[i] == '\\' ? line[++i] : line[i];
      texts.push_back(text);
    }
    return texts;
  }
};

class CompareFileTest : public CompareTest {};

// A save followed by a compare: every item of the file as the recorder
// holds it, and nothing of the operator's changed.
TEST_F(CompareFileTest, ASavedFileComparedShowsNoDifference) {
  StartRecorder({"--channels", "30", "--computation"});
  ParseSettingLine("SR01,TC,TYPE-K,-2000,13700", 1);  // the operator's own settings
  generalSettings.channelCount = 7;
  generalSettings.computationPresent = 0;
  generalSettings.userTablesPresent = 0;
  commConfig.partialOption = 0;
  MarkSettingsRead();
  const ModelSnapshot before = ModelSnapshot::Take();

  auto run = Run("event 0\nchoose A.RNG\nevent 5\nchoose A.RNG\nevent 0\nevent 4\n", Menu);
  ASSERT_NE(dir_.Read("A.RNG").find("\r\nSK05,"), std::string::npos);
  EXPECT_EQ(Listed(run.transcript), Lines{"The recorder holds every item of A.RNG"}) << run.transcript;
  EXPECT_NE(run.transcript.find("popup 10\n"), std::string::npos);
  EXPECT_NE(run.transcript.find("items as the recorder holds them\"\n"), std::string::npos) << run.transcript;
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_EQ(SettingCommands(Commands()), Lines{});
  EXPECT_EQ(Count(Commands(), "LF01,30"), 2u);

  EXPECT_TRUE(ModelSnapshot::Take() == before);
  EXPECT_EQ(generalSettings.channelCount, 7);
  EXPECT_EQ(generalSettings.computationPresent, 0);
  EXPECT_EQ(generalSettings.userTablesPresent, 0);
  EXPECT_EQ(commConfig.partialOption, 0);
  EXPECT_TRUE(SettingsRead());
  EXPECT_EQ(recorderLink.handle, -1);
}

// Someone changes two settings at the recorder's front panel right after
// the save's six commands: the compare finds exactly those two.
TEST_F(CompareFileTest, AChangeAtTheRecorderAfterTheSaveShowsAsADifference) {
  StartRecorder({"--channels", "30", "--computation", "--change-after", "6", "--change", "SK05,9.5000", "--change",
                 "SR03,RTD,Pt100:1,0,3000"});
  auto run = Run("event 0\nchoose A.RNG\nevent 5\nchoose A.RNG\nevent 0\nevent 4\n", Menu);
  Lines lines;  // the command lines, as the recorder counts them
  for (const std::string& c : Commands())
    if (c != "TRIGGER") lines.push_back(c);
  ASSERT_GT(lines.size(), 6u);
  ASSERT_EQ(lines[5], "LF01,30");  // the save's last command
  EXPECT_EQ(Listed(run.transcript), (Lines{"Constant K05: file 1.0000, recorder 9.5000",
                                           "Channel 03 span: file 0.0 .. 200.0, recorder 0.0 .. 300.0"}))
      << run.transcript;
  EXPECT_NE(run.transcript.find("set 41.2 = \"A.RNG: 2 of "), std::string::npos) << run.transcript;
}

// A file that names a few items: only those are compared, each read as the
// recorder would take it; what the recorder does not have is "none", and a
// line too wide for the list goes on in the next ones.
TEST_F(CompareFileTest, OnlyTheItemsTheFileHoldsAreCompared) {
  StartRecorder({"--channels", "10"});
  dir_.Write("E.RNG",
             "SC20\r\nSA01,1,ON,H,3000,ON,I01\r\nSR05,VOLT,2V,-10000,20000\r\nSR15,SKIP\r\n"
             "SH2,A HEADER OF SOME LENGTH THAT WILL NOT FIT THE LIST ON ONE LINE AT ALL\r\nEN\r\nSC99\r\n");
  auto run = Run("event 5\nchoose E.RNG\nevent 0\nevent 4\n", Menu);
  EXPECT_EQ(Listed(run.transcript),
            (Lines{"Channel 05 span: file -1.0000 .. 2.0000, recorder -2.0000 .. 2.0000",
                   "Channel 15 input: file SKIP, recorder none",
                   "Header 2: file \"A HEADER OF SOME LENGTH THAT WILL NOT FIT THE LIST ON ONE",
                   "    LINE AT ALL\", recorder \"HEADER 2\""}))
      << run.transcript;
  EXPECT_NE(run.transcript.find("set 41.2 = \"E.RNG: 3 of 7 items differ from the recorder\""), std::string::npos)
      << run.transcript;
  EXPECT_EQ(SettingCommands(Commands()), Lines{});
}

TEST_F(CompareFileTest, WhatCannotBeComparedIsSaidOnce) {
  dir_.Write("EMPTY.RNG", "LD1,05\r\nEN\r\n");
  dir_.Write("CUT.RNG", "SC20\r\n");
  StartRecorder({"--mute"});
  // Cancelled; a file without settings (the recorder is not asked); a
  // recorder that does not answer.
  auto run = Run("event 5\nchoose cancel\nevent 5\nchoose EMPTY.RNG\nevent 5\nchoose CUT.RNG\nevent 4\n", Menu);
  EXPECT_EQ(Shown(run.transcript, "message"),
            (Lines{"message \"EMPTY.RNG holds no settings to compare\"", "message \"Error in reading file\"",
                   "message \"Error in communicating with recorder\""}))
      << run.transcript;
  EXPECT_EQ(run.transcript.find("open 41"), std::string::npos);
  // Only the last one asked the recorder.
  EXPECT_EQ(Count(Shown(run.transcript, "popup 10"), "popup 10"), 1u) << run.transcript;
  EXPECT_EQ(recorderLink.handle, -1);
}

// A file name too long for the heading gives way to the counts: its end
// stays, behind "...".
TEST_F(CompareFileTest, ALongFileNameLeavesTheCountsOnTheHeading) {
  StartRecorder({"--channels", "10"});
  const std::string name = "BENCH_SEVEN_BEFORE_THE_NIGHT_RUN_OF_THE_FOURTH_OF_JANUARY_KEPT_HERE.RNG";
  dir_.Write(name, "SC25\r\nEN\r\n");
  auto run = Run("event 5\nchoose " + name + "\nevent 0\nevent 4\n", Menu);
  const Lines heading = Shown(run.transcript, "set 41.2 = ");
  ASSERT_EQ(heading.size(), 1u) << run.transcript;
  EXPECT_EQ(heading[0], "set 41.2 = \"...E_FOURTH_OF_JANUARY_KEPT_HERE.RNG: 1 of 1 items differs from the recorder\"");
  EXPECT_LE(heading[0].size() - std::string("set 41.2 = \"\"").size(), 76u);
  EXPECT_EQ(Listed(run.transcript), (Lines{"Chart speed: file 25, recorder 20"}));
}

class CompareSentTest : public CompareTest {};

// After a send of edited settings the recorder is compared with what was
// sent, in only-changed mode: the command the recorder took and did not
// keep is the one difference.
TEST_F(CompareSentTest, TheIgnoredCommandShowsExactlyThatItem) {
  StartRecorder({"--channels", "10", "--ignore", "SR05"});
  ASSERT_EQ(Run("", [] { return static_cast<int>(DownloadSettings()); }).status, 0);
  MarkSettingsRead();
  onlyChangedMode = 1;
  ChannelRanges& r = *recorderSettings.channelRanges;
  r.spanRight[5] = 1.0;  // the operator's edits
  r.changed[5] = 1;
  r.spanLeft[6] = 1.0;
  r.changed[6] = 1;
  auto run = Run("event 2\nevent 5\nevent 0\nevent 0\n", Transfer);
  EXPECT_EQ(Listed(run.transcript), Lines{"Channel 05 span: sent -2.0000 .. 1.0000, recorder -2.0000 .. 2.0000"})
      << run.transcript;
  // What was sent was compared: the lines always sent (chart speeds, three
  // system modes, title, interval) and the 16 items of each changed channel.
  EXPECT_NE(run.transcript.find("set 41.2 = \"The settings sent: 1 of 39 items differs from the recorder\"\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(Count(Commands(), "LF01,10"), 2u);
  EXPECT_NE(run.transcript.find("dim 23.5\npopup 23\n"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("undim 23.5\n> event 23.5\n"), std::string::npos) << run.transcript;
}

// A setting file sent, then compared: the recorder refused one line and
// ignored another, and the link is handed back for the send's closing
// display command.
TEST_F(CompareSentTest, AfterAFileIsSentTheCompareKeepsTheSendsEnding) {
  StartRecorder({"--channels", "10", "--ignore", "SC", "--reject", "ST02"});
  dir_.Write("S.RNG", "SC25\r\nST02,NEW\r\nST03,NEW\r\nEN\r\n");
  auto run = Run("event 1\nchoose S.RNG\nevent 5\nevent 0\nevent 0\nevent 4\n", Menu);
  EXPECT_EQ(Listed(run.transcript),
            (Lines{"Chart speed: sent 25, recorder 20", "Channel 02 tag: sent \"NEW\", recorder \"TAG02\""}))
      << run.transcript;
  const Lines commands = Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), ";LD0");
  EXPECT_EQ(SettingCommands(commands), (Lines{"SC25", "ST02,NEW", "ST03,NEW", ";LD0"}));
  EXPECT_EQ(recorderLink.handle, -1);
}

}  // namespace
}  // namespace qmtest
