// qm-view on the terminal: panel 42 of VUVOR.UIR, a run of data files
// browsed on the panel toolkit.
//
// Contract
// - The panel shows the run's channels (at most eight, picked by number in
//   CHANNELS) as the traces of the chart, each scaled to its own range over
//   the readings shown or all to one common range (SCALE), over the span
//   the chart's keys choose (browse_view.h: Left/Right the cursor, PgUp/PgDn
//   scroll, Home/End the ends, + and - zoom); GO_TO takes a time ("HH:MM",
//   "HH:MM:SS", the first such moment from the run's start, or "MM-DD-YYYY
//   HH:MM:SS") and puts the cursor there; RUN picks another run of the
//   outcome.  Beside the chart: the common range's ends; under it the span
//   shown, the cursor's time and each shown channel's reading there (with
//   its range when each has its own).
// - A value the operator typed that cannot be taken is refused with the
//   toolkit's refusal (said in a message, the control shown as it was): a
//   channel list that is none, more than eight channels or one the run did
//   not record; a run number outside the list; a time that is none or lies
//   outside the run.
// - SAVE asks for a file name (the chooser forces ".svg") and writes the
//   chart shown (its channels from its first to its last moment, part 1's
//   SVG chart, one value axis) through a new file renamed over the name;
//   never over a file that was read, never to a .PRN name.  It says what it
//   wrote, or why not.
// - BrowseRuns opens the panel on the toolkit the caller opened and runs it
//   until EXIT (or Esc) or the toolkit ends: 0; -1 when the panel cannot be
//   opened ("Error in reading VUVOR.UIR" said) or there is no run to show.
//   Run is the same loop on a panel Open opened: 0.
// - BrowsePanel is the same panel in pieces, for a caller that gives it the
//   chart's keys itself (the benchmark): Open, then Key for each key.
// - Runs on the program's thread (the toolkit's, the format engine's);
//   nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "view/browse_view.h"
#include "view/run_reader.h"

namespace view {

namespace browsepanel {  // panel 42
inline constexpr int16_t PANEL = 42;
inline constexpr int16_t CHART = 0;
inline constexpr int16_t SUMMARY = 1;
inline constexpr int16_t RANGE_HIGH = 2;
inline constexpr int16_t RANGE_LOW = 3;
inline constexpr int16_t SPAN = 4;
inline constexpr int16_t CURSOR = 5;
inline constexpr int16_t FIRST_READING = 10;  // trace n's reading at the cursor: FIRST_READING + n - 1
inline constexpr int16_t CHANNELS = 20;
inline constexpr int16_t SCALE = 21;           // ring: 0 own ranges, 1 a common range
inline constexpr int16_t RUN = 22;
inline constexpr int16_t GO_TO = 23;
inline constexpr int16_t SAVE = 24;
inline constexpr int16_t EXIT = 25;
}  // namespace browsepanel

// What the panel shows first.
struct BrowseStart {
  size_t run = 0;                 // index into the outcome's runs
  std::vector<int16_t> channels;  // at most MAX_SHOWN of the run's; empty: its first ones
  bool span = false;              // from and to give the span shown first
  double from = 0, to = 0;
};

class BrowsePanel {
 public:
  BrowsePanel(const ReadOutcome& outcome, const BrowseStart& start);

  bool Open();
  int Run();
  void Key(int key);

  int16_t Handle() const { return panel_.Handle(); }
  const BrowseView& View() const { return *view_; }

 private:
  void ShowRun(size_t run, std::vector<int16_t> channels);
  void PlotSeries();
  void ShowView();
  void SetLabel(int16_t control, const std::string& text);
  toolkit::Outcome TakeChannels(const toolkit::Form& form);
  toolkit::Outcome TakeRun(const toolkit::Form& form);
  toolkit::Outcome TakeTime(const toolkit::Form& form);
  void Save();

  struct Trace {
    std::string name;
    bool own = false;
    double low = 0, high = 0;
    bool operator==(const Trace&) const = default;
  };

  const ReadOutcome& outcome_;
  BrowseStart start_;
  size_t run_ = 0;
  std::optional<BrowseView> view_;
  toolkit::ScopedPanel panel_;
  char channelsText_[48] = "";
  int16_t runNumber_ = 1;
  char goToText_[24] = "";
  std::map<int16_t, std::string> labels_;
  std::vector<std::optional<Trace>> traces_;
};

int BrowseRuns(const ReadOutcome& outcome, const BrowseStart& start);

}  // namespace view
