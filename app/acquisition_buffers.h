// The acquisition buffers: allocated zero-filled once at start-up by the
// program (AllocateAcquisitionBuffers in app/program.h) and kept until the
// process ends.  Header-only, so acquisition and the command primitives can
// use them without depending on the program.
//
// - readingHistory: READING_HISTORY_ROWS row references, each to
//   READING_CHANNELS single-precision values of one reading.  Acquisition
//   rotates the references so that row 0 is always the newest reading.
// - readingMarks: READING_MARK_ROWS row references, each to READING_CHANNELS
//   two-character fields (not NUL-terminated) of the latest measurement reply.
// - channelKinds: READING_CHANNELS words, the first character of each
//   channel's latest measurement reply; 'S' marks a skipped channel.
// All are null before the allocation.
#pragma once

#include <cstdint>

inline constexpr int READING_HISTORY_ROWS = 200;
inline constexpr int READING_MARK_ROWS = 6;
inline constexpr int READING_CHANNELS = 60;

using ReadingMark = char[2];

inline float* readingHistory[READING_HISTORY_ROWS] = {};
inline ReadingMark* readingMarks[READING_MARK_ROWS] = {};
inline int16_t* channelKinds = nullptr;
