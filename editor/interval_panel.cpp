// The interval panel: periods HH:MM, the start switch, date and time.
#include "editor/interval_panel.h"

#include <initializer_list>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "editor/editor.h"
#include "editor/editor_screen.h"
#include "editor/panel_text.h"
#include "editor/panels.h"
#include "editor/time_check.h"
#include "settings/model.h"

using namespace editor::intervalpanel;

namespace {

constexpr const char* PERIOD_REFUSED = "Invalid Interval Period";
constexpr const char* TIME_REFUSED = "Invalid start time";
constexpr const char* DATE_REFUSED = "Invalid start date";
constexpr size_t PERIOD_CHARS = 5;
constexpr size_t START_CHARS = 8;

GeneralSettings& g = generalSettings;

// Pairs each control with its model field. Filling uses the whole table, but IntervalApply reads
// only the start switch back through it, because the texts must pass their checks before they
// reach the model.
const toolkit::Binding BINDINGS[] = {
    toolkit::Bind(PERIOD1, g.intervalPeriods[0]), toolkit::Bind(PERIOD2, g.intervalPeriods[1]),
    toolkit::Bind(PERIOD3, g.intervalPeriods[2]), toolkit::Bind(START_ON, g.intervalStartOn),
    toolkit::Bind(START_TIME, g.intervalStartTime), toolkit::Bind(START_DATE, g.intervalStartDate),
};

// Periods 2 and 3 and the interval start are the long interval form's; the
// start's time and date need the start switched on.
bool ShortForm() { return !g.intervalLongForm; }
// A start switch still stored as on does not count without the long form, so time and date stay
// dimmed there.
bool NoStart() { return !(g.intervalLongForm && g.intervalStartOn); }
constexpr const char* SHORT_FORM = "Only on a recorder with the long interval form";
constexpr const char* START_OFF = "Interval start: switch it on first (long interval form only)";

// The conditions are functions that read the model, so ApplyDimming has to run again after the
// start switch changes.
const toolkit::Dim DIMMING[] = {
    toolkit::Dimmed(PERIOD2, ShortForm, SHORT_FORM),     toolkit::Dimmed(PERIOD3, ShortForm, SHORT_FORM),
    toolkit::Dimmed(START_ON, ShortForm, SHORT_FORM),    toolkit::Dimmed(START_TIME, NoStart, START_OFF),
    toolkit::Dimmed(START_DATE, NoStart, START_OFF),
};

// Says the refusal, then refills, so the rejected text gives way to the stored one. The result is
// always true, which lets a caller refuse and return in one statement.
bool Refused(int16_t panel, int16_t control, const char* text) {
  toolkit::Refuse(toolkit::Form{panel, BINDINGS}, control, text);
  IntervalPanelFill(panel);
  return true;
}

// A time text of a control, stored in field when it is valid (rewritten
// from H:MM); refused with its message otherwise.
bool TimeRefused(int16_t panel, int16_t control, std::span<char> field, size_t chars, const char* refusal) {
  // The check works on this local copy and may rewrite it, so the store has to follow the check.
  // On a refusal the model field is left untouched.
  editor::ControlText time(panel, control);
  if (TimeTextCheck(time.text) != 0) return Refused(panel, control, refusal);
  editor::StoreText(field, chars, time.text);
  return false;
}

}  // namespace

void IntervalPanelFill(int16_t panel) {
  toolkit::Fill(toolkit::Form{panel, BINDINGS});
  toolkit::ApplyDimming(panel, DIMMING);
}

// Works straight on the model without rollback: each value is stored as soon as it passes, and the
// first refusal ends the run. Controls that are dimmed for the current settings are not checked.
int16_t IntervalApply(int16_t panel) {
  if (TimeRefused(panel, PERIOD1, g.intervalPeriods[0], PERIOD_CHARS, PERIOD_REFUSED)) return 1;
  if (!g.intervalLongForm) return 0;
  // The control number doubles as the array index: PERIOD2 is 1 and PERIOD3 is 2, matching
  // intervalPeriods[1] and [2]. Renumbering the controls would break this.
  for (int16_t i : {PERIOD2, PERIOD3})
    if (TimeRefused(panel, i, g.intervalPeriods[i], PERIOD_CHARS, PERIOD_REFUSED)) return 1;
  // The switch has to reach the model before the next line tests it, otherwise the old setting
  // would decide whether time and date are checked.
  if (!toolkit::ReadBack(toolkit::Form{panel, BINDINGS}, {START_ON})) return 1;
  if (!g.intervalStartOn) return 0;
  if (TimeRefused(panel, START_TIME, g.intervalStartTime, START_CHARS, TIME_REFUSED)) return 1;
  editor::ControlText date(panel, START_DATE);
  // Refused gives true every time, so a bad date makes this return 1.
  if (DateTextCheck(date.text) != 0) return Refused(panel, START_DATE, DATE_REFUSED) ? 1 : 0;
  editor::StoreText(g.intervalStartDate, START_CHARS, date.text);
  return 0;
}

int16_t IntervalPanelRun(int16_t) {
  static const toolkit::Rule RULES[] = {
      // The refill shows a rewritten time (5:30 as 05:30) at once.
      toolkit::On(toolkit::ANY_CONTROL,
                  [](const toolkit::Form& form) {
                    // The result can be dropped here: a refusal has already been said and the
                    // panel refilled, and the operator stays on the panel either way.
                    IntervalApply(form.panel);
                    // Also renews the dimming, so switching the start on frees its time and date
                    // at once.
                    IntervalPanelFill(form.panel);
                  }),
      editor::LeaveWhenTaken(IntervalApply),
  };
  // The runner's own fill is off because opening needs the dimming as well, which
  // IntervalPanelFill adds.
  return editor::EditorPanelRun({.panel = PANEL,
                                 .poll = true,
                                 .fill = false,
                                 .rules = RULES,
                                 .opened = [](const toolkit::Form& form) { IntervalPanelFill(form.panel); }});
}
