// The communication panel: fills panel 1 from commConfig, dims the controls
// the chosen interface does not use, checks the GPIB address and the sample
// rate as they are entered and again on leaving, and stores the rest on
// leaving.
#include "app/comm_panel.h"

#include <cmath>

#include "app/config.h"
#include "app/panels.h"
#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"

using namespace commpanel;

namespace {

constexpr const char* ADDRESS_REFUSED = "Address must be between 0 and 15";
constexpr const char* RATE_REFUSED = "Sample rate must be between 2 and 36000";

// Each control and the field it shows, in the order the panel is filled.
// Rings are set by item index and read back as item values.
const toolkit::Binding BINDINGS[] = {
    toolkit::Bind(INTERFACE, commConfig.interface),
    toolkit::Bind(GPIB_ADDRESS, commConfig.gpibAddress).Within(GPIB_ADDRESS_MIN, GPIB_ADDRESS_MAX, ADDRESS_REFUSED),
    toolkit::Bind(PORT, commConfig.port).IndexFrom(1),
    toolkit::Bind(BAUD_RATE, commConfig.baudIndex),
    toolkit::Bind(DATA_BITS, commConfig.dataBits).IndexFrom(7),
    toolkit::Bind(PARITY, commConfig.parity),
    toolkit::Bind(STOP_BITS, commConfig.stopBits).IndexFrom(1),
    toolkit::Bind(SAMPLE_RATE, commConfig.sampleRate).Within(SAMPLE_RATE_MIN, SAMPLE_RATE_MAX, RATE_REFUSED),
    toolkit::Bind(TEMPERATURE_UNIT, commConfig.temperatureUnit),
    toolkit::Bind(INTERNAL_RELAYS, commConfig.internalRelayOption),
    toolkit::Bind(EXTERNAL_RELAYS, commConfig.externalRelayOption),
    toolkit::Bind(CHART_SCALE, commConfig.chartFullScale).IndexPer(CHART_SCALE_STEP),
    toolkit::Bind(PARTIAL_OPTION, commConfig.partialOption),
};

bool Gpib() { return commConfig.interface == INTERFACE_GPIB; }
bool Rs232() { return !Gpib(); }

constexpr const char* SERIAL_ONLY = "Serial settings are for RS-232: choose RS-232 first";

// The serial controls serve RS-232 only, the address GPIB only; set after
// filling and again after every change of the interface.
const toolkit::Dim DIMMING[] = {
    toolkit::Dimmed(PORT, Gpib, SERIAL_ONLY),
    toolkit::Dimmed(BAUD_RATE, Gpib, SERIAL_ONLY),
    toolkit::Dimmed(DATA_BITS, Gpib, SERIAL_ONLY),
    toolkit::Dimmed(PARITY, Gpib, SERIAL_ONLY),
    toolkit::Dimmed(STOP_BITS, Gpib, SERIAL_ONLY),
    toolkit::Dimmed(GPIB_ADDRESS, Rs232, "The GPIB address is for GPIB: choose GPIB first"),
};

// Leaving: the rings first, then the two checked values, then the rest; a
// refused value keeps the panel open with the values before it stored.
// The panel keeps whole seconds.  True when the panel may close.
bool Accepted(const toolkit::Form& form) {
  if (!toolkit::ReadBack(form, {BAUD_RATE, PORT, PARITY, TEMPERATURE_UNIT, DATA_BITS, GPIB_ADDRESS, SAMPLE_RATE})) {
    return false;
  }
  commConfig.sampleRate = std::trunc(commConfig.sampleRate);
  return toolkit::ReadBack(form, {STOP_BITS, INTERNAL_RELAYS, EXTERNAL_RELAYS, CHART_SCALE, PARTIAL_OPTION});
}

// There is no way out but OK with every value valid.
const toolkit::Rule RULES[] = {
    toolkit::TakeChanged(INTERFACE),
    toolkit::Take(GPIB_ADDRESS),
    toolkit::Take(SAMPLE_RATE),
    toolkit::On(ACCEPT, [](const toolkit::Form& form) { return Accepted(form) ? toolkit::Leave() : toolkit::Refused(); }),
};

}  // namespace

int16_t CommunicationPanel() {
  const int16_t left = toolkit::RunScreen({.panel = PANEL, .bindings = BINDINGS, .dimming = DIMMING, .rules = RULES});
  return left == 0 ? 0 : -1;
}
