// One acquisition step while no reading is due, which every poll of the
// acquisition's screens and popups runs, against a bare read of the clock.
//
// What it compares: a step that finds no reading due reads the clock once
// (ClockSeconds) and compares the time with the last reading's; nothing
// else.  So the step can cost no less than the clock read, and should cost
// little more: the figure printed at the end is the step's median time less
// the clock read's, with the spread of the clock read itself beside it.  A
// difference within that spread is no difference (and a ratio of the two
// below 1, as single runs give now and then, is that spread: the step does
// make the clock read).  Ten repetitions of each, interleaved at random;
// pinned to one core:
//
//   taskset -c 3 build/default/bin/bench_acquire
#include <benchmark/benchmark.h>

#include <cstdio>

#include "acquire/acquisition.h"
#include "app/toolkit/toolkit.h"
#include "bench/medians.h"
#include "link/comm_config.h"

namespace {

void ClockRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ClockSeconds());
}

void StepNotDue(benchmark::State& state) {
  commConfig = CommConfigDefaults();
  commConfig.sampleRate = 36000;  // nothing falls due while it runs
  acquisition.acquisitionActive = 1;
  acquisition.acquisitionState = 0;
  acquisition.lastSampleTime = ClockSeconds();
  for (auto _ : state) AcquisitionStep();
  acquisition.acquisitionActive = 0;
}

}  // namespace

BENCHMARK(ClockRead);
BENCHMARK(StepNotDue);

int main(int argc, char** argv) {
  std::map<std::string, qmbench::Timing> timings;
  if (!qmbench::RunInterleaved(argc, argv, timings)) return 1;
  if (!timings.contains("ClockRead") || !timings.contains("StepNotDue")) return 0;
  const qmbench::Timing clock = timings["ClockRead"];
  const qmbench::Timing step = timings["StepNotDue"];
  std::printf("\nA step with no reading due %.1f ns, a bare clock read %.1f ns (medians):\n", step.median,
              clock.median);
  std::printf("  the step adds %.1f ns to the clock read it makes (the clock read's own spread: %.1f ns)\n",
              step.median - clock.median, clock.stddev);
  return 0;
}
