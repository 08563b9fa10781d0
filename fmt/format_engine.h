// The format engine.
//
// Every command to the recorder, every reply, message text, configuration
// record, setting file and data file line is built (formatting) or taken apart
// (scanning) here, under the control of a format string:
//
//   FormatToString(buffer, "SR%d[w2p0],SKIP", ch)             -> "SR05,SKIP"
//   FormatToFile(handle, "%f,", value)
//   ScanFromString(line, "%s[t0t13]>SR%d", &ch)
//   ScanFromString(reply, "%s[t0]>%s,%c[d]%s[t44],%d,%d,%s", name, text1, &n1, &n2, text2)
//
// Results (int16_t):
//   >= 0  number of body directives formatted / targets filled
//   -1    format error: a fault in the format string, or an argument list that
//         does not fit the format (wrong kind, wrong element size, too few or too
//         many arguments, a bare pointer where a buffer is needed).
//         FormatErrorIndex() then gives the offset in the format string.
//   -2    file write error (FormatToFile/FormatToConsole) or read error
//         (ScanFromFile/ScanFromConsole).
//
// How arguments are passed.  Each argument becomes a tagged value that carries
// its kind and, for memory, its real capacity in bytes; the engine checks the
// list against what the format asks for before any byte is touched.
//
//   By value (formatting only, and every '*' value in both directions):
//     any integer type (int, int16_t, int32_t, char, enums ...) for an integer
//     directive or a '*'; the value is cut to the directive's 16 or 32 bits.
//     A char variable is a value as a formatting source, a one-character
//     target (below) as a scan target or a head.
//     double or float for a real directive.  An integer for a real directive
//     or a real for an integer directive is a format error.
//
//   By address (scan targets, formatting heads, arrays, strings, 'z' items):
//     char arrays (char name[11]), std::span<char>, std::array<char, N>
//         text buffers: writable, capacity = their size, NUL included.
//     arrays, spans and std::array of int8_t/uint8_t ... int32_t/uint32_t,
//     float, double (int16_t graphed[8], double values[30])
//         element arrays: the element type's size must equal the directive's
//         element size (int16_t for %d, int32_t for %d[b4], double for %f,
//         float for %f[b4]); a buffer of bytes (char, unsigned char,
//         std::byte) is accepted for any numeric item as raw bytes.
//     T* to one scalar (int16_t*, int32_t*, double*, float*, uint8_t* ...)
//         a writable area of sizeof(T) bytes: a scalar target.
//     char& (a char variable, not const) as a scan target or a head
//         a one-character target (%c): a writable area of one byte.
//     char* is refused at compile time (the templates take no qmfmt::Argument
//     of that type): a text buffer is passed as its array or a span, which
//     carry its size, text to read as a const char*, one character as a
//     char&.
//     const char*, std::string_view, const std::string&, const char arrays
//         (string literals), std::span<const char>
//         read-only text: allowed as a formatting source (%s, %2c ...) and as
//         the head of ScanFromString.  A const char* is read up to its NUL;
//         a string_view or span up to its size or a NUL, whichever comes first.
//         Read-only text used as a scan target or formatting head is a
//         format error.
//
//   The head is the call's first parameter: a writable buffer for
//   FormatToString, readable text or bytes for ScanFromString, a handle from
//   FileOpen for the file calls.
//
// Bounds.  No format and no input writes past the capacity of a head or a
// target.  A text head of FormatToString always keeps room for its NUL: text
// that does not fit is cut and the NUL is written inside the buffer.  A scanned
// string field longer than its target is cut at the capacity (NUL inside); the
// rest of the field is still taken up to its terminator so that the following
// targets line up.
//
// Byte count.  FormatByteCount() is the number of bytes the last call wrote
// to its head (padding of a head with a width included, the closing NUL not)
// or took from its source.
//
// Formats.  A format is read up to its NUL or the end of the view.  Its parse
// is kept between calls (keyed by its text), so a format may be a literal or
// text built at run time alike; a call with a format seen before does not
// parse it again.  A format into a text buffer or over a text in memory is
// also compiled, once, into a program of steps that later calls run straight
// from their arguments (fmt/format_program.h); the results are those of the
// item-by-item run.
//
// State.  The engine keeps its status, the error index, the byte count, the one
// 256-byte file buffer and the pending byte of file scans in globals, so one
// call runs at a time; never call the engine from inside a call of the engine.
// The file handles and the string helpers are the file layer's
// (fmt/file_layer.h, included here).
//
// Nothing here throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "fmt/file_layer.h"

// ---------------------------------------------------------------- constants

inline constexpr int16_t ENGINE_OK = 0;         // running normally
inline constexpr int16_t ENGINE_END = -1;       // formatting source used up; scan target full
inline constexpr int16_t ENGINE_IO_ERROR = -2;  // file read or write failed
inline constexpr int16_t ENGINE_STOP = -3;      // formatting head full; scan source used up or literal mismatch

inline constexpr int16_t FORMAT_ERROR = -1;     // result of a call with a format error
inline constexpr int16_t FORMAT_IO_ERROR = -2;  // result of a file call with a read or write error

inline constexpr int MAX_FORMAT_ARGUMENTS = 30;  // per call, head included
inline constexpr uint32_t NO_WIDTH = 65536;

// ---------------------------------------------------------------- tagged values

namespace qmfmt {

// What a C++ argument is, as the engine sees it.
enum class ArgType : uint8_t {
  Integer,  // by value: i
  Real,     // by value: d
  Memory,   // an area of bytes: p/cp and capacity
};

// The element type behind a memory argument, for the element-size check.
enum class ElemType : uint8_t { Byte, Int8, Int16, Int32, Int64, Float, Double, Other };

// What kind of read-only text a memory argument is (Arg::textOnly).
inline constexpr uint8_t TEXT_SIZED = 1;   // read up to its NUL or its capacity
inline constexpr uint8_t TEXT_TO_NUL = 2;  // read up to its NUL; its length is not taken beforehand

// One argument: 24 bytes, so that a call's list is built with a few stores.
// Only the member of its type is read: i for an integer, d for a real, cp
// (with capacity) for memory.  A text read up to its NUL (a const char*)
// has no capacity: the engine takes only as much of it as a call needs
// (Available), so a call that reads two characters of a line does not
// measure the line first.
struct Arg {
  ArgType type = ArgType::Integer;
  ElemType elem = ElemType::Other;
  bool writable = false;   // memory that may be written
  uint8_t textOnly = 0;    // read-only text (a string source): TEXT_SIZED or TEXT_TO_NUL
  // The fields above in one byte (see Sealed), for a quick check of a list.
  uint8_t tag = 0;
  union {
    int64_t i = 0;
    double d;
    const void* cp;
  };
  std::size_t capacity = 0;  // bytes (not for TEXT_TO_NUL)

  // The area when it may be written, else nullptr.
  void* p() const { return writable ? const_cast<void*>(cp) : nullptr; }
};

// The length of a text up to its NUL, at most atMost.  The first bytes are
// looked at in place (most texts are short words), the rest by strnlen.
inline std::size_t TextLength(const char* text, std::size_t atMost) {
  constexpr std::size_t IN_PLACE = 16;
  const std::size_t first = atMost < IN_PLACE ? atMost : IN_PLACE;
  std::size_t n = 0;
  while (n < first && text[n] != '\0') ++n;
  if (n < first || n == atMost) return n;
  return n + strnlen(text + n, atMost - n);
}

// The bytes of a memory argument there are to read, at most atMost: its
// capacity, or for a text read up to its NUL its length up to there.
inline std::size_t Available(const Arg& a, std::size_t atMost) {
  if (a.textOnly != TEXT_TO_NUL) return a.capacity < atMost ? a.capacity : atMost;
  return TextLength(static_cast<const char*>(a.cp), atMost);
}

// The tag of an argument: bits 0-1 its type, 2-4 its element type, 5 set when
// writable, 6 set for memory without an address.  Every argument is made by
// one of the functions below, which seal it last.
inline constexpr Arg Sealed(Arg a) {
  const bool missing = a.type == ArgType::Memory && a.cp == nullptr;
  a.tag = static_cast<uint8_t>(static_cast<unsigned>(a.type) | (static_cast<unsigned>(a.elem) << 2) |
                               (a.writable ? 32u : 0u) | (missing ? 64u : 0u));
  return a;
}

template <class T>
constexpr ElemType ElemTypeOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, char> || std::is_same_v<U, unsigned char> ||
                std::is_same_v<U, signed char> || std::is_same_v<U, std::byte>) {
    return ElemType::Byte;
  } else if constexpr (std::is_same_v<U, float>) {
    return ElemType::Float;
  } else if constexpr (std::is_same_v<U, double>) {
    return ElemType::Double;
  } else if constexpr (std::is_integral_v<U> && sizeof(U) == 2) {
    return ElemType::Int16;
  } else if constexpr (std::is_integral_v<U> && sizeof(U) == 4) {
    return ElemType::Int32;
  } else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) {
    return ElemType::Int64;
  } else {
    return ElemType::Other;
  }
}

template <class T>
inline constexpr bool isElement =
    std::is_arithmetic_v<std::remove_cv_t<T>> || std::is_same_v<std::remove_cv_t<T>, std::byte>;

template <class T>
Arg MemoryArg(T* data, std::size_t count) {
  Arg a;
  a.type = ArgType::Memory;
  a.elem = ElemTypeOf<T>();
  a.cp = data;
  a.capacity = count * sizeof(T);
  if constexpr (!std::is_const_v<T>) a.writable = true;
  return Sealed(a);
}

// Read-only text, read up to its NUL or its size.
inline Arg TextArg(std::string_view text) {
  Arg a;
  a.type = ArgType::Memory;
  a.elem = ElemType::Byte;
  a.textOnly = TEXT_SIZED;
  // An empty text still needs an address the engine may look at.
  static constexpr char empty = '\0';
  a.cp = text.data() == nullptr ? &empty : text.data();
  a.capacity = text.size();
  return Sealed(a);
}

// Read up to the NUL; nullptr is empty text.
inline Arg TextArg(const char* text) {
  Arg a;
  a.type = ArgType::Memory;
  a.elem = ElemType::Byte;
  a.textOnly = TEXT_TO_NUL;
  static constexpr char empty = '\0';
  a.cp = text == nullptr ? &empty : text;
  return Sealed(a);
}

template <class T>
struct Unsupported : std::false_type {};

// Turns one C++ argument into a tagged value.  Types that have no meaning for
// the engine do not compile.
template <class A>
Arg MakeArg(A&& value) {
  using T = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<A, char&>) {
    // A char variable is a one-character target.
    return MemoryArg<char>(&value, 1);
  } else if constexpr (std::is_same_v<T, bool>) {
    static_assert(Unsupported<T>::value, "pass a bool as an integer explicitly");
    return {};
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    Arg a;
    a.type = ArgType::Integer;
    a.i = static_cast<int64_t>(value);
    return Sealed(a);
  } else if constexpr (std::is_floating_point_v<T>) {
    Arg a;
    a.type = ArgType::Real;
    a.d = static_cast<double>(value);
    return Sealed(a);
  } else if constexpr (std::is_array_v<T>) {
    using E = std::remove_reference_t<decltype(value[0])>;
    static_assert(isElement<E>, "unsupported array element type");
    if constexpr (std::is_const_v<E> && std::is_same_v<std::remove_cv_t<E>, char>) {
      // A const char array (a string literal) is read-only text; it ends at
      // its NUL or its size.
      return TextArg(std::string_view(value, std::extent_v<T>));
    } else {
      return MemoryArg<E>(value, std::extent_v<T>);
    }
  } else if constexpr (std::is_pointer_v<T>) {
    using E = std::remove_pointer_t<T>;
    if constexpr (std::is_same_v<E, const char>) {
      return TextArg(static_cast<const char*>(value));
    } else if constexpr (std::is_same_v<E, char>) {
      static_assert(Unsupported<T>::value,
                    "a char* carries no size: pass a text buffer as its array or a span, text to read as a "
                    "const char*, one character as a char&");
      return {};
    } else {
      static_assert(isElement<E>, "unsupported pointer target type");
      if (value == nullptr) {
        Arg a;
        a.type = ArgType::Memory;
        a.elem = ElemTypeOf<E>();
        a.cp = nullptr;
        return Sealed(a);
      }
      return MemoryArg<E>(value, 1);
    }
  } else if constexpr (std::is_same_v<T, std::string_view> || std::is_same_v<T, std::string>) {
    return TextArg(std::string_view(value));
  } else if constexpr (requires { typename T::element_type; value.data(); value.size(); }) {
    // std::span
    using E = typename T::element_type;
    static_assert(isElement<E>, "unsupported span element type");
    if constexpr (std::is_same_v<E, const char>) {
      return TextArg(std::string_view(value.data(), value.size()));
    } else {
      return MemoryArg<E>(value.data(), value.size());
    }
  } else if constexpr (requires { typename T::value_type; value.data(); value.size(); }) {
    // std::array (and other contiguous containers of fixed elements)
    using E = std::remove_reference_t<decltype(*value.data())>;
    static_assert(isElement<E>, "unsupported container element type");
    if constexpr (std::is_same_v<E, const char>) {
      return TextArg(std::string_view(value.data(), value.size()));
    } else {
      return MemoryArg<E>(value.data(), value.size());
    }
  } else {
    static_assert(Unsupported<T>::value, "unsupported argument type for the format engine");
    return {};
  }
}

// What the templates take: anything MakeArg turns into a tagged value, but
// never a char*, which says nothing of the size of the text behind it.
template <class A>
concept Argument = !std::is_same_v<std::remove_cvref_t<A>, char*>;

// A formatting source: a char variable is taken by value, as any integer.
template <class A>
Arg MakeSourceArg(A&& value) {
  if constexpr (std::is_same_v<A, char&>) {
    return MakeArg(static_cast<char>(value));
  } else {
    return MakeArg(std::forward<A>(value));
  }
}

// The engine's entry points behind the templates; args[0] is the head.
int16_t FormatRunString(std::string_view format, const Arg* args, std::size_t count);
int16_t FormatRunFile(int16_t handle, std::string_view format, const Arg* args, std::size_t count);
int16_t ScanRunString(std::string_view format, const Arg* args, std::size_t count);
int16_t ScanRunFile(int16_t handle, std::string_view format, const Arg* args, std::size_t count);

}  // namespace qmfmt

// ---------------------------------------------------------------- formatting

// Formats the arguments into a memory head (for the default head: a text
// buffer, which receives a terminating NUL).
template <qmfmt::Argument Head, qmfmt::Argument... A>
int16_t FormatToString(Head&& head, std::string_view format, A&&... args) {
  const qmfmt::Arg list[] = {qmfmt::MakeArg(std::forward<Head>(head)), qmfmt::MakeSourceArg(std::forward<A>(args))...};
  return qmfmt::FormatRunString(format, list, 1 + sizeof...(A));
}

// Formats into the file of a handle from FileOpen, by way of the 256-byte
// file buffer.  No NUL is written.
template <qmfmt::Argument... A>
int16_t FormatToFile(int16_t handle, std::string_view format, A&&... args) {
  const qmfmt::Arg list[] = {qmfmt::Arg{}, qmfmt::MakeSourceArg(std::forward<A>(args))...};
  return qmfmt::FormatRunFile(handle, format, list, 1 + sizeof...(A));
}

// Formats to standard output (handle 1).
template <qmfmt::Argument... A>
int16_t FormatToConsole(std::string_view format, A&&... args) {
  return FormatToFile(int16_t{1}, format, std::forward<A>(args)...);
}

// ---------------------------------------------------------------- scanning

// Scans a memory source (for the default head: text read up to its NUL or
// its capacity) into the targets.
template <qmfmt::Argument Head, qmfmt::Argument... A>
int16_t ScanFromString(Head&& head, std::string_view format, A&&... args) {
  const qmfmt::Arg list[] = {qmfmt::MakeArg(std::forward<Head>(head)), qmfmt::MakeArg(std::forward<A>(args))...};
  return qmfmt::ScanRunString(format, list, 1 + sizeof...(A));
}

// Scans from the file of a handle; afterwards the file stands just after the
// last byte taken.
template <qmfmt::Argument... A>
int16_t ScanFromFile(int16_t handle, std::string_view format, A&&... args) {
  const qmfmt::Arg list[] = {qmfmt::Arg{}, qmfmt::MakeArg(std::forward<A>(args))...};
  return qmfmt::ScanRunFile(handle, format, list, 1 + sizeof...(A));
}

// Scans from standard input (handle 0), one byte at a time.
template <qmfmt::Argument... A>
int16_t ScanFromConsole(std::string_view format, A&&... args) {
  return ScanFromFile(int16_t{0}, format, std::forward<A>(args)...);
}

// ---------------------------------------------------------------- engine state

// Offset in the format string at which the last call found a format error;
// -1 when the last call had none.
int32_t FormatErrorIndex();
// Engine status at the end of the last call (ENGINE_OK ... ENGINE_STOP).
int16_t FormatEngineStatus();
// Bytes the last call wrote to its head (formatting) or took from it (scanning).
uint32_t FormatByteCount();
