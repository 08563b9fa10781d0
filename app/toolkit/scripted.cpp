// The scripted backend: operator actions from the script (script_reader),
// what the program shows to the transcript (script_transcript), time from
// the script's clock (script_clock); and the runner around a routine.
#include "app/toolkit/scripted.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "app/toolkit/backend.h"
#include "app/toolkit/entry.h"
#include "app/toolkit/script_clock.h"
#include "app/toolkit/script_reader.h"
#include "app/toolkit/script_transcript.h"
#include "app/toolkit/toolkit.h"

namespace toolkit {

namespace {

// After the script's last line the program may go on polling (wait 0) for
// this long of clock time before the run ends as waiting for the operator.
constexpr double IDLE_AFTER_END = 10.0;

// A script fault, thrown where it is found (deep in reading a line) and
// caught at the backend's face (Guarded) and in Run: nothing is thrown past
// this file.  The run then ends: Ended() is RunFailed from then on.
struct ScriptStop {};

class ScriptedBackend : public Backend {
 public:
  ScriptedBackend(std::istream& in, const ScriptOptions& options)
      : reader_(in), transcript_(options.transcript, options.keepTranscript), options_(options) {}

  Transcript& TranscriptOf() { return transcript_; }
  std::string error;

  // Runs f; a script fault it meets ends the run and gives fallback.  After
  // the end f is not run.
  template <typename T, typename F>
  T Guarded(T fallback, F f) {
    if (!error.empty()) return fallback;
    try {
      return f();
    } catch (const ScriptStop&) {
      return fallback;
    }
  }

  // ------------------------------------------------------------ the run

  // Before the routine runs: clock lines at the head of the script set the
  // clock, so what the routine does before its first wait already sees it.
  void TakeLeadingClock() {
    while (const ScriptLine* line = Peek()) {
      if (line->verb != "clock") return;
      Ambient(*line);
      Next();
    }
  }

  // After the routine returned: the remaining lines may only be checks.
  void Finish(int status) {
    while (const ScriptLine* line = Peek()) {
      if (line->verb == "expect" || line->verb == "clock") {
        Ambient(*line);
        Next();
        continue;
      }
      Fail(*line, "'" + line->text + "' was not used: the program ended with status " + std::to_string(status));
    }
  }

  // ------------------------------------------------------------ Backend

  int16_t Open() override { return options_.displayWorks ? 0 : 1; }
  void Close() override {}

  Ending Ended() const override { return error.empty() ? Ending::None : Ending::RunFailed; }

  // The safety net: a loop that goes on waiting after the end would hang a
  // test; it ends the process with what happened instead.
  void CalledAfterEnd(const char* what) override {
    if (++callsAfterEnd_ < CALLS_AFTER_END) return;
    std::fprintf(stderr,
                 "qm-script: the program went on calling the toolkit after the run had ended (%d calls, the last %s): "
                 "a loop does not leave on TOOLKIT_ENDED.  The run ended with: %s\n",
                 callsAfterEnd_, what, error.c_str());
    std::fflush(stderr);
    std::abort();
  }

  void NotifyPanelOpened(const Panel& p) override { Show("open " + std::to_string(p.layout.number)); }
  void NotifyPanelClosed(const Panel& p) override { Show("close " + std::to_string(p.layout.number)); }
  void NotifyPanelShown(const Panel& p) override { Show("show " + std::to_string(p.layout.number)); }
  void NotifyPanelHidden(const Panel& p) override { Show("hide " + std::to_string(p.layout.number)); }
  void NotifyPopupBegin(const Panel& p) override { Show("popup " + std::to_string(p.layout.number)); }
  void NotifyPopupEnd(const Panel& p) override { Show("popdown " + std::to_string(p.layout.number)); }
  void NotifyControlSet(const Panel& p, const Control& c) override {
    Show("set " + Name(p, c) + " = " + ValueText(c));
  }
  void NotifyControlEnabled(const Panel& p, const Control& c) override {
    Show((c.enabled ? "undim " : "dim ") + Name(p, c));
  }
  void NotifyControlVisible(const Panel& p, const Control& c) override {
    Show((c.visible ? "show " : "hide ") + Name(p, c));
  }
  void NotifyFocus(const Panel& p, const Control& c) override { Show("focus " + Name(p, c)); }
  void NotifyMenuBar(const MenuBar* bar) override {
    Show(bar ? "menubar " + std::to_string(bar->number) : std::string("menubar close"));
  }
  void NotifyMenuItemEnabled(const MenuItem& item) override {
    Show((item.enabled ? "undim menu " : "dim menu ") + std::to_string(item.number));
  }
  void NotifyList(const Panel& p, const Control& c) override {
    if (c.listSelected >= 0) Show("list " + Name(p, c) + " select " + std::to_string(c.listSelected));
  }
  void NotifyListInsert(const Panel& p, const Control& c, int position) override {
    Show("list " + Name(p, c) + " insert " + std::to_string(position) + " " +
         Quote(c.listItems[static_cast<size_t>(position)]));
  }
  void NotifyChart(const Panel& p, const Control& c) override {
    std::string text = "chart " + Name(p, c) + " plot";
    if (!c.chartPoints.empty()) {
      for (double v : c.chartPoints.back()) text += " " + ShortestText(v);
    }
    Show(text);
  }
  void NotifyChartRange(const Panel& p, const Control& c) override {
    Show("chart " + Name(p, c) + " range x " + ShortestText(c.xMin) + ".." + ShortestText(c.xMax) + " y " +
         ShortestText(c.yMin) + ".." + ShortestText(c.yMax));
  }
  void NotifyChartSeries(const Panel& p, const Control& c) override {
    std::string text = "chart " + Name(p, c) + " series " + std::to_string(c.seriesX.size()) + " points";
    if (!c.seriesX.empty()) text += " x " + ShortestText(c.seriesX.front()) + ".." + ShortestText(c.seriesX.back());
    Show(text);
  }
  void NotifyChartTrace(const Panel& p, const Control& c, int trace) override {
    const ChartTrace& t = c.chartTraces[static_cast<size_t>(trace)];
    Show("chart " + Name(p, c) + " trace " + std::to_string(trace + 1) + " " + Quote(t.name) + " y " +
         (t.ownRange ? ShortestText(t.yMin) + ".." + ShortestText(t.yMax) : std::string("common")));
  }
  void NotifyChartCursor(const Panel& p, const Control& c) override {
    Show("chart " + Name(p, c) + " cursor " + (std::isnan(c.cursorX) ? std::string("none") : ShortestText(c.cursorX)));
  }
  void NotifyResourceFault(const std::string& text) override { Show("resource " + Quote(text)); }
  // A wait on the recorder: noted when it ends, if it lasted long enough to
  // be shown (in real time on a real line, in clock time on the in-process
  // recorder).
  void NotifyWaiting(const std::string& text) override {
    if (!text.empty()) {
      waitingText_ = text;
      waitingSince_ = clock_.Now();
      waitingSinceReal_ = std::chrono::steady_clock::now();
      return;
    }
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - waitingSinceReal_).count();
    if (std::max(real, clock_.Now() - waitingSince_) >= WAITING_NOTICE_DELAY && !waitingText_.empty()) {
      Show("note " + Quote(waitingText_), waitingText_);
    }
    waitingText_.clear();
  }

  // Notes: one line each, when they are said or begin to be held.
  void NotifyNote(const std::string& text) override { Show("note " + Quote(text), text); }
  void NotifyHeldNote(const std::string& shown, bool began) override {
    if (began) Show("note " + Quote(shown), shown);
  }
  void MessageWithNote(const std::string& text, const std::string& note) override {
    Guarded(0, [&] {
      Show("message " + Quote(text), text);
      Show("note " + Quote(note), note);
      return 0;
    });
  }

  // A transfer looks whether the operator asked it to stop: the next
  // script line is a key line that is due.  Any other line waits for later.
  bool StopPressed() override {
    return Guarded(false, [&] {
      const ScriptLine* line = Peek();
      if (!line || line->verb != "key") return false;
      const KeyLine key = KeyOf(*line);
      if (!Due(*line, key)) return false;
      Echo("key " + key.name + " -> stop");
      Next();
      return true;
    });
  }

  Event WaitEvent(int16_t wait, bool scopePopup) override {
    return Guarded(Event{}, [&] { return NextEvent(wait, scopePopup); });
  }

  void Message(const std::string& text) override {
    Guarded(0, [&] {
      Show("message " + Quote(text), text);
      return 0;
    });
  }

  bool Confirm(const std::string& text) override {
    return Guarded(false, [&] { return Answered(text); });
  }

  int16_t ChooseFile(const std::string& defaultDirectory, const std::string& pattern, const std::string& title,
                     bool stayInDirectory, bool forceExtension, std::string& path) override {
    path.clear();
    return Guarded(CHOOSE_CANCELLED,
                   [&] { return Chosen(defaultDirectory, pattern, title, stayInDirectory, forceExtension, path); });
  }

  double Seconds() override { return clock_.Seconds(); }
  void Sleep(double seconds) override { clock_.Sleep(seconds); }
  void Today(int& year, int& month, int& day) override { clock_.Today(year, month, day); }

 private:
  // ------------------------------------------------------------ operator input

  Event NextEvent(int16_t wait, bool scopePopup) {
    for (;;) {
      const ScriptLine* line = Peek();
      if (!line) {
        if (wait != 0) EndedWhileWaiting("an event of " + Scope(scopePopup));
        IdlePoll("an event of " + Scope(scopePopup));
        return {};
      }
      idleSince_.reset();
      const std::string& verb = line->verb;
      if (Ambient(*line)) {
        Next();
      } else if (verb == "set") {
        TypeInto(*line, scopePopup);
        Next();
      } else if (verb == "pick") {
        Pick(*line, scopePopup);
        Next();
        // A polling program notices a new selection on a turn without an
        // event (moving through a list sends none): give it that turn.
        if (wait == 0) return {};
      } else if (verb == "event") {
        Event e = EventOf(*line, scopePopup);
        Echo("event " + std::to_string(GetModel().Get(e.panel)->layout.number) + "." + std::to_string(e.control));
        Next();
        return e;
      } else if (verb == "menu") {
        Event e = MenuEventOf(*line, scopePopup);
        Echo("menu " + std::to_string(e.control));
        Next();
        return e;
      } else if (verb == "wait") {
        if (!Waiting(*line, wait == 0)) return {};
      } else if (verb == "key") {
        if (auto e = Pressed(*line, scopePopup, wait == 0)) return *e;
      } else {
        Fail(*line, "'" + line->text + "' does not fit: the program waits for an event of " + Scope(scopePopup));
      }
    }
  }

  bool Answered(const std::string& text) {
    const ScriptLine& line = Answer("the answer to " + Quote(text));
    if (line.verb != "confirm") {
      Fail(line, "'" + line.text + "' does not fit: the program asks " + Quote(text) +
                     " and waits for 'confirm yes' or 'confirm no'");
    }
    bool yes;
    if (line.rest == "yes") {
      yes = true;
    } else if (line.rest == "no") {
      yes = false;
    } else {
      Fail(line, "expected 'confirm yes' or 'confirm no'");
    }
    Show("confirm " + Quote(text) + " -> " + (yes ? "yes" : "no"), text);
    Next();
    return yes;
  }

  int16_t Chosen(const std::string& defaultDirectory, const std::string& pattern, const std::string& title,
                 bool stayInDirectory, bool forceExtension, std::string& path) {
    std::string asked = "choose " + Quote(title) + " " + Quote(pattern) +
                        (defaultDirectory.empty() ? std::string() : " in " + Quote(defaultDirectory));
    const ScriptLine& line = Answer("a file name for " + Quote(title));
    if (line.verb != "choose") {
      Fail(line, "'" + line.text + "' does not fit: the program waits for a file name for " + Quote(title) +
                     " ('choose NAME' or 'choose cancel')");
    }
    std::string name = Unquote(line.rest);
    if (name.empty()) Fail(line, "expected 'choose NAME' or 'choose cancel'");
    if (line.rest == "cancel") {
      Show(asked + " -> cancel", title);
      Next();
      path.clear();
      return CHOOSE_CANCELLED;
    }
    if (stayInDirectory && name.find('/') != std::string::npos) {
      Fail(line, "this file chooser stays in its directory: give a name without '/'");
    }
    int16_t result = ResolveChosenFile(defaultDirectory, pattern, forceExtension, name, path);
    if (result == CHOOSE_CANCELLED) Fail(line, Quote(name) + " is a directory, not a file name");
    Show(asked + " -> " + Quote(path) + (result == CHOOSE_EXISTING_FILE ? " existing" : " new"), title);
    Next();
    return result;
  }

  // ------------------------------------------------------------ script lines

  const ScriptLine* Peek() { return reader_.Peek(); }
  void Next() { reader_.Next(); }

  [[noreturn]] void Fail(const ScriptLine& line, const std::string& what) {
    Stop("script line " + std::to_string(line.number) + ": " + what);
  }

  // The line that answers a question of the program (a confirmation, a file
  // chooser): clock and expect lines on the way are taken, and a wait passes
  // its whole time at once, as nothing polls meanwhile.  The script must not
  // end first.
  const ScriptLine& Answer(const std::string& what) {
    for (;;) {
      const ScriptLine* line = Peek();
      if (!line) EndedWhileWaiting(what);
      if (Ambient(*line)) {
        Next();
      } else if (line->verb == "wait") {
        Waiting(*line, false);
      } else {
        return *line;
      }
    }
  }

  [[noreturn]] void EndedWhileWaiting(const std::string& what) {
    Stop("the script ended while the program waits for " + what);
  }

  [[noreturn]] void Stop(const std::string& what) {
    error = what;
    throw ScriptStop{};
  }

  // clock and expect may come anywhere; true when the line was one of them.
  bool Ambient(const ScriptLine& line) {
    if (line.verb == "expect") {
      Expect(line);
      return true;
    }
    if (line.verb == "clock") {
      SetClock(line);
      return true;
    }
    if (line.verb != "set" && line.verb != "event" && line.verb != "menu" && line.verb != "pick" &&
        line.verb != "wait" && line.verb != "confirm" && line.verb != "choose" && line.verb != "key") {
      Fail(line, "unknown action '" + line.verb +
                     "' (expected set, event, menu, pick, wait, key, choose, confirm, clock or expect)");
    }
    return false;
  }

  // The first line shown since the last match that holds the text matches;
  // it and the lines before it are used up, the later ones stay for the
  // next expect.
  void Expect(const ScriptLine& line) {
    std::string text = Unquote(line.rest);
    if (text.empty()) Fail(line, "expected the text to look for after 'expect'");
    std::string recent;
    if (transcript_.Expect(text, recent)) return;
    const std::string notShown = transcript_.Forgotten() ? " in the last " + std::to_string(EXPECT_LOOKBACK_LINES) +
                                                                 " lines shown (an expect looks no further back)"
                                                           : std::string();
    Fail(line, "expected " + Quote(text) + " to have been shown since the last expect, but it was not" + notShown +
                   (recent.empty() ? std::string(" (nothing was shown)") : "; last shown:" + recent));
  }

  void SetClock(const ScriptLine& line) {
    std::string fault = clock_.Set(line.rest);
    if (!fault.empty()) Fail(line, fault);
    waitTarget_.reset();
    watchedLine_ = 0;  // a key line waiting for its time starts again
    Echo("clock " + line.rest);
  }

  // A 'wait S' line: time passes until S seconds after the line was reached.
  // With poll set the program is polling: advance one tick (virtual) or pause
  // briefly (real) and report nothing; the line is used up once the time has
  // come.  Without poll the whole time passes at once.  Returns true when the
  // line is used up.
  bool Waiting(const ScriptLine& line, bool poll) {
    auto seconds = RealNumber(line.rest);
    if (!seconds || *seconds < 0 || *seconds > 7 * CLOCK_SECONDS_PER_DAY) {
      Fail(line, "expected 'wait SECONDS' with SECONDS from 0 to 604800");
    }
    if (!waitTarget_) {
      waitTarget_ = clock_.Now() + *seconds;
      Echo("wait " + line.rest);
    }
    double left = *waitTarget_ - clock_.Now();
    if (left > 0 && poll) {
      clock_.PollStep(left);
      left = *waitTarget_ - clock_.Now();
    } else if (left > 0) {
      clock_.Advance(left);
      left = 0;
    }
    if (left <= 1e-9) {
      waitTarget_.reset();
      Next();
      return true;
    }
    return false;
  }

  void IdlePoll(const std::string& what) {
    if (!idleSince_) idleSince_ = clock_.Now();
    if (clock_.Now() - *idleSince_ >= IDLE_AFTER_END) {
      EndedWhileWaiting(what + " (it kept polling for " + ShortestText(IDLE_AFTER_END) + " s after the last line)");
    }
    clock_.PollStep(CLOCK_TICK);
  }

  // ------------------------------------------------------------ keys

  // 'key esc', 'key ctrl-c', either with 'after TEXT' or 'in SECONDS': the
  // key is pressed once TEXT has been shown, or SECONDS have passed, since
  // the line was reached.
  struct KeyLine {
    std::string name;   // "esc" or "ctrl-c"
    bool interrupt = false;
    std::string after;  // empty: not waiting for a text
    double in = 0;      // seconds to wait
  };

  KeyLine KeyOf(const ScriptLine& line) {
    KeyLine key;
    const size_t space = line.rest.find_first_of(" \t");
    key.name = line.rest.substr(0, space);
    const std::string more = space == std::string::npos ? std::string() : Trim(line.rest.substr(space));
    if (key.name != "esc" && key.name != "ctrl-c") Fail(line, "expected 'key esc' or 'key ctrl-c'");
    key.interrupt = key.name == "ctrl-c";
    if (more.empty()) return key;
    const size_t gap = more.find_first_of(" \t");
    const std::string word = more.substr(0, gap);
    const std::string what = gap == std::string::npos ? std::string() : Trim(more.substr(gap));
    if (word == "after") {
      key.after = Unquote(what);
      if (key.after.empty()) Fail(line, "expected the text to wait for after 'after'");
    } else if (word == "in") {
      const auto seconds = RealNumber(what);
      if (!seconds || *seconds < 0 || *seconds > 7 * CLOCK_SECONDS_PER_DAY) {
        Fail(line, "expected 'key " + key.name + " in SECONDS' with SECONDS from 0 to 604800");
      }
      key.in = *seconds;
    } else {
      Fail(line, "expected 'key " + key.name + "', 'key " + key.name + " after TEXT' or 'key " + key.name +
                     " in SECONDS'");
    }
    return key;
  }

  // Whether the key is pressed now: at once, or once its text has been
  // shown since the line was first looked at.
  bool Due(const ScriptLine& line, const KeyLine& key) {
    if (key.after.empty() && key.in <= 0) return true;
    if (watchedLine_ != line.number) {
      watchedLine_ = line.number;
      if (!key.after.empty()) transcript_.Watch(key.after);
      keyDue_ = clock_.Now() + key.in;
    }
    if (!key.after.empty()) return transcript_.Seen();
    return clock_.Now() >= keyDue_ - 1e-9;
  }

  // A key while the program waits for an event: Esc presses the way out of
  // the panel or popup (its escape button), Ctrl-C its interrupt button or
  // else the escape button; a panel without one takes nothing.  Gives the
  // event, or nothing when the key pressed nothing (the line is used up
  // either way).
  std::optional<Event> Pressed(const ScriptLine& line, bool scopePopup, bool poll) {
    const KeyLine key = KeyOf(line);
    if (!Due(line, key)) {
      if (!key.after.empty()) {
        Fail(line, "'" + line.text + "' waits for " + Quote(key.after) +
                       " to be shown, but it was not before the program waited for an event of " +
                       Scope(scopePopup));
      }
      // Its time has not come: a poll lets a tick pass; a blocking wait
      // the whole time at once, as 'wait' does.
      if (poll) {
        clock_.PollStep(keyDue_ - clock_.Now());
        return Event{};
      }
      clock_.Advance(keyDue_ - clock_.Now());
    }
    Model& m = GetModel();
    Panel* panel = scopePopup ? (m.popupStack.empty() ? nullptr : m.Get(m.popupStack.back())) : m.Active();
    Control* button = !panel ? nullptr : key.interrupt ? InterruptButton(*panel) : EscapeButton(*panel);
    Next();
    if (!button) {
      Echo("key " + key.name + " -> nothing");
      return std::nullopt;
    }
    Echo("key " + key.name + " -> event " + Name(*panel, *button));
    return Event{panel->handle, button->number};
  }

  // ------------------------------------------------------------ operator actions

  std::string Scope(bool scopePopup) {
    Model& m = GetModel();
    Panel* p = m.Active();
    if (scopePopup) return p ? "popup " + std::to_string(p->layout.number) : std::string("a popup");
    std::string s = p ? "panel " + std::to_string(p->layout.number) : std::string("no panel");
    if (m.menuBar && m.popupStack.empty()) s += " or the menu bar";
    return s;
  }

  // "C" on the active panel, or "P.C" naming a shown panel by its number.
  // Returns the panel and control, after checking that the operator can reach it.
  std::pair<Panel*, Control*> Target(const ScriptLine& line, const std::string& word, bool scopePopup) {
    Model& m = GetModel();
    Panel* panel = m.Active();
    std::string controlText = word;
    size_t dot = word.find('.');
    if (dot != std::string::npos) {
      auto number = WholeNumber(word.substr(0, dot));
      if (!number) Fail(line, "expected CONTROL or PANEL.CONTROL, not '" + word + "'");
      panel = nullptr;
      if (!m.popupStack.empty()) {
        Panel* top = m.Get(m.popupStack.back());
        if (top && top->layout.number == *number) panel = top;
      } else {
        for (auto it = m.shownOrder.rbegin(); it != m.shownOrder.rend() && !panel; ++it) {
          Panel* p = m.Get(*it);
          if (p && p->layout.number == *number) panel = p;
        }
      }
      if (!panel) {
        Fail(line, "panel " + std::to_string(*number) + " cannot take the operator's input now (" +
                       (m.popupStack.empty() ? "it is not shown" : "a popup is open") + ")");
      }
      controlText = word.substr(dot + 1);
    }
    if (!panel) Fail(line, "no panel is shown");
    if (scopePopup && !panel->popup) Fail(line, "the program waits for popup input");
    auto number = WholeNumber(controlText);
    if (!number) Fail(line, "expected a control number, not '" + controlText + "'");
    // A number outside the toolkit's range names no control (cut to 16 bits
    // it would name another one).
    Control* c = *number >= INT16_MIN && *number <= INT16_MAX ? panel->Find(static_cast<int16_t>(*number)) : nullptr;
    if (!c) Fail(line, "panel " + std::to_string(panel->layout.number) + " has no control " + controlText);
    if (!c->visible) Fail(line, "control " + Name(*panel, *c) + " is hidden");
    if (!c->enabled) {
      // Why, where the program said, as the terminal says it for its letter.
      Fail(line, "control " + Name(*panel, *c) + " is dimmed" + (c->dimReason.empty() ? "" : ": " + c->dimReason));
    }
    return {panel, c};
  }

  Event EventOf(const ScriptLine& line, bool scopePopup) {
    if (line.rest.empty() || line.rest.find_first_of(" \t") != std::string::npos) Fail(line, "expected 'event CONTROL'");
    auto [panel, c] = Target(line, line.rest, scopePopup);
    if (c->kind == ControlKind::Label) Fail(line, "control " + Name(*panel, *c) + " is a label and sends no event");
    return {panel->handle, c->number};
  }

  Event MenuEventOf(const ScriptLine& line, bool scopePopup) {
    Model& m = GetModel();
    auto number = WholeNumber(line.rest);
    if (!number || *number < 0 || *number > 32767) Fail(line, "expected 'menu NUMBER'");
    if (!m.menuBar) Fail(line, "no menu bar is open");
    if (scopePopup || !m.popupStack.empty()) Fail(line, "the menu bar cannot be used while a popup is open");
    if (!m.MenuNumberUsable(static_cast<int16_t>(*number))) {
      bool known = false;
      for (const auto& menu : m.menuBar->menus) {
        known = known || menu.number == *number;
        for (const auto& item : menu.items) known = known || item.number == *number;
      }
      Fail(line, known ? "menu item " + line.rest + " is dimmed or is a menu with items"
                       : "menu bar " + std::to_string(m.menuBar->number) + " has no item " + line.rest);
    }
    return {MENU_BAR_PANEL, static_cast<int16_t>(*number)};
  }

  void TypeInto(const ScriptLine& line, bool scopePopup) {
    size_t space = line.rest.find_first_of(" \t");
    if (line.rest.empty()) Fail(line, "expected 'set CONTROL VALUE'");
    std::string word = line.rest.substr(0, space);
    std::string value = space == std::string::npos ? std::string() : Trim(line.rest.substr(space));
    auto [panel, c] = Target(line, word, scopePopup);
    std::string text = Unquote(value);
    switch (c->kind) {
      case ControlKind::Text:
      case ControlKind::Integer:
      case ControlKind::Double: {
        // The operator's entry rule, as on the terminal: a refused value
        // leaves the control as it was and the note says why.
        const std::string why = EnterValue(*c, text);
        if (!why.empty()) {
          Echo("set " + Name(*panel, *c) + " " + Quote(text));
          Show("note " + Quote(why), why);
          return;
        }
        break;
      }
      case ControlKind::Switch:
        if (value == "1" || value == "on") {
          c->intValue = 1;
        } else if (value == "0" || value == "off") {
          c->intValue = 0;
        } else {
          Fail(line, "switch " + Name(*panel, *c) + " takes 1, 0, on or off");
        }
        break;
      case ControlKind::Ring: {
        int found = -1;
        for (size_t i = 0; i < c->items.size() && found < 0; ++i) {
          if (c->items[i].label == text) found = static_cast<int>(i);
        }
        if (found < 0 && value.size() > 1 && value[0] == '#') {
          auto n = WholeNumber(value.substr(1));
          if (n && *n >= 0 && *n < static_cast<long>(c->items.size())) found = static_cast<int>(*n);
        }
        if (found < 0) {
          std::string labels;
          for (const auto& item : c->items) labels += " " + Quote(item.label);
          Fail(line, "ring " + Name(*panel, *c) + " has no item " + Quote(text) + " (give a label or #INDEX; items:" + labels + ")");
        }
        c->intValue = found;
        break;
      }
      case ControlKind::Chart: {
        // The key the operator presses on a chart that takes keys.
        const int key = c->takesKeys ? ChartKeyOf(text) : 0;
        if (key == 0) {
          std::string names;
          for (int k = CHART_KEY_LEFT; k <= CHART_KEY_ZOOM_OUT; ++k) names += std::string(" ") + ChartKeyName(k);
          Fail(line, c->takesKeys ? "chart " + Name(*panel, *c) + " takes a key:" + names + ", not " + Quote(text)
                                  : "chart " + Name(*panel, *c) + " takes no keys");
        }
        c->intValue = key;
        break;
      }
      case ControlKind::List:
        Fail(line, "control " + Name(*panel, *c) + " is a list: use 'pick'");
      default:
        Fail(line, "control " + Name(*panel, *c) + " cannot be typed into");
    }
    Echo("set " + Name(*panel, *c) + " = " + ValueText(*c));
  }

  void Pick(const ScriptLine& line, bool scopePopup) {
    std::vector<std::string> words;
    std::istringstream ws(line.rest);
    for (std::string w; ws >> w;) words.push_back(w);
    if (words.empty() || words.size() > 2) Fail(line, "expected 'pick INDEX' or 'pick CONTROL INDEX'");
    Panel* panel = nullptr;
    Control* c = nullptr;
    if (words.size() == 2) {
      std::tie(panel, c) = Target(line, words[0], scopePopup);
      if (c->kind != ControlKind::List) Fail(line, "control " + Name(*panel, *c) + " is not a list");
    } else {
      panel = GetModel().Active();
      if (!panel) Fail(line, "no panel is shown");
      Control* focused = panel->Find(panel->focus);
      if (focused && focused->kind == ControlKind::List && Usable(*focused)) c = focused;
      for (auto& each : panel->layout.controls) {
        if (!c && each.kind == ControlKind::List && Usable(each)) c = &each;
      }
      if (!c) Fail(line, "panel " + std::to_string(panel->layout.number) + " has no usable list");
    }
    auto index = WholeNumber(words.back());
    if (!index || *index < 0 || *index >= static_cast<long>(c->listItems.size())) {
      Fail(line, "list " + Name(*panel, *c) + " has " + std::to_string(c->listItems.size()) + " items, no item " + words.back());
    }
    c->listSelected = static_cast<int>(*index);
    Echo("pick " + Name(*panel, *c) + " " + words.back());
  }

  // ------------------------------------------------------------ transcript

  static std::string Name(const Panel& p, const Control& c) {
    return std::to_string(p.layout.number) + "." + std::to_string(c.number);
  }

  static std::string ValueText(const Control& c) {
    switch (c.kind) {
      case ControlKind::Double:
        return ShortestText(c.doubleValue);
      case ControlKind::Text:
      case ControlKind::Label:
        return Quote(c.text);
      case ControlKind::Ring:
        if (c.intValue >= 0 && c.intValue < static_cast<int>(c.items.size())) {
          return "#" + std::to_string(c.intValue) + " " + Quote(c.items[static_cast<size_t>(c.intValue)].label);
        }
        return "#" + std::to_string(c.intValue);
      case ControlKind::Chart:
        return Quote(ChartKeyName(c.intValue));
      default:
        return std::to_string(c.intValue);
    }
  }

  void Show(const std::string& text, const std::string& raw = std::string()) { transcript_.Show(text, raw); }
  void Echo(const std::string& text) { transcript_.Echo(text); }

  ScriptReader reader_;
  Transcript transcript_;
  ScriptOptions options_;
  ScriptClock clock_;
  std::optional<double> waitTarget_;
  std::optional<double> idleSince_;
  int callsAfterEnd_ = 0;
  int watchedLine_ = 0;  // the key line being waited for (its text, its time)
  double keyDue_ = 0;    // when that line's key is pressed (clock_.Now), with 'in'

  std::string waitingText_;
  double waitingSince_ = 0;
  std::chrono::steady_clock::time_point waitingSinceReal_;
};

ScriptOutcome Run(std::istream& script, const std::function<int()>& routine, const ScriptOptions& options,
                  bool leadingClock) {
  ScriptedBackend backend(script, options);
  ScriptOutcome outcome;
  ToolkitReset();
  ToolkitInstallBackend(&backend);
  // The backend is uninstalled however the routine ends.
  struct Uninstall {
    ~Uninstall() {
      ToolkitInstallBackend(nullptr);
      ToolkitReset();
    }
  } uninstall;
  auto run = [&](auto step) {
    backend.Guarded(0, [&] {
      step();
      return 0;
    });
  };
  if (leadingClock) run([&] { backend.TakeLeadingClock(); });
  // A fault in the script's leading lines runs nothing; one met while the
  // routine runs ends its waits, and the routine leaves on its own way.
  if (backend.error.empty()) {
    outcome.status = routine();
    run([&] { backend.Finish(outcome.status); });
  }
  if (!backend.error.empty()) {
    outcome.status = SCRIPT_FAILED;
    outcome.error = backend.error;
  }
  outcome.transcript = std::move(backend.TranscriptOf().text);
  return outcome;
}

}  // namespace

ScriptOutcome RunScriptStream(std::istream& script, const std::function<int()>& routine,
                              const ScriptOptions& options) {
  return Run(script, routine, options, false);
}

ScriptOutcome RunScript(std::string_view script, const std::function<int()>& routine, const ScriptOptions& options) {
  std::istringstream in{std::string(script)};
  return Run(in, routine, options, true);
}

}  // namespace toolkit
