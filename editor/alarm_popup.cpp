// The alarm popup: fill, the check of each control, the relay-kind walk and
// the setpoint limits of a channel.
#include "editor/alarm_popup.h"

#include <algorithm>
#include <cstring>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "editor/number_text.h"
#include "editor/panels.h"
#include "editor/range_rules.h"
#include "fmt/format_engine.h"
#include "link/comm_config.h"
#include "settings/model.h"

using namespace editor;
using namespace editor::alarmpopup;

namespace {

// The leading %s< takes no argument of its own; the two %f are filled with the lower and the upper
// limit, in that order.
constexpr const char* SETPOINT_REFUSED = "%s<Setpoint must be between %f - %f";
constexpr const char* ALARM_OFF_REASON = "This alarm is off: choose its type first";
constexpr int16_t ALARM_TYPES = 7;   // ring items 0..6
constexpr int16_t RELAY_KINDS = 4;   // ring items 0..3
constexpr int16_t SWITCHES = 10;     // internal switches S1..S10, always fitted

bool Measuring(int ch) { return ch >= 1 && ch <= MEASURING_CHANNELS; }
bool Computation(int ch) { return ch > MEASURING_CHANNELS && ch <= ALL_CHANNELS; }

// The computation arrays count from 1, so channel 31 marks entry 1 and channel 60 entry 30. A
// channel of neither kind marks nothing.
void MarkChanged(int ch) {
  if (Measuring(ch)) {
    recorderSettings.channelRanges->changed[ch] = 1;
  } else if (Computation(ch)) {
    recorderSettings.computationChannels->changed[ch - MEASURING_CHANNELS] = 1;
  }
}

// A value the ring has no item for shows as its first item (off, none).
int RingIndex(int16_t value, int16_t items) { return value >= 0 && value < items ? value : 0; }

// Returns 1 so that a check can show its message and report the refusal in one return statement.
// It stores nothing, so the model keeps its earlier value.
int16_t Refuse(int16_t popup, int16_t control, const char* text) {
  toolkit::Refuse(toolkit::Form{popup, {}}, control, text);
  return 1;
}

}  // namespace

namespace editor {

// Only option 1 selects the smaller relay count; every other value, 0 included, gets the larger
// one. Whether the relays are fitted at all is decided in RelayKindWalk, not here.
int16_t RelayNumberLimit(int16_t kind, int16_t internalOption, int16_t externalOption) {
  switch (kind) {
    case RELAY_I:
      return internalOption == 1 ? 2 : 12;
    case RELAY_E:
      return externalOption == 1 ? 30 : 60;
    case RELAY_S:
      return SWITCHES;
    default:
      return 0;
  }
}

// The numbers in these texts repeat those of RelayNumberLimit, so change both together. nullptr
// comes back for just the kinds whose limit is 0, and AlarmControlApply leaves before asking for a
// text then.
const char* RelayNumberRefusal(int16_t kind, int16_t internalOption, int16_t externalOption) {
  switch (kind) {
    case RELAY_I:
      return internalOption == 1 ? "Internal relays are limited to 1 - 2" : "Internal relays are limited to 1 - 12";
    case RELAY_E:
      return externalOption == 1 ? "External relays are limited to 1 - 30" : "External relays are limited to 1 - 60";
    case RELAY_S:
      return "Internal switches are limited to 1 - 10";
    default:
      return nullptr;
  }
}

// v is the kind being tried, and kind starts as the stored one, then remembers the kind just
// passed over, which gives the direction. With no internal relays, choosing internal from none
// tries external next; choosing internal from external ends on none.
int16_t RelayKindWalk(int16_t chosen, int16_t stored, int16_t internalOption, int16_t externalOption,
                      int16_t& relayNumber) {
  int16_t v = chosen;
  int16_t kind = stored;
  // The walk goes at most once from internal to external and back.
  for (int steps = 0; steps < 4; ++steps) {
    if (v == RELAY_I) {
      if (internalOption != 0) {
        relayNumber = 1;
        return RELAY_I;
      }
      // Coming from external, the ring moved backwards, so the kind before internal is none. The
      // relay number stays as it was.
      if (kind == RELAY_E) return RELAY_NONE;
      kind = RELAY_I;
      v = RELAY_E;
    } else if (v == RELAY_E) {
      if (externalOption != 0) {
        relayNumber = 1;
        return RELAY_E;
      }
      // Internal is behind, either stored or just passed over, so the walk goes forward to the
      // switches. From none or the switches it turns back to internal instead.
      if (kind == RELAY_I) {
        kind = RELAY_S;
        break;
      }
      kind = RELAY_E;
      v = RELAY_I;
    } else if (v == RELAY_S) {
      relayNumber = 1;
      return RELAY_S;
    } else {
      return RELAY_NONE;
    }
  }
  // Ended on a kind by passing over the ones not fitted: a relay number
  // that kind lacks becomes its first.
  const int16_t limit = RelayNumberLimit(kind, internalOption, externalOption);
  // Only the break above leads here, with kind at the switches: a relay number of 25 becomes 1,
  // while 7 is kept.
  if (limit > 0 && (relayNumber < 1 || relayNumber > limit)) relayNumber = 1;
  return kind;
}

}  // namespace editor

// Either pointer may be null when the caller wants one limit only. Both limits start at 0, so a
// channel type that sets neither accepts no setpoint but 0.
int16_t SetpointLimits(int16_t channel, double* lower, double* upper) {
  double a = 0;
  double b = 0;
  int16_t status = 0;
  if (Computation(channel)) {
    const ComputationChannels& c = *recorderSettings.computationChannels;
    a = c.spanLeft[channel - MEASURING_CHANNELS];
    b = c.spanRight[channel - MEASURING_CHANNELS];
  } else if (Measuring(channel)) {
    const ChannelRanges& r = *recorderSettings.channelRanges;
    const int16_t type = r.inputType[channel];
    if (type == INPUT_UL) {
      // User tables count from 0, unlike the channels. The clamp keeps a range code outside the
      // user tables from indexing past the decimals array.
      const int table = std::clamp(r.rangeCode[channel] - RANGE_UL1, 0, USER_TABLES - 1);
      const int16_t d = recorderSettings.userTables->decimals[table];
      a = ValueFromWire(-20000, d);
      b = ValueFromWire(20000, d);
    } else if (MeasuresOnItsRange(type) && r.scaleOn[channel] == 1) {
      a = r.scaleLeft[channel];
      b = r.scaleRight[channel];
    } else if (MeasuresOnItsRange(type)) {
      a = RangeMinimum(r.rangeCode[channel], commConfig.temperatureUnit);
      b = RangeMaximum(r.rangeCode[channel], commConfig.temperatureUnit);
    }  // SKIP, DI: only 0
  } else {
    status = -1;
  }
  // A span or scale may run from high to low: left 100 and right -20 give lower -20 and upper 100.
  // Without the sorting, the check in AlarmControlApply would refuse every setpoint for such a
  // channel.
  if (lower) *lower = std::min(a, b);
  if (upper) *upper = std::max(a, b);
  return status;
}

// Reads the model and writes only to the panel, so it can run after each event. A channel outside
// both groups leaves the panel untouched.
void AlarmPopupFill(int16_t channel, int16_t popup) {
  if (!Measuring(channel) && !Computation(channel)) return;
  const ChannelOptions& o = *recorderSettings.channelOptions;
  char caption[16] = {};
  FormatToString(caption, "%s<Channel %d[w2p0]", channel);
  ControlSet(popup, SHOWN_CHANNEL, caption);
  const int16_t decimals = ChannelDisplayDecimals(channel);
  for (int level = 1; level <= ALARM_LEVELS; ++level) {
    const int16_t k = FirstControlOf(level);
    const int a = AlarmIndex(channel, level);
    const int type = RingIndex(o.alarmType[a], ALARM_TYPES);
    ControlSet(popup, k + TYPE, type);
    if (type == ALARM_OFF) {
      ControlEnable(popup, k + RELAY_KIND, 0, ALARM_OFF_REASON);
      ControlEnable(popup, k + RELAY_NUMBER, 0, ALARM_OFF_REASON);
      ControlEnable(popup, k + SETPOINT, 0, ALARM_OFF_REASON);
      // The dimmed controls are not set again and go on showing what they last held.
      continue;
    }
    const int kind = RingIndex(o.alarmRelayKind[a], RELAY_KINDS);
    ControlEnable(popup, k + RELAY_KIND, 1);
    ControlSet(popup, k + RELAY_KIND, kind);
    if (kind != RELAY_NONE) {
      ControlEnable(popup, k + RELAY_NUMBER, 1);
      ControlSet(popup, k + RELAY_NUMBER, int{o.alarmRelayNumber[a]});
    } else {
      ControlEnable(popup, k + RELAY_NUMBER, 0, "Relay number: choose a relay kind first");
    }
    ControlEnable(popup, k + SETPOINT, 1);
    ShowNumber(popup, k + SETPOINT, o.alarmSetpoint[a], decimals);
  }
}

// Writes straight into the recorder settings; no copy is kept to go back to. Controls from CLOSE
// upwards have no level or role, so they are turned away before the index is worked out.
int16_t AlarmControlApply(int16_t popup, int16_t control, int16_t channel) {
  if (control < 0 || control >= CLOSE) return 0;
  if (!Measuring(channel) && !Computation(channel)) return 0;
  ChannelOptions& o = *recorderSettings.channelOptions;
  const int a = AlarmIndex(channel, LevelOf(control));
  switch (RoleOf(control)) {
    case TYPE: {
      int16_t v = 0;
      if (ControlGet(popup, control, &v) != 0) return 0;
      // Only the step from off to on adjusts the stored values; changing one active type for
      // another leaves them alone. The test needs the old type, so the new one is stored after it.
      if (v != ALARM_OFF && o.alarmType[a] == ALARM_OFF) {
        double lower = 0;
        double upper = 0;
        SetpointLimits(channel, &lower, &upper);
        // With limits -20 to 100, a setpoint of 150 becomes -20: the lower limit is taken, not the
        // nearest.
        if (o.alarmSetpoint[a] < lower || o.alarmSetpoint[a] > upper) o.alarmSetpoint[a] = lower;
        if (o.alarmRelayNumber[a] == 0) o.alarmRelayNumber[a] = 1;
      }
      o.alarmType[a] = v;
      return 0;
    }
    case SETPOINT: {
      double lower = 0;
      double upper = 0;
      SetpointLimits(channel, &lower, &upper);
      double v = 0;
      // Both limits themselves are accepted. v is compared only once ReadNumber has succeeded.
      if (!ReadNumber(popup, control, v) || v < lower || v > upper) {
        char text[MESSAGE_TEXT_SIZE];
        FormatToString(text, SETPOINT_REFUSED, lower, upper);
        return Refuse(popup, control, text);
      }
      o.alarmSetpoint[a] = v;
      return 0;
    }
    case RELAY_KIND: {
      int16_t v = 0;
      if (ControlGet(popup, control, &v) != 0) return 0;
      // The stored kind goes in by value and is replaced by the result, while the relay number
      // goes in by reference and may be changed in place.
      o.alarmRelayKind[a] = RelayKindWalk(v, o.alarmRelayKind[a], commConfig.internalRelayOption,
                                          commConfig.externalRelayOption, o.alarmRelayNumber[a]);
      return 0;
    }
    default: {  // relay number
      const int16_t kind = o.alarmRelayKind[a];
      // The limit follows the stored kind, so with external option 1 relay 30 is accepted and 31
      // refused.
      const int16_t limit = RelayNumberLimit(kind, commConfig.internalRelayOption, commConfig.externalRelayOption);
      if (limit == 0) return 0;  // no relay: nothing to number
      int16_t r = 0;
      if (ControlGet(popup, control, &r) != 0) return 0;
      if (r < 1 || r > limit)
        return Refuse(popup, control,
                      RelayNumberRefusal(kind, commConfig.internalRelayOption, commConfig.externalRelayOption));
      o.alarmRelayNumber[a] = r;
      return 0;
    }
  }
}

// computation only picks the panel. The handlers tell the channel's kind from its number, so the
// two arguments must agree.
int16_t AlarmPopupRun(int16_t channel, int16_t computation) {
  const toolkit::Rule rules[] = {
      toolkit::On(CLOSE, toolkit::Leave()),
      toolkit::On(toolkit::ANY_CONTROL,
                  [channel](const toolkit::Form& form, int16_t control) {
                    // The result is not needed: a refused control takes the same path as an
                    // accepted one.
                    AlarmControlApply(form.panel, control, channel);
                    // Every event of the popup counts as an edit of the channel.
                    MarkChanged(channel);
                    // Must come after the check, so that a refused entry gives way to the stored
                    // value and the dimming follows a new type or relay kind.
                    AlarmPopupFill(channel, form.panel);
                  }),
  };
  // Set only from the shown callback, so it is still false after RunScreen if the panel never
  // appeared, and the result is -1.
  bool opened = false;
  // A toolkit that can give no more events closes the popup.
  toolkit::RunScreen({.panel = computation ? COMPUTATION_PANEL : MEASURING_PANEL,
                      .popup = true,
                      .fill = false,
                      .rules = rules,
                      .shown =
                          [&](const toolkit::Form& form) {
                            opened = true;
                            AlarmPopupFill(channel, form.panel);
                          }});
  return opened ? 0 : -1;
}
