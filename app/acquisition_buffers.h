// The acquisition buffers: allocated zero-filled once at start-up by the
// program (AllocateAcquisitionBuffers in app/program.h) and kept until the
// process ends.  Header-only, so acquisition can use them without depending
// on the program.
//
// - readingHistory: READING_HISTORY_ROWS row references, each to
//   READING_CHANNELS single-precision values of one reading, channel n at
//   element n - 1.  Acquisition rotates the references so that row 0 is
//   always the newest reading.
// - readingMarks and channelKinds, which the measurement read-out fills, are
//   declared with it in link/measurement_buffers.h.
// All are null before the allocation.
#pragma once

#include "link/measurement_buffers.h"

inline constexpr int16_t READING_HISTORY_ROWS = 200;

inline float* readingHistory[READING_HISTORY_ROWS] = {};
