// Ports of the link that are reached over the network: the operator's map
// from a port's name (COM1 to COM8, GPIB0) to a TCP endpoint (HOST:PORT),
// such as the port of a serial device server in front of the recorder's
// RS-232 line, or a LAN GPIB adapter that speaks the '++' protocol.
//
// Contract
// - ParsePortMapping takes one mapping as the operator writes it,
//   "COM2=bench7:4001", "GPIB0=10.0.0.12:1234", "COM1=[fe80::1%eth0]:4001"
//   (an IPv6 address in brackets; the port's name in any case); false with
//   error saying what is wrong.  MapPort records a mapping; a later mapping
//   of the same port replaces the earlier one.  MapPortToEndpoint does both
//   (nothing is recorded when the text is refused).
// - SerialPortEndpoint and GpibAdapterEndpoint give the endpoint a port is
//   mapped to, or nullptr: the port is the local one, as without a map.
// - The map lives for the run, set at start-up from the command line; the
//   configuration file does not hold it.  ClearPortEndpoints empties it
//   (tests).  Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qmlink {

struct Endpoint {
  std::string host;   // a name, an IPv4 address or an IPv6 address without brackets
  uint16_t port = 0;  // 1..65535
  // HOST:PORT as the operator wrote it ([HOST]:PORT for an IPv6 address).
  std::string Text() const;
};

struct PortMapping {
  std::string port;  // "COM1".."COM8" or "GPIB0"
  Endpoint endpoint;
};

bool ParsePortMapping(std::string_view text, PortMapping& mapping, std::string& error);
void MapPort(const PortMapping& mapping);
bool MapPortToEndpoint(std::string_view text, std::string& error);
const Endpoint* SerialPortEndpoint(int16_t port);
const Endpoint* GpibAdapterEndpoint();
void ClearPortEndpoints();

}  // namespace qmlink
