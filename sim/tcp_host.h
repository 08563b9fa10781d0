// recorder-sim's host on TCP: the recorder as a serial device server gives
// its RS-232 port (raw TCP), or with --gpib as a LAN GPIB adapter that
// speaks the '++' protocol.
//
// Contract
// - ServeOnTcp listens on --tcp's address (127.0.0.1 unless a host is
//   given; port 0 takes a free one) and serves the recorder (sim/serve.h)
//   to one connected program at a time; a program that connects while
//   another is served waits until that one closes.  It tells standard error
//   "recorder-sim: listening on HOST:PORT (NAME), N baud" once it listens,
//   NAME the port it stands for (COM2, COMn, GPIB0).
// - Pulling the line out closes the connection and stops listening, so a
//   program trying to connect is refused; plugging it in again listens on
//   the same address.  A hang-up ends the connection after what was sent,
//   then recorder-sim ends.
// - Returns ServeRecorder's exit status.
#pragma once

#include "sim/host_options.h"
#include "sim/recorder.h"

namespace sim {

int ServeOnTcp(const HostOptions& options, Recorder& recorder);

}  // namespace sim
