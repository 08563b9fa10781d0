// The link trace's cost: LinkWrite of a command and LinkReadLine of a
// 34-byte measurement line through a transport that does nothing else, with
// the trace off and on (into a file on the disk the benchmark runs on, one
// write(2) a line as the trace makes them).  The transport costs almost
// nothing, so the difference is the trace's own work.
//
// Counters (per operation, so per traced line when the trace is on):
//   ns_per_op      the time of one operation
//   trace_ns       (on) the time of one operation less the same one off,
//                  measured in the same run: the cost of one traced line
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "link/link_trace.h"
#include "link/recorder_link.h"
#include "link/transport.h"
#include "tests/support/silent_backend.h"
#include "tests/support/temp_dir.h"

namespace {

const char COMMAND[] = ";LD1,07\r\n";
const char LINE[] = "T             01 C     ,     180.7";

// A transport that answers every operation at once.
int16_t Open(const qmlink::LinkParameters&) {
  recorderLink.handle = 2;
  return 0;
}
int16_t ProbeFailed() { return -3; }
int16_t Write(const char*, int32_t) { return 0; }
int16_t ReadLine(char* buffer, int32_t max, int) {
  const size_t n = std::min(sizeof LINE - 1, static_cast<size_t>(max));
  std::memcpy(buffer, LINE, n);
  buffer[n] = '\0';
  return 0;
}
int16_t Trigger() { return 0; }
int16_t Status() { return 0; }
void SetTimeout(double, int16_t) {}
int32_t CountInput() { return 0; }
void DropInput() {}
void Release() {}
const qmlink::Transport NULL_TRANSPORT = {
    Open, ProbeFailed, Write, ReadLine, Trigger, Status, SetTimeout, CountInput, DropInput, Release,
};

// The link open on the null transport, with the trace on or off.
class NullLink {
 public:
  NullLink(benchmark::State& state, bool traced) : dir_("qm-trace-bench") {
    qmlink::UseTransport(&NULL_TRANSPORT);
    std::string error;
    if (traced && !qmlink::TraceStart(dir_.File("link.trace"), "bench", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    ok_ = LinkOpen(0, 2, 9600, 8, 0, 1, 1, 0x2F8, 3) == 0;
    if (!ok_) state.SkipWithError("the link does not open");
  }
  ~NullLink() {
    LinkClose();
    qmlink::TraceStop();
    qmlink::UseTransport(nullptr);
  }
  bool ok() const { return ok_; }

 private:
  qmtest::SilentBackend backend_;
  qmtest::TempDir dir_;
  bool ok_ = false;
};

template <typename Operation>
double NanosecondsPerOperation(benchmark::State& state, bool traced, Operation operation) {
  NullLink link(state, traced);
  if (!link.ok()) return 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) operation();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double ns = seconds * 1e9 / (static_cast<double>(state.iterations()) * 100);
  state.counters["ns_per_op"] = ns;
  return ns;
}

void WriteCommand() { benchmark::DoNotOptimize(LinkWrite(COMMAND, sizeof COMMAND - 1)); }
void ReadMeasurementLine() {
  char buffer[40];
  benchmark::DoNotOptimize(LinkReadLine(buffer, 39, CR_TERMINATOR));
}

double writeOff = 0;
double readOff = 0;

void WriteOff(benchmark::State& state) { writeOff = NanosecondsPerOperation(state, false, WriteCommand); }
void WriteOn(benchmark::State& state) {
  state.counters["trace_ns"] = NanosecondsPerOperation(state, true, WriteCommand) - writeOff;
}
void ReadOff(benchmark::State& state) { readOff = NanosecondsPerOperation(state, false, ReadMeasurementLine); }
void ReadOn(benchmark::State& state) {
  state.counters["trace_ns"] = NanosecondsPerOperation(state, true, ReadMeasurementLine) - readOff;
}

}  // namespace

// Each "on" runs after its "off", whose time it subtracts.
BENCHMARK(WriteOff);
BENCHMARK(WriteOn);
BENCHMARK(ReadOff);
BENCHMARK(ReadOn);
BENCHMARK_MAIN();
