// The compiled programs of the format engine (see format_program.h).
//
// A formatting program writes straight into the head's buffer: literal text
// and arrays of characters are copied, integers go through the digit
// writer, reals and other integers are rendered in place when the buffer
// has room for the longest number.
//
// A scanning program first finds where the line ends (its first terminator,
// its size or its width), then walks it once with a plain cursor: no target
// is bound or checked byte by byte, and each field is taken by the same
// number parsers the item-by-item run uses.
#include "fmt/format_program.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qmfmt {
namespace {

// ---------------------------------------------------------------- argument rules

// Whether an argument of the given tag fits place k of the list, by the
// rules of the item-by-item argument check for a call in memory.
bool TagFits(const ParsedFormat& pf, int k, unsigned tag) {
  const auto type = static_cast<ArgType>(tag & 3);
  const auto elem = static_cast<ElemType>((tag >> 2) & 7);
  const bool writable = (tag & 32) != 0;
  const bool missing = (tag & 64) != 0;
  if ((tag & 3) == 3 || (missing && type != ArgType::Memory)) return false;  // no argument has such a tag
  const Descriptor& d = pf.desc[k];
  const FormatItem& it = pf.items[static_cast<std::size_t>(d.item)];
  if (d.star) return type == ArgType::Integer;
  const bool head = k == 0;
  const bool byValue = !pf.scanning && !head && !it.countGiven && !it.countInBytes && it.kind != KIND_STRING;
  if (byValue) return type == (it.kind == KIND_INTEGER ? ArgType::Integer : ArgType::Real);
  if (type != ArgType::Memory || missing || !ElementFits(it, elem)) return false;
  const bool writes = pf.scanning ? !head : head;
  return !writes || writable;
}

void CompileRules(ParsedFormat& pf) {
  for (int k = 0; k < pf.args; ++k) {
    ArgRule& r = pf.rules[k];
    r = ArgRule{};
    for (unsigned tag = 0; tag < 64; ++tag) {
      if (TagFits(pf, k, tag)) r.fits |= uint64_t{1} << tag;
    }
  }
}

// ---------------------------------------------------------------- compiling

bool SettledOnce(const FormatItem& it) { return !it.hasStars && !it.bindError; }

// Adds a directive's step; literal text just before it becomes its prefix,
// run first, so a line takes one step per directive.
void AddStep(std::vector<FormatStep>& steps, FormatStep s) {
  if (!steps.empty() && steps.back().op == STEP_LITERAL) {
    s.prefixOffset = steps.back().offset;
    s.prefixLength = steps.back().length;
    steps.back() = s;
    return;
  }
  steps.push_back(s);
}

void AddStep(std::vector<ScanStep>& steps, ScanStep s) {
  if (!steps.empty() && steps.back().op == SCAN_LITERAL) {
    s.prefix = steps.back().literal;
    steps.back() = s;
    return;
  }
  steps.push_back(s);
}

// Formatting into a text buffer: a plain text head (an append head too) and
// body items that are literals, scalar numbers by value, plain texts or
// arrays of characters (%2c); a '*' is allowed for a width and a precision.
bool CompileFormatting(ParsedFormat& pf) {
  const FormatItem& head = pf.items[0];
  if (!head.IsString() || head.HasWidth() || !SettledOnce(head) || head.index != 0) return false;
  std::vector<FormatStep> steps;
  steps.reserve(pf.items.size() - 1);
  for (std::size_t k = 1; k < pf.items.size(); ++k) {
    const FormatItem& it = pf.items[k];
    FormatStep s;
    if (it.kind == KIND_LITERAL) {
      s.op = STEP_LITERAL;
      s.offset = it.literalStart;
      s.length = it.literalLength;
      steps.push_back(s);
      continue;
    }
    if (it.bindError || it.countArg >= 0 || it.indexArg >= 0 || it.radixArg >= 0 || it.exponentArg >= 0 ||
        it.index != 0) {
      return false;
    }
    const bool starred = it.widthArg >= 0 || it.precisionArg >= 0;
    // The fields not given by a '*' are settled here once; a '*' width or
    // precision is settled by the run.  A written field that does not settle
    // leaves the format to the item-by-item run, which reports it.
    FormatItem settled = it;
    if (starred) {
      if (it.widthArg >= 0) settled.width = 1;
      if (it.precisionArg >= 0) settled.precision = 0;
      if (!Settle(settled, true)) return false;
    }
    s.arg = static_cast<uint8_t>(it.argNumber);
    s.offset = it.offset;
    s.widthArg = it.widthArg;
    s.precisionArg = it.precisionArg;
    s.elementSize = static_cast<uint8_t>(it.elementSize);
    s.integer = IntegerFormOf(settled);
    s.real = RealFormOf(settled);
    if (it.kind == KIND_INTEGER) {
      if (it.orderGiven) return false;
      const bool character = it.radix == 256 && it.width == 1 && !starred;
      if (it.countGiven) {
        // An array of characters from memory (%2c): its bytes go as they
        // are, each one character.
        if (!character || it.elementSize != 1) return false;
        s.op = STEP_CHARS;
        s.length = it.count;
        AddStep(steps, s);
        continue;
      }
      s.signExtend = it.isSigned && it.radix == 10 && it.elementSize < 4;
      if (character) {
        s.op = STEP_CHAR;
      } else if (it.radix == 10 && !starred) {
        s.op = STEP_DECIMAL;
      } else {
        s.op = STEP_INTEGER;
      }
    } else if (it.kind == KIND_REAL) {
      if (it.countGiven) return false;
      s.op = STEP_REAL;
    } else {
      if (!it.terminators.OnlyNul()) return false;
      s.op = STEP_TEXT;
    }
    AddStep(steps, s);
  }
  pf.formatSteps = std::move(steps);
  return true;
}

LiteralText LiteralOf(const std::string& format, uint32_t offset, uint32_t length) {
  LiteralText t;
  t.offset = offset;
  t.length = length;
  t.plain = std::none_of(format.begin() + offset, format.begin() + offset + length,
                         [](char c) { return IsWhite(static_cast<uint8_t>(c)); });
  if (t.plain && length <= 8) {
    for (uint32_t k = 0; k < length; ++k) {
      t.word |= static_cast<uint64_t>(static_cast<uint8_t>(format[offset + k])) << (8 * k);
      t.mask |= uint64_t{0xFF} << (8 * k);
    }
  }
  return t;
}

// Scanning a text line in memory: a string head without '*' values, and any
// targets without '*' values.
bool CompileScanning(ParsedFormat& pf) {
  const FormatItem& head = pf.items[0];
  if (!head.IsString() || !SettledOnce(head)) return false;
  std::vector<ScanStep> steps;
  steps.reserve(pf.items.size() - 1);
  for (std::size_t k = 1; k < pf.items.size(); ++k) {
    const FormatItem& it = pf.items[k];
    ScanStep s;
    if (it.kind == KIND_LITERAL) {
      s.op = SCAN_LITERAL;
      s.literal = LiteralOf(pf.text, it.literalStart, it.literalLength);
      steps.push_back(s);
      continue;
    }
    if (!SettledOnce(it)) return false;
    s.arg = it.argNumber;
    s.elementSize = static_cast<uint8_t>(std::min<uint32_t>(it.elementSize, 255));
    s.consumeEnd = it.discardTerminator;
    s.keepLeadingSpace = it.keepLeadingSpace;
    s.append = it.append;
    s.orderGiven = it.orderGiven;
    s.padChar = it.padChar;
    std::memcpy(s.byteOrder, it.byteOrder, sizeof s.byteOrder);
    s.radix = it.radix;
    s.count = it.count;
    s.width = it.width;
    s.stringSize = it.elementSize;
    s.index = (it.IsString() || it.countInBytes) ? it.index : it.index * it.elementSize;
    s.terminators = it.terminators;
    s.search = TerminatorSearch::Of(it.terminators);
    s.total = it.IsString() ? it.elementSize : uint64_t{it.count} * it.elementSize;
    s.plainArea = it.argNumber >= 0 && s.index == 0 && !it.append;
    if (it.kind == KIND_INTEGER) {
      if (it.radix == 256) {
        const bool plain = it.elementSize == 1 && !it.orderGiven && (!it.HasWidth() || it.width <= 1);
        s.op = plain ? SCAN_CHARS : SCAN_CHAR;
      } else {
        s.op = SCAN_INTEGER;
      }
    } else if (it.kind == KIND_REAL) {
      s.op = SCAN_REAL;
    } else {
      s.op = SCAN_STRING;
    }
    // A single number without a byte order, or a text field without a width
    // or y, into its own area or dropped, takes the quick way.
    const bool ownArea = it.argNumber < 0 || s.plainArea;
    if (s.op == SCAN_INTEGER || s.op == SCAN_REAL) {
      s.quick = ownArea && it.count == 1 && !it.orderGiven;
    } else if (s.op == SCAN_STRING) {
      s.quick = ownArea && !it.HasWidth() && !it.keepLeadingSpace;
    }
    AddStep(steps, s);
  }
  pf.scanSteps = std::move(steps);
  // A program of characters only takes no more of the line than their
  // count: that much of it is all it needs to find.
  pf.lineLook = UINT64_MAX;
  pf.charsOnly = false;
  if (head.lineMode == 0) {
    uint64_t look = 0;
    bool plain = true;
    for (const ScanStep& s : pf.scanSteps) {
      if (s.op != SCAN_CHARS || s.prefix.length != 0) {
        look = UINT64_MAX;
        plain = false;
        break;
      }
      look += s.count;
      plain = plain && s.plainArea;
    }
    pf.lineLook = look;
    pf.charsOnly = plain && head.index == 0 && !head.HasWidth();
  }
  pf.headSearch = TerminatorSearch::Of(head.terminators);
  Terminators withoutNul = head.terminators;
  withoutNul.bits[0] &= ~uint64_t{1};
  pf.headSearchNulFree = TerminatorSearch::Of(withoutNul);
  pf.headEndsAtNul = withoutNul.bits[0] == 0 && withoutNul.bits[1] == 0 && withoutNul.bits[2] == 0 &&
                      withoutNul.bits[3] == 0;
  return true;
}

// ---------------------------------------------------------------- formatting

// An integer argument cut to the element's bytes and widened to 32 bits.
inline uint32_t IntegerValue(const FormatStep& s, const Arg& a) {
  const uint32_t shift = 32 - 8u * s.elementSize;  // the bits above the element
  const uint32_t u = static_cast<uint32_t>(a.i) << shift;
  return s.signExtend ? static_cast<uint32_t>(static_cast<int32_t>(u) >> shift) : u >> shift;
}

}  // namespace

void CompileProgram(ParsedFormat& pf) {
  pf.fittingTags = UINT64_MAX;
  pf.lineLook = UINT64_MAX;
  pf.charsOnly = false;
  pf.formatSteps.clear();
  pf.scanSteps.clear();
  pf.direct = pf.scanning ? CompileScanning(pf) : CompileFormatting(pf);
  if (pf.direct) CompileRules(pf);
}

int16_t RunFormatProgram(const ParsedFormat& pf, const Arg* args) {
  uint8_t* out = static_cast<uint8_t*>(const_cast<void*>(args[0].cp));
  std::size_t capacity = args[0].capacity;
  if (pf.items[0].append) {
    const void* nul = capacity == 0 ? nullptr : std::memchr(out, 0, capacity);
    const std::size_t length = nul == nullptr ? capacity : static_cast<std::size_t>(static_cast<uint8_t*>(
                                                               const_cast<void*>(nul)) - out);
    out += length;
    capacity -= length;
  }
  if (capacity == 0) return NOT_DIRECT;
  // One byte stays for the NUL; a text head never takes more than 65535 bytes.
  const std::size_t room = std::min<std::size_t>(capacity - 1, 65535);
  const char* const format = pf.text.data();
  std::size_t pos = 0;
  int16_t result = 0;
  int16_t status = ENGINE_OK;
  char text[NUMBER_AREA];
  // Appends n bytes; a head that is full takes what fits and stops the run.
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
  // Where a number is rendered: in place when the head has room for the
  // longest one, else in the scratch area and then put.
  auto area = [&]() { return room - pos >= NUMBER_AREA ? reinterpret_cast<char*>(out + pos) : text; };
  auto placed = [&](char* at, std::size_t n) {
    if (at != text) {
      pos += n;
      return true;
    }
    return put(text, n);
  };
  for (const FormatStep& s : pf.formatSteps) {
    if (s.op == STEP_LITERAL) {
      if (!put(format + s.offset, s.length)) break;
      continue;
    }
    if (s.prefixLength != 0 && !put(format + s.prefixOffset, s.prefixLength)) break;
    const Arg& a = args[s.arg];
    if (s.op == STEP_CHARS) {
      // As many of the count as the area holds; the directive counts when
      // one of them reached the head.
      const std::size_t n = Available(a, s.length);
      const bool fits = pos < room;
      const bool whole = put(a.cp, n);
      if (n > 0 && fits) ++result;
      if (!whole) break;
      continue;
    }
    bool done = false;
    switch (s.op) {
      case STEP_DECIMAL: {
        const uint32_t raw = IntegerValue(s, a);
        const bool negative = s.integer.isSigned && static_cast<int32_t>(raw) < 0;
        const uint32_t u = negative ? 0u - raw : raw;
        const int digits = DecimalDigits(u);
        const std::size_t n = static_cast<std::size_t>(digits) + (negative ? 1 : 0);
        const uint32_t width = s.integer.width;
        if (width == NO_WIDTH || n <= width) {
          const std::size_t total = width == NO_WIDTH ? n : width;
          if (total <= room - pos) {
            char* o = reinterpret_cast<char*>(out + pos);
            const std::size_t pad = total - n;
            for (std::size_t k = 0; k < pad; ++k) o[k] = static_cast<char>(s.integer.padChar);
            if (negative) o[pad] = '-';
            WriteDigitsBackward(o + total, u, digits);
            pos += total;
            done = true;
            break;
          }
        }
        // Too long for its width, or the head is nearly full.
        done = put(text, RenderInteger(s.integer, raw, text));
        break;
      }
      case STEP_CHAR: {
        const uint8_t c = static_cast<uint8_t>(a.i);
        done = put(&c, 1);
        break;
      }
      case STEP_TEXT: {
        uint32_t width = s.integer.width;
        if (s.widthArg >= 0) {
          width = static_cast<uint16_t>(args[s.widthArg].i);
          if (width == 0) width = NO_WIDTH;
        }
        const std::size_t most = width == NO_WIDTH ? 65535 : width;
        const uint8_t* from = static_cast<const uint8_t*>(a.cp);
        // A text read up to its NUL has its length once taken; any other
        // ends at a NUL within its size.
        std::size_t avail = Available(a, most);
        if (a.textOnly == TEXT_TO_NUL) {
          // avail stops at the NUL already
        } else if (avail <= 16) {  // a short text: looked at byte by byte
          std::size_t n = 0;
          while (n < avail && from[n] != 0) ++n;
          avail = n;
        } else if (const void* nul = std::memchr(from, 0, avail)) {
          avail = static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - from);
        }
        done = put(from, avail);
        break;
      }
      default: {  // STEP_INTEGER, STEP_REAL: the forms may take '*' values
        IntegerForm integer = s.integer;
        RealForm real = s.real;
        if (s.widthArg >= 0) {
          uint32_t width = static_cast<uint16_t>(args[s.widthArg].i);
          if (width == 0) width = NO_WIDTH;
          if (width != NO_WIDTH && width >= 256) {
            out[pos] = 0;
            errorIndex = static_cast<int32_t>(s.offset);
            byteCount = static_cast<uint32_t>(pos);
            return FORMAT_ERROR;
          }
          integer.width = width;
          real.width = width;
        }
        if (s.precisionArg >= 0) {
          const int16_t p = static_cast<int16_t>(args[s.precisionArg].i);
          real.precision = p < 0 ? -1 : std::min<int32_t>(p, MAX_PRECISION);
        }
        char* at = area();
        std::size_t n = 0;
        if (s.op == STEP_INTEGER) {
          n = RenderInteger(integer, IntegerValue(s, a), at);
        } else {
          const double x = s.elementSize == 4 ? static_cast<double>(static_cast<float>(a.d)) : a.d;
          n = RenderReal(real, x, at);
        }
        done = placed(at, n);
        break;
      }
    }
    if (!done) break;
    ++result;
  }
  out[pos] = 0;
  byteCount = static_cast<uint32_t>(pos);
  engineStatus = status;
  return result;
}

// ---------------------------------------------------------------- scanning

namespace {

// The line being scanned: the bytes from the cursor up to where the line
// ends.  Taking a byte at the end stops the run.
struct Line {
  const uint8_t* cur;
  const uint8_t* stop;
  const uint8_t* base;          // where the line starts
  uint32_t sourceSize;          // the line's element size
  uint32_t width;               // the line's width, NO_WIDTH for none
  int16_t status = ENGINE_OK;

  // What a text field may take at most from here: the line's element size,
  // and what is left of its width (never less than what is left of the line).
  uint64_t FieldLimit() const {
    if (width == NO_WIDTH) return sourceSize;
    return std::min<uint64_t>(sourceSize, width - static_cast<uint64_t>(cur - base));
  }

  bool Get(uint8_t& b) {
    if (cur == stop) {
      status = ENGINE_STOP;
      return false;
    }
    b = *cur++;
    return true;
  }
  void Unget(uint8_t) { --cur; }
  bool SkipWhite() {
    if (cur != stop && !IsWhite(*cur)) return true;  // the usual case: nothing to skip
    while (cur != stop && IsWhite(*cur)) ++cur;
    if (cur == stop) {
      status = ENGINE_STOP;
      return false;
    }
    return true;
  }
};

// The data of one target for the run: where it is stored (nullptr when
// discarded), how far it is filled, where it ends, and a string's remaining
// width.
struct Target {
  uint8_t* data;
  uint64_t position;
  uint64_t end;
  uint32_t width;
};

// Stores an integer element of 1 to 4 bytes, its lowest byte first.
inline void StoreInteger(uint8_t* to, uint32_t value, uint32_t size) {
  if constexpr (std::endian::native == std::endian::little) {
    if (size == 2) {
      const uint16_t w = static_cast<uint16_t>(value);
      std::memcpy(to, &w, 2);
      return;
    }
    if (size == 4) {
      std::memcpy(to, &value, 4);
      return;
    }
  }
  for (uint32_t k = 0; k < size; ++k) to[k] = static_cast<uint8_t>(value >> (8 * k));
}

bool WriteBytes(Line& line, Target& t, const uint8_t* bytes, uint32_t size) {
  if (t.position + size > t.end) {
    line.status = ENGINE_END;
    return false;
  }
  if (t.data != nullptr) std::memcpy(t.data + t.position, bytes, size);
  t.position += size;
  return true;
}

bool WriteInteger(Line& line, const ScanStep& s, Target& t, uint32_t value) {
  const uint32_t size = s.elementSize;
  uint8_t out[4];
  for (uint32_t k = 0; k < size; ++k) {
    const uint32_t j = s.orderGiven && s.byteOrder[k] != NO_ORDER ? s.byteOrder[k] : k;
    out[k] = static_cast<uint8_t>(value >> (8 * j));
  }
  return WriteBytes(line, t, out, size);
}

// Single-byte characters in one pass; true when one was stored.
bool TakeChars(Line& line, const ScanStep& s, Target& t) {
  if (s.count <= static_cast<uint64_t>(line.stop - line.cur) && s.count <= t.end - t.position) {
    // Both the line and the target hold them all.
    if (t.data != nullptr) CopyBytes(t.data + t.position, line.cur, s.count);
    line.cur += s.count;
    t.position += s.count;
    return s.count > 0;
  }
  bool any = false;
  for (uint32_t count = s.count; count > 0; --count) {
    if (line.cur == line.stop) {
      line.status = ENGINE_STOP;
      break;
    }
    const uint8_t c = *line.cur++;
    if (t.position >= t.end) {  // the byte is taken, the full target keeps nothing
      line.status = ENGINE_END;
      break;
    }
    if (t.data != nullptr) t.data[t.position] = c;
    ++t.position;
    any = true;
  }
  return any;
}

// Stores one byte of a text field, or takes and drops it once the field has
// n bytes or the target is full.  A target with a width counts every byte of
// the field; false when that width is used up.
bool StoreField(Target& t, bool hasWidth, uint8_t b, uint64_t& stored, uint64_t n) {
  if (stored < n && t.position < t.end) {
    if (t.data != nullptr) t.data[t.position] = b;
    ++t.position;
    if (hasWidth) --t.width;
    ++stored;
    return true;
  }
  if (hasWidth) {
    if (t.width > 0) --t.width;
    return t.width > 0;
  }
  return true;
}

// A text field: false when the line ends while white space is skipped.
bool TakeString(Line& line, const ScanStep& s, Target& t) {
  if (!s.keepLeadingSpace && s.width == NO_WIDTH) {
    // The field runs from the first other byte to its terminator (given back,
    // or taken with x) or the end of the line; what does not fit is dropped.
    if (!line.SkipWhite()) return false;
    const uint8_t* q = s.search.Find(s.terminators, line.cur, line.stop);
    const uint64_t n = std::min<uint64_t>({static_cast<uint64_t>(q - line.cur), s.stringSize, line.FieldLimit(),
                                           t.position < t.end ? t.end - t.position : 0});
    if (t.data != nullptr) CopyBytes(t.data + t.position, line.cur, static_cast<std::size_t>(n));
    t.position += n;
    if (q == line.stop) {
      line.cur = q;
      line.status = ENGINE_STOP;
    } else {
      line.cur = s.consumeEnd ? q + 1 : q;
    }
    return true;
  }
  bool leading = true;
  if (!s.keepLeadingSpace) {
    if (!line.SkipWhite()) return false;
    leading = false;
  }
  const bool hasWidth = s.width != NO_WIDTH;
  uint64_t n = std::min<uint64_t>(s.stringSize, line.FieldLimit());
  if (hasWidth) n = std::min<uint64_t>(n, t.width);
  uint64_t stored = 0;
  uint8_t b = 0;
  for (;;) {
    if (hasWidth && t.width == 0) break;
    if (!line.Get(b)) break;
    if (leading && IsWhite(b)) {
      if (!StoreField(t, hasWidth, b, stored, n)) break;
      continue;
    }
    leading = false;
    if (s.terminators.Has(b)) {
      if (!s.consumeEnd) line.Unget(b);
      break;
    }
    if (!StoreField(t, hasWidth, b, stored, n)) break;
  }
  if (hasWidth) {  // padded up to the width while there is room
    while (t.width > 0 && t.position < t.end) {
      if (t.data != nullptr) t.data[t.position] = s.padChar;
      ++t.position;
      --t.width;
    }
  }
  return true;
}

// Where a number may run on the line: up to its width or the end of the
// line.  A parser that meets the end of the line before its width has tried
// to take a byte there, which stops the run.
struct NumberSpan {
  const uint8_t* end;
  bool widthEnds;
};

inline NumberSpan SpanOf(const Line& line, uint32_t width) {
  const uint64_t left = static_cast<uint64_t>(line.stop - line.cur);
  if (width != NO_WIDTH && width <= left) return {line.cur + width, true};
  return {line.stop, false};
}

// Sets the cursor after a number that ends at p: the byte at p ends it (given
// back, or taken when consumeEnd), or the span is used up.
inline void EndNumber(Line& line, const NumberSpan& span, const uint8_t* p, bool consumeEnd) {
  if (p != span.end) {
    line.cur = consumeEnd ? p + 1 : p;
    return;
  }
  line.cur = p;
  if (!span.widthEnds) line.status = ENGINE_STOP;
}

// ParseIntegerText over the line, reading it in place.
bool LineInteger(Line& line, uint32_t radix, uint32_t width, bool consumeEnd, uint32_t& value) {
  if (!line.SkipWhite()) return false;
  const NumberSpan span = SpanOf(line, width);
  const uint8_t* p = line.cur;
  bool negative = false;
  if (p != span.end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  uint32_t v = 0;
  std::size_t digits = 0;
  for (; p != span.end; ++p) {
    const uint8_t b = *p;
    uint32_t d;
    if (b >= '0' && b <= '9') d = b - '0';
    else if (b >= 'a' && b <= 'f') d = b - 'a' + 10;
    else if (b >= 'A' && b <= 'F') d = b - 'A' + 10;
    else d = 99;
    if (d >= radix) break;
    if (digits < MAX_NUMBER_TEXT) v = v * radix + d;
    ++digits;
  }
  EndNumber(line, span, p, consumeEnd);
  if (digits == 0) return false;
  value = negative ? 0u - v : v;
  return true;
}

// A real read again from its first byte by ParseRealText (out of line: the
// reading in place stays small).
[[gnu::noinline]] bool Reread(Line& line, const uint8_t* start, uint64_t width, bool consumeEnd, bool single,
                              double& value) {
  line.cur = start;
  return ParseRealText(line, width, consumeEnd, single, value);
}

// ParseRealText over the line: a double of up to 15 significant digits and
// a power of ten within 10^22 is read in place; anything else is read again
// from its first byte by ParseRealText itself, which gives the same result
// since reading the line changes nothing but the cursor.
[[gnu::always_inline]] inline bool LineReal(Line& line, uint32_t width, bool consumeEnd, bool single, double& value) {
  if (!line.SkipWhite()) return false;
  const uint64_t fullWidth = width != NO_WIDTH ? width : UINT64_MAX;
  const uint8_t* const start = line.cur;
  if (single) return Reread(line, start, fullWidth, consumeEnd, true, value);
  const NumberSpan span = SpanOf(line, width);
  const uint8_t* p = start;
  bool negative = false;
  if (p != span.end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // The digits as an integer and the power of ten of its last digit;
  // leading zeros count only toward the scale.  More than 15 significant
  // digits leave the number to ParseRealText (it is not converted exactly
  // here; the mantissa, which may have wrapped by then, is not used).
  uint64_t mantissa = 0;
  const uint8_t* const digitsStart = p;
  while (p != span.end && *p == '0') ++p;
  const uint8_t* const integerStart = p;
  for (; p != span.end && static_cast<unsigned>(*p - '0') <= 9; ++p) {
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  int significant = static_cast<int>(p - integerStart);
  int scale = 0;
  bool anyDigit = p != digitsStart;
  if (p != span.end && *p == '.') {
    ++p;
    const uint8_t* const fractionStart = p;
    if (significant == 0) {
      for (; p != span.end && *p == '0'; ++p) --scale;
    }
    const uint8_t* const fractionDigits = p;
    for (; p != span.end && static_cast<unsigned>(*p - '0') <= 9; ++p) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
    significant += static_cast<int>(p - fractionDigits);
    scale -= static_cast<int>(p - fractionDigits);
    anyDigit = anyDigit || p != fractionStart;
  }
  bool plain = anyDigit;
  int exponent = 0;
  if (plain && p != span.end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
    ++p;
    bool exponentNegative = false;
    if (p != span.end && (*p == '+' || *p == '-')) {
      exponentNegative = *p == '-';
      ++p;
    }
    std::size_t exponentDigits = 0;
    for (; p != span.end && *p >= '0' && *p <= '9'; ++p) {
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
      ++exponentDigits;
    }
    plain = exponentDigits > 0;
    if (exponentNegative) exponent = -exponent;
  }
  // The text of one number holds at most MAX_NUMBER_TEXT characters.
  plain = plain && static_cast<std::size_t>(p - start) <= MAX_NUMBER_TEXT;
  if (plain && ExactReal(mantissa, significant, scale + exponent, negative, value)) {
    EndNumber(line, span, p, consumeEnd);
    return true;
  }
  return Reread(line, start, fullWidth, consumeEnd, false, value);
}

// Format text matched against the line: a white-space character takes one
// byte of white space, any other character skips white space and takes
// itself.  A mismatch gives the byte back and stops the run.
void MatchLiteral(Line& line, const char* format, const LiteralText& literal) {
  // Text without white space that stands on the line as it is matches at
  // once: there is no white space to skip before any of its characters.
  const char* const text = format + literal.offset;
  const std::size_t length = literal.length;
  const std::size_t left = static_cast<std::size_t>(line.stop - line.cur);
  if (literal.mask != 0 && left >= 8) {
    uint64_t word;
    std::memcpy(&word, line.cur, 8);
    if ((word & literal.mask) == literal.word) {
      line.cur += length;
      return;
    }
  } else if (literal.plain && length <= left) {
    std::size_t k = 0;
    while (k < length && line.cur[k] == static_cast<uint8_t>(text[k])) ++k;
    if (k == length) {
      line.cur += length;
      return;
    }
  }
  uint8_t b = 0;
  for (std::size_t k = 0; k < length; ++k) {
    const uint8_t c = static_cast<uint8_t>(text[k]);
    if (IsWhite(c)) {
      if (!line.Get(b)) return;
      if (!IsWhite(b)) {
        line.Unget(b);
        line.status = ENGINE_STOP;
        return;
      }
    } else {
      if (!line.SkipWhite()) return;
      if (!line.Get(b)) return;
      if (b != c) {
        line.Unget(b);
        line.status = ENGINE_STOP;
        return;
      }
    }
  }
}

// A step bound as the item-by-item run binds its target: the area moved by
// its offset and past the text already there (a), with a byte kept for a
// text's NUL; true when it converted.  Out of line: the quick steps above
// keep the run small.
[[gnu::noinline]] bool BoundStep(Line& line, const ScanStep& s, const Arg* args) {
  Target t{nullptr, 0, MAX_NUMBER, s.width};
  bool nulRoom = false;
  if (s.arg >= 0) {
    const Arg& a = args[s.arg];
    uint8_t* data = static_cast<uint8_t*>(const_cast<void*>(a.cp));
    uint64_t room = a.capacity;
    const uint64_t total = s.total;
    if (s.index > 0) {
      const uint64_t step = std::min<uint64_t>(s.index, room);
      data += step;
      room -= step;
    }
    if (s.append) {
      const void* nul = room == 0 ? nullptr : std::memchr(data, 0, static_cast<std::size_t>(room));
      const uint64_t length = nul == nullptr ? room : static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - data);
      data += length;
      room -= length;
    }
    if (s.op == SCAN_STRING && room > 0) {
      room -= 1;
      nulRoom = true;
    }
    t.data = data;
    t.end = std::min(total, room);
  }
  bool converted = false;
  switch (s.op) {
    case SCAN_CHARS:
      converted = TakeChars(line, s, t);
      break;
    case SCAN_STRING:
      converted = TakeString(line, s, t);
      break;
    case SCAN_REAL: {
      // The elements of an array of reals, one after the other (%30f[x]),
      // read on a copy of the line that the stores into the target cannot
      // touch.
      Line local = line;
      for (uint32_t count = s.count; count > 0 && local.status == ENGINE_OK; --count) {
        double v = 0;
        if (!LineReal(local, s.width, s.consumeEnd, s.elementSize == 4, v)) continue;
        if (t.position + s.elementSize > t.end) {
          local.status = ENGINE_END;
          continue;
        }
        if (t.data != nullptr) {
          if (s.elementSize == 8) {
            std::memcpy(t.data + t.position, &v, 8);
          } else {
            const float f = static_cast<float>(v);
            std::memcpy(t.data + t.position, &f, 4);
          }
        }
        t.position += s.elementSize;
        converted = true;
      }
      line = local;
      break;
    }
    default:
      for (uint32_t count = s.count; count > 0 && line.status == ENGINE_OK; --count) {
        bool ok = false;
        if (s.op == SCAN_INTEGER) {
          uint32_t v = 0;
          ok = LineInteger(line, s.radix, s.width, s.consumeEnd, v) && WriteInteger(line, s, t, v);
        } else {  // SCAN_CHAR: one byte, the rest of its width taken and dropped
          uint8_t c = 0;
          if (line.Get(c)) {
            uint8_t b = 0;
            for (uint32_t k = 1; s.width != NO_WIDTH && k < s.width; ++k) {
              if (!line.Get(b)) break;
            }
            ok = WriteInteger(line, s, t, c);
          }
        }
        if (ok && line.status != ENGINE_END) converted = true;
      }
      break;
  }
  if (nulRoom) t.data[t.position] = 0;
  return converted;
}

}  // namespace

int16_t RunCharsProgram(const ParsedFormat& pf, const Arg* args) {
  // The common case of such a line: text up to its NUL (a const char*)
  // whose characters fill every target; anything else is the full run's,
  // which takes the same bytes again from the start.
  if (args[0].textOnly != TEXT_TO_NUL) return RunScanProgram(pf, args);
  const FormatItem& head = pf.items[0];
  const uint8_t* const base = static_cast<const uint8_t*>(args[0].cp);
  const uint8_t* stop = base + TextLength(reinterpret_cast<const char*>(base), std::min<uint64_t>(pf.lineLook, head.elementSize));
  if (!pf.headEndsAtNul) stop = pf.headSearchNulFree.Find(head.terminators, base, stop);
  const uint8_t* cur = base;
  int16_t result = 0;
  for (const ScanStep& s : pf.scanSteps) {
    const Arg& a = args[s.arg];
    if (s.count > static_cast<uint64_t>(stop - cur) || s.count > std::min(s.total, a.capacity)) {
      return RunScanProgram(pf, args);
    }
    CopyBytes(const_cast<void*>(a.cp), cur, s.count);
    cur += s.count;
    if (s.count > 0) ++result;
  }
  byteCount = static_cast<uint32_t>(cur - base);
  engineStatus = ENGINE_OK;
  return result;
}

int16_t RunScanProgram(const ParsedFormat& pf, const Arg* args) {
  const FormatItem& head = pf.items[0];
  const Arg& text = args[0];
  const uint8_t* base = static_cast<const uint8_t*>(text.cp);
  // Where the line ends: its size, its element size, its width, or its first
  // terminator before them; a program that takes at most so many bytes
  // looks no further.
  uint64_t end = pf.lineLook < head.elementSize ? pf.lineLook : head.elementSize;
  if (head.HasWidth() && head.width < end) end = head.width;
  const uint8_t* stop;
  if (text.textOnly == TEXT_TO_NUL) {
    // Up to its NUL, which is found on the way.
    if (head.index > 0) base += Available(text, head.index);
    stop = base + TextLength(reinterpret_cast<const char*>(base), end);
    if (!pf.headEndsAtNul) stop = pf.headSearchNulFree.Find(head.terminators, base, stop);
  } else {
    uint64_t limit = text.capacity;
    if (head.index > 0) {
      const uint64_t step = std::min<uint64_t>(head.index, limit);
      base += step;
      limit -= step;
    }
    end = std::min(end, limit);
    stop = pf.headSearch.Find(head.terminators, base, base + end);
  }
  Line line{base, stop, base, head.elementSize, head.width};
  const char* const format = pf.text.data();
  int16_t result = 0;
  for (const ScanStep& s : pf.scanSteps) {
    if (line.status != ENGINE_OK) {
      if (line.status != ENGINE_END) break;
      line.status = ENGINE_OK;  // a full target ends its own step only
    }
    if (s.prefix.length != 0) {
      MatchLiteral(line, format, s.prefix);
      if (line.status != ENGINE_OK) break;
    }
    if (s.op == SCAN_CHARS && s.plainArea) {
      // Characters into an area of their own that the line fills at once.
      const Arg& a = args[s.arg];
      if (s.count <= static_cast<uint64_t>(line.stop - line.cur) && s.count <= std::min(s.total, a.capacity)) {
        CopyBytes(const_cast<void*>(a.cp), line.cur, s.count);
        line.cur += s.count;
        if (s.count > 0) ++result;
        continue;
      }
    }
    if (s.op == SCAN_LITERAL) {
      MatchLiteral(line, format, s.literal);
      continue;
    }
    if (s.quick) {
      // One number or a plain text field into its own area (or dropped):
      // bound, taken and stored in one go.
      uint8_t* data = nullptr;
      uint64_t end = MAX_NUMBER;
      if (s.arg >= 0) {
        const Arg& a = args[s.arg];
        data = static_cast<uint8_t*>(const_cast<void*>(a.cp));
        end = a.capacity;
      }
      if (s.op == SCAN_STRING) {
        const bool nulRoom = data != nullptr && end > 0;
        if (nulRoom) --end;
        Target t{data, 0, std::min(s.total, end), s.width};
        if (TakeString(line, s, t)) ++result;
        if (nulRoom) data[t.position] = 0;
        continue;
      }
      end = std::min(s.total, end);
      // The element is stored from registers: bytes stored one by one and
      // read back as a word would stall the store.
      if (s.op == SCAN_INTEGER) {
        uint32_t v = 0;
        if (!LineInteger(line, s.radix, s.width, s.consumeEnd, v)) continue;
        if (s.elementSize > end) {
          line.status = ENGINE_END;
          continue;
        }
        if (data != nullptr) StoreInteger(data, v, s.elementSize);
      } else {  // SCAN_REAL
        double v = 0;
        if (!LineReal(line, s.width, s.consumeEnd, s.elementSize == 4, v)) continue;
        if (s.elementSize > end) {
          line.status = ENGINE_END;
          continue;
        }
        if (data != nullptr && s.elementSize == 4) {
          const float f = static_cast<float>(v);
          std::memcpy(data, &f, 4);
        } else if (data != nullptr) {
          std::memcpy(data, &v, 8);
        }
      }
      ++result;
      continue;
    }
    if (BoundStep(line, s, args)) ++result;
  }
  if (line.status == ENGINE_END) line.status = ENGINE_OK;
  if (head.lineMode != 0 && line.status != ENGINE_STOP) {  // the rest of the line is taken
    line.cur = line.stop;
    line.status = ENGINE_STOP;
  }
  byteCount = static_cast<uint32_t>(line.cur - base);
  engineStatus = line.status;
  return result;
}

}  // namespace qmfmt
