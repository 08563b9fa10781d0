// The toolkit core's panel model and the interface a backend implements.
//
// Contract
// - The core (toolkit.cpp) owns the panel model: the resource file as loaded,
//   the open panels with their controls' values, ring selections, dimming and
//   list items, the popup stack and the menu bar.  The rules every caller
//   relies on (the ring rule, list insertion, popup stack order, dimmed menu
//   items) are applied there, once, for both backends.
// - A backend turns the model into something the operator sees and turns the
//   operator's actions into events.  It is told about every change through the
//   Notify* calls (the scripted backend writes its transcript from them; the
//   terminal backend redraws) and asked for events, messages, answers, file
//   names and the time.
// - WaitEvent may change control values in the model (the operator typed into a
//   field, stepped a ring, toggled a switch) before it returns the event.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace toolkit {

enum class ControlKind { Text, Integer, Double, Ring, Switch, Button, List, Chart, Progress, Label };

struct RingItem {
  std::string label;
  int value = 0;
};

// A trace of a chart: the name its legend shows (in the trace's colour) and
// its own y range, or the chart's.
struct ChartTrace {
  std::string name;
  bool ownRange = false;
  double yMin = 0, yMax = 1;
};

struct Control {
  int16_t number = 0;
  ControlKind kind = ControlKind::Label;
  std::string label;          // caption shown beside or on the control
  int16_t row = 0, col = 0;   // position inside the panel
  int16_t width = 0;          // width of the value field in cells
  int16_t height = 1;         // rows (lists, charts)
  int16_t length = 0;         // text: the most characters it takes, 0 for its width (a longer
                              // text scrolls in its field while it is edited)
  bool enabled = true;
  std::string dimReason;      // dimmed: why, when the program said (ControlEnable with a reason)
  bool visible = true;        // hidden (ControlVisible): not drawn, and usable in no way
  bool escape = false;        // button: Esc on its panel presses it (and Ctrl-C, unless another is marked)
  bool interrupt = false;     // button: Ctrl-C on its panel presses it (the main panel's Exit)
  int16_t enter = -1;         // list: the button Enter on it (or a double click) presses; -1 none
  // Current value, by kind: integer/switch/progress in intValue, double in
  // doubleValue, text in text, ring: selected item index in intValue.
  int intValue = 0;
  double doubleValue = 0;
  std::string text;
  std::vector<RingItem> items;         // ring items
  std::vector<std::string> listItems;  // list items
  int listSelected = -1;
  // Chart: points plotted so far, each a vector of trace values.
  std::vector<std::vector<double>> chartPoints;  // oldest first, at most CHART_HISTORY
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
  int16_t traces = 1;         // chart: values per plotted point
  // Chart of a series (ChartPlotSeries) instead of plotted points: the x of
  // each point, rising, and traces values per point (NaN: a gap).
  std::vector<double> seriesX;
  std::vector<double> seriesValues;
  std::vector<ChartTrace> chartTraces;  // per trace (ChartSetTrace); fewer: the rest as the chart
  double cursorX = std::numeric_limits<double>::quiet_NaN();  // series chart: NaN, or where the cursor stands
  bool timeAxis = false;      // chart: x is seconds, its times of day shown under it ('time')
  bool takesKeys = false;     // chart: takes the focus, its keys are its events ('keys'); intValue the last
};

// Whether the operator can reach a control: shown and not dimmed.
inline bool Usable(const Control& c) { return c.enabled && c.visible; }

// The most characters the operator can type into a text control.
inline int TextLength(const Control& c) { return c.length > 0 ? c.length : c.width; }

// The most points a chart keeps; older ones are dropped as new ones arrive.
// A series (ChartPlotSeries) has no such limit: it is drawn thinned, the
// lowest and highest value of each dot column.
constexpr size_t CHART_HISTORY = 1000;

// The names of the keys a chart that takes keys sends (CHART_KEY_*), as the
// script and the hint line call them: "Left", "PgUp", "+" ...; "" for none.
const char* ChartKeyName(int key);
// The key of a name, or 0.
int ChartKeyOf(const std::string& name);

struct PanelTemplate {
  int16_t number = 0;
  std::string title;
  int16_t rows = 0, cols = 0;
  std::vector<Control> controls;
};

struct MenuItem {
  int16_t number = 0;   // the event number the item sends
  std::string label;
  bool enabled = true;
};

// A menu of the bar.  Its title has an event number of its own (menu index
// times 256 in VUVOR.UIR); dimming that number dims the whole menu, and a
// menu without items sends its title's number when it is chosen.
struct Menu {
  std::string label;
  std::vector<MenuItem> items;
  int16_t number = 0;
  bool enabled = true;
};

struct MenuBar {
  int16_t number = 0;
  std::vector<Menu> menus;
};

struct Panel {
  int16_t handle = -1;
  PanelTemplate layout;   // copied from the resource file at PanelOpen
  bool shown = false;
  bool popup = false;     // on the popup stack
  int16_t focus = -1;     // control number with the focus, -1 none
  Control* Find(int16_t control);
  const Control* Find(int16_t control) const;
};

// What a wait returns: panel handle (or MENU_BAR_PANEL) and control or menu
// item number; control -1 when nothing happened.
struct Event {
  int16_t panel = -1;
  int16_t control = -1;
};

// The model the core keeps and the backends read.
struct Model {
  std::vector<std::unique_ptr<Panel>> panels;  // index is the handle; closed panels are null
  std::vector<int16_t> popupStack;             // handles, top last
  MenuBar* menuBar = nullptr;                  // the open menu bar, if any (owned by the core)
  std::vector<MenuItem*> menuItems;            // every item of the open bar, for dimming
  std::vector<int16_t> shownOrder;             // shown panels, the most recently shown last
  int16_t focusPanel = -1;                     // panel of the last ControlFocus
  Panel* Get(int16_t handle);
  Panel* Active();                             // top popup, else the last shown panel
  // True when a menu-bar event of that number may be sent: the bar is open,
  // the number is an item or a title without items, and neither it nor its
  // menu is dimmed.
  bool MenuNumberUsable(int16_t number) const;
};

Model& GetModel();

// The enabled button Esc presses on a panel (its escape button), the one
// Ctrl-C presses (its interrupt button, else the escape button), and the one
// Enter on a list presses (the list's enter button); nullptr when the panel
// has none that is enabled.
Control* EscapeButton(Panel& panel);
Control* InterruptButton(Panel& panel);
Control* EnterButton(Panel& panel, const Control& list);

// Why a backend gives no more events.
enum class Ending : uint8_t {
  None,          // events may come
  OperatorGone,  // the terminal went away: the program ends as Exit does
  RunFailed,     // the run failed (a script fault): the program saves nothing more
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Once it is not None it stays so; the core then answers every wait,
  // message, question and file chooser itself and tells the backend of each
  // with CalledAfterEnd (what names the call).
  virtual Ending Ended() const { return Ending::None; }
  virtual void CalledAfterEnd(const char* /*what*/) {}

  virtual int16_t Open() = 0;   // 0 when the display can be driven
  virtual void Close() = 0;

  // Changes of the model, after the core applied them.
  virtual void NotifyPanelOpened(const Panel&) {}
  virtual void NotifyPanelClosed(const Panel&) {}
  virtual void NotifyPanelShown(const Panel&) {}
  virtual void NotifyPanelHidden(const Panel&) {}
  virtual void NotifyPopupBegin(const Panel&) {}
  virtual void NotifyPopupEnd(const Panel&) {}
  virtual void NotifyControlSet(const Panel&, const Control&) {}
  virtual void NotifyControlEnabled(const Panel&, const Control&) {}
  virtual void NotifyControlVisible(const Panel&, const Control&) {}
  virtual void NotifyFocus(const Panel&, const Control&) {}
  virtual void NotifyMenuBar(const MenuBar*) {}
  virtual void NotifyMenuItemEnabled(const MenuItem&) {}
  virtual void NotifyList(const Panel&, const Control&) {}  // ListRefresh, list selection set
  virtual void NotifyListInsert(const Panel&, const Control&, int /*position*/) {}
  // PanelOpen or MenuBarOpen failed on the resource file; the text says where
  // and why (path:line: what was expected).
  virtual void NotifyResourceFault(const std::string&) {}
  virtual void NotifyChart(const Panel&, const Control&) {}  // ChartPlot added points
  virtual void NotifyChartRange(const Panel& p, const Control& c) { NotifyChart(p, c); }  // GraphSetRange
  virtual void NotifyChartSeries(const Panel& p, const Control& c) { NotifyChart(p, c); }  // ChartPlotSeries
  virtual void NotifyChartTrace(const Panel& p, const Control& c, int /*trace*/) { NotifyChart(p, c); }
  virtual void NotifyChartCursor(const Panel& p, const Control& c) { NotifyChart(p, c); }
  // A WaitingNotice began (its text) or ended (the empty text); the backend
  // shows the text once the wait has lasted WAITING_NOTICE_DELAY.
  virtual void NotifyWaiting(const std::string& /*text*/) {}
  // A note for a moment (toolkit::Note).
  virtual void NotifyNote(const std::string& /*text*/) {}
  // The held note to show now (toolkit::HeldNote), empty when none is held;
  // began: it is a note that has just begun (not one shown again when an
  // inner one ended).
  virtual void NotifyHeldNote(const std::string& /*shown*/, bool /*began*/) {}
  // A transfer the operator may stop began (the text says how to stop it)
  // or ended (the empty text).
  virtual void NotifyStoppable(const std::string& /*text*/) {}
  // Looks, without blocking, whether the operator asked to stop since the
  // last look (Esc or Ctrl-C); any other key is kept for the next wait.
  virtual bool StopPressed() { return false; }
  // toolkit::DropKeysTypedWhileWaiting.
  virtual void DropKeysTypedWhileWaiting() {}

  // Operator input.  scopePopup: only the top popup (PopupWaitEvent) may send
  // events; otherwise the shown panels and the menu bar.  wait 0 polls.
  virtual Event WaitEvent(int16_t wait, bool scopePopup) = 0;
  virtual void Message(const std::string& text) = 0;
  // A message with a note on the bottom line while it is up (the note is
  // not empty); a backend that cannot show it shows the message alone.
  virtual void MessageWithNote(const std::string& text, const std::string& /*note*/) { Message(text); }
  virtual bool Confirm(const std::string& text) = 0;
  // Fills path; returns CHOOSE_CANCELLED, CHOOSE_EXISTING_FILE or CHOOSE_NEW_NAME.
  virtual int16_t ChooseFile(const std::string& defaultDirectory, const std::string& pattern,
                             const std::string& title, bool stayInDirectory, bool forceExtension,
                             std::string& path) = 0;

  // The clock: seconds since midnight (not yet quantised to ticks), a pause,
  // and the calendar date of today.
  virtual double Seconds() = 0;
  virtual void Sleep(double seconds) = 0;
  virtual void Today(int& year, int& month, int& day) = 0;
};

// Installs the backend every operation forwards to (not owned).  nullptr
// uninstalls it.
void ToolkitInstallBackend(Backend* backend);

// Closes every panel and popup and the menu bar without telling the backend,
// so the next run starts from an empty model (used when a scripted run ends).
void ToolkitReset();

// The PC's own clock, for backends that run in real time: seconds since local
// midnight, a pause (restarted after signals), and today's date.
double RealSeconds();
void RealSleep(double seconds);
void RealToday(int& year, int& month, int& day);

// The file chooser's rule for a name the operator typed or picked, shared by
// both backends: a relative name is taken in the default directory (the
// current directory when it is empty); with forceExtension the pattern's
// extension replaces the name's (the pattern's extension is what follows its
// last '.', e.g. "RNG" of "*.RNG").  Gives the full path and
// CHOOSE_EXISTING_FILE when a regular file of that path exists,
// CHOOSE_NEW_NAME otherwise.  An empty name or a directory gives
// CHOOSE_CANCELLED and an empty path.
int16_t ResolveChosenFile(const std::string& defaultDirectory, const std::string& pattern,
                          bool forceExtension, const std::string& typed, std::string& path);

// True when a file name (without directory) matches a chooser pattern such as
// "*.RNG", "DATA??.PRN" or "*.*"; the comparison ignores case, as DOS did.
bool PatternMatches(const std::string& pattern, const std::string& name);

}  // namespace toolkit
