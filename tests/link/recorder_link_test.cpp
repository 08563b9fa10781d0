// The recorder link over RS-232 and GPIB against a scripted far end on a pty:
// opening with its checks and clean-up, the status exchange, reading lines,
// and that exactly the ports the link should hold are held.
#include "link/recorder_link.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/comm_config.h"
#include "link/gpib.h"
#include "link/link_cause.h"
#include "link/serial_port.h"
#include "tests/link/line_rules.h"
#include "tests/link/pty_peer.h"
#include "tests/support/silent_backend.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string STATUS_REQUEST = ";\x1bS";

// Whether some program holds the line at path for itself.
bool Held(const std::string& path) {
  qmlink::Line probe;
  return probe.Open(path, 9600, 0, 8, 1) == SERIAL_ERR_IN_USE;
}

int16_t OpenSerial(int16_t port = 2) { return LinkOpen(0, port, 9600, 8, 0, 1, 1, 0x2F8, 3); }
int16_t OpenGpib(int16_t address = 1) { return LinkOpen(1, 0, 9600, 8, 0, 1, address, 0, 0); }

class LinkTest : public ::testing::Test {
 protected:
  // The GPIB status pause is asked of the toolkit clock, which passes it at
  // once; the lines' time-outs run on the real clock.
  void SetUp() override { backend_.virtualClock = true; }
  void TearDown() override { LinkClose(); }
  qmtest::WorkDir dir_;
  qmtest::SilentBackend backend_;
};

TEST_F(LinkTest, PortOutsideRangeIsRefusedBeforeAnythingOpens) {
  PtyPeer com("COM2");
  PtyPeer gpib("GPIB0");
  for (int16_t interface : {0, 1}) {
    for (int16_t port : {9, -1}) {
      SCOPED_TRACE(testing::Message() << "interface " << interface << " port " << port);
      EXPECT_EQ(LinkOpen(interface, port, 9600, 8, 0, 1, 1, 0, 0), -1);
      EXPECT_EQ(linkError, -1);
      EXPECT_EQ(recorderLink.handle, -1);
      EXPECT_FALSE(Held(com.SlaveName()));
      EXPECT_FALSE(Held(gpib.SlaveName()));
    }
  }
  EXPECT_EQ(com.Received(), "");
  EXPECT_EQ(gpib.Received(), "");
}

TEST_F(LinkTest, SerialOpenAppliesLineSettingsAndProbesStatus) {
  PtyPeer com("COM2");
  com.On(STATUS_REQUEST, "ER0\r\n");
  ASSERT_EQ(LinkOpen(0, 2, 4800, 8, 0, 2, 7, 0x2F8, 3), 0);
  EXPECT_EQ(linkError, 0);
  EXPECT_EQ(recorderLink.handle, 2);
  EXPECT_EQ(recorderLink.transport, 0);
  EXPECT_EQ(recorderLink.gpibAddress, 7);
  EXPECT_EQ(com.Received(), STATUS_REQUEST);
  EXPECT_TRUE(Held(com.SlaveName()));

  termios tio{};
  int fd = open(com.SlaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&tio), speed_t{B4800});
  EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
  EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});

  LinkClose();
  EXPECT_EQ(recorderLink.handle, -1);
  EXPECT_FALSE(Held(com.SlaveName()));
}

TEST_F(LinkTest, SerialStatusReplies) {
  struct Case {
    const char* reply;
    int16_t status;
  };
  // Anything but "ER" and a number counts as status 0, and so does a number
  // that is no status (negative, or past 16 bits); a reply longer than any
  // status is read to its end, so the next one is read whole.
  const Case cases[] = {
      {"ER0\r\n", 0},      {"ER2\r\n", 2},     {"ER18\r\n", 18},           {"XR5\r\n", 0},
      {"ER\r\n", 0},       {"\r\n", 0},        {"#?\r\n", 0},              {"ER-5\r\n", 0},
      {"ER70000\r\n", 0},  {"ER2XXXXXXXXXXXXXXXXXXXX\r\n", 2}, {"ER4\r\n", 4},
  };
  PtyPeer com("COM2");
  com.On(STATUS_REQUEST, "ER0\r\n");
  ASSERT_EQ(OpenSerial(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    com.On(STATUS_REQUEST, c.reply);
    EXPECT_EQ(LinkStatus(), c.status);
    EXPECT_EQ(linkError, 0);
  }
}

TEST_F(LinkTest, SilentRecorderLeavesNoPortOpen) {
  PtyPeer com("COM2");
  EXPECT_EQ(OpenSerial(), -3);
  EXPECT_EQ(linkError, LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT);
  EXPECT_EQ(recorderLink.handle, -1);
  EXPECT_FALSE(Held(com.SlaveName()));
  EXPECT_EQ(com.Received(), STATUS_REQUEST);

  PtyPeer gpib("GPIB0");
  EXPECT_EQ(OpenGpib(), -2);
  EXPECT_EQ(linkError, LINK_ERR_GPIB_BASE + GPIB_ERR_TIMEOUT);
  EXPECT_EQ(recorderLink.handle, -1);
  EXPECT_FALSE(Held(gpib.SlaveName()));
}

TEST_F(LinkTest, MissingPortFailsToOpen) {
  ASSERT_EQ(symlink("no-such-device", "COM3"), 0);
  EXPECT_EQ(OpenSerial(3), -2);
  EXPECT_EQ(linkError, LINK_ERR_SERIAL_BASE + SERIAL_ERR_NO_DEVICE);
  EXPECT_EQ(recorderLink.handle, -1);
  // No GPIB adapter: the driver's error bit, with its system error.
  ASSERT_EQ(symlink("no-such-adapter", "GPIB0"), 0);
  EXPECT_EQ(OpenGpib(), -2);
  EXPECT_EQ(linkError, LINK_ERR_GPIB_BASE + GPIB_ERR_SYSTEM);
  EXPECT_EQ(recorderLink.handle, -1);
}

TEST_F(LinkTest, SerialLinesLoseTheLineFeedOfTheLineBefore) {
  PtyPeer com("COM2");
  com.On(STATUS_REQUEST, "ER0\r\n");
  ASSERT_EQ(OpenSerial(), 0);
  ExpectLinesLoseTheLineFeedBefore(com);
  char line[16];
  // Nothing more comes: a time-out, and the buffer holds the empty string.
  LinkSetTimeout(0);
  ASSERT_EQ(SerialSetTimeout(2, 0.05), SERIAL_OK);
  EXPECT_EQ(LinkReadLine(line, 14, 13), -3);
  EXPECT_EQ(linkError, LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT);
  EXPECT_STREQ(line, "");
}

TEST_F(LinkTest, DroppedInputLeavesTheNextReadToItsOwnReply) {
  // RS-232: the rest of a reply, whether the port has taken it in already
  // or it still waits in the kernel, is gone; what comes after is read.
  {
    PtyPeer com("COM2");
    com.On(STATUS_REQUEST, "ER0\r\n");
    ASSERT_EQ(OpenSerial(), 0);
    com.On("old", "ABC\r\nLATE\r\n");
    ASSERT_EQ(LinkWrite("old", 3), 0);
    char line[16];
    ASSERT_EQ(LinkReadLine(line, 14, 13), 0);
    EXPECT_STREQ(line, "ABC");
    com.On("more", "LATER\r\n");
    ASSERT_EQ(LinkWrite("more", 4), 0);
    for (int i = 0; i < 500 && LinkInputCount() < 14; ++i) usleep(1000);
    ASSERT_EQ(LinkInputCount(), 14);  // "\nLATE\r\n" and "LATER\r\n"
    LinkDropInput();
    EXPECT_EQ(linkError, 0);
    EXPECT_EQ(LinkInputCount(), 0);
    com.On("new", "OWN\r\n");
    ASSERT_EQ(LinkWrite("new", 3), 0);
    ASSERT_EQ(LinkReadLine(line, 14, 13), 0);
    EXPECT_STREQ(line, "OWN");
    LinkClose();
  }
  // GPIB: the rest of a line the last read left, and bytes on the adapter's
  // line after it, are gone; the next read asks the device again.
  PtyPeer gpib("GPIB0");
  gpib.On("++spoll\n", "0\r\n");
  gpib.On("++spoll\n", "0\r\n");
  ASSERT_EQ(OpenGpib(), 0);
  gpib.On("++read 10\n", "ABCDEF\r\nSTRAY\r\n");
  char line[16];
  ASSERT_EQ(LinkReadLine(line, 3, 13), 0);
  EXPECT_STREQ(line, "ABC");
  LinkDropInput();
  EXPECT_EQ(linkError, 0);
  gpib.On("++read 10\n", "OWN\r\n");
  ASSERT_EQ(LinkReadLine(line, 14, 13), 0);
  EXPECT_STREQ(line, "OWN");
  // A closed link has nothing to drop.
  LinkClose();
  LinkDropInput();
  EXPECT_EQ(linkError, 0);
}

TEST_F(LinkTest, TriggerAndWriteGoOutAsGiven) {
  PtyPeer com("COM2");
  com.On(STATUS_REQUEST, "ER0\r\n");
  ASSERT_EQ(OpenSerial(), 0);
  EXPECT_EQ(LinkTrigger(), 0);
  EXPECT_EQ(LinkWrite("FM0,01,30\r\n", 11), 0);
  EXPECT_EQ(com.ReceivedAtLeast(16), STATUS_REQUEST + "\x1bTFM0,01,30\r\n");
}

TEST_F(LinkTest, GpibOpenAndReadLines) {
  PtyPeer gpib("GPIB0");
  gpib.On("++spoll\n", "0\r\n");   // the poll of opening
  gpib.On("++spoll\n", "64\r\n");  // the status probe
  ASSERT_EQ(OpenGpib(5), 0);
  EXPECT_EQ(recorderLink.transport, 1);
  EXPECT_TRUE(Held(gpib.SlaveName()));
  EXPECT_EQ(LinkInputCount(), 0);  // GPIB has no input queue to count
  EXPECT_NE(gpib.Received().find("++addr 5\n"), std::string::npos);

  // CR LF is removed; a line ending in LF alone keeps its LF.
  struct Case {
    const char* reply;
    const char* line;
  };
  const Case cases[] = {{"ER0\r\n", "ER0"}, {"AB\n", "AB\n"}, {"\r\n", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    gpib.On("++read 10\n", c.reply);
    char line[16];
    ASSERT_EQ(LinkReadLine(line, 14, 13), 0);
    EXPECT_STREQ(line, c.line);
  }
  // A line longer than the read comes in pieces, and only a real CR LF end
  // goes: a CR one byte before a piece's end stays, and so does that byte.
  gpib.On("++read 10\n", "ABCDEFGHIJKL\rXYZ\r\n");
  char piece[16];
  ASSERT_EQ(LinkReadLine(piece, 14, 13), 0);
  EXPECT_EQ(std::string(piece, static_cast<size_t>(LinkLineLength())), "ABCDEFGHIJKL\rX");
  ASSERT_EQ(LinkReadLine(piece, 14, 13), 0);
  EXPECT_STREQ(piece, "YZ");
  // The line end does not count against the length, as on RS-232: a line
  // of the full length whose CR is the read's last byte comes whole; one
  // character more and it comes in pieces, its end an empty piece; a CR
  // that is the line's own stays.
  struct Pieces {
    const char* reply;
    std::vector<std::string> pieces;
  };
  const Pieces long_lines[] = {
      {"ABCDEFGHIJKLM\r\n", {"ABCDEFGHIJKLM"}},
      {"ABCDEFGHIJKLMN\r\n", {"ABCDEFGHIJKLMN", ""}},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n", {"ABCDEFGHIJKLMN", "OPQRSTUVWXYZ"}},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1\r\n", {"ABCDEFGHIJKLMN", "OPQRSTUVWXYZ1"}},
      {"ABCDEFGHIJKLM\rXY\r\n", {"ABCDEFGHIJKLM\r", "XY"}},
      {"ABCDEFGHIJKLM\r\r\n", {"ABCDEFGHIJKLM\r", ""}},
  };
  for (const Pieces& c : long_lines) {
    SCOPED_TRACE(c.reply);
    gpib.On("++read 10\n", c.reply);
    std::vector<std::string> got;
    for (size_t k = 0; k < c.pieces.size(); ++k) {
      char line[16];
      ASSERT_EQ(LinkReadLine(line, 14, 13), 0);
      got.emplace_back(line, static_cast<size_t>(LinkLineLength()));
    }
    EXPECT_EQ(got, c.pieces);
    // Nothing of the line is left for the next read.
    gpib.On("++read 10\n", "NEXT\r\n");
    char next[16];
    ASSERT_EQ(LinkReadLine(next, 14, 13), 0);
    EXPECT_STREQ(next, "NEXT");
  }

  // Status: the polled byte AND 0x1F, after a pause of one second (as at
  // the probe of opening).
  gpib.On("++spoll\n", "71\r\n");
  backend_.sleeps.clear();
  EXPECT_EQ(LinkStatus(), 7);
  EXPECT_EQ(backend_.sleeps, std::vector<double>{1.0});
  // A poll nobody answers is a link failure, not a content recorder.
  LinkSetTimeout(0);
  GpibSetTimeout(recorderLink.handle, 10);  // 0.3 s keeps the test short
  EXPECT_EQ(LinkStatus(), -2);
  EXPECT_EQ(linkError, LINK_ERR_GPIB_BASE + GPIB_ERR_TIMEOUT);
}

TEST_F(LinkTest, GpibWritesAreEscapedForTheAdapter) {
  PtyPeer gpib("GPIB0");
  gpib.On("++spoll\n", "0\r\n");
  gpib.On("++spoll\n", "0\r\n");
  ASSERT_EQ(OpenGpib(), 0);
  EXPECT_EQ(LinkWrite(";CMC05=+1.5\r\n", 13), 0);
  EXPECT_EQ(LinkTrigger(), 0);
  std::string got = gpib.ReceivedUntil("++trg\n");
  EXPECT_NE(got.find(";CMC05=\x1b+1.5\x1b\r\x1b\n\n++trg\n"), std::string::npos) << got;
}

TEST_F(LinkTest, OpeningAgainHoldsExactlyOnePort) {
  PtyPeer com("COM2");
  PtyPeer gpib("GPIB0");
  com.On(STATUS_REQUEST, "ER0\r\n");
  com.On(STATUS_REQUEST, "ER0\r\n");
  ASSERT_EQ(OpenSerial(), 0);
  ASSERT_EQ(OpenSerial(), 0);  // the first link is closed, then the port opened again
  EXPECT_TRUE(Held(com.SlaveName()));

  gpib.On("++spoll\n", "0\r\n");
  gpib.On("++spoll\n", "0\r\n");
  ASSERT_EQ(OpenGpib(), 0);
  EXPECT_FALSE(Held(com.SlaveName()));
  EXPECT_TRUE(Held(gpib.SlaveName()));

  LinkClose();
  EXPECT_FALSE(Held(gpib.SlaveName()));
  EXPECT_EQ(recorderLink.handle, -1);
  // Closing a closed link only clears the error number.
  linkError = 5;
  LinkClose();
  EXPECT_EQ(linkError, 0);
  EXPECT_EQ(recorderLink.handle, -1);
}

TEST_F(LinkTest, HangUpAfterOpening) {
  {
    PtyPeer com("COM2");
    com.On(STATUS_REQUEST, "ER0\r\n");
    ASSERT_EQ(OpenSerial(), 0);
  }
  EXPECT_EQ(LinkWrite("x", 1), -3);
  EXPECT_EQ(linkError, LINK_ERR_SERIAL_BASE + SERIAL_ERR_HANGUP);
  EXPECT_EQ(LinkStatus(), -3);
  EXPECT_EQ(linkError, -3);
}

TEST_F(LinkTest, RecorderConnectUsesTheConfigurationAndTellsTheOperator) {
  commConfig = CommConfigDefaults();  // RS-232, port 2, 9600 8N1
  {
    PtyPeer com("COM2");
    com.On(STATUS_REQUEST, "ER0\r\n");
    EXPECT_EQ(RecorderConnect(), 0);
    EXPECT_EQ(recorderLink.handle, 2);
    EXPECT_TRUE(backend_.messages.empty());
    LinkClose();
  }
  commConfig.port = 1;
  ASSERT_EQ(symlink("no-such-device", "COM1"), 0);
  EXPECT_EQ(RecorderConnect(), 1);
  ASSERT_EQ(backend_.messages.size(), 1u);
  EXPECT_EQ(backend_.messages[0], "Error in communicating with recorder");
  EXPECT_EQ(recorderLink.handle, -1);
}

TEST(RangeCheck, SetsTheCodeOnlyWhenOutside) {
  struct Case {
    int32_t value;
    int16_t result;
  };
  const Case cases[] = {{0, -1}, {1, 0}, {30, 0}, {31, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    linkError = 77;
    EXPECT_EQ(RangeCheck(c.value, 30, 1, -1), c.result);
    EXPECT_EQ(linkError, c.result == 0 ? 77 : -1);
  }
}

}  // namespace
