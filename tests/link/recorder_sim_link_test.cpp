// The link and the command primitives against the recorder emulator, over
// RS-232 and over GPIB, with the emulator as recorder-sim on a pty, as
// recorder-sim on TCP (a serial device server, a LAN GPIB adapter; the port
// mapped as --port maps it) and as the engine in this process (on a virtual
// clock): the same cases give the same results on each.  What reached the
// recorder is read from the emulator's log.
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/comm_config.h"
#include "link/endpoints.h"
#include "link/link_cause.h"
#include "link/recorder_commands.h"
#include "link/recorder_link.h"
#include "link/serial_port.h"
#include "link/transport_emulator.h"
#include "tests/link/readings.h"
#include "tests/support/in_process_recorder.h"
#include "tests/support/recorder_sim_process.h"
#include "tests/support/silent_backend.h"
#include "tests/support/temp_dir.h"

namespace {

using Log = std::vector<std::string>;

bool Held(const std::string& path) {
  qmlink::Line probe;
  return probe.Open(path, 9600, 0, 8, 1) == SERIAL_ERR_IN_USE;
}

// Whether a TCP connection to 127.0.0.1:port is up (/proc/net/tcp: one
// whose far end is that port, established).
bool Connected(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const size_t colon = remote.find(':');
    if (colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port && state == "01")
      return true;
  }
  return false;
}

struct Transport {
  const char* name;
  bool gpib;
  bool inProcess;  // the engine in this process instead of recorder-sim
  bool tcp = false;  // recorder-sim on TCP instead of a pty
};

void PrintTo(const Transport& t, std::ostream* os) { *os << t.name; }

class SimLinkTest : public ::testing::TestWithParam<Transport> {
 protected:
  bool Gpib() const { return GetParam().gpib; }
  bool InProcess() const { return GetParam().inProcess; }

  // Starts the emulator with options and points the configuration at it.
  void Start(std::vector<std::string> options = {}) {
    if (Gpib()) options.push_back("--gpib");
    // The toolkit clock is virtual: the second of every GPIB status read
    // passes at once (the lines' own time-outs run on the real clock).
    backend_.virtualClock = true;
    if (InProcess()) {
      recorder_ = std::make_unique<qmtest::InProcessRecorder>(options);
      ASSERT_TRUE(recorder_->Ok()) << recorder_->Error();
    } else {
      options.insert(options.end(), {"--log", "sim.log"});
      if (GetParam().tcp) options.insert(options.end(), {"--tcp", "0"});
      ASSERT_TRUE(sim_.Start(dir_.Path(), options)) << sim_.Error();
      std::string error;
      if (GetParam().tcp) {
        ASSERT_TRUE(qmlink::MapPortToEndpoint((Gpib() ? "GPIB0=" : "COM2=") + sim_.Endpoint(), error)) << error;
      }
    }
    commConfig = CommConfigDefaults();
    commConfig.interface = Gpib() ? INTERFACE_GPIB : INTERFACE_RS232;
  }

  // Starts the emulator and opens the link; the status reads of opening
  // (the GPIB poll of opening, then the probe) are taken from the log.
  void Connect(std::vector<std::string> options = {}) {
    Start(std::move(options));
    ASSERT_EQ(RecorderConnect(), 0);
    EXPECT_EQ(NewLog("STATUS"), Log{"STATUS"});
    if (Gpib()) {
      EXPECT_EQ(NewLog("STATUS"), Log{"STATUS"});
    }
  }

  std::vector<std::string> LogLines() { return InProcess() ? recorder_->Log() : sim_.LogLines(); }

  // Whether the link holds the recorder's line.
  bool LinkHeld() {
    if (InProcess()) return qmlink::EmulatorLinkOpen();
    return GetParam().tcp ? Connected(sim_.TcpPort()) : Held(sim_.LinkPath());
  }

  // The log lines after those returned before, up to and with the next
  // line equal to lastLine (waiting up to 10 s for it).
  std::vector<std::string> NewLog(const std::string& lastLine) {
    for (int wait = 0; wait < 5000; ++wait) {
      std::vector<std::string> all = LogLines();
      for (size_t i = seen_; i < all.size(); ++i) {
        if (all[i] != lastLine) continue;
        std::vector<std::string> part(all.begin() + static_cast<long>(seen_),
                                      all.begin() + static_cast<long>(i) + 1);
        seen_ = i + 1;
        return part;
      }
      usleep(2000);
    }
    std::string log;
    for (const std::string& line : LogLines()) log += line + "\n";
    ADD_FAILURE() << "no " << lastLine << " in the log:\n" << log;
    return {};
  }

  void TearDown() override {
    LinkClose();
    qmlink::ClearPortEndpoints();
    sim_.Stop();
    recorder_.reset();
  }

  qmtest::WorkDir dir_;
  qmtest::SilentBackend backend_;
  qmtest::RecorderSimProcess sim_;
  std::unique_ptr<qmtest::InProcessRecorder> recorder_;
  size_t seen_ = 0;
};

TEST_P(SimLinkTest, ConnectProbesStatusAndClosesCleanly) {
  Connect();
  EXPECT_EQ(recorderLink.transport, Gpib() ? 1 : 0);
  EXPECT_TRUE(LinkHeld());
  LinkClose();
  EXPECT_FALSE(LinkHeld());
  EXPECT_TRUE(backend_.messages.empty());
}

TEST_P(SimLinkTest, SilentRecorderLeavesNothingOpen) {
  Start({"--mute"});
  EXPECT_EQ(RecorderConnect(), 1);
  EXPECT_EQ(backend_.messages, std::vector<std::string>{"Error in communicating with recorder"});
  EXPECT_EQ(recorderLink.handle, -1);
  EXPECT_FALSE(LinkHeld());
  EXPECT_EQ(LinkOpen(commConfig.interface, 2, 9600, 8, 0, 1, 1, 0x2F8, 3), Gpib() ? -2 : -3);
  EXPECT_EQ(linkError / 100, Gpib() ? 7 : 3);
  EXPECT_FALSE(LinkHeld());
}

TEST_P(SimLinkTest, DisplayCommandsAndTheirRefusal) {
  Connect({"--reject", "LD5"});
  // Refused indexes send nothing: the log goes on with the next command.
  EXPECT_EQ(SendCommand(6, 1), -1);
  EXPECT_EQ(SendCommand(34, 1), -1);
  EXPECT_EQ(SendSimpleCommand(30), -1);
  EXPECT_EQ(SendCommand(COMMAND_LD1, 7), 0);
  EXPECT_EQ(linkError, 0);
  EXPECT_EQ(NewLog(";LD1,07"), (Log{"STATUS", ";LD1,07"}));
  EXPECT_EQ(SendCommand(COMMAND_LD5, 3), STATUS_COMMAND_ERROR);
  EXPECT_EQ(linkError, STATUS_COMMAND_ERROR);
  EXPECT_EQ(SendSimpleCommand(COMMAND_PS0), 0);
  EXPECT_EQ(NewLog(";PS0"), (Log{"STATUS", "STATUS", ";LD5,3", "STATUS", "STATUS", ";PS0"}));
}

TEST_P(SimLinkTest, ConstantAndMeasurementRequest) {
  Connect();
  EXPECT_EQ(SendConstant(5, 1.5), 0);
  EXPECT_EQ(RequestMeasurements(1, 30), 0);
  EXPECT_EQ(NewLog(";TS0"), (Log{";CMC05=1.500000", ";TS0"}));
  EXPECT_EQ(NewLog("FM0,01,30"), (Log{"TRIGGER", "FM0,01,30"}));
}

TEST_P(SimLinkTest, ThirtyChannelReading) {
  Connect({"--channels", "30"});
  ASSERT_EQ(RequestMeasurements(1, 30), 0);
  Readings r;
  r.values.fill(1234.0);
  ASSERT_EQ(r.Read(), 0);
  int skipped = 0;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(r.kinds[i], 0);
    if (r.kinds[i] == 'S') {
      ++skipped;
      EXPECT_EQ(r.values[i], SKIPPED_VALUE);
      for (const ReadingMarksRow& row : r.marks) EXPECT_EQ(row[i], (ReadingMark{' ', ' '}));
    } else {
      EXPECT_NE(r.values[i], 1234.0);  // every other channel got its value
      EXPECT_GT(r.values[i], -99999.0);
    }
  }
  EXPECT_GE(skipped, 1);  // the emulator's default state skips channel 9
  EXPECT_EQ(r.kinds[8], 'S');
  EXPECT_EQ(r.kinds[30], 0);  // nothing after the channel marked last
  EXPECT_EQ(r.values[30], 1234.0);
  // The link is in step afterwards: the next status is a status.
  EXPECT_EQ(LinkStatus(), 0);
}

TEST_P(SimLinkTest, MemoryWriteAndCardRead) {
  Connect({"--reject", "RD"});
  std::array<char, 16> name = {"test"};
  EXPECT_EQ(SendMemoryWrite(2, name, 1, 3, 5, 1, 1, 7, 0, 1), 0);
  EXPECT_EQ(NewLog("STATUS"), (Log{"WRTRIGGER,TEST,1min,4K,50,ON,E07,OFF,ON", "STATUS"}));
  EXPECT_EQ(SendMemoryWrite(2, name, 1, 3, 5, 0, 1, 7, 0, 0), -1);
  EXPECT_EQ(SendCardRead(0, name, 0, 0, 1, 0, 0), -1);
  EXPECT_EQ(SendCardRead(0, name, 0, 0, 1, 0, 1), RD_REFUSED);
  EXPECT_EQ(linkError, RD_REFUSED);
  EXPECT_EQ(NewLog("STATUS"), (Log{"RDSTOP,TEST,1,OFF,   ,OFF", "STATUS"}));
}

TEST_P(SimLinkTest, CardDirectoryAndFiles) {
  Connect();
  ASSERT_EQ(RequestCardDirectory(), 0);
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    int16_t kind = -1, n1 = 0, n2 = 0;
    char name[16], t1[32], t2[32];
    ASSERT_EQ(ReadCardDirectoryLine(&kind, name, t1, &n1, &n2, t2), 0);
    names.push_back(std::to_string(kind) + ":" + name + (kind == 1 ? ":" + std::to_string(n1) : ""));
    if (kind == 2) break;
  }
  EXPECT_EQ(names, (Log{"0:QMCARD01", "1:DATA01:120", "1:RUN02:20", "2:END"}));

  std::array<char, 16> missing = {"nofile"};
  int16_t n1 = 0, n2 = 0;
  char text[16], l2[13], l3[13];
  EXPECT_EQ(RequestCardFile(missing, 1, 2, 1, 2, &n1, &n2, text, l2, l3), CARD_ERR_NO_FILE);
  EXPECT_EQ(NewLog(";MF1,NOFILE,01,02,1,2").back(), ";MF1,NOFILE,01,02,1,2");

  std::array<char, 16> run = {"run02"};
  ASSERT_EQ(RequestCardFile(run, 1, 2, 1, 5, &n1, &n2, text, l2, l3), 0);
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(n2, 5);
  EXPECT_STREQ(l2, "26/12/02");
  EXPECT_STREQ(l3, "14:30:00");
  int lines = 0;
  for (int16_t second = 0; second != 'E' && lines < 20; ++lines) {
    int16_t block = 0, number = 0;
    char name6[7];
    double value = 0;
    char kind = 0;
    ASSERT_EQ(ReadCardDataLine(&block, &number, name6, &value, &kind, &second), 0);
    EXPECT_EQ(block, lines / 5 + 1);
    EXPECT_EQ(number, lines % 5 + 1);
  }
  EXPECT_EQ(lines, 10);
}

TEST_P(SimLinkTest, CardErrorReplies) {
  Connect({"--card-error"});
  ASSERT_EQ(RequestCardDirectory(), 0);
  int16_t kind, n1, n2;
  char name[16], t1[32], t2[32];
  EXPECT_EQ(ReadCardDirectoryLine(&kind, name, t1, &n1, &n2, t2), CARD_ERR_REPLY);
  std::array<char, 16> run = {"run02"};
  char text[16], l2[13], l3[13];
  EXPECT_EQ(RequestCardFile(run, 1, 2, 1, 5, &n1, &n2, text, l2, l3), CARD_ERR_REPLY);
  EXPECT_EQ(linkError, CARD_ERR_REPLY);
}

TEST_P(SimLinkTest, CardSettings) {
  Connect();
  std::array<char, 16> name = {"set1"};
  EXPECT_EQ(CardSettingsTransfer(name, 1), 0);
  EXPECT_EQ(CardSettingsTransfer(name, 0), 0);
  std::array<char, 16> other = {"none"};
  EXPECT_EQ(CardSettingsTransfer(other, 0), STATUS_COMMAND_ERROR);
  EXPECT_EQ(NewLog("LINONE"),
            (Log{"STATUS", "LOSET1", "STATUS", "STATUS", "LISET1", "STATUS", "STATUS", "LINONE"}));
}

INSTANTIATE_TEST_SUITE_P(Transports, SimLinkTest,
                         ::testing::Values(Transport{"Rs232", false, false}, Transport{"Gpib", true, false},
                                           Transport{"TcpRs232", false, false, true},
                                           Transport{"TcpGpib", true, false, true},
                                           Transport{"InProcessRs232", false, true},
                                           Transport{"InProcessGpib", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A line another program holds (here a second open of it, which takes its
// lock) is said to be in use, the serial port as the GPIB adapter's line,
// and nothing is left open.
TEST(SimLinkPty, ALineInUseByAnotherProgramIsSaidSo) {
  for (bool gpib : {false, true}) {
    SCOPED_TRACE(gpib ? "GPIB" : "RS-232");
    qmtest::WorkDir dir;
    qmtest::SilentBackend backend;
    backend.virtualClock = true;
    qmtest::RecorderSimProcess sim;
    ASSERT_TRUE(sim.Start(dir.Path(), gpib ? std::vector<std::string>{"--gpib"} : std::vector<std::string>{}))
        << sim.Error();
    commConfig = CommConfigDefaults();
    commConfig.interface = gpib ? INTERFACE_GPIB : INTERFACE_RS232;
    qmlink::Line other;
    ASSERT_EQ(other.Open(sim.LinkPath(), 9600, 0, 8, 1), SERIAL_OK);
    EXPECT_EQ(RecorderConnect(), 1);
    EXPECT_EQ(backend.messages, std::vector<std::string>{"Error in communicating with recorder"});
    EXPECT_EQ(backend.notes, std::vector<std::string>{gpib ? "GPIB0 is in use by another program"
                                                           : "COM2 is in use by another program"});
    EXPECT_EQ(recorderLink.handle, -1);
    other.Close();
    EXPECT_EQ(RecorderConnect(), 0);
    LinkClose();
  }
}

TEST(SimLinkRs232, GarbledStatusCountsAsZero) {
  qmtest::WorkDir dir;
  qmtest::SilentBackend backend;
  qmtest::RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), {"--garble-status", "--reject", "LD1"})) << sim.Error();
  ASSERT_EQ(LinkOpen(0, 2, 9600, 8, 0, 1, 1, 0x2F8, 3), 0);
  // Even the refusal's bit is lost in a garbled reply.
  EXPECT_EQ(SendCommand(COMMAND_LD1, 7), 0);
  EXPECT_EQ(LinkStatus(), 0);
  LinkClose();
}

TEST(SimLinkRs232, ALineHeldBackByXoffFailsTheWriteAndIsGoneForTheAction) {
  // The recorder answers the probe, then sends XOFF: the pty of recorder-sim
  // stops the program's output as a port with XON/XOFF does, the
  // in-process line takes no more bytes.  A write waits its time-out out;
  // after it nothing more goes out in the same action, and every wait on
  // the recorder fails at once with the same cause.
  for (bool inProcess : {false, true}) {
    SCOPED_TRACE(inProcess ? "in process" : "recorder-sim");
    qmtest::WorkDir dir;
    qmtest::SilentBackend backend;
    backend.virtualClock = inProcess;
    qmtest::RecorderSimProcess sim;
    std::unique_ptr<qmtest::InProcessRecorder> recorder;
    const std::vector<std::string> options = {"--xoff-after", "1", "--baud", "0"};
    if (inProcess) {
      recorder = std::make_unique<qmtest::InProcessRecorder>(options);
    } else {
      ASSERT_TRUE(sim.Start(dir.Path(), options)) << sim.Error();
    }
    ASSERT_EQ(LinkOpen(0, 2, 9600, 8, 0, 1, 1, 0x2F8, 3), 0);
    const int16_t heldBack = LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT;
    EXPECT_EQ(LinkWrite(";LD0\r\n", 6), -3);
    EXPECT_EQ(linkError, heldBack);
    EXPECT_TRUE(LinkLineGone());
    const double before = ClockSeconds();
    EXPECT_EQ(SendCommand(COMMAND_LD0, 1), -3);
    EXPECT_EQ(linkError, -3);
    char line[16];
    EXPECT_EQ(LinkReadLine(line, 14, CR_TERMINATOR), -3);
    EXPECT_EQ(linkError, heldBack);
    if (inProcess) {
      EXPECT_EQ(ClockSeconds(), before) << "no wait";
    }
    LinkClose();
  }
}

}  // namespace
