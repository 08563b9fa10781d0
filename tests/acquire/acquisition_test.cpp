// Live acquisition against the emulated recorder in the test's own process,
// on the scripted backend's virtual clock: the schedule, the reply wait, the
// data files, failures of the recorder and of the line, hours of recorder
// time in seconds.
#include "acquire/acquisition.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "acquire/acquisition_buffers.h"
#include "acquire/data_file.h"
#include "app/toolkit/scripted.h"
#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "link/comm_config.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "settings/download.h"
#include "settings/model.h"
#include "tests/acquire/fixture.h"
#include "tests/support/file_size_limit.h"

namespace {

using namespace acquiretest;

// The fields of a data file line.
Lines Fields(const std::string& line) {
  Lines fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

// Seconds of the "HH:MM:SS" field of a data line.
int Seconds(const std::string& line) {
  const std::string t = Fields(line).at(1);
  return std::stoi(t.substr(1, 2)) * 3600 + std::stoi(t.substr(4, 2)) * 60 + std::stoi(t.substr(7, 2));
}

constexpr const char* FAILED = "-99999.898438";

class Acquisition : public AcquisitionFixture {
 protected:
  // Runs the acquisition as main-panel event 3 does (download, link, run)
  // with body in place of the screens; body polls as the screens do.
  toolkit::ScriptOutcome Direct(const std::string& script, const std::function<void()>& body) {
    return Run(script, [&] {
      if (DownloadSettings() != 0 || RecorderConnect() != 0) return 1;
      acquire::BeginAcquisition();
      body();
      acquire::EndAcquisition();
      LinkClose();
      return 0;
    });
  }

  // Polls as a screen does (one event poll and one step per turn) until the
  // script's waits of that many seconds are used up: only the time that
  // passes in the polls counts (a step may let the clock run too, waiting
  // on a silent recorder), and a tenth of a second more makes sure the last
  // wait is used.  onStep runs after every step with the seconds the step
  // took.
  static void PollFor(double seconds, const std::function<void(double)>& onStep = {},
                      const std::function<void()>& beforeStep = {}) {
    double polled = 0;
    while (polled < seconds + 0.1) {
      const double before = ClockSeconds();
      int16_t panel = -1, control = -1;
      PanelWaitEvent(0, &panel, &control);
      const double after = ClockSeconds();
      polled += after >= before ? after - before : after + SECONDS_PER_DAY - before;
      if (beforeStep) beforeStep();
      AcquisitionStep();
      const double stepped = ClockSeconds() - after;
      if (onStep) onStep(stepped < 0 ? stepped + SECONDS_PER_DAY : stepped);
    }
  }
};

TEST_F(Acquisition, ReadingsFallDueOneRateAfterTheStartAndEveryRateAfter) {
  StartRecorder({"--channels", "10"});
  std::vector<double> requests;
  double start = -1;
  Direct("clock 10:00:00\nwait 9\n", [&] {
    start = acquisition.lastSampleTime;
    int16_t state = acquisition.acquisitionState;
    PollFor(9, [&](double) {
      if (state == 0 && acquisition.acquisitionState == 1) requests.push_back(ClockSeconds());
      state = acquisition.acquisitionState;
    });
  });
  ASSERT_EQ(requests.size(), 4u);
  for (size_t i = 0; i < requests.size(); ++i) EXPECT_NEAR(requests[i], start + 2.0 * (i + 1), 0.06) << i;
  EXPECT_EQ(acquire::ReadingsThisRun(), 4u);
}

TEST_F(Acquisition, AReplyArrivesWhileTheStepsKeepAnsweringAndIsReadWhole) {
  // 60 channels at 9600 baud: 2188 bytes, 2.28 s on the line.  No step
  // waits for it: each returns within 100 ms, and the reading is taken once
  // the whole reply is there.
  StartRecorder({"--channels", "30", "--computation"});
  double longest = 0;
  uint32_t taken = 0;
  int32_t inputAtReading = -1;
  Direct("clock 10:00:00\nwait 20\n", [&] {
    int32_t input = 0;  // what had arrived before the step
    PollFor(
        20,
        [&](double stepped) {
          longest = std::max(longest, stepped);
          if (acquire::ReadingsThisRun() != taken) {
            taken = acquire::ReadingsThisRun();
            inputAtReading = input;
          }
        },
        [&] { input = LinkInputCount(); });
  });
  EXPECT_EQ(acquisition.acquisitionChannels, 60);
  EXPECT_GE(taken, 6u);
  EXPECT_GE(inputAtReading, ReplyBytes(60));  // and the LF the last reply left
  EXPECT_EQ(acquire::FailedReadingsInARow(), 0);
  EXPECT_LT(longest, 0.1);
  EXPECT_EQ(recorder_->Log().back().substr(0, 9), "FM0,01,60");
}

TEST_F(Acquisition, OnASlowLineTheReplyIsAwaitedUntilItHasComeWhole) {
  // 300 baud: the request is 0.6 s on the line before the recorder answers,
  // and the reply of 10 channels 13 s.  The line end the reply before left
  // in the input is not a reply that has stopped growing: no step waits on
  // the line, and every reading is good.
  StartRecorder({"--channels", "10"});
  commConfig.baudIndex = 0;
  commConfig.sampleRate = 30;
  double longest = 0;
  Direct("clock 10:00:00\nwait 100\n", [&] { PollFor(100, [&](double stepped) { longest = std::max(longest, stepped); }); });
  EXPECT_EQ(acquire::ReadingsThisRun(), 3u);
  EXPECT_EQ(acquire::FailedReadingsInARow(), 0);
  EXPECT_LT(longest, 0.1);
}

TEST_F(Acquisition, ASkippedChannelKeepsItsColumnWithTheFailedValue) {
  // Channel 9 is skipped from the start (not in the header); channel 5
  // becomes skipped during the recording and keeps its column.
  StartRecorder({"--channels", "10", "--baud", "0"});
  Direct("clock 12-21-1993 10:35:00\nwait 10\nwait 10\n", [&] {
    PollFor(2.5);
    dataFile.dataFileOpen = StartDataFile(0);
    PollFor(7.5);
    std::string error;
    ASSERT_TRUE(recorder_->Engine().LoadSettings("SR05,SKIP\n", error)) << error;
    PollFor(10);
  });
  Lines file = File("12211035.PRN");
  ASSERT_GE(file.size(), 9u);
  EXPECT_EQ(file[0], "\"Date\",\"Time\",1,2,3,4,5,6,7,8,10,");
  for (size_t i = 1; i < file.size(); ++i) {
    Lines f = Fields(file[i]);
    ASSERT_EQ(f.size(), 11u) << file[i];
    const bool skipped = f[6] == FAILED;
    EXPECT_EQ(skipped, i > 4) << file[i];  // readings 4 .. 5 s after the start of the file
    EXPECT_NE(f[2], FAILED) << file[i];
  }
}

TEST_F(Acquisition, EveryValueStandsUnderItsChannelAsTheRecorderSentIt) {
  // 30 measuring channels and the computation channels, some of them
  // skipped, values held: each line of the file holds, under each channel of
  // the header, the value of that channel's line of the recorder's reply.
  StartRecorder({"--channels", "30", "--computation", "--baud", "0", "--hold-values"});
  std::string error;
  ASSERT_TRUE(recorder_->Engine().LoadSettings("SR02,SKIP\nSR30,SKIP\n", error)) << error;
  Direct("clock 12-21-1993 10:35:00\nwait 9\n", [&] {
    PollFor(2.5);
    dataFile.dataFileOpen = StartDataFile(0);
    PollFor(6.5);
  });
  // The reply: two head lines, then channel n at line n + 1.
  const Lines reply = recorder_->Engine().MeasurementReply(1, 60);
  ASSERT_EQ(reply.size(), 62u);
  Lines expected;
  for (int n = 1; n <= 60; ++n) {
    const std::string& line = reply[static_cast<size_t>(n + 1)];
    if (line[0] != 'S') expected.push_back(std::to_string(n) + "=" + line.substr(line.find(',') + 1));
  }
  Lines file = File("12211035.PRN");
  ASSERT_EQ(file.size(), 4u);
  const Lines header = Fields(file[0]);
  EXPECT_EQ(header.size(), expected.size() + 2);
  for (size_t i = 1; i < file.size(); ++i) {
    const Lines f = Fields(file[i]);
    ASSERT_EQ(f.size(), header.size()) << file[i];
    for (size_t c = 2; c < f.size() && c - 2 < expected.size(); ++c) {
      const std::string& want = expected[c - 2];
      EXPECT_EQ(header[c], want.substr(0, want.find('='))) << c;
      EXPECT_EQ(std::stod(f[c]), std::stod(want.substr(want.find('=') + 1))) << "channel " << header[c];
    }
  }
}

TEST_F(Acquisition, TheHeaderFollowsTheLatestReplyAndEachFileHoldsItsSamples) {
  // samplesPerFile 60: the header and exactly 60 lines, the 61st reading the
  // first line of the next file, whose header the current reply gives.
  StartRecorder({"--channels", "10", "--baud", "0"});
  commConfig.samplesPerFile = 60;
  Direct("clock 12-21-1993 10:35:00\nwait 250\n", [&] {
    PollFor(0.5);
    dataFile.dataFileOpen = StartDataFile(0);  // before any reply: the model's channels
    PollFor(249.5);
  });
  Lines first = File("12211035.PRN"), second = File("12211037.PRN"), third = File("12211039.PRN");
  ASSERT_EQ(first.size(), 61u);
  ASSERT_EQ(second.size(), 61u);
  ASSERT_GE(third.size(), 2u);
  for (const Lines* file : {&first, &second, &third}) {
    EXPECT_EQ((*file)[0], "\"Date\",\"Time\",1,2,3,4,5,6,7,8,10,");
    for (size_t i = 2; i < file->size(); ++i) EXPECT_EQ(Seconds((*file)[i]) - Seconds((*file)[i - 1]), 2) << i;
  }
  EXPECT_EQ(Seconds(second[1]) - Seconds(first[60]), 2);
  EXPECT_EQ(Seconds(third[1]) - Seconds(second[60]), 2);
}

TEST_F(Acquisition, AFileThatCannotBeWrittenEndsTheRecordingAndTheReadingsGoOn) {
  // A disk that fills up part way through a file, and a next file that
  // cannot be opened at the roll-over: the operator is told once, the
  // recording ends, every whole line written before stays, the readings go on.
  struct Case {
    const char* name;
    int16_t samplesPerFile;
    rlim_t fileSizeLimit;  // 0: none
    const char* message;
    size_t lines;          // reading lines the first file keeps
  };
  const Case cases[] = {
      {"disk full", 200, 400, "Error in writing to data acquisition file", 0},
      {"next file", 60, 0, "Error in opening data acquisition file", 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) std::filesystem::remove_all(entry.path());
    std::filesystem::create_directory(dir_.File("12211037.PRN"));  // where the next file would go
    recorder_.reset();  // the case before's goes first
    StartRecorder({"--channels", "10", "--baud", "0"});
    commConfig.samplesPerFile = c.samplesPerFile;
    uint32_t readings = 0;
    int16_t openAfter = -1;
    std::optional<qmtest::FileSizeLimit> disk;
    auto run = Direct("clock 12-21-1993 10:35:00\nwait 200\n", [&] {
      dataFile.dataFileOpen = StartDataFile(0);
      if (c.fileSizeLimit != 0) disk.emplace(c.fileSizeLimit);
      PollFor(200);
      disk.reset();
      openAfter = dataFile.dataFileOpen;
      readings = acquire::ReadingsThisRun();
    });
    EXPECT_EQ(Count(run.transcript, std::string("message \"") + c.message + "\""), 1u) << Tail(run.transcript);
    EXPECT_EQ(openAfter, 0);
    EXPECT_EQ(readings, 100u);
    const std::string raw = qmtest::ReadFile(dir_.File("12211035.PRN"));
    Lines file = SplitLines(raw);
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file[0], "\"Date\",\"Time\",1,2,3,4,5,6,7,8,10,");
    if (c.lines != 0) {
      EXPECT_EQ(file.size(), c.lines + 1);
    }
    EXPECT_EQ(raw.back(), '\n');  // no line cut short
    for (size_t i = 1; i < file.size(); ++i) EXPECT_EQ(Fields(file[i]).size(), 11u) << file[i];
    TearDown();
  }
}

TEST_F(Acquisition, AFileRemovedWhileItIsWrittenEndsTheRecordingAtItsNextLine) {
  // The file is removed just before its second reading line reaches it (the
  // header is its first write): that line is the last it gets.
  StartRecorder({"--channels", "10", "--baud", "0"});
  static std::string path;
  static int writes;
  path = dir_.File("12211035.PRN");
  writes = 0;
  qmfmt::SetWriteObserver([](int16_t handle, uint32_t) {
    if (handle == dataFile.dataFileHandle && ++writes == 3) std::filesystem::remove(path);
  });
  auto run = Acquire("clock 12-21-1993 10:35:00\nevent 121\nevent 0\nchoose 12211035.PRN\nwait 21\nevent 122\n");
  qmfmt::SetWriteObserver(nullptr);
  EXPECT_EQ(Count(run.transcript, "message \"Error in writing to data acquisition file\""), 1u) << Tail(run.transcript);
  EXPECT_EQ(writes, 3);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(dataFile.dataFileOpen, 0);
  // The readings went on, and the way out of the acquisition came back.
  EXPECT_EQ(acquire::ReadingsThisRun(), 10u);
  const size_t message = run.transcript.find("message \"Error in writing");
  EXPECT_NE(run.transcript.find("undim 20.122", message), std::string::npos) << Tail(run.transcript);
}

TEST_F(Acquisition, MidnightIsCrossedWithoutAPause) {
  StartRecorder({"--channels", "10", "--baud", "0"});
  Direct("clock 12-31-1993 23:59:50\nwait 20\n", [&] {
    dataFile.dataFileOpen = StartDataFile(0);
    PollFor(20);
  });
  Lines file = File("12312359.PRN");
  ASSERT_EQ(file.size(), 11u);
  int crossed = 0;
  for (size_t i = 2; i < file.size(); ++i) {
    int step = Seconds(file[i]) - Seconds(file[i - 1]);
    if (step < 0) {
      step += 86400;
      ++crossed;
      EXPECT_EQ(Fields(file[i])[0], "\"01-01-1994\"");
    }
    EXPECT_EQ(step, 2) << file[i];
  }
  EXPECT_EQ(crossed, 1);
}

// Recording to a file from the set-up popup, the operator answering the
// one message after the first wait, stopping and leaving after the second.
std::string RecordingScript(double before, double after) {
  std::ostringstream script;
  script << "clock 12-21-1993 10:35:00\n"
            "event 121\nevent 0\nchoose 12211035.PRN\n"
            "wait " << before << "\n"
            "expect Error in communicating with recorder\nevent 1\n"
            "wait " << after << "\n"
            "event 121\nevent 0\nevent 1\nevent 122\n";
  return script.str();
}

// Per data line of the file: G for a good reading of channel 1, F for a
// failed one, each run of the same kind once ("GFG": good, a gap, good).
std::string GoodAndFailed(const Lines& file) {
  std::string pattern;
  for (size_t i = 1; i < file.size(); ++i) {
    const char kind = Fields(file[i]).at(2) == FAILED ? 'F' : 'G';
    if (pattern.empty() || pattern.back() != kind) pattern += kind;
  }
  return pattern;
}

TEST_F(Acquisition, ASilentRecorderGivesFailedReadingsAndOneMessage) {
  // The recorder stops answering after a few readings: the file goes on
  // with failed readings, the operator is told once (readings go on under
  // the message), and the link is not opened again for a recorder that is
  // merely silent.
  StartRecorder({"--channels", "10", "--baud", "0", "--answer-lines", "200"});
  auto run = Acquire(RecordingScript(60, 30));
  Lines file = File("12211035.PRN");
  ASSERT_GT(file.size(), 12u);
  for (size_t i = 1; i < file.size(); ++i) ASSERT_EQ(Fields(file[i]).size(), 11u) << file[i];
  EXPECT_EQ(GoodAndFailed(file), "GF");
  EXPECT_EQ(Count(run.transcript, "set 19.0 = \"Error in communicating with recorder\""), 1u);
  const Lines log = recorder_->Log();
  const auto lastList = std::find(log.rbegin(), log.rend(), "LF01,10");
  // After the download: the status probe of the one RecorderConnect only.
  EXPECT_EQ(std::count(log.rbegin(), lastList, "STATUS"), 1);
}

TEST_F(Acquisition, ALineThatWentAwayIsOpenedAgainAndTheReadingsResume) {
  // The line is pulled out part way through a reply and comes back 20 s
  // later: every line written before stays, the gap is failed readings at
  // the rate (the reading whose reply was lost is written when its wait
  // ends, the next one at once after it), the readings resume by themselves
  // in the same file, and the operator is told once.
  StartRecorder({"--channels", "10", "--baud", "0", "--unplug-after", "220", "--unplug-for", "20"});
  auto run = Acquire(RecordingScript(30, 30));
  Lines file = File("12211035.PRN");
  ASSERT_GT(file.size(), 25u);
  for (size_t i = 1; i < file.size(); ++i) ASSERT_EQ(Fields(file[i]).size(), 11u) << file[i];
  for (size_t i = 2; i < file.size(); ++i) {
    const int step = Seconds(file[i]) - Seconds(file[i - 1]);
    EXPECT_TRUE(step >= 0 && step <= 4) << file[i];
  }
  EXPECT_GE(file.size(), 30u);  // about a line every 2 s of the minute
  EXPECT_EQ(GoodAndFailed(file), "GFG");
  EXPECT_EQ(Count(run.transcript, "set 19.0 = \"Error in communicating with recorder\""), 1u);
}

TEST_F(Acquisition, AReplyThatComesAfterItsReadingFailedIsNotTakenForTheNext) {
  // The recorder answers the second request 6 s late: past the reply wait
  // (2.4 s) and the read's time-out (2 s), before the next request 10 s on.
  // That reading fails; every other reading holds the values the recorder
  // measured for its own request, not those of the reply before.
  StartRecorder({"--channels", "10", "--baud", "0", "--late-reply", "2", "--late-by", "6"});
  commConfig.sampleRate = 10;
  // The values of each request's reply as the recorder measured them (NaN
  // for its skipped channel), and the values each reading took.
  std::vector<std::vector<double>> asked, taken;
  auto values = [&](const Lines& reply) {
    std::vector<double> v;
    for (size_t i = 2; i < reply.size(); ++i)
      v.push_back(reply[i][0] == 'S' ? std::nan("") : std::stod(reply[i].substr(reply[i].find(',') + 1)));
    return v;
  };
  Direct("clock 10:00:00\nwait 60.5\n", [&] {
    int16_t state = acquisition.acquisitionState;
    PollFor(60.5, [&](double) {
      if (state == 0 && acquisition.acquisitionState == 1) {
        asked.push_back(values(recorder_->Engine().MeasurementReply(1, 10)));
      }
      state = acquisition.acquisitionState;
      if (acquire::ReadingsThisRun() > taken.size()) {
        const double* latest = acquire::LatestReplyValues();
        taken.emplace_back(latest, latest + 10);
      }
    });
  });
  ASSERT_EQ(asked.size(), 6u);
  ASSERT_EQ(taken.size(), 6u);
  for (size_t r = 0; r < taken.size(); ++r) {
    SCOPED_TRACE("reading " + std::to_string(r + 1));
    if (r > 0) {
      EXPECT_NE(asked[r][0], asked[r - 1][0]);  // a reply one behind would show
    }
    for (size_t ch = 0; ch < 10; ++ch) {
      if (std::isnan(asked[r][ch])) continue;
      const double want = r == 1 ? static_cast<double>(FAILED_READING_VALUE) : asked[r][ch];
      EXPECT_NEAR(taken[r][ch], want, 1e-9 * std::max(1.0, std::fabs(want))) << "channel " << ch + 1;
    }
  }
  EXPECT_EQ(acquire::FailedReadingsInARow(), 0);
}

TEST_F(Acquisition, ReadingsComeOverGpibToo) {
  // No input count on GPIB: the reply is read at the step after the request.
  StartRecorder({"--channels", "10", "--gpib"});
  commConfig.interface = INTERFACE_GPIB;
  Direct("clock 12-21-1993 10:35:00\nwait 7\n", [&] {
    dataFile.dataFileOpen = StartDataFile(0);
    PollFor(7);
  });
  Lines file = File("12211035.PRN");
  ASSERT_EQ(file.size(), 4u);
  for (size_t i = 1; i < file.size(); ++i) EXPECT_EQ(Fields(file[i]).at(2).find("-99999"), std::string::npos) << file[i];
}

TEST_F(Acquisition, LeavingReadsAPendingReplyFirst) {
  StartRecorder({"--channels", "10"});
  Direct("clock 10:00:00\nwait 2.1\n", [&] {
    PollFor(2.1);
    ASSERT_EQ(acquisition.acquisitionState, 1);
  });
  EXPECT_EQ(acquisition.acquisitionState, 0);
  EXPECT_EQ(acquisition.acquisitionActive, 0);
  EXPECT_EQ(acquire::ReadingsThisRun(), 1u);
  EXPECT_EQ(acquire::FailedReadingsInARow(), 0);
}

TEST_F(Acquisition, TenHoursAtTwoSecondsInOneRun) {
  // 18000 readings of 10 channels into files of 8000, in seconds of real
  // time (the emulated line and the polls cost no real time).
  StartRecorder({"--channels", "10"});
  commConfig.samplesPerFile = 8000;
  Direct("clock 12-21-1993 08:00:00\nwait 36000.5\n", [&] {
    dataFile.dataFileOpen = StartDataFile(0);
    PollFor(36000.5);
  });
  EXPECT_EQ(acquire::ReadingsThisRun(), 18000u);
  EXPECT_EQ(acquire::FailedReadingsInARow(), 0);
  size_t lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    if (entry.path().extension() == ".PRN") lines += File(entry.path().filename().string()).size() - 1;
  }
  EXPECT_EQ(lines, 18000u);
}

}  // namespace
