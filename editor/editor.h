// The settings editor: the panels on which the operator changes the
// settings model between reading it (from the recorder or a setting file)
// and sending or saving it.
//
// Contract
// - EditorRun runs the editor under its menu bar until the operator leaves
//   it; every accepted value is written into the model at once.  No
//   arguments, no result.  The settings menu hides its own panel around it.
// - For now EditorRun is a stand-in without panels that returns at once, so
//   the settings menu goes straight on to its transfer panel.
#pragma once

void EditorRun();
