// Builds a tagged argument list for the format engine from fuzz input, so the
// fuzz targets can reach every kind of head and target with exact-size heap
// buffers (any write past one is caught by AddressSanitizer).
//
// Input: [flags][argument count n][n kind bytes][n size bytes] format NUL data
//
// Contract
// - Parse fills an Input from the bytes: false when they are too short for
//   the count of arguments they announce (the target then skips the input).
//   The format is the text up to the first NUL, the data the rest.
// - The Input owns every buffer its arguments point into; the arguments are
//   valid while it lives.  Values given by value live in the Input too.
// - For the fuzz targets only; one Input per run of a target.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "fmt/format_engine.h"

namespace fuzzargs {

struct Input {
  uint8_t flags = 0;
  std::string_view format;
  std::string_view data;
  std::vector<qmfmt::Arg> args;
  std::vector<std::unique_ptr<uint8_t[]>> buffers;
  int16_t value16 = 0;
  int32_t value32 = 0;
  double real = 0;
  float single = 0;
};

// Kind byte of an argument (low 3 bits): 0 integer value, 1 real value,
// 2 writable bytes, 3 int16 array, 4 int32 array, 5 double array,
// 6 float array, 7 read-only text (the data).  With bit 3 set, kind 2 is a
// one-character target (a char&), kinds 3 to 6 a scalar target (a pointer
// to one element) and kind 7 a const char* (the text up to its first NUL).  Every argument is made as the engine's templates
// make it from such a C++ argument (qmfmt::MakeArg).
inline bool Parse(const uint8_t* bytes, std::size_t size, Input& in) {
  if (size < 2) return false;
  in.flags = bytes[0];
  const std::size_t n = bytes[1] % 34;
  std::size_t pos = 2;
  if (size < pos + 2 * n) return false;
  const uint8_t* kinds = bytes + pos;
  const uint8_t* sizes = bytes + pos + n;
  pos += 2 * n;
  const char* rest = reinterpret_cast<const char*>(bytes + pos);
  const std::size_t restSize = size - pos;
  const void* nul = std::memchr(rest, 0, restSize);
  const std::size_t formatSize = nul == nullptr ? restSize : static_cast<const char*>(nul) - rest;
  in.format = std::string_view(rest, formatSize);
  in.data = nul == nullptr ? std::string_view() : std::string_view(rest + formatSize + 1, restSize - formatSize - 1);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t count = sizes[k] % 40;
    qmfmt::Arg a;
    auto buffer = [&](std::size_t bytesNeeded) {
      // At least one byte so that a zero-size area still has an address.
      auto p = std::make_unique<uint8_t[]>(bytesNeeded == 0 ? 1 : bytesNeeded);
      const std::size_t fill = std::min(bytesNeeded, in.data.size());
      if (fill > 0) std::memcpy(p.get(), in.data.data(), fill);
      uint8_t* raw = p.get();
      in.buffers.push_back(std::move(p));
      return raw;
    };
    const bool single = (kinds[k] & 8) != 0;
    // An array of count elements of T, or with bit 3 one T through a pointer.
    auto elements = [&]<class T>(T*) {
      T* data = reinterpret_cast<T*>(buffer((single ? 1 : count) * sizeof(T)));
      return single ? qmfmt::MakeArg(data) : qmfmt::MakeArg(std::span<T>(data, count));
    };
    switch (kinds[k] & 7) {
      case 0: a = qmfmt::MakeArg(static_cast<int32_t>(sizes[k]) - 128); break;
      case 1: a = qmfmt::MakeArg(static_cast<double>(static_cast<int8_t>(sizes[k])) * 1.37e3); break;
      case 2:
        if (single) {
          char& one = *reinterpret_cast<char*>(buffer(1));
          a = qmfmt::MakeArg(one);
        } else {
          a = qmfmt::MakeArg(std::span<char>(reinterpret_cast<char*>(buffer(count)), count));
        }
        break;
      case 3: a = elements(static_cast<int16_t*>(nullptr)); break;
      case 4: a = elements(static_cast<int32_t*>(nullptr)); break;
      case 5: a = elements(static_cast<double*>(nullptr)); break;
      case 6: a = elements(static_cast<float*>(nullptr)); break;
      default: {
        const std::size_t length = std::min(in.data.size(), count * 4);
        uint8_t* copy = buffer(length + 1);
        copy[length] = 0;
        const char* text = reinterpret_cast<const char*>(copy);
        a = single ? qmfmt::MakeArg(text) : qmfmt::MakeArg(std::string_view(text, length));
        break;
      }
    }
    in.args.push_back(a);
  }
  return true;
}

}  // namespace fuzzargs
