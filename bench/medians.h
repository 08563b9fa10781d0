// Medians of repeated, interleaved benchmark runs, for the benchmarks that
// compare two timings (the format engine against the C library, an
// acquisition step against a clock read).
//
// Contract
// - RunInterleaved runs the benchmarks given on the command line (all by
//   default) ten times each in random order, so that a change of the
//   machine's speed during the run falls on both sides of a pair alike, and
//   gives the median and the standard deviation of each benchmark's time
//   per iteration (nanoseconds of CPU time) by its function name.  more
//   adds options of the benchmark's own; options given on the command line
//   come after all these and win.  False when an
//   option is unknown (benchmark's own message is printed).
// - Header only; for benchmarks, never for the program.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qmbench {

struct Timing {
  double median = 0;  // ns per iteration
  double stddev = 0;
};

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") timings[name].median = run.GetAdjustedCPUTime();
        if (run.aggregate_name == "stddev") timings[name].stddev = run.GetAdjustedCPUTime();
      } else if (run.iterations > 0) {
        timings[name].median = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Timing> timings;
};

inline bool RunInterleaved(int argc, char** argv, std::map<std::string, Timing>& timings,
                           const std::vector<std::string>& more = {}) {
  std::vector<std::string> defaults = {"--benchmark_repetitions=10", "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_report_aggregates_only=true"};
  defaults.insert(defaults.end(), more.begin(), more.end());
  std::vector<char*> args(argv, argv + argc);
  for (size_t k = 0; k < defaults.size(); ++k) args.insert(args.begin() + 1 + static_cast<long>(k), defaults[k].data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  timings = reporter.timings;
  return true;
}

}  // namespace qmbench
