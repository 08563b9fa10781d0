// Random formats against random argument lists and sources, formatting and
// scanning in memory.  Formatting runs twice, once by the direct path for
// plain text heads and once item by item; the two must agree byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fmt/format_engine_internal.h"
#include "fuzz/fuzz_format_args.h"

namespace {

struct Outcome {
  int16_t result;
  int32_t errorIndex;
  uint32_t bytes;
};

Outcome Format(fuzzargs::Input& in, bool fast) {
  qmfmt::SetFastPaths(fast);
  Outcome o{qmfmt::FormatRunString(in.format, in.args.data(), in.args.size()), FormatErrorIndex(),
            FormatByteCount()};
  qmfmt::SetFastPaths(true);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  fuzzargs::Input in;
  if (!fuzzargs::Parse(bytes, size, in)) return 0;
  if (in.args.empty()) {
    // A call always has its head: give the data as read-only text.
    in.args.push_back(qmfmt::TextArg(in.data));
  }
  if (in.flags & 1) {
    qmfmt::ScanRunString(in.format, in.args.data(), in.args.size());
    return 0;
  }
  fuzzargs::Input again;
  fuzzargs::Parse(bytes, size, again);
  if (again.args.empty()) again.args.push_back(qmfmt::TextArg(again.data));
  const Outcome fast = Format(in, true);
  const Outcome slow = Format(again, false);
  if (fast.result != slow.result || fast.errorIndex != slow.errorIndex ||
      (fast.result >= 0 && fast.bytes != slow.bytes)) {
    std::abort();
  }
  for (std::size_t k = 0; k < in.args.size(); ++k) {
    const qmfmt::Arg& a = in.args[k];
    if (a.writable && std::memcmp(a.p, again.args[k].p, a.capacity) != 0) std::abort();
  }
  return 0;
}
