/*
 * Turns each channel's configured value range and its zone on the chart into the numbers and texts
 * a chart is drawn from. RangeOfChannel supplies ordered limits to both the trace factors and the
 * scale labels, so the two follow the same settings. Results go to the caller's spans or to the
 * shared scaleLabels, which hold one channel's labels at a time. Nothing is cached: a change of
 * settings shows after the next call.
 */
#include "acquire/chart_scales.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquire/acquisition.h"
#include "acquire/acquisition_buffers.h"
#include "fmt/format_engine.h"
#include "link/comm_config.h"
#include "settings/model.h"

char scaleLabels[SCALE_LABELS][SCALE_LABEL_WIDTH + 1] = {};

namespace acquire {

// Returns false with a zeroed range when the channel cannot be graphed or its settings are absent.
bool RangeOfChannel(int channel, ChannelRange& range) {
  range = ChannelRange{};
  if (!GraphableChannel(channel)) return false;
  double left = 0, right = 0;
  if (channel <= MEASURING_CHANNELS) {
    const ChannelRanges* r = recorderSettings.channelRanges;
    if (!r) return false;
    const bool scaled = r->scaleOn[channel] != 0;
    left = scaled ? r->scaleLeft[channel] : r->spanLeft[channel];
    right = scaled ? r->scaleRight[channel] : r->spanRight[channel];
  } else {
    const ComputationChannels* c = recorderSettings.computationChannels;
    if (!c) return false;
    // Computation channels count from element 1 here: channel MEASURING_CHANNELS + 1 reads element
    // 1.
    left = c->spanLeft[channel - MEASURING_CHANNELS];
    right = c->spanRight[channel - MEASURING_CHANNELS];
  }
  range.low = std::min(left, right);
  range.high = std::max(left, right);
  range.decimals = std::clamp<int16_t>(ChannelDisplayDecimals(channel), 0, 15);
  return true;
}

void TimeOfDayText(double seconds, std::span<char> text) {
  double t = std::fmod(seconds, SECONDS_PER_DAY);
  if (!(t >= 0)) t = t < 0 ? t + SECONDS_PER_DAY : 0;  // negative, or not a number
  // A tiny negative time plus a whole day can round to exactly 86400, which would print as
  // 24:00:00.
  if (t >= SECONDS_PER_DAY) t = 0;
  const int hours = static_cast<int>(t / 3600);
  const int minutes = static_cast<int>((t - 3600.0 * hours) / 60);
  const int rest = static_cast<int>(t - 3600.0 * hours - 60.0 * minutes);
  FormatToString(text, "%d[w2p0]:%d[w2p0]:%d[w2p0]", hours, minutes, rest);
}

}  // namespace acquire

void ComputeTraceScales(const GraphSlots& slots, std::span<double, GRAPH_SLOTS> traceFactor,
                        std::span<double, GRAPH_SLOTS> traceOffset, std::span<double, GRAPH_SLOTS> traceBase) {
  const ChannelOptions* options = recorderSettings.channelOptions;
  for (size_t s = 0; s < GRAPH_SLOTS; ++s) {
    traceFactor[s] = 0;
    traceOffset[s] = 0;
    traceBase[s] = 0;
    acquire::ChannelRange range;
    const int n = slots[s];
    if (!options || !acquire::RangeOfChannel(n, range)) continue;
    const double zoneWidth = options->zoneRight[n] - options->zoneLeft[n];
    double width = range.high - range.low;
    // Equal limits would divide by zero below.
    if (width == 0) width = 1.0;
    traceBase[s] = options->zoneLeft[n];
    traceOffset[s] = range.low;
    // Zone units per unit of value: zone 0 to 50 with range -10 to 10 gives 50 / 20 = 2.5.
    traceFactor[s] = zoneWidth / width;
  }
}

void ComputeScaleLabels(int16_t channel) {
  // Cleared first, so the early returns below leave blank labels, not those of the channel before.
  for (auto& label : scaleLabels) label[0] = '\0';
  const ChannelOptions* options = recorderSettings.channelOptions;
  acquire::ChannelRange range;
  if (!options || !acquire::RangeOfChannel(channel, range)) return;
  const double zoneLeft = options->zoneLeft[channel];
  const double zoneWidth = options->zoneRight[channel] - zoneLeft;
  if (zoneWidth == 0 || range.high == range.low) return;
  const double perUnit = (range.high - range.low) / zoneWidth;
  // The zone's scale is extended to chart position 0. With zone 50 to 100, range 0 to 10 and full
  // scale 100, perUnit is 0.2, bottom -10 and step 2, so label 5 reads 0.
  const double bottom = range.low - perUnit * zoneLeft;
  const double step = commConfig.chartFullScale * perUnit * 0.1;
  // Half a unit of the last decimal: a value nearer 0 than that is written
  // as 0, not as a negative zero left by rounding.
  const double tiny = 0.5 * std::pow(10.0, -range.decimals);
  for (int k = 0; k < SCALE_LABELS; ++k) {
    double v = bottom + k * step;
    if (std::fabs(v) < tiny) v = 0;
    // The value as it is written everywhere; one too long for the label is
    // cut to its width and marked.
    char text[256];
    FormatToString(text, "%f[p*]", range.decimals, v);
    if (std::strlen(text) <= static_cast<size_t>(SCALE_LABEL_WIDTH)) {
      std::memcpy(scaleLabels[k], text, std::strlen(text) + 1);
    } else {
      FormatToString(scaleLabels[k], "%f[w9p*]", range.decimals, v);
    }
  }
}

void ChartTimeTexts(std::span<char> newest, std::span<char> oldest) {
  acquire::TimeOfDayText(acquisition.lastSampleTime, newest);
  // Goes negative shortly after midnight, which TimeOfDayText wraps: 100 s at a rate of 2 gives
  // -300, shown as 23:55:00.
  acquire::TimeOfDayText(acquisition.lastSampleTime - READING_HISTORY_ROWS * commConfig.sampleRate, oldest);
}
