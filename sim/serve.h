// recorder-sim's serving loop, shared by its hosts: the recorder (with the
// '++' adapter in front for --gpib) on one line to the program, its output
// paced to the line's baud rate (with --pace-input the program's bytes reach
// it at that rate from their arrival too, as over a real line), its
// commands logged.
//
// Contract
// - A Wire is the host's side of the line: a pseudo-terminal under a link
//   file (pty_host.h) or a TCP port (tcp_host.h).  ServeRecorder opens the
//   log, plugs the wire in and serves until SIGTERM, SIGINT or SIGHUP comes
//   or the recorder hangs up (once the program has taken what was sent,
//   Wire::Drain); it unplugs the wire on the way out.
// - The recorder's faults that pull the line out (--unplug-after) unplug
//   the wire and plug it in again after the pause; bytes on their way are
//   lost, the recorder keeps its state.  A program that goes away (a TCP
//   client that closes) loses what was on its way to it; the next one is
//   served the same recorder.
// - The recorder's clock is the host's: seconds since the start (0 for ever
//   with --hold-values) and the local date and time.
// - Returns the exit status: 0 after a signal or a hang-up, 1 when the
//   system failed while serving, 2 when the wire or the log cannot be made
//   (with a message on standard error).
// - StopRequested and PauseUnlessStopped are for the wires: whether a
//   signal asked recorder-sim to end, and a sleep that such a signal ends.
#pragma once

#include "sim/host_options.h"
#include "sim/recorder.h"

namespace sim {

class Wire {
 public:
  virtual ~Wire() = default;
  // Makes the line (and says so on standard error); false with a message
  // when it cannot be made.
  virtual bool Plug() = 0;
  // Takes the line away; the program's end sees it gone.
  virtual void Unplug() = 0;
  // The descriptor the program's bytes come in on and the recorder's go out
  // on, non-blocking; -1 while no program is connected.
  virtual int Fd() const = 0;
  // A descriptor that becomes readable when a program comes to connect
  // (while Fd() is -1), or -1 when the wire has none.
  virtual int WaitingFd() const { return -1; }
  // Takes the program that came to connect.
  virtual void Accept() {}
  // The program's end went away (its reads ended or failed).
  virtual void PeerGone() {}
  // Before a hang-up: waits (a little) until the program has taken what
  // was sent, then drops the line.
  virtual void Drain() = 0;
};

int ServeRecorder(const HostOptions& options, Recorder& recorder, Wire& wire);

bool StopRequested();
void PauseUnlessStopped(double seconds);
double SteadySeconds();

}  // namespace sim
