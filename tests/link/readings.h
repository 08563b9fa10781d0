// Arrays for one measurement reply, read with ReadMeasurements.
#pragma once

#include <array>
#include <span>

#include "link/recorder_commands.h"

struct Readings {
  std::array<double, READING_CHANNELS> values{};
  std::array<ReadingMarksRow, READING_MARK_ROWS> marks{};
  ChannelKinds kinds{};

  // Reads into the first channels elements of each array.
  int16_t Read(size_t channels = READING_CHANNELS) {
    std::span<double> v(values.data(), channels);
    auto m = [&](int r) { return std::span<ReadingMark>(marks[r].data(), channels); };
    return ReadMeasurements(v, m(0), m(1), m(2), m(3), m(4), m(5),
                            std::span<int16_t>(kinds.data(), channels));
  }
};
