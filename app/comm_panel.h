// The communication panel (panel 1 of VUVOR.UIR): the operator sets how the
// recorder is reached (RS-232 with its serial parameters, or GPIB with the
// recorder's address), the sample rate, the temperature unit, the relay and
// partial options and the live chart's full scale.
//
// Contract
// - CommunicationPanel opens panel 1, fills it from commConfig, shows it and
//   runs its event loop until the operator leaves with control 14 and every
//   value is valid.  It returns 0 then, with the panel hidden and closed.
// - -1 when panel 1 cannot be loaded, after the popup "Error in reading
//   VUVOR.UIR"; commConfig is unchanged.  -1 also when the toolkit stops
//   giving events (its wait fails), after closing the panel; what was
//   accepted until then stays in commConfig.
// - Rings are set by item index and read back as item values; the
//   chart-scale ring (control 12) is set to chartFullScale / 250.
// - A refused GPIB address (outside 0..15) or sample rate (outside
//   2..36000 s) shows its message, puts the focus back on its control and
//   refills the control from commConfig.  Accepted values go into commConfig
//   at once; nothing is written to qm.cfg here (that happens at Exit).
// - The caller hides the main panel before and shows it after.
#pragma once

#include <cstdint>

int16_t CommunicationPanel();

// Control numbers of panel 1.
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
