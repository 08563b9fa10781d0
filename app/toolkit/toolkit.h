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
// - The end: when the toolkit can give no more events (the terminal went
//   away, the script ended or failed), every wait returns TOOLKIT_ENDED at
//   once, with panel and control -1, from then on; every loop leaves on it.
//   Messages, questions and file choosers after the end return at once
//   with a harmless answer (nothing shown, no, cancelled with an empty
//   path), and so does one that was open when the end came.  The rest
//   (panels, controls, the clock) works on.  ToolkitRunFailed tells an end
//   that is a failure of the run (a script fault), after which the program
//   saves nothing that Exit would save, from an operator who went away,
//   after which it ends as Exit does.
// - The clock counts seconds since midnight in ticks of 1/18.2065 s
//   (CLOCK_TICKS_PER_SECOND).  Without an installed backend it is the PC's
//   own clock.  ClockTimeText gives the time of day to the whole second it
//   is in, not cut to the last tick.
// - Not thread-safe: the program has one thread.
//
// Details the callers may rely on
// - ControlSet takes any number for a numeric control (an integer control
//   keeps the whole part, a switch 0 or 1, a ring the item index, a list the
//   selected index); text only for text and label controls.  A ring index
//   outside its items is refused with TOOLKIT_OUT_OF_RANGE and changes nothing.
// - ControlGet of text into a buffer too small gives the text cut to fit and
//   TOOLKIT_OUT_OF_RANGE; of a ring as text, the selected item's label.
// - PopupChooseFile gives TOOLKIT_OUT_OF_RANGE and an empty path when the
//   chosen path does not fit the buffer (a cut path would name another file).
// - PopupWaitEvent without a popup gives TOOLKIT_BAD_HANDLE.
// - ListAppend with a negative position or one past the end appends; the
//   selection stays on the item it was on, and the first item of an empty
//   list becomes selected.
// - ChartPlot takes count values, from firstIndex on, every gap+1-th, as
//   whole points of the chart's traces (a count that is not a multiple of the
//   traces, or values past the end of the span, are refused); a chart keeps
//   its last CHART_HISTORY points.
// - GraphSetRange refuses a manual axis whose minimum is not below its maximum.
// - ChartPlotSeries replaces what a chart shows with a series: one x per
//   point (finite, never falling) and the traces' values of each point,
//   interleaved by trace (NaN: a gap); any number of points.  The chart then
//   draws the points whose x lies in its x range, thinned to the lowest and
//   highest value of each dot column, so no spike is lost.  ChartPlot on it
//   starts plotting points again (the series is dropped).
// - ChartSetTrace names a trace (its legend, in the trace's colour) and gives
//   it its own y range (yMode 0, yMin below yMax) or the chart's (yMode -1).
// - ChartSetCursor puts a series chart's cursor, a vertical line, at x (NaN:
//   none).
// - A chart marked `keys` in VUVOR.UIR takes the focus; the keys it takes
//   (CHART_KEY_*) are its events, and its value (ControlGet) is the last of
//   them.  A chart marked `time` has x in seconds and shows the times of day
//   of round moments under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

constexpr int16_t MENU_BAR_PANEL = 9999;

// The resource file every panel and menu bar of the program comes from, and
// what the program says when one of them cannot be loaded: two texts, the
// second with a line feed (the main menu's, and the constants popup's).
constexpr const char* RESOURCE_FILE = "VUVOR.UIR";
constexpr const char* RESOURCE_READ_ERROR = "Error in reading VUVOR.UIR";
constexpr const char* RESOURCE_READ_ERROR_LINE = "Error in reading VUVOR.UIR\n";

// Results of PopupChooseFile.
constexpr int16_t CHOOSE_CANCELLED = 0;
constexpr int16_t CHOOSE_EXISTING_FILE = 1;
constexpr int16_t CHOOSE_NEW_NAME = 2;

// What the features say of a file the operator chose: a new name where a
// file to read was asked for (spelt as the program always has), the
// question before a file is replaced (formatted with its path or name), and
// a chosen file that cannot be opened.
constexpr const char* EXISTING_FILE_REQUIRED = "You must select an exising file";
constexpr const char* REPLACE_QUESTION = "Do you want to replace %s?";
constexpr const char* FILE_OPEN_ERROR = "Error in opening file";

// The clock: ClockSeconds counts seconds since midnight in ticks of
// 1 / CLOCK_TICKS_PER_SECOND s, and rolls over after CLOCK_SECONDS_PER_DAY.
constexpr double CLOCK_TICKS_PER_SECOND = 18.2065;
constexpr double CLOCK_TICK = 1 / CLOCK_TICKS_PER_SECOND;
constexpr double CLOCK_SECONDS_PER_DAY = 86400.0;

// Element type of ChartPlot values.
constexpr int16_t CHART_DOUBLE = 4;

// The keys a chart that takes keys sends as its events (its value).
constexpr int16_t CHART_KEY_LEFT = 1;        // Left: the cursor a step earlier
constexpr int16_t CHART_KEY_RIGHT = 2;       // Right: a step later
constexpr int16_t CHART_KEY_PAGE_LEFT = 3;   // PgUp: the span shown earlier
constexpr int16_t CHART_KEY_PAGE_RIGHT = 4;  // PgDn: later
constexpr int16_t CHART_KEY_FIRST = 5;       // Home: to the beginning
constexpr int16_t CHART_KEY_LAST = 6;        // End: to the end
constexpr int16_t CHART_KEY_ZOOM_IN = 7;     // +: a shorter span
constexpr int16_t CHART_KEY_ZOOM_OUT = 8;    // -: a longer span

// Failure codes shared by the operations (all negative).
constexpr int16_t TOOLKIT_NO_DISPLAY = -1;     // ToolkitOpen: the display cannot be driven
constexpr int16_t TOOLKIT_BAD_RESOURCE = -2;   // resource file missing or faulty
constexpr int16_t TOOLKIT_NO_PANEL = -3;       // panel number not in the resource file
constexpr int16_t TOOLKIT_BAD_HANDLE = -4;     // handle not open
constexpr int16_t TOOLKIT_BAD_CONTROL = -5;    // control number not on that panel
constexpr int16_t TOOLKIT_WRONG_KIND = -6;     // value kind does not fit the control
constexpr int16_t TOOLKIT_NO_BACKEND = -7;     // no backend installed
constexpr int16_t TOOLKIT_OUT_OF_RANGE = -8;   // ring index, list position ... outside the control
constexpr int16_t TOOLKIT_ENDED = -9;          // a wait: the toolkit gives no more events

int16_t ToolkitOpen();
void ToolkitClose();
// True once the toolkit gives no more events; ToolkitRunFailed: and that is
// because the run failed (a script fault), not because the operator went.
bool ToolkitEnded();
bool ToolkitRunFailed();

int16_t PanelOpen(const char* resourceFile, int16_t panelNumber);
int16_t PanelClose(int16_t panel);
int16_t PanelShow(int16_t panel);
int16_t PanelHide(int16_t panel);
int16_t PanelWaitEvent(int16_t wait, int16_t* panel, int16_t* control);

int16_t PopupBegin(int16_t panel);
int16_t PopupWaitEvent(int16_t wait, int16_t* control);
int16_t PopupEnd(int16_t which);  // 0: the top popup; any other value: all popups
int16_t PopupMessage(const char* text);
// As PopupMessage, with a note on the bottom line while the message is up
// (toolkit::HeldNote): the cause of a failure beside the message that
// reports it.  A null or empty note: as PopupMessage.
int16_t PopupMessage(const char* text, const char* note);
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
// As ControlEnable; a dimmed control keeps the reason beside it in the
// model (Control::dimReason), for the operator who reaches for it.  Menu-bar
// numbers keep none.
int16_t ControlEnable(int16_t panel, int16_t control, int16_t enabled, const char* reason);
// Hides a control (visible 0) or shows it again: a hidden control is not
// drawn and the operator cannot reach it (no focus, letter, click, Esc or
// script event); the program still sets and reads its value.
int16_t ControlVisible(int16_t panel, int16_t control, int16_t visible);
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
int16_t ChartPlotSeries(int16_t panel, int16_t control, std::span<const double> x, std::span<const double> values);
int16_t ChartSetTrace(int16_t panel, int16_t control, int16_t trace, const char* name, int16_t yMode, double yMin,
                      double yMax);
int16_t ChartSetCursor(int16_t panel, int16_t control, double x);

double ClockSeconds();
void ClockWait(double seconds);
const char* ClockDateText();  // "MM-DD-YYYY"
const char* ClockTimeText();  // "HH:MM:SS"

namespace toolkit {

// The program waits on something outside (the recorder) and takes no events
// meanwhile.  While a WaitingNotice lives, the backend says so once the wait
// has lasted WAITING_NOTICE_DELAY seconds: the terminal on its bottom line,
// the script with a "note" line of its transcript (written when the wait
// ends).  Keys typed meanwhile are kept for the next event wait.  Notices
// nest; the outermost one counts.  The link's waits make one each.
constexpr const char* WAITING_FOR_RECORDER = "waiting for the recorder ...";
constexpr double WAITING_NOTICE_DELAY = 0.5;

class WaitingNotice {
 public:
  explicit WaitingNotice(const char* text = WAITING_FOR_RECORDER);
  ~WaitingNotice();
  WaitingNotice(const WaitingNotice&) = delete;
  WaitingNotice& operator=(const WaitingNotice&) = delete;
};

// A note on the bottom line: what just happened, said without a popup and
// without stopping the operator ("Saved 212 lines to /bench/A.RNG").  The
// terminal shows it in the key-hint line's row, in front of the hints, for
// NOTE_SECONDS or until a later note takes its place; the script writes a
// transcript line note "text".  An empty text says nothing.
constexpr double NOTE_SECONDS = 5.0;
void Note(const std::string& text);

// A note that stays while something is up: while a HeldNote lives the
// bottom line says its text in front of the hints of whatever is shown (a
// message box, a popup), the terminal until it goes, the script with a
// note line when it begins.  Notes held inside one another show the
// innermost; an empty text holds nothing.
class HeldNote {
 public:
  explicit HeldNote(const std::string& text);
  ~HeldNote();
  HeldNote(const HeldNote&) = delete;
  HeldNote& operator=(const HeldNote&) = delete;

 private:
  bool held_ = false;
};

// A long transfer the operator may stop (a card read-out, a download, a
// send): while a Stoppable lives, Esc or Ctrl-C asks it to stop, and the
// backend says how (the terminal on its bottom line).  StopAsked looks
// without blocking: true once the operator has asked since the outermost
// Stoppable began, or once the toolkit has ended (nobody is left to wait
// for the transfer); false while no Stoppable lives.  Keys other than Esc
// and Ctrl-C typed meanwhile are kept for the next event wait.  The
// transfer decides where it stops (between commands, or by reading the
// rest of a reply away) and says what it kept.
constexpr const char* STOP_HINT = "Esc or Ctrl-C stops";
// The bottom line once a stop was asked, while the transfer ends.
constexpr const char* STOPPING = "Stopping ...";

class Stoppable {
 public:
  explicit Stoppable(const char* hint = STOP_HINT);
  ~Stoppable();
  Stoppable(const Stoppable&) = delete;
  Stoppable& operator=(const Stoppable&) = delete;
};

bool StopAsked();
// Keys the operator typed while the program waited on the recorder
// (WaitingNotice) since it last listened are dropped: a message or popup
// that reports how the wait ended is then not answered by keys typed
// before it was seen.  Message boxes, questions and file choosers do this
// themselves; a popup of the program that reports a failure of the wait
// calls it before it is shown.
void DropKeysTypedWhileWaiting();

// How many operator events PanelWaitEvent and PopupWaitEvent have handed to
// the program (a control's event or a menu item; a poll that finds nothing
// is none).  The handling of one event is one operator action: the link
// keeps what it learnt of a failing line until the next one.
uint32_t OperatorEvents();

}  // namespace toolkit
