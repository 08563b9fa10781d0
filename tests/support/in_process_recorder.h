// An emulated recorder in the test's own process: recorder-sim's engine,
// started with recorder-sim's options, at the far end of the link
// (link/transport_emulator.h).  Feature tests use it in place of
// recorder-sim on a pty.
//
// Contract
// - The constructor takes recorder-sim's options (--channels, --computation,
//   --fahrenheit, --settings FILE, --card FILE, --seed, --hold-values, the
//   faults, and --port, --gpib, --gpib-address, --baud for where it sits and
//   how fast its line runs; file names relative to the current directory).
//   Ok() is false, with Error() saying why as recorder-sim would, when they
//   are refused.  While it lives, RecorderConnect and LinkOpen reach it: no
//   port, no pty, no child process.  The destructor closes a link still
//   open to it and gives the link the real ports back.
// - Its line and its measured values run on the toolkit clock.  Under the
//   scripted backend's virtual clock ('clock HH:MM:SS' in the script) hours
//   of recorder time pass in seconds of real time: while it lives, the
//   scripted backend's polls cost no real time.  Without --baud, RS-232 runs
//   at the rate the link was opened with and GPIB at the adapter's 115200.
// - Log() gives every command it received since it started, one entry each
//   as recorder-sim's --log writes them (status requests and serial polls as
//   "STATUS", triggers as "TRIGGER"); NewLog() only those since the last
//   NewLog().  With --log FILE the log is also written to FILE, whole, each
//   time Log() or NewLog() runs and when the recorder goes; with --dump
//   FILE its state is written to FILE when it goes.  State() is what the
//   recorder holds now (sim::Recorder::State); Engine() the engine.
// - One at a time, on the thread that runs the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/host_options.h"
#include "sim/recorder.h"

namespace qmtest {

class InProcessRecorder {
 public:
  explicit InProcessRecorder(const std::vector<std::string>& options = {});
  ~InProcessRecorder();
  InProcessRecorder(const InProcessRecorder&) = delete;
  InProcessRecorder& operator=(const InProcessRecorder&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  std::vector<std::string> Log();
  std::vector<std::string> NewLog();
  std::vector<std::string> State() const { return engine_->State(); }
  sim::Recorder& Engine() { return *engine_; }
  const sim::HostOptions& Options() const { return options_; }

 private:
  void Collect();

  sim::HostOptions options_;
  std::unique_ptr<sim::Recorder> engine_;
  std::string error_;
  std::vector<std::string> log_;
  size_t seen_ = 0;
};

}  // namespace qmtest
