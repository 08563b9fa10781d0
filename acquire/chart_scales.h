// The chart's arithmetic: where each graphed channel's readings are drawn,
// the eleven scale labels of the scaling channel, and the times of the
// oldest and the newest point.
//
// Contract
// - A graphed slot holds a channel 1..60 or 0 for none; any other number
//   (from a damaged configuration) counts as none, so no slot ever reads
//   outside the settings arrays.
// - A channel's range is its scale (scaled measuring channels), else its
//   span; computation channels 31..60 use the computation channel's span.
//   The range's lower end is the trace offset and its width the larger end
//   minus the smaller, so a reversed range is drawn the same way round as a
//   normal one (a width of 0 counts as 1).  The recording zone of the channel
//   (zoneLeft..zoneRight, in chart units) receives the range: a reading v is
//   drawn at height (v - offset) x factor + base.
// - Scale labels follow the same order of the two ends, so they read the way
//   the traces are drawn; each is the value with the channel's display
//   decimals ("-20.0"), within SCALE_LABEL_WIDTH characters (a number too
//   long for them is cut to that width and marked as the format engine
//   marks it).  A zone or a range without width gives empty labels.
// - Times are taken modulo one day.
#pragma once

#include <array>
#include <cstdint>
#include <span>

inline constexpr int16_t GRAPH_SLOTS = 8;
inline constexpr int16_t SCALE_LABELS = 11;
inline constexpr int16_t SCALE_LABEL_WIDTH = 9;

using GraphSlots = std::array<int16_t, GRAPH_SLOTS>;

// Label k is the value at height k x chartFullScale / 10.
extern char scaleLabels[SCALE_LABELS][SCALE_LABEL_WIDTH + 1];

// The trace scales of the slots' channels; slots without a channel get
// factor 0, offset 0 and base 0.
void ComputeTraceScales(const GraphSlots& slots, std::span<double, GRAPH_SLOTS> traceFactor,
                        std::span<double, GRAPH_SLOTS> traceOffset, std::span<double, GRAPH_SLOTS> traceBase);

// Fills scaleLabels for channel (0: every label empty).
void ComputeScaleLabels(int16_t channel);

// "HH:MM:SS" of lastSampleTime (newest) and of 200 sample periods before it
// (oldest).  Each text holds at least 9 bytes.
void ChartTimeTexts(std::span<char> newest, std::span<char> oldest);

namespace acquire {

// True for a channel a slot may hold (1..60).
constexpr bool GraphableChannel(int channel) { return channel >= 1 && channel <= 60; }

// The range of a channel as its trace and its labels use it: low and high
// ordered, and the decimals of its labels.  False for a channel outside 1..60.
struct ChannelRange {
  double low = 0;
  double high = 0;
  int16_t decimals = 0;
};
bool RangeOfChannel(int channel, ChannelRange& range);

// "HH:MM:SS" of a time in seconds, taken modulo one day.
void TimeOfDayText(double seconds, std::span<char> text);

}  // namespace acquire
