// recorder-sim's host on a pseudo-terminal.
//
// Contract
// - ServeOnPty makes the link file (COMn, or GPIB0 with --gpib and the '++'
//   adapter in front) in the current directory as a symbolic link to a new
//   pty and serves the recorder on it (sim/serve.h).  Pulling the line out
//   closes the pty and removes the link file; plugging it in again makes a
//   new pty under the same link file.  The link file is removed on the way
//   out.  An existing file of that name is not replaced, a link left behind
//   by a recorder-sim that was killed is.
// - Returns ServeRecorder's exit status.
#pragma once

#include "sim/host_options.h"
#include "sim/recorder.h"

namespace sim {

int ServeOnPty(const HostOptions& options, Recorder& recorder);

}  // namespace sim
