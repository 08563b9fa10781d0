// The configuration file qm.cfg: loading it into commConfig at start-up and
// saving commConfig at Exit.
//
// Contract
// - qm.cfg lives in the current directory.  It is binary, 52 bytes, three
//   records without separators, written with FormatToFile and read with
//   ScanFromFile:
//     record 1 "%8d<..."  interface, baudIndex, dataBits, stopBits, parity,
//                         port, gpibAddress, temperatureUnit (16 bytes)
//     record 2 "%14d<..." graphedChannels[8], samplesPerFile, the two relay
//                         options, chartFullScale, partialOption,
//                         scalingChannel (28 bytes)
//     record 3 "%f<%f"    sampleRate, an IEEE double (8 bytes)
//   Integers are 16-bit little-endian two's complement.
// - LoadConfig: no file gives CommConfigDefaults().  Otherwise every field
//   starts at 0 and takes what the file holds, so a short file leaves the
//   fields it lacks at 0.  The file is outside input: a field that would
//   index a table or ring out of range, pick a transport other than RS-232
//   or GPIB, or stall the acquisition schedule takes its default (see
//   ConfigRepair).  Nothing is shown.
// - SaveConfig writes the three records to a new temporary file beside
//   qm.cfg (created by the program itself, so nothing that stood at any name
//   is written through), syncs it to disk and renames it over qm.cfg, so a
//   crash or a full disk never leaves a short or mixed qm.cfg.  The new
//   qm.cfg has the old one's permissions, or a new file's.  A file that
//   cannot be created, a failed or short write, a failed sync or rename, and
//   an existing qm.cfg that may not be written all give the popup "Cannot
//   save configuration to disk"; qm.cfg then keeps its old contents and no
//   temporary is left.
// - Both use the format engine's file calls, so neither may run inside
//   another engine call.
#pragma once

#include <cstdint>
#include <string>

#include "link/comm_config.h"

inline constexpr const char* CONFIG_FILE_NAME = "qm.cfg";
inline constexpr int32_t CONFIG_FILE_SIZE = 52;

// The chart-scale ring of the communication panel: item 0 holds 150, item i
// (from 1) holds 250 x i, so a full scale's ring index is chartFullScale /
// 250.  VUVOR.UIR holds the same items.
inline constexpr int16_t CHART_SCALE_ITEMS = 9;
inline constexpr int16_t CHART_SCALE_STEP = 250;

void LoadConfig();
void SaveConfig();

namespace qmconfig {

// The same two operations on a file of any name.  LoadConfigFile returns true when the file
// could be opened; SaveConfigFile returns true when the file was replaced,
// and shows the popup itself when it was not.
bool LoadConfigFile(const std::string& path, CommConfig& config);
bool SaveConfigFile(const std::string& path, const CommConfig& config);

// Gives every field that a loaded file may not hold its default: interface
// other than 0 or 1, baudIndex outside 0..5, dataBits other than 7 or 8,
// stopBits other than 1 or 2, parity outside 0..2, port outside 1..4,
// gpibAddress outside 0..15, partialOption other than 0 or 1,
// temperatureUnit other than 0 or 1, a graphed channel or the scaling
// channel outside 0..60, samplesPerFile outside 60..8000, a relay option
// outside 0..2, a chartFullScale that is not positive or past the last item
// of the chart-scale ring, and a sampleRate that is not a finite number of
// seconds from 2 to 36000.  Every other value, zeros included, is kept.
void ConfigRepair(CommConfig& config);

}  // namespace qmconfig
