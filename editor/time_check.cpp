// Times of day and dates as the recorder takes them.
#include "editor/time_check.h"

#include <cstring>

namespace editor {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the run of digits that starts at position at; a long run is
// held at a value larger than any hour, minute, month or day.
int NumberAt(std::string_view t, size_t at) {
  int n = 0;
  for (size_t i = at; i < t.size() && IsDigit(t[i]); ++i) {
    n = n * 10 + (t[i] - '0');
    if (n >= 1000) return 1000;
  }
  return n;
}

}  // namespace
}  // namespace editor

int16_t TimeTextCheck(std::span<char> text) {
  using editor::IsDigit;
  if (text.empty()) return 1;
  // Work in a copy that has room for the rewritten form whatever the
  // caller's buffer holds.
  std::string_view given(text.data(), strnlen(text.data(), text.size()));
  char work[64] = {};
  const size_t length = given.size() < sizeof work - 1 ? given.size() : sizeof work - 1;
  std::memcpy(work, given.data(), length);
  std::string_view t(work, length);
  if (t.size() >= 2 && t[1] == ':') {
    if (t.size() < 4 || !IsDigit(t[0]) || !IsDigit(t[2]) || !IsDigit(t[3])) return 1;
    const char rewritten[6] = {'0', t[0], ':', t[2], t[3], '\0'};
    std::memcpy(work, rewritten, sizeof rewritten);
    t = std::string_view(work, 5);
    const size_t n = text.size() - 1 < 5 ? text.size() - 1 : 5;
    std::memcpy(text.data(), work, n);
    text[n] = '\0';
  } else {
    if (t.size() < 5 || t[2] != ':' || !IsDigit(t[0]) || !IsDigit(t[1]) || !IsDigit(t[3]) || !IsDigit(t[4]))
      return 1;
  }
  const int h = editor::NumberAt(t, 0);
  const int m = editor::NumberAt(t, 3);
  if (h > 24 || m > 59 || (h == 24 && m > 0)) return 1;
  return 0;
}

int16_t DateTextCheck(std::string_view text) {
  using editor::IsDigit;
  const std::string_view t = text.substr(0, text.find('\0'));
  if (t.size() < 8) return 1;
  for (size_t at : {0, 1, 3, 4, 6, 7})
    if (!IsDigit(t[at])) return 1;
  const int month = editor::NumberAt(t, 3);
  if (month > 12) return 1;
  return MonthDayCheck(editor::NumberAt(t, 0), month, editor::NumberAt(t, 6));
}

int16_t MonthDayCheck(int y, int mo, int d) {
  if (mo < 1 || mo > 12) return 1;
  int length = 31;
  if (mo == 4 || mo == 6 || mo == 9 || mo == 11) length = 30;
  if (mo == 2) length = y % 4 == 0 ? 29 : 28;
  return d > length ? 1 : 0;
}
