// The recorder link against recorder-sim at 9600 baud, paced both ways
// (--pace-input: the program's bytes reach the recorder at the baud rate,
// as on a real line): a display command's full round trip (status, command,
// status) and a 30-channel measurement request with its read-out, each
// timed against the wire time of the bytes that cross the line (10 bits a
// byte at 9600 baud, both directions).  Each runs on the pseudo-terminal
// (tcp:0) and over loopback TCP (tcp:1), recorder-sim then standing for a
// serial device server in front of the same line.
//
// Counters:
//   wire_ratio   measured time / wire time of every byte exchanged (the goal
//                is at most 1.1: the link adds little to the line itself)
//   reply_ratio  measured time / wire time of the bytes the recorder sends
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "link/endpoints.h"
#include "link/recorder_commands.h"
#include "link/recorder_link.h"
#include "bench/wire_time.h"
#include "tests/support/recorder_sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

using qmbench::STATUS_REPLY;
using qmbench::STATUS_REQUEST;

// recorder-sim in a fresh directory, on a pty or (state.range(0) 1) on a
// free TCP port that COM2 is mapped to, with the link open to it.
class Recorder {
 public:
  explicit Recorder(benchmark::State& state) : dir_("qm-link-bench") {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    const bool tcp = state.range(0) != 0;
    std::vector<std::string> options = {"--channels", "30", "--baud", "9600", "--pace-input"};
    if (tcp) options.insert(options.end(), {"--tcp", "0"});
    if (!sim_.Start(dir_.Path(), options)) {
      state.SkipWithError(sim_.Error().c_str());
      return;
    }
    std::string error;
    if (tcp && !qmlink::MapPortToEndpoint("COM2=" + sim_.Endpoint(), error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    if (LinkOpen(0, 2, 9600, 8, 0, 1, 1, 0x2F8, 3) != 0) {
      state.SkipWithError("the link does not open");
      return;
    }
    ok_ = true;
  }
  ~Recorder() {
    LinkClose();
    qmlink::ClearPortEndpoints();
    sim_.Stop();
    std::filesystem::current_path(old_);
  }
  bool ok() const { return ok_; }

 private:
  qmtest::TempDir dir_;
  qmtest::RecorderSimProcess sim_;
  std::filesystem::path old_;
  bool ok_ = false;
};

void SendCommandRoundTrip(benchmark::State& state) {
  Recorder recorder(state);
  if (!recorder.ok()) return;
  const size_t sent = 2 * STATUS_REQUEST + std::strlen(";LD1,07\r\n");
  const size_t received = 2 * STATUS_REPLY;
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int16_t r = SendCommand(COMMAND_LD1, 7);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r != 0) {
      state.SkipWithError("SendCommand failed");
      return;
    }
  }
  qmbench::ReportWireRatios(state, seconds, sent, received);
}

// The size of one 30-channel reply, line by line as the recorder sends it.
size_t MeasurementReplyBytes() {
  if (RequestMeasurements(1, 30) != 0) return 0;
  size_t bytes = 0;
  char line[64];
  for (int i = 0; i < 32; ++i) {
    if (LinkReadLine(line, 60, 13) != 0) return 0;
    bytes += std::strlen(line) + 2;  // CR LF
  }
  return bytes;
}

void MeasurementRequestAndRead(benchmark::State& state) {
  Recorder recorder(state);
  if (!recorder.ok()) return;
  const size_t received = MeasurementReplyBytes();
  if (received == 0) {
    state.SkipWithError("no measurement reply");
    return;
  }
  const size_t sent = 6 + 2 + 11;
  double values[READING_CHANNELS];
  ReadingMarksRow marks[READING_MARK_ROWS];
  ChannelKinds kinds;
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int16_t r = RequestMeasurements(1, 30);
    if (r == 0) {
      r = ReadMeasurements(values, marks[0], marks[1], marks[2], marks[3], marks[4], marks[5],
                           kinds);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r != 0) {
      state.SkipWithError("measurement failed");
      return;
    }
  }
  qmbench::ReportWireRatios(state, seconds, sent, received);
}

BENCHMARK(SendCommandRoundTrip)
    ->ArgName("tcp")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(MeasurementRequestAndRead)
    ->ArgName("tcp")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
