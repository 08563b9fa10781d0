// The wire time of the recorder's line at 9600 baud, which the link,
// settings and card benchmarks measure the program against, and their
// counters.
//
// Contract
// - A byte takes 10 bits on the line (start, 8 data, stop): SECONDS_PER_BYTE
//   at BAUD.  A status request is 3 bytes (';' ESC 'S'), its reply 5 ("ER0"
//   CR LF).
// - The benchmarks start recorder-sim with --baud 9600 --pace-input: its
//   output goes out at the baud rate and the program's bytes reach it at
//   that rate too, as on a real line (a pty alone would hand the program's
//   bytes over at once, and wire_ratio would fall below what a line allows).
// - ReportWireRatios sets a benchmark's counters from the wall time of all
//   its iterations and the bytes one iteration sent and received:
//   wire_ratio (wall time / wire time of every byte exchanged: 1.0 is the
//   line's own time, the excess what the program adds), reply_ratio (wall
//   time / wire time of the recorder's bytes only) and bytes.
// - Header only; for benchmarks, never for the program.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

namespace qmbench {

constexpr double BAUD = 9600;
constexpr double SECONDS_PER_BYTE = 10.0 / BAUD;
constexpr size_t STATUS_REQUEST = 3;  // ';' ESC 'S'
constexpr size_t STATUS_REPLY = 5;    // "ER0" CR LF

inline void ReportWireRatios(benchmark::State& state, double seconds, size_t sent, size_t received) {
  const double n = static_cast<double>(state.iterations());
  state.counters["wire_ratio"] = seconds / (n * static_cast<double>(sent + received) * SECONDS_PER_BYTE);
  state.counters["reply_ratio"] = seconds / (n * static_cast<double>(received) * SECONDS_PER_BYTE);
  state.counters["bytes"] = static_cast<double>(sent + received);
}

}  // namespace qmbench
