// The panels of live acquisition and the channel display in VUVOR.UIR: their
// numbers and control numbers, one nested namespace per panel.
#pragma once

#include <cstdint>

namespace acquire {

namespace readingstable {  // panel 20
inline constexpr int16_t PANEL = 20;
inline constexpr int16_t FIRST_VALUE = 0;   // channel n's value at FIRST_VALUE + n - 1
inline constexpr int16_t FIRST_MARKS = 60;  // channel n's marks at FIRST_MARKS + n - 1
inline constexpr int16_t CHART = 120;
inline constexpr int16_t SETUP = 121;
inline constexpr int16_t LEAVE = 122;
}  // namespace readingstable

namespace graphscreen {  // panel 8
inline constexpr int16_t PANEL = 8;
inline constexpr int16_t CHART = 0;
inline constexpr int16_t FIRST_SLOT = 1;    // slots 1..8
inline constexpr int16_t GRAPH_SETUP = 9;
inline constexpr int16_t ACQUISITION_SETUP = 10;
inline constexpr int16_t TABLE = 11;
inline constexpr int16_t LEAVE = 12;
inline constexpr int16_t OLDEST_TIME = 13;
inline constexpr int16_t NEWEST_TIME = 14;
inline constexpr int16_t FIRST_LABEL = 15;  // scale labels 0..10
inline constexpr int16_t SCALING_CHANNEL = 26;
}  // namespace graphscreen

namespace graphsetup {  // panel 7
inline constexpr int16_t PANEL = 7;
inline constexpr int16_t FIRST_SLOT = 0;    // slots 0..7
inline constexpr int16_t SCALING_CHANNEL = 9;
inline constexpr int16_t CLOSE = 10;
}  // namespace graphsetup

namespace setuppanel {  // panel 22
inline constexpr int16_t PANEL = 22;
inline constexpr int16_t START = 0;
inline constexpr int16_t SAMPLES = 1;
inline constexpr int16_t RATE = 2;
inline constexpr int16_t ACCEPT = 3;
inline constexpr int16_t LINE_RATE = 4;       // how often readings will come, when the line is slower
inline constexpr int16_t LINE_RATE_WHY = 5;   // and why
}  // namespace setuppanel

namespace stoppanel {  // panel 21
inline constexpr int16_t PANEL = 21;
inline constexpr int16_t STOP = 0;
inline constexpr int16_t CONTINUE = 1;
inline constexpr int16_t FILE_NAME = 101;     // the data file being written
inline constexpr int16_t LINES_WRITTEN = 102; // the readings written to it
}  // namespace stoppanel

namespace displaymenu {  // panel 11
inline constexpr int16_t PANEL = 11;
inline constexpr int16_t DISPLAYS = 0;
inline constexpr int16_t KEYS = 1;
inline constexpr int16_t RETURN = 2;
}  // namespace displaymenu

namespace displayselect {  // panel 15
inline constexpr int16_t PANEL = 15;
inline constexpr int16_t UD0 = 0;
inline constexpr int16_t UPPER_CHANNEL = 1;  // UD1
inline constexpr int16_t UD2 = 2;
inline constexpr int16_t LD0 = 3;
inline constexpr int16_t LOWER_CHANNEL = 4;  // LD1
inline constexpr int16_t LD2 = 5;
inline constexpr int16_t LD3 = 6;
inline constexpr int16_t LD4 = 7;
inline constexpr int16_t LD5_NUMBER = 8;
inline constexpr int16_t LD6_NUMBER = 9;
inline constexpr int16_t RETURN = 10;
}  // namespace displayselect

namespace numberpopup {  // panels 13 (LD5) and 12 (LD6)
inline constexpr int16_t LD5_PANEL = 13;
inline constexpr int16_t LD6_PANEL = 12;
inline constexpr int16_t OK = 0;
inline constexpr int16_t NUMBER = 1;
inline constexpr int16_t CANCEL = 2;  // leaves without sending (Esc)
}  // namespace numberpopup

namespace keyspanel {  // panel 14
inline constexpr int16_t PANEL = 14;
inline constexpr int16_t FIRST_KEY = 0;  // key k (KEY_COMMANDS[k]) at FIRST_KEY + k
inline constexpr int16_t RETURN = 22;
}  // namespace keyspanel

// The live popups (live_popups.h).
namespace messagepopup {  // panel 19
inline constexpr int16_t PANEL = 19;
inline constexpr int16_t TEXT = 0;
inline constexpr int16_t OK = 1;
}  // namespace messagepopup

namespace twolinespopup {  // panel 18
inline constexpr int16_t PANEL = 18;
inline constexpr int16_t FIRST_LINE = 0;
inline constexpr int16_t OK = 1;
inline constexpr int16_t SECOND_LINE = 2;
}  // namespace twolinespopup

namespace inputpopup {  // panel 16
inline constexpr int16_t PANEL = 16;
inline constexpr int16_t PROMPT = 0;
inline constexpr int16_t ENTRY = 1;
inline constexpr int16_t CANCEL = 2;  // leaves without an answer (Esc)
}  // namespace inputpopup

namespace confirmpopup {  // panel 17
inline constexpr int16_t PANEL = 17;
inline constexpr int16_t QUESTION = 0;
inline constexpr int16_t YES = 1;  // any other event answers no
}  // namespace confirmpopup

}  // namespace acquire
