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
