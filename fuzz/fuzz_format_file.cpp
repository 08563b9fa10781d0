// Random formats scanning a file of random contents, in text and binary mode,
// line after line as the program reads its files; then formatting to a file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_format_args.h"

namespace {

const std::string& FilePath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qm-fuzz-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    std::atexit([] { std::remove(FilePath().c_str()); });
    return pattern;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  fuzzargs::Input in;
  if (!fuzzargs::Parse(bytes, size, in)) return 0;
  const std::string& path = FilePath();
  const int16_t mode = (in.flags & 2) ? FILE_MODE_BINARY : FILE_MODE_TEXT;
  int16_t h = FileOpen(path, FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_BINARY);
  if (h < 0) return 0;
  FileWrite(h, std::span<const char>(in.data.data(), in.data.size()), static_cast<uint32_t>(in.data.size()));
  FileClose(h);
  in.args.insert(in.args.begin(), qmfmt::Arg{});  // the file head
  h = FileOpen(path, FILE_ACCESS_READ, FILE_ACTION_KEEP, mode);
  if (h < 0) return 0;
  for (int line = 0; line < 4; ++line) {
    if (qmfmt::ScanRunFile(h, in.format, in.args.data(), in.args.size()) <= 0) break;
  }
  FileClose(h);
  if (in.flags & 4) {
    h = FileOpen(path, FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, mode);
    if (h >= 0) {
      qmfmt::FormatRunFile(h, in.format, in.args.data(), in.args.size());
      FileClose(h);
    }
  }
  return 0;
}
