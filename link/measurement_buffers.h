// The acquisition buffers that the measurement read-out fills: the six mark
// fields and the kind character of every channel of the latest reading.
//
// Contract
// - The program allocates them once at start-up (and keeps them for the whole
//   run); until then the pointers are null.  The link defines the pointers so
//   that the measurement read-out needs nothing of the program above it.
// - readingMarks is a table of READING_MARK_ROWS row references; row r holds
//   the r-th two-character mark field of each channel, channel n at element
//   n - 1.  channelKinds holds the first character of each channel's reply
//   line; 'S' marks a skipped channel.
#pragma once

#include <array>
#include <cstdint>

constexpr int16_t READING_CHANNELS = 60;
constexpr int16_t READING_MARK_ROWS = 6;

using ReadingMark = std::array<char, 2>;
using ReadingMarksRow = std::array<ReadingMark, READING_CHANNELS>;
using ChannelKinds = std::array<int16_t, READING_CHANNELS>;

extern std::array<ReadingMarksRow*, READING_MARK_ROWS> readingMarks;
extern ChannelKinds* channelKinds;
