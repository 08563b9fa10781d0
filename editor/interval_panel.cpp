// The interval panel: periods HH:MM, the start switch, date and time.
#include "editor/interval_panel.h"

#include <initializer_list>

#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"
#include "editor/editor.h"
#include "editor/panel_text.h"
#include "editor/time_check.h"
#include "settings/model.h"

using namespace editor::intervalpanel;

namespace {

// Moves the interval settings between the panel and generalSettings. IntervalPanelFill writes the
// model to the controls and dims by it; IntervalApply goes the other way, control by control, and
// stops at the first refusal. IntervalPanelRun joins them: an event on the panel applies and
// refills, while a menu choice is returned only once the apply succeeds.
constexpr const char* PERIOD_REFUSED = "Invalid Interval Period";
constexpr const char* TIME_REFUSED = "Invalid start time";
constexpr const char* DATE_REFUSED = "Invalid start date";
constexpr size_t PERIOD_CHARS = 5;
constexpr size_t START_CHARS = 8;

GeneralSettings& g = generalSettings;

const toolkit::Binding BINDINGS[] = {
    toolkit::Bind(PERIOD1, g.intervalPeriods[0]), toolkit::Bind(PERIOD2, g.intervalPeriods[1]),
    toolkit::Bind(PERIOD3, g.intervalPeriods[2]), toolkit::Bind(START_ON, g.intervalStartOn),
    toolkit::Bind(START_TIME, g.intervalStartTime), toolkit::Bind(START_DATE, g.intervalStartDate),
};

// The result is always true, so a caller can refuse and return in one expression. The refill
// writes every bound control, so texts typed into controls not yet checked go back to the model's
// values too.
bool Refused(int16_t panel, int16_t control, const char* text) {
  toolkit::Refuse(toolkit::Form{panel, BINDINGS}, control, text);
  IntervalPanelFill(panel);
  return true;
}

// A time text of a control, stored in field when it is valid (rewritten
// from H:MM); refused with its message otherwise.
bool TimeRefused(int16_t panel, int16_t control, std::span<char> field, size_t chars, const char* refusal) {
  editor::ControlText time(panel, control);
  // The check may rewrite the text, so storing comes after it: 5:30 is kept as 05:30.
  if (TimeTextCheck(time.text) != 0) return Refused(panel, control, refusal);
  editor::StoreText(field, chars, time.text);
  return false;
}

}  // namespace

void IntervalPanelFill(int16_t panel) {
  toolkit::Fill(toolkit::Form{panel, BINDINGS});
  const int16_t longForm = g.intervalLongForm ? 1 : 0;
  for (int16_t control : {PERIOD2, PERIOD3, START_ON}) ControlEnable(panel, control, longForm);
  // Time and date need both flags, so a start switch left on in the model does not enable them
  // without the long form.
  const int16_t start = longForm && g.intervalStartOn ? 1 : 0;
  for (int16_t control : {START_TIME, START_DATE}) ControlEnable(panel, control, start);
}

int16_t IntervalApply(int16_t panel) {
  if (TimeRefused(panel, PERIOD1, g.intervalPeriods[0], PERIOD_CHARS, PERIOD_REFUSED)) return 1;
  if (!g.intervalLongForm) return 0;
  // The control numbers 1 and 2 double as indexes into intervalPeriods, so they cannot be
  // renumbered on their own.
  for (int16_t i : {PERIOD2, PERIOD3})
    if (TimeRefused(panel, i, g.intervalPeriods[i], PERIOD_CHARS, PERIOD_REFUSED)) return 1;
  // The switch goes into the model first, because the next line decides by it whether time and
  // date are read.
  if (!toolkit::ReadBack(toolkit::Form{panel, BINDINGS}, {START_ON})) return 1;
  if (!g.intervalStartOn) return 0;
  if (TimeRefused(panel, START_TIME, g.intervalStartTime, START_CHARS, TIME_REFUSED)) return 1;
  editor::ControlText date(panel, START_DATE);
  if (DateTextCheck(date.text) != 0) return Refused(panel, START_DATE, DATE_REFUSED) ? 1 : 0;
  editor::StoreText(g.intervalStartDate, START_CHARS, date.text);
  return 0;
}

int16_t IntervalPanelRun(int16_t menuBar) {
  toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, PANEL, RESOURCE_READ_ERROR);
  if (!panel) return editor::MENU_LEAVE;
  IntervalPanelFill(panel.Handle());
  panel.Show();
  for (;;) {
    int16_t eventPanel = -1;
    int16_t control = -1;
    if (PanelWaitEvent(0, &eventPanel, &control) < -1) return editor::MENU_LEAVE;
    if (control == -1) continue;
    if (eventPanel == menuBar) {
      if (IntervalApply(panel.Handle()) == 0) return control;
    } else if (eventPanel == panel.Handle()) {
      // The refill shows a rewritten time (5:30 as 05:30) at once.
      IntervalApply(panel.Handle());
      IntervalPanelFill(panel.Handle());
    }
  }
}
