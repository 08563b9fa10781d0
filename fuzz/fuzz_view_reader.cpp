// qm-view's reader on any bytes, cut into two .PRN files of one directory
// (the first byte says where): reading must never crash, whatever it finds
// must be a sound run (every column as long as the times, the times in
// order within a run, the channels 1 to 60 rising), and the chart of every
// run and channel over their whole span must draw.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "view/run_reader.h"
#include "view/svg_chart.h"
#include "view/thinning.h"

namespace {

std::string directory;

void RemoveDirectory() {
  std::remove((directory + "/A.PRN").c_str());
  std::remove((directory + "/B.PRN").c_str());
  ::rmdir(directory.c_str());
}

const std::string& Directory() {
  static const std::string path = [] {
    char pattern[] = "/tmp/qm-fuzz-view-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    directory = made;
    std::atexit(RemoveDirectory);
    return directory;
  }();
  return path;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t cut = 1 + (size - 1) * data[0] / 256;
  const std::string& dir = Directory();
  Write(dir + "/A.PRN", data + 1, cut - 1);
  Write(dir + "/B.PRN", data + cut, size - cut);

  const view::ReadOutcome outcome = view::ReadRuns(std::vector<std::string>{dir});
  view::ChartRequest request;
  std::vector<bool> recorded(view::VIEW_CHANNELS + 1, false);
  for (const view::DataRun& run : outcome.runs) {
    if (run.times.empty() || run.columns.size() != run.channels.size()) std::abort();
    for (size_t i = 1; i < run.times.size(); ++i) {
      if (run.times[i] < run.times[i - 1]) std::abort();
    }
    for (size_t k = 0; k < run.channels.size(); ++k) {
      if (run.channels[k] < 1 || run.channels[k] > view::VIEW_CHANNELS) std::abort();
      if (k > 0 && run.channels[k] <= run.channels[k - 1]) std::abort();
      if (run.columns[k].size() != run.times.size()) std::abort();
      for (float v : run.columns[k]) {
        if (std::isinf(v) || v == view::FAILED_READING) std::abort();
      }
      recorded[static_cast<size_t>(run.channels[k])] = true;
    }
    if (request.runs.empty() || run.times.front() < request.from) request.from = run.times.front();
    if (request.runs.empty() || run.times.back() > request.to) request.to = run.times.back();
    request.runs.push_back(&run);
  }
  for (int16_t n = 1; n <= view::VIEW_CHANNELS; ++n) {
    if (recorded[static_cast<size_t>(n)]) request.channels.push_back(n);
  }
  if (!request.runs.empty() && !request.channels.empty()) {
    if (request.to <= request.from) request.to = request.from + 1;
    const std::string svg = view::SvgChart(request);
    if (svg.rfind("</svg>\n") != svg.size() - 7) std::abort();
  }
  return 0;
}
