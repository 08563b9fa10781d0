// The operator's map from the link's ports to TCP endpoints.
#include "link/endpoints.h"

#include <array>
#include <cctype>
#include <optional>

#include "link/serial_port.h"

namespace qmlink {
namespace {

// Slot i holds serial port i + 1, so COM1 is at index 0. An empty slot means the port has no
// mapping, which the lookups below report as nullptr.
std::array<std::optional<Endpoint>, SERIAL_MAX_PORT> serialEndpoints;
std::optional<Endpoint> gpibEndpoint;

std::string Upper(std::string_view text) {
  std::string out(text);
  // The cast comes first because toupper is undefined for a negative char, which a byte above 0x7F
  // can be.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The slot of a port's name, or nullptr when it names no port.
std::optional<Endpoint>* Slot(std::string_view name) {
  const std::string upper = Upper(name);
  if (upper == "GPIB0") return &gpibEndpoint;
  // Exactly four characters leave room for one digit, so COM10 and COM are refused. COM3 gives '3'
  // - '1', index 2.
  if (upper.size() == 4 && upper.compare(0, 3, "COM") == 0 && upper[3] >= '1' &&
      upper[3] < '1' + SERIAL_MAX_PORT) {
    return &serialEndpoints[static_cast<size_t>(upper[3] - '1')];
  }
  return nullptr;
}

// Five digits at most keep n at 99999 or below, so the sum cannot overflow before the range check.
// Leading zeros count as digits: 04001 is 4001, but 004001 is refused. port is written only on
// success.
bool ParsePort(std::string_view digits, uint16_t& port) {
  if (digits.empty() || digits.size() > 5) return false;
  uint32_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (n < 1 || n > 65535) return false;
  port = static_cast<uint16_t>(n);
  return true;
}

// endpoint changes only when the whole text is accepted, since the port is the last check and the
// host is stored after it.
bool ParseEndpoint(std::string_view text, Endpoint& endpoint, std::string& error) {
  std::string_view host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    // The length test must precede the look at close + 1, as the bracket may be the last
    // character.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "'" + std::string(text) + "' is no [ADDRESS]:PORT";
      return false;
    }
    // For [fe80::1]:4001 close is 8, so the host is the 7 characters from 1 and the port starts at
    // 10.
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
      error = "'" + std::string(text) + "' has no :PORT";
      return false;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // The split was at the last colon, so another one left in the host means a bare IPv6 address,
    // where ::1:4001 could be read two ways.
    if (host.find(':') != std::string_view::npos) {
      error = "write an IPv6 address in brackets, as [" + std::string(host) + "]:" + std::string(port);
      return false;
    }
  }
  if (host.empty()) {
    error = "'" + std::string(text) + "' names no host";
    return false;
  }
  for (char c : host) {
    // Without the cast, bytes above 0x7F could be negative and count as control characters.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
      error = "the host name '" + std::string(host) + "' holds a blank or a control character";
      return false;
    }
  }
  if (!ParsePort(port, endpoint.port)) {
    error = "the TCP port '" + std::string(port) + "' is not a number from 1 to 65535";
    return false;
  }
  endpoint.host = std::string(host);
  return true;
}

}  // namespace

std::string Endpoint::Text() const {
  const std::string shown = host.find(':') == std::string::npos ? host : "[" + host + "]";
  return shown + ":" + std::to_string(port);
}

bool ParsePortMapping(std::string_view text, PortMapping& mapping, std::string& error) {
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    error = "'" + std::string(text) + "' is no PORT=HOST:TCP-PORT (such as COM2=bench7:4001)";
    return false;
  }
  const std::string name = Upper(text.substr(0, equals));
  // The slot serves only to test the name here; nothing is recorded until MapPort.
  if (!Slot(name)) {
    error = "'" + std::string(text.substr(0, equals)) + "' is no port: COM1 to COM" +
            std::to_string(SERIAL_MAX_PORT) + " or GPIB0";
    return false;
  }
  Endpoint endpoint;
  if (!ParseEndpoint(text.substr(equals + 1), endpoint, error)) return false;
  mapping = PortMapping{name, std::move(endpoint)};
  return true;
}

void MapPort(const PortMapping& mapping) {
  // A name without a slot is ignored silently.
  if (std::optional<Endpoint>* slot = Slot(mapping.port)) *slot = mapping.endpoint;
}

bool MapPortToEndpoint(std::string_view text, std::string& error) {
  PortMapping mapping;
  if (!ParsePortMapping(text, mapping, error)) return false;
  MapPort(mapping);
  return true;
}

const Endpoint* SerialPortEndpoint(int16_t port) {
  if (port < 1 || port > SERIAL_MAX_PORT) return nullptr;
  const std::optional<Endpoint>& slot = serialEndpoints[static_cast<size_t>(port - 1)];
  // The pointer leads into the map itself, so a later mapping of this port shows through it and
  // ClearPortEndpoints leaves it dangling.
  return slot ? &*slot : nullptr;
}

const Endpoint* GpibAdapterEndpoint() { return gpibEndpoint ? &*gpibEndpoint : nullptr; }

void ClearPortEndpoints() {
  for (std::optional<Endpoint>& slot : serialEndpoints) slot.reset();
  gpibEndpoint.reset();
}

}  // namespace qmlink
