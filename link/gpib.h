// GPIB driver interface: devices on one IEEE 488 bus, addressed by handle.
//
// Contract
// - The bus is reached through a GPIB controller that speaks the "++" command
//   protocol on a serial line (as USB and network GPIB adapters do).  The
//   adapter is the file "GPIB0" in the current directory when it exists, else
//   /dev/ttyUSB0; or, when GPIB0 is mapped to an endpoint (link/endpoints.h),
//   a LAN adapter that speaks the same protocol over TCP at that endpoint.
//   Its line is opened (connected) with the first device and closed with the
//   last; while a local line is open no other program can use it, and one
//   that another program holds is not opened (GPIB_ERR_IN_USE).  The
//   connection to a LAN adapter is waited for as long as the line's first
//   exchange (the code GPIB_TIMEOUT_DEFAULT); a connection lost is the
//   adapter's line failing (GPIB_ERR_SYSTEM).
// - GpibOpenDevice takes the first free device entry (there are
//   GPIB_MAX_DEVICES) and returns its handle; a negative handle means that no
//   entry is free (the error bit is then clear) or, with the error bit set,
//   that the adapter could not be opened.
// - After every call GpibStatus, GpibError and GpibCount describe it:
//   the status word has GPIB_STATUS_ERR (bit 15) set when the call failed,
//   GPIB_STATUS_TIMO with it when it ran out of time, GPIB_STATUS_END when a
//   read ended at the end-of-string byte, and GPIB_STATUS_CMPL when the call
//   is over.  GpibError is one of the GPIB_ERR_* numbers below and is
//   meaningful only when the error bit is set.  GpibCount is the number of
//   bytes the last read or write moved.
// - Writes go to the device as given: the adapter adds no line end of its own
//   and marks the last byte with EOI.  Reads end at the end-of-string byte set
//   with GpibSetEndOfString (mode 0x0400 with the byte in the low eight bits),
//   which is kept in the data, or when the buffer is full; bytes of the
//   device's reply that did not fit stay for the next read.
// - GpibOpenDevice returns the handle; every other call returns 0, or -1 when
//   it set the error bit.
// - Time-out codes are those of IEEE 488 drivers: 11 is 1 s, 12 is 3 s,
//   13 is 10 s, 14 is 30 s (the full table in gpib.cpp).
// - Single-threaded.
#pragma once

#include <cstdint>

constexpr int16_t GPIB_MAX_DEVICES = 4;

// Status word bits.
constexpr uint16_t GPIB_STATUS_ERR = 0x8000;
constexpr uint16_t GPIB_STATUS_TIMO = 0x4000;
constexpr uint16_t GPIB_STATUS_END = 0x2000;
constexpr uint16_t GPIB_STATUS_CMPL = 0x0100;

// Error numbers of GpibError.
constexpr int16_t GPIB_ERR_SYSTEM = 0;    // the adapter's line cannot be opened or failed
constexpr int16_t GPIB_ERR_HANDLE = 1;    // the handle is not an open device
constexpr int16_t GPIB_ERR_REFUSED = 2;   // the LAN adapter refused the connection or cannot be reached
constexpr int16_t GPIB_ERR_HOST_UNKNOWN = 3;  // the LAN adapter's host name does not resolve
constexpr int16_t GPIB_ERR_ARGUMENT = 4;  // an address, time-out code, mode or count out of range
constexpr int16_t GPIB_ERR_IN_USE = 5;    // another program holds the adapter's line
constexpr int16_t GPIB_ERR_TIMEOUT = 6;   // the device did not answer within the time-out
constexpr int16_t GPIB_ERR_ADAPTER = 8;   // the adapter answered something that is no reply

// The time-out code of a device just opened, and of the adapter's line
// before a device call sets its own: 10 s.
constexpr int16_t GPIB_TIMEOUT_DEFAULT = 13;

// The rate of the adapter's serial line.
constexpr int32_t GPIB_ADAPTER_BAUD = 115200;

// The highest primary address on the bus.
constexpr int16_t GPIB_MAX_PRIMARY_ADDRESS = 30;

// End-of-string mode bit: reads end at the end-of-string byte.
constexpr int16_t GPIB_EOS_READ_END = 0x0400;

int16_t GpibOpenDevice(const char* deviceName, const char* tag);
int16_t GpibCloseDevice(int16_t handle);
int16_t GpibSetAddress(int16_t handle, int16_t primaryAddress);
int16_t GpibSetTimeout(int16_t handle, int16_t timeoutCode);
int16_t GpibSetEndOfString(int16_t handle, int16_t mode);
int16_t GpibSerialPoll(int16_t handle, char* statusByte);
int16_t GpibWrite(int16_t handle, const char* bytes, int32_t count);
int16_t GpibRead(int16_t handle, char* buffer, int32_t maxCount);
int16_t GpibTrigger(int16_t handle);
// Drops what the adapter side holds unread for the device: the rest of a
// reply the last read left, and every byte waiting on the adapter's line.
// The device itself keeps what it has to say until a read asks for it.
int16_t GpibDropInput(int16_t handle);

uint16_t GpibStatus();
int16_t GpibError();
int32_t GpibCount();

namespace qmlink {

// Seconds a time-out code stands for; negative for a code outside 0..17.
double TimeoutSeconds(int16_t code);
// The adapter's path: "GPIB0" when that file exists here, else /dev/ttyUSB0.
const char* AdapterPath();

}  // namespace qmlink
