// The link to the emulated recorder in this process: its bytes arrive at the
// line's rate on the toolkit clock, so the input count, the time-outs and the
// reply waits are those of a line, in virtual time; every operation clears
// the error number first, and a primitive stops at the first link failure;
// where the recorder is not, and a recorder that hangs up, fail as on the
// real ports.  Last, a day of acquisition's kind of traffic on the scripted
// backend's virtual clock.
#include "link/transport_emulator.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/toolkit/scripted.h"
#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"
#include "link/gpib.h"
#include "link/link_cause.h"
#include "link/recorder_commands.h"
#include "link/recorder_link.h"
#include "link/serial_port.h"
#include "tests/link/readings.h"
#include "tests/support/in_process_recorder.h"
#include "tests/support/silent_backend.h"

namespace {

using qmtest::InProcessRecorder;

int16_t OpenSerial(int16_t port = 2, int32_t baud = 9600) {
  return LinkOpen(INTERFACE_RS232, port, baud, 8, 0, 1, 1, 0x2F8, 3);
}
int16_t OpenGpib(int16_t address = 1) { return LinkOpen(INTERFACE_GPIB, 0, 9600, 8, 0, 1, address, 0, 0); }

// The bytes of the request RequestMeasurements sends, and of the reply of n
// channels: two header lines of 14 bytes and 36 bytes a channel.
constexpr double REQUEST_BYTES = 6 + 2 + 11;
constexpr double ReplyBytes(int channels) { return 28 + 36.0 * channels; }

class EmulatorLink : public ::testing::Test {
 protected:
  void SetUp() override { backend_.virtualClock = true; }
  void TearDown() override { LinkClose(); }
  double Elapsed() const { return backend_.virtualSeconds - 8 * 3600.0; }
  qmtest::SilentBackend backend_;
};

TEST_F(EmulatorLink, BytesArriveAtTheLinesRateAndTheInputCountFollowsThem) {
  InProcessRecorder recorder({"--channels", "30"});
  ASSERT_TRUE(recorder.Ok()) << recorder.Error();
  // 1200 baud: 120 bytes a second, and a tick of the clock is 6.6 bytes.
  ASSERT_EQ(OpenSerial(2, 1200), 0);
  ASSERT_EQ(RequestMeasurements(1, 30), 0);
  const double start = qmlink::EmulatorSeconds();
  // Nothing waits but the LF that ended the status reply of the open.
  EXPECT_LE(LinkInputCount(), 1);
  for (double after : {1.0, 4.0}) {
    ClockWait(after - (qmlink::EmulatorSeconds() - start));
    double expected = 1 + (qmlink::EmulatorSeconds() - start - REQUEST_BYTES / 120) * 120;
    EXPECT_NEAR(LinkInputCount(), expected, 2) << after << " s after the request";
  }
  // The read waits for the rest of the reply, as long as the line needs.
  Readings r;
  ASSERT_EQ(r.Read(), 0);
  EXPECT_NEAR(qmlink::EmulatorSeconds() - start, (REQUEST_BYTES + ReplyBytes(30)) / 120, 0.1);
  EXPECT_LE(LinkInputCount(), 1);  // at most the LF of the last line
  EXPECT_EQ(r.kinds[8], 'S');
}

TEST_F(EmulatorLink, ARecorderThatSaysNothingRunsTheTimeOutOutInVirtualTime) {
  struct Case {
    const char* what;
    bool gpib;
    int16_t result;
    int16_t error;
    double seconds;  // the open's probe: the serial time-out, or the GPIB poll's
  };
  const Case cases[] = {
      {"RS-232", false, -3, LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT, LINK_TIMEOUT_NORMAL},
      {"GPIB", true, -2, LINK_ERR_GPIB_BASE + GPIB_ERR_TIMEOUT, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> options = {"--mute"};
    if (c.gpib) options.push_back("--gpib");
    InProcessRecorder recorder(options);
    const double before = Elapsed();
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_EQ(c.gpib ? OpenGpib() : OpenSerial(), c.result);
    EXPECT_EQ(linkError, c.error);
    EXPECT_EQ(recorderLink.handle, -1);
    EXPECT_FALSE(qmlink::EmulatorLinkOpen());
    EXPECT_NEAR(Elapsed() - before, c.seconds, CLOCK_TICK);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(500));
  }
}

TEST_F(EmulatorLink, LongTimeOutAndGpibStatusPauseAreVirtualToo) {
  InProcessRecorder recorder({"--gpib"});
  ASSERT_EQ(OpenGpib(), 0);
  // A status read on GPIB pauses a second first.
  double before = Elapsed();
  EXPECT_EQ(LinkStatus(), 0);
  EXPECT_NEAR(Elapsed() - before, 1.0, CLOCK_TICK);
  // Nothing to read: the long time-out runs out.
  LinkSetTimeout(1);
  before = Elapsed();
  char line[16];
  EXPECT_EQ(LinkReadLine(line, 14, CR_TERMINATOR), -2);
  EXPECT_EQ(linkError, LINK_ERR_GPIB_BASE + GPIB_ERR_TIMEOUT);
  EXPECT_NEAR(Elapsed() - before, 30.0, CLOCK_TICK);
}

TEST_F(EmulatorLink, EveryOperationClearsTheErrorNumberFirst) {
  // A number left by an earlier failure never outlives the next operation,
  // whichever it is (RangeCheck alone leaves it, see RangeCheck's test).
  struct Operation {
    const char* what;
    void (*run)();
  };
  const Operation operations[] = {
      {"LinkWrite", [] { LinkWrite(";LD0\r\n", 6); }},
      {"LinkTrigger", [] { LinkTrigger(); }},
      {"LinkStatus", [] { LinkStatus(); }},
      {"LinkReadLine", [] {
         RequestCardDirectory();
         char line[16];
         LinkReadLine(line, 14, CR_TERMINATOR);
       }},
      {"LinkSetTimeout", [] { LinkSetTimeout(0); }},
      {"LinkInputCount", [] { LinkInputCount(); }},
      {"LinkDropInput", [] { LinkDropInput(); }},
      {"LinkPause", [] { LinkPause(); }},
      {"LinkClose", [] { LinkClose(); }},
  };
  for (bool gpib : {false, true}) {
    SCOPED_TRACE(gpib ? "GPIB" : "RS-232");
    InProcessRecorder recorder(gpib ? std::vector<std::string>{"--gpib"} : std::vector<std::string>{});
    ASSERT_EQ(gpib ? OpenGpib() : OpenSerial(), 0);
    for (const Operation& op : operations) {
      SCOPED_TRACE(op.what);
      linkError = 77;
      op.run();
      EXPECT_EQ(linkError, 0);
    }
  }
}

TEST_F(EmulatorLink, ALinkFailureEndsAPrimitiveAtOnce) {
  // The recorder answers the open's status request, then nothing: a table
  // command and the card settings command stop at their first status read,
  // before their line goes out; a trigger command's line is out before its
  // status read fails.
  std::array<char, 16> name = {"set1"};
  struct Case {
    const char* what;
    std::function<int16_t()> call;
    std::vector<std::string> received;
  };
  const Case cases[] = {
      {"display command", [] { return SendCommand(COMMAND_LD1, 7); }, {"STATUS"}},
      {"key", [] { return SendSimpleCommand(COMMAND_PS0); }, {"STATUS"}},
      {"card settings", [&] { return CardSettingsTransfer(name, 1); }, {"STATUS"}},
      {"memory write", [&] { return SendMemoryWrite(0, name, 0, 0, 0, 0, 0, 1, 0, 0); },
       {"WRSTOP,SET1,INTVL,0.5K,0,OFF,   ,OFF,OFF", "STATUS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRecorder recorder({"--answer-lines", "1"});
    ASSERT_EQ(OpenSerial(), 0);
    recorder.NewLog();
    EXPECT_EQ(c.call(), -3);
    EXPECT_EQ(linkError, -3);
    EXPECT_EQ(recorder.NewLog(), c.received);
    LinkClose();
  }
}

TEST_F(EmulatorLink, OpeningWhereTheRecorderIsNotFailsAsOnTheRealPorts) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool gpib;
    int16_t portOrAddress;
    int32_t baud;
    int16_t error;
  };
  const Case cases[] = {
      {"another serial port", {}, false, 3, 9600, LINK_ERR_SERIAL_BASE + SERIAL_ERR_NO_DEVICE},
      {"a baud rate the port has not", {}, false, 2, 1234, LINK_ERR_SERIAL_BASE + SERIAL_ERR_BAUD},
      {"port 0", {}, false, 0, 9600, LINK_ERR_SERIAL_BASE + SERIAL_ERR_PORT},
      {"RS-232 to a recorder on GPIB", {"--gpib"}, false, 2, 9600, LINK_ERR_SERIAL_BASE + SERIAL_ERR_NO_DEVICE},
      {"GPIB to a recorder on RS-232", {}, true, 1, 9600, LINK_ERR_GPIB_BASE + GPIB_ERR_SYSTEM},
      {"another GPIB address", {"--gpib"}, true, 4, 9600, LINK_ERR_GPIB_BASE + GPIB_ERR_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRecorder recorder(c.options);
    ASSERT_TRUE(recorder.Ok()) << recorder.Error();
    int16_t result = c.gpib ? OpenGpib(c.portOrAddress) : OpenSerial(c.portOrAddress, c.baud);
    EXPECT_EQ(result, -2);
    EXPECT_EQ(linkError, c.error);
    EXPECT_EQ(recorderLink.handle, -1);
  }
}

TEST_F(EmulatorLink, AfterAHangUpTheLastLinesAreReadThenEveryCallFails) {
  struct Case {
    std::vector<std::string> options;  // the recorder hangs up after two directory lines
    bool gpib;
    int16_t result;
    int16_t error;
    int16_t openError;
  };
  // On RS-232 the status reply of the open is a line too; on GPIB the status
  // is polled.
  const Case cases[] = {
      {{"--hangup-after", "3"}, false, -3, LINK_ERR_SERIAL_BASE + SERIAL_ERR_HANGUP,
       LINK_ERR_SERIAL_BASE + SERIAL_ERR_NO_DEVICE},
      {{"--hangup-after", "2", "--gpib"}, true, -2, LINK_ERR_GPIB_BASE + GPIB_ERR_SYSTEM,
       LINK_ERR_GPIB_BASE + GPIB_ERR_SYSTEM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gpib ? "GPIB" : "RS-232");
    InProcessRecorder recorder(c.options);
    ASSERT_EQ(c.gpib ? OpenGpib() : OpenSerial(), 0);
    ASSERT_EQ(RequestCardDirectory(), 0);
    int16_t kind, n1, n2;
    char name[16], t1[32], t2[32];
    EXPECT_EQ(ReadCardDirectoryLine(&kind, name, t1, &n1, &n2, t2), 0);
    EXPECT_STREQ(name, "QMCARD01");
    EXPECT_EQ(ReadCardDirectoryLine(&kind, name, t1, &n1, &n2, t2), 0);
    EXPECT_STREQ(name, "DATA01");
    EXPECT_EQ(ReadCardDirectoryLine(&kind, name, t1, &n1, &n2, t2), c.result);
    EXPECT_EQ(linkError, c.error);
    EXPECT_EQ(LinkWrite(";LD0\r\n", 6), c.result);
    EXPECT_EQ(linkError, c.error);
    LinkClose();
    EXPECT_EQ(c.gpib ? OpenGpib() : OpenSerial(), -2);
    EXPECT_EQ(linkError, c.openError);
  }
}

TEST_F(EmulatorLink, GarbledStatusIsZeroOnRs232AndAnAdapterFaultOnGpib) {
  {
    InProcessRecorder recorder({"--garble-status", "--reject", "LD1"});
    ASSERT_EQ(OpenSerial(), 0);
    EXPECT_EQ(SendCommand(COMMAND_LD1, 7), 0);  // even the refusal's bit is lost
  }
  InProcessRecorder recorder({"--garble-status", "--gpib"});
  EXPECT_EQ(OpenGpib(), -2);
  EXPECT_EQ(linkError, LINK_ERR_GPIB_BASE + GPIB_ERR_ADAPTER);
}

TEST_F(EmulatorLink, ReadingsGoOnAcrossMidnight) {
  InProcessRecorder recorder({"--channels", "10", "--baud", "0"});
  backend_.virtualSeconds = 86400.0 - 1;
  ASSERT_EQ(OpenSerial(), 0);
  const double start = qmlink::EmulatorSeconds();
  ClockWait(3);
  EXPECT_NEAR(qmlink::EmulatorSeconds() - start, 3, CLOCK_TICK);
  ASSERT_EQ(RequestMeasurements(1, 10), 0);
  Readings r;
  EXPECT_EQ(r.Read(10), 0);
}

TEST(WaitingNotice, EveryLongWaitOnTheRecorderIsShownOnBothInterfaces) {
  // Each of these waits a time-out out on the scripted virtual clock; the
  // operator is told, once, that the program waits for the recorder.
  struct Case {
    const char* what;
    std::vector<std::string> options;
    int16_t interface;
    int16_t gpibAddress;
    void (*wait)();
    std::string shown;
  };
  const std::string note = std::string("note \"") + toolkit::WAITING_FOR_RECORDER + "\"\n";
  const Case cases[] = {
      {"the GPIB open's serial poll at an address without a device", {"--gpib"}, INTERFACE_GPIB, 5,
       [] { RecorderConnect(); }, note + "message \"Error in communicating with recorder\"\n"},
      {"a write the line holds back", {"--xoff-after", "1"}, INTERFACE_RS232, 1,
       [] {
         if (RecorderConnect() == 0) RequestCardDirectory();
       },
       note},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRecorder recorder(c.options);
    ASSERT_TRUE(recorder.Ok()) << recorder.Error();
    commConfig = CommConfigDefaults();
    commConfig.interface = c.interface;
    commConfig.gpibAddress = c.gpibAddress;
    auto run = toolkit::RunScript("clock 10:00:00\n", [&c] {
      int16_t panel, control;
      if (ToolkitOpen() != 0) return 1;
      PanelWaitEvent(0, &panel, &control);  // takes the clock line
      c.wait();
      LinkClose();
      return 0;
    });
    EXPECT_EQ(run.error, "");
    EXPECT_NE(run.transcript.find(c.shown), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find(note), run.transcript.rfind(note)) << "one notice: " << run.transcript;
  }
}

// The acquisition's traffic for ten hours: a 60-channel reading requested
// every 2 s and read once the input count shows the reply (or after ten
// polls), each poll a turn of the scripted backend's virtual clock.  On
// RS-232 the line runs at 19200 baud: at the program's 9600 a 60-channel
// reply (2188 bytes) needs 2.3 s, longer than the 2 s between readings.
struct LoopCase {
  const char* name;
  std::vector<std::string> options;
  int16_t interface;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class TenHours : public ::testing::TestWithParam<LoopCase> {};

TEST_P(TenHours, SixtyChannelsEveryTwoSecondsInVirtualTime) {
  InProcessRecorder recorder(GetParam().options);
  ASSERT_TRUE(recorder.Ok()) << recorder.Error();
  commConfig = CommConfigDefaults();
  commConfig.interface = GetParam().interface;
  constexpr int READINGS = 10 * 3600 / 2;
  constexpr int32_t EXPECTED_BYTES = static_cast<int32_t>((36 * 60 + 28) * 0.9);
  int readings = 0, failed = 0, polls = 0;
  const auto realStart = std::chrono::steady_clock::now();
  auto run = toolkit::RunScript("clock 00:00:00\nwait 36000\n", [&] {
    int16_t panel, control;
    if (ToolkitOpen() != 0) return 1;
    PanelWaitEvent(0, &panel, &control);  // takes the clock line
    if (ClockSeconds() > 1 || RecorderConnect() != 0) return 1;
    double next = ClockSeconds() + 2;
    while (readings < READINGS) {
      PanelWaitEvent(0, &panel, &control);
      ++polls;
      if (ClockSeconds() < next) continue;
      next += 2;
      RequestMeasurements(1, 60);
      for (int wait = 0; wait < 10 && LinkInputCount() < EXPECTED_BYTES; ++wait) {
        PanelWaitEvent(0, &panel, &control);
        ++polls;
      }
      Readings r;
      if (r.Read() != 0 || r.kinds[59] == 0) ++failed;
      ++readings;
    }
    LinkClose();
    ToolkitClose();
    return 0;
  });
  const double realSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readings, READINGS);
  EXPECT_EQ(failed, 0);
  std::printf("%s: %d readings, %d polls, 10 h of virtual time in %.2f s of real time\n", GetParam().name,
              readings, polls, realSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Loop, TenHours,
    ::testing::Values(LoopCase{"Rs232At19200", {"--computation", "--baud", "19200"}, INTERFACE_RS232},
                      LoopCase{"Gpib", {"--computation", "--gpib"}, INTERFACE_GPIB}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
