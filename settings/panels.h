// The panels of the settings road in VUVOR.UIR: the transfer wait panel,
// the progress panel, the settings menu and the transfer panel, with the
// numbers of their controls.  The resource file declares the same numbers.
#pragma once

#include <cstdint>

namespace settings {

// Panel 10: the transfer wait panel, a popup up while settings travel
// between the program and the recorder (the downloads, and the main menu's
// memory choice around its download step).  It has no control to address.
namespace transferwaitpanel {
inline constexpr int16_t PANEL = 10;
}  // namespace transferwaitpanel

// Panel 23: the progress of settings sent to the recorder (progressPanel
// while a transfer runs).
namespace progresspanel {
inline constexpr int16_t PANEL = 23;
inline constexpr int16_t CLOSE = 0;       // dimmed while the transfer runs
inline constexpr int16_t ERROR_LIST = 1;  // the commands the recorder refused, newest first
inline constexpr int16_t INDICATOR = 2;   // 0..100
}  // namespace progresspanel

// Panel 24: the settings menu.  Each button is the event of its choice.
namespace menupanel {
inline constexpr int16_t PANEL = 24;
inline constexpr int16_t SAVE_RECORDER = 0;
inline constexpr int16_t SEND_FILE = 1;
inline constexpr int16_t EDIT_RECORDER = 2;
inline constexpr int16_t EDIT_FILE = 3;
inline constexpr int16_t RETURN = 4;
}  // namespace menupanel

// Panel 34: the transfer panel, after editing.
namespace transferpanel {
inline constexpr int16_t PANEL = 34;
inline constexpr int16_t SAVE_FILE = 1;
inline constexpr int16_t SEND_RECORDER = 2;
inline constexpr int16_t LEAVE = 3;
}  // namespace transferpanel

}  // namespace settings
