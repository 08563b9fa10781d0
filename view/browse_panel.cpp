/*
 * Shows recorded runs on a chart panel where the user moves, zooms, picks channels, a run or a
 * time, and saves the chart as SVG. BrowseRuns opens the panel and then runs its rules; each rule
 * reads a control, changes the shared view_ and has ShowView bring the panel into line with it.
 * view_ is made in ShowRun, so Open must have succeeded before Run. PlotSeries hands the readings
 * to the chart and is needed only when the run or the channels change. Typed input is checked in
 * full before the view is touched.
 */
#include "view/browse_panel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "app/toolkit/runner.h"
#include "fmt/file_layer.h"
#include "app/toolkit/toolkit.h"
#include "view/chart_path.h"
#include "view/svg_chart.h"
#include "view/view_options.h"
#include "view/view_text.h"

namespace view {
namespace {

using namespace browsepanel;

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();
constexpr size_t TRACES = MAX_SHOWN;  // the chart's traces in VUVOR.UIR
constexpr size_t RANGE_LABEL_WIDTH = 9;
constexpr size_t PATH_CAPACITY = 4096;

constexpr const char* CHANNELS_REFUSED = "Type channels as 1,2,5 or 1-8,31 (1 to 60)";
// The number in the text has to be kept in step with MAX_SHOWN, which TakeChannels checks against.
constexpr const char* TOO_MANY_CHANNELS = "At most 8 channels at once";
constexpr const char* TIME_REFUSED = "Type a time as HH:MM, HH:MM:SS or MM-DD-YYYY HH:MM:SS";

// A reading as short as it reads back: 25.5, -3.25, 0; "failed" for a
// reading that failed.
std::string ReadingText(float value) {
  if (std::isnan(value)) return "failed";
  int decimals = 0;
  // Tries 0 to 5 decimals and takes the first that gives the same float: 25.5 fails with none, as
  // 26, and passes with 1. Comparing as float matters, since 25.3f widened to double is not
  // exactly 25.3. Without a match six decimals are shown.
  for (; decimals < 6; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    if (static_cast<float>(std::round(static_cast<double>(value) * scale) / scale) == value) break;
  }
  return Text("%f[p*]", decimals, static_cast<double>(value));
}

// An end of a range with the decimals of its steps; no "-0".
std::string RangeText(double value, const ValueAxis& axis) {
  // Computing an axis end can leave a tiny rest such as -1e-17 where zero is meant, so anything
  // below a millionth of a step is shown as 0.
  const double shown = std::fabs(value) < axis.step * 1e-6 ? 0.0 : value;
  return Text("%f[p*]", axis.decimals, shown);
}

// "1 h 30 min", "2 min 5 s", "40 s".
std::string DurationText(double seconds) {
  // Capped at 2e9 before rounding, so that the result fits in 32 bits. From an hour up the seconds
  // are dropped: 3725 s gives 1 h 2 min.
  const auto s = static_cast<int32_t>(std::lround(std::min(seconds, 2e9)));
  if (s >= 3600) return s / 60 % 60 ? Text("%d[b4] h %d[b4] min", s / 3600, s / 60 % 60) : Text("%d[b4] h", s / 3600);
  if (s >= 60) return s % 60 ? Text("%d[b4] min %d[b4] s", s / 60, s % 60) : Text("%d[b4] min", s / 60);
  return Text("%d[b4] s", s);
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Stamp(double seconds) { return StampText(static_cast<int64_t>(std::llround(seconds))); }

}  // namespace

BrowsePanel::BrowsePanel(const ReadOutcome& outcome, const BrowseStart& start)
    : outcome_(outcome), start_(start), traces_(TRACES) {}

bool BrowsePanel::Open() {
  if (outcome_.runs.empty()) return false;
  panel_ = toolkit::OpenOrSay(RESOURCE_FILE, PANEL, RESOURCE_READ_ERROR);
  if (!panel_) return false;
  if (outcome_.runs.size() < 2) ControlEnable(Handle(), RUN, 0, "There is one run");
  // The start's run counts from 0 and is held to the last one; the check for no runs above keeps
  // size() - 1 from wrapping. ShowRun also makes view_, so it must come before ShowSpan.
  ShowRun(std::min(start_.run, outcome_.runs.size() - 1), start_.channels);
  if (start_.span) {
    view_->ShowSpan(start_.from, start_.to);
    ShowView();
  }
  panel_.Show();
  ControlFocus(CHART);
  return true;
}

int BrowsePanel::Run() {
  const toolkit::Binding bindings[] = {
      toolkit::Bind(CHANNELS, channelsText_),
      toolkit::Bind(RUN, runNumber_),
      toolkit::Bind(GO_TO, goToText_),
  };
  const toolkit::Rule rules[] = {
      toolkit::On(CHART, [&] {
        int key = 0;
        ControlGet(Handle(), CHART, &key);
        Key(key);
      }),
      toolkit::On(CHANNELS, [&](const toolkit::Form& form) { return TakeChannels(form); }),
      toolkit::On(SCALE, [&] {
        int16_t common = 0;
        ControlGet(Handle(), SCALE, &common);
        view_->SetCommon(common != 0);
        ShowView();
      }),
      toolkit::On(RUN, [&](const toolkit::Form& form) { return TakeRun(form); }),
      toolkit::On(GO_TO, [&](const toolkit::Form& form) { return TakeTime(form); }),
      toolkit::On(SAVE, [&] { Save(); }),
      toolkit::On(EXIT, toolkit::Leave()),
  };
  toolkit::RunScreen({.panel = PANEL, .fill = false, .bindings = bindings, .rules = rules}, Handle());
  return 0;
}

void BrowsePanel::Key(int key) {
  static constexpr struct {
    int key;
    Move move;
  } MOVES[] = {
      {CHART_KEY_LEFT, Move::StepBack},     {CHART_KEY_RIGHT, Move::StepOn}, {CHART_KEY_PAGE_LEFT, Move::PageBack},
      {CHART_KEY_PAGE_RIGHT, Move::PageOn}, {CHART_KEY_FIRST, Move::First}, {CHART_KEY_LAST, Move::Last},
      {CHART_KEY_ZOOM_IN, Move::ZoomIn},    {CHART_KEY_ZOOM_OUT, Move::ZoomOut},
  };
  for (const auto& m : MOVES) {
    if (m.key != key) continue;
    view_->Apply(m.move);
    ShowView();
  }
}

// A run on the chart, with those of the channels it recorded (its first
// ones when none of them).
void BrowsePanel::ShowRun(size_t run, std::vector<int16_t> channels) {
  const DataRun& data = outcome_.runs[run];
  const bool common = view_ && view_->Common();
  run_ = run;
  runNumber_ = static_cast<int16_t>(std::min<size_t>(run + 1, INT16_MAX));
  // This destroys the view shown before. Its scale was read above, and channels is taken by value
  // because TakeRun passes the old view's own list.
  view_.emplace(data);
  // Going from channels 1,2 to a run of 1,3 keeps 1. With none left SetChannels is not called, and
  // the new view keeps the channels it starts with.
  std::erase_if(channels, [&](int16_t channel) { return data.Column(channel) < 0; });
  if (!channels.empty()) view_->SetChannels(channels);
  view_->SetCommon(common);
  CopyString(channelsText_, 0, ChannelListText(view_->Channels()), 0, sizeof channelsText_ - 1);
  ControlSet(Handle(), CHANNELS, channelsText_);
  ControlSet(Handle(), RUN, static_cast<int>(runNumber_));
  goToText_[0] = '\0';  // a time of the run shown before
  ControlSet(Handle(), GO_TO, goToText_);
  std::string summary = Text("Run %d[b4] of %d[b4]: ", static_cast<int32_t>(run + 1),
                             static_cast<int32_t>(outcome_.runs.size())) +
                        StampText(data.times.front()) + " to " + StampText(data.times.back()) +
                        Text(" (%d[b4] reading", static_cast<int32_t>(data.Readings()));
  if (data.Readings() != 1) summary += 's';
  if (data.period > 0) summary += Text(", %d[b4] s", data.period);
  SetLabel(SUMMARY, summary + ")");
  PlotSeries();
  ShowView();
}

// The shown channels' readings as the chart's series; traces without a
// channel have none.
void BrowsePanel::PlotSeries() {
  const DataRun& run = view_->Run();
  const std::vector<int16_t>& channels = view_->Channels();
  std::vector<double> x(run.Readings());
  // Laid out reading by reading with a cell for each trace: trace n of reading i is at i * TRACES
  // + n, so with 8 traces, trace 1 of reading 2 is cell 17. Cells start as NaN, so traces without
  // a channel stay empty.
  std::vector<double> values(run.Readings() * TRACES, NO_VALUE);
  for (size_t i = 0; i < run.Readings(); ++i) x[i] = static_cast<double>(run.times[i]);
  for (size_t n = 0; n < channels.size(); ++n) {
    // Column must not give -1 here, as the cast would turn it into a huge index. ShowRun and
    // TakeChannels pass only recorded channels to the view.
    const std::vector<float>& column = run.columns[static_cast<size_t>(run.Column(channels[n]))];
    for (size_t i = 0; i < column.size(); ++i) values[i * TRACES + n] = static_cast<double>(column[i]);
  }
  ChartPlotSeries(Handle(), CHART, x, values);
}

// Puts the state of view_ on the panel, so whatever changes the view must call this afterwards. It
// does not send the readings; a change of run or channels needs PlotSeries too.
void BrowsePanel::ShowView() {
  const BrowseView& view = *view_;
  const std::vector<int16_t>& channels = view.Channels();
  const std::vector<ValueAxis> ranges = view.Ranges();
  const ValueAxis common = ranges.empty() ? ValueAxis{} : ranges.front();
  GraphSetRange(Handle(), CHART, 0, view.From(), view.To(), 0, common.low, common.high);
  for (size_t n = 0; n < TRACES; ++n) {
    Trace trace;
    if (n < channels.size()) {
      trace.name = Text("%d", channels[n]);
      trace.own = !view.Common();
      // On the common scale low and high keep their defaults, so a new common range does not make
      // the traces differ from traces_, which holds what the chart was last sent.
      if (trace.own) {
        trace.low = ranges[n].low;
        trace.high = ranges[n].high;
      }
    }
    if (traces_[n] == trace) continue;
    traces_[n] = trace;
    ChartSetTrace(Handle(), CHART, static_cast<int16_t>(n), trace.name.c_str(), trace.own ? 0 : -1, trace.low,
                  trace.high);
  }
  const double cursor = static_cast<double>(view.CursorTime());
  ChartSetCursor(Handle(), CHART, cursor);

  // When the channels have ranges of their own, no single range fits the axis, so these two labels
  // are blank and the ranges stand beside the readings below.
  SetLabel(RANGE_HIGH, view.Common() ? RightAligned(RangeText(common.high, common), RANGE_LABEL_WIDTH) : "");
  SetLabel(RANGE_LOW, view.Common() ? RightAligned(RangeText(common.low, common), RANGE_LABEL_WIDTH) : "");
  SetLabel(SPAN, "Shown " + Stamp(view.From()) + " to " + Stamp(view.To()) + " (" + DurationText(view.Span()) + ")");
  SetLabel(CURSOR, "Cursor " + StampText(view.CursorTime()) +
                       Text(", reading %d[b4] of %d[b4]", static_cast<int32_t>(view.Cursor() + 1),
                            static_cast<int32_t>(view.Run().Readings())));
  for (size_t n = 0; n < TRACES; ++n) {
    std::string text;
    if (n < channels.size()) {
      const DataRun& run = view.Run();
      const float value = run.columns[static_cast<size_t>(run.Column(channels[n]))][view.Cursor()];
      text = RightAligned(Text("%d", channels[n]), 2) + ": " + ReadingText(value);
      if (!view.Common()) {
        text += "  (" + RangeText(ranges[n].low, ranges[n]) + " .. " + RangeText(ranges[n].high, ranges[n]) + ")";
      }
    }
    SetLabel(static_cast<int16_t>(FIRST_READING + static_cast<int16_t>(n)), text);
  }
}

// A label is set only when its text changes, so a move shows only what it
// changed.
void BrowsePanel::SetLabel(int16_t control, const std::string& text) {
  // This holds only while labels are written through here: a direct ControlSet would leave an old
  // text in labels_, and a later change back to that text would be skipped.
  auto at = labels_.find(control);
  if (at != labels_.end() && at->second == text) return;
  labels_[control] = text;
  ControlSet(Handle(), control, text.c_str());
}

// The view changes only after all checks have passed, so a refused list leaves the chart as it
// was. On success the field is rewritten with the list in the program's own form.
toolkit::Outcome BrowsePanel::TakeChannels(const toolkit::Form& form) {
  char typed[64] = "";
  ControlGet(Handle(), CHANNELS, typed);
  std::vector<int16_t> channels;
  if (ParseChannelList(typed, channels) != 0) return toolkit::Refused(form, CHANNELS, CHANNELS_REFUSED);
  if (channels.size() > MAX_SHOWN) return toolkit::Refused(form, CHANNELS, TOO_MANY_CHANNELS);
  const DataRun& run = view_->Run();
  for (int16_t channel : channels) {
    if (run.Column(channel) >= 0) continue;
    const std::string why = Text("Channel %d was not recorded in run %d[b4] (its channels are ", channel,
                                 static_cast<int32_t>(run_ + 1)) +
                            ChannelListText(run.channels) + ")";
    return toolkit::Refused(form, CHANNELS, why.c_str());
  }
  view_->SetChannels(channels);
  CopyString(channelsText_, 0, ChannelListText(channels), 0, sizeof channelsText_ - 1);
  ControlSet(Handle(), CHANNELS, channelsText_);
  PlotSeries();
  ShowView();
  return toolkit::Handled();
}

toolkit::Outcome BrowsePanel::TakeRun(const toolkit::Form& form) {
  int run = 0;
  ControlGet(Handle(), RUN, &run);
  const auto runs = static_cast<int32_t>(outcome_.runs.size());
  if (run < 1 || run > runs) {
    const std::string why = Text("There are %d[b4] runs: type 1 to %d[b4]", runs, runs);
    return toolkit::Refused(form, RUN, why.c_str());
  }
  // Typing the number of the run already shown does nothing, which keeps its zoom and cursor;
  // ShowRun would start a new view.
  if (static_cast<size_t>(run - 1) != run_) ShowRun(static_cast<size_t>(run - 1), view_->Channels());
  return toolkit::Handled();
}

toolkit::Outcome BrowsePanel::TakeTime(const toolkit::Form& form) {
  char typed[32] = "";
  ControlGet(Handle(), GO_TO, typed);
  if (typed[0] == '\0') return toolkit::Handled();
  TimeSpec time;
  if (ParseTimeSpec(typed, time) != 0) return toolkit::Refused(form, GO_TO, TIME_REFUSED);
  const DataRun& run = view_->Run();
  // A time without a date is the first such moment from the run's start: in a run from 21:30,
  // 06:00 means the next morning.
  const int64_t moment = ResolveTime(time, run.times.front());
  if (!view_->GoTo(moment)) {
    const std::string why = "No reading at " + StampText(moment) + Text(": run %d[b4] is from ",
                                                                         static_cast<int32_t>(run_ + 1)) +
                            StampText(run.times.front()) + " to " + StampText(run.times.back());
    return toolkit::Refused(form, GO_TO, why.c_str());
  }
  CopyString(goToText_, 0, typed, 0, sizeof goToText_ - 1);
  ShowView();
  return toolkit::Handled();
}

void BrowsePanel::Save() {
  char chosen[PATH_CAPACITY] = "";
  const int16_t result = PopupChooseFile("", "*.svg", "Save the chart as SVG", 0, 1, 1, chosen);
  if (result == CHOOSE_CANCELLED) return;
  if (result < 0) {
    PopupMessage("The file name is too long");
    return;
  }
  const std::string path = chosen;
  const std::string name = std::filesystem::path(path).filename().string();
  if (result == CHOOSE_EXISTING_FILE && PopupConfirm(("Do you want to replace " + name + "?").c_str()) != 1) return;
  if (EndsWithPrn(path)) {
    PopupMessage("A chart is never written to a .PRN file (the data files' name)");
    return;
  }
  // Needed beside the check of the name, since a file that was read may be chosen under a name
  // without .PRN.
  if (IsFileRead(path, outcome_)) {
    PopupMessage((path + " is one of the files read; the chart is not written over it").c_str());
    return;
  }
  const BrowseView& view = *view_;
  ChartRequest request;
  request.runs = {&view.Run()};
  request.channels = view.Channels();
  std::sort(request.channels.begin(), request.channels.end());
  // The ends are widened to whole seconds so that nothing shown is cut off: 0.4 to 7.2 becomes 0
  // to 8. The end is at least one second after the start, so the chart has a width.
  request.from = static_cast<int64_t>(std::floor(view.From()));
  request.to = std::max(request.from + 1, static_cast<int64_t>(std::ceil(view.To())));
  if (WriteSvgFile(path, SvgChart(request)) != 0) {
    PopupMessage(("Cannot write the chart to " + path).c_str());
    return;
  }
  PopupMessage(("Chart of channels " + ChannelListText(request.channels) + " from " + StampText(request.from) +
                " to " + StampText(request.to) + " written to " + path)
                   .c_str());
}

// Returns -1 when there are no runs or the panel does not open, otherwise 0 once the screen has
// been left.
int BrowseRuns(const ReadOutcome& outcome, const BrowseStart& start) {
  BrowsePanel panel(outcome, start);
  if (!panel.Open()) return -1;
  return panel.Run();
}

}  // namespace view
