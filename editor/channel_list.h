// Channel lists: the text with which the operator names up to five channels
// or ranges of channels that take over the shown channel's settings, on the
// range panel (measuring channels) and on the computation panel
// (computation channels).
//
// Contract
// - ChannelListApply(text, computation) checks the list, then copies the
//   shown channel's settings (currentChannel, or currentComputationChannel
//   when computation is 1) to every channel the previous list selected, then
//   selects the new list's channels and shows its first one.  0 accepted;
//   -1 refused, with nothing changed (no message: the caller's refill shows
//   the stored list again).
// - The grammar: two-digit numbers parted by "," or "-", at most five of
//   them, a separator may end the text ("01,03-05", "07-").  "a-b" selects a
//   to b (nothing when b < a, so "05-03" selects no channel; a trailing "-"
//   has no end and selects nothing); any other number selects itself.  Measuring channels 1..30 and at most
//   channelCount; computation channels 31..60.
// - Every channel that takes over settings is marked changed, so it is sent
//   in only-changed mode.  A copy of a DELTA or RRJC channel never refers to
//   itself or to a later channel: such a channel takes its reference's input
//   type and range instead.  The measuring copy writes channels 1..30 only,
//   the computation copy 31..60 only.
#pragma once

#include <cstdint>

inline constexpr int16_t CHANNEL_LIST_ACCEPTED = 0;
inline constexpr int16_t CHANNEL_LIST_REFUSED = -1;

int16_t ChannelListApply(const char* text, int16_t computation);
