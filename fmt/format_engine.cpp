// Format engine: the pre-pass over the format, the cache of parsed formats,
// argument checking, binding, and the item-by-item formatting and scanning
// runs.
//
// One call finds its format parsed (or parses it once into a table of items),
// then runs the format's compiled program when it has one and the call fits
// it (format_program.cpp), or else checks the tagged argument list against
// what the items ask for and runs the items in order against the head.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fmt/format_engine.h"
#include "fmt/format_engine_internal.h"
#include "fmt/format_program.h"
#include "fmt/numbers.h"

namespace qmfmt {
namespace {

bool IsEscape(char c) { return c == '%' || c == '<' || c == '>' || c == '[' || c == ']'; }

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

}  // namespace

// ---------------------------------------------------------------- engine globals

int16_t engineStatus = ENGINE_OK;
int32_t errorIndex = -1;
uint32_t byteCount = 0;
bool fastPaths = true;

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

namespace {

// The one file buffer and the pending byte of file scans.
uint8_t fileBuffer[FILE_BUFFER_SIZE];
int fileCount = 0;
int filePosition = FILE_BUFFER_SIZE;
int pendingByte = -1;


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

// The cache: sets of a few ways each, so that formats whose keys fall on
// the same set do not push each other out while a job runs them in turn (a
// settings send runs some forty formats, line after line).  A set's least
// recently used way makes room for a new format.
constexpr std::size_t CACHE_SETS = 64;
constexpr std::size_t CACHE_WAYS = 4;
constexpr std::size_t CACHE_LONGEST_FORMAT = 512;
ParsedFormat formatCache[CACHE_SETS][CACHE_WAYS];
uint64_t cacheClock = 0;     // counts the look-ups that found a format
ParsedFormat scratchFormat;  // for formats too long to keep

// A cheap key: where the text is and its length.  Formats are nearly always
// literals at fixed addresses; the full text is compared on every hit, so a
// format built in a buffer is found just as well (formats built one after
// the other in the same buffer share a set, and take turns in its ways).
std::size_t FormatSet(std::string_view text, bool scanning) {
  uint64_t h = reinterpret_cast<uintptr_t>(text.data()) ^ (text.size() << 1) ^ static_cast<uint64_t>(scanning);
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 58) % CACHE_SETS;
}

// Whether two texts of n bytes are the same, compared a word at a time in
// place (the formats are short: a call of memcmp would cost more).
inline bool SameText(const char* a, const char* b, std::size_t n) {
  auto word = [](const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  if (n >= 8) {
    for (std::size_t k = 0; k + 8 < n; k += 8) {
      if (word(a + k) != word(b + k)) return false;
    }
    return word(a + n - 8) == word(b + n - 8);
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// The way of a set that holds the format, marked as used now; nullptr.
inline ParsedFormat* Kept(ParsedFormat* set, std::string_view format, bool scanning) {
  for (std::size_t w = 0; w < CACHE_WAYS; ++w) {
    ParsedFormat& entry = set[w];
    if (entry.valid && entry.scanning == scanning && entry.length == format.size() &&
        SameText(entry.text.data(), format.data(), format.size())) {
      entry.used = ++cacheClock;
      return &entry;
    }
  }
  return nullptr;
}

// Parses a format or finds it parsed; nullptr and the error offset on a
// format error.  The look-up of a kept format is inline, the parse is not.
[[gnu::noinline]] const ParsedFormat* PrepareAnew(std::string_view format, bool scanning, int32_t& error) {
  if (const void* nul = format.empty() ? nullptr : std::memchr(format.data(), 0, format.size())) {
    format = format.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - format.data()));
  }
  ParsedFormat* entry = &scratchFormat;
  if (format.size() <= CACHE_LONGEST_FORMAT) {
    ParsedFormat* set = formatCache[FormatSet(format, scanning)];
    if (ParsedFormat* kept = Kept(set, format, scanning)) return kept;
    entry = &set[0];
    for (std::size_t w = 0; w < CACHE_WAYS; ++w) {
      if (!set[w].valid) {
        entry = &set[w];
        break;
      }
      if (set[w].used < entry->used) entry = &set[w];
    }
    entry->used = ++cacheClock;
  }
  entry->valid = false;
  PrePass pp;
  pp.items = &entry->items;
  if (!pp.Run(format, scanning)) {
    error = pp.error;
    return nullptr;
  }
  entry->text.assign(format.data(), format.size());
  entry->scanning = scanning;
  entry->args = pp.args;
  entry->length = format.size();
  std::memcpy(entry->desc, pp.desc, sizeof(Descriptor) * static_cast<std::size_t>(pp.args));
  CompileProgram(*entry);
  entry->valid = true;
  return entry;
}

inline const ParsedFormat* Prepare(std::string_view format, bool scanning, int32_t& error) {
  // A format nearly never holds a NUL: the view as given is looked up first,
  // and a kept text (which holds none) that equals it is the same format.
  if (format.size() <= CACHE_LONGEST_FORMAT) {
    if (const ParsedFormat* kept = Kept(formatCache[FormatSet(format, scanning)], format, scanning)) return kept;
  }
  return PrepareAnew(format, scanning, error);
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
    s.data = static_cast<uint8_t*>(a.p());
    s.limit = Available(a, SIZE_MAX);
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
    // The file head: the text goes into the file buffer in pieces, each
    // buffer written out as it fills, as byte by byte.
    while (length > 0) {
      if (it.position >= it.totalBytes) {
        status = ENGINE_STOP;
        return false;
      }
      const std::size_t n = std::min<std::size_t>(
          {length, static_cast<std::size_t>(FILE_BUFFER_SIZE - fileCount),
           static_cast<std::size_t>(std::min<uint64_t>(it.totalBytes - it.position, SIZE_MAX))});
      std::memcpy(fileBuffer + fileCount, text, n);
      fileCount += static_cast<int>(n);
      it.position += n;
      if (it.IsString() && it.HasWidth()) it.width -= static_cast<uint32_t>(n);
      text += n;
      length -= n;
      if (fileCount == FILE_BUFFER_SIZE && !FlushFile()) {
        status = ENGINE_IO_ERROR;
        return false;
      }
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

  // ---- parsing
  // The item's bytes as a source for the number parsers.
  struct ItemSource {
    Run& run;
    FormatItem& it;
    bool Get(uint8_t& b) { return run.GetByte(it, b); }
    void Unget(uint8_t b) { run.UngetByte(it, b); }
    bool SkipWhite() { return run.SkipWhite(it); }
  };

  // A string source into an integer item; dst gives radix, width, order, x.
  bool ParseInteger(FormatItem& src, FormatItem& dst) {
    uint8_t b = 0;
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
    ItemSource source{*this, src};
    uint32_t value = 0;
    if (!ParseIntegerText(source, dst.radix, dst.HasWidth() ? dst.width : UINT64_MAX, dst.discardTerminator, value)) {
      return false;
    }
    return WriteInteger(dst, value);
  }

  // A string source into a real item.
  bool ParseReal(FormatItem& src, FormatItem& dst) {
    ItemSource source{*this, src};
    double value = 0;
    if (!ParseRealText(source, dst.HasWidth() ? dst.width : UINT64_MAX, dst.discardTerminator, dst.elementSize == 4,
                       value)) {
      return false;
    }
    return WriteReal(dst, value);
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
        char text[NUMBER_AREA];
        std::size_t n = RenderInteger(IntegerFormOf(src), v, text);
        return PutText(dst, text, n);
      }
      case KIND_REAL: {
        double x = 0;
        if (!ReadReal(src, x)) return false;
        if (dst.kind == KIND_REAL) return WriteReal(dst, x);
        if (dst.kind == KIND_INTEGER) return WriteInteger(dst, RealToInteger(x, src.roundToNearest));
        char text[NUMBER_AREA];
        std::size_t n = RenderReal(RealFormOf(src), x, text);
        return PutText(dst, text, n);
      }
      default:  // string
        if (dst.kind == KIND_INTEGER) return ParseInteger(src, dst);
        if (dst.kind == KIND_REAL) return ParseReal(src, dst);
        return scanning ? ScanString(src, dst) : CopyText(src, dst);
    }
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

// The start of every call: the engine state cleared and the format found
// parsed; nullptr (the error index set) on a format error.
[[gnu::always_inline]] inline const ParsedFormat* Begin(std::string_view format, bool scanning) {
  engineStatus = ENGINE_OK;
  byteCount = 0;
  int32_t error = -1;
  const ParsedFormat* pf = Prepare(format, scanning, error);
  if (pf == nullptr) errorIndex = error;
  return pf;
}

// The end of a formatting call whose file write failed: nothing counts as
// written and the file buffer is dropped.
int16_t WriteFailed() {
  engineStatus = ENGINE_IO_ERROR;
  fileCount = 0;
  byteCount = 0;
  return FORMAT_IO_ERROR;
}

// The end of a scan whose file read failed: the bytes taken until then count.
int16_t ReadFailed(const FormatItem& head) {
  engineStatus = ENGINE_IO_ERROR;
  byteCount = static_cast<uint32_t>(head.position);
  return FORMAT_IO_ERROR;
}

// An item-by-item run, formatting or scanning: its argument slots, its
// state and its head, set up by Start and walked by Body.
struct ItemRun {
  Slot slots[MAX_FORMAT_ARGUMENTS];
  Run run;
  FormatItem head;

  // The arguments checked against the format and bound to their slots, the
  // file buffer emptied for a file call, and the head bound.  False, with
  // the error index set, on a format error.
  bool Start(bool scanning, bool inMemory, int16_t handle, const Arg* args, std::size_t count,
             const ParsedFormat& pf) {
    head = pf.items[0];
    int32_t error = -1;
    if (!CollectArguments(pf, args, count, !inMemory, slots, error)) {
      errorIndex = error;
      return false;
    }
    errorIndex = -1;
    run.scanning = scanning;
    run.inMemory = inMemory;
    run.handle = handle;
    run.slots = slots;
    run.head = &head;
    if (!inMemory) {
      fileCount = 0;
      filePosition = FILE_BUFFER_SIZE;
      if (scanning) {
        pendingByte = -1;
        run.binaryFile = FileIsBinary(handle);
      }
    }
    // The head is the source of a scan and the target of a formatting call.
    if (!run.Bind(head, scanning, true, error)) {
      errorIndex = error;
      return false;
    }
    return true;
  }

  // The body items in their order: literal text is written into the head
  // or matched against it, and each directive is bound and handed to
  // convert, which moves its elements and says whether any was converted.
  // The result counts the directives converted; FORMAT_ERROR when one
  // could not be bound (a formatting head in memory keeps the text so far,
  // closed with its NUL so that it is never left open).
  template <class Convert>
  int16_t Body(std::string_view format, const ParsedFormat& pf, Convert convert) {
    const bool scanning = run.scanning;
    int16_t result = 0;
    for (std::size_t k = 1; k < pf.items.size(); ++k) {
      if (run.status == ENGINE_END) run.status = ENGINE_OK;
      if (run.status != ENGINE_OK) break;
      const FormatItem& parsed = pf.items[k];
      if (parsed.kind == KIND_LITERAL) {
        const char* text = format.data() + parsed.literalStart;
        if (scanning) {
          run.MatchLiteral(head, text, parsed.literalLength);
        } else {
          run.PutText(head, text, parsed.literalLength);
        }
        continue;
      }
      FormatItem it = parsed;
      int32_t error = -1;
      if (!run.Bind(it, !scanning, false, error)) {
        if (!scanning && run.inMemory) run.WriteNul(head);
        errorIndex = error;
        byteCount = static_cast<uint32_t>(head.position);
        return FORMAT_ERROR;
      }
      if (convert(it)) ++result;
      if (run.status == ENGINE_IO_ERROR) break;
    }
    return result;
  }
};

// The item-by-item run of a formatting call whose format is parsed.
int16_t FormatRun(bool inMemory, int16_t handle, std::string_view format, const Arg* args, std::size_t count,
                  const ParsedFormat* pf) {
  ItemRun r;
  if (!r.Start(false, inMemory, handle, args, count, *pf)) return FORMAT_ERROR;
  Run& run = r.run;
  FormatItem& head = r.head;
  const int16_t result = r.Body(format, *pf, [&run, &head](FormatItem& it) {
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
    return converted;
  });
  if (result == FORMAT_ERROR) return FORMAT_ERROR;
  if (run.status == ENGINE_IO_ERROR) return WriteFailed();
  if (run.status == ENGINE_END) run.status = ENGINE_OK;
  if (head.IsString() && head.HasWidth()) {
    int16_t saved = run.status;
    while (head.width > 0 && run.PutByte(head, head.padChar)) {
    }
    if (run.status == ENGINE_IO_ERROR) return WriteFailed();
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

// The item-by-item run of a scan call whose format is parsed.
int16_t ScanRun(bool inMemory, int16_t handle, std::string_view format, const Arg* args, std::size_t count,
                const ParsedFormat* pf) {
  ItemRun r;
  if (!r.Start(true, inMemory, handle, args, count, *pf)) return FORMAT_ERROR;
  Run& run = r.run;
  FormatItem& head = r.head;
  const int16_t result = r.Body(format, *pf, [&run, &head](FormatItem& it) {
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
    return converted;
  });
  if (result == FORMAT_ERROR) return FORMAT_ERROR;
  if (run.status == ENGINE_IO_ERROR) return ReadFailed(head);
  if (run.status == ENGINE_END) run.status = ENGINE_OK;
  if (head.lineMode != 0 && run.status != ENGINE_STOP) {
    uint8_t b = 0;
    while (run.GetByte(head, b)) {
    }
    if (run.status == ENGINE_IO_ERROR) return ReadFailed(head);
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

int16_t FormatRunString(std::string_view format, const Arg* args, std::size_t count) {
  const ParsedFormat* pf = Begin(format, false);
  if (pf == nullptr) return FORMAT_ERROR;
  if (pf->direct && fastPaths && ArgumentsFit(*pf, args, count)) {
    errorIndex = -1;
    const int16_t r = RunFormatProgram(*pf, args);
    if (r != NOT_DIRECT) return r;
  }
  return FormatRun(true, -1, format, args, count, pf);
}

int16_t FormatRunFile(int16_t handle, std::string_view format, const Arg* args, std::size_t count) {
  const ParsedFormat* pf = Begin(format, false);
  if (pf == nullptr) return FORMAT_ERROR;
  return FormatRun(false, handle, format, args, count, pf);
}

int16_t ScanRunString(std::string_view format, const Arg* args, std::size_t count) {
  const ParsedFormat* pf = Begin(format, true);
  if (pf == nullptr) return FORMAT_ERROR;
  if (pf->direct && fastPaths && ArgumentsFit(*pf, args, count)) {
    errorIndex = -1;
    const int16_t r = pf->charsOnly ? RunCharsProgram(*pf, args) : RunScanProgram(*pf, args);
    if (r != NOT_DIRECT) return r;
  }
  return ScanRun(true, -1, format, args, count, pf);
}

int16_t ScanRunFile(int16_t handle, std::string_view format, const Arg* args, std::size_t count) {
  const ParsedFormat* pf = Begin(format, true);
  if (pf == nullptr) return FORMAT_ERROR;
  return ScanRun(false, handle, format, args, count, pf);
}

void SetFastPaths(bool on) { fastPaths = on; }

}  // namespace qmfmt

int32_t FormatErrorIndex() { return qmfmt::errorIndex; }
int16_t FormatEngineStatus() { return qmfmt::engineStatus; }
uint32_t FormatByteCount() { return qmfmt::byteCount; }
