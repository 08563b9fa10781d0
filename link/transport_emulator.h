// The recorder emulator's engine as the far end of the link, in the same
// process: the transport tests use to run hours of recorder time in seconds.
//
// Contract
// - ConnectEmulator makes every following LinkOpen reach recorder instead of
//   a serial port or the GPIB driver (UseTransport, transport.h), as though
//   the recorder sat where place says: on serial port place.port, or behind
//   the GPIB adapter at place.gpibAddress.  ConnectEmulator(nullptr) closes
//   an open link to it and gives LinkOpen the real ports back.  The program
//   never calls it; the recorder must outlive the connection.
// - The link behaves as on a line, with the engine's bytes delivered at a
//   baud rate (10 bits a byte) on the toolkit's clock (ClockSeconds and
//   ClockWait, so in virtual time under a scripted virtual clock):
//   LinkInputCount counts the bytes that have arrived, LinkDropInput takes
//   them away (on GPIB the rest of a line a read left), reads wait for
//   bytes until the time-out runs out, and the GPIB status pause is a
//   ClockWait.
//   RS-232 runs at place.baud, or at the rate LinkOpen was given when it is
//   -1; GPIB at place.baud, or at the adapter's line rate (115200) when -1;
//   a rate of 0 delivers at once.  A command reaches the recorder after its
//   own wire time, and the reply starts then.
// - Failures are those of the real service with the same numbers: a port or
//   interface where the recorder is not, or a recorder that hung up, cannot
//   be opened (300 + SERIAL_ERR_NO_DEVICE, 700 + GPIB_ERR_SYSTEM); settings
//   the serial service refuses are refused alike; a silent recorder runs the
//   time-out out (300 + SERIAL_ERR_TIMEOUT, 700 + GPIB_ERR_TIMEOUT); after a
//   hang-up, once its last bytes were read, every call fails (300 +
//   SERIAL_ERR_HANGUP, 700 + GPIB_ERR_SYSTEM); a garbled GPIB status is an
//   adapter error (700 + GPIB_ERR_ADAPTER).  The unplug fault pulls the line
//   out when it falls due: bytes on their way are lost, every call on the
//   link that was open fails as after a hang-up, and opening fails (300 +
//   SERIAL_ERR_NO_DEVICE, 700 + GPIB_ERR_SYSTEM) until the fault's seconds
//   have passed; then the line opens again.  The late-reply fault holds a
//   reply back on RS-232 (sim::Faults::lateReply); on GPIB it is ready for
//   the next read.  After the XOFF fault's line (sim::Faults::xoffAfter) an
//   RS-232 write waits the time-out out and fails (300 + SERIAL_ERR_TIMEOUT),
//   as on a line that takes no more bytes.
// - The engine's log and state stay the engine's (sim::Recorder::TakeLog,
//   State); this transport only feeds it and takes its output.
// - Single-threaded, like the link.
#pragma once

namespace sim {
class Recorder;
}

namespace qmlink {

struct EmulatorPlace {
  bool gpib = false;     // behind the GPIB adapter instead of on a serial port
  int port = 2;          // the serial port it is on
  int gpibAddress = 1;   // its address on the bus
  long baud = -1;        // the line's rate; -1 as described above
};

void ConnectEmulator(sim::Recorder* recorder, const EmulatorPlace& place = {});

// True while the link is open to the emulated recorder.
bool EmulatorLinkOpen();

// Seconds on the toolkit clock since the emulator was connected, going on
// across midnight (a clock set back by a script does not run back): the time
// the emulated line and the engine's measured values run on.
double EmulatorSeconds();

}  // namespace qmlink
