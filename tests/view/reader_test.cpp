// qm-view's reader: which files are data files, which lines are left out and
// said, failed readings as gaps, and how files become runs.
#include "view/run_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/view/fixture.h"

namespace {

using viewtest::Header;
using viewtest::Reading;
using viewtest::Readings;
using viewtest::Steady;

// Picks the notes' texts by kind and keeps their order: true gives the faults, such as a missing
// path, false the remarks on lines and files left out.
std::vector<std::string> Notes(const view::ReadOutcome& outcome, bool faults) {
  std::vector<std::string> texts;
  for (const auto& note : outcome.notes) {
    if (note.fault == faults) texts.push_back(note.text);
  }
  return texts;
}

view::ReadOutcome Read(const std::vector<std::string>& paths) { return view::ReadRuns(paths); }

// Sorted by name, 01010000.PRN would come before 12312358.PRN, though its readings are later. The
// files hold 23:58:00 to 23:59:58, 00:00:00 to 00:01:58 and 00:02:00 to 00:02:18, so the joined
// run has 130 readings, 2 s apart across midnight.
TEST(RunReader, RollOversAndMidnightJoinInTimeOrderIntoOneRun) {
  qmtest::TempDir dir("qm-view-rollover");
  // New Year's Eve: the names' order is not the times' order.
  dir.Write("12312358.PRN", Header({1, 2}) + Readings("12-31-1993", 23 * 3600 + 58 * 60, 60, 2, 2, Steady));
  dir.Write("01010000.PRN", Header({1, 2}) + Readings("01-01-1994", 0, 60, 2, 2, Steady));
  dir.Write("01010002.PRN", Header({1, 2}) + Readings("01-01-1994", 120, 10, 2, 2, [](int i, size_t k) {
              return std::to_string(i) + "." + std::to_string(k);
            }));
  const view::ReadOutcome outcome = Read({dir.Path()});
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(outcome.notes.empty()) << outcome.notes.front().text;
  ASSERT_EQ(outcome.runs.size(), 1u);
  const view::DataRun& run = outcome.runs[0];
  ASSERT_EQ(run.Readings(), 130u);
  EXPECT_EQ(run.period, 2);
  for (size_t i = 1; i < run.Readings(); ++i) ASSERT_EQ(run.times[i] - run.times[i - 1], 2) << i;
  ASSERT_EQ(run.files.size(), 3u);
  EXPECT_EQ(run.files[0].path, dir.File("12312358.PRN"));
  EXPECT_EQ(run.files[2].path, dir.File("01010002.PRN"));
  // firstReading counts within the joined run: the first file takes 0 to 59, so the second starts
  // at 60.
  EXPECT_EQ(run.files[1].firstReading, 60u);
  EXPECT_EQ(run.files[2].readings, 10u);
  // Columns are indexed by the channel's position, then by reading. Steady gives the second
  // channel 20.5; reading 129 is the third file's tenth, which its lambda writes as 9.1.
  EXPECT_EQ(run.columns[1][0], 20.5f);
  EXPECT_EQ(run.columns[1][129], 9.1f);
  EXPECT_EQ(view::RunSummary(run, 1),
            "run 1: 12-31-1993 23:58:00 to 01-01-1994 00:02:18, 130 readings every 2 s, channels 1-2, 3 files "
            "(12312358.PRN to 01010002.PRN)");
}

// Both spellings of a failed reading, -99999.898438 and -99999.9, become NaN. The other values are
// compared with float literals, since 25.3 as a double differs from the stored float.
TEST(RunReader, FailedReadingsAreGapsAndValuesAreKeptInSinglePrecision) {
  qmtest::TempDir dir("qm-view-values");
  const std::string path =
      dir.Write("12211035.PRN", Header({1, 3, 31}) +
                                    Reading("12-21-1993", "10:35:07", {"25.3", "-99999.898438", "1.5e+021"}) +
                                    Reading("12-21-1993", "10:35:09", {"-99999.9", "0.0", "-0.001"}));
  const view::ReadOutcome outcome = Read({path});
  ASSERT_EQ(outcome.runs.size(), 1u);
  const view::DataRun& run = outcome.runs[0];
  EXPECT_EQ(run.channels, (std::vector<int16_t>{1, 3, 31}));
  // Column gives the position in the header, not the channel number: channel 31 is third, at 2. A
  // channel that was not recorded gives -1, which callers must rule out before indexing.
  EXPECT_EQ(run.Column(31), 2);
  EXPECT_EQ(run.Column(2), -1);
  EXPECT_EQ(run.columns[0][0], 25.3f);
  EXPECT_TRUE(std::isnan(run.columns[1][0]));
  EXPECT_EQ(run.columns[2][0], 1.5e21f);
  EXPECT_TRUE(std::isnan(run.columns[0][1]));
  EXPECT_EQ(run.columns[1][1], 0.0f);
  EXPECT_EQ(run.columns[2][1], -0.001f);
}

TEST(RunReader, LinesThatDoNotReadAreNamedWithTheirFileAndLineAndLeftOut) {
  struct Case {
    std::string line;
    std::string note;  // after "PATH: line 3"
  };
  // "2." makes the count right but has no closing comma, so it may be the start of a longer
  // number. The explicit length keeps the NUL byte in the value "1\0", and 1e39 is beyond the
  // largest float, about 3.4e38.
  const Case cases[] = {
      {Reading("12-21-1993", "10:00:02", {"1.0"}), " has 1 value where the header has 2"},
      {Reading("12-21-1993", "10:00:02", {"1.0", "2.0", "3.0"}), " has 3 values where the header has 2"},
      {"\"12-21-1993\",\"10:00:02\",1.0,2.\r\n", " is cut off (its last value has no comma)"},
      {"\"12-21-1993\",\"10:00:02\",1.0,\r\n", " has 1 value where the header has 2"},
      {Reading("12-21-93", "10:00:02", {"1.0", "2.0"}), " has no date and time"},
      {Reading("02-30-1993", "10:00:02", {"1.0", "2.0"}), " has no date and time"},
      {Reading("12-21-1993", "24:00:02", {"1.0", "2.0"}), " has no date and time"},
      {"\r\n", " has no date and time"},
      {Reading("12-21-1993", "10:00:02", {"1.0", "abc"}), ": value 2 is no number"},
      {Reading("12-21-1993", "10:00:02", {"12x5", "2.0"}), ": value 1 is no number"},
      {Reading("12-21-1993", "10:00:02", {"1.0", ""}), ": value 2 is no number"},
      {Reading("12-21-1993", "10:00:02", {std::string("1\0", 2), "2.0"}), ": value 1 is no number"},
      {Reading("12-21-1993", "10:00:02", {"1e39", "2.0"}), ": value 1 is out of range"},
      {Reading("12-21-1993", "10:00:02", {std::string(20000, '1'), "2.0"}), " is longer than 16384 characters"},
  };
  for (const Case& c : cases) {
    qmtest::TempDir dir("qm-view-lines");
    const std::string path = dir.Write("12211000.PRN", Header({1, 2}) + Reading("12-21-1993", "10:00:00", {"1", "2"}) +
                                                           c.line + Reading("12-21-1993", "10:00:04", {"3", "4"}));
    const view::ReadOutcome outcome = Read({path});
    EXPECT_EQ(Notes(outcome, false), std::vector<std::string>{path + ": line 3" + c.note + "; left out"})
        << c.line.substr(0, 60);
    ASSERT_EQ(outcome.runs.size(), 1u) << c.line.substr(0, 60);
    EXPECT_EQ(outcome.runs[0].Readings(), 2u) << c.line.substr(0, 60);
    EXPECT_EQ(outcome.runs[0].columns[1][1], 4.0f);
  }
}

// The comma after the last value, not the line end, shows that a line is whole, so 4.5 is kept
// without its CR LF. The torn line has one value of two, and its note gives the count rather than
// the missing comma.
TEST(RunReader, ATornLastLineIsLeftOutAndAWholeOneWithoutItsLineEndIsKept) {
  qmtest::TempDir dir("qm-view-torn");
  const std::string body = Header({1, 2}) + Reading("12-21-1993", "10:00:00", {"1", "2"});
  const std::string torn = dir.Write("A.PRN", body + "\"12-21-1993\",\"10:00:02\",3.2");
  const std::string whole = dir.Write("B.PRN", body + "\"12-21-1993\",\"10:00:02\",3.5,4.5,");
  view::ReadOutcome outcome = Read({torn});
  EXPECT_EQ(Notes(outcome, false), std::vector<std::string>{torn + ": line 3 has 1 value where the header has 2; left out"});
  ASSERT_EQ(outcome.runs.size(), 1u);
  EXPECT_EQ(outcome.runs[0].Readings(), 1u);
  outcome = Read({whole});
  EXPECT_TRUE(outcome.notes.empty());
  ASSERT_EQ(outcome.runs.size(), 1u);
  EXPECT_EQ(outcome.runs[0].columns[1][1], 4.5f);
}

TEST(RunReader, AfterTenLinesTheRestLeftOutAreCounted) {
  qmtest::TempDir dir("qm-view-many");
  std::string text = Header({1});
  for (int i = 0; i < 25; ++i) text += "junk\r\n";
  text += Reading("12-21-1993", "10:00:00", {"1"});
  const std::string path = dir.Write("J.PRN", text);
  const view::ReadOutcome outcome = Read({path});
  const std::vector<std::string> notes = Notes(outcome, false);
  ASSERT_EQ(notes.size(), 11u);
  EXPECT_EQ(notes[9], path + ": line 11 has no date and time; left out");
  EXPECT_EQ(notes[10], path + ": 15 more lines left out");
  EXPECT_EQ(outcome.runs.size(), 1u);
}

TEST(RunReader, OnlyDataFilesAreReadAndTheOthersAreSaid) {
  qmtest::TempDir dir("qm-view-foreign");
  // A card read-out, a constants file, an empty file, bytes of no text, a
  // header cut off, a header of a channel beyond 60 and one out of order.
  dir.Write("CARD.PRN", "\"0001-0005,10,INTVL,DATA01\"\r\n\"93/12/21\"\r\n\"10:35:00\"\r\n1,2,\r\n\"DEGC  \",\"DEGC  \",\r\n"
                        "25.5,26.5,\r\n");
  dir.Write("K.PRN", "1.5,2.5\r\n3.5,4.5\r\n");
  dir.Write("EMPTY.PRN", "");
  // The literal is split after \x7f because the E that follows would be read as a further hex
  // digit. The length of 10 keeps the closing zero bytes.
  dir.Write("BYTES.PRN", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10));
  dir.Write("CUT.PRN", "\"Date\",\"Ti");
  dir.Write("C61.PRN", "\"Date\",\"Time\",1,61,\r\n");
  dir.Write("ORDER.PRN", "\"Date\",\"Time\",2,1,\r\n");
  dir.Write("HEAD.PRN", Header({1, 2}));
  dir.Write("qm.cfg", "not read");
  dir.Write("S.RNG", "EN\r\n");
  // A directory is not taken for a data file by its name, and no note is expected about it, nor
  // about qm.cfg and S.RNG. The lower-case ending .prn below does count.
  std::filesystem::create_directory(dir.File("SUB.PRN"));
  dir.Write("d1231000.prn", Header({5}) + Reading("12-31-1993", "10:00:00", {"7.5"}));

  const view::ReadOutcome outcome = Read({dir.Path()});
  const std::string no = ": no data file (its first line is no \"Date\",\"Time\",... header); passed over";
  EXPECT_EQ(Notes(outcome, false), (std::vector<std::string>{
                                       dir.File("BYTES.PRN") + no,
                                       dir.File("C61.PRN") + no,
                                       dir.File("CARD.PRN") + no,
                                       dir.File("CUT.PRN") + no,
                                       dir.File("EMPTY.PRN") + ": empty, no data file; passed over",
                                       dir.File("HEAD.PRN") + ": a data file without readings",
                                       dir.File("K.PRN") + no,
                                       dir.File("ORDER.PRN") + no,
                                   }));
  // Foreign files in a directory are remarks, not faults. The two data files are d1231000.prn and
  // HEAD.PRN, whose header is enough to count although it gives no run.
  EXPECT_FALSE(outcome.Faults());
  EXPECT_EQ(outcome.dataFiles, 2u);
  ASSERT_EQ(outcome.runs.size(), 1u);
  EXPECT_EQ(outcome.runs[0].files[0].path, dir.File("d1231000.prn"));
  EXPECT_EQ(outcome.runs[0].columns[0][0], 7.5f);
}

TEST(RunReader, TwoRecordingsInOneDirectoryAreTwoRuns) {
  qmtest::TempDir dir("qm-view-two");
  // A morning recording in two files, an afternoon one of other channels.
  dir.Write("12211000.PRN", Header({1, 2}) + Readings("12-21-1993", 10 * 3600, 60, 2, 2, Steady));
  dir.Write("12211002.PRN", Header({1, 2}) + Readings("12-21-1993", 10 * 3600 + 120, 30, 2, 2, Steady));
  dir.Write("12211400.PRN", Header({1, 2, 3}) + Readings("12-21-1993", 14 * 3600, 5, 10, 3, Steady));
  const view::ReadOutcome outcome = Read({dir.Path()});
  ASSERT_EQ(outcome.runs.size(), 2u);
  EXPECT_EQ(view::RunSummary(outcome.runs[0], 1),
            "run 1: 12-21-1993 10:00:00 to 12-21-1993 10:02:58, 90 readings every 2 s, channels 1-2, 2 files "
            "(12211000.PRN to 12211002.PRN)");
  EXPECT_EQ(view::RunSummary(outcome.runs[1], 2),
            "run 2: 12-21-1993 14:00:00 to 12-21-1993 14:00:40, 5 readings every 10 s, channels 1-3, 1 file "
            "(12211400.PRN)");
}

TEST(RunReader, AGapADifferentHeaderOrAClockSetBackStartsAnotherRun) {
  struct Case {
    const char* what;
    std::string second;          // the file after 60 readings at 2 s from 10:00:00
    std::vector<size_t> readings;  // per run
  };
  // The first file ends at next - 2, so next + 8 is 10 s after it, five periods of 2 s, and still
  // joins, while next + 9 is 11 s and starts another run. At the slower rate the step is 60 s, one
  // period of the second file, and joins too.
  const int next = 10 * 3600 + 120;  // when the second file follows on
  const Case cases[] = {
      {"follows on", Header({1, 2}) + Readings("12-21-1993", next, 3, 2, 2, Steady), {63}},
      {"after a hold-up of five periods", Header({1, 2}) + Readings("12-21-1993", next + 8, 3, 2, 2, Steady), {63}},
      {"after a gap", Header({1, 2}) + Readings("12-21-1993", next + 9, 3, 2, 2, Steady), {60, 3}},
      {"of other channels", Header({1, 3}) + Readings("12-21-1993", next, 3, 2, 2, Steady), {60, 3}},
      {"with a gap inside", Header({1, 2}) + Readings("12-21-1993", next, 2, 2, 2, Steady) +
                                Readings("12-21-1993", next + 60, 4, 2, 2, Steady), {62, 4}},
      {"with the clock set back inside", Header({1, 2}) + Readings("12-21-1993", next, 2, 2, 2, Steady) +
                                             Readings("12-21-1993", next - 1000, 4, 2, 2, Steady), {4, 62}},
      {"at a slower rate", Header({1, 2}) + Readings("12-21-1993", next + 58, 4, 60, 2, Steady), {64}},
  };
  for (const Case& c : cases) {
    qmtest::TempDir dir("qm-view-breaks");
    dir.Write("A.PRN", Header({1, 2}) + Readings("12-21-1993", 10 * 3600, 60, 2, 2, Steady));
    dir.Write("B.PRN", c.second);
    const view::ReadOutcome outcome = Read({dir.Path()});
    std::vector<size_t> readings;
    // Runs come in time order: with the clock set back, the 4 readings written last start at
    // 09:45:20 and so are listed before the 62.
    for (const auto& run : outcome.runs) readings.push_back(run.Readings());
    EXPECT_EQ(readings, c.readings) << c.what;
  }
}

TEST(RunReader, PathsThatCannotBeReadAreFaultsAndAFileFoundTwiceIsReadOnce) {
  qmtest::TempDir dir("qm-view-paths");
  const std::string data = dir.Write("12211000.PRN", Header({1}) + Reading("12-21-1993", "10:00:00", {"1"}));
  std::filesystem::create_directory(dir.File("empty"));
  // A plain open of a FIFO for reading waits until something opens it for writing, so a reader
  // that tried it that way would hang here instead of noting the fault.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  const view::ReadOutcome outcome =
      Read({dir.Path(), data, dir.File("missing.PRN"), dir.File("fifo"), dir.File("empty")});
  // A missing path or a FIFO is a fault, while a directory without data files is only a remark.
  // Faults do not discard what was read: the run is still there below.
  EXPECT_EQ(Notes(outcome, true), (std::vector<std::string>{dir.File("missing.PRN") + ": No such file or directory",
                                                            dir.File("fifo") + ": neither a file nor a directory"}));
  EXPECT_EQ(Notes(outcome, false), std::vector<std::string>{dir.File("empty") + ": no .PRN files in it"});
  EXPECT_TRUE(outcome.Faults());
  ASSERT_EQ(outcome.runs.size(), 1u);
  EXPECT_EQ(outcome.runs[0].Readings(), 1u);
  // The data file is reached through its directory and by its own path, yet it is listed once and
  // its reading is not doubled.
  EXPECT_EQ(outcome.filesSeen.size(), 1u);
}

}  // namespace
