// The link's operations, each sent to the transport LinkOpen chose.
#include "link/recorder_link.h"

#include <algorithm>
#include <cstring>

#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"
#include "link/endpoints.h"
#include "link/gpib.h"
#include "link/link_trace.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "link/transport_gpib.h"
#include "link/transport_serial.h"
#include "link/transport_tcp.h"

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
// on the line, 0 after one that succeeded; and whether that failure showed
// the line gone.  The measurement primitives keep only their negative code
// in linkError; LinkLineGone reads these.
int16_t lastCause = 0;
bool lastGone = false;

// The length of the line the last LinkReadLine stored (LinkLineLength).
int32_t lineLength = 0;

bool ServiceCause(int16_t error) { return error >= LINK_ERR_SERIAL_BASE; }

// The last failure of this operator action, and the link it may come on.
LinkFailure failure;
uint32_t failureAction = 0;
LinkParameters openedWith;
bool opening = false;
double appliedSeconds = LINK_TIMEOUT_NORMAL;  // the time-out the transport has now
std::string lastCommand;

void Record(int16_t cause) {
  failure = LinkFailure{};
  failure.cause = cause;
  failure.opening = opening;
  failure.interface = openedWith.interface;
  failure.port = openedWith.port;
  failure.gpibAddress = openedWith.gpibAddress;
  failure.baud = openedWith.baud;
  failure.seconds = appliedSeconds;
  failure.command = lastCommand;
  failureAction = toolkit::OperatorEvents();
}

// What a command is called in a text: without the ';' before it and its
// line end; the status request and the trigger are no commands of this kind.
void NoteWritten(const char* bytes, int32_t length) {
  if (length <= 0 || bytes[length > 1 && bytes[0] == ';' ? 1 : 0] == '\x1B') return;
  std::string command(bytes, static_cast<size_t>(length));
  if (!command.empty() && command[0] == ';') command.erase(0, 1);
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r' || command.back() == '\0')) {
    command.pop_back();
  }
  lastCommand = std::move(command);
}

// A cause that says the line itself is gone: the port hung up or failed,
// the device is missing, the GPIB adapter's line failed.
bool LineGoneCause(int16_t cause) {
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

// A cause that says the recorder let a wait run its time-out out.
bool TimeOutCause(int16_t cause) {
  return cause == LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT || cause == LINK_ERR_GPIB_BASE + GPIB_ERR_TIMEOUT;
}

// What the link learnt of the line in the operator action now running
// (toolkit::OperatorEvents): that it is gone, after which every wait on it
// fails at once as the failure that showed it did; or that the recorder let
// a wait run out, after which the action's waits last at most the short
// time-out.  The next action, or a new LinkOpen, starts afresh.
struct ActionRule {
  uint32_t action = 0;
  bool gone = false;
  int16_t goneResult = 0;
  int16_t goneCause = 0;
  bool timedOut = false;
};
ActionRule rule;

// The time-out the link was asked for (by LinkOpen, LinkSetTimeout, the card
// settings command), which the short one stands in for after a time-out.
double askedSeconds = LINK_TIMEOUT_NORMAL;
int16_t askedCode = GPIB_TIMEOUT_NORMAL;
// False while the transport's time-out is not yet the one the rule asks for.
// It is set at the start of the next wait, not at the failure that changed
// the rule: the service's last error must stay that failure's.
bool timeoutApplied = true;

// The seconds a time-out stands for on the open link.
double SecondsOf(double serialSeconds, int16_t gpibCode) {
  return openedWith.interface == INTERFACE_GPIB ? TimeoutSeconds(gpibCode) : serialSeconds;
}

void ApplyTimeout() {
  timeoutApplied = true;
  if (recorderLink.handle == -1) return;
  const double seconds = rule.timedOut ? std::min(askedSeconds, LINK_TIMEOUT_SHORT) : askedSeconds;
  const int16_t code = rule.timedOut ? std::min(askedCode, GPIB_TIMEOUT_SHORT) : askedCode;
  appliedSeconds = SecondsOf(seconds, code);
  active->setTimeout(seconds, code);
}

// A new operator action forgets what the one before learnt.
void FollowAction() {
  const uint32_t now = toolkit::OperatorEvents();
  if (now == rule.action) return;
  if (rule.timedOut) timeoutApplied = false;
  rule = ActionRule{};
  rule.action = now;
}

// The start of a wait on the recorder: true when the line is known gone in
// this action (linkError then holds the cause that showed it); else the
// time-out the rule asks for is in place.
bool KnownGone() {
  FollowAction();
  if (rule.gone) {
    linkError = rule.goneCause;
    return true;
  }
  if (!timeoutApplied) ApplyTimeout();
  return false;
}

// Notes what a failure showed: result is its code, cause the service's
// (300 + n, 700 + n), wrote whether it was a write.  A write that failed
// (a hang-up, a line held back until its time-out) leaves the line gone.
void Learn(int16_t result, int16_t cause, bool wrote) {
  Record(cause);
  lastCause = ServiceCause(cause) ? cause : 0;
  lastGone = wrote || LineGoneCause(cause);
  if (lastGone) {
    rule.gone = true;
    rule.goneResult = result;
    rule.goneCause = cause;
  } else if (TimeOutCause(cause) && !rule.timedOut) {
    rule.timedOut = true;
    timeoutApplied = false;
  }
}

// A leaf operation's result, with what it showed noted.
int16_t Noted(int16_t result, bool wrote = false) {
  if (result == 0) {
    lastCause = 0;
    lastGone = false;
  } else {
    Learn(result, linkError, wrote);
  }
  return result;
}

// Releases whatever the link holds, without touching linkError.
void Release() {
  if (recorderLink.handle != -1) active->release();
  recorderLink.handle = -1;
}

}  // namespace

const LinkFailure& LastLinkFailure() {
  static const LinkFailure NONE;
  return failureAction == toolkit::OperatorEvents() ? failure : NONE;
}

void NoteCommandResult(int16_t code) { Record(code); }

void NoteFailureText(const std::string& text) {
  Record(0);
  failure.text = text;
}

void UseTransport(const Transport* transport) {
  Release();
  if (chosen == substitute) chosen = active = &SERIAL_TRANSPORT;
  substitute = transport;
}

void SetTimeout(double serialSeconds, int16_t gpibCode) {
  FollowAction();
  askedSeconds = serialSeconds;
  askedCode = gpibCode;
  ApplyTimeout();
}

}  // namespace qmlink

using qmlink::active;

int16_t RangeCheck(int32_t value, int32_t maximum, int32_t minimum, int16_t code) {
  if (value < minimum || value > maximum) {
    linkError = code;
    return code;
  }
  return 0;
}

int16_t LinkOpen(int16_t interface, int16_t port, int32_t baud, int16_t dataBits, int16_t parity,
                 int16_t stopBits, int16_t gpibAddress, int16_t uartBase, int16_t interruptLine) {
  // The GPIB open polls the device, and the probe waits for its status.
  const toolkit::WaitingNotice waiting;
  qmlink::Release();
  linkError = 0;
  qmlink::lastCause = 0;
  qmlink::lastGone = false;
  qmlink::rule = qmlink::ActionRule{};
  qmlink::rule.action = toolkit::OperatorEvents();
  qmlink::askedSeconds = LINK_TIMEOUT_NORMAL;
  qmlink::askedCode = GPIB_TIMEOUT_NORMAL;
  qmlink::timeoutApplied = true;  // the transport opens with the normal one
  const qmlink::LinkParameters parameters = {interface, port,        baud,     dataBits,     parity,
                                             stopBits,  gpibAddress, uartBase, interruptLine};
  qmlink::openedWith = parameters;
  qmlink::failure = qmlink::LinkFailure{};
  qmlink::lastCommand.clear();
  qmlink::appliedSeconds = qmlink::SecondsOf(LINK_TIMEOUT_NORMAL, GPIB_TIMEOUT_NORMAL);
  // Whatever fails before the end of the probe fails the opening.
  struct Opening {
    Opening() { qmlink::opening = true; }
    ~Opening() { qmlink::opening = false; }
  } opening;
  if (RangeCheck(port, SERIAL_MAX_PORT, 0, -1) != 0) {
    qmlink::Record(-1);
    return -1;
  }

  if (qmlink::substitute) {
    qmlink::chosen = qmlink::substitute;
  } else if (interface == INTERFACE_GPIB) {
    qmlink::chosen = &qmlink::GPIB_TRANSPORT;
  } else {
    qmlink::chosen = qmlink::SerialPortEndpoint(port) ? &qmlink::TCP_TRANSPORT : &qmlink::SERIAL_TRANSPORT;
  }
  active = qmlink::TraceOn() ? qmlink::TracedTransport(qmlink::chosen) : qmlink::chosen;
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
  const toolkit::WaitingNotice waiting;
  linkError = 0;
  if (qmlink::KnownGone()) return qmlink::rule.goneResult;
  qmlink::NoteWritten(bytes, length);
  return qmlink::Noted(active->write(bytes, length), true);
}

int16_t LinkReadLine(std::span<char> buffer, int16_t maxLength, int terminator) {
  const toolkit::WaitingNotice waiting;
  linkError = 0;
  qmlink::lineLength = 0;
  if (buffer.empty()) return 0;
  buffer[0] = '\0';
  if (qmlink::KnownGone()) return qmlink::rule.goneResult;
  int32_t max = maxLength < 0 ? 0 : maxLength;
  if (max > static_cast<int32_t>(buffer.size()) - 1) max = static_cast<int32_t>(buffer.size()) - 1;
  // Filled with a byte that no read leaves behind, so the NUL the transport
  // ends the line with is the last one, whatever NULs the line holds.
  std::memset(buffer.data() + 1, 0xFF, static_cast<size_t>(max));
  const int16_t result = qmlink::Noted(active->readLine(buffer.data(), max, terminator));
  if (result == 0) {
    int32_t end = max;
    while (end > 0 && buffer[static_cast<size_t>(end)] != '\0') --end;
    qmlink::lineLength = end;
  }
  return result;
}

int32_t LinkLineLength() { return qmlink::lineLength; }

int16_t LinkTrigger() {
  const toolkit::WaitingNotice waiting;
  linkError = 0;
  // The RS-232 trigger is a LinkWrite, which fails at once on a line known
  // gone; the GPIB trigger's result is not looked at, and on such a line it
  // is not sent.
  if (recorderLink.transport == INTERFACE_GPIB && qmlink::KnownGone()) {
    linkError = 0;
    return 0;
  }
  return active->trigger();
}

int16_t LinkStatus() {
  const toolkit::WaitingNotice waiting;
  linkError = 0;
  // On RS-232 the status goes through LinkWrite and LinkReadLine, which
  // note what they showed and fail at once on a line known gone.  The GPIB
  // poll comes after a pause, which a line known gone is spared, and leaves
  // its cause in linkError.
  // A status with the refusal bit is noted as the recorder's answer to the
  // last command.
  auto refusal = [](int16_t status) {
    if (status >= 0 && (status & STATUS_COMMAND_ERROR) != 0) {
      qmlink::Record(STATUS_COMMAND_ERROR);
    } else if (status >= 0 && qmlink::failure.cause == STATUS_COMMAND_ERROR) {
      qmlink::failure = qmlink::LinkFailure{};  // a later command was taken
    }
    return status;
  };
  if (recorderLink.transport != INTERFACE_GPIB) return refusal(active->status());
  if (qmlink::KnownGone()) return qmlink::rule.goneResult;
  const int16_t status = active->status();
  if (status >= 0) {
    qmlink::lastCause = 0;
    qmlink::lastGone = false;
  } else {
    qmlink::Learn(status, linkError, false);
  }
  return refusal(status);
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

bool LinkLineGone() { return recorderLink.handle == -1 || qmlink::lastGone; }
