// How long recorder-sim takes to deliver a 30-channel measurement reply
// through its pty, against the wire time of that reply at the baud rate
// (10 bits a byte).  Each run starts recorder-sim in a fresh directory,
// sends the request the acquisition sends, and times from the end of the
// request to the last byte of the reply.  The counter wire_ratio is the
// measured time over the wire time (1.0 is exact); the unpaced run is the
// obvious alternative, a recorder that answers at once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "tests/support/recorder_sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int CHANNELS = 30;
constexpr size_t REPLY_BYTES = 36 * CHANNELS + 28;

void MeasurementReply(benchmark::State& state) {
  const long baud = state.range(0);
  qmtest::TempDir dir("qm-bench");
  qmtest::RecorderSimProcess sim;
  if (!sim.Start(dir.Path(), {"--channels", "30", "--baud", std::to_string(baud)})) {
    state.SkipWithError(sim.Error().c_str());
    return;
  }
  qmtest::LinkClient link;
  if (!link.Open(sim.LinkPath())) {
    state.SkipWithError("cannot open the link file");
    return;
  }
  double measured = 0;
  for (auto _ : state) {
    link.Write(";TS0\r\n\x1bT");
    link.Write("FM0,01,30\r\n");
    auto start = std::chrono::steady_clock::now();
    auto reply = link.ReadBytes(REPLY_BYTES, 10);
    auto end = std::chrono::steady_clock::now();
    if (!reply) {
      state.SkipWithError("no whole reply");
      return;
    }
    double seconds = std::chrono::duration<double>(end - start).count();
    measured += seconds;
    state.SetIterationTime(seconds);
  }
  double iterations = static_cast<double>(state.iterations());
  if (baud > 0) {
    double wire = static_cast<double>(REPLY_BYTES) * 10.0 / static_cast<double>(baud);
    state.counters["wire_s"] = wire;
    state.counters["wire_ratio"] = measured / iterations / wire;
  }
  state.counters["reply_bytes"] = static_cast<double>(REPLY_BYTES);
}

}  // namespace

BENCHMARK(MeasurementReply)->Arg(9600)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
