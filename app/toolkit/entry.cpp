// The entry rule and the number parser.
#include "app/toolkit/entry.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace toolkit {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Length of the UTF-8 sequence that starts with lead, 0 when lead cannot
// start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// [sign] digits
bool WholeGrammar(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (!Digit(text[i])) return false;
  return true;
}

// [sign] digits [. digits] [e [sign] digits], with at least one digit
// before the exponent.
bool RealGrammar(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  auto digits = [&] {
    size_t count = 0;
    while (i < n && Digit(text[i])) ++i, ++count;
    return count;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < n && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n;
}

// Why a text is not one a field takes when typed character by character,
// "" when it is: the first refused keystroke decides, as on the terminal.
std::string TypingRefusal(const Control& control, std::string_view text) {
  int held = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t ch = 0;
    if (!DecodeUtf8(text, pos, ch)) return ENTRY_NOT_SHOWN;
    std::string why = KeystrokeRefusal(control, ch, held);
    if (!why.empty()) return why;
    ++held;
  }
  return {};
}

}  // namespace

int FieldLimit(const Control& control) { return TextLength(control) > 0 ? TextLength(control) : 255; }

std::string WidthRefusal(int limit) { return "At most " + std::to_string(limit) + " characters"; }

bool ParseWhole(std::string_view text, long& value) {
  if (!WholeGrammar(text)) return false;
  if (text[0] == '+') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseReal(std::string_view text, double& value) {
  if (!RealGrammar(text)) return false;
  // from_chars takes no leading '+'.
  if (text[0] == '+') text.remove_prefix(1);
  double parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::optional<long> WholeNumber(std::string_view text) {
  long value = 0;
  if (!ParseWhole(text, value)) return std::nullopt;
  return value;
}

std::optional<double> RealNumber(std::string_view text) {
  double value = 0;
  if (!ParseReal(text, value)) return std::nullopt;
  return value;
}

std::string ShortestText(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& ch) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const int length = SequenceLength(lead);
  if (length == 0 || pos + static_cast<size_t>(length) > text.size()) {
    ++pos;
    return false;
  }
  if (length == 1) {
    ch = lead;
    ++pos;
    return true;
  }
  char32_t value = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[pos + static_cast<size_t>(k)]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms and values past U+10FFFF.
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF))) {
    ++pos;
    return false;
  }
  ch = value;
  pos += static_cast<size_t>(length);
  return true;
}

bool OneCellCharacter(char32_t ch) {
  if (ch < 0x20 || ch == 0x7F) return false;      // C0 controls and DEL
  if (ch >= 0x80 && ch < 0xA0) return false;      // C1 controls
  if (ch >= 0xD800 && ch <= 0xDFFF) return false; // surrogates
  if (ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E) ||
      (ch >= 0x2066 && ch <= 0x2069))
    return false;                                 // direction overrides
  // Wide, zero-width and combining characters would break the
  // one-cell-per-character layout; only ranges of one-cell characters are let
  // through: the European letters (Latin, Greek, Cyrillic), punctuation,
  // currency and letter-like signs, and what the program draws itself
  // (arrows, box lines, blocks, shapes, braille).
  if (ch < 0x0300) return true;
  if (ch < 0x0370) return false;  // combining accents
  if (ch <= 0x052F) {
    return !(ch == 0x0378 || ch == 0x0379 || (ch >= 0x0380 && ch <= 0x0383) || ch == 0x038B || ch == 0x038D ||
             ch == 0x03A2 || (ch >= 0x0483 && ch <= 0x0489));
  }
  return (ch >= 0x2010 && ch <= 0x2027) || (ch >= 0x2030 && ch <= 0x205E) || (ch >= 0x20A0 && ch <= 0x20BF) ||
         (ch >= 0x2100 && ch <= 0x218B) || (ch >= 0x2190 && ch <= 0x2319) || (ch >= 0x2500 && ch <= 0x25FC) ||
         (ch >= 0x2800 && ch <= 0x28FF);
}

std::string KeystrokeRefusal(const Control& control, char32_t ch, int held) {
  if (!OneCellCharacter(ch)) return ENTRY_NOT_SHOWN;
  const bool digitOrSign = (ch >= U'0' && ch <= U'9') || ch == U'-' || ch == U'+';
  if (control.kind == ControlKind::Integer && !digitOrSign) return ENTRY_NOT_WHOLE;
  if (control.kind == ControlKind::Double && !(digitOrSign || ch == U'.' || ch == U'e' || ch == U'E')) {
    return ENTRY_NOT_NUMBER;
  }
  if (held >= FieldLimit(control)) return WidthRefusal(FieldLimit(control));
  return {};
}

std::string EnterValue(Control& control, std::string_view typed) {
  std::string why = TypingRefusal(control, typed);
  if (!why.empty()) return why;
  switch (control.kind) {
    case ControlKind::Text:
      control.text = std::string(typed);
      return {};
    case ControlKind::Integer: {
      long value = 0;
      if (!WholeGrammar(typed)) return ENTRY_NOT_WHOLE;
      if (!ParseWhole(typed, value) || value < INT16_MIN || value > INT16_MAX) return ENTRY_OUT_OF_RANGE;
      control.intValue = static_cast<int>(value);
      return {};
    }
    case ControlKind::Double: {
      double value = 0;
      if (!RealGrammar(typed)) return ENTRY_NOT_NUMBER;
      // Well formed, but beyond what a double holds (1e400, 1e-400).
      if (!ParseReal(typed, value)) return ENTRY_OUT_OF_RANGE;
      control.doubleValue = value;
      return {};
    }
    default:
      return "This control cannot be typed into";
  }
}

}  // namespace toolkit
