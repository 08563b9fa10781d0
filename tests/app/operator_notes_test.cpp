// What the bottom line says as the operator works (the transcript's note
// lines), through the main panel against the recorder emulator: what went
// well (saves, sends, the card's features, the constants), where a setting
// file is wrong, and the wait panel telling how far a listing has come.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/toolkit/scripted.h"
#include "tests/support/in_process_recorder.h"
#include "tests/support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

class OperatorNotes : public ::testing::Test {
 protected:
  void StartRecorder(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--channels", "10", "--baud", "0"});
    recorder_ = std::make_unique<qmtest::InProcessRecorder>(options);
    ASSERT_TRUE(recorder_->Ok()) << recorder_->Error();
  }
  toolkit::ScriptOutcome Run(const std::string& script) {
    auto run = toolkit::RunScript("clock 08:00:00\n" + script, ProgramMain);
    EXPECT_EQ(run.error, "") << run.transcript;
    EXPECT_EQ(run.status, 0);
    return run;
  }
  // The transcript's lines that begin with prefix, in order.
  static Lines Shown(const std::string& transcript, const std::string& prefix) {
    Lines lines;
    size_t at = 0;
    while (at < transcript.size()) {
      const size_t end = transcript.find('\n', at);
      const std::string line = transcript.substr(at, end - at);
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
      at = end == std::string::npos ? transcript.size() : end + 1;
    }
    return lines;
  }
  static Lines FileLines(const std::string& path) {
    Lines lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }

  qmtest::WorkDir dir_{"qm-notes"};
  std::unique_ptr<qmtest::InProcessRecorder> recorder_;
};

TEST_F(OperatorNotes, SavesAndSendsSayHowManyLinesWent) {
  StartRecorder({"--reject", "SR03"});
  // The recorder's settings into A.RNG; A.RNG back to it (its range line of
  // channel 3 refused); the recorder's settings edited and saved to B.RNG.
  auto run = Run(
      "event 5\nevent 0\nchoose A.RNG\n"
      "event 1\nchoose A.RNG\nevent 23.0\n"
      "event 2\nmenu 1024\nevent 34.1\nchoose B.RNG\n"
      "event 4\nevent 7\n");
  const Lines saved = FileLines(Path("A.RNG"));
  ASSERT_GT(saved.size(), 100u);
  // Every line of the file but EN and the partial lines (the partial option
  // is off) went to the recorder.
  const auto partial = std::count_if(saved.begin(), saved.end(), [](const std::string& l) { return l.rfind("SP", 0) == 0; });
  const size_t sent = saved.size() - 1 - static_cast<size_t>(partial);
  EXPECT_EQ(Shown(run.transcript, "note "),
            (Lines{"note \"Saved " + std::to_string(saved.size()) + " lines to " + Path("A.RNG") + "\"",
                   "note \"Sent " + std::to_string(sent) + " commands, 1 refused\"",
                   "note \"Saved " + std::to_string(FileLines(Path("B.RNG")).size()) + " lines to " + Path("B.RNG") +
                       "\""}))
      << run.transcript;
}

TEST_F(OperatorNotes, TheCardsFeaturesAndTheConstantsSayWhatTheRecorderDid) {
  StartRecorder();
  dir_.Write("K.PRN", "1.5,2.5\r\n3,4\r\n");
  auto run = Run(
      // The memory menu: settings stored on the card, a read-out, the card
      // read trigger, the memory write trigger sent and stopped.
      "event 2\n"
      "event 0\nset 0 set1\nset 1 #1\nevent 2\nevent 3\n"
      "event 1\nevent 5\nchoose DATA01.PRN\nevent 6\n"
      "event 2\nevent 7\nevent 9\n"
      "event 3\nevent 10\nevent 11\nevent 12\n"
      "event 4\n"
      // Two sets of constants, to the file's end.
      "event 6\nevent 1\nchoose K.PRN\nwait 10\nevent 2\n"
      "event 7\n");
  EXPECT_EQ(Shown(run.transcript, "note "),
            (Lines{"note \"Card settings sent: the recorder stored them as SET1\"",
                   "note \"Read out 120 samples to " + Path("DATA01.PRN") + "\"", "note \"Card read started\"",
                   "note \"Memory write started\"", "note \"Memory write stopped\"",
                   "note \"Constants: 2 sets sent, the file has ended\""}))
      << run.transcript;
}

TEST_F(OperatorNotes, ASettingFileSaysWhereItIsWrong) {
  StartRecorder();
  struct Case {
    std::string file;
    Lines notes;
  } cases[] = {
      // Line 4 (the blank line counts) is of no kind of setting.
      {"SC25\r\nSR05,SKIP\r\n\r\nXX,1\r\nEN\r\n", {"note \"B.RNG line 4 is not a setting line\""}},
      // Three lines passed over, the first too long; and no EN: said with
      // the message, the lines after it.
      {"SC25\r\n" + std::string(250, 'H') + "\r\nSGTITLE,A\x1b" "B\r\nXX\r\nSR05,SKIP",
       {"note \"B.RNG has no EN line: the file is incomplete\"",
        "note \"B.RNG: 3 lines passed over; the first, line 2, is too long for a setting line\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dir_.Write("B.RNG", c.file);
    auto run = Run("event 5\nevent 3\nchoose B.RNG\nmenu 1024\nevent 34.3\nevent 4\nevent 7\n");
    EXPECT_EQ(Shown(run.transcript, "note "), c.notes) << run.transcript;
    if (c.notes.size() == 2) {
      EXPECT_NE(run.transcript.find("message \"Error in reading file\"\n" + c.notes[0] + "\n"), std::string::npos);
    }
  }
}

}  // namespace
