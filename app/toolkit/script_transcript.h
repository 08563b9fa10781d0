// The transcript of the scripted backend: one line for everything the
// program showed and every operator action taken from the script, and the
// matching of 'expect' lines against what was shown.
//
// Contract
// - Write adds a line (ended by '\n') to the transcript: it is written and
//   flushed to the copy file when one is given (qm-script's standard
//   output), so a driver sees each line as it happens, and added to text
//   when the transcript keeps its text (the in-process runs, whose callers
//   read it; qm-script keeps none, so a long run does not grow).
// - Show adds a line of something shown; it stays open to Expect.  raw is
//   the program's own text where the line shows it quoted, so an expect can
//   give the text as the operator saw it.  Echo adds an operator action
//   ("> ...").
// - Expect looks for the text in what was shown since the last match, back
//   to at most the last EXPECT_LOOKBACK_LINES lines shown: the first line
//   that holds it matches, it and the lines before it are used up and the
//   later ones stay for the next expect.  On no match it gives false and
//   the last few lines shown (for the fault message).  What it keeps for
//   that never holds more than EXPECT_LOOKBACK_LINES lines.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

namespace toolkit {

// How many of the latest lines shown an expect can look back at.
constexpr std::size_t EXPECT_LOOKBACK_LINES = 10000;

// A text as the transcript shows it: in double quotes, with \" \\ \n \r \t
// and \xNN for other control characters.
std::string Quote(std::string_view s);

class Transcript {
 public:
  Transcript(std::FILE* copy, bool keepText) : copy_(copy), keepText_(keepText) {}

  void Write(const std::string& line);
  void Show(const std::string& line, const std::string& raw = std::string());
  void Echo(const std::string& action) { Write("> " + action); }
  bool Expect(const std::string& text, std::string& recent);
  // Whether lines shown since the last match have left the look-back.
  bool Forgotten() const { return forgotten_; }
  // Watches for a text in the lines shown from now on (one watch at a time,
  // a new one replaces it); Seen tells whether one of them held it.
  void Watch(const std::string& text) {
    watch_ = text;
    seen_ = false;
  }
  bool Seen() const { return seen_; }

  std::string text;  // every line, each ended by '\n', when the text is kept

 private:
  struct Shown {
    std::string line, raw;
  };
  std::FILE* copy_;
  bool keepText_;
  std::deque<Shown> sinceExpect_;
  bool forgotten_ = false;
  std::string watch_;
  bool seen_ = false;
};

}  // namespace toolkit
