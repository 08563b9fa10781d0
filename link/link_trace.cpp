// The link trace (see link_trace.h): a table of link operations that hands
// each one to the transport behind it and writes what passed.
#include "link/link_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "link/comm_config.h"
#include "link/endpoints.h"
#include "link/gpib.h"
#include "link/recorder_link.h"
#include "link/transport.h"

namespace qmlink {
namespace {

int fd = -1;
std::string tracePath;
std::string fault;
TraceClock clockSource = nullptr;
const Transport* inner = nullptr;

// The line being made; its room is kept from line to line.
std::string line;

// The time stamp's second as last formatted, and the day of the last line.
time_t stampSecond = -1;
char stampText[9] = "00:00:00";
long stampDay = -1;

long DayOf(const tm& t) { return (t.tm_year + 1900L) * 1000 + t.tm_yday; }

void Now(timespec& now) {
  if (clockSource != nullptr) {
    clockSource(now);
  } else {
    clock_gettime(CLOCK_REALTIME, &now);
  }
}

void TwoDigits(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

std::string DateText(const tm& t) {
  char text[16];
  TwoDigits(text, (t.tm_year + 1900) / 100);
  TwoDigits(text + 2, (t.tm_year + 1900) % 100);
  text[4] = '-';
  TwoDigits(text + 5, t.tm_mon + 1);
  text[7] = '-';
  TwoDigits(text + 8, t.tm_mday);
  return std::string(text, 10);
}

void Fail(const char* why) {
  fault = tracePath + ": " + why;
  ::close(fd);
  fd = -1;
}

// Writes the line made so far, with its line end, in one go.  When the
// file takes only part of it, that part is cut off again, so the trace
// ends with its last whole line.
void Emit() {
  line += '\n';
  const char* at = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int why = errno;
      const off_t end = ::lseek(fd, 0, SEEK_END);
      const auto written = static_cast<off_t>(line.size() - left);
      if (written > 0 && end >= written) {
        const int cut = ::ftruncate(fd, end - written);
        static_cast<void>(cut);  // when it cannot be cut, the torn line stays last
      }
      Fail(n < 0 ? std::strerror(why) : "nothing was written");
      return;
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
}

// Starts a line with its time stamp, after a date line when the day has
// changed since the last line.
void Begin() {
  timespec now{};
  Now(now);
  if (now.tv_sec != stampSecond) {
    tm t{};
    localtime_r(&now.tv_sec, &t);
    if (DayOf(t) != stampDay) {
      if (stampDay != -1) {
        line = "# date " + DateText(t);
        Emit();
        if (fd < 0) return;
      }
      stampDay = DayOf(t);
    }
    stampSecond = now.tv_sec;
    TwoDigits(stampText, t.tm_hour);
    TwoDigits(stampText + 3, t.tm_min);
    TwoDigits(stampText + 6, t.tm_sec);
  }
  line.assign(stampText, 8);
  const long ms = now.tv_nsec / 1000000;
  line += '.';
  line += static_cast<char>('0' + ms / 100);
  line += static_cast<char>('0' + ms / 10 % 10);
  line += static_cast<char>('0' + ms % 10);
  line += ' ';
}

void Number(long value) { line += std::to_string(value); }

void Bytes(const char* bytes, int32_t length) {
  static const char HEX[] = "0123456789ABCDEF";
  line += '"';
  for (int32_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= ' ' && c <= '~' && c != '"' && c != '\\') {
      line += static_cast<char>(c);
    } else {
      line += "\\x";
      line += HEX[c >> 4];
      line += HEX[c & 0x0F];
    }
  }
  line += '"';
}

// " failed N" when result says the operation failed.
void Outcome(int16_t result) {
  if (result == 0) return;
  line += " failed ";
  Number(linkError);
}

// One line "WHAT", when the trace is on.
void Note(const char* what) {
  if (fd < 0) return;
  Begin();
  if (fd < 0) return;
  line += what;
  Emit();
}

int16_t Open(const LinkParameters& p) {
  const int16_t result = inner->open(p);
  if (fd < 0) return result;
  Begin();
  if (fd < 0) return result;
  if (p.interface == INTERFACE_GPIB) {
    line += "open GPIB address ";
    Number(p.gpibAddress);
  } else {
    line += "open COM";
    Number(p.port);
    line += ' ';
    Number(p.baud);
    line += ' ';
    Number(p.dataBits);
    line += p.parity == 0 ? "N" : p.parity == 1 ? "O" : p.parity == 2 ? "E" : std::to_string(p.parity);
    Number(p.stopBits);
  }
  // A port reached over the network says where.
  const Endpoint* endpoint = p.interface == INTERFACE_GPIB ? GpibAdapterEndpoint() : SerialPortEndpoint(p.port);
  if (endpoint) {
    line += " at ";
    line += endpoint->Text();
  }
  Outcome(result);
  Emit();
  return result;
}

int16_t ProbeFailed() {
  const int16_t result = inner->probeFailed();
  Note("close (the status probe failed)");
  return result;
}

int16_t Write(const char* bytes, int32_t length) {
  const int16_t result = inner->write(bytes, length);
  if (fd < 0) return result;
  Begin();
  if (fd < 0) return result;
  line += "write ";
  Bytes(bytes, length);
  Outcome(result);
  Emit();
  return result;
}

int16_t ReadLine(char* buffer, int32_t max, int terminator) {
  const int16_t result = inner->readLine(buffer, max, terminator);
  if (fd < 0) return result;
  Begin();
  if (fd < 0) return result;
  if (result == 0) {
    line += "read ";
    Bytes(buffer, static_cast<int32_t>(std::strlen(buffer)));
  } else {
    line += "read";
    Outcome(result);
  }
  Emit();
  return result;
}

int16_t Trigger() {
  Note("trigger");
  return inner->trigger();
}

int16_t Status() { return inner->status(); }

void SetTimeout(double serialSeconds, int16_t gpibCode) {
  inner->setTimeout(serialSeconds, gpibCode);
  if (fd < 0) return;
  Begin();
  if (fd < 0) return;
  char text[64];
  if (recorderLink.transport == INTERFACE_GPIB) {
    std::snprintf(text, sizeof text, "timeout code %d (%g s)", gpibCode, TimeoutSeconds(gpibCode));
  } else {
    std::snprintf(text, sizeof text, "timeout %g s", serialSeconds);
  }
  line += text;
  Emit();
}

int32_t CountInput() { return inner->inputCount(); }

void DropInput() {
  inner->dropInput();
  Note("drop input");
}

void Release() {
  inner->release();
  Note("close");
}

const Transport TRACED_TRANSPORT = {
    Open, ProbeFailed, Write, ReadLine, Trigger, Status, SetTimeout, CountInput, DropInput, Release,
};

}  // namespace

bool TraceStart(const std::string& path, const std::string& programName, std::string& error) {
  TraceStop();
  fault.clear();
  // O_NONBLOCK: opening a FIFO without a reader must not hang the start.
  const int opened =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (opened < 0) {
    // ENXIO: a FIFO without a reader, or a device, opened without waiting.
    error = path + ": " +
            (errno == ELOOP ? "a symbolic link (name the file itself)"
             : errno == ENXIO ? "not a regular file"
                              : std::strerror(errno));
    return false;
  }
  struct stat st{};
  const char* refused = nullptr;
  if (::fstat(opened, &st) != 0) {
    refused = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    refused = "not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    refused = "the file of another user";
  } else if (::fcntl(opened, F_SETFL, O_WRONLY | O_APPEND) != 0) {
    refused = std::strerror(errno);
  }
  if (refused != nullptr) {
    error = path + ": " + refused;
    ::close(opened);
    return false;
  }
  fd = opened;
  tracePath = path;
  stampSecond = -1;
  timespec now{};
  Now(now);
  tm t{};
  localtime_r(&now.tv_sec, &t);
  char clock[9] = "00:00:00";
  TwoDigits(clock, t.tm_hour);
  TwoDigits(clock + 3, t.tm_min);
  TwoDigits(clock + 6, t.tm_sec);
  line = "# " + programName + " link trace, started " + DateText(t) + " " + clock;
  stampDay = DayOf(t);
  Emit();
  if (fd < 0) {
    error = fault;
    fault.clear();
    return false;
  }
  return true;
}

void TraceStop() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool TraceOn() { return fd >= 0; }

const std::string& TraceFault() { return fault; }

const Transport* TracedTransport(const Transport* transport) {
  inner = transport;
  return &TRACED_TRANSPORT;
}

void TracePoll(bool ok, char statusByte, int16_t error) {
  static const char HEX[] = "0123456789ABCDEF";
  if (fd < 0) return;
  Begin();
  if (fd < 0) return;
  if (ok) {
    const auto b = static_cast<unsigned char>(statusByte);
    line += "poll 0x";
    line += HEX[b >> 4];
    line += HEX[b & 0x0F];
  } else {
    line += "poll failed ";
    Number(LINK_ERR_GPIB_BASE + error);
  }
  Emit();
}

void TraceUseClock(TraceClock clock) { clockSource = clock; }

}  // namespace qmlink
