// The transcript of the scripted backend: one line for everything the
// program showed and every operator action taken from the script, and the
// matching of 'expect' lines against what was shown.
//
// Contract
// - Write adds a line (ended by '\n') to the transcript and, when a copy
//   file is given, writes and flushes it there too (qm-script's standard
//   output), so a driver sees each line as it happens.
// - Show adds a line of something shown; it stays open to Expect.  raw is
//   the program's own text where the line shows it quoted, so an expect can
//   give the text as the operator saw it.  Echo adds an operator action
//   ("> ...").
// - Expect looks for the text in what was shown since the last match: the
//   first line that holds it matches, it and the lines before it are used up
//   and the later ones stay for the next expect.  On no match it gives false
//   and the last few lines shown (for the fault message).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

// A text as the transcript shows it: in double quotes, with \" \\ \n \r \t
// and \xNN for other control characters.
std::string Quote(std::string_view s);

class Transcript {
 public:
  explicit Transcript(std::FILE* copy) : copy_(copy) {}

  void Write(const std::string& line);
  void Show(const std::string& line, const std::string& raw = std::string());
  void Echo(const std::string& action) { Write("> " + action); }
  bool Expect(const std::string& text, std::string& recent);

  std::string text;  // every line, each ended by '\n'

 private:
  struct Shown {
    std::string line, raw;
  };
  std::FILE* copy_;
  std::vector<Shown> sinceExpect_;
};

}  // namespace toolkit
