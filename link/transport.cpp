// The rules every RS-232 or GPIB transport of the link shares.
#include "link/transport.h"

#include <cstring>

#include "fmt/format_engine.h"
#include "link/link_trace.h"
#include "link/recorder_link.h"

namespace qmlink {

int16_t Rs232Status() {
  int16_t r = LinkWrite(";\x1bS", 3);
  if (r != 0) {
    linkError = r;
    return r;
  }
  char reply[10];
  r = LinkReadLine(reply, 9, CR_TERMINATOR);
  if (r != 0) {
    linkError = r;
    return r;
  }
  int16_t status = 0;
  if (ScanFromString(static_cast<const char*>(reply), "ER%d", &status) != 1) return 0;
  return status;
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
  if (k >= 2 && buffer[k - 2] == '\r') {
    buffer[k - 2] = '\0';
  } else {
    buffer[k] = '\0';
  }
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
