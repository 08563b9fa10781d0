// The panel toolkit: the operations the program uses to show panels, take the
// operator's events, pop up messages and questions, choose files, and keep time.
//
// Contract
// - Panels, controls and menu bars come from the resource file VUVOR.UIR and are
//   addressed by panel handle and control number.  Handles are small
//   non-negative integers; every negative result is a failure.
// - Every operation forwards to the backend that main() installs with
//   ToolkitInstallBackend (the terminal backend for qm, the scripted backend for
//   qm-script and the tests).  The panel state itself (control values, rings,
//   dimming, lists, the popup stack) lives in the toolkit core, so both backends
//   share one set of rules.
// - Rings are set by item index and read back as the selected item's value.
// - PanelWaitEvent/PopupWaitEvent: wait 1 blocks until the operator does
//   something, wait 0 polls (returns -1 at once when nothing is pending, but
//   never spins the processor).  Events of the menu bar come with panel
//   MENU_BAR_PANEL and the menu item's number.
// - The clock counts seconds since midnight in ticks of 1/18.2065 s.
// - Not thread-safe: the program has one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr int16_t MENU_BAR_PANEL = 9999;

// Results of PopupChooseFile.
constexpr int16_t CHOOSE_CANCELLED = 0;
constexpr int16_t CHOOSE_EXISTING_FILE = 1;
constexpr int16_t CHOOSE_NEW_NAME = 2;

// Element type of ChartPlot values.
constexpr int16_t CHART_DOUBLE = 4;

// Failure codes shared by the operations (all negative).
constexpr int16_t TOOLKIT_NO_DISPLAY = -1;     // ToolkitOpen: the display cannot be driven
constexpr int16_t TOOLKIT_BAD_RESOURCE = -2;   // resource file missing or faulty
constexpr int16_t TOOLKIT_NO_PANEL = -3;       // panel number not in the resource file
constexpr int16_t TOOLKIT_BAD_HANDLE = -4;     // handle not open
constexpr int16_t TOOLKIT_BAD_CONTROL = -5;    // control number not on that panel
constexpr int16_t TOOLKIT_WRONG_KIND = -6;     // value kind does not fit the control
constexpr int16_t TOOLKIT_NO_BACKEND = -7;     // no backend installed
constexpr int16_t TOOLKIT_OUT_OF_RANGE = -8;   // ring index, list position ... outside the control

int16_t ToolkitOpen();
void ToolkitClose();

int16_t PanelOpen(const char* resourceFile, int16_t panelNumber);
int16_t PanelClose(int16_t panel);
int16_t PanelShow(int16_t panel);
int16_t PanelHide(int16_t panel);
int16_t PanelWaitEvent(int16_t wait, int16_t* panel, int16_t* control);

int16_t PopupBegin(int16_t panel);
int16_t PopupWaitEvent(int16_t wait, int16_t* control);
int16_t PopupEnd(int16_t which);  // 0: the top popup; any other value: all popups
int16_t PopupMessage(const char* text);
int16_t PopupConfirm(const char* text);  // 1 yes, 0 no
int16_t PopupChooseFile(const char* defaultDirectory, const char* pattern, const char* title,
                        int16_t stayInDirectory, int16_t forceExtension, int16_t cancelUsable,
                        std::span<char> path);

int16_t ControlSet(int16_t panel, int16_t control, int value);
int16_t ControlSet(int16_t panel, int16_t control, double value);
int16_t ControlSet(int16_t panel, int16_t control, const char* text);
int16_t ControlGet(int16_t panel, int16_t control, int16_t* value);
int16_t ControlGet(int16_t panel, int16_t control, int* value);
int16_t ControlGet(int16_t panel, int16_t control, double* value);
int16_t ControlGet(int16_t panel, int16_t control, std::span<char> text);
int16_t ControlEnable(int16_t panel, int16_t control, int16_t enabled);
int16_t ControlFocus(int16_t control);

int16_t MenuBarOpen(const char* resourceFile, int16_t barNumber);  // MENU_BAR_PANEL
int16_t MenuBarClose();

int16_t ListAppend(int16_t panel, int16_t control, int16_t position, const char* text);
int16_t ListRefresh(int16_t panel, int16_t control);
int16_t ListSelected(int16_t panel, int16_t control, int16_t* index);  // -1 when empty

int16_t ChartPlot(int16_t panel, int16_t control, std::span<const double> values, int16_t count,
                  int16_t firstIndex, int16_t gap, int16_t type);
int16_t GraphSetRange(int16_t panel, int16_t control, int16_t xMode, double xMin, double xMax,
                      int16_t yMode, double yMin, double yMax);

double ClockSeconds();
void ClockWait(double seconds);
const char* ClockDateText();  // "MM-DD-YYYY"
const char* ClockTimeText();  // "HH:MM:SS"
