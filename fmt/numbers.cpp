// Number conversions of the format engine (see numbers.h).
#include "fmt/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qmfmt {

const char DIGIT_PAIRS[200] = {
    '0', '0', '0', '1', '0', '2', '0', '3', '0', '4', '0', '5', '0', '6', '0', '7', '0', '8', '0', '9',
    '1', '0', '1', '1', '1', '2', '1', '3', '1', '4', '1', '5', '1', '6', '1', '7', '1', '8', '1', '9',
    '2', '0', '2', '1', '2', '2', '2', '3', '2', '4', '2', '5', '2', '6', '2', '7', '2', '8', '2', '9',
    '3', '0', '3', '1', '3', '2', '3', '3', '3', '4', '3', '5', '3', '6', '3', '7', '3', '8', '3', '9',
    '4', '0', '4', '1', '4', '2', '4', '3', '4', '4', '4', '5', '4', '6', '4', '7', '4', '8', '4', '9',
    '5', '0', '5', '1', '5', '2', '5', '3', '5', '4', '5', '5', '5', '6', '5', '7', '5', '8', '5', '9',
    '6', '0', '6', '1', '6', '2', '6', '3', '6', '4', '6', '5', '6', '6', '6', '7', '6', '8', '6', '9',
    '7', '0', '7', '1', '7', '2', '7', '3', '7', '4', '7', '5', '7', '6', '7', '7', '7', '8', '7', '9',
    '8', '0', '8', '1', '8', '2', '8', '3', '8', '4', '8', '5', '8', '6', '8', '7', '8', '8', '8', '9',
    '9', '0', '9', '1', '9', '2', '9', '3', '9', '4', '9', '5', '9', '6', '9', '7', '9', '8', '9', '9'};

namespace {

// 128-bit arithmetic for exact rounding of reals (a compiler extension of
// GCC and Clang).
__extension__ typedef unsigned __int128 Wide;

constexpr uint64_t POW10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Removes trailing zeros of a fraction, keeping one digit after the point.
std::size_t TrimZeros(const char* text, std::size_t n) {
  const char* dot = static_cast<const char*>(std::memchr(text, '.', n));
  if (dot == nullptr) return n;
  std::size_t keep = static_cast<std::size_t>(dot - text) + 2;
  while (n > keep && text[n - 1] == '0') --n;
  return n;
}

// Fixed text of x rounded to p fraction digits, computed exactly from the
// binary value (ties to even, as the C library does) for |x| < 2^53 and
// p <= 9; trim removes trailing zeros of the fraction but one.  0 when it
// does not apply.  The whole part and the fraction are taken apart by shifts,
// so no 128-bit division is needed.
std::size_t FixedExact(double x, int p, bool trim, char* text) {
  if (p > 9 || !(std::fabs(x) < 9007199254740992.0)) return 0;
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t scale = POW10[p];
  uint64_t whole = 0;
  uint64_t fraction = 0;
  if (biased != 0) {  // a subnormal value rounds to 0 at any p <= 9
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = 1075 - biased;  // x = m / 2^shift, shift >= 0 below 2^53
    if (shift == 0) {
      whole = m;
    } else if (shift < 128) {
      uint64_t rest = m;
      if (shift < 64) {
        whole = m >> shift;
        rest = m & ((uint64_t{1} << shift) - 1);
      }
      const Wide n = static_cast<Wide>(rest) * scale;
      uint64_t q = static_cast<uint64_t>(n >> shift);
      const Wide low = n & ((static_cast<Wide>(1) << shift) - 1);
      const Wide half = static_cast<Wide>(1) << (shift - 1);
      // The parity of the whole rounded number: 10^p is even for p >= 1.
      const bool odd = ((p == 0 ? whole : q) & 1) != 0;
      if (low > half || (low == half && odd)) ++q;
      fraction = q;
      if (fraction == scale) {
        ++whole;
        fraction = 0;
      }
    }
  }
  char* o = text;
  if (negative) *o++ = '-';
  if (whole <= UINT32_MAX) {
    o = WriteDecimal(o, static_cast<uint32_t>(whole));
  } else {
    o = std::to_chars(o, o + 24, whole).ptr;
  }
  if (p > 0) {
    int digits = p;
    if (trim) {
      if (fraction == 0) {
        digits = 1;
      } else {
        while (digits > 2 && fraction % 100 == 0) {
          fraction /= 100;
          digits -= 2;
        }
        if (digits > 1 && fraction % 10 == 0) {
          fraction /= 10;
          --digits;
        }
      }
    }
    *o++ = '.';
    WriteDigitsBackward(o + digits, static_cast<uint32_t>(fraction), digits);
    o += digits;
  }
  return static_cast<std::size_t>(o - text);
}

// Puts text of length n into out by the width: right-justified with blanks,
// or cut to the width with "*" as its last character.
std::size_t FitReal(const char* text, std::size_t n, uint32_t width, char* out) {
  n = std::min<std::size_t>(n, MAX_FIELD);
  if (width == NO_WIDTH) {
    if (text != out) std::memmove(out, text, n);
    return n;
  }
  const std::size_t w = std::min<uint32_t>(width, MAX_FIELD);
  if (n <= w) {
    std::memmove(out + (w - n), text, n);
    std::memset(out, ' ', w - n);
    return w;
  }
  if (w == 0) return 0;
  std::memmove(out, text, w);
  out[w - 1] = '*';
  return w;
}

}  // namespace

std::size_t RenderInteger(const IntegerForm& form, uint32_t value, char* out) {
  // Digits are produced at the end of a scratch area, then placed once.
  char scratch[16];
  char* const end = scratch + sizeof scratch;
  char* p = end;
  if (form.radix == 256) {
    *--p = static_cast<char>(value & 255);
  } else if (form.radix == 10) {
    uint32_t u = value;
    const bool negative = form.isSigned && static_cast<int32_t>(value) < 0;
    if (negative) u = 0u - value;
    p = WriteDigitsBackward(end, u, DecimalDigits(u));
    if (negative) *--p = '-';
  } else {
    const uint32_t shift = form.radix == 16 ? 4 : 3;
    const uint32_t mask = form.radix - 1;
    uint32_t u = value;
    do {
      const uint32_t d = u & mask;
      *--p = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
      u >>= shift;
    } while (u != 0);
  }
  const std::size_t n = static_cast<std::size_t>(end - p);
  if (form.width == NO_WIDTH) {
    std::memcpy(out, p, n);
    return n;
  }
  const std::size_t w = std::min<uint32_t>(form.width, MAX_FIELD);
  if (n <= w) {
    std::memset(out, form.padChar, w - n);
    std::memcpy(out + (w - n), p, n);
    return w;
  }
  if (w == 0) return 0;
  out[0] = '*';
  std::memcpy(out + 1, p + (n - (w - 1)), w - 1);
  return w;
}

std::size_t RenderReal(const RealForm& form, double x, char* out) {
  const bool hasWidth = form.width != NO_WIDTH;
  const bool hasPrecision = form.precision >= 0;
  const int p = hasPrecision ? std::min(form.precision, MAX_PRECISION) : 6;
  if (x == 0) x = 0.0;  // no minus sign on a negative zero
  if (!std::isfinite(x)) {
    const char* s = std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf");
    return FitReal(s, std::strlen(s), form.width, out);
  }
  const double ax = std::fabs(x);
  const bool exponential =
      form.exponentForm || ax > 1e40 || (!hasWidth && !hasPrecision && x != 0 && (ax > 1e20 || ax < 1e-4));
  if (!exponential) {
    // The exact short form fits the caller's area as it is.
    if (std::size_t n = FixedExact(x, p, !hasPrecision, out); n > 0) return FitReal(out, n, form.width, out);
  }
  char text[512];
  std::size_t n = 0;
  if (!exponential) {
    auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, p);
    n = static_cast<std::size_t>(r.ptr - text);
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
      const std::size_t want = std::max<std::size_t>(digits, form.exponentDigits);
      for (std::size_t k = digits; k < want; ++k) text[n++] = '0';
      std::memcpy(text + n, q, digits);
      n += digits;
    }
  }
  return FitReal(text, n, form.width, out);
}

uint32_t RealToInteger(double x, bool round) {
  if (std::isnan(x)) return 0;
  if (round) x += x < 0 ? -0.5 : 0.5;
  x = std::trunc(x);
  // Out-of-range values saturate at the 64-bit range before the low 32 bits are taken.
  if (x >= 9.2e18) return static_cast<uint32_t>(INT64_MAX);
  if (x <= -9.2e18) return static_cast<uint32_t>(INT64_MIN);
  return static_cast<uint32_t>(static_cast<int64_t>(x));
}

namespace {

// Whether a decimal text that converts completely but lies outside the
// range of its type is nearer zero than the smallest subnormal value: its
// first significant digit comes after the point (given the exponent), never
// before it.
bool Underflows(const char* text, std::size_t length) {
  long point = 0;  // the power of ten of the first significant digit, before the exponent
  bool seenPoint = false, significant = false;
  std::size_t i = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  for (; i < length && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      seenPoint = true;
    } else if (!significant) {
      if (text[i] != '0') {
        significant = true;
        if (seenPoint) --point;
      } else if (seenPoint) {
        --point;
      }
    } else if (!seenPoint) {
      ++point;
    }
  }
  if (!significant) return true;
  long exponent = 0;
  if (i < length) {
    bool negative = false;
    ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < length; ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000L);
    if (negative) exponent = -exponent;
  }
  return point + exponent < 0;
}

// A whole decimal text into v: a value too small for the type is the
// nearest one, 0 with its sign (the library says it is out of range); a
// value too large for it does not convert.
template <typename Real>
bool ConvertWhole(const char* text, std::size_t length, Real& v) {
  auto r = std::from_chars(text, text + length, v, std::chars_format::general);
  if (r.ptr != text + length) return false;
  if (r.ec == std::errc()) return true;
  if (r.ec != std::errc::result_out_of_range || !Underflows(text, length)) return false;
  v = length > 0 && text[0] == '-' ? -Real{0} : Real{0};
  return true;
}

}  // namespace

bool ConvertRealText(const char* text, std::size_t length, bool single, double& value) {
  if (single) {
    float v = 0;
    if (!ConvertWhole(text, length, v)) return false;
    value = v;
    return true;
  }
  double v = 0;
  if (!ConvertWhole(text, length, v)) return false;
  value = v;
  return true;
}

}  // namespace qmfmt
