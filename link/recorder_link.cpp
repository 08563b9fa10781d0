// The link's operations, each sent to the transport LinkOpen chose.
#include "link/recorder_link.h"

#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"
#include "link/gpib.h"
#include "link/link_trace.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "link/transport_gpib.h"
#include "link/transport_serial.h"

RecorderLink recorderLink;
int16_t linkError = 0;

namespace qmlink {
namespace {

// The transport a test put in place of the serial port and the GPIB driver.
const Transport* substitute = nullptr;
// The transport of the last LinkOpen, and what the operations go to, open or
// not: the same, or the link trace in front of it.
const Transport* chosen = &SERIAL_TRANSPORT;
const Transport* active = &SERIAL_TRANSPORT;

// The service's cause (300 + n, 700 + n) of the last operation that failed
// on the line, 0 after one that succeeded.  The measurement primitives keep
// only their negative code in linkError; LinkLineGone reads the cause here.
int16_t lastCause = 0;

bool ServiceCause(int16_t error) { return error >= LINK_ERR_SERIAL_BASE; }

// A leaf operation's result, with its cause noted.
int16_t Noted(int16_t result) {
  lastCause = result != 0 && ServiceCause(linkError) ? linkError : 0;
  return result;
}

// Releases whatever the link holds, without touching linkError.
void Release() {
  if (recorderLink.handle != -1) active->release();
  recorderLink.handle = -1;
}

}  // namespace

void UseTransport(const Transport* transport) {
  Release();
  if (chosen == substitute) chosen = active = &SERIAL_TRANSPORT;
  substitute = transport;
}

void SetTimeout(double serialSeconds, int16_t gpibCode) { active->setTimeout(serialSeconds, gpibCode); }

}  // namespace qmlink

using qmlink::active;

int16_t RangeCheck(int32_t value, int32_t maximum, int32_t minimum, int16_t code) {
  if (value < minimum || value > maximum) {
    linkError = code;
    return code;
  }
  return 0;
}

int16_t RecorderConnect() {
  if (LinkOpenConfigured() != 0) {
    PopupMessage("Error in communicating with recorder");
    return 1;
  }
  return 0;
}

int16_t LinkOpen(int16_t interface, int16_t port, int32_t baud, int16_t dataBits, int16_t parity,
                 int16_t stopBits, int16_t gpibAddress, int16_t uartBase, int16_t interruptLine) {
  qmlink::Release();
  linkError = 0;
  qmlink::lastCause = 0;
  if (RangeCheck(port, SERIAL_MAX_PORT, 0, -1) != 0) return -1;

  if (qmlink::substitute) {
    qmlink::chosen = qmlink::substitute;
  } else {
    qmlink::chosen = interface == INTERFACE_GPIB ? &qmlink::GPIB_TRANSPORT : &qmlink::SERIAL_TRANSPORT;
  }
  active = qmlink::TraceOn() ? qmlink::TracedTransport(qmlink::chosen) : qmlink::chosen;
  const qmlink::LinkParameters parameters = {interface, port,        baud,     dataBits,     parity,
                                             stopBits,  gpibAddress, uartBase, interruptLine};
  int16_t result = qmlink::Noted(active->open(parameters));
  if (result != 0) {
    recorderLink.handle = -1;
    return result;
  }

  if (LinkStatus() >= 0) return 0;

  result = qmlink::Noted(active->probeFailed());
  recorderLink.handle = -1;
  return result;
}

int16_t LinkClose() {
  linkError = 0;
  qmlink::Release();
  return 0;
}

int16_t LinkWrite(const char* bytes, int32_t length) {
  linkError = 0;
  return qmlink::Noted(active->write(bytes, length));
}

int16_t LinkReadLine(std::span<char> buffer, int16_t maxLength, int terminator) {
  const toolkit::WaitingNotice waiting;
  linkError = 0;
  if (buffer.empty()) return 0;
  buffer[0] = '\0';
  int32_t max = maxLength < 0 ? 0 : maxLength;
  if (max > static_cast<int32_t>(buffer.size()) - 1) max = static_cast<int32_t>(buffer.size()) - 1;
  return qmlink::Noted(active->readLine(buffer.data(), max, terminator));
}

int16_t LinkTrigger() {
  linkError = 0;
  return active->trigger();
}

int16_t LinkStatus() {
  const toolkit::WaitingNotice waiting;
  linkError = 0;
  const int16_t status = active->status();
  // On RS-232 the status goes through LinkWrite and LinkReadLine, which
  // noted a cause; the GPIB poll leaves its own in linkError.
  if (status >= 0) {
    qmlink::lastCause = 0;
  } else if (qmlink::ServiceCause(linkError)) {
    qmlink::lastCause = linkError;
  }
  return status;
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
  linkError = 0;
  if (recorderLink.handle == -1) return 0;
  return active->inputCount();
}

void LinkDropInput() {
  linkError = 0;
  if (recorderLink.handle == -1) return;
  active->dropInput();
}

void LinkPause() {
  linkError = 0;
  ClockWait(1.0);
}

int16_t LinkOpenConfigured() {
  const CommConfig& c = commConfig;
  // Fields outside their tables give values the link refuses, never a read
  // outside a table.
  int32_t baud = c.baudIndex >= 0 && c.baudIndex < static_cast<int16_t>(BAUD_RATES.size())
                     ? BAUD_RATES[static_cast<size_t>(c.baudIndex)]
                     : 0;
  bool portKnown = c.port >= 1 && c.port <= static_cast<int16_t>(SERIAL_PORT_ADDRESSES.size());
  int16_t uartBase = portKnown ? SERIAL_PORT_ADDRESSES[static_cast<size_t>(c.port - 1)] : 0;
  int16_t irq = portKnown ? SERIAL_PORT_IRQS[static_cast<size_t>(c.port - 1)] : 0;
  return LinkOpen(c.interface, c.port, baud, c.dataBits, c.parity, c.stopBits, c.gpibAddress, uartBase, irq);
}

bool LinkLineGone() {
  if (recorderLink.handle == -1) return true;
  const int16_t cause = qmlink::lastCause;
  if (cause >= LINK_ERR_GPIB_BASE) {
    const int16_t n = static_cast<int16_t>(cause - LINK_ERR_GPIB_BASE);
    return n == GPIB_ERR_SYSTEM || n == GPIB_ERR_HANDLE;
  }
  if (cause >= LINK_ERR_SERIAL_BASE) {
    const int16_t n = static_cast<int16_t>(cause - LINK_ERR_SERIAL_BASE);
    return n == SERIAL_ERR_HANGUP || n == SERIAL_ERR_IO || n == SERIAL_ERR_NOT_OPEN || n == SERIAL_ERR_NO_DEVICE;
  }
  return false;
}
