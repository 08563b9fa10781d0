// The read-out of a card file into a comma-separated file, against the
// recorder emulator: the file's layout against what the recorder sent, the
// panel's sample rules, the replace question, and recorders that send too
// much, too little or odd text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/toolkit/backend.h"
#include "fmt/file_layer.h"
#include "link/link_cause.h"
#include "memory/card_directory.h"
#include "memory/card_read_panel.h"
#include "memory/card_readout.h"
#include "memory_fixture.h"
#include "tests/support/fake_line.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/silent_backend.h"

namespace qmtest {
namespace {

// A read-out file taken apart: the three quoted head lines, the channel
// numbers, the quoted fields and a row of values per sample.
struct Readout {
  Lines head;
  Lines numbers;
  Lines fields;
  std::vector<std::vector<double>> rows;
};

// The fields of a line in which a comma ends every field.
Lines Fields(const std::string& line) {
  EXPECT_FALSE(line.empty() || line.back() != ',') << "'" << line << "' does not end with a comma";
  Lines fields = SplitLines(line, ",");
  return fields;
}

std::vector<double> Values(const std::string& line) {
  std::vector<double> values;
  for (const std::string& f : Fields(line)) values.push_back(std::stod(f));
  return values;
}

Readout Written(const std::string& text) {
  Readout r;
  EXPECT_FALSE(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) << "a line end after the last block";
  const Lines lines = SplitLines(text, "\r\n");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i < 3) r.head.push_back(lines[i]);
    if (i == 3) r.numbers = Fields(lines[i]);
    if (i == 4) r.fields = Fields(lines[i]);
    if (i >= 5) r.rows.push_back(Values(lines[i]));
  }
  return r;
}

// What a read-out of that reply must hold: the head lines quoted, then per
// channel line not skipped ('S') in the first sample its number, its field
// and its value in every sample.
Readout Expected(const Lines& reply) {
  Readout r;
  if (reply.size() < 4) {
    ADD_FAILURE() << "no samples in the reply";
    return r;
  }
  const std::string& first = reply[0];
  size_t comma = 0;
  for (int n = 0; n < 3; ++n) comma = first.find(',', comma) + 1;
  r.head = {"\"" + reply[1] + "\"", "\"" + reply[2] + "\"", "\"" + first.substr(comma) + "\""};
  std::vector<char> kinds;
  size_t position = 0;
  bool firstSample = true;
  for (size_t i = 3; i < reply.size(); ++i) {
    const std::string& line = reply[i];
    if (line[0] == '*') {
      if (i > 3) firstSample = false;
      r.rows.emplace_back();
      position = 0;
      continue;
    }
    if (firstSample) {
      kinds.push_back(line[0]);
      if (line[0] != 'S') {
        r.numbers.push_back(std::to_string(std::stoi(line.substr(8))));
        r.fields.push_back("\"" + line.substr(2, 6) + "\"");
      }
    }
    if (kinds.at(position++) != 'S') r.rows.back().push_back(std::stod(line.substr(line.find(',') + 1)));
  }
  return r;
}

void ExpectSame(const Readout& written, const Readout& expected) {
  EXPECT_EQ(written.head, expected.head);
  EXPECT_EQ(written.numbers, expected.numbers);
  EXPECT_EQ(written.fields, expected.fields);
  ASSERT_EQ(written.rows.size(), expected.rows.size());
  for (size_t i = 0; i < written.rows.size(); ++i) {
    ASSERT_EQ(written.rows[i].size(), expected.rows[i].size()) << "sample row " << i;
    for (size_t j = 0; j < written.rows[i].size(); ++j)
      EXPECT_DOUBLE_EQ(written.rows[i][j], expected.rows[i][j]) << "sample row " << i << ", position " << j;
  }
}

// The read-out of the selected file into OUT.PRN, samples and channels as
// the panel has them.
const char* READ_OUT = "event 5\nchoose OUT.PRN\n";

class CardReadoutTest : public MemoryTest {};

TEST_F(CardReadoutTest, SamplesFiveToFiveGiveTheFiveHeadLinesAndOneValueLine) {
  StartRecorder();
  auto run = Run(std::string("set 1 5\nevent 1\nset 2 5\nevent 2\n") + READ_OUT + "event 6\n", CardReadout);
  // One sample for the layout, then the range.
  EXPECT_EQ(Commands(), (Lines{";TS3", ";MF0", ";TS3", ";MF1,DATA01,01,30,5,5", ";TS3", ";MF1,DATA01,01,30,5,5"}));
  EXPECT_EQ(Shown(run.transcript, "note"), Lines{"note \"Read out 1 sample to " + dir_.File("OUT.PRN") + "\""});
  const std::string text = dir_.Read("OUT.PRN");
  EXPECT_EQ(SplitLines(text, "\r\n").size(), 6u) << text;
  const Readout written = Written(text);
  ExpectSame(written, Expected(CardReply("MF1,DATA01,01,30,5,5")));
  // Channel 9 was skipped in this file: it is in none of the lines.
  EXPECT_EQ(written.numbers, (Lines{"1", "2", "3", "4", "5", "6", "7", "8", "10"}));
  EXPECT_EQ(Shown(run.transcript, "set 9.0"), Lines{"set 9.0 = 100"});
  EXPECT_NE(run.transcript.find("popdown 9\nclose 9\n"), std::string::npos) << run.transcript;
}

TEST_F(CardReadoutTest, EverySampleOfTheFileIsALineAndTheProgressRunsTo100) {
  StartRecorder();
  auto run = Run(std::string("set 4 10\n") + READ_OUT + "event 6\n", CardReadout);
  ExpectSame(Written(dir_.Read("OUT.PRN")), Expected(CardReply("MF1,DATA01,01,10,1,120")));
  const Lines progress = Shown(run.transcript, "set 9.0");
  ASSERT_FALSE(progress.empty());
  int last = 0;
  for (const std::string& line : progress) {
    const int percent = std::stoi(line.substr(line.find('=') + 1));
    EXPECT_GT(percent, last) << line;
    EXPECT_LE(percent, 100) << line;
    last = percent;
  }
  EXPECT_EQ(last, 100);
}

TEST_F(CardReadoutTest, TheDirectoryFailuresAreToldAndThePanelCloses) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* card;
    bool noMemory;
    const char* message;
  } cases[] = {
      {"a card with a title only", {}, "title EMPTY\n", false, "No data present on the IC Card"},
      {"a '#' reply", {"--card-error"}, "", false, "Error in communicating with recorder"},
      // The status probe, the title and one file, then silence: the link's
      // time-out, not a hang.
      {"a directory without END", {"--answer-lines", "3"}, "", false, "Error in communicating with recorder"},
      {"no memory for the entries", {}, "", true, "Insufficient memory to read IC card directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartRecorder(c.options, c.card);
    memory::FailDirectoryMemoryForTest(c.noMemory);
    auto run = Run("", CardReadout);
    EXPECT_EQ(Shown(run.transcript, "message"), Lines{std::string("message \"") + c.message + "\""});
    EXPECT_NE(run.transcript.find("close 4\n"), std::string::npos) << run.transcript;
    EXPECT_TRUE(cardDirectory.entries.empty());
    memory::FailDirectoryMemoryForTest(false);
  }
}

// A card of count files named F10000, F10001, ...
std::string ManyFiles(int count) {
  std::string card = "title MANY\n";
  for (int n = 0; n < count; ++n) card += "file F" + std::to_string(10000 + n) + " 2 1-2\n";
  return card;
}

TEST_F(CardReadoutTest, ADirectoryLongerThanTheListKeepsItsFirstFilesSaysSoAndIsReadToItsEnd) {
  StartRecorder({}, ManyFiles(CARD_DIRECTORY_ENTRIES + 3));
  auto run = Run(std::string("set 4 2\n") + READ_OUT + "event 6\n", CardReadout);
  const Lines inserted = Shown(run.transcript, "list 4.0 insert");
  ASSERT_EQ(inserted.size(), static_cast<size_t>(CARD_DIRECTORY_ENTRIES));
  EXPECT_EQ(inserted.back(), "list 4.0 insert " + std::to_string(CARD_DIRECTORY_ENTRIES - 1) + " \"F" +
                                 std::to_string(10000 + CARD_DIRECTORY_ENTRIES - 1) + "\"");
  EXPECT_EQ(Shown(run.transcript, "message"),
            Lines{"message \"Only the first " + std::to_string(CARD_DIRECTORY_ENTRIES) +
                  " files of the IC Card are listed\""});
  // The file requests that follow find no directory lines in their way.
  ExpectSame(Written(dir_.Read("OUT.PRN")), Expected(CardReply("MF1,F10000,01,02,1,2")));
}

TEST_F(CardReadoutTest, ADirectoryTooLongToEndIsToldEveryTimeAndNeverListedFromItsTail) {
  // More lines than a directory may have before END: given up.  What it
  // left is no part of the next request's reply on the same link (as in the
  // memory menu), which is given up again instead of listing the files of
  // the first one's tail.
  StartRecorder({}, ManyFiles(2 * CARD_DIRECTORY_ENTRIES + 100));
  auto run = Run("", [] {
    CardReadout();
    CardReadPanel();
  });
  const std::string failed = "message \"Error in communicating with recorder\"";
  EXPECT_EQ(Shown(run.transcript, "message"), (Lines{failed, failed}));
  EXPECT_TRUE(Shown(run.transcript, "list").empty()) << run.transcript;
}

// Esc or Ctrl-C part way through a read-out: the file keeps the samples
// whose lines all came (it reads as a read-out of them), the rest of the
// reply is read away with the indicator going on to its end, and the
// bottom line says what the file holds.  The indicator reaches 25 as sample
// 30 of 120 begins: its first line is the last one read before the stop.
TEST_F(CardReadoutTest, AStoppedReadOutKeepsItsWholeSamplesAndReadsTheRestAway) {
  StartRecorder();
  int32_t unread = -1;
  auto run = Run(std::string("set 4 10\n") + READ_OUT + "key ctrl-c after \"set 9.0 = 25\"\nevent 6\n", [&] {
    CardReadout();
    unread = LinkInputCount();
  });
  EXPECT_EQ(Shown(run.transcript, "note"),
            Lines{"note \"Read-out stopped after 29 of 120 samples: OUT.PRN keeps them\""});
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  Readout expected = Expected(CardReply("MF1,DATA01,01,10,1,120"));
  expected.rows.resize(29);
  ExpectSame(Written(dir_.Read("OUT.PRN")), expected);
  EXPECT_LE(unread, 1);  // the line feed of the reply's last line at most
  const size_t away = run.transcript.find("set 9.101 = \"Stopped: reading the rest of the reply\"\n");
  ASSERT_NE(away, std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("set 9.0 = 100\n", away), std::string::npos) << run.transcript;

  // Stopped before the samples were asked for (the key at once): the head
  // lines only, and the samples' request never sent.
  StartRecorder();
  run = Run(std::string("set 4 10\n") + READ_OUT + "confirm yes\nkey esc\nevent 6\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "note"), Lines{"note \"Read-out stopped after 0 of 120 samples: OUT.PRN keeps them\""});
  EXPECT_EQ(Commands(), (Lines{";TS3", ";MF0", ";TS3", ";MF1,DATA01,01,10,1,1"}));
  EXPECT_EQ(SplitLines(dir_.Read("OUT.PRN"), "\r\n").size(), 5u);
}

// Esc part way through a long directory at 9600 baud: the files read so far
// are listed and can be read out (the rest of the directory was read away),
// and the bottom line says the list may be short; stopped before any file,
// the panel closes.
TEST_F(CardReadoutTest, AStoppedDirectoryListsTheFilesReadSoFar) {
  StartRecorder({"--baud", "9600"}, ManyFiles(200));
  int32_t unread = -1;
  auto run = Run("key esc in 1\nset 4 2\n" + std::string(READ_OUT) + "event 6\n", [&] {
    CardReadout();
    unread = LinkInputCount();
  });
  const size_t listed = Shown(run.transcript, "list 4.0 insert").size();
  EXPECT_GT(listed, 0u);
  EXPECT_LT(listed, 200u);
  // Then the read-out of one of them says where it went.
  EXPECT_EQ(Shown(run.transcript, "note"),
            (Lines{"note \"Directory stopped: " + std::to_string(listed) + " files listed, the card may hold more\"",
                   "note \"Read out 2 samples to " + dir_.File("OUT.PRN") + "\""}));
  EXPECT_LE(unread, 1);
  ExpectSame(Written(dir_.Read("OUT.PRN")), Expected(CardReply("MF1,F10000,01,02,1,2")));

  StartRecorder({}, ManyFiles(5));
  run = Run("key esc\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "note"), Lines{"note \"Directory stopped: no files listed\""});
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_NE(run.transcript.find("close 4\n"), std::string::npos) << run.transcript;
}

// A recorder whose reply ends (the 'E' of its last line) before the last
// sample asked for: the file holds the samples that came, and the bottom
// line counts those, not the ones asked for.
TEST_F(CardReadoutTest, AReplyThatEndsEarlyIsCountedAsTheSamplesThatCame) {
  fakeline::Reset();
  fakeline::line.answer = [this](std::string_view command, std::string& pending) {
    if (command.substr(0, 3) != ";MF") return;
    std::string request(command.substr(1, command.find('\r') - 1));
    // Of samples 1 to 120 only the first 3 come, the third marked the last.
    if (request == "MF1,DATA01,01,10,1,120") request = "MF1,DATA01,01,10,1,3";
    for (const std::string& line : CardReply(request)) pending += line + "\r\n";
  };
  fakeline::Use();
  auto run = Run(std::string("set 4 10\n") + READ_OUT + "event 6\n", CardReadout);
  qmlink::UseTransport(nullptr);
  EXPECT_EQ(Shown(run.transcript, "note"), Lines{"note \"Read out 3 samples to " + dir_.File("OUT.PRN") + "\""});
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  ExpectSame(Written(dir_.Read("OUT.PRN")), Expected(CardReply("MF1,DATA01,01,10,1,3")));
}

TEST_F(CardReadoutTest, AnotherFileTakesItsLastSampleAndKeepsTheFirst) {
  StartRecorder();
  auto run = Run(std::string("set 1 5\nevent 1\npick 1\nset 4 5\n") + READ_OUT + "event 6\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "set 4.2"), (Lines{"set 4.2 = 120", "set 4.2 = 20"}));
  EXPECT_TRUE(Shown(run.transcript, "set 4.1").empty()) << run.transcript;
  ExpectSame(Written(dir_.Read("OUT.PRN")), Expected(CardReply("MF1,RUN02,01,05,5,20")));
}

TEST_F(CardReadoutTest, AFirstSampleBeyondTheNewFilesLastIsRefusedBeforeAnythingIsAsked) {
  StartRecorder();
  auto run = Run("set 1 50\nevent 1\npick 1\nevent 5\nevent 6\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"The First Sample must be < or = Last Sample\""});
  EXPECT_TRUE(Shown(run.transcript, "choose").empty());
  EXPECT_EQ(Commands(), (Lines{";TS3", ";MF0"}));
}

TEST_F(CardReadoutTest, SamplesOutsideTheFileAreRefusedAndTheKeptValueShown) {
  StartRecorder();
  struct Case {
    const char* typed;
    const char* message;
    const char* refill;
  } cases[] = {
      {"set 1 0\nevent 1\n", "The First Sample must be > 0", "set 4.1 = 1"},
      {"set 1 121\nevent 1\n", "The First Sample must be < or = Last Sample", "set 4.1 = 1"},
      {"set 1 3\nevent 1\nset 2 2\nevent 2\n", "The Last Sample must be > or = Starting Sample", "set 4.2 = 120"},
      {"set 2 121\nevent 2\n", "There are only 120 samples in this file", "set 4.2 = 120"},
  };
  for (const Case& c : cases) {
    auto run = Run(std::string(c.typed) + "event 6\n", CardReadout);
    EXPECT_EQ(Shown(run.transcript, "message"), Lines{std::string("message \"") + c.message + "\""}) << c.typed;
    EXPECT_EQ(Shown(run.transcript, "set 4.").back(), c.refill) << c.typed;
  }
}

TEST_F(CardReadoutTest, AnExistingFileIsReplacedOnlyWhenTheOperatorAgrees) {
  StartRecorder();
  dir_.Write("OUT.PRN", "kept\r\n");
  auto run = Run(std::string(READ_OUT) + "confirm no\nevent 6\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "confirm"),
            Lines{"confirm \"Do you want to replace " + dir_.File("OUT.PRN") + "?\" -> no"});
  EXPECT_EQ(dir_.Read("OUT.PRN"), "kept\r\n");
  EXPECT_EQ(Commands(), (Lines{";TS3", ";MF0"}));

  Run(std::string("set 4 10\n") + READ_OUT + "confirm yes\nevent 6\n", CardReadout);
  ExpectSame(Written(dir_.Read("OUT.PRN")), Expected(CardReply("MF1,DATA01,01,10,1,120")));
}

TEST_F(CardReadoutTest, AFileThatCannotBeOpenedLeavesNoStaleLinesForTheNextRequest) {
  StartRecorder();
  auto run = Run("set 4 10\nevent 5\nchoose nowhere/OUT.PRN\n" + std::string(READ_OUT) + "event 6\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in opening file\""});
  ExpectSame(Written(dir_.Read("OUT.PRN")), Expected(CardReply("MF1,DATA01,01,10,1,120")));
}

TEST_F(CardReadoutTest, RecorderTextIsMadeSafeAndTheFileStaysInTheChosenDirectory) {
  StartRecorder({}, "title T\\x1bX\nfile EVIL 3 1-2 listed=../EV unit=a\\x22b\n");
  auto run = Run("set 4 2\nevent 5\nchoose EV.PRN\nevent 6\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "set 4.7"), Lines{"set 4.7 = \"T?X\""});
  // The default name holds no path; the request names the file as listed.
  EXPECT_EQ(Shown(run.transcript, "choose"), Lines{"choose \"\" \"EV.PRN\" -> \"" + dir_.File("EV.PRN") + "\" new"});
  EXPECT_EQ(Commands().back(), ";MF1,../EV,01,02,1,3");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("../EV.PRN")));
  const std::string text = dir_.Read("EV.PRN");
  // A quote inside a quoted field is doubled.
  EXPECT_EQ(SplitLines(text, "\r\n").at(2), "\"../EV\"");
  EXPECT_EQ(SplitLines(text, "\r\n").at(4), "\"a\"\"b   \",\"a\"\"b   \",");
}

TEST_F(CardReadoutTest, PositionsBeyondWhatAReadOutKeepsAreReadAway) {
  // 60 channels and more channel lines per sample than asked for: the
  // read-out keeps the first 60 and reads the rest to the reply's end, so
  // the next read-out's reply is its own.
  struct Case {
    const char* what;
    int extra;
    bool gpib;
  } cases[] = {
      {"five more", 5, false},
      {"two hundred more", 200, false},
      {"two hundred more, on GPIB", 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartRecorder(c.gpib ? Lines{"--gpib"} : Lines{}, "file WIDE 2 1-60 extra=" + std::to_string(c.extra) + "\n");
    commConfig.interface = c.gpib ? INTERFACE_GPIB : INTERFACE_RS232;
    for (const char* name : {"A.PRN", "B.PRN"}) std::filesystem::remove(dir_.File(name));
    auto run = Run("set 4 60\nevent 5\nchoose A.PRN\nevent 5\nchoose B.PRN\nevent 6\n", CardReadout);
    EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
    for (const char* name : {"A.PRN", "B.PRN"}) {
      const Readout r = Written(dir_.Read(name));
      ASSERT_EQ(r.numbers.size(), static_cast<size_t>(READOUT_POSITIONS)) << name;
      EXPECT_EQ(r.numbers.back(), "60");
      ASSERT_EQ(r.rows.size(), 2u) << name;
      EXPECT_EQ(r.rows[1].size(), static_cast<size_t>(READOUT_POSITIONS)) << name;
    }
    EXPECT_EQ(dir_.Read("A.PRN"), dir_.Read("B.PRN"));
  }
}

TEST_F(CardReadoutTest, ARecorderThatStopsAnsweringEndsWithTheTimeOutAndKeepsWhatCame) {
  // The layout's sample never ends.
  StartRecorder({"--card-no-end"});
  auto run = Run(std::string("set 4 10\n") + READ_OUT + "event 6\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in reading IC Card\""});
  EXPECT_EQ(SplitLines(dir_.Read("OUT.PRN"), "\r\n").size(), 3u);

  // Cut in the third sample of the range: the status probe, four directory
  // lines, the layout's 14 and the range's head and two samples of 11.
  StartRecorder({"--answer-lines", std::to_string(1 + 4 + 14 + 3 + 2 * 11 + 5)});
  run = Run("set 4 10\nevent 5\nchoose CUT.PRN\nevent 6\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in reading IC Card Data\""});
  Readout written = Written(dir_.Read("CUT.PRN"));
  ASSERT_EQ(written.rows.size(), 3u);
  Readout expected = Expected(CardReply("MF1,DATA01,01,10,1,3"));
  written.rows.pop_back();
  expected.rows.pop_back();
  ExpectSame(written, expected);
}

TEST_F(CardReadoutTest, ARecorderThatStreamsOnWithoutItsEndIsCutOffAtWhatWasAsked) {
  // Each feature run notes what the recorder sent that was never read.
  int32_t unread = 0;
  auto readout = [&unread] {
    CardReadout();
    unread = LinkInputCount();
  };

  // A directory that goes round and round, of title lines only or with its
  // files: given up, not read to the recorder's last line.
  for (const char* card : {"title ROUND\n", ""}) {
    SCOPED_TRACE(*card ? "title lines" : "title and file lines");
    StartRecorder({"--card-endless", "directory"}, card);
    auto run = Run("", readout);
    EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in communicating with recorder\""});
    EXPECT_GT(unread, 0);
  }

  // Samples past the last one asked for, without an end line: the file has
  // the samples asked for and not one more, and the rest of the stream is
  // left unread.
  StartRecorder();
  const Readout expected = Expected(CardReply("MF1,DATA01,01,10,1,120"));
  StartRecorder({"--card-endless", "samples"});
  auto run = Run(std::string("set 4 10\n") + READ_OUT + "event 6\n", readout);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in reading IC Card Data\""});
  EXPECT_GT(unread, 0);
  ExpectSame(Written(dir_.Read("OUT.PRN")), expected);
}

// Keys typed ahead: in its first wait the operator moves the list to its
// second file and presses a button, both taken by the same poll (as the
// terminal takes keys already waiting); the next wait presses close.  The
// file chooser's default is noted and the chooser cancelled.
class TypedAheadBackend : public SilentBackend {
 public:
  TypedAheadBackend(int16_t list, int16_t button, int16_t close) : list_(list), button_(button), close_(close) {
    virtualClock = true;
  }
  toolkit::Event WaitEvent(int16_t, bool) override {
    toolkit::Panel* panel = toolkit::GetModel().Active();
    if (!panel || ++turn_ > 2) return {};
    if (turn_ == 2) return {panel->handle, close_};
    panel->Find(list_)->listSelected = 1;
    return {panel->handle, button_};
  }
  int16_t ChooseFile(const std::string&, const std::string& pattern, const std::string&, bool, bool,
                     std::string& path) override {
    offered.push_back(pattern);
    path.clear();
    return CHOOSE_CANCELLED;
  }
  std::vector<std::string> offered;

 private:
  int16_t list_, button_, close_;
  int turn_ = 0;
};

TEST_F(CardReadoutTest, AFileSelectedJustBeforeAButtonIsTheFileTheButtonActsOn) {
  StartRecorder();  // DATA01 first, RUN02 second
  auto typedAhead = [](TypedAheadBackend& backend, void (*panel)()) {
    if (RecorderConnect() != 0) return;
    panel();
    LinkClose();
    EXPECT_TRUE(backend.messages.empty()) << backend.messages.front();
  };
  {
    TypedAheadBackend backend(0, 5, 6);  // panel 4: the file list (0), Read out (5), Close (6)
    typedAhead(backend, CardReadout);
    EXPECT_EQ(backend.offered, Lines{"RUN02.PRN"});
  }
  {
    TypedAheadBackend backend(1, 7, 9);  // panel 5: the file list (1), Send (7), Close (9)
    typedAhead(backend, CardReadPanel);
    EXPECT_EQ(Commands(), (Lines{";TS3", ";MF0", ";TS3", ";MF0", "RDDIRECT,RUN02,1,OFF,   ,ON", ";LD0"}));
  }
}

TEST_F(CardReadoutTest, AFileThatCannotBeWrittenIsToldNotLeftAsIfComplete) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  StartRecorder();
  auto run = Run("set 4 10\nevent 5\nchoose /dev/full\nevent 6\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in writing to file\""});
  // The reply was read to its end all the same.
  run = Run(std::string("set 4 10\n") + READ_OUT + "event 6\n", CardReadout);
  ExpectSame(Written(dir_.Read("OUT.PRN")), Expected(CardReply("MF1,DATA01,01,10,1,120")));
}

TEST_F(CardReadoutTest, AFileRemovedWhileItIsWrittenIsToldNotTakenForSaved) {
  // The file is removed from another window part way through the samples:
  // what goes on being written to it nobody can read.
  StartRecorder();
  static std::string path;
  static int writes;
  path = dir_.File("OUT.PRN");
  writes = 0;
  qmfmt::SetWriteObserver([](int16_t handle, uint32_t) {
    if (handle > 2 && ++writes == 40) std::filesystem::remove(path);
  });
  auto run = Run(std::string("set 4 10\n") + READ_OUT + "event 6\n", CardReadout);
  qmfmt::SetWriteObserver(nullptr);
  EXPECT_GT(writes, 40);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in writing to file\""});
  // The reply was read to its end all the same: the next read-out is whole.
  run = Run(std::string("set 4 10\n") + READ_OUT + "event 6\n", CardReadout);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{});
  ExpectSame(Written(dir_.Read("OUT.PRN")), Expected(CardReply("MF1,DATA01,01,10,1,120")));
}

TEST_F(CardReadoutTest, ADiskThatFillsLeavesTheFileAtItsLastLineEndAndTheWriteErrorSaid) {
  // The whole read-out first, to compare with.
  StartRecorder();
  Run(std::string("set 4 10\n") + READ_OUT + "event 6\n", CardReadout);
  const std::string whole = dir_.Read("OUT.PRN");
  ASSERT_GT(whole.size(), 600u);
  struct Case {
    const char* what;
    std::vector<std::string> options;
  } cases[] = {
      {"the samples read whole", {}},
      // The samples' reply runs on past them, so the read fails too: the
      // write error is the one said.
      {"the samples' reply without its end", {"--card-endless", "samples"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartRecorder(c.options);
    FileSizeLimit disk(600);  // tears a value line of the samples
    ASSERT_TRUE(disk.Ok());
    auto run = Run(std::string("set 4 10\n") + READ_OUT + "confirm yes\nevent 6\n", CardReadout);
    disk.Lift();
    EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in writing to file\""});
    const std::string cut = dir_.Read("OUT.PRN");
    ASSERT_GT(cut.size(), 2u);
    EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n");
    EXPECT_EQ(whole.compare(0, cut.size(), cut), 0) << cut;
    EXPECT_GT(SplitLines(cut, "\r\n").size(), 6u) << cut;  // some samples went in whole
  }
}

}  // namespace
}  // namespace qmtest
