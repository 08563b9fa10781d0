// GPIB driver interface over a controller that speaks the "++" adapter
// protocol on a serial line, or over TCP (a LAN adapter).
//
// What goes to the adapter:
//   on opening its line  "++mode 1" (controller), "++auto 0" (listen only when
//                        asked), "++eos 3" (add no line end to data),
//                        "++eoi 1" (mark the last data byte with EOI)
//   before a device call "++addr N" when the adapter talks to another address
//   data                 the bytes, each CR, LF, ESC and '+' preceded by ESC,
//                        then an unescaped LF that ends the adapter's input
//   read                 "++read N" (N the end-of-string byte) or "++read eoi";
//                        the device's bytes come back up to and with that byte
//   serial poll          "++spoll"; the adapter answers the status byte in
//                        decimal, ended by LF (a CR before it is allowed)
//   trigger              "++trg"
// Every adapter command ends with LF.
#include "link/gpib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "link/endpoints.h"
#include "link/serial_port.h"

namespace qmlink {
namespace {

constexpr size_t MAX_REPLY = 65536;  // a device reply longer than this is cut

struct Device {
  bool open = false;
  int16_t address = 0;
  int16_t timeoutCode = GPIB_TIMEOUT_DEFAULT;
  int16_t eosMode = 0;
  std::vector<char> leftover;  // reply bytes that did not fit the last read
};

std::array<Device, GPIB_MAX_DEVICES> devices;
qmlink::Line adapter;
int16_t adapterAddress = -1;  // address the adapter talks to; -1 not known

uint16_t status = 0;
int16_t error = 0;
int32_t count = 0;

int16_t Succeed() {
  status = GPIB_STATUS_CMPL;
  return 0;
}

int16_t Fail(int16_t number, uint16_t extra = 0) {
  status = GPIB_STATUS_ERR | GPIB_STATUS_CMPL | extra;
  error = number;
  return -1;
}

// A failure of the adapter's line, as the driver reports it.
int16_t FailLine(int16_t serialError) {
  if (serialError == SERIAL_ERR_TIMEOUT) return Fail(GPIB_ERR_TIMEOUT, GPIB_STATUS_TIMO);
  if (serialError == SERIAL_ERR_REFUSED) return Fail(GPIB_ERR_REFUSED);
  if (serialError == SERIAL_ERR_HOST_UNKNOWN) return Fail(GPIB_ERR_HOST_UNKNOWN);
  if (serialError == SERIAL_ERR_IN_USE) return Fail(GPIB_ERR_IN_USE);
  return Fail(GPIB_ERR_SYSTEM);
}

// Opens the adapter's line: the local one, or the connection to a LAN
// adapter when GPIB0 is mapped to an endpoint.
int16_t OpenAdapter() {
  if (const Endpoint* endpoint = GpibAdapterEndpoint()) {
    return adapter.Connect(endpoint->host, endpoint->port, TimeoutSeconds(GPIB_TIMEOUT_DEFAULT));
  }
  return adapter.Open(AdapterPath(), GPIB_ADAPTER_BAUD, 0, 8, 1);
}

Device* Find(int16_t handle) {
  if (handle < 0 || handle >= GPIB_MAX_DEVICES || !devices[handle].open) return nullptr;
  return &devices[handle];
}

int16_t SendToAdapter(const std::string& bytes) {
  size_t written = 0;
  return adapter.Write(bytes.data(), bytes.size(), &written);
}

// Prepares the adapter for a call on dev: its time-out and its address.
int16_t Select(const Device& dev) {
  adapter.SetTimeout(TimeoutSeconds(dev.timeoutCode));
  if (adapterAddress == dev.address) return SERIAL_OK;
  int16_t e = SendToAdapter("++addr " + std::to_string(dev.address) + "\n");
  adapterAddress = e == SERIAL_OK ? dev.address : -1;
  return e;
}

// Reads from the adapter up to and with the byte end; bytes beyond limit are
// taken from the line and dropped.
int16_t ReadReply(std::vector<char>& reply, char end, size_t limit) {
  reply.clear();
  char chunk[4096];
  for (;;) {
    size_t got = 0;
    int16_t e = adapter.ReadUntil(chunk, sizeof chunk, static_cast<unsigned char>(end), &got);
    size_t keep = std::min(got, limit - std::min(limit, reply.size()));
    reply.insert(reply.end(), chunk, chunk + keep);
    if (e != SERIAL_OK) return e;
    if (got < sizeof chunk) {  // the end byte came (and was taken)
      if (reply.size() < limit) reply.push_back(end);
      return SERIAL_OK;
    }
  }
}

}  // namespace

double TimeoutSeconds(int16_t code) {
  // Code 0 means "no time-out" to GPIB drivers; a program that must never hang
  // waits 1000 s at most.
  static constexpr double TABLE[] = {1000,  10e-6, 30e-6, 100e-6, 300e-6, 1e-3,
                                     3e-3,  10e-3, 30e-3, 100e-3, 300e-3, 1,
                                     3,     10,    30,    100,    300,    1000};
  if (code < 0 || code > 17) return -1;
  return TABLE[code];
}

const char* AdapterPath() {
  struct stat st{};
  return ::lstat("GPIB0", &st) == 0 ? "GPIB0" : "/dev/ttyUSB0";
}

}  // namespace qmlink

using qmlink::devices;

int16_t GpibOpenDevice(const char* /*deviceName*/, const char* /*tag*/) {
  qmlink::count = 0;
  int16_t handle = -1;
  for (int16_t i = 0; i < GPIB_MAX_DEVICES; ++i) {
    if (!devices[i].open) {
      handle = i;
      break;
    }
  }
  if (handle < 0) {
    qmlink::Succeed();
    return -1;
  }
  if (!qmlink::adapter.IsOpen()) {
    if (int16_t e = qmlink::OpenAdapter(); e != SERIAL_OK) {
      qmlink::FailLine(e);
      return -1;
    }
    qmlink::adapterAddress = -1;
    qmlink::adapter.SetTimeout(qmlink::TimeoutSeconds(GPIB_TIMEOUT_DEFAULT));
    int16_t e = qmlink::SendToAdapter("++mode 1\n++auto 0\n++eos 3\n++eoi 1\n");
    if (e != SERIAL_OK) {
      qmlink::adapter.Close();
      qmlink::FailLine(e);
      return -1;
    }
  }
  devices[handle] = qmlink::Device{};
  devices[handle].open = true;
  qmlink::Succeed();
  return handle;
}

int16_t GpibCloseDevice(int16_t handle) {
  qmlink::count = 0;
  qmlink::Device* dev = qmlink::Find(handle);
  if (!dev) return qmlink::Fail(GPIB_ERR_HANDLE);
  *dev = qmlink::Device{};
  bool anyOpen = false;
  for (const qmlink::Device& d : devices) anyOpen = anyOpen || d.open;
  if (!anyOpen) qmlink::adapter.Close();
  return qmlink::Succeed();
}

int16_t GpibSetAddress(int16_t handle, int16_t primaryAddress) {
  qmlink::count = 0;
  qmlink::Device* dev = qmlink::Find(handle);
  if (!dev) return qmlink::Fail(GPIB_ERR_HANDLE);
  if (primaryAddress < 0 || primaryAddress > GPIB_MAX_PRIMARY_ADDRESS) return qmlink::Fail(GPIB_ERR_ARGUMENT);
  dev->address = primaryAddress;
  return qmlink::Succeed();
}

int16_t GpibSetTimeout(int16_t handle, int16_t timeoutCode) {
  qmlink::count = 0;
  qmlink::Device* dev = qmlink::Find(handle);
  if (!dev) return qmlink::Fail(GPIB_ERR_HANDLE);
  if (qmlink::TimeoutSeconds(timeoutCode) < 0) return qmlink::Fail(GPIB_ERR_ARGUMENT);
  dev->timeoutCode = timeoutCode;
  return qmlink::Succeed();
}

int16_t GpibSetEndOfString(int16_t handle, int16_t mode) {
  qmlink::count = 0;
  qmlink::Device* dev = qmlink::Find(handle);
  if (!dev) return qmlink::Fail(GPIB_ERR_HANDLE);
  if (mode & ~0x1CFF) return qmlink::Fail(GPIB_ERR_ARGUMENT);
  dev->eosMode = mode;
  return qmlink::Succeed();
}

int16_t GpibSerialPoll(int16_t handle, char* statusByte) {
  qmlink::count = 0;
  qmlink::Device* dev = qmlink::Find(handle);
  if (!dev) return qmlink::Fail(GPIB_ERR_HANDLE);
  if (!statusByte) return qmlink::Fail(GPIB_ERR_ARGUMENT);
  int16_t e = qmlink::Select(*dev);
  if (e == SERIAL_OK) e = qmlink::SendToAdapter("++spoll\n");
  std::vector<char> reply;
  if (e == SERIAL_OK) e = qmlink::ReadReply(reply, '\n', 16);
  if (e != SERIAL_OK) return qmlink::FailLine(e);
  reply.pop_back();
  if (!reply.empty() && reply.back() == '\r') reply.pop_back();
  if (reply.empty() || reply.size() > 3) return qmlink::Fail(GPIB_ERR_ADAPTER);
  int value = 0;
  for (char c : reply) {
    if (c < '0' || c > '9') return qmlink::Fail(GPIB_ERR_ADAPTER);
    value = value * 10 + (c - '0');
  }
  if (value > 255) return qmlink::Fail(GPIB_ERR_ADAPTER);
  *statusByte = static_cast<char>(value);
  return qmlink::Succeed();
}

int16_t GpibWrite(int16_t handle, const char* bytes, int32_t count) {
  qmlink::count = 0;
  qmlink::Device* dev = qmlink::Find(handle);
  if (!dev) return qmlink::Fail(GPIB_ERR_HANDLE);
  if (count < 0 || (count > 0 && !bytes)) return qmlink::Fail(GPIB_ERR_ARGUMENT);
  std::string data;
  data.reserve(static_cast<size_t>(count) * 2 + 1);
  for (int32_t i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n' || c == '\x1b' || c == '+') data += '\x1b';
    data += c;
  }
  data += '\n';
  int16_t e = qmlink::Select(*dev);
  if (e == SERIAL_OK) e = qmlink::SendToAdapter(data);
  if (e != SERIAL_OK) return qmlink::FailLine(e);
  qmlink::count = count;
  return qmlink::Succeed();
}

int16_t GpibRead(int16_t handle, char* buffer, int32_t maxCount) {
  qmlink::count = 0;
  qmlink::Device* dev = qmlink::Find(handle);
  if (!dev) return qmlink::Fail(GPIB_ERR_HANDLE);
  if (maxCount < 0 || (maxCount > 0 && !buffer)) return qmlink::Fail(GPIB_ERR_ARGUMENT);
  char end = static_cast<char>(dev->eosMode & 0xFF);
  bool endsAtByte = (dev->eosMode & GPIB_EOS_READ_END) != 0;
  if (!endsAtByte) end = '\n';
  int16_t e = SERIAL_OK;
  if (dev->leftover.empty()) {
    e = qmlink::Select(*dev);
    if (e == SERIAL_OK) {
      e = qmlink::SendToAdapter(endsAtByte ? "++read " + std::to_string(static_cast<unsigned char>(end)) + "\n"
                                         : std::string("++read eoi\n"));
    }
    if (e == SERIAL_OK) e = qmlink::ReadReply(dev->leftover, end, qmlink::MAX_REPLY);
  }
  size_t n = std::min(dev->leftover.size(), static_cast<size_t>(maxCount));
  if (n > 0) std::memcpy(buffer, dev->leftover.data(), n);
  dev->leftover.erase(dev->leftover.begin(), dev->leftover.begin() + static_cast<long>(n));
  qmlink::count = static_cast<int32_t>(n);
  if (e != SERIAL_OK) {
    dev->leftover.clear();
    return qmlink::FailLine(e);
  }
  qmlink::Succeed();
  if (n > 0 && buffer[n - 1] == end && dev->leftover.empty()) qmlink::status |= GPIB_STATUS_END;
  return 0;
}

int16_t GpibTrigger(int16_t handle) {
  qmlink::count = 0;
  qmlink::Device* dev = qmlink::Find(handle);
  if (!dev) return qmlink::Fail(GPIB_ERR_HANDLE);
  int16_t e = qmlink::Select(*dev);
  if (e == SERIAL_OK) e = qmlink::SendToAdapter("++trg\n");
  if (e != SERIAL_OK) return qmlink::FailLine(e);
  return qmlink::Succeed();
}

int16_t GpibDropInput(int16_t handle) {
  qmlink::count = 0;
  qmlink::Device* dev = qmlink::Find(handle);
  if (!dev) return qmlink::Fail(GPIB_ERR_HANDLE);
  dev->leftover.clear();
  qmlink::adapter.DropInput();
  return qmlink::Succeed();
}

uint16_t GpibStatus() { return qmlink::status; }
int16_t GpibError() { return qmlink::error; }
int32_t GpibCount() { return qmlink::count; }
