// The link over TCP: the recorder's serial port on a device server.
#include "link/transport_tcp.h"

#include "link/endpoints.h"
#include "link/recorder_link.h"
#include "link/serial_port.h"

namespace qmlink {
namespace {

Line connection;
// The outcome of the last operation on the connection, as SerialLastError
// is the serial service's.
int16_t lastError = SERIAL_OK;

int16_t Failed(int16_t result) {
  linkError = static_cast<int16_t>(LINK_ERR_SERIAL_BASE + lastError);
  return result;
}

int16_t Open(const LinkParameters& p) {
  const Endpoint* endpoint = SerialPortEndpoint(p.port);
  // LinkOpen takes this transport only for a mapped port.
  lastError = endpoint ? connection.Connect(endpoint->host, endpoint->port, LINK_TIMEOUT_NORMAL)
                       : SERIAL_ERR_NO_DEVICE;
  if (lastError != SERIAL_OK) return Failed(-2);
  recorderLink.handle = p.port;
  recorderLink.transport = p.interface;
  recorderLink.gpibAddress = p.gpibAddress;
  return 0;
}

void Release() { connection.Close(); }

int16_t ProbeFailed() {
  Failed(-3);
  Release();
  return -3;
}

int16_t Write(const char* bytes, int32_t length) {
  size_t written = 0;
  lastError = length < 0 ? SERIAL_ERR_ARGUMENT : connection.Write(bytes, static_cast<size_t>(length), &written);
  return lastError == SERIAL_OK ? 0 : Failed(-3);
}

int32_t ReadConnection(char* buffer, int32_t max, int terminator, int16_t* error) {
  size_t stored = 0;
  lastError = max < 0 || terminator < 0 || terminator > 255
                  ? SERIAL_ERR_ARGUMENT
                  : connection.ReadUntil(buffer, static_cast<size_t>(max), terminator, &stored);
  *error = lastError;
  return static_cast<int32_t>(stored);
}

int16_t ReadLine(char* buffer, int32_t max, int terminator) {
  return Rs232ReadLine(ReadConnection, buffer, max, terminator);
}

void ChangeTimeout(double serialSeconds, int16_t /*gpibCode*/) { lastError = connection.SetTimeout(serialSeconds); }

int32_t CountInput() { return connection.InputCount(); }

void DropInput() { connection.DropInput(); }

}  // namespace

const Transport TCP_TRANSPORT = {
    Open, ProbeFailed, Write, ReadLine, Rs232Trigger, Rs232Status, ChangeTimeout, CountInput, DropInput, Release,
};

}  // namespace qmlink
