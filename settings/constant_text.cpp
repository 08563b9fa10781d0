// The text form of a computation constant.
#include <cstring>

#include "fmt/format_engine.h"
#include "settings/model.h"

namespace settings {
namespace {

// The exponent-form rows give the text a width of 10 (11 for negative
// values); a text longer than that would be cut and end in '*', and a cut
// number must never reach the recorder.  Such a value is written with fewer
// mantissa digits instead, the most that fit, with trailing zeros dropped as
// the engine drops them when no precision is given.
void ExponentText(double value, int width, char (&text)[64]) {
  if (width == 10)
    FormatToString(text, "%s<%f[e2w10]", value);
  else
    FormatToString(text, "%s<%f[e2w11]", value);
  for (int16_t precision = 5; std::strchr(text, '*') != nullptr && precision >= 0; --precision) {
    if (width == 10)
      FormatToString(text, "%s<%f[e2p*w10]", precision, value);
    else
      FormatToString(text, "%s<%f[e2p*w11]", precision, value);
    char* point = std::strchr(text, '.');
    char* exponent = std::strchr(text, 'e');
    if (point == nullptr || exponent == nullptr || std::strchr(text, '*') != nullptr) continue;
    char* end = exponent;
    while (end > point + 2 && end[-1] == '0') --end;
    std::memmove(end, exponent, std::strlen(exponent) + 1);
  }
}

}  // namespace
}  // namespace settings

int16_t ConstantText(double value, std::span<char> text) {
  if (text.empty()) return 0;
  char formatted[64] = {};
  const double v = value;
  if (v > 99999)
    settings::ExponentText(v, 10, formatted);
  else if (v < -99999)
    settings::ExponentText(v, 11, formatted);
  else if (v > 9999.9 || v < -9999.9)
    FormatToString(formatted, "%s<%f[p0]", v);
  else if (v > 999.99 || v < -999.99)
    FormatToString(formatted, "%s<%f[p1]", v);
  else if (v > 99.999 || v < -99.999)
    FormatToString(formatted, "%s<%f[p2]", v);
  else if (v > 9.9999 || v < -9.9999)
    FormatToString(formatted, "%s<%f[p3]", v);
  else if (v > 0.99999 || v < -0.99999)
    FormatToString(formatted, "%s<%f[p4]", v);
  else if (v == 0)
    std::strcpy(formatted, "0");
  else if (v > 0)
    settings::ExponentText(v, 10, formatted);
  else if (v < 0)
    settings::ExponentText(v, 11, formatted);
  else
    std::strcpy(formatted, "0");  // NaN: no sensible text; a plain zero is never a cut number

  const char* start = formatted;
  while (*start == ' ') ++start;
  const size_t limit = text.size() - 1 < 20 ? text.size() - 1 : 20;
  size_t n = std::strlen(start);
  if (n > limit) n = limit;
  std::memcpy(text.data(), start, n);
  text[n] = '\0';
  return static_cast<int16_t>(n);
}
