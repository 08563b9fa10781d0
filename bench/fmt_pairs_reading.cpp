// The pairs of what the program formats and scans for every reading: the
// request, the reply's channel lines, the readings table, the chart's times
// and the data file's line; and the whole reading cycle of 60 channels in
// the program's order.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/fmt_pairs.h"
#include "fmt/format_engine.h"

namespace qmbench {
namespace {

// Channel lines of a measurement reply as the recorder sends them (without
// their CR): kind, blank or E, six alarm marks, channel, unit, value.
const char* const CHANNEL_LINES[] = {
    "T H1L2        01 C     ,     287.3",
    "V             05 V     ,   -1.1108",
    "R     H3  L4  18 C     ,    -128.6",
    "CE            31 C     ,     121.6",
};
// Lines whose kind the reply check reads: skipped channels too.
const char* const KIND_LINES[] = {
    "T H1L2        01 C     ,     287.3",
    "S             09       ,          ",
    "V             05 V     ,   -1.1108",
    "SE            60       ,          ",
};

// Readings as the table and the data file take them (single precision
// widened) with their channels' decimals.
const double READINGS[] = {static_cast<float>(287.3), static_cast<float>(-1.1108), static_cast<float>(-128.6),
                           static_cast<float>(36.06)};
// Parallel to READINGS in the TableValue pair, so -1.1108 is shown with 4 decimals. The cycles
// index it with the channel's index & 3 instead, whatever decimals the reply line carried.
const int16_t DECIMALS[] = {1, 4, 1, 2};

using Mark = std::array<char, 2>;
// A Mark is two characters with no NUL after them, so the C side has to print it with %.2s; a
// plain %s would run on into the next mark.
Mark MARK_ROWS[4][6] = {
    {{{'H', '1'}}, {{'L', '2'}}, {{' ', ' '}}, {{' ', ' '}}, {{' ', ' '}}, {{' ', ' '}}},
    {{{' ', ' '}}, {{' ', ' '}}, {{' ', ' '}}, {{' ', ' '}}, {{' ', ' '}}, {{' ', ' '}}},
    {{{' ', ' '}}, {{' ', ' '}}, {{'H', '3'}}, {{' ', ' '}}, {{'L', '4'}}, {{' ', ' '}}},
    {{{'H', '1'}}, {{'H', '2'}}, {{'H', '3'}}, {{'H', '4'}}, {{'H', '5'}}, {{'H', '6'}}},
};

// HOURS, MINUTES, SECONDS and TIMES go by the same index and must stay in step: index 3 is 9, 5,
// 41 and "09:05:41". Numbers below 10 are there to exercise the zero padding.
const int16_t HOURS[] = {10, 0, 23, 9};
const int16_t MINUTES[] = {35, 0, 59, 5};
const int16_t SECONDS[] = {2, 0, 58, 41};
const char* const DATES[] = {"12-21-1993", "01-04-2027", "12-31-1999", "06-15-2026"};
const char* const TIMES[] = {"10:35:02", "00:00:00", "23:59:58", "09:05:41"};

constexpr int CHANNELS = 60;

// ---------------------------------------------------------------- a reading cycle

// The reply to a reading of 60 channels: 32 channels measured (a 30-channel
// recorder with two computation channels on), the rest skipped.
struct Reply {
  std::string lines[CHANNELS];
  Reply() {
    const char* units[] = {"C     ", "V     ", "mV    ", "kPa   "};
    for (int i = 0; i < CHANNELS; ++i) {
      const int n = i + 1;
      char line[64];
      if (n == 9 || n == 29 || n > 32) {
        std::snprintf(line, sizeof line, "S%c            %02d       ,          ", n == CHANNELS ? 'E' : ' ', n);
      } else {
        // Both texts are 12 characters wide, which keeps the channel number in the same column as
        // on the S lines. Channels 7, 14, 21 and 28 get marks.
        const char* marks = n % 7 == 0 ? "H1L2        " : "            ";
        // Channel 1 gives kind R, unit V, 2 decimals and (37 - 80) * 1.37 = -58.91, right-aligned
        // in 10 columns. The kind letters must not include S, which both cycles take for a skipped
        // channel.
        std::snprintf(line, sizeof line, "%c %s%02d %s,%10.*f", "TRVC"[n % 4], marks, n, units[n % 4], n % 4 + 1,
                      (n * 37 % 200 - 80) * 1.37);
      }
      lines[i] = line;
    }
  }
};
// Built before main runs, so the timed cycles pay only for scanning these lines, and both sides
// scan the same ones.
const Reply REPLY;

// What one cycle keeps between its steps, as the acquisition does.
struct Cycle {
  char kinds[CHANNELS];
  // Stored by mark row, then channel, so a table line has to gather its six marks across the rows.
  Mark marks[6][CHANNELS];
  // Single precision: the table and the file line print these values widened back to double, not
  // the scanned ones.
  float history[CHANNELS];
  double values[CHANNELS];
};
// One for each side, so a field that one side fails to fill cannot be hidden by what the other
// side left there.
Cycle engineCycle, libcCycle;

constexpr double SKIPPED = -99999.0;

// Runs the steps of a cycle in order, each working on what the one before left in the Cycle. The
// digest depends on the order of its bytes, so LibcCycle must fold the same texts in the same
// order; a step added here needs its twin there.
void EngineCycle(Result& r, unsigned k) {
  Cycle& c = engineCycle;
  // The request.
  char request[32];
  // Gives "FM0,01,60" with CR LF.
  FormatToString(request, "FM0,%d[w2p0],%d[w2p0]\r\n", 1, CHANNELS);
  Fold(r.digest, request);
  // The reply, line by line.
  for (int i = 0; i < CHANNELS; ++i) {
    const char* line = REPLY.lines[i].c_str();
    char first = 0, second = 0;
    // The kind is read on its own first, because the value field of an S line is blank and has no
    // number to scan.
    ScanFromString(line, "%s[t0]>%c%c", first, second);
    c.kinds[i] = first;
    if (first == 'S') {
      c.values[i] = SKIPPED;
    } else {
      // 44 is the ASCII code of the comma; the C side stops at the same one with %*[^,]. The value
      // follows it.
      ScanFromString(line, "%s[w2dt0]%2c%2c%2c%2c%2c%2c%s[dt44],%f", c.marks[0][i], c.marks[1][i], c.marks[2][i],
                     c.marks[3][i], c.marks[4][i], c.marks[5][i], &c.values[i]);
    }
    c.history[i] = static_cast<float>(c.values[i]);
  }
  // The readings table.
  for (int i = 0; i < CHANNELS; ++i) {
    if (c.kinds[i] == 'S') continue;
    char value[16];
    FormatToString(value, "%f[w9p*]", DECIMALS[i & 3], static_cast<double>(c.history[i]));
    Mark m[6];
    for (int row = 0; row < 6; ++row) m[row] = c.marks[row][i];
    char marks[16] = {};
    // The last argument, 0, puts the closing NUL in as a character: 12 characters of marks and the
    // NUL, 13 of the 16 bytes.
    FormatToString(marks, "%2c%2c%2c%2c%2c%2c%c", m[0], m[1], m[2], m[3], m[4], m[5], 0);
    Fold(r.digest, value);
    Fold(r.digest, marks);
  }
  // The chart's times.
  char newest[16], oldest[16];
  // k ^ 1 swaps 0 with 1 and 2 with 3, so the two times differ and the index stays in range: k = 2
  // gives 23:59:58 and 09:05:41.
  FormatToString(newest, "%d[w2p0]:%d[w2p0]:%d[w2p0]", HOURS[k], MINUTES[k], SECONDS[k]);
  FormatToString(oldest, "%d[w2p0]:%d[w2p0]:%d[w2p0]", HOURS[k ^ 1], MINUTES[k ^ 1], SECONDS[k ^ 1]);
  Fold(r.digest, newest);
  Fold(r.digest, oldest);
  // The data file's line, in pieces, then to the file in one call.
  char line[1024];
  std::size_t pos = 0;
  // Copies without the NUL and does not check for room. Date and time take 24 characters and each
  // of the 30 values at most 12 with its comma, so the line stays below 400 of its 1024 bytes.
  auto append = [&](const char* piece) {
    const std::size_t n = std::strlen(piece);
    std::memcpy(line + pos, piece, n);
    pos += n;
  };
  char piece[300];
  // 34 is the ASCII code of the double quote: "12-21-1993", with the quotes and the comma in the
  // file.
  FormatToString(piece, "%c%s%c,", 34, DATES[k], 34);
  append(piece);
  FormatToString(piece, "%c%s%c,", 34, TIMES[k], 34);
  append(piece);
  for (int i = 0; i < CHANNELS; ++i) {
    if (c.kinds[i] == 'S') continue;
    FormatToString(piece, "%f,", static_cast<double>(c.history[i]));
    append(piece);
  }
  line[pos++] = '\n';
  line[pos] = '\0';
  FormatToFile(files.engineOut, "%s", static_cast<const char*>(line));
}

void LibcCycle(Result& r, unsigned k) {
  Cycle& c = libcCycle;
  char request[32];
  std::snprintf(request, sizeof request, "FM0,%02d,%02d\r\n", 1, CHANNELS);
  Fold(r.digest, request);
  for (int i = 0; i < CHANNELS; ++i) {
    const char* line = REPLY.lines[i].c_str();
    char first = 0, second = 0;
    std::sscanf(line, "%c%c", &first, &second);
    c.kinds[i] = first;
    if (first == 'S') {
      c.values[i] = SKIPPED;
    } else {
      // %*2c drops the kind and the blank after it, then each %2c fills one Mark exactly, as %c
      // adds no NUL. %*[^,] passes over channel and unit, and %lf skips the blanks before the
      // number.
      std::sscanf(line, " %*2c%2c%2c%2c%2c%2c%2c%*[^,],%lf", c.marks[0][i].data(), c.marks[1][i].data(),
                  c.marks[2][i].data(), c.marks[3][i].data(), c.marks[4][i].data(), c.marks[5][i].data(),
                  &c.values[i]);
    }
    c.history[i] = static_cast<float>(c.values[i]);
  }
  for (int i = 0; i < CHANNELS; ++i) {
    if (c.kinds[i] == 'S') continue;
    char value[16];
    std::snprintf(value, sizeof value, "%9.*f", DECIMALS[i & 3], static_cast<double>(c.history[i]));
    char marks[16] = {};
    std::snprintf(marks, sizeof marks, "%.2s%.2s%.2s%.2s%.2s%.2s%c", c.marks[0][i].data(), c.marks[1][i].data(),
                  c.marks[2][i].data(), c.marks[3][i].data(), c.marks[4][i].data(), c.marks[5][i].data(), 0);
    Fold(r.digest, value);
    Fold(r.digest, marks);
  }
  char newest[24], oldest[24];
  std::snprintf(newest, sizeof newest, "%02d:%02d:%02d", HOURS[k], MINUTES[k], SECONDS[k]);
  std::snprintf(oldest, sizeof oldest, "%02d:%02d:%02d", HOURS[k ^ 1], MINUTES[k ^ 1], SECONDS[k ^ 1]);
  Fold(r.digest, newest);
  Fold(r.digest, oldest);
  char line[1024];
  // snprintf returns the length it wanted to write, so pos is right only while nothing is cut; the
  // buffer must stay larger than the longest line.
  int pos = std::snprintf(line, sizeof line, "%c%s%c,", 34, DATES[k], 34);
  pos += std::snprintf(line + pos, sizeof line - static_cast<std::size_t>(pos), "%c%s%c,", 34, TIMES[k], 34);
  for (int i = 0; i < CHANNELS; ++i) {
    if (c.kinds[i] == 'S') continue;
    pos += TrimmedReal(line + pos, sizeof line - static_cast<std::size_t>(pos), static_cast<double>(c.history[i]));
    line[pos++] = ',';
  }
  // Three bytes: CR, LF and the NUL that fputs stops at.
  std::memcpy(line + pos, "\r\n", 3);
  std::fputs(line, files.libcOut);
  std::fflush(files.libcOut);
}

// ---------------------------------------------------------------- a data file's line

// Lines of the data file: the engine's with LF (written as CR LF in text
// mode), the C library's with CR LF.
struct DataLines {
  std::string engine[4], libc[4];
  DataLines() {
    for (unsigned k = 0; k < 4; ++k) {
      std::string line = "\"" + std::string(DATES[k]) + "\",\"" + TIMES[k] + "\",";
      for (int i = 0; i < 32; ++i) {
        char value[32];
        // The float cast makes the digits those of a stored reading: -109.6 becomes -109.599998.
        // Adding k makes the four lines differ.
        TrimmedReal(value, sizeof value, static_cast<float>((i * 37 % 200 - 80 + static_cast<int>(k)) * 1.37));
        line += value;
        line += ',';
      }
      engine[k] = line + "\n";
      libc[k] = line + "\r\n";
    }
  }
};
const DataLines DATA_LINES;

}  // namespace

// The lambdas become plain function pointers and so can capture nothing; their inputs must be at
// namespace scope and be chosen by k. Names must be unique, since the timings are looked up by
// them.
std::vector<Pair> ReadingPairs() {
  return {
      QM_FORMAT_PAIR("Request", "link/recorder_commands.cpp", Per::Reading, "FM0,%d[w2p0],%d[w2p0]\r\n",
                     "FM0,%02d,%02d\r\n", 1, 10 + 10 * static_cast<int>(k)),
      QM_SCAN_PAIR("ReplyKind", "link/recorder_commands.cpp", Per::Reading, KIND_LINES, "%s[t0]>%c%c",
                   (r.c[0], r.c[1]), "%c%c", (&r.c[0], &r.c[1])),
      QM_SCAN_PAIR("ChannelLine", "link/recorder_commands.cpp", Per::Reading, CHANNEL_LINES,
                   "%s[w2dt0]%2c%2c%2c%2c%2c%2c%s[dt44],%f",
                   (r.marks[0], r.marks[1], r.marks[2], r.marks[3], r.marks[4], r.marks[5], &r.d[0]),
                   " %*2c%2c%2c%2c%2c%2c%2c%*[^,],%lf",
                   (r.marks[0], r.marks[1], r.marks[2], r.marks[3], r.marks[4], r.marks[5], &r.d[0])),
      QM_FORMAT_PAIR("TableValue", "acquire/readings_table.cpp", Per::Reading, "%f[w9p*]", "%9.*f", DECIMALS[k],
                     READINGS[k]),
      Pair{"TableMarks", "%2c%2c%2c%2c%2c%2c%c", "acquire/readings_table.cpp", Per::Reading, FileUse::None,
           [](Result& r, unsigned k) {
             Mark* m = MARK_ROWS[k];
             FormatToString(r.text, "%2c%2c%2c%2c%2c%2c%c", m[0], m[1], m[2], m[3], m[4], m[5], 0);
           },
           [](Result& r, unsigned k) {
             const Mark* m = MARK_ROWS[k];
             std::snprintf(r.text, sizeof r.text, "%.2s%.2s%.2s%.2s%.2s%.2s%c", m[0].data(), m[1].data(),
                           m[2].data(), m[3].data(), m[4].data(), m[5].data(), 0);
           }},
      QM_FORMAT_PAIR("ChartTime", "acquire/chart_scales.cpp", Per::Reading, "%d[w2p0]:%d[w2p0]:%d[w2p0]",
                     "%02d:%02d:%02d", HOURS[k], MINUTES[k], SECONDS[k]),
      QM_FORMAT_PAIR("FileDate", "acquire/data_file.cpp", Per::Reading, "%c%s%c,", "%c%s%c,", 34, DATES[k], 34),
      Pair{"FileValue", "%f,", "acquire/data_file.cpp", Per::Reading, FileUse::None,
           [](Result& r, unsigned k) { FormatToString(r.text, "%f,", READINGS[k]); },
           [](Result& r, unsigned k) {
             // One byte is held back so that the comma and the NUL still fit. For k = 3, 36.06 in
             // single precision gives "36.060001,".
             const int n = TrimmedReal(r.text, sizeof r.text - 1, READINGS[k]);
             r.text[n] = ',';
             r.text[n + 1] = '\0';
           }},
      Pair{"FileLine", "%s (a data file's line)", "acquire/data_file.cpp", Per::Reading, FileUse::Out,
           [](Result&, unsigned k) { FormatToFile(files.engineOut, "%s", DATA_LINES.engine[k].c_str()); },
           [](Result&, unsigned k) {
             std::fputs(DATA_LINES.libc[k].c_str(), files.libcOut);
             std::fflush(files.libcOut);
           }},
      Pair{"ReadingCycle", "60 channels: request, reply, table, chart times, data file line", "acquire/",
           Per::Whole, FileUse::Out, EngineCycle, LibcCycle},
  };
}

}  // namespace qmbench
