// The format engine against the C library on the program's own work:
// settings command lines and data-file reading lines against snprintf,
// measurement replies and settings lines against sscanf, and real rendering
// against snprintf("%.*f").  After the runs it prints, per pair, the ratio of
// the C library's time to the engine's (the goal is 2.0 or more: the engine
// at least twice as fast), from the medians of ten repetitions timed in random
// order.  Pinned to one core:
//
//   taskset -c 3 build/default/bin/bench_fmt
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/medians.h"
#include "fmt/format_engine.h"

namespace {

const double VALUES[] = {12.5, -0.375, 1234.5678, 0.001, -99999.0, 3.14159265, 250.0, -17.25, 0.5, 100.125,
                         7.0,  -45.5,  0.0625,    9.75,  -1.0,     88.8,       0.3,   6.25,   -2.5, 1500.0};
constexpr int NUM_VALUES = sizeof VALUES / sizeof VALUES[0];

// ---------------------------------------------------------------- settings lines

void EngineRangeLine(benchmark::State& state) {
  char line[64];
  int ch = 0;
  for (auto _ : state) {
    ch = ch % 30 + 1;
    FormatToString(line, "SR%d[w2p0],%s,%s,%d[b4],%d[b4]", ch, "VOLT", "20MV", -2000 - ch, 2000 + ch);
    benchmark::DoNotOptimize(line);
  }
}

void LibcRangeLine(benchmark::State& state) {
  char line[64];
  int ch = 0;
  for (auto _ : state) {
    ch = ch % 30 + 1;
    std::snprintf(line, sizeof line, "SR%02d,%s,%s,%d,%d", ch, "VOLT", "20MV", -2000 - ch, 2000 + ch);
    benchmark::DoNotOptimize(line);
  }
}

void EngineAlarmLine(benchmark::State& state) {
  char line[64];
  int ch = 0;
  for (auto _ : state) {
    ch = ch % 30 + 1;
    FormatToString(line, "SA%d[w2p0],%d,ON,%s,%d[b4],ON,%c%d[w2p0]", ch, ch % 6 + 1, "RH", 12345 + ch, 'I', ch % 12);
    benchmark::DoNotOptimize(line);
  }
}

void LibcAlarmLine(benchmark::State& state) {
  char line[64];
  int ch = 0;
  for (auto _ : state) {
    ch = ch % 30 + 1;
    std::snprintf(line, sizeof line, "SA%02d,%d,ON,%s,%d,ON,%c%02d", ch, ch % 6 + 1, "RH", 12345 + ch, 'I', ch % 12);
    benchmark::DoNotOptimize(line);
  }
}

// ---------------------------------------------------------------- data-file reading lines

void EngineReadingLine(benchmark::State& state) {
  char line[512];
  for (auto _ : state) {
    std::size_t pos = 0;
    FormatToString(std::span<char>(line + pos, sizeof line - pos), "%c%s%c,", 34, "12-22-26", 34);
    pos += FormatByteCount();
    FormatToString(std::span<char>(line + pos, sizeof line - pos), "%c%s%c,", 34, "15:04:01", 34);
    pos += FormatByteCount();
    for (double v : VALUES) {
      FormatToString(std::span<char>(line + pos, sizeof line - pos), "%f,", v);
      pos += FormatByteCount();
    }
    benchmark::DoNotOptimize(line);
  }
}

void LibcReadingLine(benchmark::State& state) {
  char line[512];
  for (auto _ : state) {
    std::size_t pos = 0;
    pos += static_cast<std::size_t>(std::snprintf(line + pos, sizeof line - pos, "%c%s%c,", 34, "12-22-26", 34));
    pos += static_cast<std::size_t>(std::snprintf(line + pos, sizeof line - pos, "%c%s%c,", 34, "15:04:01", 34));
    for (double v : VALUES) {
      pos += static_cast<std::size_t>(std::snprintf(line + pos, sizeof line - pos, "%f,", v));
    }
    benchmark::DoNotOptimize(line);
  }
}

// ---------------------------------------------------------------- scanning

const char* const MEASUREMENT_LINES[] = {
    "N 01ALAHLLHHDD  ,+0012.345E+00\r", "N 02    LLHHDD  ,-0001.250E+01\r", "A 03AL      DD  ,+0987.654E-02\r",
    "N 04            ,+0000.000E+00\r"};

void EngineMeasurementReply(benchmark::State& state) {
  char marks[6][2];
  double value = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    const char* line = MEASUREMENT_LINES[k++ & 3];
    ScanFromString(line, "%s[w2dt0]%2c%2c%2c%2c%2c%2c%s[dt44],%f", marks[0], marks[1], marks[2], marks[3],
                   marks[4], marks[5], &value);
    benchmark::DoNotOptimize(marks);
    benchmark::DoNotOptimize(value);
  }
}

void LibcMeasurementReply(benchmark::State& state) {
  char marks[6][2];
  double value = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    const char* line = MEASUREMENT_LINES[k++ & 3];
    std::sscanf(line, " %*2c%2c%2c%2c%2c%2c%2c%*[^,],%lf", marks[0], marks[1], marks[2], marks[3], marks[4], marks[5],
                &value);
    benchmark::DoNotOptimize(marks);
    benchmark::DoNotOptimize(value);
  }
}

const char* const SETTINGS_LINES[] = {"SR12,VOLT,20MV,-20.00,20.00\r", "SR01,TC,K,-200.0,1370.0\r",
                                      "SR30,RTD,PT100,-140.0,150.0\r", "SR07,VOLT,6V,0.000,5.000\r"};

void EngineSettingsLine(benchmark::State& state) {
  char input[8], range[8];
  double lo = 0, hi = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    const char* line = SETTINGS_LINES[k++ & 3];
    ScanFromString(line, "%s[t0t13]>SR%d[d],%s[t44],%s[t44],%f,%f", input, range, &lo, &hi);
    benchmark::DoNotOptimize(input);
    benchmark::DoNotOptimize(lo);
  }
}

void LibcSettingsLine(benchmark::State& state) {
  char input[8], range[8];
  double lo = 0, hi = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    const char* line = SETTINGS_LINES[k++ & 3];
    std::sscanf(line, "SR%*d,%7[^,],%7[^,],%lf,%lf", input, range, &lo, &hi);
    benchmark::DoNotOptimize(input);
    benchmark::DoNotOptimize(lo);
  }
}

// ---------------------------------------------------------------- real rendering

void EngineReal(benchmark::State& state) {
  char text[64];
  int k = 0;
  for (auto _ : state) {
    FormatToString(text, "%f", VALUES[k++ % NUM_VALUES]);
    benchmark::DoNotOptimize(text);
  }
}

void LibcReal(benchmark::State& state) {
  char text[64];
  int k = 0;
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%.*f", 6, VALUES[k++ % NUM_VALUES]);
    benchmark::DoNotOptimize(text);
  }
}

void EngineRealPrecision(benchmark::State& state) {
  char text[64];
  int k = 0;
  for (auto _ : state) {
    FormatToString(text, "%f[p*]", k % 4, VALUES[k % NUM_VALUES]);
    ++k;
    benchmark::DoNotOptimize(text);
  }
}

void LibcRealPrecision(benchmark::State& state) {
  char text[64];
  int k = 0;
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%.*f", k % 4, VALUES[k % NUM_VALUES]);
    ++k;
    benchmark::DoNotOptimize(text);
  }
}

BENCHMARK(EngineRangeLine);
BENCHMARK(LibcRangeLine);
BENCHMARK(EngineAlarmLine);
BENCHMARK(LibcAlarmLine);
BENCHMARK(EngineReadingLine);
BENCHMARK(LibcReadingLine);
BENCHMARK(EngineMeasurementReply);
BENCHMARK(LibcMeasurementReply);
BENCHMARK(EngineSettingsLine);
BENCHMARK(LibcSettingsLine);
BENCHMARK(EngineReal);
BENCHMARK(LibcReal);
BENCHMARK(EngineRealPrecision);
BENCHMARK(LibcRealPrecision);

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, qmbench::Timing> timings;
  if (!qmbench::RunInterleaved(argc, argv, timings)) return 1;
  std::printf("\nC library time / engine time, medians (goal >= 2.0):\n");
  const char* pairs[] = {"RangeLine", "AlarmLine", "ReadingLine", "MeasurementReply", "SettingsLine", "Real",
                         "RealPrecision"};
  for (const char* pair : pairs) {
    auto engine = timings.find(std::string("Engine") + pair);
    auto libc = timings.find(std::string("Libc") + pair);
    if (engine == timings.end() || libc == timings.end() || engine->second.median <= 0) continue;
    std::printf("  %-18s %6.2f   (engine %.0f ns, C library %.0f ns)\n", pair, libc->second.median / engine->second.median,
                engine->second.median, libc->second.median);
  }
  return 0;
}
