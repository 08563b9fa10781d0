// Loading and saving qm.cfg.  The record formats give the file its layout;
// the engine copies the values' bytes unchanged.
#include "app/config.h"

#include <cmath>

#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"

namespace qmconfig {

namespace {

constexpr const char* SAVE_FAILED = "Cannot save configuration to disk";

// Values the three records must report when every value went through.
constexpr int16_t RECORD_1_ITEMS = 8;
constexpr int16_t RECORD_2_ITEMS = 6;
constexpr int16_t RECORD_3_ITEMS = 1;

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

template <class T>
void KeepOrDefault(T& field, bool valid, T fallback) {
  if (!valid) field = fallback;
}

// True when the three records went into the file whole.
bool WriteRecords(int16_t handle, const CommConfig& c) {
  const int16_t relays[2] = {c.internalRelayOption, c.externalRelayOption};
  if (FormatToFile(handle, "%8d<%d%d%d%d%d%d%d%d", c.interface, c.baudIndex, c.dataBits, c.stopBits, c.parity,
                   c.port, c.gpibAddress, c.temperatureUnit) != RECORD_1_ITEMS) {
    return false;
  }
  if (FormatToFile(handle, "%14d<%8d%d%2d%d%d%d", c.graphedChannels, c.samplesPerFile, relays, c.chartFullScale,
                   c.partialOption, c.scalingChannel) != RECORD_2_ITEMS) {
    return false;
  }
  return FormatToFile(handle, "%f<%f", c.sampleRate) == RECORD_3_ITEMS;
}

}  // namespace

void ConfigRepair(CommConfig& c) {
  const CommConfig d = CommConfigDefaults();
  KeepOrDefault(c.interface, c.interface == INTERFACE_RS232 || c.interface == INTERFACE_GPIB, d.interface);
  KeepOrDefault(c.baudIndex, InRange(c.baudIndex, 0, static_cast<int>(BAUD_RATES.size()) - 1), d.baudIndex);
  KeepOrDefault(c.dataBits, InRange(c.dataBits, 7, 8), d.dataBits);
  KeepOrDefault(c.stopBits, InRange(c.stopBits, 1, 2), d.stopBits);
  KeepOrDefault(c.parity, InRange(c.parity, 0, 2), d.parity);
  KeepOrDefault(c.port, InRange(c.port, 1, static_cast<int>(SERIAL_PORT_ADDRESSES.size())), d.port);
  // An address outside the range would be refused on the panel's OK even
  // with RS-232 chosen, where its field is dimmed.
  KeepOrDefault(c.gpibAddress, InRange(c.gpibAddress, GPIB_ADDRESS_MIN, GPIB_ADDRESS_MAX), d.gpibAddress);
  KeepOrDefault(c.temperatureUnit, InRange(c.temperatureUnit, 0, 1), d.temperatureUnit);
  for (size_t i = 0; i < c.graphedChannels.size(); ++i) {
    KeepOrDefault(c.graphedChannels[i], InRange(c.graphedChannels[i], 0, 60), d.graphedChannels[i]);
  }
  KeepOrDefault(c.samplesPerFile, InRange(c.samplesPerFile, SAMPLES_PER_FILE_MIN, SAMPLES_PER_FILE_MAX), d.samplesPerFile);
  KeepOrDefault(c.internalRelayOption, InRange(c.internalRelayOption, 0, 2), d.internalRelayOption);
  KeepOrDefault(c.externalRelayOption, InRange(c.externalRelayOption, 0, 2), d.externalRelayOption);
  // A full scale of 0 (a short file) would leave the chart no height and
  // refuse every recording zone; the panel's ring shows it as its first
  // item, the default, and the chart takes that too.
  KeepOrDefault(c.chartFullScale, InRange(c.chartFullScale, 1, CHART_SCALE_ITEMS * CHART_SCALE_STEP - 1),
                d.chartFullScale);
  KeepOrDefault(c.scalingChannel, InRange(c.scalingChannel, 0, 60), d.scalingChannel);
  KeepOrDefault(c.partialOption, InRange(c.partialOption, 0, 1), d.partialOption);
  KeepOrDefault(c.sampleRate,
                std::isfinite(c.sampleRate) && c.sampleRate >= SAMPLE_RATE_MIN && c.sampleRate <= SAMPLE_RATE_MAX,
                d.sampleRate);
}

bool LoadConfigFile(const std::string& path, CommConfig& config) {
  int16_t handle = FileOpen(path, FILE_ACCESS_READ, FILE_ACTION_TRUNCATE, FILE_MODE_BINARY);
  if (handle < 0) {
    config = CommConfigDefaults();
    return false;
  }
  // Every field is zero before the load, so the fields a short file lacks
  // stay 0.  The reads' results are not needed: what a read did not reach
  // keeps its 0.
  CommConfig c{};
  int16_t relays[2] = {0, 0};
  ScanFromFile(handle, "%8d>%d%d%d%d%d%d%d%d", &c.interface, &c.baudIndex, &c.dataBits, &c.stopBits, &c.parity,
               &c.port, &c.gpibAddress, &c.temperatureUnit);
  ScanFromFile(handle, "%14d>%8d%d%2d%d%d%d", c.graphedChannels, &c.samplesPerFile, relays, &c.chartFullScale,
               &c.partialOption, &c.scalingChannel);
  ScanFromFile(handle, "%f>%f", &c.sampleRate);
  FileClose(handle);
  c.internalRelayOption = relays[0];
  c.externalRelayOption = relays[1];
  ConfigRepair(c);
  config = c;
  return true;
}

bool SaveConfigFile(const std::string& path, const CommConfig& config) {
  // A new file beside qm.cfg, renamed over it once it is whole on the disk.
  // A link named qm.cfg is replaced, never written through; an existing
  // qm.cfg that may not be written is kept as the operator left it.
  const int16_t handle = FileOpenReplacement(path, FILE_REPLACE_NAME, FILE_MODE_BINARY);
  if (handle < 0) {
    PopupMessage(SAVE_FAILED);
    return false;
  }
  if (!WriteRecords(handle, config)) {
    FileClose(handle);
    PopupMessage(SAVE_FAILED);
    return false;
  }
  if (FileCommit(handle) != 0) {
    PopupMessage(SAVE_FAILED);
    return false;
  }
  return true;
}

}  // namespace qmconfig

void LoadConfig() { qmconfig::LoadConfigFile(CONFIG_FILE_NAME, commConfig); }

void SaveConfig() { qmconfig::SaveConfigFile(CONFIG_FILE_NAME, commConfig); }
