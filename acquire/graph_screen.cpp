/*
 * Draws the readings of a live run as up to eight traces, and edits which channels they show. The
 * runner calls AcquisitionStep on each turn of the chart screen, after which the screen plots
 * either the whole history or just the newest row. GraphScreen keeps the panel, the shown slots
 * and a redraw flag between turns, and its rules change them through shared lambdas. The popup
 * writes into commConfig, and the screen derives its slots and labels from there again once the
 * popup has closed.
 */
#include "acquire/graph_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "acquire/acquisition.h"
#include "acquire/acquisition_buffers.h"
#include "acquire/acquisition_setup.h"
#include "acquire/chart_scales.h"
#include "acquire/live_popups.h"
#include "acquire/panels.h"
#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "fmt/format_engine.h"
#include "link/comm_config.h"

namespace acquire {
namespace {

// A quiet NaN marks a missing height, because any ordinary number, 0 included, would be a real
// place on the chart.
constexpr double NO_POINT = std::numeric_limits<double>::quiet_NaN();

// True for a channel this run does not ask the recorder for (a computation
// channel the recorder lacks, a channel past its measuring channels): the
// history holds no reading of it.
bool NotAcquired(int channel) { return GraphableChannel(channel) && channel > acquisition.acquisitionChannels; }

// Empty slots contain 0, so without the first test channel 0 would be found in any empty slot and
// count as held.
bool HeldBySlot(const GraphSlots& slots, int channel) {
  return channel != 0 && std::find(slots.begin(), slots.end(), channel) != slots.end();
}

// What the screen draws: the configured slots without the unusable, the
// skipped and the not acquired ones, and the scaling channel when one of
// those holds it.
struct Shown {
  GraphSlots slots{};
  int16_t scaling = 0;
};

// Works with two sets: configured drops only unusable numbers, while shown also drops channels the
// latest reply skips or the run does not acquire. Also writes commConfig, as the scaling channel
// is corrected here.
Shown ShownSlots() {
  Shown shown;
  GraphSlots configured{};
  for (size_t s = 0; s < GRAPH_SLOTS; ++s) {
    const int16_t n = commConfig.graphedChannels[s];
    configured[s] = GraphableChannel(n) ? n : 0;
    shown.slots[s] = ReplySkips(n) || NotAcquired(n) ? 0 : configured[s];
  }
  // Tested against configured, not shown, so a channel skipped for a while keeps its place. With
  // slots 5 and 12 and scaling channel 12, a reply that skips 12 leaves the configuration at 12
  // but makes shown.scaling 0.
  if (!HeldBySlot(configured, commConfig.scalingChannel)) commConfig.scalingChannel = 0;
  shown.scaling = HeldBySlot(shown.slots, commConfig.scalingChannel) ? commConfig.scalingChannel : 0;
  return shown;
}

void ChannelText(int16_t panel, int16_t control, int16_t channel) {
  char text[8] = "--";
  if (channel != 0) FormatToString(text, "%d[w2p0]", channel);
  ControlSet(panel, control, text);
}

void ShowSlots(int16_t panel, const Shown& shown) {
  for (size_t s = 0; s < GRAPH_SLOTS; ++s) ChannelText(panel, static_cast<int16_t>(graphscreen::FIRST_SLOT + s), shown.slots[s]);
  // Must run before the loop, which reads the shared scaleLabels it fills. For channel 0 it
  // empties them, so the loop then blanks the old numbers.
  ComputeScaleLabels(shown.scaling);
  // Right-aligned beside the chart, so the numbers line up at its edge.
  for (int k = 0; k < SCALE_LABELS; ++k) {
    const std::string label = scaleLabels[k];
    // The subtraction is unsigned, and the min keeps it from wrapping for an overlong label.
    // "-20.0" has 5 characters and gets 4 spaces; an empty label becomes 9 spaces.
    const std::string shownLabel = std::string(SCALE_LABEL_WIDTH - std::min<size_t>(label.size(), SCALE_LABEL_WIDTH), ' ') + label;
    ControlSet(panel, static_cast<int16_t>(graphscreen::FIRST_LABEL + k), shownLabel.c_str());
  }
  ChannelText(panel, graphscreen::SCALING_CHANNEL, shown.scaling);
}

// The vertical range runs from 0 to chartFullScale, so it is set again after each set-up in case
// that value has changed.
void SetRange(int16_t panel) {
  GraphSetRange(panel, graphscreen::CHART, -1, 0, 1, 0, 0, commConfig.chartFullScale);
}

struct Scales {
  double factor[GRAPH_SLOTS], offset[GRAPH_SLOTS], base[GRAPH_SLOTS];
};

// One point of the chart: the eight heights of a history row (no point for
// an empty slot, or for a row that holds no reading of this run).
void Plot(int16_t panel, const Shown& shown, const Scales& scales, size_t row) {
  double heights[GRAPH_SLOTS];
  // Rows past this run's readings give a null pointer, so nothing they hold is drawn as if it
  // belonged to the run.
  const float* values = row < ReadingsThisRun() ? readingHistory[row] : nullptr;
  for (size_t s = 0; s < GRAPH_SLOTS; ++s) {
    const int n = shown.slots[s];
    // With offset -20, factor 0.5 and base 10, a reading of 30 is drawn at (30 + 20) x 0.5 + 10 =
    // 35. The test of n comes first because an empty slot would index element -1.
    heights[s] = values && n != 0 ? (values[n - 1] - scales.offset[s]) * scales.factor[s] + scales.base[s] : NO_POINT;
  }
  ChartPlot(panel, graphscreen::CHART, heights, GRAPH_SLOTS, 0, 0, CHART_DOUBLE);
}

void ShowTimes(int16_t panel) {
  // Before the first reading of the run there is no sample time to show, so both texts stay as
  // they are.
  if (ReadingsThisRun() == 0) return;
  char newest[16], oldest[16];
  ChartTimeTexts(newest, oldest);
  ControlSet(panel, graphscreen::NEWEST_TIME, newest);
  ControlSet(panel, graphscreen::OLDEST_TIME, oldest);
}

// Plots the newest rows of the history, the oldest of them first (every row
// for a redraw, row 0 for a new reading), then the times.
void PlotNewest(int16_t panel, const Shown& shown, size_t rows) {
  Scales scales;
  // Computed on every call, so a single new point also follows the settings as they stand now.
  ComputeTraceScales(shown.slots, scales.factor, scales.offset, scales.base);
  // Row 0 is the newest. For 200 rows the index goes from 199 down to 0; testing before the
  // decrement stops the unsigned counter at 0.
  for (size_t row = rows; row-- > 0;) Plot(panel, shown, scales, row);
  // A redraw includes row 0 as well, so clearing the flag here keeps a reading that arrived in the
  // same turn from being plotted twice.
  acquisition.newReading = 0;
  ShowTimes(panel);
}

}  // namespace
}  // namespace acquire

int16_t GraphScreen() {
  using namespace acquire;
  using namespace acquire::graphscreen;
  Shown shown;
  bool redraw = true;  // the whole history is drawn when the screen opens
  int16_t panel = -1;
  // Slots, labels and the chart's range as the configuration stands.
  auto showSlots = [&] {
    SetRange(panel);
    shown = ShownSlots();
    ShowSlots(panel, shown);
  };
  const toolkit::Dim dimming[] = {LeaveWhileRecording(LEAVE)};
  const toolkit::Rule rules[] = {
      toolkit::On(GRAPH_SETUP,
                  [&] {
                    // GraphSetup returns only once its popup is closed, so showSlots sees the
                    // final slots. The points already on the chart belong to the old ones, hence
                    // the redraw.
                    GraphSetup();
                    showSlots();
                    redraw = true;
                  }),
      toolkit::On(ACQUISITION_SETUP,
                  [&] {
                    AcquisitionSetup();
                    SetRange(panel);
                    redraw = true;
                  }),
      toolkit::On(TABLE, toolkit::Leave(1)),
      toolkit::On(LEAVE, toolkit::Leave(0)),
  };
  const int16_t left = toolkit::RunScreen({.panel = PANEL,
                                           .poll = true,
                                           .dimming = dimming,
                                           .rules = rules,
                                           .opened =
                                               [&](const toolkit::Form& form) {
                                                 // The lambdas use panel by reference, so it must be
                                                 // set before showSlots runs.
                                                 panel = form.panel;
                                                 showSlots();
                                               },
                                           .afterWait = AcquisitionStep,
                                           .pollAgainWhenIdle = true,
                                           .afterTurn =
                                               [&] {
                                                 // The redraw flag starts true, so the first turn
                                                 // draws the history even when no reading has just
                                                 // arrived.
                                                 if (!redraw && !acquisition.newReading) return;
                                                 PlotNewest(panel, shown, redraw ? READING_HISTORY_ROWS : 1);
                                                 redraw = false;
                                               }});
  return left < 0 ? -1 : left;
}

// Every accepted entry goes into commConfig at once; closing the popup takes nothing back.
void GraphSetup() {
  using namespace acquire;
  using namespace acquire::graphsetup;
  auto& slots = commConfig.graphedChannels;
  const toolkit::Binding bindings[] = {
      toolkit::Bind(FIRST_SLOT + 0, slots[0]), toolkit::Bind(FIRST_SLOT + 1, slots[1]),
      toolkit::Bind(FIRST_SLOT + 2, slots[2]), toolkit::Bind(FIRST_SLOT + 3, slots[3]),
      toolkit::Bind(FIRST_SLOT + 4, slots[4]), toolkit::Bind(FIRST_SLOT + 5, slots[5]),
      toolkit::Bind(FIRST_SLOT + 6, slots[6]), toolkit::Bind(FIRST_SLOT + 7, slots[7]),
      toolkit::Bind(SCALING_CHANNEL, commConfig.scalingChannel),
  };
  const toolkit::Rule rules[] = {
      toolkit::On(SCALING_CHANNEL,
                  [&](const toolkit::Form& form) {
                    int16_t channel = 0;
                    ControlGet(form.panel, SCALING_CHANNEL, &channel);
                    // 0 is accepted and turns the scale off. Changing a slot later does not repeat
                    // this check: if the slot holding scaling channel 12 is set to 7,
                    // scalingChannel stays 12 until ShownSlots clears it.
                    if (channel != 0 && !HeldBySlot(slots, channel))
                      return toolkit::Refused(form, SCALING_CHANNEL, "You can only scale for graphed channels");
                    commConfig.scalingChannel = channel;
                    return toolkit::Handled();
                  }),
      toolkit::On(CLOSE, toolkit::Leave()),
      // The slots.
      toolkit::On(toolkit::ANY_CONTROL,
                  [&](const toolkit::Form& form, int16_t control) {
                    if (control < FIRST_SLOT || control >= FIRST_SLOT + GRAPH_SLOTS) return toolkit::Handled();
                    int16_t channel = 0;
                    ControlGet(form.panel, control, &channel);
                    // 0 passes and empties the slot.
                    if (channel < 0 || channel > 60) {
                      // Refused passes on a single text, so this copy of the form replaces only
                      // the way it is said, adding the second line.
                      const toolkit::Form twoLines{form.panel, form.bindings, [](const char* text) {
                                                     PopupTwoLinesLive(text, "or 0 for no channel");
                                                   }};
                      return toolkit::Refused(twoLines, control, "Channel number must be between 1-60");
                    }
                    if (ReplySkips(channel)) return toolkit::Refused(form, control, "Skipped channels cannot be graphed");
                    slots[static_cast<size_t>(control - FIRST_SLOT)] = channel;
                    return toolkit::Handled();
                  }),
  };
  toolkit::Screen screen = LiveScreen(PANEL);
  screen.bindings = bindings;
  screen.rules = rules;
  toolkit::RunScreen(screen);
}
