// Serial-port service: the PC's serial ports as the recorder link sees them.
//
// Contract
// - Ports are numbered 1..SERIAL_MAX_PORT.  Port n is the file "COMn" in the
//   current directory when it exists (normally a symbolic link to a device or
//   to the slave side of a pseudo-terminal), else /dev/ttyS<n-1>.
// - SerialOpen takes the port for exclusive use: an flock on the device plus
//   TIOCEXCL, so a second program opening the same port gets
//   SERIAL_ERR_IN_USE instead of a shared line.  The line is set raw with the
//   given baud rate, parity, data and stop bits; hardware and XON/XOFF
//   handshakes are off until switched on.
// - The kernel's input buffer is the input queue; it fills in the background
//   and SerialInputCount reports how much waits in it.  The queue sizes given
//   to SerialOpen are checked and kept; the UART base address and the
//   interrupt line belong to the PC hardware this service replaces and are
//   accepted and ignored.
// - Reads and writes wait at most the port's time-out (2.0 s after opening,
//   changed with SerialSetTimeout); running out is SERIAL_ERR_TIMEOUT, never a
//   partial success.  SerialReadUntil returns the number of bytes stored, so a
//   caller sees what arrived before a time-out as well as the error.
// - Every operation records its outcome in SerialLastError: 0 when it
//   succeeded, else one of the SERIAL_ERR_* numbers below.
// - Only this service includes the terminal-control headers.  The system calls
//   it makes go through qmlink::SystemCalls, which tests may replace to
//   inject interrupted calls, short writes, hang-ups and names that do not
//   resolve.
// - Single-threaded: call from one thread only.
#pragma once

#include <poll.h>
#include <sys/types.h>

struct addrinfo;

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct termios;

constexpr int16_t SERIAL_MAX_PORT = 8;

// Error numbers of SerialLastError.
constexpr int16_t SERIAL_OK = 0;
constexpr int16_t SERIAL_ERR_PORT = 1;          // port number outside 1..SERIAL_MAX_PORT
constexpr int16_t SERIAL_ERR_NOT_OPEN = 2;      // the port is not open
constexpr int16_t SERIAL_ERR_ALREADY_OPEN = 3;  // SerialOpen of a port this program holds open
constexpr int16_t SERIAL_ERR_NO_DEVICE = 4;     // the device file is missing or cannot be opened
constexpr int16_t SERIAL_ERR_IN_USE = 5;        // another program holds the port
constexpr int16_t SERIAL_ERR_BAUD = 6;          // baud rate outside the standard list
constexpr int16_t SERIAL_ERR_FRAMING = 7;       // parity, data bits or stop bits not supported
constexpr int16_t SERIAL_ERR_QUEUE = 8;         // a queue size that is not positive
constexpr int16_t SERIAL_ERR_NOT_SERIAL = 9;    // the file is no serial line (settings refused)
constexpr int16_t SERIAL_ERR_TIMEOUT = 10;      // a read or write ran out of time
constexpr int16_t SERIAL_ERR_IO = 11;           // the system reported a read or write failure
constexpr int16_t SERIAL_ERR_HANGUP = 12;       // the other end of the line went away
constexpr int16_t SERIAL_ERR_ARGUMENT = 13;     // a negative count, a missing buffer, a bad time-out
// A line on the network (Line::Connect) has two failures a local port has
// not; it is lost as a port hangs up (SERIAL_ERR_HANGUP) and silent as a
// port is (SERIAL_ERR_TIMEOUT).
constexpr int16_t SERIAL_ERR_HOST_UNKNOWN = 14;  // the endpoint's host name does not resolve
constexpr int16_t SERIAL_ERR_REFUSED = 15;       // the endpoint refused the connection or cannot be reached

// Baud rates the service supports.
constexpr int32_t SERIAL_BAUD_RATES[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200};

// Parity codes.
constexpr int16_t SERIAL_PARITY_NONE = 0;
constexpr int16_t SERIAL_PARITY_ODD = 1;
constexpr int16_t SERIAL_PARITY_EVEN = 2;

// The error SerialOpen gives for these settings before it looks for the
// device: SERIAL_ERR_PORT, SERIAL_ERR_BAUD, SERIAL_ERR_QUEUE or
// SERIAL_ERR_FRAMING, checked in that order; SERIAL_OK when they will do.
int16_t SerialSettingsError(int16_t port, int32_t baud, int16_t parity, int16_t dataBits,
                            int16_t stopBits, int32_t inputQueueSize, int32_t outputQueueSize);
int16_t SerialOpen(int16_t port, int32_t baud, int16_t parity, int16_t dataBits, int16_t stopBits,
                   int32_t inputQueueSize, int32_t outputQueueSize, int16_t uartBase,
                   int16_t interruptLine);
int16_t SerialClose(int16_t port);
int16_t SerialSetTimeout(int16_t port, double seconds);
int16_t SerialSetHandshake(int16_t port, int16_t on);  // RTS/CTS
int16_t SerialSetXonXoff(int16_t port, int16_t on);
// Queues count bytes for sending; returns the number of bytes written.
int32_t SerialWrite(int16_t port, const char* bytes, int32_t count);
// Stores bytes up to the terminator (which is taken from the line but not
// stored) or until maxCount bytes are stored; adds no NUL.  Returns the number
// of bytes stored.
int32_t SerialReadUntil(int16_t port, char* buffer, int32_t maxCount, int terminator);
int32_t SerialInputCount(int16_t port);
// Drops every byte received and not yet read, so the input count is 0 and
// the next read takes only what arrives after.
int16_t SerialDropInput(int16_t port);
int16_t SerialLastError();

namespace qmlink {

// The system calls the service makes.  Tests install their own table with
// SetSystemCalls (nullptr restores the real calls).
struct SystemCalls {
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeoutMs);
  int (*flock)(int fd, int operation);
  // Applies line settings (tcsetattr with TCSANOW).
  int (*setAttributes)(int fd, const struct termios* settings);
  // Writes to a connection on the network (send without SIGPIPE: a peer
  // that went away is an error, not the end of the program).
  ssize_t (*send)(int fd, const void* bytes, size_t count);
  // Looks up a host's addresses (getaddrinfo; the result is freed with
  // freeaddrinfo).
  int (*resolve)(const char* host, const char* service, const struct addrinfo* hints,
                 struct addrinfo** result);
};

const SystemCalls& RealSystemCalls();
void SetSystemCalls(const SystemCalls* calls);

// The path port n uses: "COMn" when that file exists here, else /dev/ttyS<n-1>.
std::string PortPath(int16_t port);

// One open serial line.  The numbered ports above are Lines; the GPIB layer
// opens its adapter's line with one as well.  A Line may also be a TCP
// connection that stands for a serial line (Connect: the port of a serial
// device server, the line of a LAN GPIB adapter): it writes, reads, counts
// and drops its input, times out and closes as a port does, and its far
// end going away is a hang-up.
class Line {
 public:
  Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  ~Line();

  // Opens path for exclusive use and sets it raw.  baud may be any rate the
  // system knows (the numbered ports restrict it to SERIAL_BAUD_RATES).
  int16_t Open(const std::string& path, int32_t baud, int16_t parity, int16_t dataBits,
               int16_t stopBits);
  // Connects to host:port over TCP within seconds (a name is looked up
  // first; an IPv6 address is given without brackets).  The connection has
  // no line settings: the far end's serial side has its own.  Errors:
  // SERIAL_ERR_HOST_UNKNOWN, SERIAL_ERR_REFUSED, SERIAL_ERR_TIMEOUT (no
  // answer within seconds), SERIAL_ERR_IO (no socket to be had),
  // SERIAL_ERR_ALREADY_OPEN.
  int16_t Connect(const std::string& host, uint16_t port, double seconds);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool IsConnection() const { return connection_; }
  int Descriptor() const { return fd_; }

  int16_t SetTimeout(double seconds);
  double Timeout() const { return timeoutSeconds_; }
  // SERIAL_ERR_NOT_SERIAL on a connection.
  int16_t SetHardwareHandshake(bool on);
  int16_t SetXonXoff(bool on);

  // Writes all count bytes within the time-out; written receives how many went.
  int16_t Write(const char* bytes, size_t count, size_t* written);
  // Reads up to the terminator or maxCount bytes within the time-out; stored
  // receives how many were stored.  terminator -1 reads exactly maxCount bytes.
  int16_t ReadUntil(char* buffer, size_t maxCount, int terminator, size_t* stored);
  // Bytes received and not yet taken.
  int32_t InputCount() const;
  // Drops every byte received and not yet taken.
  void DropInput();

 private:
  // Takes fd as the open line, with the time-out of a line just opened.
  void Adopt(int fd, bool connection);
  int16_t Fill(int timeoutMs);

  int fd_ = -1;
  bool connection_ = false;  // a TCP connection, not a device
  double timeoutSeconds_ = 2.0;
  // The settings the line was given; handshake changes start from these, not
  // from what the device reports (a pty, for one, reports eight bits and no
  // parity whatever it was told).
  std::unique_ptr<struct termios> settings_;
  std::vector<char> pending_;  // bytes taken from the kernel and not yet given out
  size_t pendingStart_ = 0;
};

}  // namespace qmlink
