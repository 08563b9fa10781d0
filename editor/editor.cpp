// The editor's frame: its start state, menu bar 0 and the loop that runs one
// editing panel after the other.
#include "editor/editor.h"

#include <cstring>

#include "app/toolkit/toolkit.h"
#include "editor/chart_speed_panel.h"
#include "editor/computation_panel.h"
#include "editor/interval_panel.h"
#include "editor/overview.h"
#include "editor/range_panel.h"
#include "editor/system_panel.h"
#include "editor/text_panels.h"

EditorState editorState;

namespace editor {

namespace {

struct MenuEntry {
  int16_t item;
  EditorPanelRoutine run;
};

// The panel each menu item opens.
const MenuEntry MENU_ENTRIES[] = {
    {MENU_RANGES, RangePanelRun},
    {MENU_CHANNEL_OVERVIEW, ChannelOverviewRun},
    {MENU_COMPUTATION_CHANNELS, ComputationPanelRun},
    {MENU_COMPUTATION_OVERVIEW, ComputationOverviewRun},
    {MENU_HEADERS, HeaderPanelRun},
    {MENU_MESSAGES, MessagePanelRun},
    {MENU_CHART_SPEED, ChartSpeedPanelRun},
    {MENU_INTERVALS, IntervalPanelRun},
    {MENU_SYSTEM, SystemPanelRun},
};

// Every editor run starts from the same state, whatever the last one left.
void StartState() {
  for (int ch = 2; ch <= ALL_CHANNELS; ++ch) editorState.channelSelected[ch] = 0;
  editorState.channelSelected[1] = 1;
  editorState.channelSelected[MEASURING_CHANNELS + 1] = 1;
  std::strcpy(editorState.channelListText, "01");
  std::strcpy(editorState.computationChannelListText, "31");
  editorState.currentChannel = 1;
  editorState.currentComputationChannel = MEASURING_CHANNELS + 1;
}

}  // namespace

EditorPanelRoutine PanelRoutineOf(int16_t menuItem) {
  for (const MenuEntry& entry : MENU_ENTRIES)
    if (entry.item == menuItem) return entry.run;
  return RangePanelRun;
}

}  // namespace editor

void EditorMenuEnable(int16_t menuBar, int16_t on) {
  using namespace editor;
  const int16_t enabled = on ? 1 : 0;
  ControlEnable(menuBar, MENU_CHANNELS, enabled);
  ControlEnable(menuBar, MENU_COMPUTATION, enabled && generalSettings.computationPresent ? 1 : 0);
  ControlEnable(menuBar, MENU_RECORDER, enabled);
  ControlEnable(menuBar, MENU_USER_TABLES, enabled && generalSettings.userTablesPresent ? 1 : 0);
  ControlEnable(menuBar, MENU_LEAVE, enabled);
}

void EditorRun() {
  using namespace editor;
  StartState();
  const int16_t menuBar = MenuBarOpen(RESOURCE_FILE, MENU_BAR);
  if (menuBar < 0) {
    PopupMessage(RESOURCE_READ_ERROR);
    return;
  }
  // The computation menu serves only settings that hold computation
  // channels.  The user-table menu keeps its state from the resource file
  // until the first popup.
  ControlEnable(menuBar, MENU_COMPUTATION, generalSettings.computationPresent ? 1 : 0);
  int16_t next = MENU_RANGES;
  while (next != MENU_LEAVE) next = PanelRoutineOf(next)(menuBar);
  MenuBarClose();
}
