// The output and input step of the terminal backend: the only file that
// talks to curses.  Everything it shows is drawn by Ui into layers of cells;
// here each layer becomes a curses window in a panel of the panel library,
// stacked in the layers' order, and curses keys become Key values.
#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <panel.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/toolkit/terminal.h"
#include "app/toolkit/terminal_chooser.h"
#include "app/toolkit/terminal_ui.h"
#include "app/toolkit/toolkit.h"

// term.h defines macros named after terminal capabilities; the ones that
// collide with ordinary words are removed.
#undef lines
#undef columns

namespace terminal {

namespace {

struct Window {
  WINDOW* window = nullptr;
  PANEL* panel = nullptr;
  Rect place;
  CellBuffer shown;  // what the window holds now
};

// Colours of the screen, as pairs numbered after Colour.
struct PairColours {
  short foreground, background;
};

class TerminalBackend;
TerminalBackend* liveBackend = nullptr;
void RestoreAtExit();

// Set by SIGHUP: the terminal went away (the window closed, the line hung
// up).  The signal interrupts a blocking read, which then finds it set.
volatile sig_atomic_t hungUp = 0;
void OnHangUp(int) { hungUp = 1; }

// True when the terminal of standard input is gone: hung up, closed, or no
// terminal any more.
bool InputGone() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) < 0) return false;  // a signal: look again next time
  return (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

class TerminalBackend : public toolkit::Backend {
 public:
  TerminalBackend() : ui_(toolkit::GetModel()) {}
  ~TerminalBackend() override { Close(); }

  int16_t Open() override {
    if (screen_) return 0;
    // Each refusal says on standard error what is wrong, before the
    // program's own two lines on standard output.
    // Each line names the program that was started (qm, qm-view).
    const char* name = program_invocation_short_name;
    const bool input = isatty(STDIN_FILENO) == 1, output = isatty(STDOUT_FILENO) == 1;
    if (!input || !output) {
      std::fprintf(stderr, "%s: %s not a terminal; %s needs one%s\n", name,
                   !input && !output ? "standard input and output are"
                   : !input          ? "standard input is"
                                     : "standard output is",
                   name, std::strcmp(name, "qm") == 0 ? " (qm-script needs none)" : "");
      return TOOLKIT_NO_DISPLAY;
    }
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Check the terminal before taking it over, so a refusal leaves it as it was.
    // (The terminal's type is the one the terminal library takes, TERM; it
    // is named only to say what to change.)
    const char* type = std::getenv("TERM");
    const std::string typeShown = type && *type ? std::string("TERM=") + type : std::string("an unset TERM");
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
      std::fprintf(stderr, "%s: %s names no terminal known here (no terminfo entry)\n", name, typeShown.c_str());
      return TOOLKIT_NO_DISPLAY;
    }
    const char* cup = tigetstr(const_cast<char*>("cup"));
    const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
    int rows = 0, cols = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      rows = size.ws_row;
      cols = size.ws_col;
    } else {
      rows = tigetnum(const_cast<char*>("lines"));
      cols = tigetnum(const_cast<char*>("cols"));
    }
    del_curterm(cur_term);
    if (!addressable) {
      std::fprintf(stderr, "%s: %s cannot position the cursor; %s needs a terminal that can\n", name,
                   typeShown.c_str(), name);
      return TOOLKIT_NO_DISPLAY;
    }
    if (rows < MIN_ROWS || cols < MIN_COLS) {
      // The program's own lines follow; this one says what to change.
      std::fprintf(stderr, "%s: the terminal is %d x %d; %s needs at least %d x %d (columns x rows)\n", name, cols,
                   rows, name, MIN_COLS, MIN_ROWS);
      return TOOLKIT_NO_DISPLAY;
    }

    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) return TOOLKIT_NO_DISPLAY;
    // A hang-up ends the program as Exit does, not at once: the handler only
    // notes it (and, without SA_RESTART, wakes a blocking read).
    hungUp = 0;
    gone_ = false;
    // (A hang-up that was to be ignored stays so; the terminal's end is
    // still found when a read fails.)
    struct sigaction hangUp {};
    hangUp.sa_handler = OnHangUp;
    sigemptyset(&hangUp.sa_mask);
    sigaction(SIGHUP, nullptr, &oldHangUp_);
    if (oldHangUp_.sa_handler != SIG_IGN) sigaction(SIGHUP, &hangUp, nullptr);
    set_term(screen_);
    raw();  // Ctrl-C and Ctrl-Z are keys, so no signal ends a run mid-way
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    curs_set(0);
    mousemask(BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    mouseinterval(200);
    SetUpColours();
    wrefresh(stdscr);
    int r = 0, c = 0;
    getmaxyx(stdscr, r, c);
    ui_.Resize(r, c);
    dirty_ = true;
    liveBackend = this;
    static bool registered = false;
    if (!registered) {
      std::atexit(RestoreAtExit);
      registered = true;
    }
    return 0;
  }

  void Close() override {
    StopNotice();
    if (!screen_) return;
    std::lock_guard screen(screenLock_);
    for (auto& [id, w] : windows_) Destroy(w);
    windows_.clear();
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    sigaction(SIGHUP, &oldHangUp_, nullptr);
    if (liveBackend == this) liveBackend = nullptr;
  }

  toolkit::Ending Ended() const override {
    return gone_ || hungUp ? toolkit::Ending::OperatorGone : toolkit::Ending::None;
  }

  // The program leaves on the end within a few calls; one that went on
  // calling (a loop that ignores TOOLKIT_ENDED) is slowed down, so it cannot
  // spin the processor.
  void CalledAfterEnd(const char*) override {
    if (++callsAfterEnd_ > CALLS_AFTER_END_UNSLOWED) napms(ERROR_PAUSE_MILLISECONDS);
  }

  void NotifyPanelOpened(const toolkit::Panel&) override { dirty_ = true; }
  void NotifyPanelClosed(const toolkit::Panel& panel) override {
    ui_.PanelGone(panel);
    dirty_ = true;
  }
  void NotifyPanelShown(const toolkit::Panel&) override { dirty_ = true; }
  void NotifyPanelHidden(const toolkit::Panel& panel) override {
    ui_.PanelGone(panel);
    dirty_ = true;
  }
  void NotifyPopupBegin(const toolkit::Panel&) override {
    dirty_ = true;
    Flush();  // a wait popup is seen while the work it announces runs
  }
  void NotifyPopupEnd(const toolkit::Panel&) override { dirty_ = true; }
  void NotifyControlSet(const toolkit::Panel& panel, const toolkit::Control& control) override {
    ui_.ControlChanged(panel, control);
    dirty_ = true;
    if (control.kind == toolkit::ControlKind::Progress) FlushWhileBusy();
  }
  void NotifyControlEnabled(const toolkit::Panel&, const toolkit::Control&) override { dirty_ = true; }
  void NotifyControlVisible(const toolkit::Panel&, const toolkit::Control&) override { dirty_ = true; }
  void NotifyFocus(const toolkit::Panel& panel, const toolkit::Control&) override {
    ui_.FocusSet(panel);
    dirty_ = true;
  }
  void NotifyMenuBar(const toolkit::MenuBar*) override {
    ui_.MenuBarChanged();
    dirty_ = true;
  }
  void NotifyMenuItemEnabled(const toolkit::MenuItem&) override { dirty_ = true; }
  void NotifyList(const toolkit::Panel&, const toolkit::Control&) override {
    dirty_ = true;
    FlushWhileBusy();  // ListRefresh: the program wants the list seen now
  }
  void NotifyListInsert(const toolkit::Panel&, const toolkit::Control&, int) override { dirty_ = true; }
  void NotifyChart(const toolkit::Panel&, const toolkit::Control&) override { dirty_ = true; }

  // A wait on the recorder: a thread of its own puts the notice on the
  // bottom line once the wait has lasted WAITING_NOTICE_DELAY, while this
  // thread is held up in the link.  Every curses call of either thread is
  // made under screenLock_ (taken before noticeLock_), so they never meet;
  // keys typed meanwhile stay in the terminal's input for the next wait.
  void NotifyWaiting(const std::string& text) override {
    if (!screen_) return;
    std::lock_guard screen(screenLock_);
    std::lock_guard lock(noticeLock_);
    if (!text.empty()) {
      waiting_ = true;
      waitedSinceListening_ = true;
      waitingText_ = text;
      ++waitSerial_;
      if (!noticeThread_.joinable()) noticeThread_ = std::thread([this] { NoticeLoop(); });
    } else {
      waiting_ = false;
      ui_.SetWaiting(std::string());
      dirty_ = true;
    }
    noticeWake_.notify_all();
  }

  // Notes: the one of the moment goes when its time is up (the waits read
  // keys no longer than that), the held one when the core says.
  void NotifyNote(const std::string& text) override {
    std::lock_guard screen(screenLock_);
    ui_.SetTimedNote(text);
    noteUntil_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                        std::chrono::duration<double>(toolkit::NOTE_SECONDS));
    noteShown_ = true;
    dirty_ = true;
    FlushLocked();
  }
  void NotifyHeldNote(const std::string& shown, bool) override {
    std::lock_guard screen(screenLock_);
    ui_.SetHeldNote(shown);
    dirty_ = true;
  }
  void MessageWithNote(const std::string& text, const std::string& note) override {
    const std::string outer = ui_.HeldNote();
    NotifyHeldNote(note, true);
    Message(text);
    NotifyHeldNote(outer, false);
  }

  // A transfer the operator may stop: the bottom line says how while it runs.
  void NotifyStoppable(const std::string& text) override {
    ui_.SetStoppable(text);
    dirty_ = true;
    if (screen_ && !Gone()) Flush();
  }

  // The keys typed since the last look, without waiting: Esc or Ctrl-C asks
  // the transfer to stop; every other key is kept, in order, for the next
  // wait.
  bool StopPressed() override {
    if (!screen_ || Gone()) return false;
    bool stop = false;
    for (;;) {
      bool gotKey = false;
      const std::optional<Key> key = ReadKey(0, gotKey);
      if (!gotKey) break;
      if (!key) continue;
      if (key->code == KeyCode::Escape || key->code == KeyCode::Interrupt) {
        stop = true;
      } else {
        ui_.Keep(*key);
      }
    }
    if (dirty_) FlushWhileBusy();  // a resize meanwhile
    return stop;
  }

  // What was typed while the program waited on the recorder is still in the
  // terminal's input (the wait reads no keys), or kept by a transfer that
  // looked for Esc meanwhile; it goes, unread.
  void DropKeysTypedWhileWaiting() override {
    if (!screen_ || !waitedSinceListening_) return;
    waitedSinceListening_ = false;
    std::lock_guard screen(screenLock_);
    ui_.DropHeld();
    flushinp();
  }

  toolkit::Event WaitEvent(int16_t wait, bool scopePopup) override {
    ui_.SetScope(scopePopup);
    waitedSinceListening_ = false;
    if (auto event = ui_.TakeEvent(scopePopup)) return *event;
    if (!screen_ || Gone()) return toolkit::Event{};
    bool first = true;
    for (;;) {
      Flush();
      // A poll blocks a few milliseconds for the first key and then only
      // takes what is already waiting.
      // Keys typed while the window was too small come first, once it is
      // large enough again.
      std::optional<Key> key = ui_.TakeHeld();
      if (!key) {
        const int timeout = NoteTimeout(wait != 0 ? -1 : (first ? POLL_MILLISECONDS : 0));
        first = false;
        bool gotKey = false;
        key = ReadKey(timeout, gotKey);
        if (!gotKey) {
          // A terminal that went away gives no more keys: the toolkit ends.
          if (Gone()) return toolkit::Event{};
          if (wait == 0) return toolkit::Event{};
          if (timeout >= 0) continue;  // a note's time is up: drawn again without it
          // A blocking read fails when a signal came; pause so that no read
          // that fails again and again can spin the processor.
          napms(ERROR_PAUSE_MILLISECONDS);
          continue;
        }
        if (!key) continue;  // resize and the like: redrawn on the next turn
      }
      ui_.HandleKey(*key, scopePopup);
      dirty_ = true;
      if (auto event = ui_.TakeEvent(scopePopup)) {
        Flush();
        return *event;
      }
    }
  }

  void Message(const std::string& text) override {
    MessageDialog dialog(text);
    RunDialog(dialog);
  }

  bool Confirm(const std::string& text) override {
    ConfirmDialog dialog(text);
    RunDialog(dialog);
    return dialog.Yes();
  }

  int16_t ChooseFile(const std::string& defaultDirectory, const std::string& pattern, const std::string& title,
                     bool stayInDirectory, bool forceExtension, std::string& path) override {
    FileChooser chooser(defaultDirectory, pattern, title, stayInDirectory, forceExtension);
    RunDialog(chooser);
    path = chooser.Path();
    return chooser.Result();
  }

  double Seconds() override { return toolkit::RealSeconds(); }
  void Sleep(double seconds) override {
    Flush();
    toolkit::RealSleep(seconds);
  }
  void Today(int& year, int& month, int& day) override { toolkit::RealToday(year, month, day); }

 private:
  // The terminal went away (noted once found, for Ended).
  bool Gone() {
    if (!gone_ && (hungUp || InputGone())) gone_ = true;
    return gone_;
  }

  // A dialog that follows a wait on the recorder is not answered by keys
  // typed during the wait (before it was seen).
  void RunDialog(Dialog& dialog) {
    if (!screen_ || Gone()) return;
    DropKeysTypedWhileWaiting();
    ui_.PushDialog(&dialog);
    dirty_ = true;
    for (;;) {
      Flush();
      std::optional<Key> key = ui_.TakeHeld();
      if (!key) {
        bool gotKey = false;
        const int timeout = NoteTimeout(-1);
        key = ReadKey(timeout, gotKey);
        if (!gotKey && Gone()) break;  // the core gives the harmless answer
        if (!gotKey && timeout < 0) napms(ERROR_PAUSE_MILLISECONDS);
        if (!key) continue;
      }
      dirty_ = true;
      // Ctrl-C in a dialog is its Esc: no, cancel, or close.
      if (key->code == KeyCode::Interrupt) key->code = KeyCode::Escape;
      if (ui_.DialogKey(*key)) break;
    }
    ui_.PopDialog();
    dirty_ = true;
  }

  void SetUpColours() {
    colours_ = has_colors() == TRUE && start_color() == OK;
    if (!colours_) return;
    const bool defaults = use_default_colors() == OK;
    const short fg = defaults ? -1 : COLOR_WHITE, bg = defaults ? -1 : COLOR_BLACK;
    // Dimmed controls are grey where the terminal has a grey; with eight
    // colours black would vanish on a dark screen, so they keep the normal
    // colour and are drawn with the terminal's dim attribute instead.
    dimByAttribute_ = COLORS < 16;
    const short grey = dimByAttribute_ ? fg : 8;
    const short brightRed = COLORS >= 16 ? 9 : COLOR_WHITE;
    const PairColours pairs[] = {
        {fg, bg},                          // Normal
        {COLOR_CYAN, bg},                  // Frame
        {COLOR_BLACK, COLOR_CYAN},         // Field
        {COLOR_BLACK, COLOR_YELLOW},       // Focus
        {COLOR_WHITE, COLOR_BLUE},         // Button
        {grey, bg},                        // Dim
        {COLOR_BLACK, COLOR_WHITE},        // MenuBar
        {COLOR_WHITE, COLOR_BLUE},         // MenuSelected
        {COLOR_BLACK, COLOR_CYAN},         // Hint
        {COLOR_YELLOW, bg},                // Hotkey
        {COLOR_WHITE, COLOR_RED},          // Alert
        {COLOR_RED, bg}, {COLOR_GREEN, bg}, {COLOR_YELLOW, bg}, {COLOR_BLUE, bg},
        {COLOR_MAGENTA, bg}, {COLOR_CYAN, bg}, {COLOR_WHITE, bg}, {brightRed, bg},
    };
    static_assert(sizeof pairs / sizeof pairs[0] == static_cast<size_t>(Colour::Count));
    for (size_t i = 0; i < static_cast<size_t>(Colour::Count); ++i)
      init_pair(static_cast<short>(i + 1), pairs[i].foreground, pairs[i].background);
  }

  attr_t Attributes(const Cell& cell) const {
    attr_t a = A_NORMAL;
    uint8_t attr = cell.attr;
    // With colours the pair already marks fields, the focus and the bars;
    // without them, reverse video and underline do.
    if (colours_ && cell.colour != Colour::Hotkey) attr &= static_cast<uint8_t>(~(ATTR_REVERSE | ATTR_UNDERLINE));
    if (colours_ && cell.colour == Colour::Dim && !dimByAttribute_) attr &= static_cast<uint8_t>(~ATTR_DIM);
    if (attr & ATTR_BOLD) a |= A_BOLD;
    if (attr & ATTR_DIM) a |= A_DIM;
    if (attr & ATTR_REVERSE) a |= A_REVERSE;
    if (attr & (ATTR_UNDERLINE | ATTR_MARK)) a |= A_UNDERLINE;
    return a;
  }

  // The character for a terminal without UTF-8.
  static chtype Narrow(char32_t ch) {
    switch (ch) {
      case U'─': return ACS_HLINE;
      case U'│': return ACS_VLINE;
      case U'┌': return ACS_ULCORNER;
      case U'┐': return ACS_URCORNER;
      case U'└': return ACS_LLCORNER;
      case U'┘': return ACS_LRCORNER;
      case U'░': return ACS_CKBOARD;
      case U'█': return ACS_BLOCK;
      case U'◂': case U'←': return '<';
      case U'▸': case U'→': return '>';
      case U'↑': return '^';
      case U'↓': return 'v';
      case U'…': return '.';
      default: break;
    }
    if (ch >= 0x2800 && ch <= 0x28FF) return '*';
    if (ch >= 0x20 && ch < 0x7F) return static_cast<chtype>(ch);
    return '?';
  }

  void DrawCells(Window& w, const CellBuffer& cells) {
    for (int r = 0; r < cells.Rows(); ++r)
      for (int c = 0; c < cells.Cols(); ++c) {
        const Cell& cell = cells.At(r, c);
        if (w.shown.Rows() == cells.Rows() && w.shown.Cols() == cells.Cols() && w.shown.At(r, c) == cell) continue;
        const attr_t attrs = Attributes(cell);
        const short pair = colours_ ? static_cast<short>(static_cast<int>(cell.colour) + 1) : 0;
        if (utf8_) {
          wchar_t text[2] = {static_cast<wchar_t>(cell.ch), L'\0'};
          cchar_t wide{};
          setcchar(&wide, text, attrs, pair, nullptr);
          mvwadd_wch(w.window, r, c, &wide);
        } else {
          mvwaddch(w.window, r, c, Narrow(cell.ch) | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
        }
      }
    w.shown = cells;
  }

  // A progress indicator or a list that changes while the program works
  // without waiting for the operator (a transfer) is drawn as it goes, at
  // most every BUSY_DRAW_SECONDS so that drawing never slows the work.
  void NoticeLoop() {
    std::unique_lock lock(noticeLock_);
    for (;;) {
      noticeWake_.wait(lock, [&] { return stopNotice_ || waiting_; });
      if (stopNotice_) return;
      const uint64_t serial = waitSerial_;
      auto over = [&] { return stopNotice_ || !waiting_ || waitSerial_ != serial; };
      if (!noticeWake_.wait_for(lock, std::chrono::duration<double>(toolkit::WAITING_NOTICE_DELAY), over)) {
        lock.unlock();
        {
          std::lock_guard screen(screenLock_);
          std::lock_guard again(noticeLock_);
          if (!over() && screen_) {
            ui_.SetWaiting(waitingText_);
            dirty_ = true;
            FlushLocked();
          }
        }
        lock.lock();
      }
      noticeWake_.wait(lock, over);
    }
  }

  void StopNotice() {
    {
      std::lock_guard lock(noticeLock_);
      stopNotice_ = true;
      noticeWake_.notify_all();
    }
    if (noticeThread_.joinable()) noticeThread_.join();
    std::lock_guard lock(noticeLock_);
    stopNotice_ = false;
  }

  // The time-out of a key read (milliseconds, -1 for none) shortened to
  // the note's time that is left; a note whose time is up is taken away.
  int NoteTimeout(int wanted) {
    if (!noteShown_) return wanted;
    const auto left = noteUntil_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      std::lock_guard screen(screenLock_);
      noteShown_ = false;
      ui_.SetTimedNote(std::string());
      dirty_ = true;
      FlushLocked();
      return wanted;
    }
    const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1;
    return wanted < 0 ? ms : std::min(wanted, ms);
  }

  void FlushWhileBusy() {
    const double now = toolkit::RealSeconds();
    if (now >= lastBusyDraw_ && now - lastBusyDraw_ < BUSY_DRAW_SECONDS) return;
    lastBusyDraw_ = now;
    Flush();
  }

  void Destroy(Window& w) {
    if (w.panel) del_panel(w.panel);
    if (w.window) delwin(w.window);
    w.panel = nullptr;
    w.window = nullptr;
  }

  void Flush() {
    std::lock_guard screen(screenLock_);
    FlushLocked();
  }

  void FlushLocked() {
    // Nothing is drawn on a terminal that went away.
    if (!screen_ || gone_ || hungUp) return;
    if (ui_.TakeRedraw()) {
      clearok(curscr, TRUE);
      dirty_ = true;
    }
    if (ui_.TakeBell()) beep();
    if (!dirty_) return;
    dirty_ = false;
    std::vector<Layer> layers;
    ui_.Render(layers);
    std::map<int, bool> seen;
    for (const Layer& layer : layers) {
      seen[layer.id] = true;
      Window& w = windows_[layer.id];
      const Rect& p = layer.place;
      if (p.height <= 0 || p.width <= 0) continue;
      if (!w.window || w.place.height != p.height || w.place.width != p.width) {
        Destroy(w);
        w.window = newwin(p.height, p.width, p.row, p.col);
        if (!w.window) continue;
        w.panel = new_panel(w.window);
        w.shown = CellBuffer();
      } else if (w.place.row != p.row || w.place.col != p.col) {
        move_panel(w.panel, p.row, p.col);
      }
      w.place = p;
      DrawCells(w, layer.cells);
      top_panel(w.panel);
    }
    for (auto it = windows_.begin(); it != windows_.end();) {
      if (!seen.count(it->first)) {
        Destroy(it->second);
        it = windows_.erase(it);
      } else {
        ++it;
      }
    }
    update_panels();
    // The cursor goes to the field being edited; wnoutrefresh of an
    // unchanged window only places it.
    const auto cursor = ui_.Cursor();
    bool placed = false;
    if (cursor) {
      for (auto it = layers.rbegin(); it != layers.rend() && !placed; ++it) {
        if (!it->place.Contains(cursor->first, cursor->second)) continue;
        Window& w = windows_[it->id];
        if (!w.window) break;
        wmove(w.window, cursor->first - it->place.row, cursor->second - it->place.col);
        wnoutrefresh(w.window);
        placed = true;
      }
    }
    curs_set(placed ? 1 : 0);
    doupdate();
  }

  // Reads one key.  gotKey tells whether anything came from the terminal
  // within the time-out; the result is empty for input that is not a key
  // (a resize, an unknown sequence).
  std::optional<Key> ReadKey(int timeoutMs, bool& gotKey) {
    std::lock_guard screen(screenLock_);
    wtimeout(stdscr, timeoutMs);
    wint_t ch = 0;
    const int kind = wget_wch(stdscr, &ch);
    gotKey = kind != ERR;
    if (kind == ERR) return std::nullopt;
    Key key;
    if (kind == KEY_CODE_YES) {
      switch (ch) {
        case KEY_UP: key.code = KeyCode::Up; break;
        case KEY_DOWN: key.code = KeyCode::Down; break;
        case KEY_LEFT: key.code = KeyCode::Left; break;
        case KEY_RIGHT: key.code = KeyCode::Right; break;
        case KEY_HOME: key.code = KeyCode::Home; break;
        case KEY_END: key.code = KeyCode::End; break;
        case KEY_PPAGE: key.code = KeyCode::PageUp; break;
        case KEY_NPAGE: key.code = KeyCode::PageDown; break;
        case KEY_BTAB: key.code = KeyCode::BackTab; break;
        case KEY_BACKSPACE: key.code = KeyCode::Backspace; break;
        case KEY_DC: key.code = KeyCode::Delete; break;
        case KEY_ENTER: key.code = KeyCode::Enter; break;
        case KEY_F(10): key.code = KeyCode::F10; break;
        case KEY_RESIZE: {
          int r = 0, c = 0;
          getmaxyx(stdscr, r, c);
          ui_.Resize(r, c);
          // Every window is made anew at the new size.
          for (auto& [id, w] : windows_) Destroy(w);
          windows_.clear();
          clearok(curscr, TRUE);
          dirty_ = true;
          return std::nullopt;
        }
        case KEY_MOUSE: {
          MEVENT event{};
          if (getmouse(&event) != OK) return std::nullopt;
          key.row = event.y;
          key.col = event.x;
          if (event.bstate & BUTTON4_PRESSED) key.code = KeyCode::WheelUp;
          else if (event.bstate & BUTTON5_PRESSED) key.code = KeyCode::WheelDown;
          else if (event.bstate & (BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED)) {
            key.code = KeyCode::Mouse;
            key.doubleClick = (event.bstate & BUTTON1_DOUBLE_CLICKED) != 0;
          } else {
            return std::nullopt;
          }
          break;
        }
        default: return std::nullopt;
      }
      return key;
    }
    switch (ch) {
      case 9: key.code = KeyCode::Tab; break;
      case 10: case 13: key.code = KeyCode::Enter; break;
      case 8: case 127: key.code = KeyCode::Backspace; break;
      case 12: key.code = KeyCode::Redraw; break;
      case 3: key.code = KeyCode::Interrupt; break;  // Ctrl-C (the terminal is raw: no signal)
      case 27: {
        // Esc alone, or Esc before a character: Alt with that character.
        wtimeout(stdscr, 0);
        wint_t next = 0;
        const int more = wget_wch(stdscr, &next);
        if (more == OK && next >= 0x20 && next != 0x7F) {
          key.code = KeyCode::Char;
          key.ch = static_cast<char32_t>(next);
          key.alt = true;
        } else {
          // What followed the Esc is a key of its own (Enter, an arrow, a
          // second Esc): it goes back to be read next, not lost.
          if (more == OK) unget_wch(static_cast<wchar_t>(next));
          else if (more == KEY_CODE_YES) ungetch(static_cast<int>(next));
          key.code = KeyCode::Escape;
        }
        break;
      }
      default:
        if (ch < 0x20 || ch == 0x7F) return std::nullopt;  // other control keys do nothing
        key.code = KeyCode::Char;
        key.ch = static_cast<char32_t>(ch);
        break;
    }
    return key;
  }

  Ui ui_;
  SCREEN* screen_ = nullptr;
  std::atomic<bool> gone_ = false;
  int callsAfterEnd_ = 0;
  struct sigaction oldHangUp_ {};
  bool utf8_ = false;
  bool colours_ = false;
  bool dimByAttribute_ = false;
  std::atomic<bool> dirty_ = true;
  double lastBusyDraw_ = -1;
  // The notice of a long wait (NotifyWaiting).
  std::mutex screenLock_;
  std::mutex noticeLock_;
  std::condition_variable noticeWake_;
  std::thread noticeThread_;
  bool waiting_ = false;
  bool stopNotice_ = false;
  uint64_t waitSerial_ = 0;
  // A wait on the recorder began since a wait for the operator last did.
  bool waitedSinceListening_ = false;
  // The note of the moment, shown until noteUntil_.
  bool noteShown_ = false;
  std::chrono::steady_clock::time_point noteUntil_{};
  std::string waitingText_;
  std::map<int, Window> windows_;
};

void RestoreAtExit() {
  if (liveBackend) liveBackend->Close();
}

}  // namespace

std::unique_ptr<toolkit::Backend> MakeTerminalBackend() { return std::make_unique<TerminalBackend>(); }

}  // namespace terminal

// The panel library keeps one block for the screen's bottom panel until the
// process ends and gives no call to free it.  A leak check (sanitizer builds)
// is told to leave that library's own blocks out, so its report shows the
// program's leaks only.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libpanelw.so\n";
}
