// Reading script lines and taking their words apart.
#include "app/toolkit/script_reader.h"

namespace toolkit {

// Turns a stream into script lines on demand: Peek strips the comment, trims what is left and
// splits it at the first blank into verb and arguments. The parsed line is held until Next drops
// it, so repeated Peeks read nothing more.
std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

std::string StripComment(const std::string& s) {
  bool quoted = false;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  size_t first = s.find_first_not_of(" \t");
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' && (i == 0 || s[i - 1] != '\\')) quoted = !quoted;
    if (quoted || s[i] != '#') continue;
    // At i == 0 a '#' is itself the first non-blank, so the first test succeeds and s[i - 1] is
    // not evaluated.
    if (i == first || (blank(s[i - 1]) && (i + 1 == s.size() || blank(s[i + 1])))) return s.substr(0, i);
  }
  return s;
}

std::string Unquote(const std::string& s) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    // The bound i + 2 keeps the closing quote from being consumed as an escaped character.
    if (s[i] == '\\' && i + 2 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) ++i;
    out += s[i];
  }
  return out;
}

const ScriptLine* ScriptReader::Peek() {
  while (!pending_) {
    std::string raw;
    if (!std::getline(in_, raw)) return nullptr;
    ++lineNumber_;
    std::string body = Trim(StripComment(raw));
    if (body.empty()) continue;
    ScriptLine line;
    line.number = lineNumber_;
    line.text = body;
    size_t space = body.find_first_of(" \t");
    line.verb = body.substr(0, space);
    line.rest = space == std::string::npos ? std::string() : Trim(body.substr(space));
    pending_ = std::move(line);
  }
  return &*pending_;
}

}  // namespace toolkit
