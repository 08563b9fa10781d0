// The link trace on the in-process recorder: what an RS-232 and a GPIB link
// write (bytes, polls, triggers, time-outs, failures, the day's change),
// that the trace changes nothing the link does, which files it refuses to
// write into, and a file that fills up.
#include "link/link_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/comm_config.h"
#include "link/recorder_commands.h"
#include "link/recorder_link.h"
#include "tests/link/readings.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/in_process_recorder.h"
#include "tests/support/silent_backend.h"
#include "tests/support/temp_dir.h"

namespace {

using qmtest::InProcessRecorder;

int16_t OpenSerial(int16_t port = 2) { return LinkOpen(INTERFACE_RS232, port, 9600, 8, 0, 1, 1, 0x2F8, 3); }
int16_t OpenGpib() { return LinkOpen(INTERFACE_GPIB, 0, 9600, 8, 0, 1, 1, 0, 0); }

int16_t Write(const std::string& bytes) { return LinkWrite(bytes.data(), static_cast<int32_t>(bytes.size())); }

// The time stamps' clock: a local time the test sets.
timespec fakeNow{};
void FakeClock(timespec& now) { now = fakeNow; }
void SetLocalTime(int year, int month, int day, int hour, int minute, int second, long ms) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  fakeNow.tv_sec = std::mktime(&t);
  fakeNow.tv_nsec = ms * 1000000;
}

class LinkTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_.virtualClock = true;
    SetLocalTime(2026, 11, 2, 14, 2, 11, 482);
    qmlink::TraceUseClock(FakeClock);
    path_ = dir_.File("link.trace");
  }
  void TearDown() override {
    LinkClose();
    qmlink::TraceStop();
    qmlink::TraceUseClock(nullptr);
  }
  void Start() {
    std::string error;
    ASSERT_TRUE(qmlink::TraceStart(path_, "qm 0.1", error)) << error;
  }
  std::string Trace() const { return qmtest::ReadFile(path_); }

  qmtest::SilentBackend backend_;
  qmtest::TempDir dir_{"qm-trace"};
  std::string path_;
};

const char HEAD[] = "# qm 0.1 link trace, started 2026-11-02 14:02:11\n";

TEST_F(LinkTrace, AnRs232LinkWritesEachWriteReadTriggerAndChange) {
  InProcessRecorder recorder({"--baud", "0"});
  ASSERT_TRUE(recorder.Ok()) << recorder.Error();
  Start();
  ASSERT_EQ(OpenSerial(), 0);
  EXPECT_EQ(Write(";LD1,07\r\n"), 0);
  EXPECT_EQ(LinkStatus(), 0);
  EXPECT_EQ(Write(";LD1,99\r\n"), 0);  // a channel the recorder lacks
  EXPECT_EQ(LinkStatus(), STATUS_COMMAND_ERROR);
  SetLocalTime(2026, 11, 2, 14, 2, 12, 5);
  EXPECT_EQ(LinkTrigger(), 0);
  LinkSetTimeout(1);
  LinkDropInput();
  SetLocalTime(2026, 11, 3, 0, 0, 1, 0);
  LinkClose();
  EXPECT_EQ(Trace(), std::string(HEAD) +
                         "14:02:11.482 open COM2 9600 8N1\n"
                         "14:02:11.482 write \";\\x1BS\"\n"
                         "14:02:11.482 read \"ER0\"\n"
                         "14:02:11.482 write \";LD1,07\\x0D\\x0A\"\n"
                         "14:02:11.482 write \";\\x1BS\"\n"
                         "14:02:11.482 read \"ER0\"\n"
                         "14:02:11.482 write \";LD1,99\\x0D\\x0A\"\n"
                         "14:02:11.482 write \";\\x1BS\"\n"
                         "14:02:11.482 read \"ER2\"\n"
                         "14:02:12.005 trigger\n"
                         "14:02:12.005 write \"\\x1BT\"\n"
                         "14:02:12.005 timeout 30 s\n"
                         "14:02:12.005 drop input\n"
                         "# date 2026-11-03\n"
                         "00:00:01.000 close\n");
}

TEST_F(LinkTrace, AGpibLinkWritesItsPollsAndDeviceTriggers) {
  InProcessRecorder recorder({"--gpib", "--baud", "0"});
  ASSERT_TRUE(recorder.Ok()) << recorder.Error();
  Start();
  ASSERT_EQ(OpenGpib(), 0);
  EXPECT_EQ(Write(";LD1,99\r\n"), 0);
  EXPECT_EQ(LinkStatus(), STATUS_COMMAND_ERROR);
  EXPECT_EQ(LinkTrigger(), 0);
  LinkSetTimeout(1);
  LinkClose();
  EXPECT_EQ(Trace(), std::string(HEAD) +
                         "14:02:11.482 open GPIB address 1\n"
                         "14:02:11.482 poll 0x00\n"
                         "14:02:11.482 write \";LD1,99\\x0D\\x0A\"\n"
                         "14:02:11.482 poll 0x02\n"
                         "14:02:11.482 trigger\n"
                         "14:02:11.482 timeout code 14 (30 s)\n"
                         "14:02:11.482 close\n");
  // The open line stands for the serial poll that opening the device makes.
  EXPECT_EQ(recorder.Log(), (std::vector<std::string>{"STATUS", "STATUS", ";LD1,99", "STATUS", "TRIGGER"}));
}

TEST_F(LinkTrace, FailuresEndTheirLineWithTheLinksErrorNumber) {
  struct Case {
    const char* what;
    std::vector<std::string> recorder;
    bool gpib;
    int16_t port;
    std::string lines;
  };
  const Case cases[] = {
      {"no recorder on the port", {"--port", "2"}, false, 3, "14:02:11.482 open COM3 9600 8N1 failed 304\n"},
      {"a silent recorder", {"--mute"}, false, 2,
       "14:02:11.482 open COM2 9600 8N1\n"
       "14:02:11.482 write \";\\x1BS\"\n"
       "14:02:11.482 read failed 310\n"
       "14:02:11.482 close (the status probe failed)\n"},
      {"a silent GPIB device", {"--gpib", "--mute"}, true, 0, "14:02:11.482 open GPIB address 1 failed 706\n"},
  };
  for (const Case& c : cases) {
    InProcessRecorder recorder(c.recorder);
    ASSERT_TRUE(recorder.Ok()) << recorder.Error();
    Start();
    EXPECT_NE(c.gpib ? OpenGpib() : OpenSerial(c.port), 0) << c.what;
    qmlink::TraceStop();
    EXPECT_EQ(Trace(), HEAD + c.lines) << c.what;
    ASSERT_EQ(unlink(path_.c_str()), 0);
  }
  // A poll that fails on an open GPIB link: the recorder hangs up after the
  // first line of a reply, and the poll is the first call after it (once a
  // failure has shown the line gone, the link sends nothing more).
  InProcessRecorder recorder({"--gpib", "--baud", "0", "--hangup-after", "1"});
  ASSERT_TRUE(recorder.Ok()) << recorder.Error();
  Start();
  ASSERT_EQ(OpenGpib(), 0);
  ASSERT_EQ(RequestMeasurements(1, 1), 0);
  char reply[40];
  EXPECT_EQ(LinkReadLine(reply, 39, CR_TERMINATOR), 0);
  EXPECT_LT(LinkStatus(), 0);
  const std::string trace = Trace();
  EXPECT_EQ(trace.substr(trace.rfind("\n", trace.size() - 2) + 1), "14:02:11.482 poll failed 700\n") << trace;
}

TEST_F(LinkTrace, BytesOutsidePrintableAsciiAndTheQuotingBytesAreInHex) {
  InProcessRecorder recorder({"--baud", "0"});
  ASSERT_TRUE(recorder.Ok()) << recorder.Error();
  Start();
  ASSERT_EQ(OpenSerial(), 0);
  EXPECT_EQ(Write(std::string("a \"b\\\x00\x7F\xFF~\t", 10)), 0);
  EXPECT_NE(Trace().find("\n14:02:11.482 write \"a \\x22b\\x5C\\x00\\x7F\\xFF~\\x09\"\n"), std::string::npos)
      << Trace();
}

// The same exchanges with and without the trace: the same results, error
// numbers, replies and commands at the recorder.
TEST_F(LinkTrace, TheTraceChangesNothingTheLinkDoes) {
  auto exchanges = [](bool gpib) {
    std::vector<std::string> seen;
    auto note = [&](const char* what, long result) {
      seen.push_back(std::string(what) + " " + std::to_string(result) + " " + std::to_string(linkError));
    };
    note("open", gpib ? OpenGpib() : OpenSerial());
    note("command", SendCommand(COMMAND_LD1, 7));
    note("refused", SendCommand(COMMAND_LD1, 99));
    note("request", RequestMeasurements(1, 10));
    Readings r;
    note("read", r.Read(10));
    seen.push_back(std::to_string(r.values[0]) + " " + std::to_string(r.values[9]));
    LinkSetTimeout(1);
    LinkDropInput();
    note("count", LinkInputCount());
    note("close", LinkClose());
    return seen;
  };
  for (bool gpib : {false, true}) {
    std::vector<std::string> options = {"--channels", "10", "--hold-values"};
    if (gpib) options.push_back("--gpib");
    std::vector<std::string> plain, traced, plainLog, tracedLog;
    {
      InProcessRecorder recorder(options);
      ASSERT_TRUE(recorder.Ok()) << recorder.Error();
      plain = exchanges(gpib);
      plainLog = recorder.Log();
    }
    Start();
    {
      InProcessRecorder recorder(options);
      ASSERT_TRUE(recorder.Ok()) << recorder.Error();
      traced = exchanges(gpib);
      tracedLog = recorder.Log();
    }
    qmlink::TraceStop();
    EXPECT_EQ(plain, traced) << (gpib ? "GPIB" : "RS-232");
    EXPECT_EQ(plainLog, tracedLog) << (gpib ? "GPIB" : "RS-232");
    EXPECT_NE(Trace().find("            10 V     ,"), std::string::npos) << Trace();
    ASSERT_EQ(unlink(path_.c_str()), 0);
  }
}

TEST_F(LinkTrace, ATraceStoppedWhileTheLinkIsOpenWritesNoMore) {
  InProcessRecorder recorder({"--baud", "0"});
  ASSERT_TRUE(recorder.Ok()) << recorder.Error();
  Start();
  ASSERT_EQ(OpenSerial(), 0);
  qmlink::TraceStop();
  EXPECT_EQ(SendCommand(COMMAND_LD1, 7), 0);
  EXPECT_EQ(LinkClose(), 0);
  EXPECT_EQ(Trace(), std::string(HEAD) +
                         "14:02:11.482 open COM2 9600 8N1\n"
                         "14:02:11.482 write \";\\x1BS\"\n"
                         "14:02:11.482 read \"ER0\"\n");
}

// A trace is a new file or appended to a regular file of the user's own;
// everything else is refused with nothing written, and nothing is left on.
TEST_F(LinkTrace, OnlyANewFileOrTheUsersOwnRegularFileIsWritten) {
  const std::string own = dir_.Write("own.trace", "earlier trace\n");
  const std::string elsewhere = dir_.Write("elsewhere.txt", "someone's text\n");
  ASSERT_EQ(symlink(elsewhere.c_str(), dir_.File("link-to-file").c_str()), 0);
  ASSERT_EQ(symlink(dir_.File("nowhere").c_str(), dir_.File("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir_.File("folder").c_str(), 0700), 0);

  std::string error;
  ASSERT_TRUE(qmlink::TraceStart(dir_.File("new.trace"), "qm 0.1", error)) << error;
  qmlink::TraceStop();
  EXPECT_EQ(dir_.Read("new.trace"), HEAD);
  ASSERT_TRUE(qmlink::TraceStart(own, "qm 0.1", error)) << error;
  qmlink::TraceStop();
  EXPECT_EQ(dir_.Read("own.trace"), std::string("earlier trace\n") + HEAD);

  struct Refused {
    std::string name;
    std::string why;
  };
  const Refused refused[] = {
      {"link-to-file", "a symbolic link (name the file itself)"},
      {"dangling", "a symbolic link (name the file itself)"},
      {"fifo", "not a regular file"},  // and no wait for a reader
      {"folder", "Is a directory"},
      {"missing/x.trace", "No such file or directory"},
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(qmlink::TraceStart(dir_.File(r.name), "qm 0.1", error)) << r.name;
    EXPECT_EQ(error, dir_.File(r.name) + ": " + r.why);
    EXPECT_FALSE(qmlink::TraceOn()) << r.name;
  }
  EXPECT_EQ(dir_.Read("elsewhere.txt"), "someone's text\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("nowhere")));

  // Another user's file that this user may write to (only root can make
  // one here).
  const std::string theirs = dir_.Write("theirs.txt", "their text\n");
  ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
  if (chown(theirs.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a file to another user here";
  EXPECT_FALSE(qmlink::TraceStart(theirs, "qm 0.1", error));
  EXPECT_EQ(error, theirs + ": the file of another user");
  EXPECT_EQ(dir_.Read("theirs.txt"), "their text\n");
}

// A file that cannot take more ends the trace at its last whole line; the
// link goes on as before, and TraceFault says why.
TEST_F(LinkTrace, AFileThatFillsUpEndsTheTraceAndNotTheLink) {
  InProcessRecorder recorder({"--baud", "0"});
  ASSERT_TRUE(recorder.Ok()) << recorder.Error();
  Start();
  const std::string whole = std::string(HEAD) + "14:02:11.482 open COM2 9600 8N1\n";
  qmtest::FileSizeLimit full(whole.size() + 10);  // room for the open line and part of the next
  ASSERT_TRUE(full.Ok());
  const int16_t opened = OpenSerial();
  const int16_t sent = SendCommand(COMMAND_LD1, 7);
  full.Lift();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(sent, 0);
  EXPECT_FALSE(qmlink::TraceOn());
  EXPECT_EQ(qmlink::TraceFault(), path_ + ": File too large");
  EXPECT_EQ(Trace(), whole);
}

}  // namespace
