// qm.cfg on arbitrary bytes: loading must never crash, and whatever the file
// holds, the loaded configuration can index every table and ring it is used
// with and cannot stall the acquisition schedule.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/config.h"
#include "link/comm_config.h"

namespace {

bool In(int v, int low, int high) { return v >= low && v <= high; }

std::string directory;

void RemoveDirectory() {
  std::remove((directory + "/qm.cfg").c_str());
  std::remove((directory + "/qm.cfg.new").c_str());
  ::rmdir(directory.c_str());
}

// One file in a directory of its own, removed when the run ends.
const std::string& FilePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/qm-fuzz-config-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    directory = made;
    std::atexit(RemoveDirectory);
    return directory + "/qm.cfg";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = FilePath();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  CommConfig c;
  if (!qmconfig::LoadConfigFile(path, c)) std::abort();
  bool sound = In(c.interface, 0, 1) && In(c.baudIndex, 0, 5) && In(c.dataBits, 7, 8) && In(c.stopBits, 1, 2) &&
               In(c.parity, 0, 2) && In(c.port, 1, 4) && In(c.temperatureUnit, 0, 1) &&
               In(c.samplesPerFile, 60, 8000) && In(c.internalRelayOption, 0, 2) &&
               In(c.externalRelayOption, 0, 2) && In(c.scalingChannel, 0, 60) &&
               In(c.chartFullScale / CHART_SCALE_STEP, 0, CHART_SCALE_ITEMS - 1) && c.chartFullScale > 0 &&
               std::isfinite(c.sampleRate) && c.sampleRate >= 2.0 && c.sampleRate <= 36000.0;
  for (int16_t ch : c.graphedChannels) sound = sound && In(ch, 0, 60);
  if (!sound) std::abort();
  return 0;
}
