// The link over the GPIB driver: the recorder as a device on the bus.
#include "link/transport_gpib.h"

#include "link/comm_config.h"
#include "link/gpib.h"
#include "link/recorder_link.h"

namespace qmlink {
namespace {

// Reads end at LF.
constexpr int16_t GPIB_END_OF_STRING = GPIB_EOS_READ_END | 0x0A;

bool GpibFailed() { return (GpibStatus() & GPIB_STATUS_ERR) != 0; }

int16_t GpibLinkError() { return static_cast<int16_t>(LINK_ERR_GPIB_BASE + GpibError()); }

// A byte read past a line's last piece, for the next read (GpibReadLine).
int16_t held = -1;

void Release() {
  held = -1;
  GpibCloseDevice(recorderLink.handle);
}

int16_t Open(const LinkParameters& p) {
  held = -1;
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
  recorderLink.transport = INTERFACE_GPIB;
  recorderLink.gpibAddress = p.gpibAddress;
  GpibSetAddress(handle, p.gpibAddress);
  GpibSetTimeout(handle, GPIB_TIMEOUT_NORMAL);
  GpibSetEndOfString(handle, GPIB_END_OF_STRING);
  char dropped = 0;
  GpibSerialPoll(handle, &dropped);
  // Only the poll's outcome is looked at.
  if (GpibFailed()) {
    linkError = GpibLinkError();
    Release();
    recorderLink.handle = -1;
    return -2;
  }
  return 0;
}

int16_t ProbeFailed() {
  linkError = GpibLinkError();
  Release();
  return -2;
}

int16_t Write(const char* bytes, int32_t length) {
  GpibWrite(recorderLink.handle, bytes, length);
  if (GpibFailed()) {
    linkError = GpibLinkError();
    return -2;
  }
  return 0;
}

int16_t ReadBytes(char* buffer, int32_t max, int32_t* count) {
  GpibRead(recorderLink.handle, buffer, max);
  if (GpibFailed()) {
    linkError = GpibLinkError();
    return -2;
  }
  *count = GpibCount();
  return 0;
}

// The line ends at LF whatever the terminator is (the end-of-string byte
// set at opening).
int16_t ReadLine(char* buffer, int32_t max, int /*terminator*/) { return GpibReadLine(ReadBytes, buffer, max, held); }

// The driver's result is not looked at.
int16_t Trigger() {
  GpibTrigger(recorderLink.handle);
  return 0;
}

bool Poll(char* statusByte, int16_t* error) {
  GpibSerialPoll(recorderLink.handle, statusByte);
  *error = GpibError();
  return !GpibFailed();
}

int16_t Status() { return GpibPolledStatus(Poll); }

void ChangeTimeout(double /*serialSeconds*/, int16_t gpibCode) { GpibSetTimeout(recorderLink.handle, gpibCode); }

// GPIB has no input queue to count.
int32_t CountInput() { return 0; }

void DropInput() {
  held = -1;
  GpibDropInput(recorderLink.handle);
}

}  // namespace

const Transport GPIB_TRANSPORT = {
    Open, ProbeFailed, Write, ReadLine, Trigger, Status, ChangeTimeout, CountInput, DropInput, Release,
};

}  // namespace qmlink
