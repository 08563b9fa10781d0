// One acquisition step while no reading is due, which every poll of the
// acquisition's screens and popups runs, against a bare read of the clock
// (the least such a step can cost: it must look at the time).
//
// Counter:
//   step_ratio   time of a step / time of a clock read (the goal is a small
//                number: the step adds only a comparison to the clock read)
#include <benchmark/benchmark.h>

#include <chrono>

#include "acquire/acquisition.h"
#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"

namespace {

double clockNanoseconds = 0;

template <typename Body>
double NanosecondsPerCall(benchmark::State& state, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const auto spent = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::nano>(spent).count() / static_cast<double>(state.iterations());
}

void ClockRead(benchmark::State& state) {
  clockNanoseconds = NanosecondsPerCall(state, [] { benchmark::DoNotOptimize(ClockSeconds()); });
}

void StepNotDue(benchmark::State& state) {
  commConfig = CommConfigDefaults();
  commConfig.sampleRate = 36000;  // nothing falls due while it runs
  acquisitionActive = 1;
  acquisitionState = 0;
  lastSampleTime = ClockSeconds();
  const double step = NanosecondsPerCall(state, [] { AcquisitionStep(); });
  acquisitionActive = 0;
  if (clockNanoseconds > 0) state.counters["step_ratio"] = step / clockNanoseconds;
}

}  // namespace

BENCHMARK(ClockRead);
BENCHMARK(StepNotDue);
BENCHMARK_MAIN();
