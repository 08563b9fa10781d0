// Random formats against random argument lists and sources, formatting and
// scanning in memory.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_format_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  fuzzargs::Input in;
  if (!fuzzargs::Parse(bytes, size, in)) return 0;
  if (in.args.empty()) {
    // A call always has its head: give the data as read-only text.
    in.args.push_back(qmfmt::TextArg(in.data));
  }
  if (in.flags & 1) {
    qmfmt::ScanRunString(in.format, in.args.data(), in.args.size());
  } else {
    qmfmt::FormatRunString(in.format, in.args.data(), in.args.size());
  }
  return 0;
}
