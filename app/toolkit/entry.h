// The entry rule: what the program takes as a value the operator typed, the
// same for the terminal and the scripted backend, and the number parser the
// resource loader shares with it.
//
// Contract
// - ParseWhole: an optional sign and decimal digits, nothing else (no
//   blanks, no fraction, no exponent); false when the text is not that or
//   does not fit a long.
// - ParseReal: an optional sign, decimal digits with at most one decimal
//   point (at least one digit), and an optional exponent (e or E, optional
//   sign, digits); nothing else (no blanks, no hex, no "inf" or "nan");
//   false when the text is not that or its value is not a finite double.
// - A text a field takes is valid UTF-8 made of characters that take one
//   cell on the screen (OneCellCharacter: no control characters, no wide,
//   zero-width or combining characters), at most the field's width of them
//   (FieldLimit).
// - KeystrokeRefusal says why a character typed into a field that holds
//   `held` characters now is refused, "" when it is taken: a character that
//   cannot be shown, one past the field's width, and in a number field one
//   that cannot be part of a number (integer: digits and signs; double:
//   digits, signs, '.', 'e', 'E').
// - EnterValue takes a whole typed text into a text, integer or double
//   control and gives "", or gives why the text is refused and leaves the
//   control as it was.  The text is judged as if typed: each character by
//   KeystrokeRefusal (the first refused one decides), then the whole.  Integer controls take whole numbers within 16 bits
//   (the program keeps its integers in 16 bits; a larger one would arrive
//   changed), double controls a real by ParseReal.  The refusal texts are
//   the ENTRY_* texts below, or a width text from WidthRefusal.
// - The terminal shows a refusal on the bottom line, the scripted backend
//   as a "note" line of its transcript; the control keeps its value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/toolkit/backend.h"

namespace toolkit {

constexpr const char* ENTRY_NOT_WHOLE = "Type a whole number";
constexpr const char* ENTRY_NOT_NUMBER = "Type a number";
constexpr const char* ENTRY_OUT_OF_RANGE = "Number out of range";
constexpr const char* ENTRY_NOT_SHOWN = "This character cannot be typed";

// The most characters a field holds: its length (a text longer than its
// field), else its width, or 255 for a field without either.
int FieldLimit(const Control& control);
std::string WidthRefusal(int limit);  // "At most N characters"

bool ParseWhole(std::string_view text, long& value);
// The shortest text that ParseReal reads back as the same double.
std::string ShortestText(double value);
bool ParseReal(std::string_view text, double& value);
// The same two as optionals (the number, or nothing), for the readers of the
// resource file and of scripts.
std::optional<long> WholeNumber(std::string_view text);
std::optional<double> RealNumber(std::string_view text);

// Decodes the UTF-8 sequence at text[pos]: true with the character and pos
// moved past it; false for a byte that starts no valid sequence (pos then
// moves past that byte).
bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& ch);
bool OneCellCharacter(char32_t ch);

std::string KeystrokeRefusal(const Control& control, char32_t ch, int held);
std::string EnterValue(Control& control, std::string_view typed);

}  // namespace toolkit
