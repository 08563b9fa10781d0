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

struct Control {
  int16_t number = 0;
  ControlKind kind = ControlKind::Label;
  std::string label;          // caption shown beside or on the control
  int16_t row = 0, col = 0;   // position inside the panel
  int16_t width = 0;          // width of the value field in cells
  int16_t height = 1;         // rows (lists, charts)
  bool enabled = true;
  // Current value, by kind: integer/switch/progress in intValue, double in
  // doubleValue, text in text, ring: selected item index in intValue.
  int intValue = 0;
  double doubleValue = 0;
  std::string text;
  std::vector<RingItem> items;         // ring items
  std::vector<std::string> listItems;  // list items
  int listSelected = -1;
  // Chart: points plotted so far, each a vector of trace values.
  std::vector<std::vector<double>> chartPoints;
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
};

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

struct Menu {
  std::string label;
  std::vector<MenuItem> items;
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
  const MenuBar* menuBar = nullptr;            // the open menu bar, if any
  std::vector<MenuItem*> menuItems;            // every item of the open bar, for dimming
  Panel* Get(int16_t handle);
  Panel* Active();                             // top popup, else the last shown panel
};

Model& GetModel();

class Backend {
 public:
  virtual ~Backend() = default;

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
  virtual void NotifyFocus(const Panel&, const Control&) {}
  virtual void NotifyMenuBar(const MenuBar*) {}
  virtual void NotifyMenuItemEnabled(const MenuItem&) {}
  virtual void NotifyList(const Panel&, const Control&) {}
  virtual void NotifyChart(const Panel&, const Control&) {}

  // Operator input.  scopePopup: only the top popup (PopupWaitEvent) may send
  // events; otherwise the shown panels and the menu bar.  wait 0 polls.
  virtual Event WaitEvent(int16_t wait, bool scopePopup) = 0;
  virtual void Message(const std::string& text) = 0;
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

}  // namespace toolkit
