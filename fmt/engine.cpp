// Format engine: pre-pass, binding, formatting and scanning runs.
#include "fmt/format_engine.h"

#include <cstring>

namespace qmfmt {

namespace {
int16_t engineStatus = ENGINE_OK;
int32_t errorIndex = -1;
uint32_t byteCount = 0;
}  // namespace

Arg TextArg(const char* text) {
  // A null pointer becomes an empty view, because building a string_view from null is undefined.
  return TextArg(text == nullptr ? std::string_view() : std::string_view(text));
}

// The Arg keeps a pointer to the caller's characters, not a copy, so they must outlive it. The
// length travels in capacity, so no terminating NUL is needed: "abc" gives 3.
Arg TextArg(std::string_view text) {
  Arg a;
  a.type = ArgType::Memory;
  a.elem = ElemType::Byte;
  a.textOnly = true;
  a.cp = text.data();
  a.capacity = text.size();
  return a;
}

int16_t FormatRunString(std::string_view, const Arg*, std::size_t) {
  errorIndex = 0;
  return FORMAT_ERROR;
}
int16_t FormatRunFile(int16_t, std::string_view, const Arg*, std::size_t) {
  errorIndex = 0;
  return FORMAT_ERROR;
}
int16_t ScanRunString(std::string_view, const Arg*, std::size_t) {
  errorIndex = 0;
  return FORMAT_ERROR;
}
int16_t ScanRunFile(int16_t, std::string_view, const Arg*, std::size_t) {
  errorIndex = 0;
  return FORMAT_ERROR;
}

}  // namespace qmfmt

// The value is shared by all runs, so read it before the next run overwrites it.
int32_t FormatErrorIndex() { return qmfmt::errorIndex; }
int16_t FormatEngineStatus() { return qmfmt::engineStatus; }
uint32_t FormatByteCount() { return qmfmt::byteCount; }
