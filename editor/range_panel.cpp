// The range panel: its event loop under the editor's menu bar, its fill and
// dimming, the checks of every control, and the range selector's walk over
// the 48 selector values.
#include "editor/range_panel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "editor/alarm_popup.h"
#include "editor/channel_list.h"
#include "editor/editor_screen.h"
#include "editor/number_text.h"
#include "editor/option_rules.h"
#include "editor/panels.h"
#include "fmt/format_engine.h"
#include "link/comm_config.h"

using namespace editor;
using namespace editor::rangepanel;

namespace {

constexpr const char* LEFT_SPAN_REFUSED = "%s<The left span must be between %d and %d";
constexpr const char* RIGHT_SPAN_REFUSED = "%s<The right span must be between %d and %d";
constexpr const char* SPANS_EQUAL = "Left span cannot equal right span";
constexpr const char* REFERENCE_NOT_BELOW = "Reference channel must be < delta channel";
constexpr const char* REFERENCE_ILLEGAL = "%s<%d is not a legal reference channel";
constexpr const char* SCALE_REFUSED = "Scaling value must be between +/-20000";
constexpr const char* RIGHT_ZONE_TOO_HIGH = "%s<Right Zone cannot be greater than %d";
constexpr const char* PARTIAL_REFUSED = "%s<Partial value must be %f[p*] %< X %< %f[p*]";

constexpr double SCALE_LIMIT = 20000;

ChannelRanges& Ranges() { return *recorderSettings.channelRanges; }
ChannelOptions& Options() { return *recorderSettings.channelOptions; }

bool ValidChannel(int ch) { return ch >= 1 && ch <= MEASURING_CHANNELS; }

// The row of the enabled-controls table of an input type.
struct Enabled {
  bool scaleSwitch, spans, alarms, partialSwitch;
};

Enabled EnabledFor(int16_t type) {
  switch (type) {
    case INPUT_DELTA:
    case INPUT_RRJC:
      return {false, true, true, false};
    case INPUT_VOLT:
    case INPUT_TC:
    case INPUT_RTD:
    case INPUT_ACV:
    case INPUT_ACA:
      return {true, true, true, true};
    case INPUT_UL:
      // The span of a user-table channel comes with its table: its entry is
      // not taken, so it is not offered either.
      return {false, false, true, true};
    default:  // SKIP, DI, and a type the program does not know
      return {false, false, false, false};
  }
}

bool PlainMeasuring(int16_t type) { return type >= INPUT_VOLT && type <= INPUT_ACA; }

// The controls the panel reads and fills as they stand.  Rings are set by
// item index: the print-format ring's items are the values 0 (absent) up.
std::array<toolkit::Binding, 14> BindingsOf(int ch) {
  ChannelRanges& r = Ranges();
  ChannelOptions& o = Options();
  return {
      toolkit::Bind(TAG, o.tag[ch]),
      toolkit::Bind(REFERENCE, r.referenceChannel[ch]),
      toolkit::Bind(SCALE_ON, r.scaleOn[ch]),
      toolkit::Bind(SCALE_UNIT, r.scaleUnit[ch]),
      toolkit::Bind(MOVING_AVERAGE, o.movingAverage[ch]),
      toolkit::Bind(MEMORY_WRITE, o.memoryWrite[ch]),
      toolkit::Bind(INTERPOLATION, o.interpolation[ch]),
      toolkit::Bind(ZONE_LEFT, o.zoneLeft[ch]),
      toolkit::Bind(ZONE_RIGHT, o.zoneRight[ch]),
      toolkit::Bind(PRINT_FIRST, o.printFormatFirst[ch]),
      toolkit::Bind(PRINT_SECOND, o.printFormatSecond[ch]),
      toolkit::Bind(PRINT_VALUE, o.printFormatValue[ch]),
      toolkit::Bind(PARTIAL_ON, o.partialOn[ch]),
      toolkit::Bind(PARTIAL_POSITION, o.partialPosition[ch]).Within(POSITION_MIN, POSITION_MAX, POSITION_REFUSED),
  };
}

void MarkChanged(int ch) { Ranges().changed[ch] = 1; }

// The refusal of a value typed into a control: the message, the focus back
// on the control; the caller refills the panel from the model.
int16_t Refuse(int16_t panel, int16_t control, const char* text) {
  toolkit::Refuse(toolkit::Form{panel, {}}, control, text);
  return 1;
}

// The partial-recording bounds of a channel: its scale ends when scaled,
// else its span ends, in order, with their decimal count.
PartialBounds PartialBoundsOf(int ch) {
  const ChannelRanges& r = Ranges();
  const bool scaled = r.scaleOn[ch] == 1;
  const double a = scaled ? r.scaleLeft[ch] : r.spanLeft[ch];
  const double b = scaled ? r.scaleRight[ch] : r.spanRight[ch];
  return {std::min(a, b), std::max(a, b), scaled ? r.scaleDecimals[ch] : r.spanDecimals[ch]};
}

// ---------------------------------------------------------------- the controls

int16_t SpanEntry(int16_t panel, int16_t control, int ch) {
  ChannelRanges& r = Ranges();
  if (!MeasuresOnItsRange(r.inputType[ch])) return 0;  // the refill shows the old value
  const int unit = commConfig.temperatureUnit;
  const int16_t low = RangeMinimum(r.rangeCode[ch], unit);
  const int16_t high = RangeMaximum(r.rangeCode[ch], unit);
  double v = 0;
  if (!ReadNumber(panel, control, v) || v < low || v > high) {
    char text[MESSAGE_TEXT_SIZE];
    FormatToString(text, control == SPAN_LEFT ? LEFT_SPAN_REFUSED : RIGHT_SPAN_REFUSED, low, high);
    return Refuse(panel, control, text);
  }
  // The span goes out with spanDecimals: keep what is sent, so the panel
  // shows it.
  v = RoundedTo(v, r.spanDecimals[ch]);
  double& end = control == SPAN_LEFT ? r.spanLeft[ch] : r.spanRight[ch];
  const double other = control == SPAN_LEFT ? r.spanRight[ch] : r.spanLeft[ch];
  if (v == other) return Refuse(panel, control, SPANS_EQUAL);
  end = v;
  MarkChanged(ch);
  return 0;
}

bool LegalReference(int16_t type, int reference) {
  if (reference < 1 || reference > MEASURING_CHANNELS) return false;
  const ChannelRanges& r = Ranges();
  if (r.scaleOn[reference] == 1) return false;
  if (type == INPUT_DELTA) return PlainMeasuring(r.inputType[reference]);
  return r.inputType[reference] == INPUT_TC;
}

// Makes channel ch measure against reference o: its range and span are
// the reference's, as the selector's DELTA and RRJC values set them.
void TakeReference(int ch, int o) {
  ChannelRanges& r = Ranges();
  r.referenceChannel[ch] = static_cast<int16_t>(o);
  r.rangeCode[ch] = r.rangeCode[o];
  r.spanDecimals[ch] = r.spanDecimals[o];
  r.spanLeft[ch] = r.spanLeft[o];
  r.spanRight[ch] = r.spanRight[o];
}

int16_t ReferenceEntry(int16_t panel, int ch) {
  ChannelRanges& r = Ranges();
  const int16_t type = r.inputType[ch];
  if (type != INPUT_DELTA && type != INPUT_RRJC) return 0;
  int16_t reference = 0;
  if (ControlGet(panel, REFERENCE, &reference) != 0) return 0;
  if (reference > ch - 1) return Refuse(panel, REFERENCE, REFERENCE_NOT_BELOW);
  if (!LegalReference(type, reference)) {
    char text[MESSAGE_TEXT_SIZE];
    FormatToString(text, REFERENCE_ILLEGAL, reference);
    return Refuse(panel, REFERENCE, text);
  }
  if (reference == r.referenceChannel[ch]) return 0;
  // A new reference brings its range with it, and must reach the recorder.
  TakeReference(ch, reference);
  MarkChanged(ch);
  return 0;
}

void ScaleSwitch(int16_t panel, int ch) {
  ChannelRanges& r = Ranges();
  int16_t v = 0;
  if (ControlGet(panel, SCALE_ON, &v) != 0 || v == r.scaleOn[ch]) return;
  RangeChangeReset(static_cast<int16_t>(ch));
  r.scaleOn[ch] = v;
  MarkChanged(ch);
  if (v != 1) return;
  DeltaLinksRelease();  // a scaled channel is no reference
  if (r.scaleDecimals[ch] == 0 && r.scaleLeft[ch] == 0.0 && r.scaleRight[ch] == 0.0) {
    r.scaleDecimals[ch] = 1;
    r.scaleLeft[ch] = 0.0;
    r.scaleRight[ch] = 100.0;
  }
}

int16_t ScaleEntry(int16_t panel, int16_t control, int ch) {
  ChannelRanges& r = Ranges();
  char text[NUMBER_TEXT_SIZE] = {};
  double v = 0;
  if (!ReadNumber(panel, control, v, text) || v > SCALE_LIMIT || v < -SCALE_LIMIT)
    return Refuse(panel, control, SCALE_REFUSED);
  (control == SCALE_LEFT ? r.scaleLeft[ch] : r.scaleRight[ch]) = v;
  const int16_t d = SpanDecimalsFromText(r.scaleLeft[ch], r.scaleRight[ch], text);
  r.scaleDecimals[ch] = d;
  // Both ends go out with the one decimal count: keep what is sent.
  r.scaleLeft[ch] = RoundedTo(r.scaleLeft[ch], d);
  r.scaleRight[ch] = RoundedTo(r.scaleRight[ch], d);
  MarkChanged(ch);
  return 0;
}

int16_t ZoneLeftEntry(int16_t panel, int ch) {
  ChannelOptions& o = Options();
  int16_t v = 0;
  if (ControlGet(panel, ZONE_LEFT, &v) != 0) return 0;
  if (const char* refused = ZoneLeftRefusal(v, o.zoneRight[ch])) return Refuse(panel, ZONE_LEFT, refused);
  o.zoneLeft[ch] = v;
  MarkChanged(ch);
  return 0;
}

int16_t ZoneRightEntry(int16_t panel, int ch) {
  ChannelOptions& o = Options();
  int16_t v = 0;
  if (ControlGet(panel, ZONE_RIGHT, &v) != 0) return 0;
  // The right end stays on the chart, whose full scale the configuration
  // gives.
  char tooHigh[MESSAGE_TEXT_SIZE];
  FormatToString(tooHigh, RIGHT_ZONE_TOO_HIGH, commConfig.chartFullScale);
  if (const char* refused = ZoneRightRefusal(v, o.zoneLeft[ch], commConfig.chartFullScale, tooHigh))
    return Refuse(panel, ZONE_RIGHT, refused);
  o.zoneRight[ch] = v;
  MarkChanged(ch);
  return 0;
}

void PartialSwitch(int16_t panel, int ch) {
  ChannelOptions& o = Options();
  int16_t v = 0;
  if (ControlGet(panel, PARTIAL_ON, &v) != 0 || v == o.partialOn[ch]) return;
  o.partialOn[ch] = v;
  PartialSwitchReset(o.partialPosition[ch], o.partialLimit[ch], PartialBoundsOf(ch));
  MarkChanged(ch);
}

int16_t PartialLimitEntry(int16_t panel, int ch) {
  const PartialBounds b = PartialBoundsOf(ch);
  double v = 0;
  if (!ReadNumber(panel, PARTIAL_LIMIT, v) || !StrictlyInside(v, b)) {
    char text[MESSAGE_TEXT_SIZE];
    FormatToString(text, PARTIAL_REFUSED, b.decimals, b.low, b.decimals, b.high);
    return Refuse(panel, PARTIAL_LIMIT, text);
  }
  Options().partialLimit[ch] = v;
  MarkChanged(ch);
  return 0;
}

// ---------------------------------------------------------------- dimming

// What the shown channel's input type, scaling and partial recording leave
// unused, in the order the fill sets it.
bool Unscaled() { return Ranges().scaleOn[editorState.currentChannel] != 1; }
int16_t ShownType() { return Ranges().inputType[editorState.currentChannel]; }
bool PartialFitted() { return commConfig.partialOption == 1; }
// The shown channel records partially, in a recorder that can.
bool PartialRecording() { return Options().partialOn[editorState.currentChannel] == 1 && PartialFitted(); }

constexpr const char* SCALING_OFF = "Scaling: switch scaling on first";
constexpr const char* NOT_FOR_TYPE = "Not used by this channel's input type";
constexpr const char* PARTIAL_OFF = "Partial recording: switch it on first (it must be fitted)";

const toolkit::Dim DIMMING[] = {
    toolkit::Dimmed(SCALE_UNIT, Unscaled, SCALING_OFF),
    toolkit::Dimmed(SCALE_LEFT, Unscaled, SCALING_OFF),
    toolkit::Dimmed(SCALE_RIGHT, Unscaled, SCALING_OFF),
    toolkit::Dimmed(REFERENCE, [] { return ShownType() != INPUT_DELTA && ShownType() != INPUT_RRJC; },
                    "Reference channel: for DELTA and RRJC channels"),
    toolkit::Dimmed(PRINT_VALUE, [] { return ShownType() == INPUT_SKIP || generalSettings.intervalLongForm != 1; },
                    "Print value: not for a skipped channel, and only on a recorder with the long interval form"),
    toolkit::Dimmed(SCALE_ON, [] { return !EnabledFor(ShownType()).scaleSwitch; }, NOT_FOR_TYPE),
    toolkit::Dimmed(SPAN_LEFT, [] { return !EnabledFor(ShownType()).spans; }, NOT_FOR_TYPE),
    toolkit::Dimmed(SPAN_RIGHT, [] { return !EnabledFor(ShownType()).spans; }, NOT_FOR_TYPE),
    toolkit::Dimmed(ALARMS, [] { return !EnabledFor(ShownType()).alarms; }, NOT_FOR_TYPE),
    toolkit::Dimmed(PARTIAL_ON, [] { return !(EnabledFor(ShownType()).partialSwitch && PartialFitted()); },
                    "Partial recording: not for this input type, or not fitted"),
    toolkit::Dimmed(PARTIAL_POSITION, [] { return !PartialRecording(); }, PARTIAL_OFF),
    toolkit::Dimmed(PARTIAL_LIMIT, [] { return !PartialRecording(); }, PARTIAL_OFF),
};

// ---------------------------------------------------------------- the selector

int16_t Wrapped(int v) { return static_cast<int16_t>((v + SELECTOR_VALUES) % SELECTOR_VALUES); }

// The values the selector passes over: the AC ranges always (the recorder's
// AC inputs are not set from here), the user tables and RRJC without user
// tables.
bool Available(int v) {
  if (v >= 38 && v <= 41) return false;
  if (generalSettings.userTablesPresent == 0 && ((v >= RANGE_UL1 && v <= RANGE_UL1 + 2) || v == SELECTOR_RRJC))
    return false;
  return true;
}

int16_t TypeOfRange(int v) {
  if (v <= RANGE_CONTACT) return INPUT_DI;
  if (v <= RANGE_LAST_VOLTAGE) return INPUT_VOLT;
  if (v <= 20) return INPUT_TC;
  if (v <= 37) return INPUT_RTD;
  if (v <= 39) return INPUT_ACV;
  if (v <= 41) return INPUT_ACA;
  return INPUT_UL;
}

// The first earlier channel that can be the reference of a DELTA (plain
// measuring type) or RRJC (thermocouple) channel, not scaled; 0 for none.
int FirstReference(int ch, int16_t type) {
  for (int o = 1; o < ch; ++o)
    if (LegalReference(type, o)) return o;
  return 0;
}

// Gives channel ch the selector value v.  False when v cannot be had (a
// user table that is off, a DELTA or RRJC channel without a reference).
bool ApplySelectorValue(int ch, int v) {
  ChannelRanges& r = Ranges();
  const int unit = commConfig.temperatureUnit;
  if (v <= RANGE_CONTACT) {
    r.inputType[ch] = INPUT_DI;
    r.rangeCode[ch] = static_cast<int16_t>(v);
    return true;
  }
  if (v < RANGE_UL1) {
    r.inputType[ch] = TypeOfRange(v);
    r.rangeCode[ch] = static_cast<int16_t>(v);
    r.spanLeft[ch] = RangeMinimum(v, unit);
    r.spanRight[ch] = RangeMaximum(v, unit);
    r.spanDecimals[ch] = RangeDecimals(v, unit);
    return true;
  }
  if (v < SELECTOR_SKIP) {
    const UserTables& tables = *recorderSettings.userTables;
    const int table = v - RANGE_UL1;
    if (tables.tableOn[table] != 1) return false;
    const int16_t m = tables.decimals[table];
    r.inputType[ch] = INPUT_UL;
    r.rangeCode[ch] = static_cast<int16_t>(v);
    r.spanLeft[ch] = ValueFromWire(-20000, m);
    r.spanRight[ch] = ValueFromWire(20000, m);
    r.spanDecimals[ch] = m;
    return true;
  }
  if (v == SELECTOR_SKIP) {
    r.inputType[ch] = INPUT_SKIP;
    return true;
  }
  const int16_t type = v == SELECTOR_DELTA ? INPUT_DELTA : INPUT_RRJC;
  const int o = FirstReference(ch, type);
  if (o == 0) return false;
  r.inputType[ch] = type;
  TakeReference(ch, o);
  return true;
}

}  // namespace

int16_t RangeSelectorApply(int16_t panel, int16_t channel) {
  if (!ValidChannel(channel)) return 0;
  int16_t v = 0;
  if (ControlGet(panel, SELECTOR, &v) != 0 || v < 0 || v >= SELECTOR_VALUES) return 0;
  const int16_t s = SelectorValueOf(channel);
  if (v == s) return 0;
  RangeChangeReset(channel);
  MarkChanged(channel);
  int step;
  if (v == 0 && s == SELECTOR_RRJC) {
    step = 1;
  } else if (v == SELECTOR_RRJC && s == 0) {
    step = -1;
  } else {
    step = v > s ? 1 : -1;
  }
  DeltaLinksRelease();
  // SKIP can always be had, so the walk ends within one round.
  for (int tries = 0; tries <= SELECTOR_VALUES; ++tries) {
    while (!Available(v)) v = Wrapped(v + step);
    if (ApplySelectorValue(channel, v)) return 1;
    v = Wrapped(v + step);
  }
  return 1;
}

void RangePanelFill(int16_t panel) {
  const int ch = editorState.currentChannel;
  if (!ValidChannel(ch)) return;
  const ChannelRanges& r = Ranges();
  const ChannelOptions& o = Options();
  const auto bindings = BindingsOf(ch);
  const toolkit::Form form{panel, bindings};

  char caption[16] = {};
  FormatToString(caption, "%s<Channel %d[w2p0]", ch);
  ControlSet(panel, SHOWN_CHANNEL, caption);
  ControlSet(panel, CHANNEL_LIST, editorState.channelListText);
  ControlSet(panel, SELECTOR, int{SelectorValueOf(static_cast<int16_t>(ch))});
  toolkit::Fill(form);
  ShowNumber(panel, SPAN_LEFT, r.spanLeft[ch], r.spanDecimals[ch]);
  ShowNumber(panel, SPAN_RIGHT, r.spanRight[ch], r.spanDecimals[ch]);
  ShowNumber(panel, SCALE_LEFT, r.scaleLeft[ch], r.scaleDecimals[ch]);
  ShowNumber(panel, SCALE_RIGHT, r.scaleRight[ch], r.scaleDecimals[ch]);
  ShowNumber(panel, PARTIAL_LIMIT, o.partialLimit[ch], ChannelDisplayDecimals(ch));

  if (r.scaleOn[ch] != 1) ControlSet(panel, SCALE_UNIT, "");
  toolkit::ApplyDimming(panel, DIMMING);
}

int16_t RangePanelEvent(int16_t panel, int16_t control) {
  const int ch = editorState.currentChannel;
  if (!ValidChannel(ch)) return 0;
  switch (control) {
    case -1:
    case SELECTOR:
      if (RangeSelectorApply(panel, static_cast<int16_t>(ch)) == 1) RangePanelFill(panel);
      return 0;
    case CHANNEL_LIST: {
      // A list too long for the stored text is no list (cut, it would be
      // another one); a refused list is ignored and the refill shows the
      // stored one.
      char text[64] = {};
      if (ControlGet(panel, CHANNEL_LIST, std::span<char>(text)) == 0) ChannelListApply(text, 0);
      return 0;
    }
    case TAG:
    case SCALE_UNIT:
    case MOVING_AVERAGE:
    case MEMORY_WRITE:
    case INTERPOLATION:
    case PRINT_FIRST:
    case PRINT_SECOND:
    case PRINT_VALUE: {
      const auto bindings = BindingsOf(ch);
      toolkit::ReadBack(toolkit::Form{panel, bindings}, {control});
      MarkChanged(ch);
      return 0;
    }
    case SPAN_LEFT:
    case SPAN_RIGHT:
      return SpanEntry(panel, control, ch);
    case REFERENCE:
      return ReferenceEntry(panel, ch);
    case SCALE_ON:
      ScaleSwitch(panel, ch);
      return 0;
    case SCALE_LEFT:
    case SCALE_RIGHT:
      return ScaleEntry(panel, control, ch);
    case ZONE_LEFT:
      return ZoneLeftEntry(panel, ch);
    case ZONE_RIGHT:
      return ZoneRightEntry(panel, ch);
    case PARTIAL_ON:
      PartialSwitch(panel, ch);
      return 0;
    case PARTIAL_POSITION: {
      const auto bindings = BindingsOf(ch);
      if (!toolkit::ReadBack(toolkit::Form{panel, bindings}, {PARTIAL_POSITION})) return 1;
      MarkChanged(ch);
      return 0;
    }
    case PARTIAL_LIMIT:
      return PartialLimitEntry(panel, ch);
    default:
      return 0;
  }
}

int16_t RangePanelRun(int16_t menuBar) {
  const toolkit::Rule rules[] = {
      // A selector stepped without an event.
      toolkit::On(toolkit::NO_EVENT, [](const toolkit::Form& form) { RangePanelEvent(form.panel, -1); }),
      toolkit::On(ALARMS, [menuBar] { WithMenuDimmed(menuBar, [] { AlarmPopupRun(editorState.currentChannel, 0); }); }),
      toolkit::On(toolkit::ANY_CONTROL,
                  [](const toolkit::Form& form, int16_t control) {
                    RangePanelEvent(form.panel, control);
                    RangePanelFill(form.panel);
                  }),
      toolkit::OnMenu(toolkit::ANY_ITEM, [](int16_t item) { return toolkit::Leave(item); }),
  };
  bool opened = false;
  const int16_t chosen = toolkit::RunScreen({.panel = PANEL,
                                             .poll = true,
                                             .fill = false,
                                             .rules = rules,
                                             .shown =
                                                 [&](const toolkit::Form& form) {
                                                   opened = true;
                                                   RangePanelFill(form.panel);
                                                 }});
  if (!opened) return MENU_LEAVE;
  // The channels listed when the panel is left take over the shown
  // channel's settings.
  ChannelListApply(editorState.channelListText, 0);
  // A toolkit that can give no more events ends the editor rather than
  // poll for ever.
  return chosen < 0 ? MENU_LEAVE : chosen;
}
