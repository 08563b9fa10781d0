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
//   number at 1 again and shows both; BindRelayNumber binds the relay
//   number with Send's check: a number the configuration lacks for the
//   kind is refused with "Illegal relay number" and the number taken before
//   shown again (the kind is read when the check runs, so a Send that reads
//   the kind first checks against the new one); BindTrigger binds a
//   trigger switch with the rule that not every trigger may be off: a value
//   is taken when it is on or one of the other triggers (as stored) is on,
//   else refused with allOff, the panel's own text (the memory write
//   panel's "All Triggers cannot be off", the card read panel's "All
//   triggers cannot be off") and the switch shown as before; TriggerSent tells a refused
//   or failed trigger command (a result other than 0) as "Error in
//   communication with recorder" and then, either way, sends the display
//   command LD0; a command taken is said on the bottom line by what it
//   does and its mode ("Memory write started", "Card read set to start on
//   its trigger", "Memory write stopped").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"

namespace memory {

inline constexpr int16_t RELAY_INTERNAL = 0;
inline constexpr int16_t RELAY_EXTERNAL = 1;
inline constexpr int16_t RELAY_S = 2;

inline constexpr int CARD_NAME_LENGTH = 8;
inline constexpr const char* CARD_NAME_REFUSED = "Card file names have at most 8 letters, digits or _";
inline constexpr const char* ILLEGAL_RELAY_NUMBER = "Illegal relay number";

bool RelayKindFitted(int16_t kind);
bool RelayNumberTooHigh(int16_t kind, int16_t number);
bool CardNameAccepted(std::span<char> name, bool emptyAllowed);

void OpenOnFittedRelayKind(const toolkit::Form& form, int16_t kindControl, int16_t& relayKind);
void RelayKindMoved(const toolkit::Form& form, int16_t kindControl, int16_t numberControl, int16_t& relayKind,
                    int16_t& relayNumber);
toolkit::Binding BindRelayNumber(int16_t numberControl, int16_t& relayNumber, const int16_t& relayKind);
toolkit::Binding BindTrigger(int16_t control, int16_t& on, std::initializer_list<const int16_t*> others,
                             const char* allOff);

// The dimming the two trigger panels share, for their dimming tables: in
// DIRECT mode (a mode other than 2, TRIGGER) the relay trigger is dimmed,
// the relay's kind and number also while the relay trigger is off (each
// set again after a change of the mode or of the relay trigger).
// DimmedInDirectMode is a further trigger control dimmed in DIRECT mode
// (set again after a change of the mode).
struct TriggerControls {
  int16_t mode, relayOn, relayKind, relayNumber;
};
std::vector<toolkit::Dim> TriggerDimming(const TriggerControls& controls, const int16_t& mode, const int16_t& relayOn);
toolkit::Dim DimmedInDirectMode(const TriggerControls& controls, int16_t control, const int16_t& mode);
// what: the trigger's name ("Memory write", "Card read"); mode 0 STOP,
// 1 DIRECT, 2 TRIGGER.
void TriggerSent(int16_t result, const char* what, int16_t mode);

}  // namespace memory

int16_t NextRelayKind(int16_t selected, int16_t previous);
