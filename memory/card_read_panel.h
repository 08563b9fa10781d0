// The card-read trigger (panel 5): the recorder is told to read a file of
// its IC card back, at once (DIRECT) or on its triggers (TRIGGER), from a
// first sample on.
//
// Contract
// - CardReadPanel runs panel 5 until the operator closes it; the link must
//   be open (the memory menu's).  It lists the card's directory first; when
//   the directory cannot be read or the card is empty it says so and returns.
// - Selecting another file sets the first sample back to 1; every event acts
//   on the file the list shows (a selection is taken before the event that
//   came with it, as when keys were typed ahead).  A first sample
//   outside 1..the file's samples is refused, the control showing the kept
//   value.  The trigger switches keep at least one trigger on ("All triggers
//   cannot be off"); the relay-kind ring steps over kinds the configuration
//   does not have (NextRelayKind), and the panel opens on a kind it has.
// - Send checks the relay number against the configuration ("Illegal relay
//   number", nothing sent), then sends RD with the selected file's name as
//   the directory lists it; Stop sends RD in STOP mode with the values as
//   they stand.  After each, the display command LD0 follows; a refused or
//   failed RD is told as "Error in communication with recorder".
#pragma once

void CardReadPanel();
