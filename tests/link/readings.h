// Arrays for one measurement reply, read with ReadMeasurements.
//
// Contract
// - Readings holds the values, the six rows of marks and the kinds of up to
//   READING_CHANNELS channels; Read reads one reply into the first channels
//   of each and returns ReadMeasurements' status.  A plain value for the
//   link tests; it uses the link, which the test has opened.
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
