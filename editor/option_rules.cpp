// The recording-option rules of the range and the computation panel.
#include "editor/option_rules.h"

#include <cmath>

#include "settings/model.h"

namespace editor {

// The sign is tested first, so -1 gets the first text whatever the right end is. With right at 5,
// left 0 is taken and left 1 is refused.
const char* ZoneLeftRefusal(int left, int right) {
  if (left < 0) return "Left Zone must be greater than 0";
  if (right - left < ZONE_NARROWEST) return "Left Zone must be 5 less than Right Zone";
  return nullptr;
}

const char* ZoneRightRefusal(int right, int left, int highest, const char* tooHigh) {
  if (right > highest) return tooHigh;
  if (right - left < ZONE_NARROWEST) return "Right Zone must be 5 more than Left Zone";
  return nullptr;
}

bool PartialPositionTaken(int position) { return position >= POSITION_MIN && position <= POSITION_MAX; }

// Both ends are excluded, so bounds with low equal to high accept no value.
bool StrictlyInside(double v, const PartialBounds& bounds) { return v > bounds.low && v < bounds.high; }

// Changes the caller's position and limit in place, each tested on its own; values that already
// fit are kept.
PartialReset PartialSwitchReset(int16_t& position, double& limit, const PartialBounds& bounds) {
  PartialReset reset;
  if (!PartialPositionTaken(position)) {
    position = POSITION_MIN;
    reset.position = true;
  }
  if (!StrictlyInside(limit, bounds)) {
    // With low -20 and one decimal the limit becomes -20 + 0.1 = -19.9.
    limit = bounds.low + std::pow(10.0, -bounds.decimals);
    reset.limit = true;
  }
  return reset;
}

// Only the alarm types are written; levels count from 1, as AlarmIndex is given them.
void AlarmsOff(int channel) {
  ChannelOptions& o = *recorderSettings.channelOptions;
  for (int level = 1; level <= ALARM_LEVELS; ++level) o.alarmType[AlarmIndex(channel, level)] = ALARM_OFF;
}

}  // namespace editor
