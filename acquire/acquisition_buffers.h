// The acquisition buffers: the last readings of every channel, kept for the
// whole run.
//
// Contract
// - AllocateAcquisitionBuffers allocates them zero-filled, in this order:
//   readingHistory, readingMarks, channelKinds.  It returns 0 when all exist,
//   else 1, 2 or 3 for the first that could not be allocated (the program then
//   says "Insufficent Memory" and ends).  The buffers are never freed; a later
//   call in the same process (tests run the program's start-up again) zero-fills
//   and reuses them.  Until the first call the references are null.
// - readingHistory: READING_HISTORY_ROWS row references, each to
//   READING_CHANNELS single-precision values of one reading, channel n at
//   element n - 1.  Acquisition rotates the references so that row 0 is always
//   the newest reading.
// - readingMarks: READING_MARK_ROWS row references; row r holds the r-th
//   two-character mark field of each channel of the latest measurement reply.
// - channelKinds: the first character of each channel's latest reply line;
//   'S' marks a skipped channel.
// - Single-threaded.
#pragma once

#include <array>
#include <cstdint>

#include "link/recorder_commands.h"

inline constexpr int16_t READING_HISTORY_ROWS = 200;

extern std::array<float*, READING_HISTORY_ROWS> readingHistory;
extern std::array<ReadingMarksRow*, READING_MARK_ROWS> readingMarks;
extern ChannelKinds* channelKinds;

int16_t AllocateAcquisitionBuffers();

namespace acquire {

// Test seam: when set to 1, 2 or 3, that buffer of the next
// AllocateAcquisitionBuffers fails as though memory were exhausted.
void FailBufferAllocationForTest(int16_t buffer);

}  // namespace acquire
