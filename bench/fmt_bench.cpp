// The format engine against the C library on every format the program runs
// per reading, per reply line, per setting line and per card sample (the
// pairs of bench/fmt_pairs_*.cpp), each against the C library call a C
// programmer would write for the same bytes, and on two whole jobs in the
// program's order: a reading cycle of 60 channels and a settings send of 30
// measuring and 30 computation channels.
//
// Before anything is timed both sides of every pair run on each of its
// inputs and must leave the same results (the same text, the same targets,
// the same bytes in the file); a pair that does not stops the run.  Then
// every benchmark runs ten times, the repetitions interleaved at random
// (bench/medians.h), and a table gives per pair the medians and the C
// library's time over the engine's: the goal is 2.0 or more for what runs
// per reading and for the whole jobs, 1.0 or more (never slower) for the
// rest; a pair below its goal is marked.
//
// What the file pairs compare.  A file call of the engine hands its bytes
// to the system before it returns (its 256-byte buffer is emptied at the
// start of each call and written out at its end, in blocks of 256 bytes),
// and runs its format item by item, taking a text file a byte per read of
// the file layer (which reads the file ahead in blocks).  The C side is
// what the program needs of the call: the data file's line is on the
// system when the call returns (fputs and fflush: the file is cut back to
// its last whole line on a failure), the read-out's values and the setting
// file's lines go through the C library's buffer (fputs, fprintf), and a
// setting file is read with fgets.  The output goes to /dev/null, so a
// write costs the system call and no disk.
//
// Pinned to one core:
//
//   taskset -c 3 build/default/bin/bench_fmt
//
// --benchmark_filter=NAME times only the pairs whose benchmarks match.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/fmt_pairs.h"
#include "bench/medians.h"
#include "fmt/format_engine.h"

namespace qmbench {

Files files;
bool checking = false;

namespace {

const char* PER_NAMES[] = {"per reading", "per reply line", "per setting line", "per card sample",
                           "whole jobs in the program's order"};

double Goal(Per per) { return per == Per::Reading || per == Per::Whole ? 2.0 : 1.0; }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The scratch files of the check and the input file of the file pairs.
struct Scratch {
  std::string dir, engineOut, libcOut, input;
  Scratch() {
    char pattern[] = "/tmp/qm-bench-fmt-XXXXXX";
    dir = mkdtemp(pattern) ? pattern : "/tmp";
    engineOut = dir + "/engine.txt";
    libcOut = dir + "/libc.txt";
    input = dir + "/input.RNG";
    // A setting file of 1024 lines (CR LF), read round and round.
    std::FILE* f = std::fopen(input.c_str(), "wb");
    const char* lines[] = {"SR01,TC,TYPE-J,0,4000", "SA01,1,ON,H,3000,ON,I01", "SGTITLE,QM RECORDER EMULATOR",
                           "SP06,ON,50,10000"};
    for (int n = 0; n < 1024; ++n) std::fprintf(f, "%s\r\n", lines[n % 4]);
    std::fclose(f);
  }
  ~Scratch() {
    std::remove(engineOut.c_str());
    std::remove(libcOut.c_str());
    std::remove(input.c_str());
    rmdir(dir.c_str());
  }
};

// One side of a pair on input k, as the check runs it; a file pair's output
// lands in text.
void RunChecked(const Pair& p, bool engine, unsigned k, Result& r, const Scratch& scratch) {
  if (p.file == FileUse::Out) {
    files.engineOut = FileOpen(scratch.engineOut, FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_TEXT);
    files.libcOut = std::fopen(scratch.libcOut.c_str(), "wb");
  }
  files.engineLines = files.libcLines = 0;
  (engine ? p.engine : p.libc)(r, k);
  if (p.file == FileUse::Out) {
    FileClose(files.engineOut);
    std::fclose(files.libcOut);
    const std::string written = Read(engine ? scratch.engineOut : scratch.libcOut);
    std::snprintf(r.text, sizeof r.text, "%s", written.c_str());
    Fold(r.digest, written.data(), written.size());
  }
}

// Both sides of every pair on every input; false after the first pair whose
// results differ (which is reported).
bool CheckPairs(const std::vector<Pair>& pairs, const Scratch& scratch) {
  checking = true;
  files.engineIn = FileOpen(scratch.input, FILE_ACCESS_READ, FILE_ACTION_KEEP, FILE_MODE_TEXT);
  files.libcIn = std::fopen(scratch.input.c_str(), "rb");
  bool same = true;
  for (const Pair& p : pairs) {
    for (unsigned k = 0; k < 4 && same; ++k) {
      static Result a, b;
      std::memset(&a, 0, sizeof a);
      std::memset(&b, 0, sizeof b);
      RunChecked(p, true, k, a, scratch);
      RunChecked(p, false, k, b, scratch);
      if (std::memcmp(&a, &b, sizeof a) != 0) {
        const auto* x = reinterpret_cast<const unsigned char*>(&a);
        const auto* y = reinterpret_cast<const unsigned char*>(&b);
        std::size_t at = 0;
        while (x[at] == y[at]) ++at;
        std::fprintf(stderr,
                     "bench_fmt: %s on input %u: the engine and the C library differ at byte %zu of the result\n"
                     "  engine: \"%s\" \"%s\"\n  C library: \"%s\" \"%s\"\n",
                     p.name, k, at, a.text, a.s[0], b.text, b.s[0]);
        same = false;
      }
    }
  }
  FileClose(files.engineIn);
  std::fclose(files.libcIn);
  checking = false;
  return same;
}

void Time(benchmark::State& state, void (*side)(Result&, unsigned)) {
  static Result r;
  unsigned k = 0;
  for (auto _ : state) {
    side(r, k++ & 3);
    benchmark::ClobberMemory();
  }
}

}  // namespace
}  // namespace qmbench

int main(int argc, char** argv) {
  using namespace qmbench;
  std::vector<Pair> pairs = ReadingPairs();
  for (auto more : {ReplyPairs(), SettingPairs()}) pairs.insert(pairs.end(), more.begin(), more.end());
  const Scratch scratch;
  if (!CheckPairs(pairs, scratch)) return 1;

  files.engineOut = FileOpen("/dev/null", FILE_ACCESS_WRITE, FILE_ACTION_KEEP, FILE_MODE_TEXT);
  files.libcOut = std::fopen("/dev/null", "w");
  files.engineIn = FileOpen(scratch.input, FILE_ACCESS_READ, FILE_ACTION_KEEP, FILE_MODE_TEXT);
  files.libcIn = std::fopen(scratch.input.c_str(), "rb");
  if (files.engineOut < 0 || files.libcOut == nullptr || files.engineIn < 0 || files.libcIn == nullptr) {
    std::fprintf(stderr, "bench_fmt: cannot open /dev/null or %s\n", scratch.input.c_str());
    return 1;
  }
  for (const Pair& p : pairs) {
    benchmark::RegisterBenchmark((std::string("Engine") + p.name).c_str(), Time, p.engine);
    benchmark::RegisterBenchmark((std::string("Libc") + p.name).c_str(), Time, p.libc);
  }
  std::map<std::string, Timing> timings;
  if (!RunInterleaved(argc, argv, timings, {"--benchmark_min_time=0.05"})) return 1;

  std::printf("\nC library time / engine time, medians of ten interleaved repetitions\n");
  std::printf("(goal: 2.0 or more per reading and for the whole jobs, 1.0 or more for the rest)\n");
  int below = 0;
  for (int per = 0; per <= static_cast<int>(Per::Whole); ++per) {
    bool heading = false;
    for (const Pair& p : pairs) {
      if (static_cast<int>(p.per) != per) continue;
      auto engine = timings.find(std::string("Engine") + p.name);
      auto libc = timings.find(std::string("Libc") + p.name);
      if (engine == timings.end() || libc == timings.end() || engine->second.median <= 0) continue;
      if (!heading) std::printf("\n%s:\n", PER_NAMES[per]);
      heading = true;
      const double ratio = libc->second.median / engine->second.median;
      const bool short_of_goal = ratio < Goal(p.per);
      below += short_of_goal;
      std::printf("  %-18s %6.2f %s (engine %7.0f ns, C library %7.0f ns)  %s  %s\n", p.name, ratio,
                  short_of_goal ? "<" : " ", engine->second.median, libc->second.median, p.format, p.where);
    }
  }
  std::printf("\n%d pair%s below the goal (marked <)\n", below, below == 1 ? "" : "s");
  FileClose(files.engineOut);
  FileClose(files.engineIn);
  std::fclose(files.libcOut);
  std::fclose(files.libcIn);
  return 0;
}
