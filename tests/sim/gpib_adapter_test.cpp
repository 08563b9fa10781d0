// The '++' GPIB adapter in front of the recorder, and the output pacing.
#include "sim/gpib_adapter.h"

#include <gtest/gtest.h>

#include "sim/pacer.h"

namespace {

// Drives the GPIB adapter and the pacer directly, in one process and with no real port. Each
// adapter test feeds bytes in as the program would send them and compares two results: the
// adapter's output and the commands the recorder logged. Address, auto-read and end-of-string mode
// stay set from one Send to the next, so a test sets them up first and later sends rely on them.
// The pacer test passes its own clock times, so it needs no waiting.
struct Bus {
  Bus() : recorder(Config()), adapter(recorder, 1) {}
  static sim::RecorderConfig Config() {
    sim::RecorderConfig c;
    c.channels = 10;
    return c;
  }
  std::string Send(std::string_view bytes) {
    adapter.Feed(bytes);
    return adapter.TakeOutput();
  }
  // Declared before the adapter, because members are initialised in declaration order and the
  // adapter is constructed on this recorder.
  sim::Recorder recorder;
  sim::GpibAdapter adapter;
};

// What the program's GPIB layer sends for a write: every CR, LF, ESC and
// '+' escaped, then an unescaped LF.
std::string Data(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // "TS1\r\n" becomes TS1 ESC CR ESC LF, and the closing bare LF then ends the message. Without
    // the escapes the first LF would end it too early.
    if (c == '\r' || c == '\n' || c == '\x1b' || c == '+') out += '\x1b';
    out += c;
  }
  return out + "\n";
}

TEST(GpibAdapter, ReachesTheRecorderOnlyAtItsAddress) {
  Bus bus;
  EXPECT_EQ(bus.Send("++addr\n"), "0\r\n");
  EXPECT_EQ(bus.Send("++spoll\n"), "") << "no device at address 0";
  bus.Send("++eos 3\n" + Data("LD1,45\r\n"));
  EXPECT_TRUE(bus.recorder.TakeLog().empty()) << "not addressed, nothing reaches the recorder";
  // The first poll returns the 2 that LD1,45 left behind and clears it, so the second returns 0.
  EXPECT_EQ(bus.Send("++addr 1\n" + Data("LD1,45\r\n") + "++spoll\n++spoll\n"), "2\r\n0\r\n");
  EXPECT_EQ(bus.Send("++spoll 1\n"), "0\r\n");
  EXPECT_EQ(bus.Send("++spoll 5\n"), "");
}

TEST(GpibAdapter, ReadHandsOverOneLineOfTheRecordersOutputEach) {
  Bus bus;
  bus.Send("++addr 1\n++auto 0\n++eos 3\n");
  EXPECT_EQ(bus.Send(Data("TS1\r\n") + "++trg\n" + Data("LF01,10\r\n")), "")
      << "nothing comes without a read";
  EXPECT_EQ(bus.Send("++read eoi\n"), "SC20\r\n");
  // With or without an argument, a read takes one line, and it goes on where the read before it
  // stopped.
  EXPECT_EQ(bus.Send("++read 10\n++read\n"), "SE120,00:10\r\nSSTREND,PRINT,AUTO\r\n");
  EXPECT_EQ(bus.recorder.TakeLog(),
            (std::vector<std::string>{"TS1", "TRIGGER", "LF01,10"}));
  bus.Send("++clr\n");
  EXPECT_EQ(bus.Send("++read eoi\n"), "") << "a device clear empties the output";
}

TEST(GpibAdapter, EndOfStringModeEndsUnterminatedData) {
  // With ++eos 0 (CR LF appended) plain lines are whole commands; with eos 3
  // end-or-identify alone ends them.
  for (const char* eos : {"++eos 0\n", "++eos 3\n"}) {
    Bus bus;
    bus.Send(std::string("++addr 1\n") + eos + "LD1,45\n++spoll\n");
    // The first poll's answer went out with the Send above, whose result is dropped; this poll
    // sees the status already cleared.
    EXPECT_EQ(bus.Send("++spoll\n"), "0\r\n") << eos;
    EXPECT_EQ(bus.recorder.TakeLog(), (std::vector<std::string>{"LD1,45", "STATUS", "STATUS"}));
  }
}

TEST(GpibAdapter, AutoReadAnswersAfterEachMessage) {
  Bus bus;
  EXPECT_EQ(bus.Send("++addr 1\n++auto 1\n++auto\n"), "1\r\n");
  // Three messages go in but one line comes out: the first two have no answer to read, and the
  // third gets a single read of its reply.
  EXPECT_EQ(bus.Send(Data(";TS0\r\n") + "++trg\n" + Data("FM0,01,01\r\n")), "DATE26/01/01\r\n");
}

TEST(GpibAdapter, EscapedPlusesAreDataNotAdapterCommands) {
  Bus bus;
  // Data puts an ESC before both pluses, so the text goes to the recorder as a command. The bare
  // ++ver further down is answered by the adapter itself.
  bus.Send("++addr 1\n++eos 3\n" + Data("++ver\r\n") + "++spoll\n");
  EXPECT_EQ(bus.recorder.TakeLog(), (std::vector<std::string>{"++ver", "STATUS"}));
  EXPECT_EQ(bus.Send("++ver\n"), "recorder-sim GPIB adapter 1.0\r\n");
}

TEST(GpibAdapter, GarbledAndMuteStatus) {
  sim::RecorderConfig c = Bus::Config();
  c.faults.garbleStatus = true;
  sim::Recorder r(c);
  sim::GpibAdapter a(r, 1);
  a.Feed("++addr 1\n++spoll\n");
  EXPECT_EQ(a.TakeOutput(), "?0\r\n");
  // Clears the garbling, so that the second recorder has the mute fault alone.
  c.faults = {};
  c.faults.mute = true;
  sim::Recorder m(c);
  sim::GpibAdapter b(m, 1);
  b.Feed("++addr 1\n++spoll\n");
  EXPECT_EQ(b.TakeOutput(), "");
}

TEST(Pacer, HandsBytesOverAtTheirWireTime) {
  sim::Pacer p(9600);  // 960 bytes a second
  EXPECT_EQ(p.Allowance(100.0, 1108), 0u) << "the first byte needs its own wire time";
  EXPECT_EQ(p.Allowance(100.0 + 0.5 / 960, 1108), 0u);
  EXPECT_EQ(p.Allowance(100.0 + 1.0 / 960, 1108), 1u);
  // The arguments are the bytes just sent and the bytes still waiting: 1 of 1108 leaves 1107.
  p.Sent(1, 1107);
  // A late wake-up catches up, so the burst keeps its rate.
  EXPECT_EQ(p.Allowance(100.0 + 101.0 / 960, 1107), 100u);
  p.Sent(100, 1007);
  // 1108 byte times have passed and 101 bytes are out, which leaves 1007.
  EXPECT_EQ(p.Allowance(100.0 + 1108.0 / 960, 1007), 1007u);
  p.Sent(1007, 0);
  // After an idle pause the next burst starts afresh.
  EXPECT_EQ(p.Allowance(200.0, 10), 0u);
  // Counted from the new start at 200.0. Time saved up over the pause would have let all 10 bytes
  // go at once in the call before.
  EXPECT_EQ(p.Allowance(200.0 + 10.0 / 960, 10), 10u);
  EXPECT_DOUBLE_EQ(p.NextDue(), 200.0 + 1.0 / 960);
  sim::Pacer unpaced(0);
  EXPECT_EQ(unpaced.Allowance(0, 5000), 5000u);
}

}  // namespace
