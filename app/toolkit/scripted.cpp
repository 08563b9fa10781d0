// The scripted backend and the script runner.
#include "app/toolkit/scripted.h"

#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "app/toolkit/backend.h"
#include "app/toolkit/toolkit.h"

namespace toolkit {

namespace {

constexpr double TICK = 1 / 18.2065;
constexpr double SECONDS_PER_DAY = 86400.0;
// After the script's last line the program may go on polling (wait 0) for
// this long of clock time before the run ends as waiting for the operator.
constexpr double IDLE_AFTER_END = 10.0;
// A real-time poll that has nothing to report pauses this long, so polling
// loops do not spin the processor.
constexpr double REAL_POLL_PAUSE = 0.005;
// A poll that moves the virtual clock on by a tick also lets this much real
// time pass, so replies on a real line can arrive while virtual time runs.
constexpr double VIRTUAL_TICK_PAUSE = 0.001;

// Thrown by the backend to end a run after a script fault; caught by the
// runner only.
struct ScriptStop {};

struct ScriptLine {
  int number = 0;
  std::string verb;
  std::string rest;  // the arguments, comments removed and spaces trimmed
  std::string text;  // the line as written, for messages
};

std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// Removes a comment: a '#' that starts the line, or that stands between
// spaces (or at the end), outside quotes.  "#2" stays: it is a ring index.
std::string StripComment(const std::string& s) {
  bool quoted = false;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  size_t first = s.find_first_not_of(" \t");
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' && (i == 0 || s[i - 1] != '\\')) quoted = !quoted;
    if (quoted || s[i] != '#') continue;
    if (i == first || (blank(s[i - 1]) && (i + 1 == s.size() || blank(s[i + 1])))) return s.substr(0, i);
  }
  return s;
}

// A text argument: "quoted" (with \" and \\) or the bare rest of the line.
std::string Unquote(const std::string& s) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '\\' && i + 2 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) ++i;
    out += s[i];
  }
  return out;
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Number(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::optional<long> WholeNumber(const std::string& s) {
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> RealNumber(const std::string& s) {
  if (s.empty()) return std::nullopt;
  std::string t = s[0] == '+' ? s.substr(1) : s;
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Days since 1970-01-01 of a civil date and back (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

class ScriptedBackend : public Backend {
 public:
  ScriptedBackend(std::istream& in, const ScriptOptions& options) : in_(in), options_(options) {}

  std::string transcript;
  std::string error;

  // ------------------------------------------------------------ the run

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
      for (double v : c.chartPoints.back()) text += " " + Number(v);
    }
    Show(text);
  }
  void NotifyChartRange(const Panel& p, const Control& c) override {
    Show("chart " + Name(p, c) + " range x " + Number(c.xMin) + ".." + Number(c.xMax) + " y " + Number(c.yMin) +
         ".." + Number(c.yMax));
  }
  void NotifyResourceFault(const std::string& text) override { Show("resource " + Quote(text)); }

  Event WaitEvent(int16_t wait, bool scopePopup) override {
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
      } else {
        Fail(*line, "'" + line->text + "' does not fit: the program waits for an event of " + Scope(scopePopup));
      }
    }
  }

  void Message(const std::string& text) override { Show("message " + Quote(text), text); }

  bool Confirm(const std::string& text) override {
    for (;;) {
      const ScriptLine* line = Peek();
      if (!line) EndedWhileWaiting("the answer to " + Quote(text));
      if (Ambient(*line)) {
        Next();
      } else if (line->verb == "wait") {
        Waiting(*line, false);
      } else if (line->verb == "confirm") {
        bool yes;
        if (line->rest == "yes") {
          yes = true;
        } else if (line->rest == "no") {
          yes = false;
        } else {
          Fail(*line, "expected 'confirm yes' or 'confirm no'");
        }
        Show("confirm " + Quote(text) + " -> " + (yes ? "yes" : "no"), text);
        Next();
        return yes;
      } else {
        Fail(*line, "'" + line->text + "' does not fit: the program asks " + Quote(text) +
                        " and waits for 'confirm yes' or 'confirm no'");
      }
    }
  }

  int16_t ChooseFile(const std::string& defaultDirectory, const std::string& pattern, const std::string& title,
                     bool stayInDirectory, bool forceExtension, std::string& path) override {
    std::string asked = "choose " + Quote(title) + " " + Quote(pattern) +
                        (defaultDirectory.empty() ? std::string() : " in " + Quote(defaultDirectory));
    for (;;) {
      const ScriptLine* line = Peek();
      if (!line) EndedWhileWaiting("a file name for " + Quote(title));
      if (Ambient(*line)) {
        Next();
      } else if (line->verb == "wait") {
        Waiting(*line, false);
      } else if (line->verb == "choose") {
        std::string name = Unquote(line->rest);
        if (name.empty()) Fail(*line, "expected 'choose NAME' or 'choose cancel'");
        if (line->rest == "cancel") {
          Show(asked + " -> cancel", title);
          Next();
          path.clear();
          return CHOOSE_CANCELLED;
        }
        if (stayInDirectory && name.find('/') != std::string::npos) {
          Fail(*line, "this file chooser stays in its directory: give a name without '/'");
        }
        int16_t result = ResolveChosenFile(defaultDirectory, pattern, forceExtension, name, path);
        if (result == CHOOSE_CANCELLED) Fail(*line, Quote(name) + " is a directory, not a file name");
        Show(asked + " -> " + Quote(path) + (result == CHOOSE_EXISTING_FILE ? " existing" : " new"), title);
        Next();
        return result;
      } else {
        Fail(*line, "'" + line->text + "' does not fit: the program waits for a file name for " + Quote(title) +
                        " ('choose NAME' or 'choose cancel')");
      }
    }
  }

  double Seconds() override {
    if (!virtual_) return RealSeconds();
    return std::fmod(virtualNow_, SECONDS_PER_DAY);
  }

  void Sleep(double seconds) override {
    if (!(seconds > 0)) return;
    if (virtual_) {
      virtualNow_ += seconds;
    } else {
      RealSleep(seconds);
    }
  }

  void Today(int& year, int& month, int& day) override {
    if (!virtual_) {
      RealToday(year, month, day);
      return;
    }
    CivilFromDays(virtualDay_ + static_cast<long>(std::floor(virtualNow_ / SECONDS_PER_DAY)), year, month, day);
  }

 private:
  // ------------------------------------------------------------ script lines

  const ScriptLine* Peek() {
    while (!pending_) {
      std::string raw;
      if (!std::getline(in_, raw)) return nullptr;
      ++lineNumber_;
      std::string body = Trim(StripComment(raw));
      if (body.empty()) continue;
      ScriptLine line;
      line.number = lineNumber_;
      line.text = body;
      size_t space = body.find_first_of(" \t");
      line.verb = body.substr(0, space);
      line.rest = space == std::string::npos ? std::string() : Trim(body.substr(space));
      pending_ = std::move(line);
    }
    return &*pending_;
  }

  void Next() { pending_.reset(); }

  [[noreturn]] void Fail(const ScriptLine& line, const std::string& what) {
    Stop("script line " + std::to_string(line.number) + ": " + what);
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
        line.verb != "wait" && line.verb != "confirm" && line.verb != "choose") {
      Fail(line, "unknown action '" + line.verb +
                     "' (expected set, event, menu, pick, wait, choose, confirm, clock or expect)");
    }
    return false;
  }

  // The first line shown since the last match that holds the text matches;
  // it and the lines before it are used up, the later ones stay for the
  // next expect.
  void Expect(const ScriptLine& line) {
    std::string text = Unquote(line.rest);
    if (text.empty()) Fail(line, "expected the text to look for after 'expect'");
    for (auto shown = sinceExpect_.begin(); shown != sinceExpect_.end(); ++shown) {
      if (shown->line.find(text) != std::string::npos || shown->raw.find(text) != std::string::npos) {
        sinceExpect_.erase(sinceExpect_.begin(), shown + 1);
        return;
      }
    }
    std::string recent;
    size_t from = sinceExpect_.size() > 5 ? sinceExpect_.size() - 5 : 0;
    for (size_t i = from; i < sinceExpect_.size(); ++i) recent += "\n  " + sinceExpect_[i].line;
    Fail(line, "expected " + Quote(text) + " to have been shown since the last expect, but it was not" +
                   (recent.empty() ? std::string(" (nothing was shown)") : "; last shown:" + recent));
  }

  void SetClock(const ScriptLine& line) {
    if (line.rest == "real") {
      virtual_ = false;
      Echo("clock real");
      return;
    }
    std::string date, time = line.rest;
    size_t space = line.rest.find_first_of(" \t");
    if (space != std::string::npos) {
      date = line.rest.substr(0, space);
      time = Trim(line.rest.substr(space));
    }
    int h = 0, m = 0;
    double s = 0;
    char sep1 = 0, sep2 = 0;
    std::istringstream ts(time);
    ts >> h >> sep1 >> m >> sep2 >> s;
    if (!ts || !ts.eof() || sep1 != ':' || sep2 != ':' || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s >= 60) {
      Fail(line, "expected 'clock HH:MM:SS', 'clock MM-DD-YYYY HH:MM:SS' or 'clock real'");
    }
    long day;
    if (!date.empty()) {
      int mo = 0, d = 0, y = 0;
      char a = 0, b = 0;
      std::istringstream ds(date);
      ds >> mo >> a >> d >> b >> y;
      if (!ds || !ds.eof() || a != '-' || b != '-' || mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1900 || y > 9999) {
        Fail(line, "expected the date as MM-DD-YYYY, not '" + date + "'");
      }
      day = DaysFromCivil(y, mo, d);
      int cy, cm, cd;
      CivilFromDays(day, cy, cm, cd);
      if (cm != mo || cd != d) Fail(line, "there is no date " + date);
    } else if (virtual_) {
      day = virtualDay_ + static_cast<long>(std::floor(virtualNow_ / SECONDS_PER_DAY));
    } else {
      int y, mo, d;
      RealToday(y, mo, d);
      day = DaysFromCivil(y, mo, d);
    }
    // Keep the continuous time monotonic for pending waits: move the base.
    double now = h * 3600.0 + m * 60.0 + s;
    virtual_ = true;
    virtualDay_ = day;
    virtualNow_ = now;
    waitTarget_.reset();
    Echo("clock " + line.rest);
  }

  // A 'wait S' line: time passes until S seconds after the line was reached.
  // With poll set the program is polling: advance one tick (virtual) or pause
  // briefly (real) and report nothing; the line is used up once the time has
  // come.  Without poll the whole time passes at once.  Returns true when the
  // line is used up.
  bool Waiting(const ScriptLine& line, bool poll) {
    auto seconds = RealNumber(line.rest);
    if (!seconds || *seconds < 0 || *seconds > 7 * SECONDS_PER_DAY) {
      Fail(line, "expected 'wait SECONDS' with SECONDS from 0 to 604800");
    }
    if (!waitTarget_) {
      waitTarget_ = Now() + *seconds;
      Echo("wait " + line.rest);
    }
    double left = *waitTarget_ - Now();
    if (left > 0 && poll) {
      PollStep(left);
      left = *waitTarget_ - Now();
    } else if (left > 0) {
      Advance(left);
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
    if (!idleSince_) idleSince_ = Now();
    if (Now() - *idleSince_ >= IDLE_AFTER_END) {
      EndedWhileWaiting(what + " (it kept polling for " + Number(IDLE_AFTER_END) + " s after the last line)");
    }
    PollStep(TICK);
  }

  // Continuous time for waits: virtual seconds, or real monotonic seconds.
  double Now() const {
    if (virtual_) return virtualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  void Advance(double seconds) {
    if (virtual_) {
      virtualNow_ += seconds;
    } else {
      RealSleep(seconds);
    }
  }

  // One poll's worth of time: a tick of virtual time (and a moment of real
  // time), or a short real pause.
  void PollStep(double atMost) {
    if (virtual_) {
      virtualNow_ += std::min(atMost, TICK);
      RealSleep(VIRTUAL_TICK_PAUSE);
    } else {
      RealSleep(std::min(atMost, REAL_POLL_PAUSE));
    }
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
    if (!c->enabled) Fail(line, "control " + Name(*panel, *c) + " is dimmed");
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
        if (TextCellsOf(text) > c->width) {
          Fail(line, "the text does not fit the " + std::to_string(c->width) + " characters of control " + Name(*panel, *c));
        }
        c->text = text;
        break;
      case ControlKind::Integer: {
        auto n = WholeNumber(!value.empty() && value[0] == '+' ? value.substr(1) : value);
        if (!n || *n < -2147483647L || *n > 2147483647L) Fail(line, "control " + Name(*panel, *c) + " takes a whole number, not '" + value + "'");
        c->intValue = static_cast<int>(*n);
        break;
      }
      case ControlKind::Double: {
        auto d = RealNumber(value);
        if (!d) Fail(line, "control " + Name(*panel, *c) + " takes a number, not '" + value + "'");
        c->doubleValue = *d;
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
      if (focused && focused->kind == ControlKind::List && focused->enabled) c = focused;
      for (auto& each : panel->layout.controls) {
        if (!c && each.kind == ControlKind::List && each.enabled) c = &each;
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

  static int TextCellsOf(const std::string& s) {
    int n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
  }

  static std::string Name(const Panel& p, const Control& c) {
    return std::to_string(p.layout.number) + "." + std::to_string(c.number);
  }

  static std::string ValueText(const Control& c) {
    switch (c.kind) {
      case ControlKind::Double:
        return Number(c.doubleValue);
      case ControlKind::Text:
      case ControlKind::Label:
        return Quote(c.text);
      case ControlKind::Ring:
        if (c.intValue >= 0 && c.intValue < static_cast<int>(c.items.size())) {
          return "#" + std::to_string(c.intValue) + " " + Quote(c.items[static_cast<size_t>(c.intValue)].label);
        }
        return "#" + std::to_string(c.intValue);
      default:
        return std::to_string(c.intValue);
    }
  }

  void Write(const std::string& text) {
    transcript += text;
    transcript += '\n';
    if (options_.transcript) {
      std::fputs(text.c_str(), options_.transcript);
      std::fputc('\n', options_.transcript);
      std::fflush(options_.transcript);
    }
  }

  // Something the program showed: in the transcript and open to 'expect'.
  // raw is the program's own text where the line shows it quoted, so that
  // an expect can give the text as the operator saw it.
  void Show(const std::string& text, const std::string& raw = std::string()) {
    Write(text);
    sinceExpect_.push_back({text, raw});
  }

  // An operator action taken from the script.
  void Echo(const std::string& text) { Write("> " + text); }

  std::istream& in_;
  ScriptOptions options_;
  std::optional<ScriptLine> pending_;
  int lineNumber_ = 0;
  struct Shown {
    std::string line, raw;
  };
  std::vector<Shown> sinceExpect_;
  bool virtual_ = false;
  double virtualNow_ = 0;   // seconds since midnight of virtualDay_ (may run past a day)
  long virtualDay_ = 0;
  std::optional<double> waitTarget_;
  std::optional<double> idleSince_;
};

}  // namespace

ScriptOutcome RunScriptStream(std::istream& script, const std::function<int()>& routine,
                              const ScriptOptions& options) {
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
  try {
    outcome.status = routine();
    backend.Finish(outcome.status);
  } catch (const ScriptStop&) {
    outcome.status = SCRIPT_FAILED;
    outcome.error = backend.error;
  }
  outcome.transcript = std::move(backend.transcript);
  return outcome;
}

ScriptOutcome RunScript(std::string_view script, const std::function<int()>& routine, const ScriptOptions& options) {
  std::istringstream in{std::string(script)};
  return RunScriptStream(in, routine, options);
}

}  // namespace toolkit
