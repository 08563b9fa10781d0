// The command primitives byte for byte against a scripted far end on a pty:
// the lines they send, the arguments they refuse before sending, and the
// replies from outside that must never run past the caller's arrays; last,
// the time-outs the card settings command sets, in their order among its
// lines and status reads.
#include "link/recorder_commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/toolkit/backend.h"
#include "link/comm_config.h"
#include "link/gpib.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "tests/link/pty_peer.h"
#include "tests/link/readings.h"
#include "tests/support/silent_backend.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string STATUS = ";\x1bS";
const std::string OK = "ER0\r\n";

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_.On(STATUS, OK);
    ASSERT_EQ(LinkOpen(0, 2, 9600, 8, 0, 1, 1, 0x2F8, 3), 0);
    sent_ = peer_.ReceivedAtLeast(STATUS.size()).size();
  }
  void TearDown() override { LinkClose(); }

  // The bytes that went out since the last call, once there are count of them.
  std::string Sent(size_t count) {
    std::string all = peer_.ReceivedAtLeast(sent_ + count);
    std::string part = all.substr(sent_);
    sent_ = all.size();
    return part;
  }

  qmtest::WorkDir dir_;
  qmtest::SilentBackend backend_;
  PtyPeer peer_{"COM2"};
  size_t sent_ = 0;
};

TEST_F(CommandsTest, LinesGoOutByteForByte) {
  std::array<char, 16> test = {"test"};
  std::array<char, 16> abc = {"abc"};
  std::array<char, 16> set1 = {"set1"};
  struct Case {
    const char* what;
    std::function<int16_t()> call;
    int statusReads;
    std::string line;
  };
  const Case cases[] = {
      {"display with two digits", [] { return SendCommand(COMMAND_LD1, 7); }, 2, ";LD1,07\r\n"},
      {"display as it is", [] { return SendCommand(COMMAND_LD5, 5); }, 2, ";LD5,5\r\n"},
      {"display without value", [] { return SendCommand(COMMAND_UD0, 9); }, 2, ";UD0\r\n"},
      {"key", [] { return SendSimpleCommand(COMMAND_PS0); }, 2, ";PS0\r\n"},
      {"key with a repeated text", [] { return SendSimpleCommand(COMMAND_LS1_AGAIN); }, 2, ";LS1\r\n"},
      {"constant", [] { return SendConstant(5, 1.5); }, 0, ";CMC05=1.500000\r\n"},
      {"constant, negative", [] { return SendConstant(30, -0.25); }, 0, ";CMC30=-0.250000\r\n"},
      {"measurement request", [] { return RequestMeasurements(1, 30); }, 0,
       ";TS0\r\n\x1bTFM0,01,30\r\n"},
      {"card directory request", [] { return RequestCardDirectory(); }, 0,
       ";TS3\r\n\x1bT;MF0\r\n"},
      {"memory write", [&] { return SendMemoryWrite(2, test, 1, 3, 5, 1, 1, 7, 0, 1); }, 1,
       "WRTRIGGER,TEST,1min,4K,50,ON,E07,OFF,ON\r\n"},
      {"memory write stopped, all triggers off",
       [&] { return SendMemoryWrite(0, test, 0, 0, 0, 0, 2, 10, 0, 0); }, 1,
       "WRSTOP,TEST,INTVL,0.5K,0,OFF,   ,OFF,OFF\r\n"},
      {"card read", [&] { return SendCardRead(1, abc, 1, 0, 12, 0, 32000); }, 1,
       "RDDIRECT,ABC,32000,ON,I12,OFF\r\n"},
      {"card settings store", [&] { return CardSettingsTransfer(set1, 1); }, 2, "LOSET1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.statusReads; ++i) peer_.On(STATUS, OK);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(linkError, 0);
    std::string expected;
    for (int i = 0; i < (c.statusReads == 2 ? 1 : 0); ++i) expected += STATUS;
    expected += c.line;
    if (c.statusReads > 0) expected += STATUS;
    EXPECT_EQ(Sent(expected.size()), expected);
  }
  // The name went out in upper case and stays so for the caller.
  EXPECT_STREQ(test.data(), "TEST");
}

TEST_F(CommandsTest, RefusedArgumentsSendNothing) {
  std::array<char, 16> name = {"test"};
  std::array<char, 16> comma = {"a,b"};
  std::array<char, 16> newline = {"a\r\nLD0"};
  struct Case {
    const char* what;
    std::function<int16_t()> call;
  };
  const Case cases[] = {
      {"display index 6", [] { return SendCommand(6, 0); }},
      {"display index 34", [] { return SendCommand(34, 0); }},
      {"display index -1", [] { return SendCommand(-1, 0); }},
      {"key index 5", [] { return SendSimpleCommand(5); }},
      {"key index 30", [] { return SendSimpleCommand(30); }},
      {"constant 0", [] { return SendConstant(0, 1.0); }},
      {"constant 31", [] { return SendConstant(31, 1.0); }},
      {"card read first sample 0", [&] { return SendCardRead(0, name, 0, 0, 1, 0, 0); }},
      {"card read first sample 32001", [&] { return SendCardRead(0, name, 0, 0, 1, 0, 32001); }},
      {"card read triggered without trigger", [&] { return SendCardRead(2, name, 0, 0, 1, 0, 1); }},
      {"card read relay 13 of kind I", [&] { return SendCardRead(1, name, 1, 0, 13, 0, 1); }},
      {"card read relay kind 3", [&] { return SendCardRead(1, name, 1, 3, 1, 0, 1); }},
      {"memory write triggered without trigger",
       [&] { return SendMemoryWrite(2, name, 1, 3, 5, 0, 1, 7, 0, 0); }},
      {"memory write step 11", [&] { return SendMemoryWrite(0, name, 1, 3, 11, 0, 1, 7, 0, 0); }},
      {"memory write size 7", [&] { return SendMemoryWrite(0, name, 1, 7, 5, 0, 1, 7, 0, 0); }},
      {"memory write relay 61 of kind E, relay off",
       [&] { return SendMemoryWrite(0, name, 1, 3, 5, 0, 1, 61, 0, 0); }},
      {"memory write relay 0 of kind S", [&] { return SendMemoryWrite(1, name, 1, 3, 5, 1, 2, 0, 0, 0); }},
      {"card settings name with a comma", [&] { return CardSettingsTransfer(comma, 0); }},
      {"name with a line end", [&] { return SendMemoryWrite(0, newline, 1, 3, 5, 0, 1, 7, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    linkError = 0;
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(linkError, -1);
  }
  // The card settings command takes the name to upper case before it looks
  // at it; the trigger commands check their numbers first.
  EXPECT_STREQ(comma.data(), "A,B");
  EXPECT_STREQ(name.data(), "test");
  // A marker line proves that nothing went out before it.
  ASSERT_EQ(SendConstant(1, 2.0), 0);
  EXPECT_EQ(Sent(17), ";CMC01=2.000000\r\n");
}

TEST_F(CommandsTest, CardSettingsReadTheStatusBeforeTheyLookAtTheDirection) {
  // A direction other than 0 or 1: the status request goes out, no LI or
  // LO line, and the refusal is -1.  The name is in capitals by then.
  std::array<char, 16> name = {"set1"};
  peer_.On(STATUS, OK);
  EXPECT_EQ(CardSettingsTransfer(name, 2), -1);
  EXPECT_EQ(linkError, -1);
  EXPECT_STREQ(name.data(), "SET1");
  ASSERT_EQ(SendConstant(1, 2.0), 0);
  EXPECT_EQ(Sent(STATUS.size() + 17), STATUS + ";CMC01=2.000000\r\n");
}

TEST_F(CommandsTest, RecorderRefusals) {
  struct Case {
    const char* what;
    std::function<int16_t()> call;
    bool statusBefore;
    int16_t result;
  };
  std::array<char, 16> name = {"X"};
  const Case cases[] = {
      {"table command", [] { return SendCommand(COMMAND_LD1, 40); }, true, STATUS_COMMAND_ERROR},
      {"key", [] { return SendSimpleCommand(COMMAND_PS1); }, true, STATUS_COMMAND_ERROR},
      {"card settings", [&] { return CardSettingsTransfer(name, 0); }, true, STATUS_COMMAND_ERROR},
      {"memory write", [&] { return SendMemoryWrite(1, name, 1, 3, 5, 0, 0, 1, 0, 0); }, false,
       WR_REFUSED},
      {"card read", [&] { return SendCardRead(1, name, 0, 0, 1, 0, 1); }, false, RD_REFUSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The status after the command has bit 2 among others the recorder sets.
    if (c.statusBefore) peer_.On(STATUS, OK);
    peer_.On(STATUS, "ER6\r\n");
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(linkError, c.result);
  }
  // An accepted command leaves no error behind.
  peer_.On(STATUS, OK);
  peer_.On(STATUS, "ER4\r\n");
  EXPECT_EQ(SendCommand(COMMAND_LD1, 7), 0);
  EXPECT_EQ(linkError, 0);
}

// A reply of n channel lines as the recorder sends it; skipped lists the
// positions that are skipped channels.
std::string MeasurementReply(int n, std::initializer_list<int> skipped, bool withEnd = true) {
  std::string reply = "DATE26/12/22\r\nTIME10:35:07\r\n";
  for (int i = 0; i < n; ++i) {
    bool skip = std::find(skipped.begin(), skipped.end(), i) != skipped.end();
    char line[64];
    char second = withEnd && i == n - 1 ? 'E' : ' ';
    if (skip) {
      std::snprintf(line, sizeof line, "S%c            %02d       ,          \r\n", second, i + 1);
    } else {
      std::snprintf(line, sizeof line, "T%c%s%02d DEG C ,  %6.1f\r\n", second,
                    i == 2 ? "H L         " : "            ", i + 1, 20.0 + i * 0.5);
    }
    reply += line;
  }
  return reply;
}

TEST_F(CommandsTest, ReadsAThirtyChannelReplyWithSkippedChannels) {
  peer_.On("FM0,01,30\r\n", MeasurementReply(30, {8, 29}));
  ASSERT_EQ(RequestMeasurements(1, 30), 0);
  Readings r;
  r.values.fill(1234.0);
  ASSERT_EQ(r.Read(), 0);
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    bool skipped = i == 8 || i == 29;
    EXPECT_EQ(r.kinds[i], skipped ? 'S' : 'T');
    EXPECT_DOUBLE_EQ(r.values[i], skipped ? SKIPPED_VALUE : 20.0 + i * 0.5);
    for (int row = 0; row < READING_MARK_ROWS; ++row) {
      std::string mark(r.marks[row][i].data(), 2);
      std::string want = i == 2 && row == 0 ? "H " : i == 2 && row == 1 ? "L " : "  ";
      EXPECT_EQ(mark, want) << "row " << row;
    }
  }
  // Nothing after the line marked 'E' was touched.
  EXPECT_EQ(r.values[30], 1234.0);
}

TEST_F(CommandsTest, RepliesThatOverrunTheArraysFail) {
  // More lines than the arrays hold: the arrays end at their size, the rest
  // of the reply is read away so the next reading starts clean.
  peer_.On("FM0,01,12\r\n", MeasurementReply(12, {}) + "ER5\r\n");
  ASSERT_EQ(RequestMeasurements(1, 12), 0);
  Readings small;
  EXPECT_EQ(small.Read(10), READING_ERR_REPLY);
  EXPECT_EQ(linkError, READING_ERR_REPLY);
  EXPECT_DOUBLE_EQ(small.values[9], 24.5);
  EXPECT_EQ(small.values[10], 0.0);
  EXPECT_EQ(LinkStatus(), 5);  // the next line read is the status reply

  // A line too long for its buffer fails the reading the same way.
  std::string reply = MeasurementReply(4, {});
  reply.insert(reply.find("\r\nT", reply.find("T", 28)), std::string(30, '0'));
  peer_.On("FM0,01,04\r\n", reply + "ER6\r\n");
  ASSERT_EQ(RequestMeasurements(1, 4), 0);
  EXPECT_EQ(small.Read(10), READING_ERR_REPLY);
  EXPECT_EQ(LinkStatus(), 6);

  // The same when the too-long line is the last one: its rest is read away.
  reply = MeasurementReply(3, {});
  reply.insert(reply.rfind("\r\n"), std::string(60, '0'));
  peer_.On("FM0,01,03\r\n", reply + "ER7\r\n");
  ASSERT_EQ(RequestMeasurements(1, 3), 0);
  EXPECT_EQ(small.Read(10), READING_ERR_REPLY);
  EXPECT_EQ(LinkStatus(), 7);

  // A reply that never sends its last line ends with the link's time-out.
  peer_.On("FM0,01,05\r\n", MeasurementReply(5, {}, false));
  ASSERT_EQ(RequestMeasurements(1, 5), 0);
  LinkSetTimeout(0);
  Readings r;
  EXPECT_EQ(r.Read(), -3);
  EXPECT_EQ(linkError, -3);
  EXPECT_DOUBLE_EQ(r.values[4], 22.0);
}

// Noise on the line never moves a value to another channel: a date line
// longer than its read, and a channel line longer than its read with a NUL
// early in it, are read away to their ends, not taken for channel lines.
TEST_F(CommandsTest, NoisyLinesAreNeverTakenForAChannelsLine) {
  std::string reply = MeasurementReply(3, {});
  reply.insert(reply.find("\r\n"), "XXXXXXXXXXXXXXXXXXXX");
  peer_.On("FM0,01,03\r\n", reply);
  ASSERT_EQ(RequestMeasurements(1, 3), 0);
  Readings r;
  ASSERT_EQ(r.Read(10), 0);
  EXPECT_EQ(r.kinds[0], 'T');
  EXPECT_DOUBLE_EQ(r.values[0], 20.0);
  EXPECT_DOUBLE_EQ(r.values[2], 21.0);

  reply = MeasurementReply(3, {});
  const size_t second = reply.find("\r\nT", reply.find("T ", 28)) + 2;
  reply.insert(second + 3, std::string("\0", 1) + std::string(40, 'x'));
  peer_.On("FM0,01,03\r\n", reply + "ER6\r\n");
  ASSERT_EQ(RequestMeasurements(1, 3), 0);
  EXPECT_EQ(r.Read(10), READING_ERR_REPLY);
  EXPECT_EQ(LinkStatus(), 6);  // the rest of the reply was read away
}

TEST_F(CommandsTest, CardDirectory) {
  peer_.On(";MF0\r\n",
           " QMCARD01\r\n"
           "DATA01   ,D26/12/22 10:00:00,120,10,1min\r\n"
           "end      ,D26/12/22 10:00:00,7,2,INTVL\r\n"
           "ENDING\r\n");
  ASSERT_EQ(RequestCardDirectory(), 0);
  struct Want {
    int16_t kind;
    const char* name;
    const char* text1;
    int16_t number1, number2;
    const char* text2;
  };
  const Want wants[] = {
      {0, "QMCARD01", "", 0, 0, ""},
      {1, "DATA01", "26/12/22 10:00:00", 120, 10, "1min"},
      {1, "end", "26/12/22 10:00:00", 7, 2, "INTVL"},  // only END in capitals ends it
      {2, "END", "", 0, 0, ""},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    int16_t kind = -1, n1 = -1, n2 = -1;
    char name[16] = "?", t1[32] = "?", t2[32] = "?";
    ASSERT_EQ(ReadCardDirectoryLine(&kind, name, t1, &n1, &n2, t2), 0);
    EXPECT_EQ(kind, w.kind);
    EXPECT_STREQ(name, w.name);
    EXPECT_STREQ(t1, w.text1);
    EXPECT_EQ(n1, w.number1);
    EXPECT_EQ(n2, w.number2);
    EXPECT_STREQ(t2, w.text2);
  }
}

TEST_F(CommandsTest, CardReplyErrors) {
  std::array<char, 16> name = {"run02"};
  struct Case {
    const char* reply;
    int16_t result;
  };
  const Case fileCases[] = {{"#N\r\n", CARD_ERR_NO_FILE}, {"#E\r\n", CARD_ERR_REPLY},
                            {"#\r\n", CARD_ERR_REPLY}};
  for (const Case& c : fileCases) {
    SCOPED_TRACE(c.reply);
    peer_.On(";MF1,RUN02,01,05,1,20\r\n", c.reply);
    int16_t n1 = 0, n2 = 0;
    char text[16], l2[13], l3[13];
    EXPECT_EQ(RequestCardFile(name, 1, 20, 1, 5, &n1, &n2, text, l2, l3), c.result);
    EXPECT_EQ(linkError, c.result);
  }
  EXPECT_STREQ(name.data(), "RUN02");

  peer_.On(";MF0\r\n", "#E\r\n");
  ASSERT_EQ(RequestCardDirectory(), 0);
  int16_t kind, n1, n2;
  char n[16], t1[16], t2[16];
  EXPECT_EQ(ReadCardDirectoryLine(&kind, n, t1, &n1, &n2, t2), CARD_ERR_REPLY);
  EXPECT_EQ(linkError, CARD_ERR_REPLY);
}

TEST_F(CommandsTest, CardFileReadOut) {
  std::array<char, 16> name = {"run02"};
  peer_.On(";MF1,RUN02,01,02,1,2\r\n",
           "0001-0002,2,INTVL,RUN02\r\n26/12/02\r\n14:30:00 AND MORE TEXT\r\n"
           "*B00001\r\nTEDEG C 01,25.5\r\nVEV     02,-1.25\r\n");
  int16_t n1 = 0, n2 = 0;
  char text[16], l2[13], l3[13];
  ASSERT_EQ(RequestCardFile(name, 1, 2, 1, 2, &n1, &n2, text, l2, l3), 0);
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(n2, 2);
  EXPECT_STREQ(text, "RUN02");
  EXPECT_STREQ(l2, "26/12/02");
  EXPECT_STREQ(l3, "14:30:00 AND");  // at most 12 characters

  struct Want {
    int16_t block, number;
    const char* name6;
    double value;
    char kind;
    int16_t second;
  };
  const Want wants[] = {{1, 1, "DEG C ", 25.5, 'T', 'E'}, {1, 2, "V     ", -1.25, 'V', 'E'}};
  for (const Want& w : wants) {
    int16_t block = -1, number = -1, second = -1;
    char name6[8] = "xxxxxxx";
    double value = 0;
    char kind = 0;
    ASSERT_EQ(ReadCardDataLine(&block, &number, name6, &value, &kind, &second), 0);
    EXPECT_EQ(block, w.block);
    EXPECT_EQ(number, w.number);
    EXPECT_STREQ(name6, w.name6);
    EXPECT_DOUBLE_EQ(value, w.value);
    EXPECT_EQ(kind, w.kind);
    EXPECT_EQ(second, w.second);
  }
}

}  // namespace

namespace {

TEST_F(CommandsTest, CardReadFailuresKeepTheLinksCause) {
  // The card primitives return the link's code and leave the cause the link
  // found (300 + the serial error) in linkError for the caller.
  ASSERT_EQ(SerialSetTimeout(2, 0.3), SERIAL_OK);
  const int16_t timedOut = LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT;

  int16_t kind = -1, n1 = -1, n2 = -1;
  char name[16], t1[16], t2[16];
  EXPECT_EQ(ReadCardDirectoryLine(&kind, name, t1, &n1, &n2, t2), -3);
  EXPECT_EQ(linkError, timedOut);

  // The first reply line comes, the two after it do not.
  std::array<char, 16> file = {"run02"};
  char text[16], l2[13], l3[13];
  peer_.On(";MF1,RUN02,01,02,1,2\r\n", "0001-0002,2,INTVL,RUN02\r\n");
  EXPECT_EQ(RequestCardFile(file, 1, 2, 1, 2, &n1, &n2, text, l2, l3), -3);
  EXPECT_EQ(linkError, timedOut);

  // A block line without the data line after it, then nothing at all.
  peer_.On(";MF1,RUN02,01,02,1,2\r\n", "0001-0002,2,INTVL,RUN02\r\n26/12/02\r\n14:30:00\r\n*B00007\r\n");
  ASSERT_EQ(RequestCardFile(file, 1, 2, 1, 2, &n1, &n2, text, l2, l3), 0);
  int16_t block = -1, number = -1, second = -1;
  char name6[8];
  double value = 0;
  char kindChar = 0;
  EXPECT_EQ(ReadCardDataLine(&block, &number, name6, &value, &kindChar, &second), -3);
  EXPECT_EQ(linkError, timedOut);
  EXPECT_EQ(currentBlock, 7);
  EXPECT_EQ(ReadCardDataLine(&block, &number, name6, &value, &kindChar, &second), -3);
  EXPECT_EQ(linkError, timedOut);
}

}  // namespace

namespace {

// A transport in place of the serial port (or, opened as interface 1, the
// GPIB driver) that notes, in order, the lines written, the reads, the
// status reads, the triggers and each time-out the link sets (seconds for
// RS-232, the code for GPIB).  Every call succeeds (a status of 0) unless a
// failure was planned for it: its result and the service's cause.
std::vector<std::string> asked;
struct Failure {
  int16_t result;
  int16_t cause;
};
std::map<std::string, std::deque<Failure>> planned;

int16_t Reached(const std::string& what) {
  asked.push_back(what);
  const std::string call = what.substr(0, what.find(' '));
  std::deque<Failure>& failures = planned[call];
  if (failures.empty()) return 0;
  const Failure f = failures.front();
  failures.pop_front();
  linkError = f.cause;
  return f.result;
}

const qmlink::Transport NOTING = {
    [](const qmlink::LinkParameters& p) -> int16_t {
      recorderLink.handle = p.port;
      recorderLink.transport = p.interface;
      return 0;
    },
    []() -> int16_t { return -3; },
    [](const char* bytes, int32_t length) -> int16_t {
      return Reached("write " + std::string(bytes, static_cast<size_t>(length)));
    },
    [](char* buffer, int32_t, int) -> int16_t {
      buffer[0] = '\0';
      return Reached("read");
    },
    // On RS-232 the trigger and the status go over the line as the real
    // transports send them; on GPIB they are calls of their own.
    []() -> int16_t { return recorderLink.transport == INTERFACE_GPIB ? Reached("trigger") : qmlink::Rs232Trigger(); },
    []() -> int16_t { return recorderLink.transport == INTERFACE_GPIB ? Reached("status") : qmlink::Rs232Status(); },
    [](double seconds, int16_t code) {
      char text[48];
      std::snprintf(text, sizeof text, "time-out %g s or code %d", seconds, code);
      asked.push_back(text);
    },
    []() -> int32_t { return 0; },
    []() {},
    []() {},
};

using Calls = std::vector<std::string>;

// The calls a status read makes on each interface.
Calls StatusRead(bool gpib) { return gpib ? Calls{"status"} : Calls{"write ;\x1bS", "read"}; }

Calls Joined(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

int16_t Open(int16_t interface) {
  planned.clear();
  const int16_t r = LinkOpen(interface, 2, 9600, 8, 0, 1, 1, 0x2F8, 3);
  asked.clear();
  return r;
}

TEST(LinkTimeOuts, CardSettingsWaitLongForTheRecorderThenOneSecondOnEveryWayOut) {
  qmtest::SilentBackend backend;
  qmlink::UseTransport(&NOTING);
  const Calls longWait = {"time-out 30 s or code 14"}, shortWait = {"time-out 1 s or code 11"};
  for (int16_t interface : {INTERFACE_RS232, INTERFACE_GPIB}) {
    const bool gpib = interface == INTERFACE_GPIB;
    SCOPED_TRACE(gpib ? "GPIB" : "RS-232");
    const int16_t code = gpib ? -2 : -3;
    const int16_t timedOut = gpib ? LINK_ERR_GPIB_BASE + GPIB_ERR_TIMEOUT : LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT;
    const Calls status = StatusRead(gpib), sent = {"write LISET1\r\n"};
    struct Case {
      const char* what;
      std::string failing;  // the call that fails, after `after` calls of it that succeed
      size_t after;
      Calls calls;
      int16_t direction = 0;
      int16_t refused = 0;  // the result when nothing fails
      const char* name = "set1";
    };
    const Case cases[] = {
        {"the transfer", "", 0, Joined({status, sent, longWait, status, shortWait})},
        {"the status after the command never comes", gpib ? "status" : "read", 1,
         Joined({status, sent, longWait, status, shortWait})},
        {"the status before it never comes", gpib ? "status" : "read", 0, Joined({status, shortWait})},
        {"the command does not go out", "write", gpib ? 0u : 1u, Joined({status, sent, shortWait})},
        // Refusals: a direction other than 0 or 1 after the status read, a
        // name that could change the command line before anything.
        {"a direction of 2", "", 0, Joined({status, shortWait}), 2, -1},
        {"a direction of 2, the status never comes", gpib ? "status" : "read", 0, Joined({status, shortWait}), 2},
        {"a name with a line end", "", 0, shortWait, 0, -1, "A\r\nLD0"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      ASSERT_EQ(Open(interface), 0);
      if (!c.failing.empty()) {
        planned[c.failing] = std::deque<Failure>(c.after, Failure{0, 0});
        planned[c.failing].push_back({code, timedOut});
      }
      std::array<char, 16> name = {};
      std::strcpy(name.data(), c.name);
      EXPECT_EQ(CardSettingsTransfer(name, c.direction), c.failing.empty() ? c.refused : code);
      if (c.failing.empty()) {
        EXPECT_EQ(linkError, c.refused);
      }
      EXPECT_EQ(asked, c.calls);
      LinkClose();
    }
  }
  // The two settings of LinkSetTimeout.
  ASSERT_EQ(Open(INTERFACE_RS232), 0);
  LinkSetTimeout(1);
  LinkSetTimeout(0);
  EXPECT_EQ(asked, (Calls{"time-out 30 s or code 14", "time-out 2 s or code 12"}));
  LinkClose();
  qmlink::UseTransport(nullptr);
}

// The operator's events: every wait for one hands one over at once.
class EventfulBackend : public qmtest::SilentBackend {
 public:
  toolkit::Event WaitEvent(int16_t, bool) override { return {0, 1}; }
};

void NextAction() {
  int16_t panel = -1, control = -1;
  ASSERT_EQ(PanelWaitEvent(1, &panel, &control), 1);
}

TEST(LinkRules, WithinAnActionAFailureCostsOneWait) {
  EventfulBackend backend;
  backend.virtualClock = true;
  ASSERT_EQ(ToolkitOpen(), 0);
  qmlink::UseTransport(&NOTING);
  for (int16_t interface : {INTERFACE_RS232, INTERFACE_GPIB}) {
    const bool gpib = interface == INTERFACE_GPIB;
    SCOPED_TRACE(gpib ? "GPIB" : "RS-232");
    const int16_t code = gpib ? -2 : -3;
    const int16_t timedOut = gpib ? LINK_ERR_GPIB_BASE + GPIB_ERR_TIMEOUT : LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT;
    ASSERT_EQ(Open(interface), 0);
    char line[16];

    // A read runs its time-out out: the action's later waits are short,
    // also when a longer time-out is asked for in it.
    planned["read"] = {{code, timedOut}};
    EXPECT_EQ(LinkReadLine(line, 14, CR_TERMINATOR), code);
    EXPECT_FALSE(LinkLineGone());
    EXPECT_EQ(LinkWrite("A\r\n", 3), 0);
    LinkSetTimeout(1);
    EXPECT_EQ(asked, (Calls{"read", "time-out 1 s or code 11", "write A\r\n", "time-out 1 s or code 11"}));
    // The next action waits as long as was asked.
    NextAction();
    asked.clear();
    EXPECT_EQ(LinkWrite("B\r\n", 3), 0);
    EXPECT_EQ(asked, (Calls{"time-out 30 s or code 14", "write B\r\n"}));

    // A write that fails, here held back until its time-out: the line is
    // gone for the rest of the action.  Nothing more reaches it, and every
    // wait fails at once as the write did.
    asked.clear();
    planned["write"] = {{code, timedOut}};
    EXPECT_EQ(LinkWrite("C\r\n", 3), code);
    EXPECT_TRUE(LinkLineGone());
    const double before = ClockSeconds();
    EXPECT_EQ(LinkWrite("D\r\n", 3), code);
    EXPECT_EQ(linkError, timedOut);
    EXPECT_EQ(LinkReadLine(line, 14, CR_TERMINATOR), code);
    EXPECT_EQ(linkError, timedOut);
    EXPECT_EQ(LinkTrigger(), gpib ? 0 : code);
    EXPECT_EQ(LinkStatus(), code);
    EXPECT_EQ(linkError, gpib ? timedOut : code);  // on RS-232 the status keeps its code
    EXPECT_EQ(SendCommand(COMMAND_LD0, 1), code);
    EXPECT_EQ(ClockSeconds(), before) << "not even the GPIB status pause";
    EXPECT_EQ(asked, Calls{"write C\r\n"});
    // The next action tries the line again.
    NextAction();
    asked.clear();
    EXPECT_EQ(LinkWrite("E\r\n", 3), 0);
    EXPECT_EQ(asked, Calls{"write E\r\n"});

    // So does a new link within the same action.
    planned["write"] = {{code, LINK_ERR_SERIAL_BASE + SERIAL_ERR_HANGUP}};
    EXPECT_EQ(LinkWrite("F\r\n", 3), code);
    ASSERT_EQ(Open(interface), 0);
    EXPECT_EQ(LinkWrite("G\r\n", 3), 0);
    EXPECT_EQ(asked, Calls{"write G\r\n"});

    // A refusal by the recorder is an answer: the closing command goes out.
    ASSERT_EQ(Open(interface), 0);
    EXPECT_EQ(SendCommand(COMMAND_LD0, 1), 0);
    EXPECT_EQ(asked, Joined({StatusRead(gpib), {"write ;LD0\r\n"}, StatusRead(gpib)}));
    LinkClose();
  }
  qmlink::UseTransport(nullptr);
}

}  // namespace
