// Small text helpers shared by the recorder's command handling.
//
// Contract
// - Plain functions on ASCII text, without state: callable from anywhere.
//   The parsers take the whole text or nothing (false, value untouched).
// - For the emulator only; the program has its own rules for what the
//   operator types (app/toolkit/entry.h) and what the recorder sends (the
//   format engine).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letter case ignored (ASCII only).
bool EqualNoCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view s, std::string_view prefix);
std::string ToUpper(std::string_view s);
// A number with at least two digits, a leading zero under 10 ("07", "12").
std::string Two(int n);

// An optional sign and at least one decimal digit, and nothing else.
bool ParseInteger(std::string_view s, long& value);
// A decimal real (sign, digits, point, exponent), and nothing else.
bool ParseReal(std::string_view s, double& value);

// Fields between separators; an empty text gives one empty field.
std::vector<std::string> Split(std::string_view s, char sep);
// At most n fields; the last one keeps the rest of the text.
std::vector<std::string> SplitN(std::string_view s, char sep, size_t n);

}  // namespace sim
