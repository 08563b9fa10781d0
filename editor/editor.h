// The settings editor: the panels on which the operator changes the settings
// model between reading it (from the recorder or a setting file) and sending
// or saving it, under menu bar 0 of VUVOR.UIR.
//
// Contract
// - EditorRun sets the editor state below to its start values, opens menu
//   bar 0 (dimming the computation menu unless the settings hold computation
//   channels) and runs one editing panel after the other, starting with the
//   range panel, until the operator chooses "leave" (1024).  No arguments,
//   no result.  The settings menu hides its own panel around it.  When the
//   menu bar cannot be loaded it says "Error in reading VUVOR.UIR" and
//   returns with the model unchanged.
// - Every editing panel is run by one routine of the EditorPanelRoutine
//   shape: it gets the menu bar's handle (MENU_BAR_PANEL), opens and shows
//   its panel, handles its events, closes it and returns the menu-item
//   number the operator chose, which names the next panel.  A routine whose
//   panel cannot be opened says "Error in reading VUVOR.UIR" and returns
//   MENU_LEAVE, which ends the editor.  A number no panel answers to (the
//   user-table menu, 768, has none) opens the range panel, so the editor is
//   always on a panel that takes input.
// - Every accepted value goes into the model at once and sets the item's
//   changed flag; there is no cancel.
// - EditorMenuEnable dims (on 0) or restores (on 1) the menu bar around a
//   popup: the channel, recorder and leave menus follow on; the computation
//   menu also needs computationPresent, the user-table menu
//   userTablesPresent.  While a popup is open the whole bar is dimmed, so a
//   popup always ends through its own close button.
// - The editor state (the record editorState: channelSelected ...
//   currentComputationChannel) is program-wide, owned here, and read and
//   changed by the channel lists of the range and computation panels.
// - Runs on the toolkit's one thread; not re-entrant.
#pragma once

#include <cstdint>

#include "editor/panels.h"
#include "settings/model.h"

// ---------------------------------------------------------------- editor state

inline constexpr int CHANNEL_LIST_TEXT_SIZE = 16;  // 15 characters: five numbers and their separators

// The editor state: one record, editorState, program-wide.
struct EditorState {
  // Channels that take over the shown channel's settings when a channel
  // list is applied: 1..30 for the range panel, 31..60 for the computation
  // panel.
  int16_t channelSelected[ALL_CHANNELS + 1] = {};
  // The last accepted channel list of the range panel, and the measuring
  // channel (1..30) the range panel and its alarm popup show.
  char channelListText[CHANNEL_LIST_TEXT_SIZE] = {};
  int16_t currentChannel = 1;
  // The same of the computation panel: its list, and the computation
  // channel (31..60) it and its alarm popup show.
  char computationChannelListText[CHANNEL_LIST_TEXT_SIZE] = {};
  int16_t currentComputationChannel = MEASURING_CHANNELS + 1;
};

extern EditorState editorState;

// ---------------------------------------------------------------- the frame

namespace editor {

// Runs one editing panel: gets the menu bar's handle, returns the menu-item
// number the operator chose (MENU_LEAVE when its panel cannot be opened).
using EditorPanelRoutine = int16_t (*)(int16_t menuBar);

// The routine that answers a menu-item number: the range panel for every
// number no panel answers to.
EditorPanelRoutine PanelRoutineOf(int16_t menuItem);

}  // namespace editor

void EditorRun();
void EditorMenuEnable(int16_t menuBar, int16_t on);
