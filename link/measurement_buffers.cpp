/*
 * Defines the shared acquisition buffer pointers, which start out null.
 */
#include "link/measurement_buffers.h"

std::array<ReadingMarksRow*, READING_MARK_ROWS> readingMarks{};
ChannelKinds* channelKinds = nullptr;
