// Text that comes from the recorder, made safe for where it goes: the
// terminal, a local file name, a quoted field of a read-out file.
//
// Contract
// - ShownText: every byte outside printable ASCII (control characters, DEL,
//   bytes of 128 and above) becomes '?', so recorder text never reaches the
//   terminal raw.
// - LocalFileName: a card file name as a file name in the directory the
//   operator chose: path separators ('/' and '\'), control characters, the
//   chooser's wildcards ('*', '?') and every ".." are removed, so the name
//   names a file in that directory and nowhere else.  A name with nothing
//   left becomes LOCAL_NAME_FALLBACK.
// - QuotesDoubled: a '"' inside a field that is written between quotes is
//   doubled, so the read-out file stays valid comma-separated text.
// - Pure functions; no state.
#pragma once

#include <string>
#include <string_view>

namespace memory {

inline constexpr const char* LOCAL_NAME_FALLBACK = "CARDFILE";

std::string ShownText(std::string_view text);
std::string LocalFileName(std::string_view cardName);
std::string QuotesDoubled(std::string_view field);

}  // namespace memory
