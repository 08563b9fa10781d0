// The checks of the times of day and dates that the chart speed and interval
// panels take: a time HH:MM (or H:MM, rewritten as 0H:MM) and a date
// YY/MM/DD with any separators.
//
// Contract
// - TimeTextCheck gives 0 when the text is a valid time of day: two digits,
//   ":", two digits, hours 0..24, minutes 0..59, 24 only with minutes 0.
//   Characters after the fifth are not looked at, except that digits right
//   after the minutes belong to them.  The short form H:MM is rewritten in
//   the text as 0H:MM (what followed it is dropped); the rewrite is cut to
//   the text's capacity and always terminated.  A text too short for its
//   form is invalid before any character of it is looked at.
// - DateTextCheck gives 0 when the text is a valid date YY?MM?DD (the
//   separators may be any characters): month 1..12 and a day the month has.
// - MonthDayCheck gives 0 when day d exists in month mo of year y (a year
//   divisible by 4 has a 29 February; a day of 0 is not refused).
// - Every invalid result is 1.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

int16_t TimeTextCheck(std::span<char> text);
int16_t DateTextCheck(std::string_view text);
int16_t MonthDayCheck(int y, int mo, int d);
