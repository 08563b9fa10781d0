// Internals of the format engine shared between its sources, its tests and
// its fuzz targets; not part of the program's interface.
//
// A format is parsed once into a table of items (FormatItem) and kept in a
// cache (ParsedFormat).  Formats that fit them are also compiled into a
// compact program: steps for formatting into a text buffer (FormatStep) and
// for scanning a line of text in memory (ScanStep), each with its argument
// settled, so that a call runs the steps straight from the argument list.
// Every other call runs the items one by one.
//
// Contract
// - For the engine's own sources (format_engine.cpp, format_program.cpp),
//   its tests and its fuzz targets; the program uses fmt/format_engine.h.
// - Settle gives false for a format error; the engine state below is the
//   state FormatErrorIndex, FormatEngineStatus and FormatByteCount report.
// - The engine owns the cache of parsed formats (format_engine.cpp): a
//   ParsedFormat it hands out stays valid until a later call parses another
//   format into the same place, so it is used within one call only.
// - Nothing here is called from inside a call of the engine but by the
//   engine itself, and from one thread at a time, as the engine itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fmt/format_engine.h"
#include "fmt/numbers.h"

namespace qmfmt {

inline constexpr uint8_t KIND_INTEGER = 1;
inline constexpr uint8_t KIND_REAL = 2;
inline constexpr uint8_t KIND_STRING = 3;
inline constexpr uint8_t KIND_LITERAL = 4;

inline constexpr uint32_t MAX_NUMBER = 65536;
inline constexpr uint8_t NO_ORDER = 255;

struct Terminators {
  uint64_t bits[4] = {0, 0, 0, 0};
  void Clear() { bits[0] = bits[1] = bits[2] = bits[3] = 0; }
  void Add(unsigned c) { bits[(c >> 6) & 3] |= uint64_t{1} << (c & 63); }
  bool Has(uint8_t c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
  bool OnlyNul() const { return bits[0] == 1 && bits[1] == 0 && bits[2] == 0 && bits[3] == 0; }
};

// A terminator set of one or two bytes, searched for with memchr; a larger
// (or empty) set is searched byte by byte.
struct TerminatorSearch {
  uint8_t count = 0;  // 1 or 2 when the bytes are listed, else 0
  uint8_t bytes[2] = {0, 0};

  static TerminatorSearch Of(const Terminators& t) {
    TerminatorSearch s;
    int n = 0;
    for (unsigned c = 0; c < 256; ++c) {
      if (!t.Has(static_cast<uint8_t>(c))) continue;
      if (n == 2) return TerminatorSearch{};
      s.bytes[n++] = static_cast<uint8_t>(c);
    }
    s.count = static_cast<uint8_t>(n);
    return s;
  }

  // The first terminator in [p, end), or end.
  const uint8_t* Find(const Terminators& t, const uint8_t* p, const uint8_t* end) const {
    if (count == 0) {
      while (p != end && !t.Has(*p)) ++p;
      return p;
    }
    const void* q = std::memchr(p, bytes[0], static_cast<std::size_t>(end - p));
    const uint8_t* first = q == nullptr ? end : static_cast<const uint8_t*>(q);
    if (count == 2) {
      q = std::memchr(p, bytes[1], static_cast<std::size_t>(first - p));
      if (q != nullptr) first = static_cast<const uint8_t*>(q);
    }
    return first;
  }
};


// The parsed form of one item, with the state of its data while it runs.
struct FormatItem {
  uint8_t kind = KIND_STRING;
  bool countGiven = false;
  bool discard = false;             // modifier d: a scan target that stores nothing
  int8_t countArg = -1;             // argument index of a '*', or -1
  int8_t widthArg = -1;
  int8_t indexArg = -1;
  int8_t radixArg = -1;
  int8_t precisionArg = -1;
  int8_t exponentArg = -1;
  int8_t argNumber = -1;            // argument that holds the data, -1 for none
  uint32_t offset = 0;              // where the item starts in the format
  uint32_t elementSize = 65535;
  uint32_t index = 0;
  uint32_t width = NO_WIDTH;
  uint32_t count = 1;
  // data
  const uint8_t* cdata = nullptr;
  uint8_t* data = nullptr;
  uint64_t totalBytes = 0;
  uint64_t position = 0;
  uint64_t limit = 0;
  bool nulRoom = false;             // one byte kept back at the limit for the NUL
  bool discardTerminator = false;   // x
  bool countInBytes = false;        // z
  // integer
  uint32_t radix = 10;
  bool isSigned = true;
  uint8_t padChar = ' ';
  bool orderGiven = false;
  uint8_t byteOrder[4] = {NO_ORDER, NO_ORDER, NO_ORDER, NO_ORDER};
  // real
  int32_t precision = -1;
  bool roundToNearest = false;
  bool exponentForm = false;
  uint32_t exponentDigits = 3;
  // string and literal
  uint8_t lineMode = 0;             // 1 for %l, 2 for %l[c]
  bool append = false;
  bool terminatorsGiven = false;
  bool keepLeadingSpace = false;
  bool hasStars = false;            // some field comes from a '*' value: settled at binding
  bool bindError = false;           // settling the written values failed: reported at binding
  uint32_t literalStart = 0;
  uint32_t literalLength = 0;
  Terminators terminators;

  bool HasWidth() const { return width != NO_WIDTH; }
  bool IsString() const { return kind == KIND_STRING; }
};

// Copies n bytes; short copies (the common case: a few characters of a
// number or a literal) are done inline with overlapping word moves.
inline void CopyBytes(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<uint8_t*>(to);
  const auto* s = static_cast<const uint8_t*>(from);
  if (n >= 8 && n <= 16) {
    uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n < 4) {
    if (n > 0) d[0] = s[0];
    if (n > 1) d[1] = s[1];
    if (n > 2) d[2] = s[2];
  } else {
    std::memcpy(d, s, n);
  }
}

inline IntegerForm IntegerFormOf(const FormatItem& it) { return {it.radix, it.isSigned, it.padChar, it.width}; }
inline RealForm RealFormOf(const FormatItem& it) {
  return {it.precision, it.width, it.exponentForm, it.exponentDigits};
}

// Whether a memory argument of the element type fits the item: bytes fit
// any item, an element array only an item of its element size.
inline bool ElementFits(const FormatItem& it, ElemType elem) {
  if (elem == ElemType::Byte) return true;
  if (it.kind == KIND_INTEGER) {
    return (elem == ElemType::Int16 && it.elementSize == 2) || (elem == ElemType::Int32 && it.elementSize == 4);
  }
  if (it.kind == KIND_REAL) {
    return (elem == ElemType::Double && it.elementSize == 8) || (elem == ElemType::Float && it.elementSize == 4);
  }
  return false;
}

// The binding steps that follow from the item's final count, width, radix,
// precision and exponent digits; false for a format error.
bool Settle(FormatItem& it, bool source);

struct Descriptor {
  int16_t item;   // index into the item table
  bool star;      // a '*' value rather than the item's data
};

// What the argument in one place of the list may be, for the direct paths'
// check of the list: one bit for each argument tag (Arg::tag) that fits.  A
// tag with bit 6 set (memory without an address) never fits.
struct ArgRule {
  uint64_t fits = 0;
};

// One step of a formatting program into a text buffer.
enum : uint8_t {
  STEP_LITERAL,  // format text
  STEP_DECIMAL,  // a decimal integer: the digit writer, padded to its width
  STEP_INTEGER,  // any other integer: rendered by its form
  STEP_CHAR,     // one character (%c)
  STEP_CHARS,    // characters from memory, as they are (%2c ...)
  STEP_REAL,     // a real rendered by its form
  STEP_TEXT,     // a text up to its NUL, its size or its width
};

struct FormatStep {
  uint8_t op = STEP_LITERAL;
  uint8_t arg = 0;            // argument of the value
  uint8_t elementSize = 0;    // integers 1 to 4 bytes, reals 4 or 8
  bool signExtend = false;    // integers: signed radix 10 below 4 bytes
  int8_t widthArg = -1;       // argument of a '*' width, or -1
  int8_t precisionArg = -1;   // argument of a '*' precision, or -1
  uint32_t offset = 0;        // literal: start in the format; else where the item starts
  uint32_t length = 0;        // literal: characters; characters: how many
  uint32_t prefixOffset = 0;  // literal text just before the item: start
  uint32_t prefixLength = 0;  // and length (0: none)
  IntegerForm integer;
  RealForm real;
};

// Literal text of a scanning format.  Text without white space stands on
// a line as it is; up to eight characters of it are also kept as one word
// (and the mask of its bytes) to be matched with one comparison.
struct LiteralText {
  uint32_t offset = 0;  // start in the format
  uint32_t length = 0;
  bool plain = false;   // no white space in it
  uint64_t word = 0;
  uint64_t mask = 0;    // 0: longer than a word
};

// One step of a scanning program over a line of text in memory.
enum : uint8_t {
  SCAN_LITERAL,  // format text matched against the line
  SCAN_CHARS,    // single-byte characters taken as they are (%c, %6c[z] ...)
  SCAN_CHAR,     // a character with a width or a byte order
  SCAN_INTEGER,  // an integer in radix 8, 10 or 16
  SCAN_REAL,     // a real
  SCAN_STRING,   // a text field
};

struct ScanStep {
  uint8_t op = SCAN_LITERAL;
  int8_t arg = -1;            // argument of the target, -1 when discarded
  uint8_t elementSize = 0;    // numbers: bytes per element
  bool consumeEnd = false;    // x: the byte that ends the field is taken
  bool keepLeadingSpace = false;  // y
  bool append = false;        // a: after the text already in the target
  bool orderGiven = false;
  uint8_t padChar = ' ';
  uint8_t byteOrder[4] = {NO_ORDER, NO_ORDER, NO_ORDER, NO_ORDER};
  uint32_t radix = 10;
  uint32_t count = 1;
  uint32_t width = NO_WIDTH;
  uint32_t stringSize = 0;    // strings: element size (width + 1, or 65535)
  uint32_t index = 0;         // offset into the target's data, in bytes
  uint64_t total = 0;         // bytes the target takes: count x element size
  bool plainArea = false;     // stored from the start of its argument's area
  bool quick = false;         // one number or a plain text field, bound at once
  LiteralText literal;        // literal: the text
  LiteralText prefix;         // literal text just before the item (length 0: none)
  Terminators terminators;    // strings
  TerminatorSearch search;    // strings: how to find the terminators
};

// The pre-pass result of one format.  The program uses a fixed set of
// formats over and over, so the results are kept in a cache keyed by the
// format's text: a call with a format seen before skips the parse.
struct ParsedFormat {
  bool valid = false;
  bool scanning = false;
  bool direct = false;  // the format has a program (formatSteps or scanSteps)
  std::string text;
  std::vector<FormatItem> items;
  int args = 0;
  std::size_t length = 0;
  Descriptor desc[MAX_FORMAT_ARGUMENTS];
  // The program.
  ArgRule rules[MAX_FORMAT_ARGUMENTS];
  std::vector<FormatStep> formatSteps;
  std::vector<ScanStep> scanSteps;
  TerminatorSearch headSearch;  // scanning: how to find where the line ends
  // The same for the rest of a head read up to its NUL (whose end is found
  // on the way), and whether that head ends at nothing but its NUL.
  TerminatorSearch headSearchNulFree;
  bool headEndsAtNul = false;
  // Scanning: the most bytes of the line the program can take (UINT64_MAX:
  // no bound), and whether it takes characters only, each step into an
  // area of its own, from a head without offset, width or line mode.
  uint64_t lineLook = UINT64_MAX;
  bool charsOnly = false;
  // The tags of the last list of up to eight arguments that fitted the
  // rules, one byte each (no tag has bit 7 set, so this value is none).
  mutable uint64_t fittingTags = UINT64_MAX;
  uint64_t used = 0;  // when the cache last handed it out (the least recently used goes first)
};

// Engine state of the last call.
extern int16_t engineStatus;
extern int32_t errorIndex;
extern uint32_t byteCount;
extern bool fastPaths;

// Turns the direct paths (the programs of formatting into a text buffer and
// of scanning a line in memory) on or off (on by default); the fuzz targets
// compare their results with the item-by-item run.
void SetFastPaths(bool on);

}  // namespace qmfmt
