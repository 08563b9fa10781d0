// Numbers on the editor's panels: a value shown with its decimal count, a
// typed text read as a number, and the decimal-count rules of values that
// travel as integers scaled by 10^decimals.
//
// Contract
// - ShowNumber sets a text control to the value with that many decimals
//   ("%s<%f[p*]").
// - ReadNumber reads a text control and scans it with "%s>%f": true with the
//   value when the text holds a finite number, false otherwise (the caller
//   refuses it; no value is made up).  The typed text is copied into text
//   when one is given.
// - RoundedTo gives the value that goes out with that decimal count
//   (ValueFromWire of WireFromValue), so what is stored is what is sent.
// - FewestDecimals gives the fewest decimals, at most MAX_DECIMALS, that
//   write the value without loss.
#pragma once

#include <cstdint>
#include <span>

namespace editor {

inline constexpr int16_t MAX_DECIMALS = 5;       // the most a setting line carries
inline constexpr int NUMBER_TEXT_SIZE = 64;      // a typed number, with room to spare
inline constexpr int MESSAGE_TEXT_SIZE = 96;     // a formatted refusal

void ShowNumber(int16_t panel, int16_t control, double value, int16_t decimals);
bool ReadNumber(int16_t panel, int16_t control, double& value, std::span<char> text = {});
double RoundedTo(double value, int16_t decimals);
int16_t FewestDecimals(double value);

}  // namespace editor
