// What the fuzz targets share.
// - FUZZ_CHECK(condition): what a target holds the code to.  When the
//   condition is false the target says which check failed, and where, and
//   aborts, so libFuzzer keeps the input.
// - OwnDirectory(): a temporary directory of the target's own, removed with
//   what is in it when the process ends.
// - PlainNumber(text, value): whether text is a plain number whole (digits
//   with a sign, a point and an exponent, nothing else) and finite; the
//   oracle the targets hold the engine's reading of numbers to.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);   \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

namespace fuzzsupport {

inline const std::string& OwnDirectory() {
  // Never freed: the removal at exit still needs it.
  static const std::string* path = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto made = new std::string(std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qm-fuzz-XXXXXX");
    if (::mkdtemp(made->data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(OwnDirectory(), ec);
    });
    return made;
  }();
  return *path;
}

inline bool PlainNumber(std::string_view text, double& value) {
  size_t i = 0;
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != text.size()) return false;
  value = std::strtod(std::string(text).c_str(), nullptr);
  return std::isfinite(value);
}

}  // namespace fuzzsupport
