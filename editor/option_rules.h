// The rules of a channel's recording options that the range panel and the
// computation panel both keep, each panel with its own limits and texts:
// the recording zone, the partial-recording position and limit, and what
// switching partial recording puts right.
//
// Contract
// - ZoneLeftRefusal(left, right): nullptr when left may be the zone's left
//   end beside the stored right end (0 or above, at least ZONE_NARROWEST
//   below it), else the text it is refused with: "Left Zone must be greater
//   than 0", "Left Zone must be 5 less than Right Zone".
// - ZoneRightRefusal(right, left, highest, tooHigh): nullptr when right may
//   be the right end beside the stored left end: above highest it is
//   refused with tooHigh (the panel's own text: the range panel's names the
//   chart's full scale, the computation panel's 250), less than
//   ZONE_NARROWEST above left with "Right Zone must be 5 more than Left
//   Zone".  The highest value itself is taken.
// - PartialPositionTaken(position): 1..99; refused with POSITION_REFUSED.
// - PartialBounds: the ends partial recording works between, low <= high,
//   with their decimal count; StrictlyInside(v, bounds) is the partial
//   limit's rule (each panel says its own text).
// - PartialSwitchReset(position, limit, bounds): what a switch of partial
//   recording (on or off) puts right: a position outside 1..99 becomes 1, a
//   limit not strictly inside the bounds one step of the last decimal above
//   the lower end.  Says which of the two it changed.
// - AlarmsOff(channel): all six alarm levels of the channel off.
#pragma once

#include <cstdint>

namespace editor {

inline constexpr int16_t ZONE_NARROWEST = 5;
inline constexpr int16_t POSITION_MIN = 1;
inline constexpr int16_t POSITION_MAX = 99;
inline constexpr const char* POSITION_REFUSED = "Recording position must be between 1 and 99 %";

const char* ZoneLeftRefusal(int left, int right);
const char* ZoneRightRefusal(int right, int left, int highest, const char* tooHigh);

bool PartialPositionTaken(int position);

struct PartialBounds {
  double low, high;
  int16_t decimals;
};

bool StrictlyInside(double v, const PartialBounds& bounds);

struct PartialReset {
  bool position = false;  // the position became 1
  bool limit = false;     // the limit moved inside the bounds
};

PartialReset PartialSwitchReset(int16_t& position, double& limit, const PartialBounds& bounds);

void AlarmsOff(int channel);

}  // namespace editor
