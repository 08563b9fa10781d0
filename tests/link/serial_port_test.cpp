// The serial-port service on a pseudo-terminal pair opened by the test: the
// line settings it applies (read back from the device), exclusive use, reads,
// writes and time-outs, and the system-call faults it must ride out.
#include "link/serial_port.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

// A pty pair whose slave is reachable as COM<port> in a fresh directory.
class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    // The service opens the slave by name; the test keeps its own slave
    // descriptor closed so that only the service holds the line.
    close(slave_);
    slave_ = -1;
    slaveName_ = name;
    ASSERT_EQ(symlink(slaveName_.c_str(), (dir_.Path() + "/COM3").c_str()), 0);
  }
  void TearDown() override {
    SerialClose(3);
    if (master_ >= 0) close(master_);
  }

  int16_t Open(int32_t baud = 9600, int16_t parity = 0, int16_t data = 8, int16_t stop = 1) {
    return SerialOpen(3, baud, parity, data, stop, 10240, 1024, 0x3E8, 3);
  }

  // Settings of the line as the device holds them.
  termios Settings() {
    termios tio{};
    int fd = open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(tcgetattr(fd, &tio), 0);
    close(fd);
    return tio;
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::string Received(size_t count) {
    std::string got;
    while (got.size() < count) {
      char c;
      ssize_t n = read(master_, &c, 1);
      if (n <= 0) break;
      got += c;
    }
    return got;
  }

  qmtest::WorkDir dir_;
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
};

// The settings last handed to the device, as the service asked for them.
termios applied{};
int RecordingSetAttributes(int fd, const termios* settings) {
  applied = *settings;
  return qmlink::RealSystemCalls().setAttributes(fd, settings);
}

TEST_F(PtyPort, AppliesLineSettings) {
  struct Case {
    int32_t baud;
    int16_t parity, data, stop;
    speed_t speed;
    tcflag_t size;
  };
  const Case cases[] = {
      {9600, 0, 8, 1, B9600, CS8},
      {300, 1, 7, 2, B300, CS7},
      {19200, 2, 7, 1, B19200, CS7},
      {110, 0, 8, 2, B110, CS8},
  };
  qmlink::SystemCalls recording = qmlink::RealSystemCalls();
  recording.setAttributes = RecordingSetAttributes;
  qmlink::SetSystemCalls(&recording);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    ASSERT_EQ(Open(c.baud, c.parity, c.data, c.stop), SERIAL_OK);
    // What the device holds.
    termios tio = Settings();
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ(cfgetispeed(&tio), c.speed);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.stop == 2);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);  // raw
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    // A pty always carries eight bits without parity, whatever it is told,
    // so the character size and parity are checked in what it was told.
    EXPECT_EQ(applied.c_cflag & CSIZE, c.size);
    EXPECT_EQ((applied.c_cflag & PARENB) != 0, c.parity != 0);
    EXPECT_EQ((applied.c_cflag & PARODD) != 0, c.parity == 1);
    EXPECT_EQ((applied.c_iflag & INPCK) != 0, c.parity != 0);
    EXPECT_EQ(cfgetospeed(&applied), c.speed);

    ASSERT_EQ(SerialSetHandshake(3, 1), SERIAL_OK);
    ASSERT_EQ(SerialSetXonXoff(3, 1), SERIAL_OK);
    tio = Settings();
    EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
    EXPECT_EQ(applied.c_cflag & CSIZE, c.size);  // switching handshakes keeps the framing
    ASSERT_EQ(SerialClose(3), SERIAL_OK);
  }
  qmlink::SetSystemCalls(nullptr);
}

TEST_F(PtyPort, RefusesWhatItCannotOpen) {
  struct Case {
    int16_t port;
    int32_t baud;
    int16_t parity, data, stop;
    int32_t inQueue;
    int16_t error;
  };
  const Case cases[] = {
      {3, 38400, 0, 8, 1, 10240, SERIAL_ERR_BAUD},  // a real rate, but not a standard one
      {3, 9601, 0, 8, 1, 10240, SERIAL_ERR_BAUD},
      {3, 9600, 3, 8, 1, 10240, SERIAL_ERR_FRAMING},
      {3, 9600, 0, 9, 1, 10240, SERIAL_ERR_FRAMING},
      {3, 9600, 0, 8, 3, 10240, SERIAL_ERR_FRAMING},
      {3, 9600, 0, 8, 1, 0, SERIAL_ERR_QUEUE},
      {0, 9600, 0, 8, 1, 10240, SERIAL_ERR_PORT},
      {9, 9600, 0, 8, 1, 10240, SERIAL_ERR_PORT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "port " << c.port << " baud " << c.baud);
    EXPECT_EQ(SerialOpen(c.port, c.baud, c.parity, c.data, c.stop, c.inQueue, 1024, 0, 0),
              c.error);
    EXPECT_EQ(SerialLastError(), c.error);
    EXPECT_EQ(SerialWrite(3, "x", 1), 0);
    EXPECT_EQ(SerialLastError(), SERIAL_ERR_NOT_OPEN);
  }
  // COM4 does not exist here, so port 4 is /dev/ttyS3, which is no pty of ours.
  EXPECT_EQ(qmlink::PortPath(4), "/dev/ttyS3");
  EXPECT_EQ(qmlink::PortPath(3), "COM3");
}

TEST_F(PtyPort, FileThatIsNoSerialLine) {
  ASSERT_EQ(unlink("COM3"), 0);
  int fd = open("COM3", O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(Open(), SERIAL_ERR_NOT_SERIAL);
  ASSERT_EQ(unlink("COM3"), 0);
  ASSERT_EQ(symlink("missing-device", "COM3"), 0);
  EXPECT_EQ(Open(), SERIAL_ERR_NO_DEVICE);
}

TEST_F(PtyPort, ExclusiveUse) {
  ASSERT_EQ(Open(), SERIAL_OK);
  EXPECT_EQ(Open(), SERIAL_ERR_ALREADY_OPEN);
  // Another holder of the same device (as a second program would be) is
  // refused, by the lock even where TIOCEXCL does not apply (root).
  qmlink::Line other;
  EXPECT_EQ(other.Open(slaveName_, 9600, 0, 8, 1), SERIAL_ERR_IN_USE);
  // A separate process sees the same.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    qmlink::Line line;
    _exit(line.Open(slaveName_, 9600, 0, 8, 1) == SERIAL_ERR_IN_USE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_EQ(SerialClose(3), SERIAL_OK);
  EXPECT_EQ(other.Open(slaveName_, 9600, 0, 8, 1), SERIAL_OK);
}

TEST_F(PtyPort, WritesAndReadsLines) {
  ASSERT_EQ(Open(), SERIAL_OK);
  EXPECT_EQ(SerialWrite(3, ";\x1bS", 3), 3);
  EXPECT_EQ(SerialLastError(), SERIAL_OK);
  EXPECT_EQ(Received(3), ";\x1bS");

  Send("ER0\r\nSECOND LINE\rrest");
  char buf[64] = {};
  // The terminator is taken from the line but not stored; the LF after it
  // stays queued for the next read.
  EXPECT_EQ(SerialReadUntil(3, buf, 9, '\r'), 3);
  EXPECT_EQ(std::string(buf, 3), "ER0");
  EXPECT_EQ(SerialInputCount(3), 17);
  EXPECT_EQ(SerialReadUntil(3, buf, 40, '\r'), 12);
  EXPECT_EQ(std::string(buf, 12), "\nSECOND LINE");
  // At most maxCount bytes are stored; the rest waits.
  EXPECT_EQ(SerialReadUntil(3, buf, 2, '\r'), 2);
  EXPECT_EQ(std::string(buf, 2), "re");
  EXPECT_EQ(SerialInputCount(3), 2);

  // What remains has no terminator: the read runs out of time, keeps what it
  // stored and says so.
  ASSERT_EQ(SerialSetTimeout(3, 0.05), SERIAL_OK);
  EXPECT_EQ(SerialReadUntil(3, buf, 40, '\r'), 2);
  EXPECT_EQ(SerialLastError(), SERIAL_ERR_TIMEOUT);
  EXPECT_EQ(SerialInputCount(3), 0);
}

TEST_F(PtyPort, HangUpIsAnError) {
  ASSERT_EQ(Open(), SERIAL_OK);
  close(master_);
  master_ = -1;
  char buf[8];
  EXPECT_EQ(SerialReadUntil(3, buf, 8, '\r'), 0);
  EXPECT_EQ(SerialLastError(), SERIAL_ERR_HANGUP);
  SerialWrite(3, "abc", 3);
  EXPECT_EQ(SerialLastError(), SERIAL_ERR_HANGUP);
}

// System-call faults: every other read, write and poll is interrupted, reads
// take at most three bytes and writes at most one.
int interruptions = 0;

bool Interrupt(bool& toggle) {
  toggle = !toggle;
  if (toggle) {
    ++interruptions;
    errno = EINTR;
  }
  return toggle;
}

ssize_t FaultyRead(int fd, void* buf, size_t n) {
  static bool toggle = false;
  if (Interrupt(toggle)) return -1;
  return qmlink::RealSystemCalls().read(fd, buf, n < 3 ? n : 3);
}
ssize_t FaultyWrite(int fd, const void* buf, size_t n) {
  static bool toggle = false;
  if (Interrupt(toggle)) return -1;
  return qmlink::RealSystemCalls().write(fd, buf, n > 0 ? 1 : 0);
}
int FaultyPoll(pollfd* fds, nfds_t n, int ms) {
  static bool toggle = false;
  if (Interrupt(toggle)) return -1;
  return qmlink::RealSystemCalls().poll(fds, n, ms);
}

TEST_F(PtyPort, RidesOutInterruptedCallsAndShortWrites) {
  qmlink::SystemCalls faulty = qmlink::RealSystemCalls();
  faulty.read = FaultyRead;
  faulty.write = FaultyWrite;
  faulty.poll = FaultyPoll;
  ASSERT_EQ(Open(), SERIAL_OK);
  qmlink::SetSystemCalls(&faulty);
  interruptions = 0;

  const std::string command = ";CMC05=1.5\r\n";
  EXPECT_EQ(SerialWrite(3, command.data(), static_cast<int32_t>(command.size())),
            static_cast<int32_t>(command.size()));
  EXPECT_EQ(SerialLastError(), SERIAL_OK);
  Send("ER2\r\n");
  char buf[16];
  EXPECT_EQ(SerialReadUntil(3, buf, 9, '\r'), 3);
  EXPECT_EQ(SerialLastError(), SERIAL_OK);
  qmlink::SetSystemCalls(nullptr);

  EXPECT_EQ(std::string(buf, 3), "ER2");
  EXPECT_EQ(Received(command.size()), command);
  EXPECT_GT(interruptions, 10);
}

}  // namespace
