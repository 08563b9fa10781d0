// The pairs of bench_fmt: each of the program's formats that runs per
// reading, per reply line, per setting line or per card sample, beside the
// C library call a C programmer would write for the same bytes; and two
// pairs of a whole job in the program's order (a reading cycle of 60
// channels, a settings send of 30 channels with computation channels).
//
// Contract
// - A pair's two sides take the same inputs (variant k, 0 to 3, of the
//   pair's own inputs) and leave what they made in the same fields of a
//   Result: formatted text in text, scanned targets in the other fields,
//   a whole job's bytes folded into digest (only while checking, so the
//   timed runs do not pay for it).  bench_fmt runs both sides of every pair
//   on every variant first and refuses to time a pair whose Results differ.
// - File pairs write to or read from the handles in files (FILE_OUT,
//   FILE_IN): /dev/null and a file of setting lines while timed, files
//   whose contents are read back while checked.
// - Header only, for bench_fmt's sources.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace qmbench {

// How often the program runs a format.
enum class Per : uint8_t { Reading, ReplyLine, SettingLine, CardSample, Whole };

// What one call leaves behind; both sides of a pair fill the same fields.
struct Result {
  char text[1024];
  char s[8][96];
  double d[32];
  int16_t h[8];
  char c[8];
  char marks[6][2];
  uint64_t digest;
};

enum class FileUse : uint8_t { None, Out, In };

struct Pair {
  const char* name;    // the benchmarks are Engine<name> and Libc<name>
  const char* format;  // the program's format
  const char* where;   // the source that runs it
  Per per;
  FileUse file;
  void (*engine)(Result&, unsigned k);
  void (*libc)(Result&, unsigned k);
};

// The files of the file pairs.
struct Files {
  int16_t engineOut = -1;  // a file layer handle, text mode
  std::FILE* libcOut = nullptr;
  int16_t engineIn = -1;
  std::FILE* libcIn = nullptr;
  unsigned engineLines = 0;  // lines read since the input was rewound
  unsigned libcLines = 0;
};
extern Files files;

// Whether the pairs run for the check of their results (whole jobs then
// fold their bytes into the digest).
extern bool checking;

inline void Fold(uint64_t& digest, const void* bytes, std::size_t n) {
  if (!checking) return;
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < n; ++i) digest = (digest ^ p[i]) * 0x100000001B3ull;
}
inline void Fold(uint64_t& digest, const char* text) { Fold(digest, text, std::strlen(text)); }

// A real as the engine writes "%f" (six decimals at most, trailing zeros
// dropped but one kept after the point), for values the fixed form takes:
// what a C programmer writes for it, snprintf and a trim.  Gives the length.
inline int TrimmedReal(char* out, std::size_t size, double v) {
  int n = std::snprintf(out, size, "%.6f", v);
  while (n > 2 && out[n - 1] == '0' && out[n - 2] != '.') --n;
  out[n] = '\0';
  return n;
}

// The text of a scanned line, for the C library (the views of the inputs
// stand on string literals, so they end with a NUL).
inline const char* CStr(const char* line) { return line; }
inline const char* CStr(std::string_view line) { return line.data(); }

std::vector<Pair> ReadingPairs();
std::vector<Pair> ReplyPairs();
std::vector<Pair> SettingPairs();

}  // namespace qmbench

// A formatting pair whose two sides take the same argument expressions
// (k and the pair's inputs in them).
#define QM_FORMAT_PAIR(NAME, WHERE, PER, FORMAT, LIBC_FORMAT, ...)                                          \
  qmbench::Pair {                                                                                           \
    NAME, FORMAT, WHERE, PER, qmbench::FileUse::None,                                                       \
        [](qmbench::Result& r, [[maybe_unused]] unsigned k) { FormatToString(r.text, FORMAT, __VA_ARGS__); }, \
        [](qmbench::Result& r, [[maybe_unused]] unsigned k) {                                               \
          std::snprintf(r.text, sizeof r.text, LIBC_FORMAT, __VA_ARGS__);                                   \
        }                                                                                                   \
  }

// A scanning pair over LINES[k]: the engine's targets and the C library's
// (each list in parentheses).
#define QM_ARGS(...) __VA_ARGS__
#define QM_SCAN_PAIR(NAME, WHERE, PER, LINES, FORMAT, TARGETS, LIBC_FORMAT, LIBC_TARGETS)          \
  qmbench::Pair {                                                                                   \
    NAME, FORMAT, WHERE, PER, qmbench::FileUse::None,                                               \
        [](qmbench::Result& r, unsigned k) { ScanFromString(LINES[k], FORMAT, QM_ARGS TARGETS); }, \
        [](qmbench::Result& r, unsigned k) {                                                        \
          std::sscanf(qmbench::CStr(LINES[k]), LIBC_FORMAT, QM_ARGS LIBC_TARGETS);                  \
        }                                                                                           \
  }
