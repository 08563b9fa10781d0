// The table of the link's causes and the words for each, and the opening of
// the link for a feature that says why it failed.
#include "link/link_cause.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"
#include "link/endpoints.h"
#include "link/gpib.h"
#include "link/recorder_commands.h"
#include "link/serial_port.h"

namespace qmlink {
namespace {

// When an entry of the table applies.
enum class When : uint8_t {
  Any,
  Opening,  // while the link was being opened
  Later,    // after it was open
  Network,  // on a port reached over TCP
  Local,    // on a local line
};

// The words for one cause.  In the text: {port} the port's name (COM2,
// GPIB0), {at} its endpoint " (HOST:PORT)" when it is reached over TCP,
// {endpoint} and {host} that endpoint, {device} the file of a local line,
// {missing} what of that file is missing, {time} the time-out in seconds,
// {address} the GPIB address, {baud} the rate, {command} the last command,
// {number} the cause's number.
struct Cause {
  int16_t cause;
  When when;
  const char* text;
};

constexpr int16_t S = LINK_ERR_SERIAL_BASE;
constexpr int16_t G = LINK_ERR_GPIB_BASE;

// The first entry of a cause whose condition holds gives the text.
constexpr Cause CAUSES[] = {
    {S + SERIAL_ERR_PORT, When::Any, "{port} is no serial port: the ports are COM1 to COM8"},
    {S + SERIAL_ERR_NOT_OPEN, When::Any, "{port}{at}: the port is not open"},
    {S + SERIAL_ERR_ALREADY_OPEN, When::Any, "{port} is already open in this program"},
    {S + SERIAL_ERR_NO_DEVICE, When::Any, "{missing}"},
    {S + SERIAL_ERR_IN_USE, When::Any, "{port} is in use by another program"},
    {S + SERIAL_ERR_BAUD, When::Any, "{port} does not take {baud} baud"},
    {S + SERIAL_ERR_FRAMING, When::Any, "{port} does not take these data bits, parity and stop bits"},
    {S + SERIAL_ERR_QUEUE, When::Any, "{port}: its queue sizes were refused"},
    {S + SERIAL_ERR_NOT_SERIAL, When::Any, "{device} is no serial line"},
    {S + SERIAL_ERR_TIMEOUT, When::Any, "{port}{at}: no answer within {time} s"},
    {S + SERIAL_ERR_IO, When::Any, "{port}{at}: the line failed (a read or write error)"},
    {S + SERIAL_ERR_HANGUP, When::Network, "{port}: the connection to {endpoint} was lost"},
    {S + SERIAL_ERR_HANGUP, When::Any, "{port}: the line was hung up"},
    {S + SERIAL_ERR_ARGUMENT, When::Any, "{port}: a read or write was refused (a count or time-out)"},
    {S + SERIAL_ERR_HOST_UNKNOWN, When::Any, "{port}: the host {host} is unknown"},
    {S + SERIAL_ERR_REFUSED, When::Any, "{port}: {endpoint} refused the connection or cannot be reached"},

    {G + GPIB_ERR_SYSTEM, When::Network, "{port}: the connection to {endpoint} failed"},
    {G + GPIB_ERR_SYSTEM, When::Opening, "{missing}"},
    {G + GPIB_ERR_SYSTEM, When::Any, "{port}: the adapter's line failed"},
    {G + GPIB_ERR_HANDLE, When::Any, "{port}: the device is not open"},
    {G + GPIB_ERR_IN_USE, When::Any, "{port} is in use by another program"},
    {G + GPIB_ERR_REFUSED, When::Any, "{port}: {endpoint} refused the connection or cannot be reached"},
    {G + GPIB_ERR_HOST_UNKNOWN, When::Any, "{port}: the host {host} is unknown"},
    {G + GPIB_ERR_ARGUMENT, When::Any, "{port}: address {address} or a setting was refused"},
    {G + GPIB_ERR_TIMEOUT, When::Opening, "{port}{at}: the adapter did not answer within {time} s"},
    {G + GPIB_ERR_TIMEOUT, When::Any, "{port}{at}: the recorder at address {address} did not answer within {time} s"},
    {G + GPIB_ERR_ADAPTER, When::Any, "{port}{at}: the adapter answered something that is no reply"},

    {-1, When::Opening, "{port} is no serial port: the ports are COM1 to COM8"},
    {-1, When::Any, "a value was refused before anything was sent"},
    {-2, When::Any, "{port}: no GPIB device entry is free"},

    {STATUS_COMMAND_ERROR, When::Any, "the recorder refused the command {command}"},
    {CARD_ERR_REPLY, When::Any, "the recorder answered the card request with an error (#)"},
    {CARD_ERR_NO_FILE, When::Any, "the card has no such file"},
    {WR_REFUSED, When::Any, "the recorder refused the command {command}"},
    {RD_REFUSED, When::Any, "the recorder refused the command {command}"},
    {READING_ERR_REPLY, When::Any, "the recorder's reply does not fit: too many channel lines or a line too long"},
};

// The longest piece of a command a text shows.
constexpr size_t COMMAND_SHOWN = 30;

bool Gpib(const LinkFailure& f) { return f.interface == INTERFACE_GPIB; }

const Endpoint* EndpointOf(const LinkFailure& f) {
  return Gpib(f) ? GpibAdapterEndpoint() : SerialPortEndpoint(f.port);
}

std::string PortName(const LinkFailure& f) { return Gpib(f) ? "GPIB0" : "COM" + std::to_string(f.port); }

// The local name the program looks for first ("COM2", "GPIB0") and the
// system's device it falls back on.
std::string DevicePath(const LinkFailure& f) {
  return Gpib(f) ? std::string(AdapterPath()) : PortPath(f.port);
}

std::string Shown(const std::string& path) { return path.find('/') == std::string::npos ? "./" + path : path; }

// What is wrong with the file of a line that could not be opened.
std::string Missing(const LinkFailure& f) {
  const std::string local = PortName(f);
  const std::string path = DevicePath(f);
  struct stat st{};
  if (path == local) {
    // The link file is there: its target may not be.
    if (::stat(path.c_str(), &st) != 0) {
      char target[512] = {};
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      if (n > 0) return Shown(path) + " does not exist (it leads to " + std::string(target, static_cast<size_t>(n)) + ")";
      return Shown(path) + " does not exist";
    }
  } else if (::stat(path.c_str(), &st) != 0) {
    return "neither " + Shown(local) + " nor " + path + " exists";
  }
  if (::access(path.c_str(), R_OK | W_OK) != 0) {
    return Shown(path) + " cannot be opened (" + std::strerror(errno) + ")";
  }
  return Shown(path) + " cannot be opened";
}

std::string CommandShown(const std::string& command) {
  std::string shown;
  for (char c : command.substr(0, COMMAND_SHOWN)) {
    const unsigned char u = static_cast<unsigned char>(c);
    shown += u < 0x20 || u == 0x7F ? '?' : c;
  }
  if (command.size() > COMMAND_SHOWN) shown += "...";
  return shown;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

bool Applies(When when, const LinkFailure& f) {
  switch (when) {
    case When::Opening: return f.opening;
    case When::Later: return !f.opening;
    case When::Network: return EndpointOf(f) != nullptr;
    case When::Local: return EndpointOf(f) == nullptr;
    case When::Any: break;
  }
  return true;
}

std::string Expand(const char* text, const LinkFailure& f) {
  const Endpoint* endpoint = EndpointOf(f);
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const char* end = *p == '{' ? std::strchr(p, '}') : nullptr;
    if (!end) {
      out += *p;
      continue;
    }
    const std::string token(p + 1, end);
    p = end;
    if (token == "port") {
      out += PortName(f);
    } else if (token == "at") {
      if (endpoint) out += " (" + endpoint->Text() + ")";
    } else if (token == "endpoint") {
      out += endpoint ? endpoint->Text() : PortName(f);
    } else if (token == "host") {
      out += endpoint ? endpoint->host : std::string("?");
    } else if (token == "device") {
      out += Shown(DevicePath(f));
    } else if (token == "missing") {
      out += Missing(f);
    } else if (token == "time") {
      out += Seconds(f.seconds);
    } else if (token == "address") {
      out += std::to_string(f.gpibAddress);
    } else if (token == "baud") {
      out += std::to_string(f.baud);
    } else if (token == "number") {
      out += std::to_string(f.cause);
    } else if (token == "command") {
      out += CommandShown(f.command);
    }
  }
  // A refusal with no command known ends with "the command".
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace
}  // namespace qmlink

std::string LinkCauseText(const qmlink::LinkFailure& failure) {
  if (!failure.text.empty()) return failure.text;
  if (failure.cause == 0) return std::string();
  for (const qmlink::Cause& c : qmlink::CAUSES) {
    if (c.cause == failure.cause && qmlink::Applies(c.when, failure)) return qmlink::Expand(c.text, failure);
  }
  return qmlink::Expand("{port}{at}: link error {number}", failure);
}

std::string LinkCauseText() { return LinkCauseText(qmlink::LastLinkFailure()); }

void PopupLinkMessage(const char* text) { PopupMessage(text, LinkCauseText().c_str()); }

int16_t RecorderConnect() {
  if (LinkOpenConfigured() != 0) {
    PopupLinkMessage(COMMUNICATING_ERROR);
    return 1;
  }
  return 0;
}
