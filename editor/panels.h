// The settings editor's panels in VUVOR.UIR: menu bar 0 and its items, the
// editing panels, their popups and the overviews, with the numbers of
// their controls, one nested namespace per panel.  The resource file
// declares the same numbers.
#pragma once

#include <cstdint>

namespace editor {

// ---------------------------------------------------------------- menu bar 0

inline constexpr int16_t MENU_BAR = 0;

// Menu titles (menu number times 256) and the items the editor knows (a
// title's number plus the item's position).
inline constexpr int16_t MENU_CHANNELS = 0;
inline constexpr int16_t MENU_RANGES = 1;
inline constexpr int16_t MENU_CHANNEL_OVERVIEW = 2;
inline constexpr int16_t MENU_COMPUTATION = 256;
inline constexpr int16_t MENU_COMPUTATION_CHANNELS = 257;
inline constexpr int16_t MENU_COMPUTATION_OVERVIEW = 258;
inline constexpr int16_t MENU_RECORDER = 512;
inline constexpr int16_t MENU_HEADERS = 513;
inline constexpr int16_t MENU_MESSAGES = 514;
inline constexpr int16_t MENU_CHART_SPEED = 515;
inline constexpr int16_t MENU_INTERVALS = 516;
inline constexpr int16_t MENU_SYSTEM = 517;
inline constexpr int16_t MENU_USER_TABLES = 768;
inline constexpr int16_t MENU_LEAVE = 1024;

// ---------------------------------------------------------------- panels

// Panel 26: the range panel (menu item 1).
namespace rangepanel {
inline constexpr int16_t PANEL = 26;
inline constexpr int16_t CHANNEL_LIST = 0;
inline constexpr int16_t SELECTOR = 1;
inline constexpr int16_t TAG = 2;
inline constexpr int16_t SPAN_LEFT = 3;
inline constexpr int16_t SPAN_RIGHT = 4;
inline constexpr int16_t REFERENCE = 5;
inline constexpr int16_t SCALE_ON = 6;
inline constexpr int16_t SCALE_LEFT = 7;
inline constexpr int16_t SCALE_RIGHT = 8;
inline constexpr int16_t SCALE_UNIT = 9;
inline constexpr int16_t MOVING_AVERAGE = 10;
inline constexpr int16_t MEMORY_WRITE = 11;
inline constexpr int16_t INTERPOLATION = 12;
inline constexpr int16_t ZONE_LEFT = 13;
inline constexpr int16_t ZONE_RIGHT = 14;
inline constexpr int16_t PRINT_FIRST = 15;
inline constexpr int16_t PRINT_SECOND = 16;
inline constexpr int16_t PRINT_VALUE = 17;
inline constexpr int16_t PARTIAL_ON = 18;
inline constexpr int16_t PARTIAL_POSITION = 19;
inline constexpr int16_t PARTIAL_LIMIT = 20;
inline constexpr int16_t ALARMS = 21;
inline constexpr int16_t SHOWN_CHANNEL = 101;  // label: which channel the panel shows
}  // namespace rangepanel

// Panels 28 (a measuring channel's) and 27 (a computation channel's): the
// alarm popups.  Alarm level n (1..6) has CONTROLS_PER_LEVEL controls from
// FirstControlOf(n), one of each role below.
namespace alarmpopup {
inline constexpr int16_t MEASURING_PANEL = 28;
inline constexpr int16_t COMPUTATION_PANEL = 27;
inline constexpr int16_t CONTROLS_PER_LEVEL = 4;
inline constexpr int16_t TYPE = 0;  // the roles, by RoleOf(control)
inline constexpr int16_t SETPOINT = 1;
inline constexpr int16_t RELAY_KIND = 2;
inline constexpr int16_t RELAY_NUMBER = 3;
inline constexpr int16_t CLOSE = 24;           // after the six levels' controls
inline constexpr int16_t SHOWN_CHANNEL = 101;  // label: the channel the popup edits
inline constexpr int16_t FirstControlOf(int level) { return static_cast<int16_t>(CONTROLS_PER_LEVEL * (level - 1)); }
inline constexpr int LevelOf(int16_t control) { return control / CONTROLS_PER_LEVEL + 1; }
inline constexpr int16_t RoleOf(int16_t control) { return static_cast<int16_t>(control % CONTROLS_PER_LEVEL); }
}  // namespace alarmpopup

// Panel 25: the computation panel (menu item 257).
namespace computationpanel {
inline constexpr int16_t PANEL = 25;
inline constexpr int16_t CHANNEL_LIST = 0;
inline constexpr int16_t COMPUTATION_ON = 1;
inline constexpr int16_t SPAN_LEFT = 2;
inline constexpr int16_t SPAN_RIGHT = 3;
inline constexpr int16_t EQUATION = 4;
inline constexpr int16_t TAG = 5;
inline constexpr int16_t ZONE_LEFT = 6;
inline constexpr int16_t ZONE_RIGHT = 7;
inline constexpr int16_t UNIT = 8;
inline constexpr int16_t MEMORY_WRITE = 9;
inline constexpr int16_t INTERPOLATION = 10;
inline constexpr int16_t PRINT_FIRST = 11;
inline constexpr int16_t PRINT_SECOND = 12;
inline constexpr int16_t PRINT_VALUE = 13;
inline constexpr int16_t PARTIAL_ON = 14;
inline constexpr int16_t PARTIAL_POSITION = 15;
inline constexpr int16_t PARTIAL_LIMIT = 16;
inline constexpr int16_t CONSTANTS = 17;
inline constexpr int16_t ALARMS = 18;
}  // namespace computationpanel

// Panel 36: the constants popup of the computation panel.
namespace constantspopup {
inline constexpr int16_t PANEL = 36;
inline constexpr int16_t CONSTANT1 = 0;  // constant n (1..30) at CONSTANT1 + n - 1
inline constexpr int16_t CLOSE = 30;
}  // namespace constantspopup

// Panel 29: the chart speed panel (menu item 515).
namespace chartspeedpanel {
inline constexpr int16_t PANEL = 29;
inline constexpr int16_t SPEED = 0;
inline constexpr int16_t SPEED2 = 1;
inline constexpr int16_t SPEED2_PERIOD = 2;
}  // namespace chartspeedpanel

// Panel 31: the interval panel (menu item 516).
namespace intervalpanel {
inline constexpr int16_t PANEL = 31;
inline constexpr int16_t PERIOD1 = 0;
inline constexpr int16_t PERIOD2 = 1;
inline constexpr int16_t PERIOD3 = 2;
inline constexpr int16_t START_ON = 3;
inline constexpr int16_t START_DATE = 4;
inline constexpr int16_t START_TIME = 5;
}  // namespace intervalpanel

// Panel 30: the system panel (menu item 517).
namespace systempanel {
inline constexpr int16_t PANEL = 30;
inline constexpr int16_t RECORDING_MODE = 0;
inline constexpr int16_t PRINT_MODE = 1;
inline constexpr int16_t FIX_MODE = 2;
}  // namespace systempanel

// Panel 32: the header panel (menu item 513).
namespace headerpanel {
inline constexpr int16_t PANEL = 32;
inline constexpr int16_t HEADER1 = 0;  // header n (1..5) at HEADER1 + n - 1
}  // namespace headerpanel

// Panel 33: the title and message panel (menu item 514).
namespace messagepanel {
inline constexpr int16_t PANEL = 33;
inline constexpr int16_t TITLE = 0;
inline constexpr int16_t PANEL_MESSAGE = 1;
inline constexpr int16_t MESSAGE1 = 2;        // message n (1..5) at MESSAGE1 + n - 1
inline constexpr int16_t ALARM_MESSAGE1 = 7;  // alarm message n (1..5) at ALARM_MESSAGE1 + n - 1
}  // namespace messagepanel

// The overviews' pages of ten channels, each in two tables: row i (0..9)
// of a page is ROW_FIRST + ROW_CONTROLS * i plus a column of its range
// table, and OPTIONS_FIRST + OPTION_CONTROLS * i plus a column of its
// option table.  The columns both overviews have, at the same places:
namespace overviewpage {
inline constexpr int16_t CHANNEL = 0;  // the range table's
inline constexpr int16_t TAG = 1;
inline constexpr int16_t OPTION_CHANNEL = 0;  // the option table's
inline constexpr int16_t ZONE_LEFT = 1;
inline constexpr int16_t ZONE_RIGHT = 2;
inline constexpr int16_t INTERPOLATION = 3;
inline constexpr int16_t PRINT_SECOND = 4;
inline constexpr int16_t PRINT_FIRST = 5;
}  // namespace overviewpage

// Panel 38: the channel overview (menu item 2).
namespace channeloverview {
inline constexpr int16_t PANEL = 38;
inline constexpr int16_t PAGE1 = 198;  // page k (0..2), channels 10k + 1 .. 10k + 10, at PAGE1 + k
inline constexpr int16_t ROW_FIRST = 10;
inline constexpr int16_t ROW_CONTROLS = 10;
inline constexpr int16_t INPUT = 2;  // the range table's columns after overviewpage's
inline constexpr int16_t REFERENCE = 3;
inline constexpr int16_t SPAN_LEFT = 4;
inline constexpr int16_t SPAN_RIGHT = 5;
inline constexpr int16_t SCALE_ON = 6;
inline constexpr int16_t SCALE_LEFT = 7;
inline constexpr int16_t SCALE_RIGHT = 8;
inline constexpr int16_t SCALE_UNIT = 9;
inline constexpr int16_t OPTIONS_FIRST = 118;
inline constexpr int16_t OPTION_CONTROLS = 8;
inline constexpr int16_t MOVING_AVERAGE = 6;  // the option table's columns after overviewpage's
inline constexpr int16_t MEMORY_WRITE = 7;
}  // namespace channeloverview

// Panel 37: the computation overview (menu item 258).
namespace computationoverview {
inline constexpr int16_t PANEL = 37;
inline constexpr int16_t PAGE1 = 143;  // page k (0..2), channels 10k + 31 .. 10k + 40, at PAGE1 + k
inline constexpr int16_t ROW_FIRST = 6;
inline constexpr int16_t ROW_CONTROLS = 6;
inline constexpr int16_t EQUATION = 2;  // the range table's columns after overviewpage's
inline constexpr int16_t SPAN_LEFT = 3;
inline constexpr int16_t SPAN_RIGHT = 4;
inline constexpr int16_t UNIT = 5;
inline constexpr int16_t OPTIONS_FIRST = 73;
inline constexpr int16_t OPTION_CONTROLS = 7;
inline constexpr int16_t MEMORY_WRITE = 6;  // the option table's column after overviewpage's
}  // namespace computationoverview

}  // namespace editor
