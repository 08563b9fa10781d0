// A recorder made of given bytes at the far end of the link, for the tests
// and fuzz targets of the features that read what the recorder sends: it
// answers what no emulated recorder would (a line with a line end in it, a
// reply cut anywhere).
//
// Contract
// - Use() puts the line in place of the serial port (qmlink::UseTransport):
//   every LinkOpen then reaches it as an RS-232 link that opens at once.
//   Reset() empties it for the next input.
// - What the program sends is kept whole in written.  A write may hand the
//   recorder's answer to the line (answer), which puts it where the reads
//   take it (pending).
// - Lines are read as on RS-232 (qmlink::Rs232ReadLine): up to the
//   terminator, the LF after a CR dropped with the next line; a read that
//   runs out of input is a time-out (300 + SERIAL_ERR_TIMEOUT).
// - events lists every write and every read in order, with what it moved.
// - The status is status, once per command: after it has been read it is 0
//   until the next write; refuse (when set) decides it for each command.
// - LinkDropInput drops what waits; LinkInputCount is its size.
// - Header only, without GoogleTest; whatever uses it links qm_link.
//   Single-threaded.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/recorder_link.h"
#include "link/serial_port.h"
#include "link/transport.h"

namespace qmtest::fakeline {

struct Event {
  bool write = false;  // a write, else a read
  bool ok = true;      // a read that succeeded
  std::string text;    // the bytes written, or the bytes of the line read
};

struct Line {
  std::string pending;        // sent by the recorder, not read yet
  std::string written;        // every byte the program sent
  std::vector<Event> events;
  // The recorder's answer to what the program wrote (nothing when empty).
  std::function<void(std::string_view command, std::string& pending)> answer;
  // Whether the recorder refuses a command: its status then has bit 2.
  std::function<bool(std::string_view command)> refuse;
  int16_t status = 0;
};

inline Line line;

inline void Reset() { line = Line{}; }

namespace detail {

inline int32_t ReadPending(char* buffer, int32_t max, int terminator, int16_t* error) {
  int32_t stored = 0;
  size_t used = 0;
  *error = SERIAL_OK;
  for (;;) {
    if (stored == max) break;
    if (used == line.pending.size()) {
      *error = SERIAL_ERR_TIMEOUT;
      break;
    }
    const char c = line.pending[used++];
    if (terminator >= 0 && static_cast<unsigned char>(c) == terminator) break;
    buffer[stored++] = c;
  }
  line.pending.erase(0, used);
  return stored;
}

inline int16_t Open(const qmlink::LinkParameters& p) {
  recorderLink.handle = p.port;
  recorderLink.transport = p.interface;
  recorderLink.gpibAddress = p.gpibAddress;
  return 0;
}
inline int16_t ProbeFailed() {
  linkError = static_cast<int16_t>(LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT);
  return -3;
}
inline int16_t Write(const char* bytes, int32_t length) {
  const std::string_view command(bytes, static_cast<size_t>(length));
  line.written.append(command);
  line.events.push_back({true, true, std::string(command)});
  // The status request and the trigger are no commands of their own.
  if (command != ";\x1bS" && command != "\x1bT") {
    line.status = line.refuse && line.refuse(command) ? STATUS_COMMAND_ERROR : 0;
    if (line.answer) line.answer(command, line.pending);
  }
  return 0;
}
inline int16_t ReadLine(char* buffer, int32_t max, int terminator) {
  // What the read stored, NULs and all: up to the NUL it ended them with,
  // the last one in the buffer (the link fills it with 0xFF before a read).
  std::memset(buffer + 1, 0xFF, static_cast<size_t>(max));
  const int16_t r = qmlink::Rs232ReadLine(ReadPending, buffer, max, terminator);
  int32_t stored = max;
  while (stored > 0 && buffer[stored] != '\0') --stored;
  line.events.push_back({false, r == 0, std::string(buffer, static_cast<size_t>(stored))});
  return r;
}
inline int16_t Status() {
  const int16_t status = line.status;
  line.status = 0;
  return status;
}
inline void SetTimeout(double, int16_t) {}
inline int32_t InputCount() { return static_cast<int32_t>(line.pending.size()); }
inline void DropInput() { line.pending.clear(); }
inline void Release() {}

inline const qmlink::Transport TRANSPORT = {Open,       ProbeFailed, Write,      ReadLine,  qmlink::Rs232Trigger,
                                            Status,     SetTimeout,  InputCount, DropInput, Release};

}  // namespace detail

inline void Use() { qmlink::UseTransport(&detail::TRANSPORT); }

// The input cut at every occurrence of the separator.
inline std::vector<std::string_view> Split(std::string_view input, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = input.find(separator);
    parts.push_back(input.substr(0, at));
    if (at == std::string_view::npos) return parts;
    input.remove_prefix(at + separator.size());
  }
}

// The lines of a reply as an RS-232 read takes them: cut at each CR, an LF
// at the start of a line (the one after a CR) not part of it.
inline std::vector<std::string> ReplyLines(std::string_view reply) {
  std::vector<std::string> lines;
  for (std::string_view part : Split(reply, "\r")) {
    if (!part.empty() && part.front() == '\n') part.remove_prefix(1);
    lines.emplace_back(part);
  }
  return lines;
}

}  // namespace qmtest::fakeline
