// The link's failures in words: the table's texts for each kind of cause,
// and what the link notes of the failures it meets (the time-out of the
// wait, the command the recorder refused, the opening), on the in-process
// recorder; a message of the link carries the cause beside it.
#include "link/link_cause.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/comm_config.h"
#include "link/endpoints.h"
#include "link/gpib.h"
#include "link/recorder_commands.h"
#include "link/recorder_link.h"
#include "link/serial_port.h"
#include "tests/support/in_process_recorder.h"
#include "tests/support/silent_backend.h"

namespace {

using qmtest::InProcessRecorder;

// Bases added to an error number to form a cause. S is 300, as the row S + 99 reads "link error
// 399"; causes such as STATUS_COMMAND_ERROR and WR_REFUSED are passed without a base.
constexpr int16_t S = LINK_ERR_SERIAL_BASE;
constexpr int16_t G = LINK_ERR_GPIB_BASE;

// Port 2, address 4 and 9600 baud are fixed here, so the expected texts below depend on them. The
// defaults give an RS-232 failure on an open link after a 2 s wait; text stays unset, leaving the
// wording to the cause.
qmlink::LinkFailure Failure(int16_t cause, bool gpib = false, bool opening = false, double seconds = 2,
                            std::string command = "") {
  qmlink::LinkFailure f;
  f.cause = cause;
  f.interface = gpib ? INTERFACE_GPIB : INTERFACE_RS232;
  f.port = 2;
  f.gpibAddress = 4;
  f.baud = 9600;
  f.opening = opening;
  f.seconds = seconds;
  f.command = std::move(command);
  return f;
}

// The same cause can read differently by its other fields: a GPIB time-out names the adapter while
// opening and the recorder at its address afterwards. A long command is cut: of the 37 characters
// of the WR2 row the first 30 are kept, followed by "...".
TEST(LinkCause, EachCauseHasItsWords) {
  struct Case {
    qmlink::LinkFailure failure;
    const char* text;
  } cases[] = {
      {Failure(S + SERIAL_ERR_TIMEOUT), "COM2: no answer within 2 s"},
      {Failure(S + SERIAL_ERR_TIMEOUT, false, false, 30), "COM2: no answer within 30 s"},
      {Failure(S + SERIAL_ERR_IN_USE, false, true), "COM2 is in use by another program"},
      {Failure(S + SERIAL_ERR_HANGUP), "COM2: the line was hung up"},
      {Failure(S + SERIAL_ERR_BAUD, false, true), "COM2 does not take 9600 baud"},
      {Failure(G + GPIB_ERR_TIMEOUT, true, true, 3), "GPIB0: the adapter did not answer within 3 s"},
      {Failure(G + GPIB_ERR_TIMEOUT, true, false, 1), "GPIB0: the recorder at address 4 did not answer within 1 s"},
      {Failure(G + GPIB_ERR_ADAPTER, true), "GPIB0: the adapter answered something that is no reply"},
      {Failure(G + GPIB_ERR_SYSTEM, true), "GPIB0: the adapter's line failed"},
      {Failure(STATUS_COMMAND_ERROR, false, false, 2, "LD1,10"), "the recorder refused the command LD1,10"},
      {Failure(STATUS_COMMAND_ERROR), "the recorder refused the command"},
      {Failure(WR_REFUSED, false, false, 2, "WR2,DATA01,INTVL,0.5K,  0,I01,OFF,OFF"),
       "the recorder refused the command WR2,DATA01,INTVL,0.5K,  0,I01,..."},
      {Failure(CARD_ERR_REPLY), "the recorder answered the card request with an error (#)"},
      {Failure(-1, false, true), "COM2 is no serial port: the ports are COM1 to COM8"},
      {Failure(S + 99), "COM2: link error 399"},
      {Failure(0), ""},
  };
  for (const Case& c : cases) {
    // Every row fails at the same EXPECT_EQ, so the expected text is added to tell which one it
    // was.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LinkCauseText(c.failure), c.text);
  }
  // Cause 0 gives an empty text in the table above, so whatever comes back here can only be the
  // failure's own text.
  qmlink::LinkFailure told = Failure(0);
  told.text = "the listing went on past 2000 lines without EN";
  EXPECT_EQ(LinkCauseText(told), told.text);
}

// Failure() carries no endpoint, so the host and port in these texts come from the mapping made
// here.
TEST(LinkCause, APortOverTheNetworkIsNamedWithItsEndpoint) {
  std::string error;
  ASSERT_TRUE(qmlink::MapPortToEndpoint("COM2=bench7:4001", error)) << error;
  ASSERT_TRUE(qmlink::MapPortToEndpoint("GPIB0=10.0.0.12:1234", error)) << error;
  struct Case {
    qmlink::LinkFailure failure;
    const char* text;
  } cases[] = {
      {Failure(S + SERIAL_ERR_TIMEOUT), "COM2 (bench7:4001): no answer within 2 s"},
      {Failure(S + SERIAL_ERR_REFUSED, false, true), "COM2: bench7:4001 refused the connection or cannot be reached"},
      {Failure(S + SERIAL_ERR_HOST_UNKNOWN, false, true), "COM2: the host bench7 is unknown"},
      {Failure(S + SERIAL_ERR_HANGUP), "COM2: the connection to bench7:4001 was lost"},
      {Failure(G + GPIB_ERR_SYSTEM, true), "GPIB0: the connection to 10.0.0.12:1234 failed"},
      {Failure(G + GPIB_ERR_TIMEOUT, true, false, 3),
       "GPIB0 (10.0.0.12:1234): the recorder at address 4 did not answer within 3 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LinkCauseText(c.failure), c.text);
  }
  // The mapping outlives the calls that made it; left in place, it would change the plain "COM2:
  // ..." texts other tests expect.
  qmlink::ClearPortEndpoints();
}

class LinkCauseOnTheRecorder : public ::testing::Test {
 protected:
  void SetUp() override { backend_.virtualClock = true; }
  // Also runs when an ASSERT leaves the test early, and before backend_ is destroyed.
  void TearDown() override { LinkClose(); }
  qmtest::SilentBackend backend_;
};

// Each block destroys its recorder before the next one is made, but commConfig and backend_ carry
// over from block to block.
TEST_F(LinkCauseOnTheRecorder, TheLinkNotesWhatFailedAndHowLongItWaited) {
  commConfig = CommConfigDefaults();  // RS-232 on COM2
  {
    // A silent recorder: the opening's message says so beside it.
    InProcessRecorder recorder({"--mute"});
    EXPECT_EQ(RecorderConnect(), 1);
    // Both lists are compared whole, so exactly one message and one note are allowed; this works
    // because it is the fixture's first failure.
    EXPECT_EQ(backend_.messages, std::vector<std::string>{"Error in communicating with recorder"});
    EXPECT_EQ(backend_.notes, std::vector<std::string>{"COM2: no answer within 2 s"});
  }
  {
    // The long time-out is the one told; after it the action waits 1 s.
    InProcessRecorder recorder({"--answer-lines", "1"});
    // The single answer line is used up by the opening's status probe, so both reads below time
    // out.
    ASSERT_EQ(RecorderConnect(), 0);
    // The 1 selects the long time-out and is no number of seconds: the first read reports 30 s.
    LinkSetTimeout(1);
    char line[16];
    EXPECT_NE(LinkReadLine(line, 14, CR_TERMINATOR), 0);
    EXPECT_EQ(LinkCauseText(), "COM2: no answer within 30 s");
    EXPECT_NE(LinkReadLine(line, 14, CR_TERMINATOR), 0);
    EXPECT_EQ(LinkCauseText(), "COM2: no answer within 1 s");
    LinkClose();
  }
  {
    // A refusal names the command, and is forgotten once a later one is taken.
    InProcessRecorder recorder({"--reject", "LD1,31"});
    ASSERT_EQ(RecorderConnect(), 0);
    EXPECT_EQ(SendCommand(COMMAND_LD1, 31), STATUS_COMMAND_ERROR);
    EXPECT_EQ(LinkCauseText(), "the recorder refused the command LD1,31");
    EXPECT_EQ(SendCommand(COMMAND_LD1, 30), 0);
    EXPECT_EQ(LinkCauseText(), "");
    // A new opening starts with nothing known.
    EXPECT_EQ(SendCommand(COMMAND_LD1, 31), STATUS_COMMAND_ERROR);
    // The refusal just before is needed, since the accepted LD1,30 had already emptied the cause.
    // The link is still open here, so it is this opening that clears it.
    ASSERT_EQ(RecorderConnect(), 0);
    EXPECT_EQ(LinkCauseText(), "");
    LinkClose();
  }
  {
    // On GPIB, the adapter's silence at the opening.
    commConfig.interface = INTERFACE_GPIB;
    InProcessRecorder recorder({"--gpib", "--mute"});
    EXPECT_EQ(RecorderConnect(), 1);
    EXPECT_EQ(LinkCauseText(), "GPIB0: the adapter did not answer within 3 s");
  }
  {
    // A line that hangs up after the opening.
    commConfig.interface = INTERFACE_RS232;
    // The one line allowed is the reply to the opening's probe: connecting succeeds and the next
    // command meets the hang-up.
    InProcessRecorder recorder({"--hangup-after", "1"});
    ASSERT_EQ(RecorderConnect(), 0);
    EXPECT_NE(SendCommand(COMMAND_LD0, 1), 0);
    EXPECT_EQ(LinkCauseText(), "COM2: the line was hung up");
  }
}

}  // namespace
