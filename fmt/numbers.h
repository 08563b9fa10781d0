// Number conversions of the format engine: integers and reals rendered as
// text, and text parsed into integers and reals.
//
// Rendering writes into a caller's area of at least NUMBER_AREA bytes; no
// rendered number is longer than MAX_FIELD characters.  Parsing takes its
// bytes from a source that offers
//   bool Get(uint8_t& b)   the next byte, or false (the source sets its status)
//   void Unget(uint8_t b)  gives the last byte back
//   bool SkipWhite()       skips white space, false when the source ends
// so the same parser serves a scan of a line in memory, of a file, and of a
// text source in formatting.
//
// Contract
// - Rendering gives the length written; the parsers give false when the
//   text holds no number or does not convert completely (the bytes taken
//   stay taken, the value is not stored).
// - No state of its own beyond constant tables, so the conversions may run
//   anywhere; the engine calls them with its sources inside its calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fmt/format_engine.h"

namespace qmfmt {

inline constexpr uint32_t MAX_FIELD = 255;           // longest rendered number
inline constexpr std::size_t NUMBER_AREA = MAX_FIELD + 1;
inline constexpr int MAX_PRECISION = 200;
inline constexpr uint32_t MAX_EXPONENT_DIGITS = 10;
inline constexpr std::size_t MAX_NUMBER_TEXT = 254;  // characters of one parsed number

inline bool IsWhite(uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// How an integer is rendered.
struct IntegerForm {
  uint32_t radix = 10;     // 8, 10, 16 or 256
  bool isSigned = true;    // radix 10 only: a negative value gets its '-'
  uint8_t padChar = ' ';
  uint32_t width = NO_WIDTH;
};

// How a real is rendered.
struct RealForm {
  int32_t precision = -1;  // -1: none given (6 digits, trailing zeros removed)
  uint32_t width = NO_WIDTH;
  bool exponentForm = false;
  uint32_t exponentDigits = 3;
};

// "00" "01" ... "99": two decimal digits at a time.
extern const char DIGIT_PAIRS[200];

// Number of decimal digits of u (1 for 0).
inline int DecimalDigits(uint32_t u) {
  int n = 1;
  for (;;) {
    if (u < 10) return n;
    if (u < 100) return n + 1;
    if (u < 1000) return n + 2;
    if (u < 10000) return n + 3;
    u /= 10000;
    n += 4;
  }
}

// Writes the decimal digits of u, exactly `digits` of them (leading zeros
// when u has fewer), ending at end; returns the start.
inline char* WriteDigitsBackward(char* end, uint32_t u, int digits) {
  char* p = end;
  while (digits >= 2) {
    p -= 2;
    std::memcpy(p, DIGIT_PAIRS + 2 * (u % 100), 2);
    u /= 100;
    digits -= 2;
  }
  if (digits > 0) *--p = static_cast<char>('0' + u % 10);
  return p;
}

// The decimal text of u at out; returns the end.  At most 10 characters.
inline char* WriteDecimal(char* out, uint32_t u) {
  const int n = DecimalDigits(u);
  WriteDigitsBackward(out + n, u, n);
  return out + n;
}

// The decimal text of a signed value at out; returns the end.  At most 11.
inline char* WriteSignedDecimal(char* out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  if (v < 0) {
    *out++ = '-';
    u = 0u - u;
  }
  return WriteDecimal(out, u);
}

// An integer rendered by its form: digits, then the width (padded on the
// left, or "*" and the last width - 1 characters when too long).  Returns the
// length; out holds at least NUMBER_AREA bytes.
std::size_t RenderInteger(const IntegerForm& form, uint32_t value, char* out);

// A real rendered by its form; returns the length.  out holds at least
// NUMBER_AREA bytes.
std::size_t RenderReal(const RealForm& form, double x, char* out);

// A real converted to an integer: toward zero, or to nearest; the low 32 bits
// of the 64-bit result (out-of-range values saturate, NaN gives 0).
uint32_t RealToInteger(double x, bool round);

// Up to 15 significant digits times a power of ten up to 10^22: both are
// exact doubles, so one multiplication or division rounds correctly.  False
// when the number is outside that range.
inline bool ExactReal(uint64_t mantissa, int significant, int power, bool negative, double& value) {
  if (significant > 15 || power < -22 || power > 22) return false;
  static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  double v = static_cast<double>(mantissa);
  v = power >= 0 ? v * POW10[power] : v / POW10[-power];
  value = negative ? -v : v;
  return true;
}

// Converts the collected text of a real completely, or returns false.
bool ConvertRealText(const char* text, std::size_t length, bool single, double& value);

// ---------------------------------------------------------------- parsing

// An integer in radix 8, 10 or 16 from a text source: white space skipped, an
// optional sign, then digits while the width (sign included) allows.  The
// byte that ends the number is given back, or taken when consumeEnd.  False
// when there is no digit (the bytes taken stay taken).
template <class Source>
bool ParseIntegerText(Source& src, uint32_t radix, uint64_t width, bool consumeEnd, uint32_t& value) {
  if (!src.SkipWhite()) return false;
  uint8_t b = 0;
  uint64_t taken = 0;
  bool negative = false;
  uint32_t v = 0;
  std::size_t digits = 0;
  bool other = false;
  while (taken < width) {
    if (!src.Get(b)) break;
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
    if (d >= radix) {
      other = true;
      break;
    }
    if (digits < MAX_NUMBER_TEXT) v = v * radix + d;
    ++digits;
    ++taken;
  }
  if (other && !consumeEnd) src.Unget(b);
  if (digits == 0) return false;
  value = negative ? 0u - v : v;
  return true;
}

// A real from a text source: white space skipped, sign, digits, point,
// digits (at least one digit in all), an exponent after e, E, d or D; the
// width bounds the bytes taken.  The byte that ends the number is given back,
// or taken when consumeEnd.  False when the text does not convert completely
// (the bytes taken stay taken).  single: the value is converted as a float.
template <class Source>
bool ParseRealText(Source& src, uint64_t width, bool consumeEnd, bool single, double& value) {
  if (!src.SkipWhite()) return false;
  char text[MAX_NUMBER_TEXT + 2];
  std::size_t length = 0;
  bool tooLong = false;
  uint64_t taken = 0;
  uint8_t b = 0;
  bool have = false;  // b holds a byte taken but not yet used
  auto next = [&]() -> bool {
    if (taken >= width) return have = false;
    if (!src.Get(b)) return have = false;
    ++taken;
    return have = true;
  };
  auto keep = [&](char c) {
    if (length < MAX_NUMBER_TEXT) text[length++] = c;
    else tooLong = true;
  };
  // Alongside the text, the digits as an integer and a power of ten, for the
  // exact conversion of short numbers below.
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
    if (have) src.Unget(b);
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
  if (have && !consumeEnd) src.Unget(b);
  if (tooLong) return false;
  if (!single && ExactReal(mantissa, significant, scale + (exponentNegative ? -exponent : exponent), negative, value)) {
    return true;
  }
  return ConvertRealText(text, length, single, value);
}

}  // namespace qmfmt
