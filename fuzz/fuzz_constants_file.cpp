// The constants writer on a file of any bytes: every period the next line of
// the file goes to the recorder as the thirty computation constants.
//
// Input: the file.  It is read in text mode (CR LF as LF, byte 26 ends it),
// one line up to its LF; its text is at most 449 characters of it, up to a
// NUL in it.
//
// What must hold:
// - One set of thirty ";CMCkk=value" lines (kk from 01 to 30, CR LF after
//   each) goes out per line of the file whose text is neither blank nor the
//   header of a data file, in the file's order, and nothing else.
// - Every value sent is a finite number.
// - A line of plain numbers (up to thirty, each after blanks and ended by a
//   comma or the line's end) is sent exactly: its numbers from K01 on, to
//   six decimals (past 1e40 in the exponential form, six decimals after
//   the first digit), and the constants after them as the line before left
//   them (1.0 before the first line).
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/toolkit/script_clock.h"
#include "app/toolkit/scripted.h"
#include "fuzz/fuzz_support.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "memory/constants_writer.h"
#include "tests/support/fake_line.h"

namespace {

namespace fakeline = qmtest::fakeline;

// The lines of the file as the writer reads them.
std::vector<std::string> FileLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));  // byte 26 ends a text file
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  std::vector<std::string> lines;
  for (std::string_view part : fakeline::Split(text, "\n")) lines.emplace_back(part);
  if (lines.back().empty()) lines.pop_back();  // after the last line end
  return lines;
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos; }
bool DataFileHeader(std::string_view line) { return line.substr(0, 14) == "\"Date\",\"Time\","; }

// The numbers of a line of plain numbers, or nullopt for any other line.
std::optional<std::vector<double>> PlainNumbers(std::string_view line) {
  std::vector<std::string_view> fields = fakeline::Split(line, ",");
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();  // a comma ends the last one
  if (fields.size() > static_cast<size_t>(CONSTANTS_COUNT)) return std::nullopt;
  std::vector<double> numbers;
  for (std::string_view f : fields) {
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    double v = 0;
    if (!fuzzsupport::PlainNumber(f, v)) return std::nullopt;
    numbers.push_back(v);
  }
  return numbers;
}

std::string path;

int Write() {
  if (RecorderConnect() != 0) std::abort();
  ConstantsWriter(2);
  LinkClose();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fakeline::Use();
    toolkit::SetVirtualPollPause(false);  // no real line waits for the polls' time
    path = fuzzsupport::OwnDirectory() + "/CONST.PRN";
    return true;
  }();
  (void)ready;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  fakeline::Reset();
  const std::vector<std::string> lines = FileLines(bytes);
  // A period of 2 s per line, and time to spare.
  const std::string script =
      "clock 10:00:00\nchoose " + path + "\nwait " + std::to_string(2 * lines.size() + 10) + "\n";
  toolkit::RunScript(script, Write);

  // What went out: one entry per constant.
  std::vector<std::string> sent;
  for (const fakeline::Event& e : fakeline::line.events) {
    if (e.write && e.text.substr(0, 4) == ";CMC") sent.push_back(e.text);
  }
  std::array<std::optional<double>, CONSTANTS_COUNT> expected;
  expected.fill(1.0);
  size_t set = 0;
  for (const std::string& full : lines) {
    // The line's text: at most 449 characters of it, up to a NUL in it.
    std::string line = full.substr(0, std::min(full.size(), static_cast<size_t>(CONSTANTS_LINE_LENGTH)));
    line = line.substr(0, line.find('\0'));
    if (Blank(line) || DataFileHeader(line)) continue;
    const std::optional<std::vector<double>> numbers = PlainNumbers(line);
    if (numbers) {
      for (size_t k = 0; k < numbers->size(); ++k) expected[k] = (*numbers)[k];
    } else {
      for (size_t k = 0; k < expected.size(); ++k) expected[k].reset();  // what the line holds is not judged here
    }
    FUZZ_CHECK(sent.size() >= (set + 1) * CONSTANTS_COUNT);
    for (size_t k = 0; k < static_cast<size_t>(CONSTANTS_COUNT); ++k) {
      const std::string& s = sent[set * CONSTANTS_COUNT + k];
      char head[16];
      std::snprintf(head, sizeof head, ";CMC%02zu=", k + 1);
      FUZZ_CHECK(s.substr(0, 7) == head);
      FUZZ_CHECK(s.size() > 9 && s.substr(s.size() - 2) == "\r\n");
      double value = 0;
      FUZZ_CHECK(fuzzsupport::PlainNumber(std::string_view(s).substr(7, s.size() - 9), value));
      if (expected[k]) {
        // Six decimals; past 1e40 the engine's real form is the exponential
        // one, six decimals after the first digit.
        char six[400];
        std::snprintf(six, sizeof six, std::fabs(*expected[k]) > 1e40 ? "%.6e" : "%.6f", *expected[k]);
        FUZZ_CHECK(value == std::strtod(six, nullptr));
      }
    }
    ++set;
  }
  FUZZ_CHECK(sent.size() == set * CONSTANTS_COUNT);
  // Nothing but the status request of the link's opening and the constants.
  for (const fakeline::Event& e : fakeline::line.events) {
    FUZZ_CHECK(!e.write || e.text == ";\x1bS" || e.text.substr(0, 4) == ";CMC");
  }
  return 0;
}
