// The two overviews: ten channels a page, written only.
#include "editor/overview.h"

#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"
#include "editor/editor.h"
#include "editor/editor_screen.h"
#include "editor/number_text.h"
#include "editor/panels.h"
#include "fmt/format_engine.h"
#include "settings/model.h"

// Shows the settings of ten channels at a time and lets the operator turn pages. Both overviews
// share one loop, OverviewRun, which gets the panel, its first page button, its lowest channel and
// a fill function. The loop keeps the page's first channel in one of these two globals, by
// reference, and calls the fill function again after each event that does not come from the menu
// bar. The fill functions only read recorderSettings and write controls.
int16_t overviewFirstChannel = 1;
int16_t computationOverviewFirstChannel = 31;

namespace {

void SetNumber(int16_t panel, int16_t control, int n) {
  char text[16] = {};
  FormatToString(text, "%s<%d", n);
  ControlSet(panel, control, text);
}

void SetOnOff(int16_t panel, int16_t control, int16_t v) { ControlSet(panel, control, OnOffText(v)); }

// The columns both overviews show of a channel's options (editor/panels.h,
// overviewpage): its number twice, its tag, zone and option switches; the
// caller adds the moving average (a measuring channel's) and the memory
// write, which the two overviews put in columns of their own.  row and opt
// are the first controls of the channel's row in each of the two tables of
// the page.
void SetChannelOptions(int16_t panel, int16_t row, int16_t opt, int ch) {
  using namespace editor::overviewpage;
  const ChannelOptions& o = *recorderSettings.channelOptions;
  SetNumber(panel, row + CHANNEL, ch);
  SetNumber(panel, opt + OPTION_CHANNEL, ch);
  ControlSet(panel, row + TAG, o.tag[ch]);
  SetNumber(panel, opt + ZONE_LEFT, o.zoneLeft[ch]);
  SetNumber(panel, opt + ZONE_RIGHT, o.zoneRight[ch]);
  SetOnOff(panel, opt + INTERPOLATION, o.interpolation[ch]);
  SetOnOff(panel, opt + PRINT_SECOND, o.printFormatSecond[ch]);
  SetOnOff(panel, opt + PRINT_FIRST, o.printFormatFirst[ch]);
}

// A kept first channel that is no page start (never set by the program, but
// a global can be) shows the first page.
int16_t PageStart(int16_t first, int16_t lowest) {
  // With lowest 31, a kept 41 stays, while 35 falls back to 31.
  return first == lowest || first == lowest + 10 || first == lowest + 20 ? first : lowest;
}

constexpr const char* PAGE_PAST_CHANNELS = "This page is past the recorder's channels";

// The overviews' screen: fill, dim, show, then one blocking wait at a time;
// a page button keeps its page, and every event not of the menu bar fills
// the page again.
template <typename FillPage>
int16_t OverviewRun(int16_t number, int16_t pageButton, int16_t lowest, int16_t& kept, bool dimByCount,
                    FillPage fill) {
  // Pages past the recorder's channels.
  const toolkit::Dim byCount[] = {
      toolkit::Dimmed(pageButton + 1, [] { return generalSettings.channelCount <= 10; }, PAGE_PAST_CHANNELS),
      toolkit::Dimmed(pageButton + 2, [] { return generalSettings.channelCount <= 20; }, PAGE_PAST_CHANNELS),
  };
  auto refill = [&](const toolkit::Form& form) { fill(form.panel, kept); };
  auto page = [&](int16_t button) {
    return toolkit::On(button, [&, button](const toolkit::Form& form) {
      kept = static_cast<int16_t>(lowest + 10 * (button - pageButton));
      fill(form.panel, kept);
    });
  };
  const toolkit::Rule rules[] = {
      page(pageButton),
      page(pageButton + 1),
      page(pageButton + 2),
      toolkit::On(toolkit::ANY_CONTROL, refill),
      toolkit::On(toolkit::NO_EVENT, refill),
      toolkit::OnMenu(toolkit::ANY_ITEM, [](int16_t item) { return toolkit::Leave(item); }),
  };
  return editor::EditorPanelRun({.panel = number,
                                 .fill = false,
                                 .rules = rules,
                                 .opened =
                                     [&](const toolkit::Form& form) {
                                       kept = PageStart(kept, lowest);
                                       fill(form.panel, kept);
                                       if (dimByCount) toolkit::ApplyDimming(form.panel, byCount);
                                     }});
}
}  // namespace

void ChannelOverviewFill(int16_t panel, int16_t first) {
  using namespace editor::channeloverview;
  const ChannelRanges& r = *recorderSettings.channelRanges;
  for (int16_t i = 0; i < 10; ++i) {
    const int ch = first + i;
    if (ch < 1 || ch > MEASURING_CHANNELS) continue;
    const int16_t row = static_cast<int16_t>(ROW_FIRST + ROW_CONTROLS * i);
    const int16_t opt = static_cast<int16_t>(OPTIONS_FIRST + OPTION_CONTROLS * i);
    SetChannelOptions(panel, row, opt, ch);
    SetOnOff(panel, opt + MOVING_AVERAGE, recorderSettings.channelOptions->movingAverage[ch]);
    SetOnOff(panel, opt + MEMORY_WRITE, recorderSettings.channelOptions->memoryWrite[ch]);
    const int16_t type = r.inputType[ch];
    if (type == INPUT_SKIP) {
      ControlSet(panel, row + INPUT, INPUT_TYPE_NAMES[INPUT_SKIP]);
      for (int16_t c = REFERENCE; c <= SCALE_UNIT; ++c) ControlSet(panel, row + c, "");
      continue;
    }
    const bool linked = type == INPUT_DELTA || type == INPUT_RRJC;
    ControlSet(panel, row + INPUT, linked ? INPUT_TYPE_NAMES[type] : RangeName(r.rangeCode[ch]));
    if (linked) {
      SetNumber(panel, row + REFERENCE, r.referenceChannel[ch]);
    } else {
      ControlSet(panel, row + REFERENCE, "");
    }
    ControlEnable(panel, row + SPAN_LEFT, 1);
    ControlEnable(panel, row + SPAN_RIGHT, 1);
    editor::ShowNumber(panel, row + SPAN_LEFT, r.spanLeft[ch], r.spanDecimals[ch]);
    editor::ShowNumber(panel, row + SPAN_RIGHT, r.spanRight[ch], r.spanDecimals[ch]);
    SetOnOff(panel, row + SCALE_ON, r.scaleOn[ch]);
    if (r.scaleOn[ch]) {
      editor::ShowNumber(panel, row + SCALE_LEFT, r.scaleLeft[ch], r.scaleDecimals[ch]);
      editor::ShowNumber(panel, row + SCALE_RIGHT, r.scaleRight[ch], r.scaleDecimals[ch]);
      ControlSet(panel, row + SCALE_UNIT, r.scaleUnit[ch]);
    } else {
      for (int16_t c = SCALE_LEFT; c <= SCALE_UNIT; ++c) ControlSet(panel, row + c, "");
    }
  }
}

void ComputationOverviewFill(int16_t panel, int16_t first) {
  using namespace editor::computationoverview;
  const ComputationChannels& cc = *recorderSettings.computationChannels;
  for (int16_t i = 0; i < 10; ++i) {
    const int ch = first + i;
    if (ch <= MEASURING_CHANNELS || ch > ALL_CHANNELS) continue;
    const int k = ch - MEASURING_CHANNELS;
    const int16_t row = static_cast<int16_t>(ROW_FIRST + ROW_CONTROLS * i);
    const int16_t opt = static_cast<int16_t>(OPTIONS_FIRST + OPTION_CONTROLS * i);
    SetChannelOptions(panel, row, opt, ch);
    SetOnOff(panel, opt + MEMORY_WRITE, recorderSettings.channelOptions->memoryWrite[ch]);
    if (cc.computationOn[k] != 1) {
      ControlSet(panel, row + EQUATION, "OFF");
      for (int16_t c = SPAN_LEFT; c <= UNIT; ++c) ControlSet(panel, row + c, "");
      continue;
    }
    ControlSet(panel, row + EQUATION, cc.equation[k]);
    editor::ShowNumber(panel, row + SPAN_LEFT, cc.spanLeft[k], cc.decimals[k]);
    editor::ShowNumber(panel, row + SPAN_RIGHT, cc.spanRight[k], cc.decimals[k]);
    ControlSet(panel, row + UNIT, cc.unit[k]);
  }
}

int16_t ChannelOverviewRun(int16_t) {
  using namespace editor::channeloverview;
  return OverviewRun(PANEL, PAGE1, 1, overviewFirstChannel, true, ChannelOverviewFill);
}

int16_t ComputationOverviewRun(int16_t) {
  using namespace editor::computationoverview;
  return OverviewRun(PANEL, PAGE1, 31, computationOverviewFirstChannel, false, ComputationOverviewFill);
}
