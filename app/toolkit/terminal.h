// The terminal backend of the panel toolkit: what qm installs.
//
// Contract
// - MakeTerminalBackend gives a backend that shows the toolkit's panels on the
//   terminal of standard input and output (ncursesw with its panel library),
//   with colours when the terminal has them and the mouse where it reports
//   clicks.  Keys and what they do are those of Ui (terminal_ui.h); the key
//   hint line at the bottom shows the ones that apply.
// - Open fails (TOOLKIT_NO_DISPLAY) when standard input or output is not a
//   terminal, when the terminal is unknown or cannot position the cursor, or
//   when it is smaller than 80 x 24, each with a line on standard error that
//   says which (for the size, the size it needs and the size it found), in
//   the name of the program that was started (qm, qm-view); it leaves the
//   terminal untouched.  Shrunk below 80 x 24 later, the screen shows a notice asking
//   for a larger window until it is large enough again; keys typed meanwhile
//   wait, and nothing of the program's state is lost.
// - Waits of 0 return at once when no key is pending, after blocking on the
//   keyboard for at most POLL_MILLISECONDS, so polling loops do not spin.
// - The clock is the PC's: seconds since local midnight, pauses with
//   nanosleep.
// - A terminal that goes away (SIGHUP, or a read that finds the terminal
//   hung up or closed) ends the toolkit: Ended() is OperatorGone from then
//   on, every wait and dialog returns at once and nothing more is drawn, so
//   the program leaves as Exit does.
// - Close (or the end of the process) gives the terminal back as it was.
#pragma once

#include <memory>

#include "app/toolkit/backend.h"

namespace terminal {

constexpr int POLL_MILLISECONDS = 10;
// Pause after a failed blocking read of the keyboard (a signal), and after
// each toolkit call past the first CALLS_AFTER_END_UNSLOWED once the terminal
// has gone.
constexpr int ERROR_PAUSE_MILLISECONDS = 50;
constexpr int CALLS_AFTER_END_UNSLOWED = 100;
// How often a progress indicator or a list that changes while the program
// works without waiting is drawn.
constexpr double BUSY_DRAW_SECONDS = 0.1;

std::unique_ptr<toolkit::Backend> MakeTerminalBackend();

}  // namespace terminal
