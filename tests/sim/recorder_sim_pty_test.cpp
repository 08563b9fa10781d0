// recorder-sim as a separate process, spoken to through its link file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/support/recorder_sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

using qmtest::LinkClient;
using qmtest::RecorderSimProcess;
using qmtest::TempDir;

// lstat looks at the link itself: once recorder-sim has ended, its pty is gone and stat would
// report a left-over link as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Commands(const RecorderSimProcess& sim) { return sim.LogLines(); }

TEST(RecorderSimProcess, AnswersStatusAndListingOverRs232AndLogsTheCommands) {
  TempDir dir;
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--log", "recorder.log", "--channels", "10", "--baud", "115200"}))
      << sim.Error();
  EXPECT_EQ(sim.LinkPath(), dir.File("COM2"));

  LinkClient link;
  ASSERT_TRUE(link.Open(sim.LinkPath()));
  ASSERT_TRUE(link.Write(";\x1bS"));
  EXPECT_EQ(link.ReadLine(), "ER0\r\n");

  // The channel probe of a channel the recorder lacks is refused.
  ASSERT_TRUE(link.Write(";LD1,31\r\n;\x1bS"));
  EXPECT_EQ(link.ReadLine(), "ER2\r\n");

  ASSERT_TRUE(link.Write("TS1\r\n\x1bTLF01,10\r\n"));
  auto listing = link.ReadLinesUntil("EN");
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->front(), "SC20\r\n");
  EXPECT_EQ(listing->back(), "EN\r\n");
  EXPECT_NE(std::find(listing->begin(), listing->end(), "SR09,SKIP\r\n"), listing->end());
  for (const std::string& line : *listing) EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << line;

  // The log is written by the other process, so the last expected entry is awaited before the
  // whole log is compared.
  ASSERT_TRUE(sim.WaitForLog("LF01,10"));
  // In the log the two escape requests appear as STATUS and TRIGGER, the other commands as sent
  // but without CR LF. The lone semicolon before an escape leaves no entry.
  EXPECT_EQ(Commands(sim), (std::vector<std::string>{"STATUS", ";LD1,31", "STATUS", "TS1",
                                                     "TRIGGER", "LF01,10"}));
  link.Close();
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_FALSE(Exists(dir.File("COM2"))) << "the link file is removed on exit";
}

TEST(RecorderSimProcess, SpeaksTheGpibAdapterProtocolOnGpib0) {
  TempDir dir;
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--gpib", "--log", "gpib.log", "--channels", "10",
                                     "--baud", "115200", "--gpib-address", "4"}))
      << sim.Error();
  EXPECT_EQ(sim.LinkPath(), dir.File("GPIB0"));
  LinkClient link;
  ASSERT_TRUE(link.Open(sim.LinkPath()));
  // ++addr 4 matches the --gpib-address above. The serial poll does the work of the RS-232 status
  // request and answers with the bare number, 0 instead of ER0.
  ASSERT_TRUE(link.Write("++mode 1\n++auto 0\n++eos 3\n++addr 4\n++spoll\n"));
  EXPECT_EQ(link.ReadLine(), "0\r\n");

  // Data with escaped CR LF reaches the recorder as one command line.
  ASSERT_TRUE(link.Write("TS1\x1b\r\x1b\n\n++trg\nLF01,10\x1b\r\x1b\n\n"));
  std::vector<std::string> lines;
  // The adapter hands over one line for each ++read, so every line has to be asked for. The limit
  // of 400 ends the loop if EN does not come.
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(link.Write("++read eoi\n"));
    auto line = link.ReadLine();
    ASSERT_TRUE(line) << "after " << lines.size() << " lines";
    lines.push_back(*line);
    if (*line == "EN\r\n") break;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "SC20\r\n");
  EXPECT_EQ(lines.back(), "EN\r\n");

  // A refused command shows in the next serial poll, and only there.
  ASSERT_TRUE(link.Write("LD1,11\n++spoll\n++spoll\n"));
  EXPECT_EQ(link.ReadLine(), "2\r\n");
  EXPECT_EQ(link.ReadLine(), "0\r\n");

  ASSERT_TRUE(sim.WaitForLog("LD1,11"));
  // The three serial polls are logged as STATUS and ++trg as TRIGGER; the ++mode, ++auto, ++eos,
  // ++addr and ++read lines concern the adapter alone and leave no entry.
  EXPECT_EQ(Commands(sim), (std::vector<std::string>{"STATUS", "TS1", "TRIGGER", "LF01,10",
                                                     "LD1,11", "STATUS", "STATUS"}));
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_FALSE(Exists(dir.File("GPIB0")));
}

TEST(RecorderSimProcess, StartsFromASettingFileACardAndTheGivenChannels) {
  TempDir dir;
  dir.Write("START.RNG", "SC300\r\nSGTITLE,FROM A FILE\r\nSO33,ON,01*2,0,1000,1,C\r\nEN\r\n");
  dir.Write("card.txt", "title LAB\nfile ONLY 7 1-2\n");
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--channels", "20", "--computation", "--settings", "START.RNG",
                                     "--card", "card.txt", "--baud", "0"}))
      << sim.Error();
  LinkClient link;
  ASSERT_TRUE(link.Open(sim.LinkPath()));
  // The download's probes: computation channels yes, 30 channels no, 20 yes.
  ASSERT_TRUE(link.Write(";LD1,31\r\n;\x1bS;LD1,30\r\n;\x1bS;LD1,20\r\n;\x1bS"));
  EXPECT_EQ(link.ReadLine(), "ER0\r\n");
  EXPECT_EQ(link.ReadLine(), "ER2\r\n");
  EXPECT_EQ(link.ReadLine(), "ER0\r\n");
  ASSERT_TRUE(link.Write("TS1\r\n\x1bTLF01,20\r\n"));
  auto listing = link.ReadLinesUntil("EN");
  ASSERT_TRUE(listing);
  EXPECT_EQ((*listing)[0], "SC300\r\n");
  EXPECT_EQ((*listing)[3], "SGTITLE,FROM A FILE\r\n");
  ASSERT_TRUE(link.Write("TS1\r\n\x1bTLF31,60\r\n"));
  listing = link.ReadLinesUntil("EN");
  ASSERT_TRUE(listing);
  EXPECT_NE(std::find(listing->begin(), listing->end(), "SO33,ON,01*2,0,1000,1,C\r\n"),
            listing->end());
  ASSERT_TRUE(link.Write(";TS3\r\n\x1bT;MF0\r\n"));
  auto directory = link.ReadLinesUntil("END");
  ASSERT_TRUE(directory);
  // The card file gives ONLY 7 samples of channels 1-2, which the directory shows as 7 and 2; the
  // name is padded to nine characters before the comma.
  EXPECT_EQ(*directory, (std::vector<std::string>{" LAB\r\n", "ONLY     ,D26/12/01 08:00:00,7,2,1min\r\n",
                                                  "END\r\n"}));
}

TEST(RecorderSimProcess, HeldValuesGiveTheSameReadingEveryTime) {
  // The pass without the option shows that readings do move, so equal readings with it are not due
  // to a recorder that stands still anyway.
  for (bool hold : {true, false}) {
    TempDir dir;
    RecorderSimProcess sim;
    std::vector<std::string> options = {"--channels", "10", "--baud", "0"};
    if (hold) options.push_back("--hold-values");
    ASSERT_TRUE(sim.Start(dir.Path(), options)) << sim.Error();
    LinkClient link;
    ASSERT_TRUE(link.Open(sim.LinkPath()));
    std::vector<std::vector<std::string>> readings;
    for (int i = 0; i < 2; ++i) {
      // Half a second apart: the values move visibly in that time.
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
      ASSERT_TRUE(link.Write(";TS0\r\n\x1bTFM0,01,10\r\n"));
      auto lines = link.ReadLinesUntil("VE");  // channel 10 is the last line
      ASSERT_TRUE(lines);
      // Two head lines and ten channels. The count also makes begin() + 2 below valid; the head
      // lines are cut because a clock tick between the readings would make held values look
      // different.
      ASSERT_EQ(lines->size(), 12u);
      readings.emplace_back(lines->begin() + 2, lines->end());  // without date and time
    }
    EXPECT_EQ(readings[0] == readings[1], hold) << (hold ? "held" : "moving");
  }
}

TEST(RecorderSimProcess, HangsUpAfterTheGivenNumberOfLines) {
  TempDir dir;
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--port", "3", "--hangup-after", "2", "--baud", "0"}))
      << sim.Error();
  EXPECT_EQ(sim.LinkPath(), dir.File("COM3"));
  LinkClient link;
  ASSERT_TRUE(link.Open(sim.LinkPath()));
  ASSERT_TRUE(link.Write(";\x1bS;\x1bS;\x1bS"));
  EXPECT_EQ(link.ReadLine(), "ER0\r\n");
  EXPECT_EQ(link.ReadLine(), "ER0\r\n");
  // Waiting for the exit first makes the silence checked next final, not just a slow third reply.
  EXPECT_EQ(sim.WaitForExit(), 0);
  EXPECT_FALSE(link.ReadLine(0.2)) << "nothing after the hang-up";
  EXPECT_FALSE(Exists(dir.File("COM3")));
}

TEST(RecorderSimProcess, OnGpibHangsUpOnceTheLastLinesAreRead) {
  TempDir dir;
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--gpib", "--hangup-after", "2", "--baud", "0"})) << sim.Error();
  LinkClient link;
  ASSERT_TRUE(link.Open(sim.LinkPath()));
  // No --gpib-address was given, and the recorder answers at address 1. With ++eos 0 the adapter
  // adds CR LF to the data itself, so the commands go without escaped ones.
  ASSERT_TRUE(link.Write("++addr 1\n++eos 0\nTS1\n++trg\nLF01,30\n++read eoi\n"));
  EXPECT_EQ(link.ReadLine(), "SC20\r\n");
  // The hang-up waits until the second line has been fetched by its own ++read; an exit as soon as
  // the limit was reached inside the recorder would lose that line.
  EXPECT_TRUE(sim.Running()) << "the second line is still to be read";
  ASSERT_TRUE(link.Write("++read eoi\n"));
  EXPECT_EQ(link.ReadLine(), "SE120,00:10\r\n");
  EXPECT_EQ(sim.WaitForExit(), 0);
  EXPECT_FALSE(Exists(dir.File("GPIB0")));
}

// Every case has a directory and a process of its own, so a fault or a changed setting does not
// carry over. With SC and SR rejected, for example, those two commands read ER2 and the SE command
// behind them reads ER0.
TEST(RecorderSimProcess, FaultOptionsShapeTheReplies) {
  struct Case {
    std::vector<std::string> options;
    const char* request;
    std::vector<std::string> reply;  // every line that comes (the first ones of a listing)
    // Set where more lines follow the expected ones, so that the check for silence is left out.
    bool listing = false;
  } cases[] = {
      {{"--mute"}, ";\x1bS", {}},
      {{"--answer-lines", "1"}, ";\x1bS;\x1bS", {"ER0\r\n"}},
      {{"--garble-status"}, ";LD1,45\r\n;\x1bS", {"ER?2\r\n"}},
      {{"--reject", "SC", "--reject", "SR"}, "SR01,SKIP\r\n;\x1bSSC10\r\n;\x1bSSE10,1h\r\n;\x1bS",
       {"ER2\r\n", "ER2\r\n", "ER0\r\n"}},
      {{"--card-error"}, ";TS3\r\n\x1bT;MF0\r\n", {"#E\r\n"}},
      // Taken, not kept: the listing still has the built-in chart speed.
      {{"--ignore", "SC", "--channels", "10"}, "SC10\r\n;\x1bS;TS1\r\n\x1bTLF01,10\r\n", {"ER0\r\n", "SC20\r\n"}, true},
      // Changed at the front panel after the first command line.
      {{"--change-after", "1", "--change", "SC77", "--channels", "10"}, "SC10\r\n;TS1\r\n\x1bTLF01,10\r\n",
       {"SC77\r\n"}, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RecorderSimProcess sim;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--baud", "0"});
    ASSERT_TRUE(sim.Start(dir.Path(), options)) << sim.Error();
    LinkClient link;
    ASSERT_TRUE(link.Open(sim.LinkPath()));
    ASSERT_TRUE(link.Write(c.request));
    std::vector<std::string> lines;
    // Stops at the first line that fails to come, so a short reply appears in the comparison as a
    // shorter list. For --mute nothing is read here, and the silence check below carries the case.
    for (size_t i = 0; i < c.reply.size(); ++i) {
      auto line = link.ReadLine();
      if (!line) break;
      lines.push_back(*line);
    }
    EXPECT_EQ(lines, c.reply) << c.options[0];
    if (!c.listing) {
      EXPECT_FALSE(link.ReadLine(0.2)) << c.options[0] << ": nothing more";
    }
  }
}

TEST(RecorderSimProcess, TheLateReplyComesItsSecondsAfterItsRequest) {
  // The second measurement request is answered 1 s late; the first and the
  // third at once.
  TempDir dir;
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--channels", "10", "--baud", "0", "--late-reply", "2", "--late-by", "1"}))
      << sim.Error();
  LinkClient link;
  ASSERT_TRUE(link.Open(sim.LinkPath()));
  const std::string request = ";TS0\r\n\x1bTFM0,01,10\r\n";
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("request " + std::to_string(n));
    ASSERT_TRUE(link.Write(request));
    const auto asked = std::chrono::steady_clock::now();
    // The 3 s time-out has to outlast the 1 s delay, or the late reply would be taken for a
    // missing one.
    auto head = link.ReadLine(3);
    ASSERT_TRUE(head);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_EQ(head->substr(0, 4), "DATE");
    if (n == 2) {
      // The clock starts after the write, so a little of the 1 s may already be over; 0.9 allows
      // for that.
      EXPECT_GE(seconds, 0.9);
    } else {
      EXPECT_LT(seconds, 0.5);
    }
    // The head was the first of 12 lines; the other 11 are read here so that the next round starts
    // with the head of its own reply.
    for (int line = 0; line < 11; ++line) ASSERT_TRUE(link.ReadLine(3)) << line;
  }
}

TEST(RecorderSimProcess, PacedInputReachesTheRecorderAfterItsWireTime) {
  // At 300 baud (30 bytes a second) a display command and a status request
  // take 0.4 s on the wire and the status reply 0.167 s: with --pace-input
  // the reply cannot come sooner than all three (without it the pty hands
  // the command over at once, and only the reply takes its time).
  TempDir dir;
  RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--baud", "300", "--pace-input", "--log", "recorder.log"})) << sim.Error();
  LinkClient link;
  ASSERT_TRUE(link.Open(sim.LinkPath()));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(link.Write(";LD1,07\r\n;\x1bS"));
  EXPECT_EQ(link.ReadLine(3), "ER0\r\n");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  // 9 bytes of command, 3 of status request and 5 of reply make 17 / 30.0, about 0.567 s. The
  // divisor is floating-point because 17 / 30 in integers is 0.
  EXPECT_GE(seconds, (9 + 3 + 5) / 30.0);
  ASSERT_TRUE(sim.WaitForLog("STATUS"));
  EXPECT_EQ(Commands(sim), (std::vector<std::string>{";LD1,07", "STATUS"}));
}

TEST(RecorderSimProcess, RefusesToReplaceAFileButReplacesAStaleLink) {
  TempDir dir;
  dir.Write("COM2", "not a link");
  RecorderSimProcess sim;
  // A plain file under the link's name may hold data, so the start fails and the file keeps its
  // content.
  EXPECT_FALSE(sim.Start(dir.Path(), {"--baud", "0"}));
  EXPECT_NE(sim.Error().find("COM2 exists already"), std::string::npos) << sim.Error();
  EXPECT_EQ(dir.Read("COM2"), "not a link");

  unlink(dir.File("COM2").c_str());
  // symlink does not check its target, so this makes a dangling link, like one left behind by a
  // process whose pty is gone.
  ASSERT_EQ(symlink("/dev/pts/no-such-pty", dir.File("COM2").c_str()), 0);
  ASSERT_TRUE(sim.Start(dir.Path(), {"--baud", "0"})) << sim.Error();
  LinkClient link;
  ASSERT_TRUE(link.Open(sim.LinkPath()));
  ASSERT_TRUE(link.Write(";\x1bS"));
  EXPECT_EQ(link.ReadLine(), "ER0\r\n");
}

// The cases cover a value out of range, an unknown option, a settings file that is refused or
// absent, and one half of a pair that must come together. They can share one directory because no
// case gets as far as a running recorder.
TEST(RecorderSimProcess, BadOptionsAndFilesEndWithAMessage) {
  TempDir dir;
  dir.Write("bad.RNG", "SC20\r\nSR45,VOLT,2V,0,1\r\nEN\r\n");
  struct Case {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"--channels", "25"}, "--channels takes 10, 20 or 30"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--header-length", "0"}, "--header-length takes a number 1-1000"},
      {{"--settings", "bad.RNG"}, "line 2: refused: SR45,VOLT,2V,0,1"},
      {{"--settings", "missing.RNG"}, "cannot read missing.RNG"},
      {{"--change", "SC20"}, "--change and --change-after go together"},
      {{"--change-after", "3"}, "--change and --change-after go together"},
      {{"--change-after", "3", "--change", "SR45,SKIP"}, "--change: refused: SR45,SKIP"},
  };
  for (const Case& c : cases) {
    RecorderSimProcess sim;
    EXPECT_FALSE(sim.Start(dir.Path(), c.options));
    EXPECT_NE(sim.Error().find(c.message), std::string::npos) << sim.Error();
  }
}

}  // namespace
