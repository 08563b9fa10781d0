// Format engine: the pre-pass over the format, argument checking, binding,
// and the formatting and scanning runs that share the number conversions.
//
// One call parses its format once into a table of items (kept between calls so
// that no call allocates once the table has grown to the longest format seen),
// checks the tagged argument list against what the items ask for, then runs
// the items in order against the head.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fmt/format_engine.h"
#include "fmt/format_engine_internal.h"

namespace qmfmt {
namespace {

constexpr uint8_t KIND_INTEGER = 1;
constexpr uint8_t KIND_REAL = 2;
constexpr uint8_t KIND_STRING = 3;
constexpr uint8_t KIND_LITERAL = 4;

constexpr uint32_t MAX_NUMBER = 65536;
constexpr uint32_t MAX_FIELD = 255;       // longest rendered number
constexpr int MAX_PRECISION = 200;
constexpr uint32_t MAX_EXPONENT_DIGITS = 10;
constexpr std::size_t MAX_NUMBER_TEXT = 254;  // characters of one parsed number
constexpr uint8_t NO_ORDER = 255;

// 128-bit arithmetic for exact rounding of reals (a compiler extension of
// GCC and Clang).
__extension__ typedef unsigned __int128 Wide;

struct Terminators {
  uint64_t bits[4] = {0, 0, 0, 0};
  void Clear() { bits[0] = bits[1] = bits[2] = bits[3] = 0; }
  void Add(unsigned c) { bits[(c >> 6) & 3] |= uint64_t{1} << (c & 63); }
  bool Has(uint8_t c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
  bool OnlyNul() const { return bits[0] == 1 && bits[1] == 0 && bits[2] == 0 && bits[3] == 0; }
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

bool IsWhite(uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }

bool IsEscape(char c) { return c == '%' || c == '<' || c == '>' || c == '[' || c == ']'; }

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
  bool simple = false;              // formatting: fits the direct path into a text buffer
  uint32_t literalStart = 0;
  uint32_t literalLength = 0;
  Terminators terminators;

  bool HasWidth() const { return width != NO_WIDTH; }
  bool IsString() const { return kind == KIND_STRING; }
};

// A fresh item; copied rather than value-initialised, which compiles to a
// handful of vector moves instead of a string store.
const FormatItem ITEM_TEMPLATE{};

// The template of a directive of the letter's kind.
void ApplyLetter(FormatItem& it, char letter) {
  switch (letter) {
    case 'd':
    case 'i':
      it.kind = KIND_INTEGER;
      it.elementSize = 2;
      break;
    case 'o':
      it.kind = KIND_INTEGER;
      it.elementSize = 2;
      it.radix = 8;
      it.isSigned = false;
      break;
    case 'x':
      it.kind = KIND_INTEGER;
      it.elementSize = 2;
      it.radix = 16;
      it.isSigned = false;
      break;
    case 'c':
      it.kind = KIND_INTEGER;
      it.elementSize = 1;
      it.radix = 256;
      it.width = 1;
      it.isSigned = false;
      break;
    case 'f':
      it.kind = KIND_REAL;
      it.elementSize = 8;
      break;
    case 'l':
      it.kind = KIND_STRING;
      it.lineMode = 1;
      break;
    default:  // 's'
      it.kind = KIND_STRING;
      break;
  }
}

// ---------------------------------------------------------------- engine globals

int16_t engineStatus = ENGINE_OK;
int32_t errorIndex = -1;
uint32_t byteCount = 0;

// The one file buffer and the pending byte of file scans.
uint8_t fileBuffer[FILE_BUFFER_SIZE];
int fileCount = 0;
int filePosition = FILE_BUFFER_SIZE;
int pendingByte = -1;


// ---------------------------------------------------------------- binding rules

// The binding steps that follow from the item's final count, width, radix,
// precision and exponent digits; false for a format error.
bool Settle(FormatItem& it, bool source) {
  if (it.width == 0) it.width = NO_WIDTH;
  if (source && (it.kind == KIND_INTEGER || it.kind == KIND_REAL) && it.HasWidth() && it.width >= 256) return false;
  if (it.IsString() && it.HasWidth()) it.elementSize = it.width + 1;
  if (it.kind == KIND_INTEGER && it.radix != 8 && it.radix != 10 && it.radix != 16 && it.radix != 256) return false;
  if (it.precision > MAX_PRECISION) it.precision = MAX_PRECISION;
  if (it.exponentDigits > MAX_EXPONENT_DIGITS) it.exponentDigits = MAX_EXPONENT_DIGITS;
  return true;
}

// Terminators of a string item that was given no 't'.
void DefaultTerminators(FormatItem& it, bool source, bool scanning, uint8_t headLineMode) {
  if (!it.IsString() || it.terminatorsGiven) return;
  it.terminators.Clear();
  if (it.lineMode != 0) {
    it.terminators.Add(0);
    it.terminators.Add(10);
    it.terminators.Add(13);
  } else if (!scanning || source) {
    it.terminators.Add(0);
  } else if (headLineMode == 2) {
    it.terminators.Add(',');
  } else {
    for (unsigned c : {0u, 9u, 10u, 11u, 12u, 13u, 32u}) it.terminators.Add(c);
  }
}

// ---------------------------------------------------------------- pre-pass

struct Descriptor {
  int16_t item;   // index into the item table
  bool star;      // a '*' value rather than the item's data
};

struct PrePass {
  std::vector<FormatItem>* items = nullptr;
  const char* f = nullptr;
  std::size_t n = 0;
  std::size_t pos = 0;
  bool scanning = false;
  int args = 1;                 // argument 0 is always the head's data
  int32_t error = -1;
  Descriptor desc[MAX_FORMAT_ARGUMENTS];

  bool Fail(std::size_t at) {
    if (error < 0) error = static_cast<int32_t>(std::min<std::size_t>(at, INT32_MAX));
    return false;
  }
  bool AtEnd() const { return pos >= n; }

  bool Number(uint32_t& value) {
    std::size_t start = pos;
    if (AtEnd() || f[pos] < '0' || f[pos] > '9') return Fail(pos);
    uint64_t v = 0;
    while (!AtEnd() && f[pos] >= '0' && f[pos] <= '9') {
      v = v * 10 + static_cast<uint64_t>(f[pos] - '0');
      if (v > MAX_NUMBER) return Fail(start);
      ++pos;
    }
    if (AtEnd()) return Fail(start);
    value = static_cast<uint32_t>(v);
    return true;
  }

  bool Star(int16_t item, int8_t& arg) {
    if (args >= MAX_FORMAT_ARGUMENTS) return Fail(pos);
    desc[args] = {item, true};
    arg = static_cast<int8_t>(args++);
    ++pos;
    return true;
  }

  bool NumberOrStar(int16_t item, uint32_t& value, int8_t& arg) {
    if (!AtEnd() && f[pos] == '*') return Star(item, arg);
    return Number(value);
  }

  // Literal text from pos up to the next '%' or the end; first is where the
  // text starts (after a dropped '%' of an escape).
  bool Literal(FormatItem& it, std::size_t first) {
    it.kind = KIND_LITERAL;
    it.literalStart = static_cast<uint32_t>(first);
    std::size_t end = first + 1;
    while (end < n && f[end] != '%') {
      if (f[end] == '<' || f[end] == '>') return Fail(end);
      ++end;
    }
    it.literalLength = static_cast<uint32_t>(end - first);
    it.elementSize = it.literalLength;
    pos = end;
    return true;
  }

  bool Modifiers(FormatItem& it, int16_t item) {
    ++pos;  // '['
    bool orderSeen = false;
    for (;;) {
      if (AtEnd()) return Fail(pos);
      std::size_t at = pos;
      char m = f[pos++];
      if (m == ']') return true;
      const bool integer = it.kind == KIND_INTEGER;
      const bool real = it.kind == KIND_REAL;
      const bool string = it.kind == KIND_STRING;
      switch (m) {
        case 'a':
          if (!string) return Fail(at);
          it.append = true;
          break;
        case 'b': {
          if (string) return Fail(at);
          uint32_t v = 0;
          if (!Number(v)) return false;
          if (integer && (v < 1 || v > 4 || orderSeen)) return Fail(at);
          if (real && v != 4 && v != 8) return Fail(at);
          it.elementSize = v;
          break;
        }
        case 'c':
          if (!string || it.lineMode == 0) return Fail(at);
          it.lineMode = 2;
          break;
        case 'd':
          if (!scanning) return Fail(at);
          it.discard = true;
          break;
        case 'e':
          if (!real) return Fail(at);
          it.exponentForm = true;
          if (!AtEnd() && (f[pos] == '*' || (f[pos] >= '0' && f[pos] <= '9'))) {
            if (!NumberOrStar(item, it.exponentDigits, it.exponentArg)) return false;
          }
          break;
        case 'f':
          if (!real) return Fail(at);
          it.exponentForm = false;
          break;
        case 'i':
          if (!NumberOrStar(item, it.index, it.indexArg)) return false;
          break;
        case 'o': {
          if (!integer || orderSeen) return Fail(at);
          orderSeen = true;
          it.orderGiven = true;
          int digits = 0;
          while (!AtEnd() && f[pos] >= '0' && f[pos] <= '9') {
            unsigned d = static_cast<unsigned>(f[pos] - '0');
            if (digits >= 4 || digits >= static_cast<int>(it.elementSize) || d >= it.elementSize) return Fail(pos);
            it.byteOrder[digits++] = static_cast<uint8_t>(d);
            ++pos;
          }
          break;
        }
        case 'p':
          if (integer) {
            if (AtEnd()) return Fail(pos);
            it.padChar = static_cast<uint8_t>(f[pos++]);
          } else if (real) {
            uint32_t v = 0;
            if (!NumberOrStar(item, v, it.precisionArg)) return false;
            it.precision = static_cast<int32_t>(v);
          } else {
            return Fail(at);
          }
          break;
        case 'q':
          if (!string) return Fail(at);
          it.padChar = 0;
          break;
        case 'r':
          if (integer) {
            if (!NumberOrStar(item, it.radix, it.radixArg)) return false;
          } else if (real) {
            it.roundToNearest = true;
          } else {
            return Fail(at);
          }
          break;
        case 's':
          if (!integer) return Fail(at);
          it.isSigned = true;
          break;
        case 't':
          if (real) {
            it.roundToNearest = false;
          } else if (string) {
            if (!it.terminatorsGiven) {
              it.terminatorsGiven = true;
              it.terminators.Clear();
            }
            if (AtEnd()) return Fail(pos);
            if (f[pos] == '#') {
              ++pos;
              for (unsigned c = '0'; c <= '9'; ++c) it.terminators.Add(c);
              it.terminators.Add('+');
              it.terminators.Add('-');
            } else if (f[pos] == '-') {
              ++pos;
            } else {
              uint32_t v = 0;
              if (!Number(v)) return false;
              it.terminators.Add(v & 255);
            }
          } else {
            return Fail(at);
          }
          break;
        case 'u':
          if (!integer) return Fail(at);
          it.isSigned = false;
          break;
        case 'w':
          if (it.lineMode != 0) return Fail(at);
          if (!NumberOrStar(item, it.width, it.widthArg)) return false;
          break;
        case 'x':
          it.discardTerminator = true;
          break;
        case 'y':
          if (!string) return Fail(at);
          it.keepLeadingSpace = true;
          break;
        case 'z':
          if (string) return Fail(at);
          it.countInBytes = true;
          break;
        default:
          return Fail(at);
      }
    }
  }

  // One directive from the '%' at pos; the caller has handled the escapes.
  bool Directive(FormatItem& it, int16_t item) {
    it.offset = static_cast<uint32_t>(pos);
    ++pos;  // '%'
    if (AtEnd()) return Fail(it.offset);
    if (f[pos] == '*') {
      if (!Star(item, it.countArg)) return false;
      it.countGiven = true;
    } else if (f[pos] >= '0' && f[pos] <= '9') {
      if (!Number(it.count)) return false;
      it.countGiven = true;
    }
    if (AtEnd()) return Fail(pos);
    char letter = f[pos];
    switch (letter) {
      case 'd': case 'i': case 'o': case 'x': case 'c': case 'f': case 's': case 'l': break;
      default: return Fail(pos);
    }
    const uint32_t count = it.count;
    ApplyLetter(it, letter);
    it.count = count;
    if (it.countGiven && (letter == 's' || letter == 'l')) return Fail(pos);
    if (letter == 'l' && !scanning) return Fail(pos);
    ++pos;
    if (!AtEnd() && f[pos] == '[') {
      if (!Modifiers(it, item)) return false;
    }
    if (it.countInBytes && !it.countGiven) return Fail(it.offset);
    return true;
  }

  // Gives the item its data argument (none for a discarded scan target).
  bool TakeData(FormatItem& it, int16_t item) {
    if (it.discard) return true;
    if (args >= MAX_FORMAT_ARGUMENTS) return Fail(it.offset);
    desc[args] = {item, false};
    it.argNumber = static_cast<int8_t>(args++);
    return true;
  }

  // Parses the whole format (already cut at its NUL) into the item table;
  // item 0 is the head.
  bool Run(std::string_view format, bool scan) {
    std::vector<FormatItem>& itemTable = *items;
    f = format.data();
    n = format.size();
    scanning = scan;
    pos = 0;
    args = 1;
    error = -1;
    itemTable.clear();
    itemTable.emplace_back(ITEM_TEMPLATE);  // the default head
    itemTable[0].argNumber = 0;
    desc[0] = {0, false};
    const char separator = scanning ? '>' : '<';
    bool first = true;
    if (n > 0 && f[0] == separator) {
      ++pos;
      first = false;
    }
    while (!AtEnd()) {
      const int16_t item = static_cast<int16_t>(itemTable.size());
      FormatItem& it = itemTable.emplace_back(ITEM_TEMPLATE);
      if (f[pos] == '%' && pos + 1 < n && IsEscape(f[pos + 1])) {
        it.offset = static_cast<uint32_t>(pos);
        pos += 1;
        if (!Literal(it, pos)) return false;
      } else if (f[pos] == '%') {
        const int argsBefore = args;
        if (!Directive(it, item)) return false;
        if (first && !AtEnd() && f[pos] == separator) {
          ++pos;
          if (it.discard) return Fail(it.offset);
          for (int k = argsBefore; k < args; ++k) desc[k].item = 0;
          it.argNumber = 0;
          itemTable[0] = it;
          itemTable.pop_back();
          first = false;
          continue;
        }
        if (!TakeData(it, item)) return false;
      } else {
        it.offset = static_cast<uint32_t>(pos);
        if (f[pos] == '<' || f[pos] == '>') return Fail(pos);
        if (!Literal(it, pos)) return false;
      }
      first = false;
    }
    // Checks that need the whole item list.
    const FormatItem& head = itemTable[0];
    if (head.append && scanning) return Fail(head.offset);
    for (std::size_t k = 1; k < itemTable.size(); ++k) {
      const FormatItem& it = itemTable[k];
      if (it.kind == KIND_LITERAL && !head.IsString()) return Fail(it.offset);
      if (it.lineMode != 0) return Fail(it.offset);             // %l only as a scan head
      if (!scanning && it.append) return Fail(it.offset);       // a formatting source
    }
    // Everything of binding that does not depend on '*' values is done once here.
    const uint8_t headLineMode = itemTable[0].lineMode;
    for (std::size_t k = 0; k < itemTable.size(); ++k) {
      FormatItem& it = itemTable[k];
      if (it.kind == KIND_LITERAL) continue;
      const bool source = scanning ? k == 0 : k != 0;
      DefaultTerminators(it, source, scanning, headLineMode);
      it.hasStars = it.countArg >= 0 || it.widthArg >= 0 || it.indexArg >= 0 || it.radixArg >= 0 ||
                    it.precisionArg >= 0 || it.exponentArg >= 0;
      if (!it.hasStars) it.bindError = !Settle(it, source);
    }
    return true;
  }
};

// ---------------------------------------------------------------- parsed formats

// The pre-pass result of one format.  The program uses a fixed set of
// formats over and over, so the results are kept in a small cache keyed by
// the format's text: a call with a format seen before skips the parse.
struct ParsedFormat {
  bool valid = false;
  bool scanning = false;
  bool simple = false;  // every item fits the direct formatting path
  std::string text;
  std::vector<FormatItem> items;
  int args = 0;
  std::size_t length = 0;
  Descriptor desc[MAX_FORMAT_ARGUMENTS];
};

constexpr std::size_t CACHE_SIZE = 128;
constexpr std::size_t CACHE_LONGEST_FORMAT = 512;
ParsedFormat formatCache[CACHE_SIZE];
ParsedFormat scratchFormat;  // for formats too long to keep

// A cheap key: where the text is, its length and its first and last bytes.
// Formats are nearly always literals at fixed addresses; the full text is
// compared on every hit, so a format built in a buffer is found just as well.
std::size_t FormatHash(std::string_view text, bool scanning) {
  uint64_t h = reinterpret_cast<uintptr_t>(text.data()) ^ (text.size() << 1) ^ static_cast<uint64_t>(scanning);
  uint64_t head = 0;
  uint64_t tail = 0;
  if (text.size() >= 8) {
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + text.size() - 8, 8);
  } else {
    // Gathered in a register: a short byte-wise copy into memory read back
    // as one word would stall the load.
    for (char c : text) head = (head << 8) | static_cast<uint8_t>(c);
  }
  h ^= head * 0x9E3779B97F4A7C15ull ^ tail * 0xC2B2AE3D27D4EB4Full;
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 57) % CACHE_SIZE;
}

// Whether a formatting format can take the direct path: a plain text head
// and body items that are literals, scalar numbers by value or plain texts.
// '*' values are allowed for a width and a precision only.
bool IsSimple(std::vector<FormatItem>& items) {
  const FormatItem& head = items[0];
  if (!head.IsString() || head.HasWidth() || head.hasStars || head.append || head.index != 0 || head.bindError) {
    return false;
  }
  bool all = true;
  for (std::size_t k = 1; k < items.size(); ++k) {
    FormatItem& it = items[k];
    if (it.kind == KIND_LITERAL) {
      it.simple = true;
      continue;
    }
    bool ok = !it.bindError && it.countArg < 0 && it.indexArg < 0 && it.radixArg < 0 && it.exponentArg < 0 &&
              it.index == 0;
    if (it.kind == KIND_INTEGER) ok = ok && !it.countGiven && !it.orderGiven;
    if (it.kind == KIND_REAL) ok = ok && !it.countGiven;
    if (it.IsString()) ok = ok && it.terminators.OnlyNul();
    it.simple = ok;
    all = all && ok;
  }
  return all;
}

// Parses a format or finds it parsed; nullptr and the error offset on a
// format error.
const ParsedFormat* Prepare(std::string_view format, bool scanning, int32_t& error) {
  if (const void* nul = format.empty() ? nullptr : std::memchr(format.data(), 0, format.size())) {
    format = format.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - format.data()));
  }
  const bool keep = format.size() <= CACHE_LONGEST_FORMAT;
  ParsedFormat& entry = keep ? formatCache[FormatHash(format, scanning)] : scratchFormat;
  if (keep && entry.valid && entry.scanning == scanning && entry.text == format) return &entry;
  entry.valid = false;
  PrePass pp;
  pp.items = &entry.items;
  if (!pp.Run(format, scanning)) {
    error = pp.error;
    return nullptr;
  }
  entry.text.assign(format.data(), format.size());
  entry.scanning = scanning;
  entry.simple = !scanning && IsSimple(entry.items);
  entry.args = pp.args;
  entry.length = format.size();
  std::memcpy(entry.desc, pp.desc, sizeof(Descriptor) * static_cast<std::size_t>(pp.args));
  entry.valid = true;
  return &entry;
}

// ---------------------------------------------------------------- arguments

// What one argument gives the run: an area of memory (or a by-value value
// stored in its own bytes) and the bytes available there.
// Left uninitialised on purpose: CollectArguments fills every entry the
// format uses, and a call should not pay for clearing thirty of them.
struct Slot {
  const uint8_t* cdata;
  uint8_t* data;
  uint64_t limit;
  int64_t value;
  alignas(8) uint8_t bytes[8];
};

bool ElementFits(const FormatItem& it, ElemType elem) {
  if (elem == ElemType::Byte) return true;
  if (it.kind == KIND_INTEGER) {
    return (elem == ElemType::Int16 && it.elementSize == 2) || (elem == ElemType::Int32 && it.elementSize == 4);
  }
  if (it.kind == KIND_REAL) {
    return (elem == ElemType::Double && it.elementSize == 8) || (elem == ElemType::Float && it.elementSize == 4);
  }
  return false;
}

void StoreLittle(uint8_t* out, uint64_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) out[k] = static_cast<uint8_t>(v >> (8 * k));
}

// Checks the argument list against the pre-pass and fills the slot table.
// fileCall: args[0] is a file handle, not memory.
bool CollectArguments(const ParsedFormat& pf, const Arg* args, std::size_t count, bool fileCall, Slot* slots,
                      int32_t& error) {
  auto fail = [&](std::size_t at) {
    error = static_cast<int32_t>(std::min<std::size_t>(at, INT32_MAX));
    return false;
  };
  const std::vector<FormatItem>& itemTable = pf.items;
  if (count != static_cast<std::size_t>(pf.args)) {
    if (count < static_cast<std::size_t>(pf.args)) return fail(itemTable[pf.desc[count].item].offset);
    return fail(pf.length);
  }
  for (int k = 0; k < pf.args; ++k) {
    const Descriptor& d = pf.desc[k];
    const FormatItem& it = itemTable[d.item];
    const Arg& a = args[k];
    Slot& s = slots[k];
    s.cdata = nullptr;
    s.data = nullptr;
    s.limit = 0;
    s.value = 0;
    if (d.star) {
      if (a.type != ArgType::Integer) return fail(it.offset);
      s.value = static_cast<int16_t>(a.i);
      continue;
    }
    const bool head = (k == 0);
    if (head && fileCall) continue;
    const bool byValue = !pf.scanning && !head && !it.countGiven && !it.countInBytes && it.kind != KIND_STRING;
    if (byValue) {
      if (it.kind == KIND_INTEGER) {
        if (a.type != ArgType::Integer) return fail(it.offset);
        // 16 bits for element sizes up to 2, else 32, low byte first.
        if (it.elementSize <= 2) {
          StoreLittle(s.bytes, static_cast<uint16_t>(a.i), 2);
          s.value = static_cast<uint16_t>(a.i);
          s.limit = 2;
        } else {
          StoreLittle(s.bytes, static_cast<uint32_t>(a.i), 4);
          s.value = static_cast<uint32_t>(a.i);
          s.limit = 4;
        }
      } else {
        if (a.type != ArgType::Real) return fail(it.offset);
        if (it.elementSize == 4) {
          float v = static_cast<float>(a.d);
          std::memcpy(s.bytes, &v, 4);
          s.limit = 4;
        } else {
          std::memcpy(s.bytes, &a.d, 8);
          s.limit = 8;
        }
      }
      s.cdata = s.bytes;
      continue;
    }
    if (a.type != ArgType::Memory || a.cp == nullptr) return fail(it.offset);
    if (!ElementFits(it, a.elem)) return fail(it.offset);
    const bool writes = pf.scanning ? !head : head;
    if (writes && !a.writable) return fail(it.offset);
    s.cdata = static_cast<const uint8_t*>(a.cp);
    s.data = static_cast<uint8_t*>(a.p);
    s.limit = a.capacity;
  }
  return true;
}

// ---------------------------------------------------------------- the run

struct Run {
  bool scanning = false;
  bool inMemory = true;
  int16_t handle = -1;
  bool binaryFile = false;
  FormatItem* head = nullptr;
  Slot* slots = nullptr;
  int16_t status = ENGINE_OK;

  int16_t GetFail() const { return scanning ? ENGINE_STOP : ENGINE_END; }
  int16_t PutFail() const { return scanning ? ENGINE_END : ENGINE_STOP; }
  bool IsFileItem(const FormatItem& it) const { return !inMemory && &it == head; }

  // ---- file buffer
  bool FlushFile() {
    if (fileCount == 0) return true;
    int n = fileCount;
    fileCount = 0;
    return FileWrite(handle, std::span<const char>(reinterpret_cast<const char*>(fileBuffer), n),
                     static_cast<uint32_t>(n)) == n;
  }

  // Next byte of a file source: 1 a byte, 0 end of file, -1 read error.
  int ReadFileByte(uint8_t& b) {
    if (binaryFile) {
      if (filePosition >= fileCount) {
        int32_t r = FileRead(handle, std::span<char>(reinterpret_cast<char*>(fileBuffer), FILE_BUFFER_SIZE),
                             FILE_BUFFER_SIZE);
        if (r < 0) return -1;
        if (r == 0) return 0;
        fileCount = r;
        filePosition = 0;
      }
      b = fileBuffer[filePosition++];
      return 1;
    }
    char c = 0;
    int32_t r = FileRead(handle, std::span<char>(&c, 1), 1);
    if (r < 0) return -1;
    if (r == 0) return 0;
    b = static_cast<uint8_t>(c);
    return 1;
  }

  // ---- byte access
  // Next byte of the file head of a scan.
  bool GetFileByte(FormatItem& it, uint8_t& b) {
    if (it.IsString() && it.HasWidth() && it.width == 0) {
      status = ENGINE_STOP;
      return false;
    }
    if (pendingByte >= 0) {
      b = static_cast<uint8_t>(pendingByte);
      pendingByte = -1;
    } else {
      int r = ReadFileByte(b);
      if (r <= 0) {
        status = r == 0 ? ENGINE_STOP : ENGINE_IO_ERROR;
        return false;
      }
      if (it.IsString() && it.terminators.Has(b)) {
        status = ENGINE_STOP;
        return false;
      }
    }
    ++it.position;
    if (it.IsString() && it.HasWidth()) --it.width;
    return true;
  }

  [[gnu::always_inline]] inline bool GetByte(FormatItem& it, uint8_t& b) {
    if (IsFileItem(it)) [[unlikely]] {
      return GetFileByte(it, b);
    }
    if (it.position >= it.totalBytes || it.position >= it.limit) {
      status = GetFail();
      return false;
    }
    const uint8_t c = it.cdata[it.position];
    if (it.IsString()) {
      if (it.terminators.Has(c) || (it.HasWidth() && it.width == 0)) {
        status = GetFail();
        return false;
      }
      if (it.HasWidth()) --it.width;
    }
    ++it.position;
    b = c;
    return true;
  }

  [[gnu::always_inline]] inline void UngetByte(FormatItem& it, uint8_t b) {
    if (IsFileItem(it)) {
      pendingByte = b;
    }
    --it.position;
    if (it.IsString() && it.HasWidth()) ++it.width;
  }

  bool PutByte(FormatItem& it, uint8_t b) {
    if (IsFileItem(it)) {
      if (it.position >= it.totalBytes) {
        status = ENGINE_STOP;
        return false;
      }
      fileBuffer[fileCount++] = b;
      ++it.position;
      if (it.IsString() && it.HasWidth()) --it.width;
      if (fileCount == FILE_BUFFER_SIZE && !FlushFile()) {
        status = ENGINE_IO_ERROR;
        return false;
      }
      return true;
    }
    if (it.position >= it.totalBytes || it.position >= it.limit) {
      status = PutFail();
      return false;
    }
    if (!it.discard) it.data[it.position] = b;
    ++it.position;
    if (it.IsString() && it.HasWidth()) --it.width;
    return true;
  }

  // Appends text to a string item while its remaining width allows; false
  // when the item is full (status set).
  bool PutText(FormatItem& it, const char* text, std::size_t length) {
    if (it.IsString() && it.HasWidth()) length = std::min<std::size_t>(length, it.width);
    if (!IsFileItem(it)) {
      uint64_t end = std::min(it.totalBytes, it.limit);
      uint64_t room = end > it.position ? end - it.position : 0;
      bool full = length > room;
      std::size_t n = full ? static_cast<std::size_t>(room) : length;
      if (n > 0 && !it.discard) std::memcpy(it.data + it.position, text, n);
      it.position += n;
      if (it.IsString() && it.HasWidth()) it.width -= static_cast<uint32_t>(n);
      if (full) {
        status = PutFail();
        return false;
      }
      return true;
    }
    for (std::size_t k = 0; k < length; ++k) {
      if (!PutByte(it, static_cast<uint8_t>(text[k]))) return false;
    }
    return true;
  }

  bool SkipWhite(FormatItem& src) {
    uint8_t b = 0;
    for (;;) {
      if (!GetByte(src, b)) return false;
      if (!IsWhite(b)) {
        UngetByte(src, b);
        return true;
      }
    }
  }

  // ---- elements
  // Reads one integer element in the item's byte order, widened to 32 bits.
  bool ReadInteger(FormatItem& src, uint32_t& value) {
    uint8_t raw[4] = {0, 0, 0, 0};
    const uint32_t size = src.elementSize;
    if (!IsFileItem(src)) {
      uint64_t end = std::min(src.totalBytes, src.limit);
      if (src.position + size > end) {
        src.position = std::max(src.position, end);
        status = GetFail();
        return false;
      }
      const uint8_t* from = src.cdata + src.position;
      for (uint32_t k = 0; k < size; ++k) raw[k] = from[k];
      src.position += size;
    } else {
      for (uint32_t k = 0; k < size; ++k) {
        if (!GetByte(src, raw[k])) return false;
      }
    }
    uint32_t u = 0;
    if (!src.orderGiven) {
      u = static_cast<uint32_t>(raw[0]) | (static_cast<uint32_t>(raw[1]) << 8) |
          (static_cast<uint32_t>(raw[2]) << 16) | (static_cast<uint32_t>(raw[3]) << 24);
    } else {
      for (uint32_t k = 0; k < size; ++k) {
        // input byte k becomes value byte j where d(j) = k, else byte k
        uint32_t j = k;
        for (uint32_t q = 0; q < size; ++q) {
          if (src.byteOrder[q] == k) {
            j = q;
            break;
          }
        }
        u |= static_cast<uint32_t>(raw[k]) << (8 * j);
      }
    }
    if (src.isSigned && src.radix == 10 && size < 4) {
      const uint32_t sign = uint32_t{1} << (8 * size - 1);
      if (u & sign) u |= ~((sign << 1) - 1);
    }
    value = u;
    return true;
  }

  bool WriteInteger(FormatItem& dst, uint32_t value) {
    const uint32_t size = dst.elementSize;
    uint8_t out[4];
    if (!dst.orderGiven) {
      for (uint32_t k = 0; k < size; ++k) out[k] = static_cast<uint8_t>(value >> (8 * k));
    } else {
      for (uint32_t k = 0; k < size; ++k) {
        uint32_t j = dst.byteOrder[k] != NO_ORDER ? dst.byteOrder[k] : k;
        out[k] = static_cast<uint8_t>(value >> (8 * j));
      }
    }
    return WriteBytes(dst, out, size);
  }

  bool WriteBytes(FormatItem& dst, const uint8_t* bytes, uint32_t size) {
    if (!IsFileItem(dst)) {
      uint64_t end = std::min(dst.totalBytes, dst.limit);
      if (dst.position + size > end) {
        status = PutFail();
        return false;
      }
      if (!dst.discard) {
        uint8_t* to = dst.data + dst.position;
        for (uint32_t k = 0; k < size; ++k) to[k] = bytes[k];
      }
      dst.position += size;
      return true;
    }
    for (uint32_t k = 0; k < size; ++k) {
      if (!PutByte(dst, bytes[k])) return false;
    }
    return true;
  }

  bool ReadReal(FormatItem& src, double& value) {
    uint8_t raw[8];
    const uint32_t size = src.elementSize;
    if (!IsFileItem(src)) {
      uint64_t end = std::min(src.totalBytes, src.limit);
      if (src.position + size > end) {
        src.position = std::max(src.position, end);
        status = GetFail();
        return false;
      }
      std::memcpy(raw, src.cdata + src.position, size);
      src.position += size;
    } else {
      for (uint32_t k = 0; k < size; ++k) {
        if (!GetByte(src, raw[k])) return false;
      }
    }
    if (size == 4) {
      float v;
      std::memcpy(&v, raw, 4);
      value = v;
    } else {
      std::memcpy(&value, raw, 8);
    }
    return true;
  }

  bool WriteReal(FormatItem& dst, double value) {
    uint8_t out[8];
    if (dst.elementSize == 4) {
      float v = static_cast<float>(value);
      std::memcpy(out, &v, 4);
    } else {
      std::memcpy(out, &value, 8);
    }
    return WriteBytes(dst, out, dst.elementSize);
  }

  // ---- rendering
  static std::size_t RenderInteger(const FormatItem& it, uint32_t value, char* out) {
    char digits[40];
    std::size_t n = 0;
    if (it.radix == 256) {
      digits[n++] = static_cast<char>(value & 255);
    } else {
      bool negative = false;
      uint32_t u = value;
      if (it.radix == 10 && it.isSigned && static_cast<int32_t>(value) < 0) {
        negative = true;
        u = 0u - value;
      }
      // Digits are produced from the end of a scratch area, then moved once.
      char rev[40];
      char* end = rev + sizeof rev;
      char* p = end;
      if (it.radix == 10) {
        do {
          *--p = static_cast<char>('0' + u % 10);
          u /= 10;
        } while (u != 0);
      } else {
        const uint32_t shift = it.radix == 16 ? 4 : 3;
        const uint32_t mask = it.radix - 1;
        do {
          uint32_t d = u & mask;
          *--p = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
          u >>= shift;
        } while (u != 0);
      }
      if (negative) *--p = '-';
      n = static_cast<std::size_t>(end - p);
      CopyBytes(digits, p, n);
    }
    if (!it.HasWidth()) {
      CopyBytes(out, digits, n);
      return n;
    }
    const std::size_t w = std::min<uint32_t>(it.width, MAX_FIELD);
    if (n <= w) {
      for (std::size_t k = 0; k < w - n; ++k) out[k] = static_cast<char>(it.padChar);
      CopyBytes(out + (w - n), digits, n);
      return w;
    }
    if (w == 0) return 0;
    out[0] = '*';
    std::memcpy(out + 1, digits + (n - (w - 1)), w - 1);
    return w;
  }

  static std::size_t RenderReal(const FormatItem& it, double x, char* out) {
    char text[512];
    std::size_t n = 0;
    const bool hasWidth = it.HasWidth();
    const bool hasPrecision = it.precision >= 0;
    const int p = hasPrecision ? std::min(it.precision, MAX_PRECISION) : 6;
    if (x == 0) x = 0.0;  // no minus sign on a negative zero
    if (!std::isfinite(x)) {
      const char* s = std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf");
      n = std::strlen(s);
      std::memcpy(text, s, n);
    } else {
      const double ax = std::fabs(x);
      const bool exponential = it.exponentForm || ax > 1e40 ||
                               (!hasWidth && !hasPrecision && x != 0 && (ax > 1e20 || ax < 1e-4));
      if (!exponential) {
        n = FixedExact(x, p, text);
        if (n == 0) {
          auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, p);
          n = static_cast<std::size_t>(r.ptr - text);
        }
        if (!hasPrecision) n = TrimZeros(text, n);
      } else {
        char sci[300];
        auto r = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, p);
        std::size_t m = static_cast<std::size_t>(r.ptr - sci);
        const char* e = static_cast<const char*>(std::memchr(sci, 'e', m));
        std::size_t mantissa = e == nullptr ? m : static_cast<std::size_t>(e - sci);
        std::memcpy(text, sci, mantissa);
        n = mantissa;
        if (!hasPrecision) n = TrimZeros(text, n);
        if (e != nullptr) {
          text[n++] = 'e';
          const char* q = e + 1;
          const char* end = sci + m;
          char sign = '+';
          if (q < end && (*q == '+' || *q == '-')) sign = *q++;
          while (q + 1 < end && *q == '0') ++q;  // drop the library's own leading zeros
          const std::size_t digits = static_cast<std::size_t>(end - q);
          text[n++] = sign;
          const std::size_t want = std::max<std::size_t>(digits, it.exponentDigits);
          for (std::size_t k = digits; k < want; ++k) text[n++] = '0';
          std::memcpy(text + n, q, digits);
          n += digits;
        }
      }
    }
    n = std::min<std::size_t>(n, MAX_FIELD);
    if (!hasWidth) {
      std::memcpy(out, text, n);
      return n;
    }
    const std::size_t w = std::min<uint32_t>(it.width, MAX_FIELD);
    if (n <= w) {
      std::memset(out, ' ', w - n);
      std::memcpy(out + (w - n), text, n);
      return w;
    }
    if (w == 0) return 0;
    std::memcpy(out, text, w);
    out[w - 1] = '*';
    return w;
  }

  // Fixed text of x rounded to p fraction digits, computed exactly from the
  // binary value (ties to even, as the C library does) for |x| < 2^53 and
  // p <= 9, where x * 10^p fits 128 bits.  0 when it does not apply.
  static std::size_t FixedExact(double x, int p, char* text) {
    if (p > 9 || !(std::fabs(x) < 9007199254740992.0)) return 0;
    static constexpr uint64_t POW10[] = {1,       10,       100,       1000,      10000,
                                         100000,  1000000,  10000000,  100000000, 1000000000};
    uint64_t bits;
    std::memcpy(&bits, &x, 8);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    Wide q = 0;
    if (biased != 0) {  // a subnormal value rounds to 0 at any p <= 9
      const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
      const int shift = 1075 - biased;  // x = m / 2^shift, shift >= 0 below 2^53
      const Wide n = static_cast<Wide>(m) * POW10[p];
      if (shift == 0) {
        q = n;
      } else if (shift < 128) {
        q = n >> shift;
        const Wide rest = n & ((static_cast<Wide>(1) << shift) - 1);
        const Wide half = static_cast<Wide>(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
      }
    }
    const uint64_t whole = static_cast<uint64_t>(q / POW10[p]);
    uint64_t fraction = static_cast<uint64_t>(q % POW10[p]);
    std::size_t n = 0;
    if (negative) text[n++] = '-';
    n += static_cast<std::size_t>(std::to_chars(text + n, text + n + 24, whole).ptr - (text + n));
    if (p > 0) {
      text[n++] = '.';
      for (int k = p - 1; k >= 0; --k) {
        text[n + static_cast<std::size_t>(k)] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
      n += static_cast<std::size_t>(p);
    }
    return n;
  }

  // Removes trailing zeros of a fraction, keeping one digit after the point.
  static std::size_t TrimZeros(const char* text, std::size_t n) {
    const char* dot = static_cast<const char*>(std::memchr(text, '.', n));
    if (dot == nullptr) return n;
    std::size_t keep = static_cast<std::size_t>(dot - text) + 2;
    while (n > keep && text[n - 1] == '0') --n;
    return n;
  }

  // ---- parsing
  // A string source into an integer item; dst gives radix, width, order, x.
  bool ParseInteger(FormatItem& src, FormatItem& dst) {
    uint8_t b = 0;
    const uint64_t width = dst.HasWidth() ? dst.width : UINT64_MAX;
    if (dst.radix == 256) {
      if (!GetByte(src, b)) return false;
      const uint8_t c = b;
      if (dst.HasWidth() && dst.width > 1) {
        for (uint32_t k = 1; k < dst.width; ++k) {
          if (!GetByte(src, b)) break;
        }
      }
      return WriteInteger(dst, c);
    }
    if (!SkipWhite(src)) return false;
    uint64_t taken = 0;
    bool negative = false;
    uint32_t value = 0;
    std::size_t digits = 0;
    bool other = false;
    while (taken < width) {
      if (!GetByte(src, b)) break;
      if (taken == 0 && (b == '+' || b == '-')) {
        negative = b == '-';
        ++taken;
        continue;
      }
      uint32_t d;
      if (b >= '0' && b <= '9') d = b - '0';
      else if (b >= 'a' && b <= 'f') d = b - 'a' + 10;
      else if (b >= 'A' && b <= 'F') d = b - 'A' + 10;
      else d = 99;
      if (d >= dst.radix) {
        other = true;
        break;
      }
      if (digits < MAX_NUMBER_TEXT) value = value * dst.radix + d;
      ++digits;
      ++taken;
    }
    if (other && !dst.discardTerminator) UngetByte(src, b);
    if (digits == 0) return false;
    if (negative) value = 0u - value;
    return WriteInteger(dst, value);
  }

  // A string source into a real item.
  bool ParseReal(FormatItem& src, FormatItem& dst) {
    if (!SkipWhite(src)) return false;
    char text[MAX_NUMBER_TEXT + 2];
    std::size_t length = 0;
    bool tooLong = false;
    const uint64_t width = dst.HasWidth() ? dst.width : UINT64_MAX;
    uint64_t taken = 0;
    uint8_t b = 0;
    bool have = false;  // b holds a byte taken but not yet used
    auto next = [&]() -> bool {
      if (taken >= width) return have = false;
      if (!GetByte(src, b)) return have = false;
      ++taken;
      return have = true;
    };
    auto keep = [&](char c) {
      if (length < MAX_NUMBER_TEXT) text[length++] = c;
      else tooLong = true;
    };
    // Alongside the text, the digits as an integer and a power of ten, for
    // the exact conversion of short numbers below.
    uint64_t mantissa = 0;
    int significant = 0;
    int scale = 0;  // power of ten of the last mantissa digit
    bool negative = false;
    auto digit = [&](bool fraction) {
      keep(static_cast<char>(b));
      if (significant == 0 && b == '0') {
        if (fraction) --scale;
        return;
      }
      if (significant < 19) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(b - '0');
        if (fraction) --scale;
      } else if (!fraction) {
        ++scale;
      }
      ++significant;
    };
    std::size_t digits = 0;
    next();
    if (have && (b == '+' || b == '-')) {
      negative = b == '-';
      if (negative) keep('-');
      next();
    }
    while (have && b >= '0' && b <= '9') {
      digit(false);
      ++digits;
      next();
    }
    if (have && b == '.') {
      keep('.');
      next();
      while (have && b >= '0' && b <= '9') {
        digit(true);
        ++digits;
        next();
      }
    }
    if (digits == 0) {
      if (have) UngetByte(src, b);
      return false;
    }
    int exponent = 0;
    bool exponentNegative = false;
    if (have && (b == 'e' || b == 'E' || b == 'd' || b == 'D')) {
      keep('e');
      next();
      if (have && (b == '+' || b == '-')) {
        exponentNegative = b == '-';
        keep(static_cast<char>(b));
        next();
      }
      std::size_t exponentDigits = 0;
      while (have && b >= '0' && b <= '9') {
        keep(static_cast<char>(b));
        if (exponent < 100000) exponent = exponent * 10 + (b - '0');
        ++exponentDigits;
        next();
      }
      if (exponentDigits == 0) tooLong = true;  // "1.5e" does not convert
    }
    if (have && !dst.discardTerminator) UngetByte(src, b);
    if (tooLong) return false;
    if (dst.elementSize == 4) {
      float v = 0;
      auto r = std::from_chars(text, text + length, v, std::chars_format::general);
      if (r.ec != std::errc() || r.ptr != text + length) return false;
      return WriteReal(dst, v);
    }
    // Up to 15 significant digits times a power of ten up to 10^22: both are
    // exact doubles, so one multiplication or division rounds correctly.
    const int power = scale + (exponentNegative ? -exponent : exponent);
    if (significant <= 15 && power >= -22 && power <= 22) {
      static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      double v = static_cast<double>(mantissa);
      v = power >= 0 ? v * POW10[power] : v / POW10[-power];
      return WriteReal(dst, negative ? -v : v);
    }
    double v = 0;
    auto r = std::from_chars(text, text + length, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != text + length) return false;
    return WriteReal(dst, v);
  }

  // Character targets (%c, %6c[z] ...) from a text in memory take their
  // bytes in one pass, with the same results as element by element.
  bool CharsInBulk(const FormatItem& src, const FormatItem& dst) const {
    return !IsFileItem(src) && src.IsString() && dst.kind == KIND_INTEGER && dst.radix == 256 &&
           dst.elementSize == 1 && !dst.orderGiven && (!dst.HasWidth() || dst.width <= 1) && status == ENGINE_OK;
  }

  bool ScanChars(FormatItem& src, FormatItem& dst) {
    const uint64_t srcEnd = std::min(src.totalBytes, src.limit);
    const uint64_t dstEnd = std::min(dst.totalBytes, dst.limit);
    bool any = false;
    while (dst.count > 0) {
      if (src.position >= srcEnd || (src.HasWidth() && src.width == 0) ||
          src.terminators.Has(src.cdata[src.position])) {
        status = ENGINE_STOP;
        break;
      }
      const uint8_t c = src.cdata[src.position++];
      if (src.HasWidth()) --src.width;
      if (dst.position >= dstEnd) {  // the byte is taken, the full target keeps nothing
        status = ENGINE_END;
        break;
      }
      if (!dst.discard) dst.data[dst.position] = c;
      ++dst.position;
      --dst.count;
      any = true;
    }
    return any;
  }

  // ---- conversions of one element; true when the element was converted
  bool ConvertElement(FormatItem& src, FormatItem& dst) {
    switch (src.kind) {
      case KIND_INTEGER: {
        uint32_t v = 0;
        if (!ReadInteger(src, v)) return false;
        if (dst.kind == KIND_INTEGER) return WriteInteger(dst, v);
        if (dst.kind == KIND_REAL) return WriteReal(dst, static_cast<double>(static_cast<int32_t>(v)));
        char text[MAX_FIELD + 1];
        std::size_t n = RenderInteger(src, v, text);
        return PutText(dst, text, n);
      }
      case KIND_REAL: {
        double x = 0;
        if (!ReadReal(src, x)) return false;
        if (dst.kind == KIND_REAL) return WriteReal(dst, x);
        if (dst.kind == KIND_INTEGER) return WriteInteger(dst, RealToInteger(x, src.roundToNearest));
        char text[MAX_FIELD + 1];
        std::size_t n = RenderReal(src, x, text);
        return PutText(dst, text, n);
      }
      default:  // string
        if (dst.kind == KIND_INTEGER) return ParseInteger(src, dst);
        if (dst.kind == KIND_REAL) return ParseReal(src, dst);
        return scanning ? ScanString(src, dst) : CopyText(src, dst);
    }
  }

  static uint32_t RealToInteger(double x, bool round) {
    if (std::isnan(x)) return 0;
    if (round) x += x < 0 ? -0.5 : 0.5;
    x = std::trunc(x);
    // Out-of-range values saturate at the 64-bit range before the low 32 bits are taken.
    if (x >= 9.2e18) return static_cast<uint32_t>(INT64_MAX);
    if (x <= -9.2e18) return static_cast<uint32_t>(INT64_MIN);
    return static_cast<uint32_t>(static_cast<int64_t>(x));
  }

  // Formatting: a string source copied into a string head.
  bool CopyText(FormatItem& src, FormatItem& dst) {
    if (!IsFileItem(src) && src.terminators.OnlyNul()) {
      uint64_t end = std::min(src.totalBytes, src.limit);
      std::size_t avail = end > src.position ? static_cast<std::size_t>(end - src.position) : 0;
      if (src.HasWidth()) avail = std::min<std::size_t>(avail, src.width);
      const uint8_t* from = src.cdata + src.position;
      const void* nul = avail == 0 ? nullptr : std::memchr(from, 0, avail);
      std::size_t n = nul == nullptr ? avail : static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - from);
      if (dst.IsString() && dst.HasWidth()) n = std::min<std::size_t>(n, dst.width);
      src.position += n;
      if (src.HasWidth()) src.width -= static_cast<uint32_t>(n);
      return PutText(dst, reinterpret_cast<const char*>(from), n);
    }
    uint8_t b = 0;
    for (;;) {
      if (dst.HasWidth() && dst.width == 0) return true;
      if (!GetByte(src, b)) {
        if (status == ENGINE_END) status = ENGINE_OK;  // the normal end of a text
        return status == ENGINE_OK;
      }
      if (!PutByte(dst, b)) return false;
    }
  }

  // Scanning: a string source into a string target.
  bool ScanString(FormatItem& src, FormatItem& dst) {
    uint8_t b = 0;
    bool leading = true;
    if (!dst.keepLeadingSpace) {
      if (!SkipWhite(src)) return false;  // source used up: not converted
      leading = false;
    }
    uint64_t n = dst.elementSize;
    n = std::min<uint64_t>(n, src.elementSize);
    if (src.HasWidth()) n = std::min<uint64_t>(n, src.width);
    if (dst.HasWidth()) n = std::min<uint64_t>(n, dst.width);
    uint64_t stored = 0;
    for (;;) {
      if (dst.HasWidth() && dst.width == 0) break;
      if (!GetByte(src, b)) break;
      if (leading && IsWhite(b)) {
        if (!StoreField(dst, b, stored, n)) break;
        continue;
      }
      leading = false;
      if (dst.terminators.Has(b)) {
        if (!dst.discardTerminator) UngetByte(src, b);
        break;
      }
      if (!StoreField(dst, b, stored, n)) break;
    }
    if (status == ENGINE_END) status = ENGINE_OK;
    PadField(dst);
    return true;
  }

  // Pads a string target with a width up to that width with its pad
  // character.  Padding goes on whatever ended the field; a full target just
  // ends it.
  void PadField(FormatItem& dst) {
    if (!dst.HasWidth()) return;
    const int16_t saved = status;
    status = ENGINE_OK;
    while (dst.width > 0 && PutByte(dst, dst.padChar)) {
    }
    status = saved;
  }

  // Stores one byte of a scanned field, or takes and drops it once the field
  // has n bytes or the target is full.  A target with a width counts every
  // byte of the field; false when that width is used up.
  bool StoreField(FormatItem& dst, uint8_t b, uint64_t& stored, uint64_t n) {
    if (stored < n && dst.position < std::min(dst.totalBytes, dst.limit)) {
      PutByte(dst, b);
      ++stored;
      return true;
    }
    if (dst.HasWidth()) {
      if (dst.width > 0) --dst.width;
      return dst.width > 0;
    }
    return true;
  }

  // Scanning: literal text of the format matched against the source.
  void MatchLiteral(FormatItem& src, const char* text, std::size_t length) {
    uint8_t b = 0;
    for (std::size_t k = 0; k < length; ++k) {
      const uint8_t c = static_cast<uint8_t>(text[k]);
      if (IsWhite(c)) {
        if (!GetByte(src, b)) return;
        if (!IsWhite(b)) {
          UngetByte(src, b);
          status = ENGINE_STOP;
          return;
        }
      } else {
        if (!SkipWhite(src)) return;
        if (!GetByte(src, b)) return;
        if (b != c) {
          UngetByte(src, b);
          status = ENGINE_STOP;
          return;
        }
      }
    }
  }

  // ---- binding
  bool Bind(FormatItem& it, bool source, bool isHead, int32_t& error) {
    auto fail = [&](std::size_t at) {
      error = static_cast<int32_t>(at);
      return false;
    };
    if (it.hasStars) {
      if (it.countArg >= 0) it.count = static_cast<uint16_t>(slots[it.countArg].value);
      if (it.widthArg >= 0) it.width = static_cast<uint16_t>(slots[it.widthArg].value);
      if (it.indexArg >= 0) it.index = static_cast<uint16_t>(slots[it.indexArg].value);
      if (it.radixArg >= 0) it.radix = static_cast<uint16_t>(slots[it.radixArg].value);
      if (it.precisionArg >= 0) {
        int16_t p = static_cast<int16_t>(slots[it.precisionArg].value);
        it.precision = p < 0 ? -1 : p;
      }
      if (it.exponentArg >= 0) it.exponentDigits = static_cast<uint16_t>(slots[it.exponentArg].value);
      if (!Settle(it, source)) return fail(it.offset);
    } else if (it.bindError) {
      return fail(it.offset);
    }
    it.position = 0;
    if (it.argNumber < 0) {
      if (!scanning || source) return fail(it.offset);
      it.totalBytes = MAX_NUMBER;
      it.limit = MAX_NUMBER;
      it.data = nullptr;
      it.cdata = nullptr;
    } else {
      const Slot& s = slots[it.argNumber];
      it.cdata = s.cdata;
      it.data = s.data;
      it.limit = (isHead && !inMemory) ? UINT64_MAX : s.limit;
      it.totalBytes = static_cast<uint64_t>(it.count) * it.elementSize;
    }
    const uint64_t offset = (it.IsString() || it.countInBytes) ? it.index : uint64_t{it.index} * it.elementSize;
    if (offset > 0) {
      if (isHead && !inMemory) {
        if (FileSeek(handle, static_cast<int32_t>(std::min<uint64_t>(offset, INT32_MAX)), FILE_SEEK_CURRENT) < 0) {
          status = ENGINE_IO_ERROR;
        }
      } else if (it.argNumber >= 0) {
        const uint64_t step = std::min(offset, it.limit);
        it.cdata += step;
        if (it.data != nullptr) it.data += step;
        it.limit -= step;
      }
    }
    if (it.append) {
      if (source) return fail(it.offset);
      if (!(isHead && !inMemory) && it.argNumber >= 0) {
        const std::size_t room = static_cast<std::size_t>(std::min<uint64_t>(it.limit, SIZE_MAX));
        const void* nul = room == 0 ? nullptr : std::memchr(it.cdata, 0, room);
        const std::size_t len = nul == nullptr ? room : static_cast<const uint8_t*>(nul) - it.cdata;
        it.cdata += len;
        if (it.data != nullptr) it.data += len;
        it.limit -= len;
      }
    }
    // A text written into memory keeps one byte for its NUL.
    const bool written = scanning ? !source : isHead;
    it.nulRoom = false;
    if (written && it.IsString() && !it.discard && !(isHead && !inMemory) && it.limit > 0) {
      it.limit -= 1;
      it.nulRoom = true;
    }
    return true;
  }

  void WriteNul(FormatItem& it) {
    if (it.nulRoom && it.data != nullptr) it.data[it.position] = 0;
  }
};

int16_t Finish(int16_t result) {
  byteCount = static_cast<uint32_t>(std::min<uint64_t>(byteCount, UINT32_MAX));
  return result;
}

bool fastPaths = true;

// The direct path of FormatToString for a simple format (see IsSimple): the
// same results as the item-by-item run, without its per-byte machinery.
int16_t FormatSimple(const ParsedFormat& pf, std::string_view format, const Slot* slots) {
  const Slot& headSlot = slots[0];
  uint8_t* out = headSlot.data;
  // One byte stays for the NUL; a text head never takes more than 65535 bytes.
  const std::size_t room = static_cast<std::size_t>(std::min<uint64_t>(headSlot.limit - 1, 65535));
  std::size_t pos = 0;
  int16_t result = 0;
  int16_t status = ENGINE_OK;
  char text[MAX_FIELD + 1];
  auto put = [&](const void* from, std::size_t n) {
    if (n > room - pos) {
      CopyBytes(out + pos, from, room - pos);
      pos = room;
      status = ENGINE_STOP;
      return false;
    }
    CopyBytes(out + pos, from, n);
    pos += n;
    return true;
  };
  for (std::size_t k = 1; k < pf.items.size() && status == ENGINE_OK; ++k) {
    const FormatItem* it = &pf.items[k];
    if (it->kind == KIND_LITERAL) {
      put(format.data() + it->literalStart, it->literalLength);
      continue;
    }
    FormatItem starred;
    if (it->hasStars) {
      starred = *it;
      if (starred.widthArg >= 0) starred.width = static_cast<uint16_t>(slots[starred.widthArg].value);
      if (starred.precisionArg >= 0) {
        int16_t p = static_cast<int16_t>(slots[starred.precisionArg].value);
        starred.precision = p < 0 ? -1 : p;
      }
      if (!Settle(starred, true)) {
        out[pos] = 0;
        errorIndex = static_cast<int32_t>(it->offset);
        byteCount = static_cast<uint32_t>(pos);
        return FORMAT_ERROR;
      }
      it = &starred;
    }
    const Slot& s = slots[it->argNumber];
    std::size_t n = 0;
    if (it->kind == KIND_INTEGER) {
      // The value as passed, cut to the element's bytes (low byte first).
      uint32_t u = static_cast<uint32_t>(s.value);
      if (it->elementSize < 4) u &= (uint32_t{1} << (8 * it->elementSize)) - 1;
      if (it->isSigned && it->radix == 10 && it->elementSize < 4) {
        const uint32_t sign = uint32_t{1} << (8 * it->elementSize - 1);
        if (u & sign) u |= ~((sign << 1) - 1);
      }
      n = Run::RenderInteger(*it, u, text);
    } else if (it->kind == KIND_REAL) {
      double x;
      if (it->elementSize == 4) {
        float f;
        std::memcpy(&f, s.bytes, 4);
        x = f;
      } else {
        std::memcpy(&x, s.bytes, 8);
      }
      n = Run::RenderReal(*it, x, text);
    } else {
      std::size_t avail = static_cast<std::size_t>(std::min<uint64_t>(s.limit, it->elementSize));
      if (it->HasWidth()) avail = std::min<std::size_t>(avail, it->width);
      const void* nul = avail == 0 ? nullptr : std::memchr(s.cdata, 0, avail);
      const std::size_t length = nul == nullptr ? avail : static_cast<const uint8_t*>(nul) - s.cdata;
      if (put(s.cdata, length)) ++result;
      continue;
    }
    if (put(text, n)) ++result;
  }
  out[pos] = 0;
  byteCount = static_cast<uint32_t>(pos);
  engineStatus = status;
  return result;
}

int16_t FormatRun(bool inMemory, int16_t handle, std::string_view format, const Arg* args, std::size_t count) {
  Slot slots[MAX_FORMAT_ARGUMENTS];
  int32_t error = -1;
  engineStatus = ENGINE_OK;
  byteCount = 0;
  const ParsedFormat* pf = Prepare(format, false, error);
  if (pf == nullptr || !CollectArguments(*pf, args, count, !inMemory, slots, error)) {
    errorIndex = error;
    return FORMAT_ERROR;
  }
  errorIndex = -1;
  if (inMemory && pf->simple && fastPaths && slots[0].limit > 0) return FormatSimple(*pf, format, slots);
  Run run;
  run.scanning = false;
  run.inMemory = inMemory;
  run.handle = handle;
  run.slots = slots;
  FormatItem head = pf->items[0];
  run.head = &head;
  if (!inMemory) {
    fileCount = 0;
    filePosition = FILE_BUFFER_SIZE;
  }
  if (!run.Bind(head, false, true, error)) {
    errorIndex = error;
    return FORMAT_ERROR;
  }
  int16_t result = 0;
  const char* f = format.data();
  for (std::size_t k = 1; k < pf->items.size(); ++k) {
    if (run.status == ENGINE_END) run.status = ENGINE_OK;
    if (run.status != ENGINE_OK) break;
    const FormatItem& parsed = pf->items[k];
    if (parsed.kind == KIND_LITERAL) {
      run.PutText(head, f + parsed.literalStart, parsed.literalLength);
      continue;
    }
    FormatItem it = parsed;
    if (!run.Bind(it, true, false, error)) {
      // The text so far stays, closed with its NUL so it is never left open.
      if (inMemory) run.WriteNul(head);
      errorIndex = error;
      byteCount = static_cast<uint32_t>(head.position);
      return FORMAT_ERROR;
    }
    bool converted = false;
    while (it.count > 0 && head.count > 0 && run.status == ENGINE_OK) {
      if (run.ConvertElement(it, head) && run.status != ENGINE_STOP && run.status != ENGINE_IO_ERROR) {
        converted = true;
      }
      if (!it.IsString() || !head.IsString()) {
        if (!it.IsString()) --it.count;
        if (!head.IsString()) --head.count;
      } else {
        --it.count;
      }
    }
    if (converted) ++result;
    if (run.status == ENGINE_IO_ERROR) break;
  }
  if (run.status == ENGINE_IO_ERROR) {
    engineStatus = ENGINE_IO_ERROR;
    fileCount = 0;
    byteCount = 0;
    return FORMAT_IO_ERROR;
  }
  if (run.status == ENGINE_END) run.status = ENGINE_OK;
  if (head.IsString() && head.HasWidth()) {
    int16_t saved = run.status;
    while (head.width > 0 && run.PutByte(head, head.padChar)) {
    }
    if (run.status == ENGINE_IO_ERROR) {
      engineStatus = ENGINE_IO_ERROR;
      fileCount = 0;
      byteCount = 0;
      return FORMAT_IO_ERROR;
    }
    if (saved == ENGINE_OK && run.status == ENGINE_STOP) run.status = saved;
  }
  byteCount = static_cast<uint32_t>(std::min<uint64_t>(head.position, UINT32_MAX));
  if (inMemory) {
    if (head.IsString()) run.WriteNul(head);
  } else if (!run.FlushFile()) {
    engineStatus = ENGINE_IO_ERROR;
    byteCount = 0;
    return FORMAT_IO_ERROR;
  }
  engineStatus = run.status;
  return Finish(result);
}

int16_t ScanRun(bool inMemory, int16_t handle, std::string_view format, const Arg* args, std::size_t count) {
  Slot slots[MAX_FORMAT_ARGUMENTS];
  int32_t error = -1;
  engineStatus = ENGINE_OK;
  byteCount = 0;
  const ParsedFormat* pf = Prepare(format, true, error);
  if (pf == nullptr || !CollectArguments(*pf, args, count, !inMemory, slots, error)) {
    errorIndex = error;
    return FORMAT_ERROR;
  }
  errorIndex = -1;
  Run run;
  run.scanning = true;
  run.inMemory = inMemory;
  run.handle = handle;
  run.slots = slots;
  FormatItem head = pf->items[0];
  run.head = &head;
  if (!inMemory) {
    fileCount = 0;
    filePosition = FILE_BUFFER_SIZE;
    pendingByte = -1;
    run.binaryFile = FileIsBinary(handle);
  }
  if (!run.Bind(head, true, true, error)) {
    errorIndex = error;
    return FORMAT_ERROR;
  }
  int16_t result = 0;
  const char* f = format.data();
  for (std::size_t k = 1; k < pf->items.size(); ++k) {
    if (run.status == ENGINE_END) run.status = ENGINE_OK;
    if (run.status != ENGINE_OK) break;
    const FormatItem& parsed = pf->items[k];
    if (parsed.kind == KIND_LITERAL) {
      run.MatchLiteral(head, f + parsed.literalStart, parsed.literalLength);
      continue;
    }
    FormatItem it = parsed;
    if (!run.Bind(it, false, false, error)) {
      errorIndex = error;
      byteCount = static_cast<uint32_t>(head.position);
      return FORMAT_ERROR;
    }
    bool converted = false;
    if (run.CharsInBulk(head, it)) {
      converted = run.ScanChars(head, it);
    }
    while (it.count > 0 && head.count > 0 && run.status == ENGINE_OK) {
      if (run.ConvertElement(head, it) && run.status != ENGINE_END && run.status != ENGINE_IO_ERROR) {
        converted = true;
      }
      if (!head.IsString() || !it.IsString()) {
        if (!head.IsString()) --head.count;
        if (!it.IsString()) --it.count;
      } else {
        --it.count;
      }
    }
    // A number rendered into a string target fills it up to its width too.
    if (converted && it.IsString() && !head.IsString()) run.PadField(it);
    if (it.IsString()) run.WriteNul(it);
    if (converted) ++result;
    if (run.status == ENGINE_IO_ERROR) break;
  }
  if (run.status == ENGINE_IO_ERROR) {
    engineStatus = ENGINE_IO_ERROR;
    byteCount = static_cast<uint32_t>(head.position);
    return FORMAT_IO_ERROR;
  }
  if (run.status == ENGINE_END) run.status = ENGINE_OK;
  if (head.lineMode != 0 && run.status != ENGINE_STOP) {
    uint8_t b = 0;
    while (run.GetByte(head, b)) {
    }
    if (run.status == ENGINE_IO_ERROR) {
      engineStatus = ENGINE_IO_ERROR;
      byteCount = static_cast<uint32_t>(head.position);
      return FORMAT_IO_ERROR;
    }
  }
  byteCount = static_cast<uint32_t>(std::min<uint64_t>(head.position, UINT32_MAX));
  if (!inMemory && run.binaryFile && filePosition < fileCount) {
    FileSeek(handle, -(fileCount - filePosition), FILE_SEEK_CURRENT);
  }
  if (!inMemory) {
    fileCount = 0;
    filePosition = FILE_BUFFER_SIZE;
  }
  engineStatus = run.status;
  return Finish(result);
}

}  // namespace

Arg TextArg(const char* text) {
  return TextArg(text == nullptr ? std::string_view() : std::string_view(text));
}

Arg TextArg(std::string_view text) {
  Arg a;
  a.type = ArgType::Memory;
  a.elem = ElemType::Byte;
  a.textOnly = true;
  // An empty text still needs an address the engine may look at.
  static const char empty = '\0';
  a.cp = text.data() == nullptr ? &empty : text.data();
  a.capacity = text.size();
  return a;
}

int16_t FormatRunString(std::string_view format, const Arg* args, std::size_t count) {
  return FormatRun(true, -1, format, args, count);
}

int16_t FormatRunFile(int16_t handle, std::string_view format, const Arg* args, std::size_t count) {
  return FormatRun(false, handle, format, args, count);
}

int16_t ScanRunString(std::string_view format, const Arg* args, std::size_t count) {
  return ScanRun(true, -1, format, args, count);
}

int16_t ScanRunFile(int16_t handle, std::string_view format, const Arg* args, std::size_t count) {
  return ScanRun(false, handle, format, args, count);
}

void SetFastPaths(bool on) { fastPaths = on; }

}  // namespace qmfmt

int32_t FormatErrorIndex() { return qmfmt::errorIndex; }
int16_t FormatEngineStatus() { return qmfmt::engineStatus; }
uint32_t FormatByteCount() { return qmfmt::byteCount; }
