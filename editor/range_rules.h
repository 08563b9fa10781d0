// The rules of a measuring channel's range settings that more than one
// panel keeps: the range panel, the alarm popup (whose setpoint limits
// follow the range) and the computation panel (whose span decimals follow
// the typed text the same way).
//
// Contract
// - MeasuresOnItsRange(inputType): true for the input types measured on a
//   row of RANGE_TABLE (DELTA, VOLT, TC, RTD, ACV, ACA, RRJC): their span
//   is typed within the range's limits, and their setpoints lie within
//   them (or within the scale).
// - SelectorValueOf(channel): the range selector's value of a measuring
//   channel: SELECTOR_SKIP, SELECTOR_DELTA, SELECTOR_RRJC for SKIP, DELTA,
//   RRJC, else its rangeCode.
// - RangeChangeReset(channel): switches off the six alarms, partial
//   recording and scaling, which a new range or scaling invalidates;
//   nothing for a channel outside 1..30.
// - DeltaLinksRelease(): a DELTA or RRJC channel whose reference is the
//   shown channel (currentChannel) or a selected one (the shown channel's
//   settings are about to change, and the selected channels take them over)
//   becomes a plain channel of its reference's input type, keeping its
//   range and span; each channel it changes is marked changed.
// - SpanDecimalsFromText(a, b, text): the decimal count for a pair of ends
//   a, b of which one was typed as text: at least what the text asks for
//   and what writes either value without loss, lowered until the larger
//   value keeps five significant digits, never above 5.
#pragma once

#include <cstdint>

void RangeChangeReset(int16_t channel);
void DeltaLinksRelease();
int16_t SpanDecimalsFromText(double a, double b, const char* text);

namespace editor {

// Selector values beyond the RANGE_TABLE rows 0..44.
inline constexpr int16_t SELECTOR_SKIP = 45;
inline constexpr int16_t SELECTOR_DELTA = 46;
inline constexpr int16_t SELECTOR_RRJC = 47;
inline constexpr int16_t SELECTOR_VALUES = 48;

bool MeasuresOnItsRange(int16_t inputType);
int16_t SelectorValueOf(int16_t channel);

}  // namespace editor
