// The settings road against recorder-sim at 9600 baud, paced both ways
// (--pace-input: the program's bytes reach the recorder at the baud rate,
// as on a real line): a full download of a 30-channel recorder with
// computation channels (DownloadSettings), sending the setting file saved
// from it back (SendSettingFile), and comparing that file with the recorder
// (CompareSettingFile), each timed against the wire time of
// the bytes that crossed the line (10 bits a byte at 9600 baud).  The bytes are counted from the recorder's log: every
// command with its line end, 3 bytes per status request, 2 per trigger; the
// recorder sent 5 bytes per status reply and, for the download, its two
// listings with their line ends.
//
// Counters:
//   wire_ratio   wall time / wire time of every byte exchanged (goal at most
//                1.05: the program adds little to the line itself)
//   reply_ratio  wall time / wire time of the bytes the recorder sent
//   bytes        bytes exchanged in one run
//   download_ratio  (the comparison) its wall time / that of a download
//                into a model in the same run (goal at most 1.0 plus a
//                little: the comparison is one download)
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/toolkit/backend.h"
#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "settings/compare_panel.h"
#include "settings/download.h"
#include "settings/model.h"
#include "settings/setting_file.h"
#include "sim/recorder.h"
#include "bench/wire_time.h"
#include "tests/support/recorder_sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

using qmbench::STATUS_REPLY;
using qmbench::STATUS_REQUEST;
constexpr size_t TRIGGER = 2;         // ESC 'T'

// An operator who picks the given file and presses every button at once.
class Operator : public toolkit::Backend {
 public:
  int16_t Open() override { return 0; }
  void Close() override {}
  toolkit::Event WaitEvent(int16_t, bool) override {
    toolkit::Panel* top = toolkit::GetModel().Active();
    return {top ? top->handle : int16_t{-1}, 0};
  }
  void Message(const std::string& text) override { messages.push_back(text); }
  bool Confirm(const std::string&) override { return true; }
  int16_t ChooseFile(const std::string&, const std::string&, const std::string&, bool, bool,
                     std::string& path) override {
    path = file;
    return CHOOSE_EXISTING_FILE;
  }
  double Seconds() override { return toolkit::RealSeconds(); }
  void Sleep(double seconds) override { toolkit::RealSleep(seconds); }
  void Today(int& y, int& m, int& d) override { toolkit::RealToday(y, m, d); }

  std::string file;
  std::vector<std::string> messages;
};

// recorder-sim with 30 channels and computation channels at 9600 baud in a
// fresh directory, the program's settings model and toolkit ready.
class Bench {
 public:
  explicit Bench(benchmark::State& state) {
    if (!sim_.Start(dir_.Path(), {"--channels", "30", "--computation", "--baud", "9600", "--pace-input", "--log", "log.txt"})) {
      state.SkipWithError(sim_.Error().c_str());
      return;
    }
    if (AllocateSettingsModel() != 0) {
      state.SkipWithError("no settings model");
      return;
    }
    commConfig = CommConfigDefaults();
    toolkit::ToolkitInstallBackend(&operator_);
    ToolkitOpen();
    ok_ = true;
  }
  ~Bench() {
    LinkClose();
    ToolkitClose();
    toolkit::ToolkitReset();
    toolkit::ToolkitInstallBackend(nullptr);
    sim_.Stop();
  }
  bool Ok() const { return ok_; }
  Operator& Op() { return operator_; }
  const qmtest::WorkDir& Dir() const { return dir_; }

  // Bytes the program sent and the status replies it got, from the log
  // lines after the first `skip` ones.
  void Count(size_t skip, size_t& sent, size_t& received) const {
    const std::vector<std::string> log = sim_.LogLines();
    sent = received = 0;
    for (size_t i = skip; i < log.size(); ++i) {
      if (log[i] == "STATUS") {
        sent += STATUS_REQUEST;
        received += STATUS_REPLY;
      } else if (log[i] == "TRIGGER") {
        sent += TRIGGER;
      } else {
        sent += log[i].size() + 2;
      }
    }
  }
  size_t LogSize() const { return sim_.LogLines().size(); }

 private:
  qmtest::WorkDir dir_{"qm-settings-bench"};
  qmtest::RecorderSimProcess sim_;
  Operator operator_;
  bool ok_ = false;
};

size_t ListingBytes() {
  sim::RecorderConfig config;
  config.channels = 30;
  config.computation = true;
  sim::Recorder recorder(config);
  size_t bytes = 0;
  for (auto range : {std::pair{31, 60}, std::pair{1, 30}}) {
    for (const std::string& line : recorder.Listing(range.first, range.second)) bytes += line.size() + 2;
    bytes += 4;  // "EN" CR LF
  }
  return bytes;
}

void FullDownload(benchmark::State& state) {
  Bench bench(state);
  if (!bench.Ok()) return;
  double seconds = 0;
  size_t sent = 0, received = 0;
  for (auto _ : state) {
    const size_t before = bench.LogSize();
    const auto start = std::chrono::steady_clock::now();
    const int16_t r = DownloadSettings();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r != 0 || generalSettings.channelCount != 30 || generalSettings.computationPresent != 1) {
      state.SkipWithError("the download failed");
      return;
    }
    bench.Count(before, sent, received);
    received += ListingBytes();
  }
  qmbench::ReportWireRatios(state, seconds, sent, received);
}

void SendSavedFile(benchmark::State& state) {
  Bench bench(state);
  if (!bench.Ok()) return;
  bench.Op().file = bench.Dir().File("SAVED.RNG");
  SaveRecorderSettings();
  if (!bench.Op().messages.empty() || bench.Dir().Read("SAVED.RNG").empty()) {
    state.SkipWithError("the recorder's settings could not be saved");
    return;
  }
  commConfig.partialOption = 1;  // every line of the file goes
  double seconds = 0;
  size_t sent = 0, received = 0;
  for (auto _ : state) {
    if (RecorderConnect() != 0) {
      state.SkipWithError("the link does not open");
      return;
    }
    const size_t before = bench.LogSize();
    const auto start = std::chrono::steady_clock::now();
    SendSettingFile();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    LinkClose();
    if (!bench.Op().messages.empty()) {
      state.SkipWithError(bench.Op().messages.front().c_str());
      return;
    }
    bench.Count(before, sent, received);
  }
  qmbench::ReportWireRatios(state, seconds, sent, received);
}

// A setting file saved from the recorder compared with it (the settings
// menu's choice, its panels pressed at once), against a download into a
// model of its own in the same run: the comparison is one download and
// what it does besides costs next to nothing.
void CompareSavedFile(benchmark::State& state) {
  Bench bench(state);
  if (!bench.Ok()) return;
  bench.Op().file = bench.Dir().File("SAVED.RNG");
  SaveRecorderSettings();
  settings::ModelStorage model;
  if (!bench.Op().messages.empty() || bench.Dir().Read("SAVED.RNG").empty() || !model.Ok()) {
    state.SkipWithError("the recorder's settings could not be saved");
    return;
  }
  double seconds = 0, downloadSeconds = 0;
  size_t sent = 0, received = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (DownloadSettings(model.Model()) != 0) {
      state.SkipWithError("the download failed");
      return;
    }
    downloadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t before = bench.LogSize();
    start = std::chrono::steady_clock::now();
    settings::CompareSettingFile();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!bench.Op().messages.empty()) {
      state.SkipWithError(bench.Op().messages.front().c_str());
      return;
    }
    bench.Count(before, sent, received);
    received += ListingBytes();
  }
  qmbench::ReportWireRatios(state, seconds, sent, received);
  state.counters["download_ratio"] = seconds / downloadSeconds;
}

BENCHMARK(FullDownload)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SendSavedFile)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompareSavedFile)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
