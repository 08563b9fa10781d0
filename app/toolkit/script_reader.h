// The script reader of the scripted backend: script lines, one at a time, as
// the program needs the next action.
//
// Contract
// - ScriptReader reads lines from a stream lazily (qm-script reads its
//   standard input while the program runs).  Blank lines and comments are
//   skipped; each other line becomes a ScriptLine with its number (1 for the
//   first line of the stream), its verb and its arguments.
// - Peek gives the next line without using it up (nullptr at the end of the
//   script); Next uses it up.
// - A comment is a '#' that starts the line or stands alone between blanks
//   (or at the end), outside double quotes: "#2" is a ring index, not a
//   comment.  Blanks are spaces and tabs.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace toolkit {

struct ScriptLine {
  int number = 0;
  std::string verb;
  std::string rest;  // the arguments, comments removed and blanks trimmed
  std::string text;  // the line as written, for messages
};

class ScriptReader {
 public:
  explicit ScriptReader(std::istream& in) : in_(in) {}
  const ScriptLine* Peek();
  void Next() { pending_.reset(); }

 private:
  std::istream& in_;
  std::optional<ScriptLine> pending_;
  int lineNumber_ = 0;
};

// The text without blanks (and carriage returns) at either end.
std::string Trim(std::string_view s);

// The line without its comment.
std::string StripComment(const std::string& s);

// A text argument: "quoted" (with \" and \\) or the bare rest of the line.
std::string Unquote(const std::string& s);

}  // namespace toolkit
