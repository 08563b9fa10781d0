// Constants from a text file: every period the next line of a file the
// operator chose is sent as the recorder's computation constants K01..K30.
//
// Contract
// - ConstantsRatePanel runs panel 40 as a popup until the operator closes
//   it; the main menu opens the link before and closes it after.  The period
//   (constantsPeriod, 2..60 s, kept for the whole run of the program) is
//   refused outside that range with "Rate value must be between 2 and 60
//   seconds", the control showing the kept period.  Start runs
//   ConstantsWriter with it.  Returns 0, or the negative PanelOpen result
//   after "Error in reading VUVOR.UIR".
// - ConstantsWriter asks for an existing file ("*.PRN"), shows panel 39 and
//   sends one set of constants per period on a schedule that does not drift
//   (each period counted from the one before, across midnight too); the
//   first set goes one period after the start.  It returns when the file is
//   used up, the operator stops (Stop before the first period sends
//   nothing), or a failure was shown.
// - A set is one whole line of the file (read up to its line feed, blanks
//   kept, anything past CONSTANTS_LINE_LENGTH characters or past a NUL in
//   it dropped): numbers
//   each ended by a comma or the line's end, after two comma-ended fields
//   when the line begins with '"' (a reading line of a data file).  A blank
//   line and the header line of a data file ("Date","Time",...) are passed
//   over to the next line in the same period.  Each set sends all thirty
//   constants: the values the line holds from K01 on, the rest as the line
//   before left them (1.0 at the start of a run), so constants the file
//   does not hold are overwritten with those values.
// - Owns constantsPeriod; the file and the panels are closed on every way
//   out.
#pragma once

#include <cstdint>

inline constexpr int16_t CONSTANTS_PERIOD_MIN = 2;
inline constexpr int16_t CONSTANTS_PERIOD_MAX = 60;
inline constexpr int CONSTANTS_COUNT = 30;
inline constexpr int CONSTANTS_LINE_LENGTH = 449;

extern int16_t constantsPeriod;

int16_t ConstantsRatePanel();
void ConstantsWriter(int16_t period);
