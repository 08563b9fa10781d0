// The readings table (panel 20): the latest reading of every channel with its
// alarm marks, while acquisition runs.
//
// Contract
// - ReadingsTable returns 2 when the operator asks for the chart, 0 when he
//   leaves acquisition, -1 when the panel cannot be loaded (after "Error in
//   reading VUVOR.UIR").  It runs AcquisitionStep on every turn.
// - The table shows the channels acquired in this run: channel n's value
//   with its display decimals (or "Skip" for a channel the latest reply
//   skips) and its six mark fields; the channels beyond the run's are left
//   empty.  It is filled when it opens (with the run's latest reading, if
//   there is one) and again only when a new reading has been taken.
// - The leave button is dimmed while a data file is written; it follows
//   dataFileOpen on every turn (a roll-over that fails ends the recording).
#pragma once

#include <cstdint>
#include <span>

int16_t ReadingsTable();

namespace acquire {

// The text a table or a chart shows for a value of channel (1..60): the
// value with the channel's display decimals, at most 9 characters.
void ReadingText(int channel, float value, std::span<char> text);

}  // namespace acquire
