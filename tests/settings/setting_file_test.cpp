// Setting files read into the model for editing, and sent to the recorder
// emulator line by line.
#include <gtest/gtest.h>

#include <string>

#include "link/link_cause.h"
#include "road_fixture.h"
#include "settings/setting_file.h"

namespace qmtest {
namespace {

class EditFileTest : public SettingsRoadTest {
 protected:
  toolkit::ScriptOutcome Edit(const std::string& script) {
    return Run(script, [] { return static_cast<int>(EditSettingFile()); });
  }
};

TEST_F(EditFileTest, ReadsUpToEnAndMarksEveryItemChanged) {
  dir_.Write("S.RNG",
             "SC25\r\n"
             "\r\n"  // a blank line is no end of the file
             "SR05,VOLT,2V,-20000,20000\r\n" +
                 std::string(250, 'H') +  // too long for any setting: not taken apart
                 "\r\nSH1,50% DONE\r\n"
                 "EN\r\n"
                 "SR06,SKIP\r\n");
  recorderSettings.channelRanges->inputType[6] = INPUT_TC;
  generalSettings.channelCount = 30;
  auto run = Edit("choose S.RNG\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  const ChannelRanges& c = *recorderSettings.channelRanges;
  EXPECT_EQ(generalSettings.chartSpeed, 25);
  EXPECT_EQ(c.inputType[5], INPUT_VOLT);
  EXPECT_EQ(c.spanRight[5], 2.0);
  EXPECT_EQ(c.changed[5], 1);
  EXPECT_STREQ(recorderSettings.headerTexts->headers[0], "50% DONE");
  EXPECT_EQ(recorderSettings.headerTexts->changed[0], 1);
  // Nothing after EN is read; the count is the file's highest channel.
  EXPECT_EQ(c.inputType[6], INPUT_TC);
  EXPECT_EQ(c.changed[6], 0);
  EXPECT_EQ(generalSettings.channelCount, 5);
}

TEST_F(EditFileTest, AFileWithoutEnIsEditedWithOneMessage) {
  dir_.Write("S.RNG", "SC25\r\nSR03,SKIP");
  auto run = Edit("choose S.RNG\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in reading file\""});
  EXPECT_EQ(recorderSettings.channelRanges->changed[3], 1);
}

TEST_F(EditFileTest, AnEndLineOfAnyLengthEndsTheFile) {
  dir_.Write("S.RNG", "SC25\r\nEN" + std::string(250, ' ') + "\r\nSC30\r\n");
  auto run = Edit("choose S.RNG\n");
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_EQ(generalSettings.chartSpeed, 25);
}

// Lines longer than any setting, among them ones whose cut would end in a
// CR (a CR CR LF line end, or a CR inside the line) and so look short once
// the CRs are trimmed: none is ever taken apart or sent.
const std::string TITLE_199 = "SGTITLE," + std::string(191, 'T');
const std::string LONG_LINES[] = {
    TITLE_199 + "\r" + std::string(13, 'U'),  // 213 characters, the 200th a CR
    TITLE_199 + "\r",                         // 199 characters and a CR CR LF line end
    TITLE_199 + "\r\r" + std::string(30, 'V'),
};

TEST_F(EditFileTest, ALineLongerThanTheLimitIsNeverParsedHowEverItEnds) {
  for (const std::string& line : LONG_LINES) {
    SCOPED_TRACE(line.size());
    ClearSettingsModel();
    dir_.Write("S.RNG", "SC25\r\n" + line + "\r\nSH1,AFTER\r\nEN\r\n");
    auto run = Edit("choose S.RNG\n");
    EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
    EXPECT_STREQ(recorderSettings.messageTexts->title, "");
    EXPECT_EQ(recorderSettings.messageTexts->titleSupplied, 0);
    // The lines around it are read as they stand.
    EXPECT_EQ(generalSettings.chartSpeed, 25);
    EXPECT_STREQ(recorderSettings.headerTexts->headers[0], "AFTER");
  }
}

// A line with a control character in it is not taken in (a send of the
// edited settings would carry an ESC to the recorder, where it acts), and a
// NUL in a line is such a character, not the line's end: what follows it is
// no line of its own.
TEST_F(EditFileTest, ALineWithAControlCharacterIsNeverTakenIn) {
  dir_.Write("S.RNG", "SC25\r\nSGTITLE,AB\x1bTCD\r\n" + std::string("SH1,AB\0SR03,SKIP", 17) +
                          "\r\nSH2,OK\r\nEN\r\n");
  recorderSettings.channelRanges->inputType[3] = INPUT_TC;
  auto run = Edit("choose S.RNG\n");
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_EQ(generalSettings.chartSpeed, 25);
  EXPECT_STREQ(recorderSettings.messageTexts->title, "");
  EXPECT_STREQ(recorderSettings.headerTexts->headers[0], "");
  EXPECT_EQ(recorderSettings.channelRanges->inputType[3], INPUT_TC);
  EXPECT_STREQ(recorderSettings.headerTexts->headers[1], "OK");
}

TEST_F(EditFileTest, ANewNameIsRefusedAndCancelEnds) {
  auto run = Edit("choose NEW.RNG\nchoose cancel\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"You must select an exising file\""});
}

class SendFileTest : public SettingsRoadTest {
 protected:
  toolkit::ScriptOutcome Send(const std::string& script) {
    return Run(script, [] {
      if (RecorderConnect() != 0) return 1;
      SendSettingFile();
      LinkClose();
      return 0;
    });
  }
};

TEST_F(SendFileTest, PartialLinesGoOnlyWithThePartialOption) {
  dir_.Write("S.RNG", "SC25\r\nSP01,OFF\r\n\r\nSR02,SKIP\r\nSP02,OFF\r\nEN\r\nSC99\r\n");
  for (int16_t option : {0, 1}) {
    SCOPED_TRACE(option);
    StartRecorder({"--channels", "10"});
    commConfig.partialOption = option;
    auto run = Send("choose S.RNG\nevent 0\n");
    const Lines sent = option == 1 ? Lines{"SC25", "SP01,OFF", "SR02,SKIP", "SP02,OFF"} : Lines{"SC25", "SR02,SKIP"};
    EXPECT_EQ(Commands(), sent);
    // One status for the connect and one per line sent: none for a line left out.
    EXPECT_EQ(Count(Log(), "STATUS"), sent.size() + 1);
    EXPECT_TRUE(Shown(run.transcript, "list").empty()) << run.transcript;
    // The indicator ends at 100, the bottom line says what went, and the
    // panel waits for its close button.
    EXPECT_NE(run.transcript.find("set 23.2 = 100\nnote \"Sent " + std::to_string(sent.size()) +
                                  " commands, 0 refused\"\nundim 23.0\nundim 23.5\n> event 23.0\npopdown 23\nclose 23\n"),
              std::string::npos)
        << run.transcript;
    StopRecorder();
  }
}

TEST_F(SendFileTest, RefusedAndUnsendableLinesAreListedByName) {
  StartRecorder({"--channels", "10", "--reject", "SR03"});
  // A line with an ESC would act on the recorder (ESC T triggers it), and
  // one too long for any setting would go out cut; neither is sent.  A '%'
  // in a line is just a character.
  dir_.Write("S.RNG", "SR03,SKIP\r\nX%s%n\r\nST05,A\x1bT\r\nSH1," + std::string(250, 'H') + "\r\nSC30\r\nEN\r\n");
  auto run = Send("choose S.RNG\nevent 0\n");
  EXPECT_EQ(Commands(), (Lines{"SR03,SKIP", "X%s%n", "SC30"}));
  EXPECT_EQ(Shown(run.transcript, "list 23.1 insert"),
            (Lines{"list 23.1 insert 0 \"Range Channel 03\"", "list 23.1 insert 0 \"Unknown Error in X%s%n\"",
                   "list 23.1 insert 0 \"Tag 05\"", "list 23.1 insert 0 \"Header 1\""}));
  // Each newest refusal is selected, so the list shows it at its top.
  EXPECT_NE(run.transcript.find("insert 0 \"Header 1\"\nlist 23.1 select 0\n"), std::string::npos) << run.transcript;
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
}

TEST_F(SendFileTest, ALineWithANulIsOneLineAndNeverSent) {
  StartRecorder({"--channels", "10"});
  dir_.Write("S.RNG", "SC25\r\n" + std::string("SH1,AB\0SR03,SKIP", 17) + "\r\nSC30\r\nEN\r\n");
  auto run = Send("choose S.RNG\nevent 0\n");
  EXPECT_EQ(Commands(), (Lines{"SC25", "SC30"}));
  EXPECT_EQ(Shown(run.transcript, "list 23.1 insert"), Lines{"list 23.1 insert 0 \"Header 1\""});
}

TEST_F(SendFileTest, ALineLongerThanTheLimitIsListedAndNeverSentHowEverItEnds) {
  for (const std::string& line : LONG_LINES) {
    SCOPED_TRACE(line.size());
    StartRecorder({"--channels", "10"});
    dir_.Write("S.RNG", "SC25\r\n" + line + "\r\nSC30\r\nEN\r\n");
    auto run = Send("choose S.RNG\nevent 0\n");
    EXPECT_EQ(Commands(), (Lines{"SC25", "SC30"}));
    EXPECT_EQ(Shown(run.transcript, "list 23.1 insert"), Lines{"list 23.1 insert 0 \"Title\""});
    StopRecorder();
  }
}

TEST_F(SendFileTest, ALinkFailureKeepsThePanelUpUntilTheOperatorClosesIt) {
  // The connect status and the statuses of two lines, then silence.
  StartRecorder({"--channels", "10", "--answer-lines", "3", "--reject", "SC30"});
  dir_.Write("S.RNG", "SC30\r\nSC20\r\nSC21\r\nSC22\r\nEN\r\n");
  auto run = Send("choose S.RNG\nevent 0\n");
  EXPECT_EQ(Commands(), (Lines{"SC30", "SC20", "SC21"}));
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in communication with recorder\""});
  EXPECT_EQ(Shown(run.transcript, "list 23.1 insert"), Lines{"list 23.1 insert 0 \"Chart Speed\""});
  EXPECT_EQ(Shown(run.transcript, "popdown"), Lines{"popdown 23"});
  EXPECT_EQ(run.transcript.find("set 23.2 = 100"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("undim 23.0\nundim 23.5\n> event 23.0\npopdown 23\nclose 23\n"), std::string::npos)
      << run.transcript;
}

// Esc or Ctrl-C while a file is sent: the send stops before the next
// command, says how far it got, and the panel stays up for the operator to
// read what was refused and close it.  The indicator is at 15 more for each
// line of six bytes (of 40), and is set before the line's command goes out.
TEST_F(SendFileTest, AStopEndsTheSendBeforeTheNextCommand) {
  struct Case {
    const char* key;
    Lines sent;
    const char* note;
  } cases[] = {
      {"key esc\n", {}, "Send stopped before the first of 6 commands: nothing was sent"},
      {"key ctrl-c after \"set 23.2 = 45\"\n", {"SC20", "SC21"},
       "Send stopped after 2 of 6 commands: the recorder holds some new settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    StartRecorder({"--channels", "10", "--reject", "SC21"});
    dir_.Write("S.RNG", "SC20\r\nSC21\r\nSC22\r\nSC23\r\nSC24\r\nSC25\r\nEN\r\n");
    auto run = Send(std::string("choose S.RNG\n") + c.key + "event 0\n");
    EXPECT_EQ(Commands(), c.sent);
    EXPECT_EQ(Shown(run.transcript, "note"), Lines{std::string("note \"") + c.note + "\""});
    EXPECT_EQ(Shown(run.transcript, "list 23.1 insert").size(), c.sent.size() / 2);  // SC21 refused
    EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
    EXPECT_EQ(run.transcript.find("set 23.2 = 100"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("note \"" + std::string(c.note) + "\"\nundim 23.0\n"), std::string::npos)
        << run.transcript;
    EXPECT_NE(run.transcript.find("> event 23.0\npopdown 23\nclose 23\n"), std::string::npos) << run.transcript;
    StopRecorder();
  }
}

TEST_F(SendFileTest, AFileWithoutEnIsSentToItsEnd) {
  StartRecorder({"--channels", "10"});
  dir_.Write("S.RNG", "SC25\r\nSC26");
  auto run = Send("choose S.RNG\nevent 0\n");
  EXPECT_EQ(Commands(), (Lines{"SC25", "SC26"}));
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in reading file\""});
  // Said once, with what is wrong beside it; the send still ends as one.
  EXPECT_NE(run.transcript.find("message \"Error in reading file\"\nnote \"S.RNG has no EN line: the file is "
                                "incomplete\"\nset 23.2 = 100\nnote \"Sent 2 commands, 0 refused\"\nundim 23.0\n"),
            std::string::npos)
      << run.transcript;
}

TEST_F(SendFileTest, OneCommandSentIsSaidAsOne) {
  StartRecorder({"--channels", "10"});
  dir_.Write("S.RNG", "SC25\r\nEN\r\n");
  auto run = Send("choose S.RNG\nevent 0\n");
  EXPECT_EQ(Commands(), (Lines{"SC25"}));
  EXPECT_EQ(Shown(run.transcript, "note"), Lines{"note \"Sent 1 command, 0 refused\""});
}

TEST_F(SendFileTest, CancelClosesTheProgressPanel) {
  StartRecorder({"--channels", "10"});
  auto run = Send("choose NEW.RNG\nchoose cancel\n");
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"You must select an exising file\""});
  EXPECT_TRUE(Shown(run.transcript, "popup").empty());
  EXPECT_NE(run.transcript.find("close 23"), std::string::npos);
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
}  // namespace qmtest
