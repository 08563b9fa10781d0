// qm-view's reader on the runs an operator brings back: 60 channels every
// 2 s, 1 hour (1800 lines, one file) and 10 hours (18000 lines, three files
// of 6000), written as live acquisition writes them (the engine's "%f,"
// values, CR LF), with a failed reading now and then.  Then the SVG chart of
// all 60 channels of the 10-hour run, and browsing it on the terminal: one
// key of the chart (a zoom, a scroll, a step of the cursor) with eight
// channels shown, from the key to the screen drawn in cells (the panel's
// work, the toolkit's and the terminal's drawing; not curses' output).
//
//   build/default/bin/bench_view
//
// Counters (per read or chart):
//   readings      readings read
//   file_MB       bytes of the data files
//   data_MB       bytes the runs' columns and times hold
//   peak_heap_MB  the most heap in use at once, above what was in use before
//   peak_per_data peak_heap_MB / data_MB (1.0: memory is the run's data)
//   keys          keys given (browsing)
// The goals: 10 hours read in well under a second, peak_per_data near 1;
// a key of the browsing answered within 100 ms.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/toolkit/terminal_ui.h"
#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "tests/support/silent_backend.h"
#include "view/browse_panel.h"
#include "view/run_reader.h"
#include "view/svg_chart.h"

// The heap in use, and the most of it since the last reset.
namespace {
std::atomic<size_t> heapInUse{0};
std::atomic<size_t> heapPeak{0};

void* Take(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const size_t now = heapInUse += malloc_usable_size(p);
  size_t peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void Give(void* p) {
  if (p == nullptr) return;
  heapInUse -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(size_t size) { return Take(size); }
void* operator new[](size_t size) { return Take(size); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }

namespace {

constexpr int CHANNELS = 60;
constexpr int PERIOD = 2;

// A directory of data files of `lines` readings, `files` files.
class RunFiles {
 public:
  RunFiles(int lines, int files) {
    path_ = (std::filesystem::temp_directory_path() / ("qm-view-bench-" + std::to_string(lines))).string();
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    const int perFile = lines / files;
    for (int f = 0; f < files; ++f) {
      const std::string name = path_ + "/1221" + std::to_string(2000 + f) + ".PRN";
      const int16_t handle = FileOpen(name, FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_TEXT);
      std::string text = "\"Date\",\"Time\",";
      for (int n = 1; n <= CHANNELS; ++n) text += std::to_string(n) + ",";
      text += "\n";
      for (int i = f * perFile; i < (f + 1) * perFile; ++i) {
        const int seconds = 20 * 3600 + i * PERIOD;
        const int day = 21 + seconds / 86400;
        char stamp[40];
        FormatToString(stamp, "%c12-%d-1993%c,%c%d[w2p0]:%d[w2p0]:%d[w2p0]%c,", 34, day, 34, 34,
                       seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, 34);
        text += stamp;
        for (int k = 0; k < CHANNELS; ++k) {
          char value[40];
          const double v = i % 997 == 5 ? static_cast<double>(view::FAILED_READING)
                                        : std::round((20 + 10 * std::sin(i / 300.0 + k)) * 1000) / 1000;
          FormatToString(value, "%f,", v);
          text += value;
        }
        text += "\n";
      }
      FileWrite(handle, text, static_cast<uint32_t>(text.size()));
      FileClose(handle);
      bytes_ += static_cast<double>(std::filesystem::file_size(name));
    }
  }
  ~RunFiles() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }
  double Bytes() const { return bytes_; }

 private:
  std::string path_;
  double bytes_ = 0;
};

constexpr double MB = 1024.0 * 1024.0;

void ReadRun(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const RunFiles files(lines, static_cast<int>(state.range(1)));
  const std::vector<std::string> paths = {files.Path()};
  size_t peak = 0, data = 0, readings = 0;
  for (auto _ : state) {
    const size_t before = heapInUse;
    heapPeak = before;
    {
      view::ReadOutcome outcome = view::ReadRuns(paths);
      if (outcome.runs.size() != 1) state.SkipWithError("the files did not read as one run");
      readings = outcome.runs.empty() ? 0 : outcome.runs[0].Readings();
      data = outcome.runs.empty() ? 0 : outcome.runs[0].DataBytes();
      benchmark::DoNotOptimize(outcome);
    }
    peak = std::max(peak, heapPeak.load() - before);
  }
  state.counters["readings"] = static_cast<double>(readings);
  state.counters["file_MB"] = files.Bytes() / MB;
  state.counters["data_MB"] = static_cast<double>(data) / MB;
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / MB;
  state.counters["peak_per_data"] = data > 0 ? static_cast<double>(peak) / static_cast<double>(data) : 0;
}

void ChartOfTenHours(benchmark::State& state) {
  const RunFiles files(18000, 3);
  const std::vector<std::string> paths = {files.Path()};
  const view::ReadOutcome outcome = view::ReadRuns(paths);
  view::ChartRequest request;
  request.runs = {&outcome.runs[0]};
  for (int16_t n = 1; n <= CHANNELS; ++n) request.channels.push_back(n);
  request.from = outcome.runs[0].times.front();
  request.to = outcome.runs[0].times.back();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string svg = view::SvgChart(request);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["svg_MB"] = static_cast<double>(bytes) / MB;
}

// The 10-hour run on the browsing panel, eight channels shown, and the
// screen as the terminal draws it.
class Browsing {
 public:
  Browsing() : files_(18000, 3), outcome_(view::ReadRuns(std::vector<std::string>{files_.Path()})) {
    ui_.Resize(24, 80);
    opened_ = !outcome_.runs.empty() && panel_.Open();
  }
  bool Opened() const { return opened_; }
  // One key, then the screen drawn.
  void Press(int key) {
    panel_.Key(key);
    const terminal::CellBuffer screen = ui_.Screen();
    benchmark::DoNotOptimize(screen.At(10, 40));
  }
  const view::BrowseView& View() const { return panel_.View(); }

 private:
  RunFiles files_;
  view::ReadOutcome outcome_;
  qmtest::SilentBackend backend_;
  view::BrowsePanel panel_{outcome_, view::BrowseStart{}};
  terminal::Ui ui_{toolkit::GetModel()};
  bool opened_ = false;
};

// Zooming in from the whole run to single readings and out again, a step a
// key: every depth, the whole run the dearest.
void BrowseZoom(benchmark::State& state) {
  Browsing browsing;
  if (!browsing.Opened()) state.SkipWithError("the panel did not open");
  int key = CHART_KEY_ZOOM_IN;
  size_t keys = 0;
  for (auto _ : state) {
    const double span = browsing.View().Span();
    browsing.Press(key);
    if (browsing.View().Span() == span) key = key == CHART_KEY_ZOOM_IN ? CHART_KEY_ZOOM_OUT : CHART_KEY_ZOOM_IN;
    ++keys;
  }
  state.counters["keys"] = static_cast<double>(keys);
}

// Scrolling: a page on or back at a span of range(0) readings (18000: the
// whole run, where a page has nowhere to go and the cursor steps instead).
void BrowseScroll(benchmark::State& state) {
  Browsing browsing;
  if (!browsing.Opened()) state.SkipWithError("the panel did not open");
  while (browsing.View().EndShown() - browsing.View().FirstShown() > static_cast<size_t>(state.range(0))) {
    browsing.Press(CHART_KEY_ZOOM_IN);
  }
  const bool whole = browsing.View().Span() >= browsing.View().WholeTo() - browsing.View().WholeFrom();
  int key = whole ? CHART_KEY_RIGHT : CHART_KEY_PAGE_RIGHT;
  size_t keys = 0;
  for (auto _ : state) {
    const double from = browsing.View().From();
    const size_t cursor = browsing.View().Cursor();
    browsing.Press(key);
    if (browsing.View().From() == from && browsing.View().Cursor() == cursor) {
      key = whole ? (key == CHART_KEY_RIGHT ? CHART_KEY_LEFT : CHART_KEY_RIGHT)
                  : (key == CHART_KEY_PAGE_RIGHT ? CHART_KEY_PAGE_LEFT : CHART_KEY_PAGE_RIGHT);
    }
    ++keys;
  }
  state.counters["keys"] = static_cast<double>(keys);
}

}  // namespace

BENCHMARK(BrowseZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BrowseScroll)->Arg(18000)->Arg(2250)->Arg(140)->ArgNames({"readings"})->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRun)->Args({1800, 1})->Args({18000, 3})->ArgNames({"lines", "files"})->Unit(benchmark::kMillisecond);
BENCHMARK(ChartOfTenHours)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
