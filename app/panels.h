// The application shell's panels in VUVOR.UIR: the main panel, the
// communication panel and About, with the numbers of their controls.  The
// resource file declares the same numbers.
#pragma once

#include <cstdint>

// Panel 0: the main panel.  Each button is the event of its choice.
namespace mainpanel {
inline constexpr int16_t PANEL = 0;
inline constexpr int16_t ABOUT = 0;
inline constexpr int16_t COMMUNICATION = 1;
inline constexpr int16_t MEMORY = 2;
inline constexpr int16_t ACQUISITION = 3;
inline constexpr int16_t CHANNEL_DISPLAY = 4;
inline constexpr int16_t SETTINGS = 5;
inline constexpr int16_t CONSTANTS = 6;
inline constexpr int16_t EXIT = 7;
}  // namespace mainpanel

// Panel 1: the communication panel.
namespace commpanel {
inline constexpr int16_t PANEL = 1;
inline constexpr int16_t INTERFACE = 0;
inline constexpr int16_t GPIB_ADDRESS = 1;
inline constexpr int16_t PORT = 2;
inline constexpr int16_t BAUD_RATE = 3;
inline constexpr int16_t DATA_BITS = 4;
inline constexpr int16_t PARITY = 5;
inline constexpr int16_t STOP_BITS = 6;
inline constexpr int16_t SAMPLE_RATE = 7;
inline constexpr int16_t TEMPERATURE_UNIT = 8;
inline constexpr int16_t INTERNAL_RELAYS = 10;
inline constexpr int16_t EXTERNAL_RELAYS = 11;
inline constexpr int16_t CHART_SCALE = 12;
inline constexpr int16_t PARTIAL_OPTION = 13;
inline constexpr int16_t ACCEPT = 14;
}  // namespace commpanel

// Panel 35: About, shown as a popup until its OK button.
namespace aboutpanel {
inline constexpr int16_t PANEL = 35;
inline constexpr int16_t CLOSE = 12;
}  // namespace aboutpanel
