// The panels of the settings road in VUVOR.UIR: the transfer wait panel,
// the progress panel, the settings menu, the transfer panel and the
// comparison with the recorder, with the numbers of their controls.  The
// resource file declares the same numbers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace settings {

// Panel 10: the transfer wait panel, a popup up while settings travel
// between the program and the recorder (the downloads, and the main menu's
// memory choice around its download step), with what is being listed and
// how far it has come.
namespace transferwaitpanel {
inline constexpr int16_t PANEL = 10;
inline constexpr int16_t LISTING = 1;    // "Listing channels 1 to 30: at channel 17"
inline constexpr int16_t INDICATOR = 2;  // 0..100 over the listing's channels
inline constexpr int16_t STOP_HINT = 101;  // "Esc or Ctrl-C stops"
}  // namespace transferwaitpanel

// Panel 23: the progress of settings sent to the recorder (progressPanel
// while a transfer runs).
namespace progresspanel {
inline constexpr int16_t PANEL = 23;
inline constexpr int16_t CLOSE = 0;       // dimmed while the transfer runs
inline constexpr int16_t ERROR_LIST = 1;  // the commands the recorder refused, newest first
inline constexpr int16_t INDICATOR = 2;   // 0..100
inline constexpr int16_t COMPARE = 5;     // what was sent with the recorder; dimmed while the transfer runs
}  // namespace progresspanel

// Panel 24: the settings menu.  Each button is the event of its choice.
namespace menupanel {
inline constexpr int16_t PANEL = 24;
inline constexpr int16_t SAVE_RECORDER = 0;
inline constexpr int16_t SEND_FILE = 1;
inline constexpr int16_t EDIT_RECORDER = 2;
inline constexpr int16_t EDIT_FILE = 3;
inline constexpr int16_t RETURN = 4;
inline constexpr int16_t COMPARE_FILE = 5;
}  // namespace menupanel

// Panel 34: the transfer panel, after editing.
namespace transferpanel {
inline constexpr int16_t PANEL = 34;
inline constexpr int16_t SAVE_FILE = 1;
inline constexpr int16_t SEND_RECORDER = 2;
inline constexpr int16_t LEAVE = 3;
}  // namespace transferpanel

// Panel 41: the items that differ between what a setting file holds (or
// what was just sent) and what the recorder holds.
namespace comparepanel {
inline constexpr int16_t PANEL = 41;
inline constexpr int16_t CLOSE = 0;
inline constexpr int16_t LIST = 1;     // a line an item that differs
inline constexpr int16_t HEADING = 2;  // what was compared, how many differ
// The list's width: longer lines go on in the next ones.
inline constexpr size_t LIST_WIDTH = 76;
}  // namespace comparepanel

}  // namespace settings
