// The link's own readers under any bytes from the far end: the RS-232
// status reply, and on GPIB the adapter's serial-poll answer and the line
// ends of the device's replies; the real serial-port service and GPIB
// driver run on a line whose system calls serve the input.
//
// Input: [flags][bytes].  Flags bit 0: GPIB (else RS-232); bits 4-7: the
// bytes come 1 to 16 at a time.  The bytes are all the far end sends, in
// order: on RS-232 the recorder's status replies; on GPIB the adapter's
// answers (a serial poll's, then a line of a read, ...).  When they run out
// the line is silent (a time-out, at once).
//
// What must hold:
// - RS-232: a status is 0 or more, or -3 (linkError -3) after a read that
//   failed or a reply too long for any status; a reply "ER" and a number up
//   to 32767 gives that number.  Nothing of a status reply is left for the
//   next read.
// - GPIB: a serial poll answered with 1 to 3 digits (CR LF or LF after
//   them) up to 255 gives that byte AND 0x1F; any other answer is a failure
//   (-2, linkError 700 + n), never a status.
// - GPIB: the pieces of a device's line, read in turn, are the line without
//   its CR LF end, wherever the pieces fall: no byte of it is lost or read
//   twice.
// - GPIB: a written line reaches the adapter escaped (CR, LF, ESC and '+'
//   after ESC) and ended by LF, so the adapter gets exactly those bytes.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/toolkit/scripted.h"
#include "fuzz/fuzz_support.h"
#include "link/gpib.h"
#include "link/recorder_link.h"
#include "link/serial_port.h"

namespace {

std::string_view sent;      // everything the far end sends
std::string_view incoming;  // the part of it the program has not taken from the line
size_t chunk = 1;            // bytes a read gets at most
std::string outgoing;        // what the program sent
int ptySlave = -1;

int Open(const char*, int) { return ::dup(ptySlave); }
int Close(int fd) { return ::close(fd); }
ssize_t Read(int, void* buffer, size_t count) {
  const size_t n = std::min({count, chunk, incoming.size()});
  if (n == 0) {
    errno = EAGAIN;
    return -1;
  }
  std::copy_n(incoming.data(), n, static_cast<char*>(buffer));
  incoming.remove_prefix(n);
  return static_cast<ssize_t>(n);
}
ssize_t Write(int, const void* bytes, size_t count) {
  outgoing.append(static_cast<const char*>(bytes), count);
  return static_cast<ssize_t>(count);
}
// Ready at once, or silent at once: a time-out costs no time.
int Poll(struct pollfd* fds, nfds_t, int) {
  fds[0].revents = static_cast<short>(fds[0].events & POLLOUT);
  if ((fds[0].events & POLLIN) && !incoming.empty()) fds[0].revents |= POLLIN;
  return fds[0].revents != 0 ? 1 : 0;
}
int Flock(int, int) { return 0; }
int SetAttributes(int, const struct termios*) { return 0; }

// No network line here: send and resolve are never called.
const qmlink::SystemCalls CALLS = {Open, Close, Read, Write, Poll, Flock, SetAttributes, nullptr, nullptr};

// The answer the far end gives next: up to and with the byte end, or all
// that is left.
std::string_view NextAnswer(std::string_view rest, char end) {
  const size_t at = rest.find(end);
  return rest.substr(0, at == std::string_view::npos ? rest.size() : at + 1);
}

void Rs232() {
  if (LinkOpen(0, 2, 9600, 8, 0, 1, 1, 0x2F8, 3) != 0) return;  // the opening's status failed
  for (int k = 0; k < 8; ++k) {
    // What the far end sent that no read took yet: what the port holds
    // (the service reads ahead of the link) and what is still to come.
    const size_t held = static_cast<size_t>(SerialInputCount(2));
    std::string_view rest = std::string_view(sent).substr(sent.size() - held - incoming.size());
    // The reply as the read takes it: up to its CR, the LF before it
    // (after the CR of the one before) not part of it.
    if (!rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
    const std::string_view answer = NextAnswer(rest, '\r');
    const bool ended = !answer.empty() && answer.back() == '\r';
    const std::string_view reply = ended ? answer.substr(0, answer.size() - 1) : answer;
    const int16_t status = LinkStatus();
    if (status < 0) {
      FUZZ_CHECK(status == -3 && linkError == -3);  // the status keeps its own code
      // A reply that ended was read, unless it went on too long for a status.
      FUZZ_CHECK(!ended || answer.size() > 100);
      return;
    }
    FUZZ_CHECK(ended);
    // Nothing of the reply is left for the next read.
    FUZZ_CHECK(static_cast<size_t>(SerialInputCount(2)) + incoming.size() == rest.size() - answer.size());
    if (reply.size() >= 3 && reply.size() <= 7 && reply.substr(0, 2) == "ER" &&
        std::all_of(reply.begin() + 2, reply.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const long number = std::strtol(std::string(reply.substr(2)).c_str(), nullptr, 10);
      if (number <= 32767) FUZZ_CHECK(status == number);
    }
  }
}

// The GPIB driver takes each of the adapter's answers up to its LF, the
// serial poll's and a read's alike: the answers in turn.
std::string_view NextGpibAnswer(std::string_view& rest) {
  const std::string_view answer = NextAnswer(rest, '\n');
  rest.remove_prefix(answer.size());
  return answer;
}

void Gpib() {
  std::string_view rest = sent;
  const std::string_view atOpen[] = {NextGpibAnswer(rest), NextGpibAnswer(rest)};  // two serial polls
  if (LinkOpen(1, 0, 9600, 8, 0, 1, 1, 0, 0) != 0) return;  // one of them failed
  (void)atOpen;
  for (int k = 0; k < 6 && !rest.empty(); ++k) {
    // A serial poll, then a line read in pieces of 9 bytes.
    const std::string_view poll = NextGpibAnswer(rest);
    std::string_view digits = poll;
    const bool ended = !digits.empty() && digits.back() == '\n';
    if (ended) digits.remove_suffix(1);
    if (!digits.empty() && digits.back() == '\r') digits.remove_suffix(1);
    const bool number = ended && !digits.empty() && digits.size() <= 3 &&
                        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int16_t status = LinkStatus();
    if (number && std::atoi(std::string(digits).c_str()) <= 255) {
      FUZZ_CHECK(status == (std::atoi(std::string(digits).c_str()) & 0x1F));
    } else {
      FUZZ_CHECK(status == -2 && linkError >= LINK_ERR_GPIB_BASE);
      if (!ended) return;  // silent from here on
    }

    const std::string_view reply = NextGpibAnswer(rest);
    if (reply.empty() || reply.back() != '\n') return;  // a read that times out
    // Read in pieces of 9 bytes (the driver keeps the rest for the next
    // read); a CR LF end goes and does not count against a piece, so a
    // piece of 8 characters and the CR takes its LF too.
    const bool crlf = reply.size() >= 2 && reply.substr(reply.size() - 2) == "\r\n";
    const size_t count = crlf ? (reply.size() + 7) / 9 : (reply.size() + 8) / 9;
    std::string pieces;
    char buffer[16];
    for (size_t p = 0; p < count; ++p) {
      FUZZ_CHECK(LinkReadLine(buffer, 9, CR_TERMINATOR) == 0);
      pieces.append(buffer, static_cast<size_t>(LinkLineLength()));
    }
    FUZZ_CHECK(pieces == reply.substr(0, reply.size() - (crlf ? 2 : 0)));

    // A line written reaches the adapter escaped and ended.
    const std::string line(reply.substr(0, std::min<size_t>(reply.size(), 20)));
    outgoing.clear();
    FUZZ_CHECK(LinkWrite(line.data(), static_cast<int32_t>(line.size())) == 0);
    std::string data;
    size_t i = outgoing.rfind("++addr", 0) == 0 ? outgoing.find('\n') + 1 : 0;
    for (; i < outgoing.size() && outgoing[i] != '\n'; ++i) {
      if (outgoing[i] == '\x1b') ++i;
      FUZZ_CHECK(i < outgoing.size());
      data += outgoing[i];
    }
    FUZZ_CHECK(i + 1 == outgoing.size());  // ended by the one unescaped LF
    FUZZ_CHECK(data == line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    int master = -1;
    if (::openpty(&master, &ptySlave, nullptr, nullptr, nullptr) != 0) std::abort();
    qmlink::SetSystemCalls(&CALLS);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  sent = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
  incoming = sent;
  chunk = 1 + (flags >> 4);
  outgoing.clear();
  // The GPIB status pause runs on the script's virtual clock.
  toolkit::RunScript("clock 10:00:00\n", [flags] {
    if (flags & 1) {
      Gpib();
    } else {
      Rs232();
    }
    LinkClose();
    return 0;
  });
  return 0;
}
