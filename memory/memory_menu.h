// The memory menu (panel 2) and the memory-write trigger panel (panel 6).
//
// Contract
// - MemoryMenu runs panel 2 until the operator returns; the main menu has
//   downloaded the settings and opened the link before, and closes it after.
//   Its choices: settings on the IC card (followed by the display command
//   LD0), the read-out of a card file, the card-read trigger and the
//   memory-write trigger.  The memory-write trigger opens only when some
//   channel (1..60 with computation channels, else 1..channelCount) has
//   memory write on; otherwise the two-line message "You need to turn Memory
//   Write ON" / "for at least on channel" is shown.
// - MemoryWritePanel runs panel 6 until the operator closes it.  It opens on
//   a relay kind the configuration has; the trigger switches keep at least
//   one trigger on ("All Triggers cannot be off", undone at once); the
//   relay-kind ring steps by NextRelayKind.  Send refuses a card name that is
//   not at most 8 letters, digits or '_' (an empty one is taken) and a relay
//   number above what the configuration has ("Illegal relay number"), both
//   before anything is sent; otherwise it sends WR with the panel's values.
//   Stop sends WR in STOP mode with the values last taken.  After each WR the
//   display command LD0 follows; a refused or failed WR is told as "Error in
//   communication with recorder".
// - Neither shows anything but the fixed texts; each closes its panel on
//   every way out.
#pragma once

void MemoryMenu();
void MemoryWritePanel();
