// recorder-sim's host: the recorder on a pseudo-terminal.
//
// Contract
// - ServeOnPty makes the link file (COMn, or GPIB0 with --gpib and the '++'
//   adapter in front) in the current directory as a symbolic link to a new
//   pty, serves the recorder on it with its output paced to the line's baud
//   rate (with --pace-input the program's bytes reach it at that rate from
//   their arrival too, as over a real line), writes every command to the --log file as it arrives, and returns
//   when SIGTERM, SIGINT or SIGHUP comes or the recorder hangs up (after the
//   program took what was sent).  The link file is removed on the way out.
// - The recorder's clock is the host's: seconds since the start (0 for ever
//   with --hold-values) and the local date and time.
// - Returns the exit status: 0 after a signal or a hang-up, 1 when the
//   system failed while serving, 2 when the pty, the link file or the log
//   cannot be made (with a message on standard error).
#pragma once

#include "sim/host_options.h"
#include "sim/recorder.h"

namespace sim {

int ServeOnPty(const HostOptions& options, Recorder& recorder);

}  // namespace sim
