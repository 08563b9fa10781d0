// The link's transports: one table of operations per way of reaching the
// recorder.  The link (recorder_link.cpp) chooses one at LinkOpen and sends
// every operation to it until the next LinkOpen.
//
// Contract
// - SERIAL_TRANSPORT reaches the recorder over the serial-port service
//   (transport_serial.h), GPIB_TRANSPORT over the GPIB driver
//   (transport_gpib.h), TCP_TRANSPORT over a TCP connection to the serial
//   device server a port is mapped to (transport_tcp.h).  LinkOpen takes
//   GPIB_TRANSPORT for interface 1, TCP_TRANSPORT for any other whose port
//   is mapped, and SERIAL_TRANSPORT for the rest, unless a test has put a
//   transport of its own in their place with qmlink::UseTransport
//   (recorder_link.h; the emulated recorder, transport_emulator.h); the
//   program itself never does.
// - Every operation keeps the link's rules: it leaves the cause of a failure
//   in linkError (300 + n for the serial service, 700 + n for the GPIB
//   driver) and returns the link's result (-2 or -3), as recorder_link.h
//   describes.  open fills recorderLink (handle, transport, gpibAddress) when
//   it succeeds and holds nothing when it fails.
// - The helpers below are the rules an RS-232 or GPIB line has whatever is
//   behind it, so every transport of that kind shares them.
// - While the link trace is on (link/link_trace.h), LinkOpen puts its table
//   in front of the transport it chose; a transport knows nothing of it.
#pragma once

#include <cstdint>

namespace qmlink {

// The arguments of LinkOpen.
struct LinkParameters {
  int16_t interface = 0;
  int16_t port = 0;
  int32_t baud = 0;
  int16_t dataBits = 0;
  int16_t parity = 0;
  int16_t stopBits = 0;
  int16_t gpibAddress = 0;
  int16_t uartBase = 0;
  int16_t interruptLine = 0;
};

struct Transport {
  // Opens the port or device (the status probe follows in LinkOpen): 0, or
  // -2 with linkError set and nothing held.
  int16_t (*open)(const LinkParameters& parameters);
  // The probe after opening failed: linkError from the service's last error,
  // everything released, and the result LinkOpen gives (-2 or -3).
  int16_t (*probeFailed)();
  int16_t (*write)(const char* bytes, int32_t length);
  // One line of at most max bytes into buffer (room for max + 1), ended by
  // a NUL; the empty string on failure.
  int16_t (*readLine)(char* buffer, int32_t max, int terminator);
  int16_t (*trigger)();
  int16_t (*status)();
  // Seconds on RS-232, a driver code on GPIB.
  void (*setTimeout)(double serialSeconds, int16_t gpibCode);
  int32_t (*inputCount)();
  // Drops what has been received and no read has taken yet, without
  // touching linkError: on RS-232 the input queue, on GPIB what the
  // adapter side holds (the rest of a line the last read left, bytes
  // waiting on the adapter's line).  Bytes still on their way, and what a
  // GPIB device keeps until it is read, are not reached.
  void (*dropInput)();
  // Lets go of the port or device without touching linkError.
  void (*release)();
};

// The queue sizes a serial port is opened with.
constexpr int32_t LINK_INPUT_QUEUE_SIZE = 10240;
constexpr int32_t LINK_OUTPUT_QUEUE_SIZE = 1024;

// RS-232: the status request ';' ESC 'S' and its reply "ER<n>", through
// LinkWrite and LinkReadLine.  Any other reply, and a number below 0 or past
// 32767, is status 0; a reply longer than a status is read away to its end,
// and one that does not end soon fails as a read does.
int16_t Rs232Status();
// RS-232: the trigger ESC 'T', through LinkWrite.
int16_t Rs232Trigger();

// RS-232: a line read as the serial service reads it, up to the terminator
// (taken from the line, not stored) or max bytes; the LF that ended the line
// before (the recorder ends lines with CR LF and the read stopped at the CR)
// is dropped.  readUntil stores bytes as SerialReadUntil does and gives the
// service's error number (0 when it succeeded).  A failure gives -3 with
// linkError 300 + n.
using ReadUntil = int32_t (*)(char* buffer, int32_t max, int terminator, int16_t* error);
int16_t Rs232ReadLine(ReadUntil readUntil, char* buffer, int32_t max, int terminator);

// GPIB: a read that moved count bytes into buffer, ended: a line ending in
// CR LF loses both, any other keeps every byte.
void GpibEndLine(char* buffer, int32_t max, int32_t count);
// GPIB: a line read as the driver reads it, up to and with the LF that ends
// it or max bytes, and ended as GpibEndLine ends it; but its CR LF never
// counts against max, so a line of up to max characters is read whole as on
// RS-232.  A read that filled max bytes with a CR last looks at the next
// byte: an LF ends the line there (both go); any other byte is held (held,
// -1 when none) and begins the next read, so a longer line still comes in
// pieces of max bytes.  read moves up to max bytes and gives 0 with their
// count, or the transport's failure code with linkError set; a failure
// gives the empty line.  The transport keeps held and sets it to -1 when it
// opens, releases the line or drops its input.
using GpibByteRead = int16_t (*)(char* buffer, int32_t max, int32_t* count);
int16_t GpibReadLine(GpibByteRead read, char* buffer, int32_t max, int16_t& held);
// GPIB: the status, read by a serial poll after a pause of a second
// (LinkPause, on the toolkit clock); the polled byte AND 0x1F.  poll gives
// false with the driver's error number when the poll failed, which gives -2
// with linkError 700 + n.  The poll is the link trace's "poll" line.
using SerialPoll = bool (*)(char* statusByte, int16_t* error);
int16_t GpibPolledStatus(SerialPoll poll);

}  // namespace qmlink
