// The alarm popup: the six alarm levels of one channel, measuring (panel 28)
// or computation (panel 27), each with its type, setpoint, relay kind and
// relay number.
//
// Contract
// - AlarmPopupRun(channel, computation) runs the popup for channel 1..30
//   (computation 0) or 31..60 (computation 1) until its close button (24),
//   blocking on the toolkit.  Every event of the popup is checked and stored
//   at once and marks the channel changed (ChannelRanges.changed of a
//   measuring channel, ComputationChannels.changed of a computation
//   channel), a refused one too; the refill then shows the stored values.
//   Returns 0, or -1 when the panel cannot be loaded (after "Error in
//   reading VUVOR.UIR").  The caller dims the menu bar around it.
// - AlarmPopupFill(channel, popup) shows the model; an alarm that is off has
//   its setpoint and relay dimmed, a relay of kind none its number.  A type
//   or relay kind the popup has no item for shows as off / none.
// - AlarmControlApply(popup, control, channel) checks and stores one control
//   (its level and role by LevelOf and RoleOf): switching an alarm on puts an
//   out-of-limits setpoint on the lower limit and relay number 0 on 1; a
//   setpoint outside SetpointLimits, or that is no number, is refused with
//   "Setpoint must be between %f - %f"; the relay kind walks over the
//   relays the configuration fits (RelayKindWalk); a relay number outside
//   its kind's relays is refused with its message.  Returns 1 when it
//   refused (after the message), else 0.
// - SetpointLimits(channel, lower, upper): the setpoint limits of a channel
//   (span of a computation channel; for a measuring channel by input type:
//   0 for SKIP and DI, +/-20000 counts of its user table's decimals for UL,
//   else the scale or the range's limits in the configured temperature
//   unit); lower never above upper.  0, or -1 for a channel outside 1..60
//   (both limits 0 then).
#pragma once

#include <cstdint>

int16_t AlarmPopupRun(int16_t channel, int16_t computation);
void AlarmPopupFill(int16_t channel, int16_t popup);
int16_t AlarmControlApply(int16_t popup, int16_t control, int16_t channel);
int16_t SetpointLimits(int16_t channel, double* lower, double* upper);

namespace editor {

// The relay kind a choice on the relay-kind ring stores, given the kind
// stored before and the relay options of the configuration: a kind that is
// not fitted is passed over in the direction the ring moved (internal
// switches are always fitted).  relayNumber is set to 1 where a relay is
// chosen, and becomes 1 when it lies outside the relays of the kind the walk
// ends on; kept otherwise.
int16_t RelayKindWalk(int16_t chosen, int16_t stored, int16_t internalOption, int16_t externalOption,
                      int16_t& relayNumber);

// The highest relay number of a kind under the configuration's relay
// options (0 for none, or a kind that is not known), and the text a number
// outside 1..that is refused with (nullptr for none).
int16_t RelayNumberLimit(int16_t kind, int16_t internalOption, int16_t externalOption);
const char* RelayNumberRefusal(int16_t kind, int16_t internalOption, int16_t externalOption);

}  // namespace editor
