// Serial-port service over termios, and its lines over TCP.  The only file
// of the program that uses the terminal-control interface of the system.
#include "link/serial_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace qmlink {
namespace {

// These wrappers give each system call a plain function whose address can stand in the table that
// Line calls through sys. Calls made directly, such as tcgetattr, ioctl, tcflush, connect and
// recv, do not pass through the table, so a replacement set by SetSystemCalls does not see them.
int RealOpen(const char* path, int flags) { return ::open(path, flags); }
int RealClose(int fd) { return ::close(fd); }
ssize_t RealRead(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
ssize_t RealWrite(int fd, const void* bytes, size_t count) { return ::write(fd, bytes, count); }
int RealPoll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  return ::poll(fds, count, timeoutMs);
}
int RealFlock(int fd, int operation) { return ::flock(fd, operation); }
int RealSetAttributes(int fd, const struct termios* settings) {
  return ::tcsetattr(fd, TCSANOW, settings);
}
// MSG_NOSIGNAL makes a send on a broken connection fail with EPIPE instead of raising SIGPIPE,
// which by default ends the process. FarEndGone then turns that EPIPE into a hang-up.
ssize_t RealSend(int fd, const void* bytes, size_t count) { return ::send(fd, bytes, count, MSG_NOSIGNAL); }
int RealResolve(const char* host, const char* service, const struct addrinfo* hints, struct addrinfo** result) {
  return ::getaddrinfo(host, service, hints, result);
}

// The entries are matched by position, so their order must follow the members of SystemCalls.
const SystemCalls REAL_CALLS = {RealOpen,  RealClose,         RealRead, RealWrite,  RealPoll,
                                RealFlock, RealSetAttributes, RealSend, RealResolve};
const SystemCalls* sys = &REAL_CALLS;

// The monotonic clock keeps a deadline right when the time of day is set during a wait.
double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Milliseconds left until deadline, rounded up so that a wait never ends
// early; 0 when it has passed.
int MillisecondsLeft(double deadline) {
  // With 0.0004 s left the result is 1, not 0, because callers take 0 as the deadline having
  // passed. The upper limit keeps the cast within int, which is what poll takes.
  double left = deadline - Now();
  if (left <= 0) return 0;
  double ms = std::ceil(left * 1000.0);
  return ms > 2147483647.0 ? 2147483647 : static_cast<int>(ms);
}

// A read or write error that means the far end went away: a port hung up,
// a connection reset, broken or timed out by the network.
bool FarEndGone(int error) {
  return error == EIO || error == ECONNRESET || error == EPIPE || error == ETIMEDOUT || error == ENOTCONN ||
         error == EHOSTUNREACH || error == ENETUNREACH;
}

// The failure of a connection attempt, by its errno.
int16_t ConnectError(int error) {
  // ETIMEDOUT comes from the network or from Connect itself when its deadline passes. Every other
  // errno, an unreachable network included, counts as refused.
  if (error == ETIMEDOUT) return SERIAL_ERR_TIMEOUT;
  return SERIAL_ERR_REFUSED;
}

// Line::Open indexes its table of character sizes with dataBits - 5, so it depends on the limits 5
// to 8 kept here.
bool FramingSupported(int16_t parity, int16_t dataBits, int16_t stopBits) {
  return parity >= SERIAL_PARITY_NONE && parity <= SERIAL_PARITY_EVEN && dataBits >= 5 && dataBits <= 8 &&
         stopBits >= 1 && stopBits <= 2;
}

bool SpeedFor(int32_t baud, speed_t* speed) {
  struct Entry {
    int32_t baud;
    speed_t speed;
  };
  static constexpr Entry TABLE[] = {
      {50, B50},       {75, B75},       {110, B110},     {134, B134},       {150, B150},
      {200, B200},     {300, B300},     {600, B600},     {1200, B1200},     {1800, B1800},
      {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},   {38400, B38400},
      {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const Entry& e : TABLE) {
    if (e.baud == baud) {
      *speed = e.speed;
      return true;
    }
  }
  return false;
}

}  // namespace

const SystemCalls& RealSystemCalls() { return REAL_CALLS; }

// Only the pointer is kept, so the table must live as long as lines use it; nullptr puts the real
// calls back.
void SetSystemCalls(const SystemCalls* calls) { sys = calls ? calls : &REAL_CALLS; }

// Port 1 is COM1 in the current directory if that name exists, else /dev/ttyS0. lstat does not
// follow links, so a COM1 link whose target is missing still wins, and the open then fails instead
// of falling back to another device.
std::string PortPath(int16_t port) {
  std::string local = "COM" + std::to_string(port);
  struct stat st{};
  if (::lstat(local.c_str(), &st) == 0) return local;
  return "/dev/ttyS" + std::to_string(port - 1);
}

Line::Line() : settings_(std::make_unique<termios>()) {}

Line::~Line() { Close(); }

// The descriptor stays local until every step has succeeded; each failure after the open closes it
// through fail, and the Line remains closed with its old settings_. Closing it also drops the
// lock.
int16_t Line::Open(const std::string& path, int32_t baud, int16_t parity, int16_t dataBits,
                   int16_t stopBits) {
  if (fd_ >= 0) return SERIAL_ERR_ALREADY_OPEN;
  speed_t speed{};
  if (!SpeedFor(baud, &speed)) return SERIAL_ERR_BAUD;
  if (!FramingSupported(parity, dataBits, stopBits)) return SERIAL_ERR_FRAMING;

  int fd;
  do {
    // O_NONBLOCK keeps the open from waiting for a carrier and later lets Write and Fill do their
    // waiting in poll, under a deadline. O_NOCTTY keeps the port from becoming the program's
    // controlling terminal.
    fd = sys->open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EBUSY ? SERIAL_ERR_IN_USE : SERIAL_ERR_NO_DEVICE;

  auto fail = [&](int16_t error) {
    sys->close(fd);
    return error;
  };
  int rc;
  do {
    // LOCK_NB reports a port held elsewhere at once instead of waiting for it. The lock belongs to
    // this open of the device, so a second open in the same process is refused too.
    rc = sys->flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return fail(errno == EWOULDBLOCK ? SERIAL_ERR_IN_USE : SERIAL_ERR_NO_DEVICE);

  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return fail(SERIAL_ERR_NOT_SERIAL);
  // Other programs that open the line now get EBUSY (root excepted; the lock
  // above covers programs that respect it).
  if (ioctl(fd, TIOCEXCL) != 0) return fail(SERIAL_ERR_NOT_SERIAL);

  cfmakeraw(&tio);
  // The old bits must go before the new ones are or-ed in: cfmakeraw has set CS8, and CS7 or-ed
  // onto it would still read as CS8.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem control lines, so a device that raises no carrier still works; CREAD
  // turns the receiver on.
  tio.c_cflag |= CLOCAL | CREAD;
  static constexpr tcflag_t SIZES[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag |= SIZES[dataBits - 5];
  if (parity == SERIAL_PARITY_ODD) tio.c_cflag |= PARENB | PARODD;
  if (parity == SERIAL_PARITY_EVEN) tio.c_cflag |= PARENB;
  if (stopBits == 2) tio.c_cflag |= CSTOPB;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  if (parity != SERIAL_PARITY_NONE) tio.c_iflag |= INPCK;
  // With both at 0 a read returns at once, and returns 0 when nothing waits. Fill takes 0 as a
  // hang-up, so it must poll before each read.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) {
    return fail(SERIAL_ERR_BAUD);
  }
  if (sys->setAttributes(fd, &tio) != 0) return fail(SERIAL_ERR_NOT_SERIAL);
  // The input queue starts empty, as after a reset of the port.
  tcflush(fd, TCIFLUSH);

  *settings_ = tio;
  Adopt(fd, false);
  return SERIAL_OK;
}

// Open and Connect both end here, and the Line owns fd from now on. The time-out goes back to 2
// seconds and leftover bytes are dropped, so nothing carries over from an earlier use.
void Line::Adopt(int fd, bool connection) {
  fd_ = fd;
  connection_ = connection;
  timeoutSeconds_ = 2.0;
  pending_.clear();
  pendingStart_ = 0;
}

int16_t Line::Connect(const std::string& host, uint16_t port, double seconds) {
  if (fd_ >= 0) return SERIAL_ERR_ALREADY_OPEN;
  // Written as a negation so that NaN is refused as well.
  if (!(seconds >= 0) || seconds > 86400) return SERIAL_ERR_ARGUMENT;
  // The deadline is taken before the name lookup, so a lookup of 2 s out of 5 leaves 3 s for all
  // the addresses together.
  const double deadline = Now() + seconds;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int rc = sys->resolve(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0 || !found) {
    if (found) freeaddrinfo(found);
    // These two codes tell of trouble on this system rather than of the host's name, so they are
    // kept apart from an unknown host.
    return rc == EAI_SYSTEM || rc == EAI_MEMORY ? SERIAL_ERR_IO : SERIAL_ERR_HOST_UNKNOWN;
  }
  // Every address of the host in turn, within the one time-out; the last
  // failure is the one given.
  int16_t error = SERIAL_ERR_REFUSED;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) {
      error = SERIAL_ERR_IO;
      continue;
    }
    rc = ::connect(s, a->ai_addr, a->ai_addrlen);
    int failure = rc == 0 ? 0 : errno;
    // An interrupted connect goes on in the background just as one in progress does, so both are
    // waited for and connect is not called again. Presetting ETIMEDOUT gives the right cause when
    // the wait ends without an outcome.
    if (failure == EINPROGRESS || failure == EINTR) {
      failure = ETIMEDOUT;
      for (;;) {
        int left = MillisecondsLeft(deadline);
        if (left == 0) break;
        pollfd p{s, POLLOUT, 0};
        int ready = sys->poll(&p, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        socklen_t size = sizeof failure;
        // A writable socket only shows that the attempt has ended; SO_ERROR tells how, with 0 for
        // a connection made.
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
        break;
      }
    }
    if (failure == 0) {
      fd = s;
    } else {
      ::close(s);
      error = ConnectError(failure);
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return error;
  // Each request is a few bytes followed by a wait for the reply: they go
  // out at once, not held back to be joined with the next.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Adopt(fd, true);
  return SERIAL_OK;
}

void Line::Close() {
  if (fd_ < 0) return;
  // Let what was queued for sending go out (a last command before the link
  // closes must reach the recorder), but stop waiting once the queue has not
  // shrunk for half a second or the time-out has passed: a line held back by
  // its handshake, or a far end that went away, must not block the close.
  double deadline = Now() + timeoutSeconds_;
  double stalled = Now() + 0.5;
  int queued = 0;
  int before = -1;
  // At 9600 baud with 8 data bits, no parity and 1 stop bit, 300 queued bytes take about 0.31 s.
  // The count keeps falling and renews the half second, while the overall deadline is never
  // renewed. Starting before at -1 makes the first count register as a change.
  while (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && MillisecondsLeft(deadline) > 0 &&
         MillisecondsLeft(stalled) > 0) {
    if (queued != before) {
      before = queued;
      stalled = Now() + 0.5;
    }
    timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
  }
  // What a serial port still has queued is discarded, because the system's own close may otherwise
  // wait for it to drain. A connection is closed without this, and the system may still deliver
  // its remaining bytes.
  if (!connection_) {
    tcflush(fd_, TCIOFLUSH);
    sys->flock(fd_, LOCK_UN);
  }
  sys->close(fd_);
  fd_ = -1;
  connection_ = false;
  pending_.clear();
  pendingStart_ = 0;
}

int16_t Line::SetTimeout(double seconds) {
  if (fd_ < 0) return SERIAL_ERR_NOT_OPEN;
  if (!(seconds >= 0) || seconds > 86400) return SERIAL_ERR_ARGUMENT;
  // Write and ReadUntil compute their deadlines when they start, so a new value applies from the
  // next call.
  timeoutSeconds_ = seconds;
  return SERIAL_OK;
}

int16_t Line::SetHardwareHandshake(bool on) {
  if (fd_ < 0) return SERIAL_ERR_NOT_OPEN;
  if (connection_) return SERIAL_ERR_NOT_SERIAL;
  // The change is made on a copy, which replaces settings_ only once the port has taken it. The
  // two handshake setters thus build on what is really in force and keep each other's choice.
  termios tio = *settings_;
  if (on) {
    tio.c_cflag |= CRTSCTS;
  } else {
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  }
  if (sys->setAttributes(fd_, &tio) != 0) return SERIAL_ERR_NOT_SERIAL;
  *settings_ = tio;
  return SERIAL_OK;
}

int16_t Line::SetXonXoff(bool on) {
  if (fd_ < 0) return SERIAL_ERR_NOT_OPEN;
  if (connection_) return SERIAL_ERR_NOT_SERIAL;
  termios tio = *settings_;
  if (on) {
    // IXON lets the far end pause our output and IXOFF lets the system pause the far end. While
    // this is on, the XON and XOFF characters act as control and cannot arrive as data.
    tio.c_iflag |= IXON | IXOFF;
  } else {
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  }
  if (sys->setAttributes(fd_, &tio) != 0) return SERIAL_ERR_NOT_SERIAL;
  *settings_ = tio;
  return SERIAL_OK;
}

// Succeeds only when all count bytes were accepted by the system, which does not mean they have
// left the line. After a failure *written still tells how many were taken.
int16_t Line::Write(const char* bytes, size_t count, size_t* written) {
  *written = 0;
  if (fd_ < 0) return SERIAL_ERR_NOT_OPEN;
  // One deadline covers the whole write; progress does not extend it. It is looked at only when
  // the output queue is full.
  double deadline = Now() + timeoutSeconds_;
  while (*written < count) {
    ssize_t n = connection_ ? sys->send(fd_, bytes + *written, count - *written)
                            : sys->write(fd_, bytes + *written, count - *written);
    if (n > 0) {
      *written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && FarEndGone(errno)) return SERIAL_ERR_HANGUP;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return SERIAL_ERR_IO;
    // The output queue is full: wait for room.
    int left = MillisecondsLeft(deadline);
    if (left == 0) return SERIAL_ERR_TIMEOUT;
    pollfd p{fd_, POLLOUT, 0};
    int rc = sys->poll(&p, 1, left);
    if (rc < 0 && errno != EINTR) return SERIAL_ERR_IO;
    // A hang-up may be reported together with POLLERR, so it is tested first to keep its own code.
    // When poll times out, the loop tries the write once more before the deadline check gives up.
    if (rc > 0 && (p.revents & POLLHUP)) return SERIAL_ERR_HANGUP;
    if (rc > 0 && (p.revents & (POLLERR | POLLNVAL))) return SERIAL_ERR_IO;
  }
  return SERIAL_OK;
}

// Waits up to timeoutMs for bytes and appends what arrived to pending_.
int16_t Line::Fill(int timeoutMs) {
  // Only a read interrupted by a signal goes round again. SERIAL_OK does not promise new bytes, so
  // the caller must look at pending_ and recompute its wait.
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    int rc = sys->poll(&p, 1, timeoutMs);
    if (rc < 0) {
      if (errno == EINTR) return SERIAL_OK;  // the caller recomputes its wait
      return SERIAL_ERR_IO;
    }
    if (rc == 0) return SERIAL_ERR_TIMEOUT;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return SERIAL_OK;
    // ReadUntil calls this once it has used up pending_, so the consumed bytes can be dropped
    // here; otherwise the buffer would grow with every read.
    if (pendingStart_ > 0 && pendingStart_ == pending_.size()) {
      pending_.clear();
      pendingStart_ = 0;
    }
    char chunk[4096];
    // The read is made even when poll reports a hang-up or an error, so bytes that arrived before
    // it are still delivered.
    ssize_t n = sys->read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      pending_.insert(pending_.end(), chunk, chunk + n);
      return SERIAL_OK;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Nothing is left to read on a line that hung up. Returning SERIAL_OK would make the caller
      // poll again at once, over and over until its deadline.
      if (p.revents & POLLHUP) return SERIAL_ERR_HANGUP;
      return SERIAL_OK;
    }
    if (n == 0 || FarEndGone(errno)) return SERIAL_ERR_HANGUP;
    return SERIAL_ERR_IO;
  }
}

// The terminator is consumed but not stored, and no NUL is added. With "AB", CR, LF pending,
// maxCount 10 and terminator 13, it stores AB, sets *stored to 2 and leaves the LF for the next
// read. With maxCount 2 it stops before the CR, which the next read meets first. A negative
// terminator reads by count alone.
int16_t Line::ReadUntil(char* buffer, size_t maxCount, int terminator, size_t* stored) {
  *stored = 0;
  if (fd_ < 0) return SERIAL_ERR_NOT_OPEN;
  double deadline = Now() + timeoutSeconds_;
  for (;;) {
    while (pendingStart_ < pending_.size() && *stored < maxCount) {
      char c = pending_[pendingStart_++];
      // The cast matters where char is signed: byte 255 would otherwise compare as -1 and never
      // match.
      if (terminator >= 0 && static_cast<unsigned char>(c) == terminator) return SERIAL_OK;
      buffer[(*stored)++] = c;
    }
    if (*stored == maxCount) return SERIAL_OK;
    int left = MillisecondsLeft(deadline);
    if (left == 0) return SERIAL_ERR_TIMEOUT;
    int16_t error = Fill(left);
    // Bytes stored before the failure are already taken from pending_; *stored counts them, and a
    // later read does not return them again.
    if (error != SERIAL_OK) return error;
  }
}

int32_t Line::InputCount() const {
  if (fd_ < 0) return 0;
  int queued = 0;
  if (ioctl(fd_, FIONREAD, &queued) != 0) queued = 0;
  // Bytes already fetched from the system count too: 3 still queued there, with 10 in pending_ of
  // which 4 are consumed, give 9.
  return static_cast<int32_t>(queued) + static_cast<int32_t>(pending_.size() - pendingStart_);
}

void Line::DropInput() {
  pending_.clear();
  pendingStart_ = 0;
  if (fd_ < 0) return;
  if (!connection_) {
    tcflush(fd_, TCIFLUSH);
    return;
  }
  // A connection has no queue to flush: what has arrived by now is read
  // and dropped, as a flush drops what the queue holds.  The end of the
  // connection, should it come with it, stays for the next read to find.
  int queued = 0;
  if (ioctl(fd_, FIONREAD, &queued) != 0) return;
  char chunk[4096];
  size_t left = static_cast<size_t>(queued);
  // Only the amount counted at the start is dropped, so a far end that keeps sending cannot hold
  // the loop.
  while (left > 0) {
    ssize_t n = ::recv(fd_, chunk, std::min(left, sizeof chunk), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace qmlink

namespace {

// Port n lives at index n - 1, so the port number must be checked before it is used here.
std::array<qmlink::Line, SERIAL_MAX_PORT> ports;
// One value serves all ports, and the next call on any of them overwrites it.
int16_t lastError = SERIAL_OK;

// The open line of port, or nullptr with lastError set.
qmlink::Line* OpenPort(int16_t port) {
  if (port < 1 || port > SERIAL_MAX_PORT) {
    lastError = SERIAL_ERR_PORT;
    return nullptr;
  }
  qmlink::Line& line = ports[port - 1];
  if (!line.IsOpen()) {
    lastError = SERIAL_ERR_NOT_OPEN;
    return nullptr;
  }
  // lastError is left as it was on success; each caller sets it from its own outcome.
  return &line;
}

}  // namespace

// Touches no device. When several settings are wrong, the order of the checks decides the code:
// port, speed, queue sizes, framing. The queue sizes are only checked to be positive.
int16_t SerialSettingsError(int16_t port, int32_t baud, int16_t parity, int16_t dataBits,
                            int16_t stopBits, int32_t inputQueueSize, int32_t outputQueueSize) {
  if (port < 1 || port > SERIAL_MAX_PORT) return SERIAL_ERR_PORT;
  if (std::find(std::begin(SERIAL_BAUD_RATES), std::end(SERIAL_BAUD_RATES), baud) ==
      std::end(SERIAL_BAUD_RATES)) {
    return SERIAL_ERR_BAUD;
  }
  if (inputQueueSize <= 0 || outputQueueSize <= 0) return SERIAL_ERR_QUEUE;
  if (!qmlink::FramingSupported(parity, dataBits, stopBits)) return SERIAL_ERR_FRAMING;
  return SERIAL_OK;
}

int16_t SerialOpen(int16_t port, int32_t baud, int16_t parity, int16_t dataBits, int16_t stopBits,
                   int32_t inputQueueSize, int32_t outputQueueSize, int16_t /*uartBase*/,
                   int16_t /*interruptLine*/) {
  lastError =
      SerialSettingsError(port, baud, parity, dataBits, stopBits, inputQueueSize, outputQueueSize);
  // Returning here also keeps a port number outside the range from reaching the array below.
  if (lastError != SERIAL_OK) return lastError;
  lastError = ports[port - 1].Open(qmlink::PortPath(port), baud, parity, dataBits, stopBits);
  return lastError;
}

int16_t SerialClose(int16_t port) {
  qmlink::Line* line = OpenPort(port);
  if (!line) return lastError;
  line->Close();
  return lastError = SERIAL_OK;
}

int16_t SerialSetTimeout(int16_t port, double seconds) {
  qmlink::Line* line = OpenPort(port);
  if (!line) return lastError;
  return lastError = line->SetTimeout(seconds);
}

int16_t SerialSetHandshake(int16_t port, int16_t on) {
  qmlink::Line* line = OpenPort(port);
  if (!line) return lastError;
  return lastError = line->SetHardwareHandshake(on != 0);
}

int16_t SerialSetXonXoff(int16_t port, int16_t on) {
  qmlink::Line* line = OpenPort(port);
  if (!line) return lastError;
  return lastError = line->SetXonXoff(on != 0);
}

// Returns the bytes accepted, which may be more than 0 even after a failure, so a caller learns
// the cause from SerialLastError. A null pointer is accepted only with a count of 0.
int32_t SerialWrite(int16_t port, const char* bytes, int32_t count) {
  qmlink::Line* line = OpenPort(port);
  if (!line) return 0;
  if (count < 0 || (count > 0 && !bytes)) {
    lastError = SERIAL_ERR_ARGUMENT;
    return 0;
  }
  size_t written = 0;
  lastError = line->Write(bytes, static_cast<size_t>(count), &written);
  return static_cast<int32_t>(written);
}

int32_t SerialReadUntil(int16_t port, char* buffer, int32_t maxCount, int terminator) {
  qmlink::Line* line = OpenPort(port);
  if (!line) return 0;
  // The terminator must be a byte value here, so reading by count alone is not offered through
  // this function.
  if (maxCount < 0 || (maxCount > 0 && !buffer) || terminator < 0 || terminator > 255) {
    lastError = SERIAL_ERR_ARGUMENT;
    return 0;
  }
  size_t stored = 0;
  lastError = line->ReadUntil(buffer, static_cast<size_t>(maxCount), terminator, &stored);
  return static_cast<int32_t>(stored);
}

int32_t SerialInputCount(int16_t port) {
  qmlink::Line* line = OpenPort(port);
  if (!line) return 0;
  // A result of 0 can mean an empty queue or a closed port; lastError tells them apart.
  lastError = SERIAL_OK;
  return line->InputCount();
}

int16_t SerialDropInput(int16_t port) {
  qmlink::Line* line = OpenPort(port);
  if (!line) return lastError;
  line->DropInput();
  return lastError = SERIAL_OK;
}

int16_t SerialLastError() { return lastError; }
