// Settings on the IC card (panel 3): the recorder stores its settings in a
// named file of its card (LO) or loads them from one (LI).  The settings
// themselves never pass through the program.
//
// Contract
// - CardSettingsPanel runs panel 3 until the operator closes it; the link
//   must be open (the memory menu's, which sends LD0 after it returns).
// - Send refuses a name that is not 1 to 8 letters, digits or '_' with "Card
//   file names have at most 8 letters, digits or _" before anything is sent;
//   otherwise the name goes in capitals with the chosen command
//   (CardSettingsTransfer, which leaves the link's time-out at its short
//   value).  A refused or failed transfer is told as "Error in communcating
//   with recorder."; then, either way, LD0 is sent and the panel stays.
// - After every transfer settingsRead is forgotten: the recorder's settings
//   may have changed behind the model, so the next memory or acquisition
//   choice downloads them again.
#pragma once

void CardSettingsPanel();
