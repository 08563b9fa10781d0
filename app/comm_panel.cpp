// The communication panel: fills panel 1 from commConfig, dims the controls
// the chosen interface does not use, checks the GPIB address and the sample
// rate as they are entered and again on leaving, and stores the rest on
// leaving.
#include "app/comm_panel.h"

#include <cmath>

#include "app/config.h"
#include "app/program_reset.h"
#include "app/toolkit/form.h"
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

// The serial controls serve RS-232 only, the address GPIB only.
void DimByInterface(int16_t panel) {
  const int16_t serial = commConfig.interface == INTERFACE_GPIB ? 0 : 1;
  for (int16_t control : {PORT, BAUD_RATE, DATA_BITS, PARITY, STOP_BITS}) ControlEnable(panel, control, serial);
  ControlEnable(panel, GPIB_ADDRESS, serial ? 0 : 1);
}

// Leaving: the rings first, then the two checked values, then the rest; a
// refused value keeps the panel open with the values before it stored.
// The panel keeps whole seconds.  True when the panel may close.
bool Leave(const toolkit::Form& form) {
  if (!toolkit::ReadBack(form, {BAUD_RATE, PORT, PARITY, TEMPERATURE_UNIT, DATA_BITS, GPIB_ADDRESS, SAMPLE_RATE})) {
    return false;
  }
  commConfig.sampleRate = std::trunc(commConfig.sampleRate);
  return toolkit::ReadBack(form, {STOP_BITS, INTERNAL_RELAYS, EXTERNAL_RELAYS, CHART_SCALE, PARTIAL_OPTION});
}

}  // namespace

int16_t CommunicationPanel() {
  RegisterProgramReset();
  toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, PANEL, RESOURCE_READ_ERROR);
  if (!panel) return -1;
  const toolkit::Form form{panel.Handle(), BINDINGS};
  toolkit::Fill(form);
  DimByInterface(panel.Handle());
  panel.Show();
  for (;;) {
    int16_t eventPanel = -1;
    int16_t control = -1;
    // A failed wait: the toolkit can give no more events, so leave rather
    // than wait forever.
    if (PanelWaitEvent(1, &eventPanel, &control) < -1) return -1;
    if (eventPanel != panel.Handle()) continue;
    switch (control) {
      case INTERFACE:
        toolkit::ReadBack(form, {INTERFACE});
        DimByInterface(panel.Handle());
        break;
      case GPIB_ADDRESS:
      case SAMPLE_RATE:
        toolkit::ReadBack(form, {control});
        break;
      case ACCEPT:
        if (Leave(form)) return 0;
        break;
      default:
        break;
    }
  }
}
