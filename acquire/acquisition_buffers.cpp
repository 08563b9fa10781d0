/*
 * Allocates three zero-filled blocks and points the global row references into them. A block is
 * kept once allocated, so a repeated start clears the same memory and lays the references out
 * afresh.
 */
#include "acquire/acquisition_buffers.h"

#include <cstddef>
#include <cstring>
#include <new>

std::array<float*, READING_HISTORY_ROWS> readingHistory{};
std::array<ReadingMarksRow*, READING_MARK_ROWS> readingMarks{};
ChannelKinds* channelKinds = nullptr;

namespace acquire {
namespace {

int16_t failBuffer = 0;

float* historyBlock = nullptr;
ReadingMarksRow* marksBlock = nullptr;

// One buffer: allocated on first use, zero-filled on every start.
template <typename T>
bool ZeroFilled(T*& block, size_t count, int16_t number) {
  // One-shot: the number is cleared as it matches, so the next call allocates normally.
  if (failBuffer == number) {
    failBuffer = 0;
    return false;
  }
  if (!block) block = new (std::nothrow) T[count]();
  if (!block) return false;
  std::memset(static_cast<void*>(block), 0, sizeof(T) * count);
  return true;
}

}  // namespace

void FailBufferAllocationForTest(int16_t buffer) { failBuffer = buffer; }

}  // namespace acquire

int16_t AllocateAcquisitionBuffers() {
  using acquire::ZeroFilled;
  if (!ZeroFilled(acquire::historyBlock, size_t{READING_HISTORY_ROWS} * READING_CHANNELS, 1)) return 1;
  // Rotating the history permutes these references, so a restart puts them back in block order.
  for (size_t row = 0; row < readingHistory.size(); ++row) {
    readingHistory[row] = acquire::historyBlock + row * READING_CHANNELS;
  }
  if (!ZeroFilled(acquire::marksBlock, size_t{READING_MARK_ROWS}, 2)) return 2;
  for (size_t row = 0; row < readingMarks.size(); ++row) readingMarks[row] = acquire::marksBlock + row;
  if (!ZeroFilled(channelKinds, 1, 3)) return 3;
  return 0;
}
