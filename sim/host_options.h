// recorder-sim's options: where the recorder listens (port, GPIB, baud,
// log) and what it is (channels, computation, settings, card, faults).  The
// same options start an emulated recorder inside a test process.
//
// Contract
// - ParseHostOptions takes the arguments after the program's name.  It gives
//   HOST_RUN with the options filled in, HOST_HELP for --help, HOST_VERSION
//   for --version, or HOST_BAD with error set to "... (see --help)".  It
//   reads no file.
// - LoadHostFiles loads the --settings and --card files (names relative to
//   the current directory) into a recorder and judges the --change lines
//   against it; false with error set to "cannot read FILE", "FILE: line N:
//   ..." or "--change: refused: LINE" when one cannot be read or is refused.
// - No I/O beyond reading those two files.
#pragma once

#include <string>
#include <vector>

#include "sim/recorder.h"

namespace sim {

struct HostOptions {
  int port = 2;                  // serves on COMn
  bool gpib = false;             // a '++' GPIB adapter in front, on GPIB0
  int gpibAddress = 1;           // the recorder's address on the bus
  long baud = -1;                // -1 when not given (see LineBaud)
  bool paceInput = false;        // the program's bytes are read at the line's rate too
  std::string logFile;
  std::string settingsFile;
  std::string cardFile;
  std::string dumpFile;          // the recorder's state is written here at the end
  bool holdValues = false;       // measured values keep their value at start
  // --tcp: listens on tcpHost:tcpPort (0 any free port) in place of a pty.
  bool tcp = false;
  std::string tcpHost = "127.0.0.1";
  int tcpPort = 0;
  RecorderConfig config;

  // The rate the output is paced to: --baud, else 9600 on RS-232 and 115200
  // (the adapter's line) with --gpib; 0 sends at once.
  long LineBaud() const { return baud >= 0 ? baud : gpib ? 115200 : 9600; }
  // The port the recorder stands for: the link file's name on a pty.
  std::string LinkName() const { return gpib ? "GPIB0" : "COM" + std::to_string(port); }
};

inline constexpr int HOST_RUN = 0;
inline constexpr int HOST_HELP = 1;
inline constexpr int HOST_BAD = 2;
inline constexpr int HOST_VERSION = 3;

// The usage line recorder-sim prints after a fault in its command line.
extern const char HOST_USAGE_LINE[];

// The --help text.
extern const char HOST_USAGE[];

int ParseHostOptions(const std::vector<std::string>& args, HostOptions& options, std::string& error);
bool LoadHostFiles(const HostOptions& options, Recorder& recorder, std::string& error);

}  // namespace sim
