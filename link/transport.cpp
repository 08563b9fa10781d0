// The rules every RS-232 or GPIB transport of the link shares.
#include "link/transport.h"

#include <cstdint>
#include <cstring>

#include "fmt/format_engine.h"
#include "link/link_trace.h"
#include "link/recorder_link.h"

namespace qmlink {

namespace {

// The bytes a status reply is read in ("ER" and a number), and the reads
// of a longer one that are read away at most.
constexpr int16_t STATUS_REPLY_LENGTH = 9;
constexpr int STATUS_REST_READS = 16;

}  // namespace

int16_t Rs232Status() {
  int16_t r = LinkWrite(";\x1bS", 3);
  if (r != 0) {
    linkError = r;
    return r;
  }
  char reply[STATUS_REPLY_LENGTH + 1];
  r = LinkReadLine(reply, STATUS_REPLY_LENGTH, CR_TERMINATOR);
  // A reply longer than any status (noise) is read away to its end, so that
  // no rest of it is taken for the start of the next reply; one that does
  // not end within STATUS_REST_READS more reads is a status read that failed.
  char rest[STATUS_REPLY_LENGTH + 1];
  for (int k = 0; r == 0 && LinkLineLength() >= STATUS_REPLY_LENGTH; ++k) {
    r = k < STATUS_REST_READS ? LinkReadLine(rest, STATUS_REPLY_LENGTH, CR_TERMINATOR) : -3;
  }
  if (r != 0) {
    linkError = r;
    return r;
  }
  // The recorder's status is never negative: a number that is no status
  // (a sign, or more than a 16-bit status holds) counts as a reply that
  // does not match, not as a failure of the link.
  int32_t status = 0;
  if (ScanFromString(static_cast<const char*>(reply), "ER%d[b4]", &status) != 1) return 0;
  return status >= 0 && status <= INT16_MAX ? static_cast<int16_t>(status) : 0;
}

int16_t Rs232Trigger() { return LinkWrite("\x1bT", 2); }

int16_t Rs232ReadLine(ReadUntil readUntil, char* buffer, int32_t max, int terminator) {
  int16_t error = 0;
  int32_t k = readUntil(buffer, max, terminator, &error);
  if (error == 0 && k > 0 && buffer[0] == '\n' && terminator != '\n') {
    // The LF that ended the previous line is not part of this one.
    std::memmove(buffer, buffer + 1, static_cast<size_t>(k - 1));
    --k;
    if (k == max - 1) {
      // The read was cut by the length, so the line may go on by one byte.
      k += readUntil(buffer + k, 1, terminator, &error);
    }
  }
  if (error != 0) {
    buffer[0] = '\0';
    linkError = static_cast<int16_t>(LINK_ERR_SERIAL_BASE + error);
    return -3;
  }
  buffer[k] = '\0';
  return 0;
}

void GpibEndLine(char* buffer, int32_t max, int32_t count) {
  int32_t k = count < 0 || count > max ? 0 : count;
  // Only a real CR LF end goes: a read cut by its length may hold a CR one
  // byte before its end, and that byte and the CR are the line's.
  if (k >= 2 && buffer[k - 2] == '\r' && buffer[k - 1] == '\n') {
    buffer[k - 2] = '\0';
  } else {
    buffer[k] = '\0';
  }
}

int16_t GpibReadLine(GpibByteRead read, char* buffer, int32_t max, int16_t& held) {
  int32_t n = 0;
  if (held >= 0 && max > 0) {
    buffer[n++] = static_cast<char>(held);
    held = -1;
  }
  auto failed = [buffer](int16_t r) {
    buffer[0] = '\0';
    return r;
  };
  if (n < max || max == 0) {
    int32_t count = 0;
    const int16_t r = read(buffer + n, max - n, &count);
    if (r != 0) return failed(r);
    n += count;
  }
  if (n == max && n > 0 && buffer[n - 1] == '\r') {
    // The line may end right after what the read could hold.
    char next = 0;
    int32_t count = 0;
    const int16_t r = read(&next, 1, &count);
    if (r != 0) return failed(r);
    if (count == 1 && next == '\n') {
      buffer[n - 1] = '\0';
      return 0;
    }
    if (count == 1) held = static_cast<unsigned char>(next);
  }
  GpibEndLine(buffer, max, n);
  return 0;
}

int16_t GpibPolledStatus(SerialPoll poll) {
  LinkPause();
  char polled = 0;
  int16_t error = 0;
  const bool ok = poll(&polled, &error);
  if (TraceOn()) TracePoll(ok, polled, error);
  if (!ok) {
    // A poll that failed is a link failure, not a recorder that is content.
    linkError = static_cast<int16_t>(LINK_ERR_GPIB_BASE + error);
    return -2;
  }
  return static_cast<int16_t>(static_cast<unsigned char>(polled) & 0x1F);
}

}  // namespace qmlink
