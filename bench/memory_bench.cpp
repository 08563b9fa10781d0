// The card read-out against recorder-sim at 9600 baud, paced both ways
// (--pace-input, as on a real line): a file of 2000 samples of 30 channels
// read out into a comma-separated file (CardReadout: the directory, the
// one-sample request for the layout, then the whole range with the progress
// popup), timed against the wire time of the bytes that crossed the line
// (10 bits a byte at 9600 baud).  What the recorder
// sent is counted from an emulated recorder of the same build answering
// the same requests; what the program sent from the commands themselves.
//
// Counters:
//   wire_ratio   wall time / wire time of every byte exchanged (goal at most
//                1.05: the program adds little to the line itself)
//   reply_ratio  wall time / wire time of the bytes the recorder sent
//   bytes        bytes exchanged in one read-out
//
// The full run takes as long as its wire time, some 20 minutes; the
// 200-sample case gives the figure in two:
//   build/default/bin/bench_memory --benchmark_filter=/200/
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/toolkit/scripted.h"
#include "bench/wire_time.h"
#include "link/comm_config.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "memory/card_readout.h"
#include "sim/card_description.h"
#include "sim/recorder.h"
#include "tests/support/recorder_sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

// The bytes an emulated recorder with that card sends for one request
// (after its TS3 selection and trigger).
size_t ReplyBytes(const sim::Card& card, const std::string& request) {
  sim::Recorder recorder(sim::RecorderConfig{});
  recorder.SetCard(card);
  recorder.Feed(";TS3\r\n\x1bT;" + request + "\r\n");
  return recorder.TakeOutput().size();
}

void CardReadOut(benchmark::State& state) {
  const int samples = static_cast<int>(state.range(0));
  const std::string description = "title BENCH\nfile BIG " + std::to_string(samples) + " 1-30\n";
  sim::Card card;
  std::string error;
  if (!sim::ParseCardDescription(description, card, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string range = "MF1,BIG,01,30,1," + std::to_string(samples);
  const size_t received = ReplyBytes(card, "MF0") + ReplyBytes(card, "MF1,BIG,01,30,1,1") + ReplyBytes(card, range);
  // TS3, the trigger and the request, three times.
  const size_t sent = 3 * (6 + 2) + 6 + 2 * (range.size() + 3);

  qmtest::WorkDir dir("qm-memory-bench");
  dir.Write("card.txt", description);
  qmtest::RecorderSimProcess sim;
  if (!sim.Start(dir.Path(), {"--baud", "9600", "--pace-input", "--card", "card.txt"})) {
    state.SkipWithError(sim.Error().c_str());
    return;
  }
  commConfig = CommConfigDefaults();
  double seconds = 0;
  for (auto _ : state) {
    std::filesystem::remove(dir.File("BIG.PRN"));
    if (RecorderConnect() != 0) {
      state.SkipWithError("the link does not open");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    auto run = toolkit::RunScript("event 5\nchoose BIG.PRN\nevent 6\n", [] {
      CardReadout();
      return 0;
    });
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    LinkClose();
    if (!run.error.empty() || run.transcript.find("message") != std::string::npos ||
        run.transcript.find("set 9.0 = 100") == std::string::npos) {
      state.SkipWithError(("the read-out failed: " + run.error).c_str());
      return;
    }
  }
  qmbench::ReportWireRatios(state, seconds, sent, received);
}

BENCHMARK(CardReadOut)->Arg(2000)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
