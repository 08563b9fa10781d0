// The toolkit core: the panel model and the rules every backend shares.  Each
// operation applies its change to the model, then tells the backend.
#include "app/toolkit/toolkit.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>

#include "app/toolkit/backend.h"
#include "app/toolkit/resource.h"

namespace toolkit {

namespace {

// Holds the state that the calls below share: one installed backend, one model of panels and
// popups, one menu bar, and the nesting depths of the scoped notices. A handle or control number
// is looked up in the model, the change is checked and stored, and the backend is then notified
// with the stored object. Opening a panel, a menu bar or a message opens the backend on demand,
// while the event waits refuse to run until that has happened. Model changes mostly work with no
// backend installed; the notification is then left out.
Backend* installed = nullptr;
// Counts the live WaitingNotice objects, so that nested ones give a single notice on the backend.
int waitingDepth = 0;
std::vector<std::string> heldNotes;  // the HeldNotes that live, innermost last
int stoppableDepth = 0;
// Latched by StopAsked and cleared when the outermost Stoppable begins and ends, so one stop
// request doesn't leak into the next stoppable stretch.
bool stopAsked = false;
// Goes up by one for each event wait that returns a control. Callers can compare two readings to
// see whether the operator did something in between.
uint32_t operatorEvents = 0;
bool opened = false;
Model model;
// The open menu bar's own copy. model.menuBar and the pointers in model.menuItems point into it,
// so replacing it means resetting or refilling both.
MenuBar openBar;

// Removes every occurrence and does nothing when the handle is absent, so callers needn't check
// whether the panel was shown or a popup.
void Forget(std::vector<int16_t>& list, int16_t handle) {
  list.erase(std::remove(list.begin(), list.end(), handle), list.end());
}

// The resource file is looked at for every open, so an edited file is
// picked up at once; an unchanged one is not parsed again.
std::shared_ptr<const Resource> Load(const char* fileName) {
  // A null file name is passed on as an empty one. On failure the loader's message goes to the
  // backend here, so callers just return their status code.
  ResourceError error;
  std::shared_ptr<const Resource> resource = LoadResourceFile(fileName ? fileName : "", error);
  if (!resource && installed) installed->NotifyResourceFault(error.message);
  return resource;
}

// Looks up panel and control, then runs fn on them and returns its status. Because the lookup
// comes first, a bad handle or number is reported before fn can find fault with the value or the
// kind.
template <typename Fn>
int16_t WithControl(int16_t panel, int16_t control, Fn fn) {
  Panel* p = model.Get(panel);
  if (!p) return TOOLKIT_BAD_HANDLE;
  Control* c = p->Find(control);
  if (!c) return TOOLKIT_BAD_CONTROL;
  return fn(*p, *c);
}

// Stores a number according to the control's kind and notifies the backend on success. A refused
// value leaves the control as it was. integral tells whether the caller used the int overload,
// which matters for lists.
int16_t SetNumber(Panel& p, Control& c, double value, bool integral) {
  switch (c.kind) {
    case ControlKind::Integer:
    case ControlKind::Progress:
      // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
      // The cast below is then within int's range; 2.9 is stored as 2.
      if (!(value >= INT_MIN && value <= INT_MAX)) return TOOLKIT_OUT_OF_RANGE;
      c.intValue = static_cast<int>(value);
      break;
    case ControlKind::Switch:
      c.intValue = value != 0 ? 1 : 0;
      break;
    case ControlKind::Double:
      if (!std::isfinite(value)) return TOOLKIT_OUT_OF_RANGE;
      c.doubleValue = value;
      break;
    case ControlKind::Ring: {
      // A ring is set by the index of the item to select.
      if (!(value >= 0 && value < static_cast<double>(c.items.size()))) return TOOLKIT_OUT_OF_RANGE;
      c.intValue = static_cast<int>(value);
      break;
    }
    case ControlKind::List:
      // A list takes its index from the int overload alone; a double is refused even when it is
      // whole.
      if (!integral || !(value >= 0 && value < static_cast<double>(c.listItems.size()))) {
        return TOOLKIT_OUT_OF_RANGE;
      }
      c.listSelected = static_cast<int>(value);
      // A list has its own notification, so this case returns here instead of falling through to
      // the general one below.
      if (installed) installed->NotifyList(p, c);
      return 0;
    default:
      return TOOLKIT_WRONG_KIND;
  }
  if (installed) installed->NotifyControlSet(p, c);
  return 0;
}

// The value a numeric read gives: a ring gives its selected item's value.
int16_t GetNumber(const Control& c, double& value) {
  switch (c.kind) {
    case ControlKind::Integer:
    case ControlKind::Progress:
    case ControlKind::Switch:
      value = c.intValue;
      return 0;
    case ControlKind::Double:
      value = c.doubleValue;
      return 0;
    case ControlKind::Ring:
      // The stored index is checked again before it is used, since a ring without items has
      // nothing to read.
      if (c.intValue < 0 || c.intValue >= static_cast<int>(c.items.size())) return TOOLKIT_OUT_OF_RANGE;
      value = c.items[static_cast<size_t>(c.intValue)].value;
      return 0;
    case ControlKind::List:
      value = c.listSelected;
      return 0;
    case ControlKind::Chart:
      // The last key a chart that takes keys was sent.
      value = c.intValue;
      return 0;
    default:
      return TOOLKIT_WRONG_KIND;
  }
}

// The keys of a chart that takes keys, by CHART_KEY_* value.
constexpr const char* CHART_KEY_NAMES[] = {"", "Left", "Right", "PgUp", "PgDn", "Home", "End", "+", "-"};

// Copies text into a caller's buffer, always terminated; a text that does
// not fit is cut and reported.
int16_t CopyOut(const std::string& text, std::span<char> out) {
  if (out.empty()) return TOOLKIT_OUT_OF_RANGE;
  // One byte is kept back for the terminator: "hello" into a buffer of 4 gives "hel" and an
  // out-of-range status, and a buffer of 6 takes it whole. The empty buffer was refused above
  // because size() - 1 would wrap around.
  size_t n = std::min(text.size(), out.size() - 1);
  std::memcpy(out.data(), text.data(), n);
  out[n] = '\0';
  return n == text.size() ? 0 : TOOLKIT_OUT_OF_RANGE;
}

// Flattens the items of the open bar into model.menuItems in menu order. The pointers stay good
// only while openBar's menus and items aren't added to, removed or replaced, so this runs again
// after each new bar is copied in.
void FillMenuItems() {
  model.menuItems.clear();
  for (auto& menu : openBar.menus) {
    for (auto& item : menu.items) model.menuItems.push_back(&item);
  }
}

}  // namespace

// Takes the first control with that number, so an earlier duplicate hides a later one. The pointer
// leads into the panel's own layout and dies with the panel.
Control* Panel::Find(int16_t control) {
  for (auto& c : layout.controls) {
    if (c.number == control) return &c;
  }
  return nullptr;
}

const Control* Panel::Find(int16_t control) const {
  // The cast lets both overloads share one search. The search changes nothing, and the result is
  // const again on return.
  return const_cast<Panel*>(this)->Find(control);
}

// A handle is an index into panels. A closed panel leaves a null slot, so a stale handle gives
// null here until PanelOpen reuses the slot; after that it names the new panel.
Panel* Model::Get(int16_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= panels.size()) return nullptr;
  return panels[static_cast<size_t>(handle)].get();
}

// The innermost popup comes before the shown panels, and among those the one shown last wins. Null
// means there is neither.
Panel* Model::Active() {
  if (!popupStack.empty()) return Get(popupStack.back());
  if (!shownOrder.empty()) return Get(shownOrder.back());
  return nullptr;
}

bool Model::MenuNumberUsable(int16_t number) const {
  if (!menuBar) return false;
  for (const auto& menu : menuBar->menus) {
    // A menu's own number can be chosen only when the menu has no items; otherwise the title
    // merely leads to them.
    if (menu.number == number) return menu.enabled && menu.items.empty();
    for (const auto& item : menu.items) {
      // An item needs its menu enabled as well, so dimming a title blocks its items without
      // touching their own flags.
      if (item.number == number) return menu.enabled && item.enabled;
    }
  }
  return false;
}

Model& GetModel() { return model; }

// Only the outermost notice sets the text; the text of a nested one is dropped. The count rises
// even without a backend, which keeps it paired with the destructor.
WaitingNotice::WaitingNotice(const char* text) {
  if (waitingDepth++ == 0 && installed) installed->NotifyWaiting(text && *text ? text : WAITING_FOR_RECORDER);
}

WaitingNotice::~WaitingNotice() {
  // An empty string takes the notice down, and it is sent once the outermost one ends.
  if (--waitingDepth == 0 && installed) installed->NotifyWaiting(std::string());
}

// Nested scopes join the outermost one: its hint stays up, and a stop asked for earlier in it
// still counts.
Stoppable::Stoppable(const char* hint) {
  if (stoppableDepth++ > 0) return;
  stopAsked = false;
  if (installed) installed->NotifyStoppable(hint && *hint ? hint : STOP_HINT);
}

Stoppable::~Stoppable() {
  if (--stoppableDepth > 0) return;
  stopAsked = false;
  if (installed) installed->NotifyStoppable(std::string());
}

// Meant to be polled inside a Stoppable; outside one it answers false without asking the backend.
// Once true it stays true until the outermost scope ends, so each later poll in that scope agrees.
bool StopAsked() {
  if (stoppableDepth == 0) return false;
  if (!stopAsked && installed) {
    // The end of the backend counts as a stop, so a long operation gives up when the program is
    // ending as well as when the operator asks.
    stopAsked = installed->Ended() != Ending::None || installed->StopPressed();
    // What is left of the transfer (a reply read away) is no more to stop.
    if (stopAsked) installed->NotifyStoppable(STOPPING);
  }
  return stopAsked;
}

// Takes the first usable button marked escape, in layout order, or null when there is none.
Control* EscapeButton(Panel& panel) {
  for (Control& control : panel.layout.controls)
    if (control.escape && control.kind == ControlKind::Button && Usable(control)) return &control;
  return nullptr;
}

Control* InterruptButton(Panel& panel) {
  for (Control& control : panel.layout.controls)
    if (control.interrupt && control.kind == ControlKind::Button && Usable(control)) return &control;
  // Without a usable interrupt button, the escape button serves instead.
  return EscapeButton(panel);
}

// Finds the button that a list names by number in its enter field. A negative number means none,
// and a button that is absent, of another kind or not usable also gives null.
Control* EnterButton(Panel& panel, const Control& list) {
  if (list.kind != ControlKind::List || list.enter < 0) return nullptr;
  Control* button = panel.Find(list.enter);
  return button && button->kind == ControlKind::Button && Usable(*button) ? button : nullptr;
}

uint32_t OperatorEvents() { return operatorEvents; }

void Note(const std::string& text) {
  if (!text.empty() && installed) installed->NotifyNote(text);
}

// An empty text makes an object that holds nothing; held_ records this so that the destructor
// doesn't pop someone else's note.
HeldNote::HeldNote(const std::string& text) : held_(!text.empty()) {
  if (!held_) return;
  heldNotes.push_back(text);
  if (installed) installed->NotifyHeldNote(text, true);
}

HeldNote::~HeldNote() {
  if (!held_ || heldNotes.empty()) return;  // (the model was reset meanwhile)
  heldNotes.pop_back();
  // Ending a note brings back the one around it, or an empty string when it was the last. The pop
  // removes the innermost entry, so these objects must end in the reverse of the order they began
  // in.
  if (installed) installed->NotifyHeldNote(heldNotes.empty() ? std::string() : heldNotes.back(), false);
}

void DropKeysTypedWhileWaiting() {
  if (installed) installed->DropKeysTypedWhileWaiting();
}

// The core keeps the bare pointer and doesn't delete it, so the backend must outlive its use here.
// Clearing opened makes the next ToolkitOpen call Open on the new backend.
void ToolkitInstallBackend(Backend* backend) {
  installed = backend;
  opened = false;
}

// Clears the model without notifying the backend. The backend stays installed, and a later open
// starts it again.
void ToolkitReset() {
  heldNotes.clear();
  model.panels.clear();
  model.popupStack.clear();
  model.shownOrder.clear();
  model.focusPanel = -1;
  model.menuBar = nullptr;
  model.menuItems.clear();
  openBar = MenuBar{};
  opened = false;
}

// Gives the local time of day as seconds since midnight by the wall clock, with the fraction:
// 01:02:03.5 gives 3723.5.
double RealSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  time_t t = now.tv_sec;
  tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

void RealSleep(double seconds) {
  // Zero, negative and NaN durations return at once.
  if (!(seconds > 0)) return;
  timespec left{};
  left.tv_sec = static_cast<time_t>(seconds);
  // The whole seconds go in tv_sec and the rest here: 2.25 becomes 2 s and 250000000 ns.
  left.tv_nsec = static_cast<long>((seconds - static_cast<double>(left.tv_sec)) * 1e9);
  // A signal can cut the sleep short. nanosleep then writes the time left into the same variable,
  // so the loop sleeps just the remainder.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void RealToday(int& year, int& month, int& day) {
  time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
}

// Compares without regard to case and goes back to the latest '*' on a mismatch. For "A*C" and
// "abcbc", the star first takes "b" and C meets the first "c"; as text is left over, the star is
// stretched until C meets the last "c", and the match succeeds.
bool PatternMatches(const std::string& pattern, const std::string& name) {
  // '*' any run, '?' one character; "*.*" also takes names without a dot.
  if (pattern == "*.*" || pattern == "*") return true;
  size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remembers the star and where its run begins; at first the run is empty.
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      // Lets the star take one more character and tries the rest of the pattern again from there.
      // Going back to the latest star is enough, since an earlier one couldn't gain anything by
      // taking more.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so the pattern must be too, apart from trailing stars.
  return p == pattern.size();
}

// Turns what was typed into a full path and tells whether the file exists. path stays empty on
// each cancelled result, and nothing is created on disk.
int16_t ResolveChosenFile(const std::string& defaultDirectory, const std::string& pattern,
                          bool forceExtension, const std::string& typed, std::string& path) {
  namespace fs = std::filesystem;
  path.clear();
  if (typed.empty()) return CHOOSE_CANCELLED;
  std::error_code ec;
  fs::path p(typed);
  // An absolute path is taken as typed; a relative one starts from the default directory, or from
  // the current one if none is given.
  if (p.is_relative()) {
    fs::path base = defaultDirectory.empty() ? fs::current_path(ec) : fs::path(defaultDirectory);
    if (ec) return CHOOSE_CANCELLED;
    if (base.is_relative()) base = fs::current_path(ec) / base;
    p = base / p;
  }
  p = p.lexically_normal();
  // After normalising, a text that ends in a separator, or "..", leaves no file name and counts as
  // cancelled.
  if (!p.has_filename()) return CHOOSE_CANCELLED;
  if (forceExtension) {
    size_t dot = pattern.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : pattern.substr(dot);
    // With pattern "*.dat", both "run" and "run.txt" become "run.dat". An extension with a
    // wildcard, as in "*.*", names no single extension, so the typed name is kept.
    if (!ext.empty() && ext.find_first_of("*?") == std::string::npos) p.replace_extension(ext);
  }
  // Tested after the extension is settled, since that may change which entry the path names.
  if (fs::is_directory(p, ec)) return CHOOSE_CANCELLED;
  path = p.string();
  return fs::is_regular_file(p, ec) ? CHOOSE_EXISTING_FILE : CHOOSE_NEW_NAME;
}

}  // namespace toolkit

using namespace toolkit;

namespace {

Ending EndOfBackend() { return installed ? installed->Ended() : Ending::None; }

// A call after the end: answered by the core, told to the backend.
bool AnsweredAfterEnd(const char* what) {
  if (EndOfBackend() == Ending::None) return false;
  // installed can't be null here: without a backend, the test above has already returned.
  installed->CalledAfterEnd(what);
  return true;
}

}  // namespace

bool ToolkitEnded() { return EndOfBackend() != Ending::None; }

bool ToolkitRunFailed() { return EndOfBackend() == Ending::RunFailed; }

// Can be called again at no cost: once open it returns 0 straight away. A failed Open leaves
// opened false, so the next call tries again.
int16_t ToolkitOpen() {
  if (!installed) return TOOLKIT_NO_BACKEND;
  if (opened) return 0;
  if (installed->Open() != 0) return TOOLKIT_NO_DISPLAY;
  opened = true;
  return 0;
}

void ToolkitClose() {
  // The backend is closed while the model is still whole, and the model is cleared afterwards.
  if (installed && opened) installed->Close();
  ToolkitReset();
}

// Opens the toolkit if needed, copies the panel's template into a free slot and returns the slot
// as the handle. The panel isn't shown yet; PanelShow does that.
int16_t PanelOpen(const char* resourceFile, int16_t panelNumber) {
  int16_t status = ToolkitOpen();
  if (status != 0) return status;
  const std::shared_ptr<const Resource> resource = Load(resourceFile);
  if (!resource) return TOOLKIT_BAD_RESOURCE;
  const PanelTemplate* layout = resource->FindPanel(panelNumber);
  if (!layout) {
    if (installed) {
      installed->NotifyResourceFault(std::string(resourceFile ? resourceFile : "") + ": no panel " + std::to_string(panelNumber));
    }
    return TOOLKIT_NO_PANEL;
  }
  // The lowest free slot is reused: with handles 0, 1 and 2 open and 1 closed, the next panel gets
  // 1.
  size_t slot = 0;
  while (slot < model.panels.size() && model.panels[slot]) ++slot;
  // Keeps the handle within int16_t, where negative values are not valid handles.
  if (slot >= 32767) return TOOLKIT_OUT_OF_RANGE;
  if (slot == model.panels.size()) model.panels.emplace_back();
  auto panel = std::make_unique<Panel>();
  panel->handle = static_cast<int16_t>(slot);
  // The panel gets its own copy of the template, so later changes to its controls don't touch the
  // shared resource.
  panel->layout = *layout;
  model.panels[slot] = std::move(panel);
  installed->NotifyPanelOpened(*model.panels[slot]);
  return static_cast<int16_t>(slot);
}

int16_t PanelClose(int16_t handle) {
  Panel* p = model.Get(handle);
  if (!p) return TOOLKIT_BAD_HANDLE;
  if (p->popup) {
    // A popup is ended before the panel is closed, so the popup stack doesn't keep a handle whose
    // slot may be reused.
    Forget(model.popupStack, handle);
    p->popup = false;
    if (installed) installed->NotifyPopupEnd(*p);
  }
  Forget(model.shownOrder, handle);
  p->shown = false;
  if (model.focusPanel == handle) model.focusPanel = -1;
  // The backend is told while the Panel still exists; the reset below destroys it, and pointers to
  // it or its controls are dead from then on.
  if (installed) installed->NotifyPanelClosed(*p);
  model.panels[static_cast<size_t>(handle)].reset();
  return 0;
}

int16_t PanelShow(int16_t handle) {
  Panel* p = model.Get(handle);
  if (!p) return TOOLKIT_BAD_HANDLE;
  p->shown = true;
  // Removing the handle before adding it keeps it in the list once, so showing a panel again
  // brings it to the end, where Active looks.
  Forget(model.shownOrder, handle);
  model.shownOrder.push_back(handle);
  if (installed) installed->NotifyPanelShown(*p);
  return 0;
}

int16_t PanelHide(int16_t handle) {
  Panel* p = model.Get(handle);
  if (!p) return TOOLKIT_BAD_HANDLE;
  p->shown = false;
  Forget(model.shownOrder, handle);
  if (installed) installed->NotifyPanelHidden(*p);
  return 0;
}

// Returns the control of the event, which is negative when there was none. The outputs are set to
// -1 first, so an early return doesn't leave old values in them.
int16_t PanelWaitEvent(int16_t wait, int16_t* panel, int16_t* control) {
  if (panel) *panel = -1;
  if (control) *control = -1;
  if (!installed || !opened) return TOOLKIT_NO_BACKEND;
  if (AnsweredAfterEnd("an event wait")) return TOOLKIT_ENDED;
  Event e = installed->WaitEvent(wait, false);
  // The backend may end during the wait, so this is asked again; an event that arrives with the
  // end is dropped and not counted.
  if (ToolkitEnded()) return TOOLKIT_ENDED;
  if (e.control >= 0) ++operatorEvents;
  if (panel) *panel = e.panel;
  if (control) *control = e.control;
  return e.control;
}

int16_t PopupBegin(int16_t handle) {
  Panel* p = model.Get(handle);
  if (!p) return TOOLKIT_BAD_HANDLE;
  // Beginning a popup that is already on the stack moves it to the top instead of listing it
  // twice.
  Forget(model.popupStack, handle);
  model.popupStack.push_back(handle);
  p->popup = true;
  if (installed) installed->NotifyPopupBegin(*p);
  return 0;
}

// Works like PanelWaitEvent but needs a popup on the stack, and passes true to the backend to say
// that this is a popup's wait.
int16_t PopupWaitEvent(int16_t wait, int16_t* control) {
  if (control) *control = -1;
  if (!installed || !opened) return TOOLKIT_NO_BACKEND;
  if (AnsweredAfterEnd("a popup's event wait")) return TOOLKIT_ENDED;
  if (model.popupStack.empty()) return TOOLKIT_BAD_HANDLE;
  Event e = installed->WaitEvent(wait, true);
  if (ToolkitEnded()) return TOOLKIT_ENDED;
  if (e.control >= 0) ++operatorEvents;
  if (control) *control = e.control;
  return e.control;
}

// With which 0 it ends the innermost popup, otherwise the whole stack from the top down. An empty
// stack still returns 0.
int16_t PopupEnd(int16_t which) {
  do {
    if (model.popupStack.empty()) break;
    int16_t top = model.popupStack.back();
    model.popupStack.pop_back();
    Panel* p = model.Get(top);
    if (p) {
      p->popup = false;
      if (installed) installed->NotifyPopupEnd(*p);
    }
  } while (which != 0);
  return 0;
}

int16_t PopupMessage(const char* text) {
  int16_t status = ToolkitOpen();
  if (status != 0) return status;
  // After the end a message counts as delivered, so the caller goes on instead of handling an
  // error.
  if (AnsweredAfterEnd("a message")) return 0;
  installed->Message(text ? text : "");
  return 0;
}

int16_t PopupMessage(const char* text, const char* note) {
  // A null or empty note makes this a plain message.
  if (!note || !*note) return PopupMessage(text);
  int16_t status = ToolkitOpen();
  if (status != 0) return status;
  if (AnsweredAfterEnd("a message")) return 0;
  installed->MessageWithNote(text ? text : "", note);
  return 0;
}

// Returns 1 only for a yes given while the backend is still running. A failed open or an ended
// backend counts as no.
int16_t PopupConfirm(const char* text) {
  if (ToolkitOpen() != 0) return 0;
  if (AnsweredAfterEnd("a question")) return 0;
  const bool yes = installed->Confirm(text ? text : "");
  return yes && !ToolkitEnded() ? 1 : 0;
}

int16_t PopupChooseFile(const char* defaultDirectory, const char* pattern, const char* title,
                        int16_t stayInDirectory, int16_t forceExtension, int16_t /*cancelUsable*/,
                        std::span<char> path) {
  if (!path.empty()) path[0] = '\0';
  int16_t status = ToolkitOpen();
  if (status != 0) return status;
  if (AnsweredAfterEnd("a file chooser")) return CHOOSE_CANCELLED;
  std::string chosen;
  int16_t result = installed->ChooseFile(defaultDirectory ? defaultDirectory : "", pattern ? pattern : "",
                                         title ? title : "", stayInDirectory != 0, forceExtension != 0, chosen);
  if (result == CHOOSE_CANCELLED || ToolkitEnded()) return CHOOSE_CANCELLED;
  // A path cut to fit would name another file: refuse it instead.
  if (chosen.size() + 1 > path.size()) {
    if (!path.empty()) path[0] = '\0';
    return TOOLKIT_OUT_OF_RANGE;
  }
  CopyOut(chosen, path);
  return result;
}

int16_t ControlSet(int16_t panel, int16_t control, int value) {
  return WithControl(panel, control, [&](Panel& p, Control& c) { return SetNumber(p, c, value, true); });
}

int16_t ControlSet(int16_t panel, int16_t control, double value) {
  return WithControl(panel, control, [&](Panel& p, Control& c) { return SetNumber(p, c, value, false); });
}

int16_t ControlSet(int16_t panel, int16_t control, const char* text) {
  return WithControl(panel, control, [&](Panel& p, Control& c) -> int16_t {
    if (c.kind != ControlKind::Text && c.kind != ControlKind::Label) return TOOLKIT_WRONG_KIND;
    c.text = text ? text : "";
    if (installed) installed->NotifyControlSet(p, c);
    return 0;
  });
}

// Reads a control's number into an integer of type T, its fraction dropped
// and clamped to T's range.
template <class T>
int16_t GetInteger(int16_t panel, int16_t control, T* value) {
  // Clamping comes before the cast because converting an out-of-range double to an integer is
  // undefined. Into an int16_t, 40000 reads as 32767 and -3.7 as -3. A null value still returns
  // the status.
  return WithControl(panel, control, [&](Panel&, Control& c) -> int16_t {
    double v = 0;
    int16_t status = GetNumber(c, v);
    if (status != 0) return status;
    if (value) {
      *value = static_cast<T>(std::clamp(std::trunc(v), double(std::numeric_limits<T>::min()),
                                         double(std::numeric_limits<T>::max())));
    }
    return 0;
  });
}

int16_t ControlGet(int16_t panel, int16_t control, int16_t* value) { return GetInteger(panel, control, value); }

int16_t ControlGet(int16_t panel, int16_t control, int* value) { return GetInteger(panel, control, value); }

int16_t ControlGet(int16_t panel, int16_t control, double* value) {
  return WithControl(panel, control, [&](Panel&, Control& c) -> int16_t {
    double v = 0;
    int16_t status = GetNumber(c, v);
    if (status == 0 && value) *value = v;
    return status;
  });
}

// Texts and labels give their text; a ring gives the label of its selected item, where the numeric
// reads give that item's value.
int16_t ControlGet(int16_t panel, int16_t control, std::span<char> text) {
  return WithControl(panel, control, [&](Panel&, Control& c) -> int16_t {
    if (c.kind == ControlKind::Text || c.kind == ControlKind::Label) return CopyOut(c.text, text);
    if (c.kind == ControlKind::Ring && c.intValue >= 0 && c.intValue < static_cast<int>(c.items.size())) {
      return CopyOut(c.items[static_cast<size_t>(c.intValue)].label, text);
    }
    return TOOLKIT_WRONG_KIND;
  });
}

int16_t ControlEnable(int16_t panel, int16_t control, int16_t enabled) {
  return ControlEnable(panel, control, enabled, nullptr);
}

int16_t ControlEnable(int16_t panel, int16_t control, int16_t enabled, const char* reason) {
  // A reason is kept just for disabling. Enabling stores an empty one, so an old reason doesn't
  // outlast the dimmed state.
  const std::string why = enabled != 0 || !reason ? std::string() : std::string(reason);
  // The menu bar isn't in the panel table, so its number is caught before the ordinary lookup. The
  // first title or item with the number is changed, in openBar itself, where the model's pointers
  // see it.
  if (panel == MENU_BAR_PANEL) {
    if (!model.menuBar) return TOOLKIT_BAD_HANDLE;
    for (auto& menu : openBar.menus) {
      if (menu.number == control) {
        menu.enabled = enabled != 0;
        // The title stands for the whole menu: the backend hears of it as an item.
        MenuItem title{menu.number, menu.label, menu.enabled};
        if (installed) installed->NotifyMenuItemEnabled(title);
        return 0;
      }
      for (auto& item : menu.items) {
        if (item.number == control) {
          item.enabled = enabled != 0;
          if (installed) installed->NotifyMenuItemEnabled(item);
          return 0;
        }
      }
    }
    return TOOLKIT_BAD_CONTROL;
  }
  return WithControl(panel, control, [&](Panel& p, Control& c) -> int16_t {
    c.enabled = enabled != 0;
    c.dimReason = why;
    if (installed) installed->NotifyControlEnabled(p, c);
    return 0;
  });
}

int16_t ControlVisible(int16_t panel, int16_t control, int16_t visible) {
  return WithControl(panel, control, [&](Panel& p, Control& c) -> int16_t {
    c.visible = visible != 0;
    if (installed) installed->NotifyControlVisible(p, c);
    return 0;
  });
}

// Takes no panel: the control is looked up in the active one, so the same number can mean another
// control once a popup begins.
int16_t ControlFocus(int16_t control) {
  Panel* p = model.Active();
  if (!p) return TOOLKIT_BAD_HANDLE;
  Control* c = p->Find(control);
  if (!c) return TOOLKIT_BAD_CONTROL;
  p->focus = control;
  model.focusPanel = p->handle;
  if (installed) installed->NotifyFocus(*p, *c);
  return 0;
}

int16_t MenuBarOpen(const char* resourceFile, int16_t barNumber) {
  int16_t status = ToolkitOpen();
  if (status != 0) return status;
  const std::shared_ptr<const Resource> resource = Load(resourceFile);
  if (!resource) return TOOLKIT_BAD_RESOURCE;
  const MenuBar* bar = resource->FindMenuBar(barNumber);
  if (!bar) {
    installed->NotifyResourceFault(std::string(resourceFile ? resourceFile : "") + ": no menubar " + std::to_string(barNumber));
    return TOOLKIT_NO_PANEL;
  }
  // The copy replaces a bar that was open before and is made once the new one is found, so a
  // failed open leaves the old bar in place. The item pointers are refilled before the backend
  // hears of it.
  openBar = *bar;
  model.menuBar = &openBar;
  FillMenuItems();
  installed->NotifyMenuBar(model.menuBar);
  return MENU_BAR_PANEL;
}

int16_t MenuBarClose() {
  if (!model.menuBar) return TOOLKIT_BAD_HANDLE;
  model.menuBar = nullptr;
  // The pointers are dropped before openBar is emptied, as they lead into it.
  model.menuItems.clear();
  openBar = MenuBar{};
  if (installed) installed->NotifyMenuBar(nullptr);
  return 0;
}

int16_t ListAppend(int16_t panel, int16_t control, int16_t position, const char* text) {
  return WithControl(panel, control, [&](Panel& p, Control& c) -> int16_t {
    if (c.kind != ControlKind::List) return TOOLKIT_WRONG_KIND;
    // A position past the end (or negative) appends.
    size_t at = position < 0 ? c.listItems.size() : std::min(static_cast<size_t>(position), c.listItems.size());
    c.listItems.insert(c.listItems.begin() + static_cast<std::ptrdiff_t>(at), text ? text : "");
    // A list with no selection gets its first item selected. Otherwise an insert at or before the
    // selection moves the index: with 2 selected, inserting at 1 makes it 3, and inserting at 3
    // leaves it at 2.
    if (c.listSelected < 0) {
      c.listSelected = 0;
    } else if (static_cast<size_t>(c.listSelected) >= at) {
      ++c.listSelected;  // the selection stays on the same item
    }
    if (installed) installed->NotifyListInsert(p, c, static_cast<int>(at));
    return 0;
  });
}

int16_t ListRefresh(int16_t panel, int16_t control) {
  return WithControl(panel, control, [&](Panel& p, Control& c) -> int16_t {
    if (c.kind != ControlKind::List) return TOOLKIT_WRONG_KIND;
    if (installed) installed->NotifyList(p, c);
    return 0;
  });
}

int16_t ListSelected(int16_t panel, int16_t control, int16_t* index) {
  return WithControl(panel, control, [&](Panel&, Control& c) -> int16_t {
    if (c.kind != ControlKind::List) return TOOLKIT_WRONG_KIND;
    // An empty list reports -1, whatever index is stored.
    if (index) *index = c.listItems.empty() ? int16_t(-1) : static_cast<int16_t>(c.listSelected);
    return 0;
  });
}

// Adds points to the chart's scrolling history, reading count values from firstIndex on and
// skipping gap values between reads. The arguments are checked before the chart is touched, so a
// refused call leaves it as it was.
int16_t ChartPlot(int16_t panel, int16_t control, std::span<const double> values, int16_t count,
                  int16_t firstIndex, int16_t gap, int16_t type) {
  return WithControl(panel, control, [&](Panel& p, Control& c) -> int16_t {
    if (c.kind != ControlKind::Chart) return TOOLKIT_WRONG_KIND;
    if (type != CHART_DOUBLE) return TOOLKIT_WRONG_KIND;
    // count is a number of values, not points, and must fill whole points: with 2 traces, 6 values
    // make 3 points and 5 are refused.
    if (count < 0 || firstIndex < 0 || gap < 0 || c.traces < 1 || count % c.traces != 0) {
      return TOOLKIT_OUT_OF_RANGE;
    }
    size_t step = static_cast<size_t>(gap) + 1;
    // Checks the last index to be read. With firstIndex 1, count 4 and gap 1, the reads are at 1,
    // 3, 5 and 7, so at least 8 values are needed. A count of 0 reads nothing and skips this.
    if (count > 0 && static_cast<size_t>(firstIndex) + (static_cast<size_t>(count) - 1) * step >= values.size()) {
      return TOOLKIT_OUT_OF_RANGE;
    }
    // Values come interleaved by trace: point k holds values k*traces .. k*traces+traces-1.
    c.seriesX.clear();
    c.seriesValues.clear();
    std::vector<double> point;
    for (int16_t i = 0; i < count; ++i) {
      point.push_back(values[static_cast<size_t>(firstIndex) + static_cast<size_t>(i) * step]);
      if (static_cast<int16_t>(point.size()) == c.traces) {
        c.chartPoints.push_back(std::move(point));
        // Brings the moved-from vector back to a known empty state before the next point is
        // gathered.
        point.clear();
      }
    }
    // The oldest points go first, so the latest CHART_HISTORY remain.
    if (c.chartPoints.size() > CHART_HISTORY) {
      c.chartPoints.erase(c.chartPoints.begin(),
                          c.chartPoints.begin() + static_cast<std::ptrdiff_t>(c.chartPoints.size() - CHART_HISTORY));
    }
    if (installed) installed->NotifyChart(p, c);
    return 0;
  });
}

int16_t GraphSetRange(int16_t panel, int16_t control, int16_t xMode, double xMin, double xMax,
                      int16_t yMode, double yMin, double yMax) {
  return WithControl(panel, control, [&](Panel& p, Control& c) -> int16_t {
    if (c.kind != ControlKind::Chart) return TOOLKIT_WRONG_KIND;
    auto usable = [](int16_t mode, double lo, double hi) {
      // Mode -1 leaves the axis as it is and its limits aren't looked at; mode 0 sets them and
      // needs finite limits with the lower below the upper. Other modes are refused.
      return mode == -1 || (mode == 0 && std::isfinite(lo) && std::isfinite(hi) && lo < hi);
    };
    // Both axes are checked before either is stored, so a bad y range doesn't leave a new x range
    // behind.
    if (!usable(xMode, xMin, xMax) || !usable(yMode, yMin, yMax)) return TOOLKIT_OUT_OF_RANGE;
    if (xMode == 0) {
      c.xMin = xMin;
      c.xMax = xMax;
    }
    if (yMode == 0) {
      c.yMin = yMin;
      c.yMax = yMax;
    }
    if (installed) installed->NotifyChartRange(p, c);
    return 0;
  });
}

int16_t ChartPlotSeries(int16_t panel, int16_t control, std::span<const double> x, std::span<const double> values) {
  return WithControl(panel, control, [&](Panel& p, Control& c) -> int16_t {
    if (c.kind != ControlKind::Chart) return TOOLKIT_WRONG_KIND;
    // Each x needs one value per trace: 10 x values on a chart of 3 traces need 30 values.
    if (c.traces < 1 || values.size() != x.size() * static_cast<size_t>(c.traces)) return TOOLKIT_OUT_OF_RANGE;
    for (size_t i = 0; i < x.size(); ++i) {
      // x must be finite and must not go down; equal neighbours are allowed. The values themselves
      // aren't checked.
      if (!std::isfinite(x[i]) || (i > 0 && x[i] < x[i - 1])) return TOOLKIT_OUT_OF_RANGE;
    }
    c.chartPoints.clear();
    c.seriesX.assign(x.begin(), x.end());
    c.seriesValues.assign(values.begin(), values.end());
    if (installed) installed->NotifyChartSeries(p, c);
    return 0;
  });
}

int16_t ChartSetTrace(int16_t panel, int16_t control, int16_t trace, const char* name, int16_t yMode, double yMin,
                      double yMax) {
  return WithControl(panel, control, [&](Panel& p, Control& c) -> int16_t {
    if (c.kind != ControlKind::Chart) return TOOLKIT_WRONG_KIND;
    if (trace < 0 || trace >= c.traces) return TOOLKIT_OUT_OF_RANGE;
    // Mode 0 gives the trace its own y range, and -1 takes that away again.
    const bool own = yMode == 0;
    if (!own && yMode != -1) return TOOLKIT_OUT_OF_RANGE;
    if (own && !(std::isfinite(yMin) && std::isfinite(yMax) && yMin < yMax)) return TOOLKIT_OUT_OF_RANGE;
    // The trace records are made on demand: setting trace 2 first also makes default ones for 0
    // and 1.
    if (c.chartTraces.size() <= static_cast<size_t>(trace)) c.chartTraces.resize(static_cast<size_t>(trace) + 1);
    ChartTrace& t = c.chartTraces[static_cast<size_t>(trace)];
    t.name = name ? name : "";
    t.ownRange = own;
    if (own) {
      t.yMin = yMin;
      t.yMax = yMax;
    }
    if (installed) installed->NotifyChartTrace(p, c, trace);
    return 0;
  });
}

int16_t ChartSetCursor(int16_t panel, int16_t control, double x) {
  return WithControl(panel, control, [&](Panel& p, Control& c) -> int16_t {
    if (c.kind != ControlKind::Chart) return TOOLKIT_WRONG_KIND;
    // Infinity is refused, but NaN passes and is stored for the backend to see.
    if (std::isinf(x)) return TOOLKIT_OUT_OF_RANGE;
    c.cursorX = x;
    if (installed) installed->NotifyChartCursor(p, c);
    return 0;
  });
}

const char* toolkit::ChartKeyName(int key) {
  // A number outside the table gives an empty name, the same as key 0.
  if (key < 0 || key >= static_cast<int>(std::size(CHART_KEY_NAMES))) return "";
  return CHART_KEY_NAMES[key];
}

int toolkit::ChartKeyOf(const std::string& name) {
  // Starts at 1 so that the empty name isn't taken for a key; unknown names give 0. The comparison
  // minds case, so "left" isn't "Left".
  for (int key = 1; key < static_cast<int>(std::size(CHART_KEY_NAMES)); ++key) {
    if (name == CHART_KEY_NAMES[key]) return key;
  }
  return 0;
}

double ClockSeconds() {
  double s = installed ? installed->Seconds() : RealSeconds();
  // Wraps the time into one day, then cuts it down to a whole clock tick. fmod keeps the sign of
  // its input, so a negative time gets a day added: -10 becomes 10 seconds before midnight.
  s = std::fmod(s, CLOCK_SECONDS_PER_DAY);
  if (s < 0) s += CLOCK_SECONDS_PER_DAY;
  return std::floor(s * CLOCK_TICKS_PER_SECOND) / CLOCK_TICKS_PER_SECOND;
}

void ClockWait(double seconds) {
  if (installed) {
    installed->Sleep(seconds);
  } else {
    RealSleep(seconds);
  }
}

// Gives month-day-year, such as 03-09-2024. The text lies in a static buffer that the next call
// overwrites, so a caller that needs it longer must copy it.
const char* ClockDateText() {
  static char text[16];
  int year = 0, month = 0, day = 0;
  if (installed) {
    installed->Today(year, month, day);
  } else {
    RealToday(year, month, day);
  }
  std::snprintf(text, sizeof text, "%02d-%02d-%4d", month, day, year);
  return text;
}

// Returns its own static buffer, overwritten by the next call to this function but not by
// ClockDateText.
const char* ClockTimeText() {
  static char text[16];
  // The time of day as it is, not cut to the last tick: on a whole second
  // the tick count lies just below it and would show the second before.
  double now = installed ? installed->Seconds() : RealSeconds();
  now = std::fmod(now, CLOCK_SECONDS_PER_DAY);
  // A negative time gets a day added, and NaN, which fails both comparisons, becomes 0 so that the
  // cast below is defined.
  if (!(now >= 0)) now = now < 0 ? now + CLOCK_SECONDS_PER_DAY : 0;
  // Adding a day to a tiny negative time can round to exactly 86400, which would print as
  // 24:00:00; the limit makes that 23:59:59.
  int s = std::min(static_cast<int>(now), 86399);
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return text;
}
