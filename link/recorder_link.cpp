#include "link/recorder_link.h"

#include <cstring>

#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "link/comm_config.h"
#include "link/gpib.h"
#include "link/serial_port.h"

RecorderLink recorderLink;
int16_t linkError = 0;

namespace {

constexpr int32_t INPUT_QUEUE_SIZE = 10240;
constexpr int32_t OUTPUT_QUEUE_SIZE = 1024;
constexpr int16_t GPIB_END_OF_STRING = GPIB_EOS_READ_END | 0x0A;

bool GpibFailed() { return (GpibStatus() & GPIB_STATUS_ERR) != 0; }

int16_t GpibLinkError() { return static_cast<int16_t>(LINK_ERR_GPIB_BASE + GpibError()); }

int16_t SerialLinkError() { return static_cast<int16_t>(LINK_ERR_SERIAL_BASE + SerialLastError()); }

// Releases whatever the link holds, without touching linkError.
void Release() {
  if (recorderLink.handle != -1) {
    if (recorderLink.transport == 1) {
      GpibCloseDevice(recorderLink.handle);
    } else {
      SerialClose(recorderLink.handle);
    }
  }
  recorderLink.handle = -1;
}

}  // namespace

namespace qmlink {

void SetTimeout(double serialSeconds, int16_t gpibCode) {
  if (recorderLink.transport != 1) {
    SerialSetTimeout(recorderLink.handle, serialSeconds);
  } else {
    GpibSetTimeout(recorderLink.handle, gpibCode);
  }
}

}  // namespace qmlink

int16_t RangeCheck(int32_t value, int32_t maximum, int32_t minimum, int16_t code) {
  if (value < minimum || value > maximum) {
    linkError = code;
    return code;
  }
  return 0;
}

int16_t RecorderConnect() {
  const CommConfig& c = commConfig;
  // Fields outside their tables give values the link refuses, never a read
  // outside a table.
  int32_t baud = c.baudIndex >= 0 && c.baudIndex < static_cast<int16_t>(BAUD_RATES.size())
                     ? BAUD_RATES[static_cast<size_t>(c.baudIndex)]
                     : 0;
  bool portKnown = c.port >= 1 && c.port <= static_cast<int16_t>(SERIAL_PORT_ADDRESSES.size());
  int16_t uartBase = portKnown ? SERIAL_PORT_ADDRESSES[static_cast<size_t>(c.port - 1)] : 0;
  int16_t irq = portKnown ? SERIAL_PORT_IRQS[static_cast<size_t>(c.port - 1)] : 0;
  int16_t result = LinkOpen(c.interface, c.port, baud, c.dataBits, c.parity, c.stopBits,
                            c.gpibAddress, uartBase, irq);
  if (result != 0) {
    PopupMessage("Error in communicating with recorder");
    return 1;
  }
  return 0;
}

int16_t LinkOpen(int16_t interface, int16_t port, int32_t baud, int16_t dataBits, int16_t parity,
                 int16_t stopBits, int16_t gpibAddress, int16_t uartBase, int16_t interruptLine) {
  Release();
  linkError = 0;
  if (RangeCheck(port, 8, 0, -1) != 0) return -1;

  if (interface == 1) {
    int16_t handle = GpibOpenDevice("", "PQM");
    if (GpibFailed()) {
      linkError = GpibLinkError();
      return -2;
    }
    if (handle < 0) {
      linkError = -2;
      return -2;
    }
    recorderLink.handle = handle;
    recorderLink.transport = 1;
    recorderLink.gpibAddress = gpibAddress;
    GpibSetAddress(handle, gpibAddress);
    GpibSetTimeout(handle, GPIB_TIMEOUT_NORMAL);
    GpibSetEndOfString(handle, GPIB_END_OF_STRING);
    char dropped = 0;
    GpibSerialPoll(handle, &dropped);
    if (GpibFailed()) {
      linkError = GpibLinkError();
      Release();
      return -2;
    }
  } else {
    SerialOpen(port, baud, parity, dataBits, stopBits, INPUT_QUEUE_SIZE, OUTPUT_QUEUE_SIZE, uartBase,
               interruptLine);
    if (SerialLastError() != 0) {
      linkError = SerialLinkError();
      return -2;
    }
    SerialSetTimeout(port, LINK_TIMEOUT_NORMAL);
    SerialSetHandshake(port, 1);
    SerialSetXonXoff(port, 1);
    recorderLink.handle = port;
    // Any interface but GPIB was opened as a serial port, and every
    // operation treats every transport but 1 as one.
    recorderLink.transport = interface;
    recorderLink.gpibAddress = gpibAddress;
  }

  if (LinkStatus() >= 0) return 0;

  if (recorderLink.transport == 1) {
    linkError = GpibLinkError();
    Release();
    return -2;
  }
  linkError = SerialLinkError();
  Release();
  return -3;
}

int16_t LinkClose() {
  linkError = 0;
  Release();
  return 0;
}

int16_t LinkWrite(const char* bytes, int32_t length) {
  linkError = 0;
  if (recorderLink.transport != 1) {
    SerialWrite(recorderLink.handle, bytes, length);
    if (SerialLastError() != 0) {
      linkError = SerialLinkError();
      return -3;
    }
  } else {
    GpibWrite(recorderLink.handle, bytes, length);
    if (GpibFailed()) {
      linkError = GpibLinkError();
      return -2;
    }
  }
  return 0;
}

int16_t LinkReadLine(std::span<char> buffer, int16_t maxLength, int terminator) {
  linkError = 0;
  if (buffer.empty()) return 0;
  buffer[0] = '\0';
  int32_t max = maxLength < 0 ? 0 : maxLength;
  if (max > static_cast<int32_t>(buffer.size()) - 1) max = static_cast<int32_t>(buffer.size()) - 1;

  if (recorderLink.transport != 1) {
    int16_t port = recorderLink.handle;
    int32_t k = SerialReadUntil(port, buffer.data(), max, terminator);
    if (SerialLastError() == 0 && k > 0 && buffer[0] == '\n' && terminator != '\n') {
      // The LF that ended the previous line (the recorder ends lines with
      // CR LF and the read stopped at the CR) is not part of this one.
      std::memmove(buffer.data(), buffer.data() + 1, static_cast<size_t>(k - 1));
      --k;
      if (k == max - 1) {
        // The read was cut by the length, so the line may go on by one byte.
        k += SerialReadUntil(port, buffer.data() + k, 1, terminator);
      }
    }
    if (SerialLastError() != 0) {
      buffer[0] = '\0';
      linkError = SerialLinkError();
      return -3;
    }
    buffer[static_cast<size_t>(k)] = '\0';
    return 0;
  }

  GpibRead(recorderLink.handle, buffer.data(), max);
  if (GpibFailed()) {
    buffer[0] = '\0';
    linkError = GpibLinkError();
    return -2;
  }
  int32_t k = GpibCount();
  if (k < 0 || k > max) k = 0;
  if (k >= 2 && buffer[static_cast<size_t>(k - 2)] == '\r') {
    buffer[static_cast<size_t>(k - 2)] = '\0';
  } else {
    buffer[static_cast<size_t>(k)] = '\0';
  }
  return 0;
}

int16_t LinkTrigger() {
  if (recorderLink.transport != 1) return LinkWrite("\x1bT", 2);
  linkError = 0;
  GpibTrigger(recorderLink.handle);
  return 0;
}

int16_t LinkStatus() {
  linkError = 0;
  if (recorderLink.transport != 1) {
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
  LinkPause();
  char polled = 0;
  GpibSerialPoll(recorderLink.handle, &polled);
  if (GpibFailed()) {
    // A poll that failed is a link failure, not a recorder that is content.
    linkError = GpibLinkError();
    return -2;
  }
  return static_cast<int16_t>(static_cast<unsigned char>(polled) & 0x1F);
}

void LinkSetTimeout(int16_t longTimeout) {
  linkError = 0;
  if (longTimeout) {
    qmlink::SetTimeout(LINK_TIMEOUT_LONG, GPIB_TIMEOUT_LONG);
  } else {
    qmlink::SetTimeout(LINK_TIMEOUT_NORMAL, GPIB_TIMEOUT_NORMAL);
  }
}

int32_t LinkInputCount() {
  if (recorderLink.transport == 1 || recorderLink.handle == -1) return 0;
  int32_t n = SerialInputCount(recorderLink.handle);
  return n < 0 ? 0 : n;
}

void LinkPause() { ClockWait(1.0); }
