// The link over the serial-port service: the recorder on a PC serial port.
#include "link/transport_serial.h"

#include "link/recorder_link.h"
#include "link/serial_port.h"

namespace qmlink {
namespace {

int16_t SerialLinkError() { return static_cast<int16_t>(LINK_ERR_SERIAL_BASE + SerialLastError()); }

int16_t Open(const LinkParameters& p) {
  SerialOpen(p.port, p.baud, p.parity, p.dataBits, p.stopBits, LINK_INPUT_QUEUE_SIZE, LINK_OUTPUT_QUEUE_SIZE,
             p.uartBase, p.interruptLine);
  // The handle is stored only past this check, so a failed open leaves recorderLink as it was.
  if (SerialLastError() != 0) {
    linkError = SerialLinkError();
    return -2;
  }
  // The outcome of these three settings is not looked at; the open still returns 0.
  SerialSetTimeout(p.port, LINK_TIMEOUT_NORMAL);
  SerialSetHandshake(p.port, 1);
  SerialSetXonXoff(p.port, 1);
  recorderLink.handle = p.port;
  // Any interface but GPIB is opened as a serial port and keeps its number.
  recorderLink.transport = p.interface;
  recorderLink.gpibAddress = p.gpibAddress;
  return 0;
}

void Release() { SerialClose(recorderLink.handle); }

int16_t ProbeFailed() {
  // The error is read before Release, because closing is another call on the service and could
  // replace it.
  linkError = SerialLinkError();
  Release();
  return -3;
}

int16_t Write(const char* bytes, int32_t length) {
  SerialWrite(recorderLink.handle, bytes, length);
  if (SerialLastError() != 0) {
    linkError = SerialLinkError();
    return -3;
  }
  return 0;
}

int32_t ReadPort(char* buffer, int32_t max, int terminator, int16_t* error) {
  // The count comes back even with an error set; Rs232ReadLine then empties the buffer.
  int32_t k = SerialReadUntil(recorderLink.handle, buffer, max, terminator);
  *error = SerialLastError();
  return k;
}

int16_t ReadLine(char* buffer, int32_t max, int terminator) {
  // ReadPort may run twice: with max 9, nine bytes starting with a stray LF leave eight, so one
  // more is requested.
  return Rs232ReadLine(ReadPort, buffer, max, terminator);
}

void ChangeTimeout(double serialSeconds, int16_t /*gpibCode*/) {
  SerialSetTimeout(recorderLink.handle, serialSeconds);
}

int32_t CountInput() {
  int32_t n = SerialInputCount(recorderLink.handle);
  // A negative count becomes 0, and linkError stays untouched.
  return n < 0 ? 0 : n;
}

void DropInput() { SerialDropInput(recorderLink.handle); }

}  // namespace

// Entries are positional and must follow the member order of Transport.
const Transport SERIAL_TRANSPORT = {
    Open, ProbeFailed, Write, ReadLine, Rs232Trigger, Rs232Status, ChangeTimeout, CountInput, DropInput, Release,
};

}  // namespace qmlink
