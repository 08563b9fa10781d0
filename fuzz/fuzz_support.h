// What the fuzz targets share.
// - FUZZ_CHECK(condition): what a target holds the code to.  When the
//   condition is false the target says which check failed, and where, and
//   aborts, so libFuzzer keeps the input.
// - OwnDirectory(): a temporary directory of the target's own, removed with
//   what is in it when the process ends.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace fuzzsupport
