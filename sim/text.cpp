/*
 * Compares, formats, parses and splits command text with ASCII letter rules of its own, so the
 * locale does not affect letter case.
 */
#include "sim/text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr clamps to the length of s, so a text shorter than the prefix compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

std::string ToUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Two(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

bool ParseInteger(std::string_view s, long& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Leading zeros count towards the ten digits: "00000000001" is refused.
  if (i == s.size() || s.size() - i > 10) return false;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

bool ParseReal(std::string_view s, double& value) {
  if (s.empty() || s.size() > 60) return false;
  bool digit = false;
  for (char c : s) {
    // Keeps out what strtod would also take: leading blanks, "inf", "nan" and hexadecimal.
    if (IsDigit(c)) digit = true;
    else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') return false;
  }
  if (!digit) return false;
  std::string text(s);
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // "1.5e" passes the character check, but strtod stops after "1.5", so end falls short and it is
  // refused. ERANGE is meaningful only because errno was cleared first.
  if (end != text.c_str() + text.size() || errno == ERANGE) return false;
  value = v;
  return true;
}

std::vector<std::string> Split(std::string_view s, char sep) {
  return SplitN(s, sep, std::string::npos);
}

std::vector<std::string> SplitN(std::string_view s, char sep, size_t n) {
  std::vector<std::string> out;
  size_t start = 0;
  // With n = 2, "a,b,c" gives "a" and "b,c"; n = 0 still gives one field.
  while (out.size() + 1 < n) {
    size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) break;
    out.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
  out.emplace_back(s.substr(start));
  return out;
}

}  // namespace sim
