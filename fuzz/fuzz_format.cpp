// Random formats against random argument lists and sources, formatting and
// scanning in memory.  Each call runs twice, once by the compiled program of
// its format where it has one (formatting into a text buffer, scanning a line
// in memory) and once item by item; the two must agree on the result, the
// error offset, the byte count, the engine status and every byte of every
// writable argument.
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
  int16_t status;
};

Outcome Run(fuzzargs::Input& in, bool scan, bool fast) {
  qmfmt::SetFastPaths(fast);
  const int16_t r = scan ? qmfmt::ScanRunString(in.format, in.args.data(), in.args.size())
                         : qmfmt::FormatRunString(in.format, in.args.data(), in.args.size());
  Outcome o{r, FormatErrorIndex(), FormatByteCount(), FormatEngineStatus()};
  qmfmt::SetFastPaths(true);
  return o;
}

bool Prepared(const uint8_t* bytes, std::size_t size, fuzzargs::Input& in) {
  if (!fuzzargs::Parse(bytes, size, in)) return false;
  // A call always has its head: give the data as read-only text.
  if (in.args.empty()) in.args.push_back(qmfmt::TextArg(in.data));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  fuzzargs::Input in;
  fuzzargs::Input again;
  if (!Prepared(bytes, size, in) || !Prepared(bytes, size, again)) return 0;
  const bool scan = (in.flags & 1) != 0;
  const Outcome fast = Run(in, scan, true);
  const Outcome slow = Run(again, scan, false);
  if (fast.result != slow.result || fast.errorIndex != slow.errorIndex) std::abort();
  if (fast.result >= 0 && (fast.bytes != slow.bytes || fast.status != slow.status)) std::abort();
  for (std::size_t k = 0; k < in.args.size(); ++k) {
    const qmfmt::Arg& a = in.args[k];
    if (a.writable && std::memcmp(a.p(), again.args[k].p(), a.capacity) != 0) std::abort();
  }
  return 0;
}
