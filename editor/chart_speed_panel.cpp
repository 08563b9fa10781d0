// The chart speed panel: two speeds of 1..1500 and the period of the second.
#include "editor/chart_speed_panel.h"

#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"
#include "editor/editor.h"
#include "editor/editor_screen.h"
#include "editor/panel_text.h"
#include "editor/panels.h"
#include "editor/time_check.h"
#include "settings/model.h"

using namespace editor::chartspeedpanel;

namespace {

// Ties the panel's controls to the general settings and keeps them in step through one apply
// routine. The panel is filled once from the model, then any event on it checks and stores all
// three controls together, not just the one touched. A menu choice runs the same check first and
// is returned only when it passes.
constexpr const char* SPEED_REFUSED = "Chart Speed must be between 1 - 1500";
constexpr const char* PERIOD_REFUSED = "Invalid interval period";
constexpr size_t PERIOD_CHARS = 20;

const toolkit::Binding BINDINGS[] = {
    toolkit::Bind(SPEED, generalSettings.chartSpeed).Within(1, 1500, SPEED_REFUSED),
    toolkit::Bind(SPEED2, generalSettings.chartSpeed2).Within(1, 1500, SPEED_REFUSED),
    toolkit::Bind(SPEED2_PERIOD, generalSettings.chartSpeed2Period),
};

}  // namespace

int16_t ChartSpeedApply(int16_t panel) {
  const toolkit::Form form{panel, BINDINGS};
  if (!toolkit::ReadBack(form, {SPEED, SPEED2})) return 1;
  editor::ControlText period(panel, SPEED2_PERIOD);
  // The period has no range in its binding, so it is left out of the read-back above and its text
  // is checked here before it is stored.
  if (TimeTextCheck(period.text) != 0) {
    toolkit::Refuse(form, SPEED2_PERIOD, PERIOD_REFUSED);
    return 1;
  }
  editor::StoreText(generalSettings.chartSpeed2Period, PERIOD_CHARS, period.text);
  return 0;
}

int16_t ChartSpeedPanelRun(int16_t) {
  // Every entry is checked as it is made (its result only decides the
  // message); a menu choice leaves once every value is taken.  The panel
  // is not refilled.
  static const toolkit::Rule RULES[] = {
      toolkit::On(toolkit::ANY_CONTROL, [](const toolkit::Form& form) { ChartSpeedApply(form.panel); }),
      editor::LeaveWhenTaken(ChartSpeedApply),
  };
  return editor::EditorPanelRun({.panel = PANEL, .poll = true, .bindings = BINDINGS, .rules = RULES});
}
