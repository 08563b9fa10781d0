// The communication panel: fills panel 1 from commConfig, dims the controls
// the chosen interface does not use, checks the GPIB address and the sample
// rate as they are entered and again on leaving, and stores the rest on
// leaving.
#include "app/comm_panel.h"

#include <cmath>

#include "app/config.h"
#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"

using namespace commpanel;

namespace {

constexpr const char* RESOURCE_FILE = "VUVOR.UIR";
constexpr const char* ADDRESS_REFUSED = "Address must be between 0 and 15";
constexpr const char* RATE_REFUSED = "Sample rate must be between 2 and 36000";

constexpr int MIN_GPIB_ADDRESS = 0;
constexpr int MAX_GPIB_ADDRESS = 15;
constexpr double MIN_SAMPLE_RATE = 2.0;
constexpr double MAX_SAMPLE_RATE = 36000.0;

bool AddressValid(int address) { return address >= MIN_GPIB_ADDRESS && address <= MAX_GPIB_ADDRESS; }

// NaN is refused with the other values outside the range.
bool RateValid(double rate) { return rate >= MIN_SAMPLE_RATE && rate <= MAX_SAMPLE_RATE; }

// Stores a control's value (a ring's item value) in a field; a control that
// cannot be read leaves the field as it was.
void Store(int16_t panel, int16_t control, int16_t& field) {
  int16_t value = 0;
  if (ControlGet(panel, control, &value) == 0) field = value;
}

void Fill(int16_t panel) {
  const CommConfig& c = commConfig;
  ControlSet(panel, INTERFACE, static_cast<int>(c.interface));
  ControlSet(panel, GPIB_ADDRESS, static_cast<int>(c.gpibAddress));
  ControlSet(panel, PORT, c.port - 1);
  ControlSet(panel, BAUD_RATE, static_cast<int>(c.baudIndex));
  ControlSet(panel, DATA_BITS, c.dataBits - 7);
  ControlSet(panel, PARITY, static_cast<int>(c.parity));
  ControlSet(panel, STOP_BITS, c.stopBits - 1);
  ControlSet(panel, SAMPLE_RATE, c.sampleRate);
  ControlSet(panel, TEMPERATURE_UNIT, static_cast<int>(c.temperatureUnit));
  ControlSet(panel, INTERNAL_RELAYS, static_cast<int>(c.internalRelayOption));
  ControlSet(panel, EXTERNAL_RELAYS, static_cast<int>(c.externalRelayOption));
  ControlSet(panel, CHART_SCALE, c.chartFullScale / CHART_SCALE_STEP);
  ControlSet(panel, PARTIAL_OPTION, static_cast<int>(c.partialOption));
}

// The serial controls serve RS-232 only, the address GPIB only.
void DimByInterface(int16_t panel) {
  const int16_t serial = commConfig.interface == INTERFACE_GPIB ? 0 : 1;
  for (int16_t control : {PORT, BAUD_RATE, DATA_BITS, PARITY, STOP_BITS}) ControlEnable(panel, control, serial);
  ControlEnable(panel, GPIB_ADDRESS, serial ? 0 : 1);
}

// Reads the address; a valid one is stored.  A refused one is reported, and
// the control shows the stored address again.
bool TakeAddress(int16_t panel) {
  int address = 0;
  if (ControlGet(panel, GPIB_ADDRESS, &address) != 0) return false;
  if (!AddressValid(address)) {
    PopupMessage(ADDRESS_REFUSED);
    ControlFocus(GPIB_ADDRESS);
    ControlSet(panel, GPIB_ADDRESS, static_cast<int>(commConfig.gpibAddress));
    return false;
  }
  commConfig.gpibAddress = static_cast<int16_t>(address);
  return true;
}

// Reads the rate as typed; a refused one is reported as the address is.
bool ReadRate(int16_t panel, double& rate) {
  if (ControlGet(panel, SAMPLE_RATE, &rate) != 0) return false;
  if (!RateValid(rate)) {
    PopupMessage(RATE_REFUSED);
    ControlFocus(SAMPLE_RATE);
    ControlSet(panel, SAMPLE_RATE, commConfig.sampleRate);
    return false;
  }
  return true;
}

// Leaving: the rings first, then the two checked values, then the rest.
// True when the panel may close.
bool Leave(int16_t panel) {
  CommConfig& c = commConfig;
  Store(panel, BAUD_RATE, c.baudIndex);
  Store(panel, PORT, c.port);
  Store(panel, PARITY, c.parity);
  Store(panel, TEMPERATURE_UNIT, c.temperatureUnit);
  Store(panel, DATA_BITS, c.dataBits);
  if (!TakeAddress(panel)) return false;
  double rate = 0;
  if (!ReadRate(panel, rate)) return false;
  // The panel keeps whole seconds.
  c.sampleRate = std::trunc(rate);
  Store(panel, STOP_BITS, c.stopBits);
  Store(panel, INTERNAL_RELAYS, c.internalRelayOption);
  Store(panel, EXTERNAL_RELAYS, c.externalRelayOption);
  Store(panel, CHART_SCALE, c.chartFullScale);
  Store(panel, PARTIAL_OPTION, c.partialOption);
  return true;
}

}  // namespace

int16_t CommunicationPanel() {
  int16_t panel = PanelOpen(RESOURCE_FILE, PANEL);
  if (panel < 0) {
    PopupMessage("Error in reading VUVOR.UIR");
    return -1;
  }
  Fill(panel);
  DimByInterface(panel);
  PanelShow(panel);
  for (;;) {
    int16_t eventPanel = -1;
    int16_t control = -1;
    int16_t event = PanelWaitEvent(1, &eventPanel, &control);
    if (event < -1) {
      // The toolkit can give no more events: leave rather than wait forever.
      PanelHide(panel);
      PanelClose(panel);
      return -1;
    }
    if (eventPanel != panel) continue;
    switch (control) {
      case INTERFACE:
        Store(panel, INTERFACE, commConfig.interface);
        DimByInterface(panel);
        break;
      case GPIB_ADDRESS:
        TakeAddress(panel);
        break;
      case SAMPLE_RATE: {
        double rate = 0;
        if (ReadRate(panel, rate)) commConfig.sampleRate = rate;
        break;
      }
      case ACCEPT:
        if (Leave(panel)) {
          PanelHide(panel);
          PanelClose(panel);
          return 0;
        }
        break;
      default:
        break;
    }
  }
}
