// The computation panel: one computation channel, checked control by control.
#include "editor/computation_panel.h"

#include <bitset>
#include <span>
#include <vector>
#include <cmath>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "editor/alarm_popup.h"
#include "editor/channel_list.h"
#include "editor/constants_popup.h"
#include "editor/editor.h"
#include "editor/editor_screen.h"
#include "editor/equation.h"
#include "editor/number_text.h"
#include "editor/option_rules.h"
#include "editor/panel_text.h"
#include "editor/panels.h"
#include "editor/range_rules.h"
#include "fmt/format_engine.h"
#include "link/comm_config.h"
#include "settings/model.h"

using namespace editor::computationpanel;

namespace {

constexpr const char* SPAN_REFUSED = "Span value out of range";
// A computation channel's zone ends at 250 whatever the chart's full scale.
constexpr const char* RIGHT_ZONE_HIGH = "Right Zone must be less than 250";
constexpr int16_t ZONE_HIGHEST = 250;
constexpr int32_t SPAN_COUNTS = 30000;  // the recorder's count range, each way

ComputationChannels& Computation() { return *recorderSettings.computationChannels; }
ChannelOptions& Options() { return *recorderSettings.channelOptions; }
int Channel() { return editorState.currentComputationChannel; }
int K() { return editorState.currentComputationChannel - MEASURING_CHANNELS; }

// Whether a control is usable for the channel as the model stands.
bool Normal(int16_t control) {
  const int16_t on = Computation().computationOn[K()];
  const bool partialOption = commConfig.partialOption != 0;
  switch (control) {
    case PARTIAL_POSITION:
    case PARTIAL_LIMIT:
      return Options().partialOn[Channel()] && partialOption;
    case PRINT_VALUE:
      return on && generalSettings.intervalLongForm;
    case PARTIAL_ON:
      return on && partialOption;
    case CHANNEL_LIST:
    case COMPUTATION_ON:
    case CONSTANTS:
      return true;
    default:
      return on != 0;  // 2..12 and the alarm button
  }
}

// Why a control is dimmed, for the operator who reaches for it.
const char* DimReason(int16_t control) {
  switch (control) {
    case PARTIAL_POSITION:
    case PARTIAL_LIMIT:
      return "Partial recording: switch it on first (it must be fitted)";
    case PRINT_VALUE:
      return "Print value: switch computation on (the recorder needs the long interval form)";
    case PARTIAL_ON:
      return "Partial recording: switch computation on first (it must be fitted)";
    default:
      return "Switch computation on first";
  }
}

// Controls 2 to 16 and the alarm button, each dimmed while it is not
// usable, in control order.
std::span<const toolkit::Dim> Dimming() {
  static const std::vector<toolkit::Dim> table = [] {
    std::vector<toolkit::Dim> t;
    for (int16_t control = SPAN_LEFT; control <= ALARMS; ++control) {
      if (control == CONSTANTS) continue;
      t.push_back(toolkit::Dimmed(control, [control] { return !Normal(control); }, DimReason(control)));
    }
    return t;
  }();
  return table;
}

// The program's one refusal: the message, the focus on the control, the
// panel refilled from the model.
int16_t Refused(int16_t panel, int16_t control, const char* text) {
  toolkit::Refuse(toolkit::Form{panel, {}}, control, text);
  ComputationPanelFill(panel);
  return 1;
}

int16_t Accepted() {
  Computation().changed[K()] = 1;
  return 0;
}

// The lower and upper span end and the decimals of the shown channel: the
// bounds of its partial recording.
editor::PartialBounds SpanOf() {
  const ComputationChannels& c = Computation();
  const int k = K();
  return {std::fmin(c.spanLeft[k], c.spanRight[k]), std::fmax(c.spanLeft[k], c.spanRight[k]), c.decimals[k]};
}

// The value in counts of its last decimal is checked as it stands, before
// any rounding: 30000.4 with no decimals is outside, not 30000.  The margin
// only absorbs the binary error of the product (2.9999 x 10^4 is
// 29998.999999999996).
bool WithinCounts(double value, int16_t decimals) {
  constexpr double BINARY_ERROR = 1e-6;
  const double counts = value * std::pow(10.0, decimals);
  return std::fabs(counts) <= SPAN_COUNTS + BINARY_ERROR;
}

// A span end typed into control SPAN_LEFT or SPAN_RIGHT.  The decimals
// follow the text and what the other end needs; both ends must then fit the
// recorder's count range, and the typed end is kept as it will be sent.
int16_t SpanApply(int16_t panel, int16_t control) {
  ComputationChannels& c = Computation();
  const int k = K();
  char typed[editor::NUMBER_TEXT_SIZE] = {};
  double v = 0;
  if (!editor::ReadNumber(panel, control, v, typed)) return Refused(panel, control, SPAN_REFUSED);
  double& end = control == SPAN_LEFT ? c.spanLeft[k] : c.spanRight[k];
  const double other = control == SPAN_LEFT ? c.spanRight[k] : c.spanLeft[k];
  const int16_t d = SpanDecimalsFromText(v, other, typed);
  if (!WithinCounts(v, d) || !WithinCounts(other, d)) return Refused(panel, control, SPAN_REFUSED);
  end = editor::RoundedTo(v, d);
  c.decimals[k] = d;
  return Accepted();
}

int16_t EquationApply(int16_t panel) {
  ComputationChannels& c = Computation();
  const int k = K();
  editor::ControlText typed(panel, EQUATION);
  StringToUpper(typed.text);
  // The text is kept even when it is refused, so that the operator sees
  // and corrects it; it blocks leaving until then.
  editor::StoreText(c.equation[k], EQUATION_SIZE - 1, typed.text);
  const int16_t p = EquationCheck(c.equation[k]);
  if (p == -1) return Accepted();
  char message[64] = {};
  FormatToString(message, "%s<Error at character %d in the equation", static_cast<int16_t>(p + 1));
  return Refused(panel, EQUATION, message);
}

int16_t ZoneApply(int16_t panel, int16_t control) {
  ChannelOptions& o = Options();
  const int ch = Channel();
  int16_t v = 0;
  ControlGet(panel, control, &v);
  if (control == ZONE_LEFT) {
    if (const char* refused = editor::ZoneLeftRefusal(v, o.zoneRight[ch])) return Refused(panel, control, refused);
    o.zoneLeft[ch] = v;
  } else {
    if (const char* refused = editor::ZoneRightRefusal(v, o.zoneLeft[ch], ZONE_HIGHEST, RIGHT_ZONE_HIGH))
      return Refused(panel, control, refused);
    o.zoneRight[ch] = v;
  }
  return Accepted();
}

int16_t PartialSwitchApply(int16_t panel) {
  ChannelOptions& o = Options();
  const int ch = Channel();
  int16_t v = 0;
  ControlGet(panel, PARTIAL_ON, &v);
  if (v == o.partialOn[ch]) return 0;
  o.partialOn[ch] = v;
  const editor::PartialBounds s = SpanOf();
  const editor::PartialReset reset = editor::PartialSwitchReset(o.partialPosition[ch], o.partialLimit[ch], s);
  if (reset.position) ControlSet(panel, PARTIAL_POSITION, editor::POSITION_MIN);
  if (reset.limit) editor::ShowNumber(panel, PARTIAL_LIMIT, o.partialLimit[ch], s.decimals);
  return Accepted();
}

int16_t PartialPositionApply(int16_t panel) {
  ChannelOptions& o = Options();
  if (!o.partialOn[Channel()]) return 0;
  int16_t v = 0;
  ControlGet(panel, PARTIAL_POSITION, &v);
  if (!editor::PartialPositionTaken(v)) return Refused(panel, PARTIAL_POSITION, editor::POSITION_REFUSED);
  o.partialPosition[Channel()] = v;
  return Accepted();
}

int16_t PartialLimitApply(int16_t panel) {
  ChannelOptions& o = Options();
  if (!o.partialOn[Channel()]) return 0;
  const editor::PartialBounds s = SpanOf();
  double v = 0;
  const bool number = editor::ReadNumber(panel, PARTIAL_LIMIT, v);
  if (!number || !editor::StrictlyInside(v, s)) {
    char message[editor::MESSAGE_TEXT_SIZE] = {};
    FormatToString(message, "%s<Partial limit must be between %f[p*] - %f[p*]", s.decimals, s.low, s.decimals,
                   s.high);
    return Refused(panel, PARTIAL_LIMIT, message);
  }
  o.partialLimit[Channel()] = v;
  return Accepted();
}

// A ring or text read into its field.
int16_t FieldApply(int16_t panel, int16_t control) {
  ComputationChannels& c = Computation();
  ChannelOptions& o = Options();
  const int ch = Channel();
  const int k = K();
  int16_t v = 0;
  switch (control) {
    case TAG:
      editor::StoreText(o.tag[ch], TAG_SIZE - 1, editor::ControlText(panel, TAG).text);
      break;
    case UNIT:
      editor::StoreText(c.unit[k], COMPUTATION_UNIT_SIZE - 1, editor::ControlText(panel, UNIT).text);
      break;
    default:
      ControlGet(panel, control, &v);
      if (control == MEMORY_WRITE) o.memoryWrite[ch] = v;
      if (control == INTERPOLATION) o.interpolation[ch] = v;
      if (control == PRINT_FIRST) o.printFormatFirst[ch] = v;
      if (control == PRINT_SECOND) o.printFormatSecond[ch] = v;
      if (control == PRINT_VALUE) o.printFormatValue[ch] = v;
      break;
  }
  return Accepted();
}

// Switching computation on or off.
void ComputationSwitch(int16_t panel) {
  ComputationChannels& c = Computation();
  const int ch = Channel();
  const int k = K();
  int16_t v = 0;
  ControlGet(panel, COMPUTATION_ON, &v);
  if (v == c.computationOn[k]) return;
  c.changed[k] = 1;
  c.computationOn[k] = v;
  if (v == 0) {
    editor::AlarmsOff(ch);
    Options().partialOn[ch] = 0;
  } else if (c.equation[k][0] == '\0') {
    editor::StoreText(c.equation[k], EQUATION_SIZE - 1, "01");
    c.spanLeft[k] = -200.0;
    c.spanRight[k] = 200.0;
    c.decimals[k] = 2;
  }
}

// The controls the operator entered since the shown channel was shown.
// Only they are checked again, so a value from the recorder or a file never
// keeps the operator on the panel; a control that is dimmed is passed over,
// since it cannot be corrected.
using Entered = std::bitset<CONSTANTS + 1>;

bool ReapplyRefuses(int16_t panel, const Entered& entered) {
  for (int16_t control = CHANNEL_LIST; control <= CONSTANTS; ++control) {
    if (!entered[control] || !Normal(control)) continue;
    if (ComputationControlApply(panel, control) != 0) return true;
  }
  return false;
}

void ChannelListFromControl(int16_t panel) {
  ChannelListApply(editor::ControlText(panel, CHANNEL_LIST).text, 1);
}

}  // namespace

void ComputationPanelFill(int16_t panel) {
  const ComputationChannels& c = Computation();
  const ChannelOptions& o = Options();
  const int ch = Channel();
  const int k = K();
  ControlSet(panel, CHANNEL_LIST, editorState.computationChannelListText);
  ControlSet(panel, COMPUTATION_ON, c.computationOn[k]);
  editor::ShowNumber(panel, SPAN_LEFT, c.spanLeft[k], c.decimals[k]);
  editor::ShowNumber(panel, SPAN_RIGHT, c.spanRight[k], c.decimals[k]);
  ControlSet(panel, EQUATION, c.equation[k]);
  ControlSet(panel, TAG, o.tag[ch]);
  ControlSet(panel, UNIT, c.unit[k]);
  ControlSet(panel, ZONE_LEFT, o.zoneLeft[ch]);
  ControlSet(panel, ZONE_RIGHT, o.zoneRight[ch]);
  ControlSet(panel, MEMORY_WRITE, o.memoryWrite[ch]);
  ControlSet(panel, INTERPOLATION, o.interpolation[ch]);
  ControlSet(panel, PRINT_FIRST, o.printFormatFirst[ch]);
  ControlSet(panel, PRINT_SECOND, o.printFormatSecond[ch]);
  // The print-format value ring has an item for "absent" (0), so its item
  // index is the value.
  ControlSet(panel, PRINT_VALUE, o.printFormatValue[ch]);
  ControlSet(panel, PARTIAL_ON, o.partialOn[ch]);
  ControlSet(panel, PARTIAL_POSITION, o.partialPosition[ch]);
  editor::ShowNumber(panel, PARTIAL_LIMIT, o.partialLimit[ch], c.decimals[k]);
  toolkit::ApplyDimming(panel, Dimming());
}

int16_t ComputationControlApply(int16_t panel, int16_t control) {
  switch (control) {
    case SPAN_LEFT:
    case SPAN_RIGHT:
      return SpanApply(panel, control);
    case EQUATION:
      return EquationApply(panel);
    case ZONE_LEFT:
    case ZONE_RIGHT:
      return ZoneApply(panel, control);
    case PARTIAL_ON:
      return PartialSwitchApply(panel);
    case PARTIAL_POSITION:
      return PartialPositionApply(panel);
    case PARTIAL_LIMIT:
      return PartialLimitApply(panel);
    case TAG:
    case UNIT:
    case MEMORY_WRITE:
    case INTERPOLATION:
    case PRINT_FIRST:
    case PRINT_SECOND:
    case PRINT_VALUE:
      return FieldApply(panel, control);
    default:
      return 0;  // the channel list, the switch and the buttons
  }
}

int16_t ComputationPanelRun(int16_t menuBar) {
  Entered entered;
  const toolkit::Rule rules[] = {
      toolkit::On(CHANNEL_LIST,
                  [&](const toolkit::Form& form) {
                    const int16_t shown = editorState.currentComputationChannel;
                    ChannelListFromControl(form.panel);
                    if (editorState.currentComputationChannel != shown) entered.reset();
                    ComputationPanelFill(form.panel);
                  }),
      toolkit::On(COMPUTATION_ON,
                  [](const toolkit::Form& form) {
                    ComputationSwitch(form.panel);
                    ComputationPanelFill(form.panel);
                  }),
      toolkit::On(CONSTANTS, [menuBar] { editor::WithMenuDimmed(menuBar, ConstantsPopupRun); }),
      toolkit::On(ALARMS,
                  [menuBar] { editor::WithMenuDimmed(menuBar, [] { AlarmPopupRun(static_cast<int16_t>(Channel()), 1); }); }),
      toolkit::On(toolkit::ANY_CONTROL,
                  [&](const toolkit::Form& form, int16_t control) {
                    if (control < SPAN_LEFT || control > PARTIAL_LIMIT) return toolkit::Handled();
                    entered.set(static_cast<size_t>(control));
                    if (ComputationControlApply(form.panel, control) != 0) {
                      // A refused value never reached the model and the control
                      // shows the model again; only a refused equation stays, to
                      // be corrected.
                      if (control != EQUATION) entered.reset(static_cast<size_t>(control));
                      return toolkit::Refused();
                    }
                    if (!ReapplyRefuses(form.panel, entered)) ComputationPanelFill(form.panel);
                    return toolkit::Handled();
                  }),
      toolkit::OnMenu(toolkit::ANY_ITEM,
                      [&](const toolkit::Form& form, int16_t item) {
                        if (ReapplyRefuses(form.panel, entered)) return toolkit::Refused();
                        ChannelListFromControl(form.panel);
                        return toolkit::Leave(item);
                      }),
  };
  return editor::EditorPanelRun({.panel = PANEL,
                                 .poll = true,
                                 .fill = false,
                                 .rules = rules,
                                 .opened = [](const toolkit::Form& form) { ComputationPanelFill(form.panel); }});
}
