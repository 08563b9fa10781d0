// Every control an editing panel dims keeps the reason beside it, for the
// operator who reaches for it: the range panel of a skipped channel, the
// computation panel of a channel that does not compute, the interval panel
// of a recorder without the long form, and the alarm popup with its alarms
// off (their relays unnumbered).
#include <gtest/gtest.h>

#include <string>

#include "app/toolkit/backend.h"
#include "editor/alarm_popup.h"
#include "editor/computation_panel.h"
#include "editor/interval_panel.h"
#include "editor/panels.h"
#include "editor/range_panel.h"
#include "editor_fixture.h"

namespace {

using qmtest::Computation;
using qmtest::Ranges;

class DimmingTest : public qmtest::EditorTest {
 protected:
  // Fills panel number with fill, then names every dimmed control that
  // keeps no reason; counts the dimmed ones.
  std::string Unexplained(int16_t number, void (*fill)(int16_t), int& dimmed) {
    std::string unexplained;
    dimmed = 0;
    WithPanel(number, [&](int16_t panel) {
      fill(panel);
      for (const toolkit::Control& c : toolkit::GetModel().Get(panel)->layout.controls) {
        if (c.enabled) continue;
        ++dimmed;
        if (c.dimReason.empty()) unexplained += " " + std::to_string(c.number);
      }
    });
    return unexplained;
  }
};

TEST_F(DimmingTest, EveryControlAnEditingPanelDimsSaysWhy) {
  Ranges().inputType[1] = INPUT_SKIP;
  Computation().computationOn[1] = 0;
  generalSettings.intervalLongForm = 0;
  struct Case {
    const char* panel;
    int16_t number;
    void (*fill)(int16_t);
    int fewest;  // dimmed controls at least
  };
  const Case cases[] = {
      {"range", editor::rangepanel::PANEL, RangePanelFill, 10},
      {"computation", editor::computationpanel::PANEL, ComputationPanelFill, 15},
      {"interval", editor::intervalpanel::PANEL, IntervalPanelFill, 5},
      {"alarms", editor::alarmpopup::MEASURING_PANEL, [](int16_t popup) { AlarmPopupFill(2, popup); }, 18},
  };
  Ranges().inputType[2] = INPUT_VOLT;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.panel);
    int dimmed = 0;
    EXPECT_EQ(Unexplained(k.number, k.fill, dimmed), "");
    EXPECT_GE(dimmed, k.fewest);
  }
}

}  // namespace
