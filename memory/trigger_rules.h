// The rules the two trigger panels (memory write and card read) and the card
// settings panel share: which relay kinds the configuration has, how the
// relay-kind ring steps, the highest relay number of each kind, and which
// card file names may be typed.
//
// Contract
// - Relay kinds: 0 'I' (internal relays, fitted when internalRelayOption is
//   not 0), 1 'E' (external, fitted when externalRelayOption is not 0), 2 'S'
//   (always there).  All three read commConfig only.
// - NextRelayKind (selected, previous): the kind to show after the operator
//   moved the ring from previous to selected.  A forward move (I to E, E to
//   S, S to I) goes on to the first fitted kind from the selected one
//   upwards; any other pair keeps the selected kind when it is fitted and
//   otherwise falls back (E to I, then S; I to S).  A value outside 0..2 is
//   given back unchanged.
// - RelayNumberTooHigh: true when the number is above the highest relay of
//   the kind the configuration has (I: 2 or 12, E: 30 or 60, S: 10).  A kind
//   whose option is 0 checks nothing (the recorder command refuses it).
// - CardNameAccepted: a card file name the operator typed is at most
//   CARD_NAME_LENGTH letters, digits or '_' (what the card directory can
//   list); it is upper-cased in place when accepted.  An empty name is
//   accepted only when emptyAllowed.  Anything else is refused with
//   CARD_NAME_REFUSED, before anything is sent.
// - What the two trigger panels do alike with their controls, on a form
//   that binds the relay kind and the relay number:
//   OpenOnFittedRelayKind moves a kind the configuration lacks on to one it
//   has (NextRelayKind) and shows it; RelayKindMoved takes the kind the
//   ring now shows by NextRelayKind from the one before, starts the relay
//   number at 1 again and shows both; RelayNumberTaken is Send's check of
//   the number the control shows: taken when the configuration has it,
//   else "Illegal relay number" with the number taken before shown again;
//   TriggerSent tells a refused or failed trigger command (a result other
//   than 0) as "Error in communication with recorder" and then, either way,
//   sends the display command LD0.
#pragma once

#include <cstdint>
#include <span>

#include "app/toolkit/form.h"

namespace memory {

inline constexpr int16_t RELAY_INTERNAL = 0;
inline constexpr int16_t RELAY_EXTERNAL = 1;
inline constexpr int16_t RELAY_S = 2;

inline constexpr int CARD_NAME_LENGTH = 8;
inline constexpr const char* CARD_NAME_REFUSED = "Card file names have at most 8 letters, digits or _";

bool RelayKindFitted(int16_t kind);
bool RelayNumberTooHigh(int16_t kind, int16_t number);
bool CardNameAccepted(std::span<char> name, bool emptyAllowed);

void OpenOnFittedRelayKind(const toolkit::Form& form, int16_t kindControl, int16_t& relayKind);
void RelayKindMoved(const toolkit::Form& form, int16_t kindControl, int16_t numberControl, int16_t& relayKind,
                    int16_t& relayNumber);
bool RelayNumberTaken(const toolkit::Form& form, int16_t numberControl, int16_t relayKind, int16_t& relayNumber);
void TriggerSent(int16_t result);

}  // namespace memory

int16_t NextRelayKind(int16_t selected, int16_t previous);
