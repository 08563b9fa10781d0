// Whole runs of qm on a real terminal: tmux gives it one, the test sends keys
// and reads the screen.  Each test has its own tmux server (its own socket
// name) and its own working directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/recorder_sim_process.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string output;
};

// Runs a program with its arguments (no shell), input from /dev/null, in dir.
// The output goes through a file, not a pipe: a tmux server started by the
// command keeps its descriptors, and a pipe would never see its end.
Ran RunProgram(const std::vector<std::string>& argv, const std::string& dir = "") {
  std::string name = (fs::temp_directory_path() / "qm-run-XXXXXX").string();
  const int out = mkstemp(name.data());
  if (out < 0) return {};
  unlink(name.c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  Ran ran;
  int status = 0;
  waitpid(pid, &status, 0);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  lseek(out, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = read(out, buffer, sizeof buffer)) > 0) ran.output.append(buffer, static_cast<size_t>(n));
  close(out);
  return ran;
}

// Generous: the machine may be busy with other tests.
constexpr auto PATIENCE = std::chrono::seconds(30);

class Tmux {
 public:
  Tmux() {
    static int counter = 0;
    socket_ = "qm-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    std::string name = (fs::temp_directory_path() / "qm-tmux-XXXXXX").string();
    if (mkdtemp(name.data())) dir_ = name;
    // The pane stays after qm ends, so its last screen and status can be read;
    // no status line, so the pane is the whole window.
    std::ofstream(dir_ + "/tmux.conf") << "set -g remain-on-exit on\nset -g status off\n"
                                          "set -g default-terminal tmux-256color\n";
  }
  ~Tmux() {
    RunProgram({"tmux", "-L", socket_, "kill-server"});
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  const std::string& Dir() const { return dir_; }

  // Starts qm in a window of that size; environment is added to qm's own,
  // and with pipe its standard output goes through that command.
  bool Start(int cols, int rows, const std::string& environment = "", const std::string& pipe = "") {
    std::string command = "env LANG=C.UTF-8 " + environment + " '" + std::string(QM_BINARY) + "'; echo $? > '" +
                          dir_ + "/status'";
    if (!pipe.empty()) command = "{ " + command + "; } | " + pipe;
    return Tmux::Do({"-f", dir_ + "/tmux.conf", "new-session", "-d", "-s", "qm", "-c", dir_, "-x",
                     std::to_string(cols), "-y", std::to_string(rows), command})
               .status == 0;
  }
  void Keys(std::initializer_list<const char*> keys) {
    std::vector<std::string> args = {"send-keys", "-t", "qm"};
    for (const char* k : keys) args.push_back(k);
    Do(args);
  }
  void Resize(int cols, int rows) {
    Do({"resize-window", "-t", "qm", "-x", std::to_string(cols), "-y", std::to_string(rows)});
  }
  // Clicks the first mouse button on the middle of a text on the screen, as
  // the terminal reports it (press and release, X10 encoding: ESC [ M, then
  // button, column and row, each plus 32).  False when the text is not shown.
  bool ClickOn(const std::string& text) {
    const std::string screen = Screen();
    const size_t at = screen.find(text);
    if (at == std::string::npos) return false;
    const size_t lineStart = screen.rfind('\n', at) == std::string::npos ? 0 : screen.rfind('\n', at) + 1;
    int row = 0, col = 0;
    for (size_t i = 0; i < lineStart; ++i) row += screen[i] == '\n';
    for (size_t i = lineStart; i < at; ++i) col += (static_cast<unsigned char>(screen[i]) & 0xC0) != 0x80;
    col += static_cast<int>(text.size()) / 2;
    auto hex = [](int byte) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%02x", byte);
      return std::string(buffer);
    };
    const std::string x = hex(col + 1 + 32), y = hex(row + 1 + 32);
    Do({"send-keys", "-t", "qm", "-H", "1b", "5b", "4d", "20", x, y, "1b", "5b", "4d", "23", x, y});
    return true;
  }
  std::string Screen() { return Do({"capture-pane", "-p", "-t", "qm"}).output; }
  // The screen with its colours and attributes as escape sequences.
  std::string ColouredScreen() { return Do({"capture-pane", "-p", "-e", "-t", "qm"}).output; }
  // The screen with the lines scrolled off its top.
  std::string History() { return Do({"capture-pane", "-p", "-S", "-", "-t", "qm"}).output; }

  // Polls the screen until it holds (or, with present false, no longer
  // holds) the text.
  bool WaitFor(const std::string& text, bool present = true, bool coloured = false) {
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < end) {
      if (((coloured ? ColouredScreen() : Screen()).find(text) != std::string::npos) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The exit status of qm once it has ended, -1 if it has not within PATIENCE.
  // The shell of the pane writes it to a file (tmux's own record of a pane's
  // status is not always there).
  int WaitExit() {
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < end) {
      std::ifstream file(dir_ + "/status");
      std::string line;
      if (std::getline(file, line) && !file.eof() && !line.empty()) return std::atoi(line.c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

 private:
  Ran Do(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    return RunProgram(args);
  }
  std::string socket_;
  std::string dir_;
};

const char* MAIN_TITLE = "Recorder Operator Program";
const char* ABOUT_TEXT = "multi-channel hybrid chart recorder";

TEST(QmOnTerminal, ShowsMainPanelOpensAndClosesAboutAndExitsWithStatusZero) {
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(80, 25));
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  const std::string main = tmux.Screen();
  EXPECT_NE(main.find("[       About        ]"), std::string::npos) << main;
  EXPECT_NE(main.find("Tab next"), std::string::npos) << main;  // the key-hint line
  tmux.Keys({"Enter"});  // the focus starts on About
  ASSERT_TRUE(tmux.WaitFor(ABOUT_TEXT)) << tmux.Screen();
  tmux.Keys({"Enter"});  // About's OK
  ASSERT_TRUE(tmux.WaitFor(ABOUT_TEXT, false)) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find(MAIN_TITLE), std::string::npos);
  tmux.Keys({"Up", "Enter"});  // from the first button round to the last: Exit
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Screen();
}

TEST(QmOnTerminal, AKeyThatComesRightAfterEscIsNotLost) {
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(80, 25));
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  // Both keys in one write, as fast typing or a paste gives them.
  tmux.Keys({"Escape", "Enter"});  // Esc does nothing on a button; Enter presses About
  ASSERT_TRUE(tmux.WaitFor(ABOUT_TEXT)) << tmux.Screen();
  tmux.Keys({"Escape"});  // Esc presses About's OK, its one way out
  ASSERT_TRUE(tmux.WaitFor(ABOUT_TEXT, false)) << tmux.Screen();
  tmux.Keys({"Escape", "Up", "Enter"});  // round to Exit
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Screen();
}

TEST(QmOnTerminal, MouseClicksPressTheButtons) {
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(80, 25));
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  ASSERT_TRUE(tmux.ClickOn("About"));
  ASSERT_TRUE(tmux.WaitFor(ABOUT_TEXT)) << tmux.Screen();
  ASSERT_TRUE(tmux.ClickOn("OK"));
  ASSERT_TRUE(tmux.WaitFor(ABOUT_TEXT, false)) << tmux.Screen();
  ASSERT_TRUE(tmux.ClickOn("Exit"));
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Screen();
}

TEST(QmOnTerminal, AShrunkWindowShowsANoticeAndComesBackAsItWas) {
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(80, 25));
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  tmux.Keys({"Tab", "Tab"});  // the focus on Memory
  ASSERT_TRUE(tmux.WaitFor("Tab next")) << tmux.Screen();
  const std::string before = tmux.Screen();
  tmux.Resize(70, 20);
  ASSERT_TRUE(tmux.WaitFor("enlarge the window")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find(MAIN_TITLE), std::string::npos);
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  EXPECT_EQ(tmux.Screen(), before);
  // Keys typed while the window is too small wait for it to grow.
  tmux.Resize(79, 24);
  ASSERT_TRUE(tmux.WaitFor("enlarge the window")) << tmux.Screen();
  tmux.Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Enter"});  // Memory + 5 = Exit
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(tmux.Screen().find("enlarge the window"), std::string::npos) << "still waiting";
  tmux.Resize(80, 24);
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Screen();
}

TEST(QmOnTerminal, DimmedControlsStayVisibleOnAnEightColourTerminal) {
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(80, 25, "TERM=xterm"));  // eight colours, no grey
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  tmux.Keys({"Tab", "Enter"});  // the communication panel
  ASSERT_TRUE(tmux.WaitFor("Serial port")) << tmux.Screen();
  tmux.Keys({"Right"});  // GPIB: the serial controls are dimmed
  // Drawn with the dim attribute, not in black on the screen's own background.
  EXPECT_TRUE(tmux.WaitFor("\x1b[2mSerial port", true, true)) << tmux.ColouredScreen();
  EXPECT_EQ(tmux.ColouredScreen().find("\x1b[30mSerial port"), std::string::npos);
}

// Every refusal at the start says on standard error what is wrong, beside
// the program's own two lines.
TEST(QmOnTerminal, ATerminalTooSmallOrTooDumbOrNoneAtStartIsRefusedAndSaysWhy) {
  struct Case {
    int cols, rows;
    std::string environment, pipe;
    const char* why;  // on standard error
  } cases[] = {
      {79, 24, "", "", "qm: the terminal is 79 x 24; qm needs at least 80 x 24 (columns x rows)"},
      {80, 23, "", "", "qm: the terminal is 80 x 23; qm needs at least 80 x 24 (columns x rows)"},
      {80, 25, "TERM=dumb", "", "qm: TERM=dumb cannot position the cursor; qm needs a terminal that can"},
      {80, 25, "TERM=no-such-terminal", "", "qm: TERM=no-such-terminal names no terminal known here (no terminfo entry)"},
      {80, 24, "", "cat", "qm: standard output is not a terminal; qm needs one (qm-script needs none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " " + c.environment + " " + c.pipe);
    Tmux tmux;
    ASSERT_TRUE(tmux.Start(c.cols, c.rows, c.environment, c.pipe));
    EXPECT_EQ(tmux.WaitExit(), 1) << tmux.History();
    ASSERT_TRUE(tmux.WaitFor("Hercules")) << tmux.History();  // through the pipe too
    const std::string shown = tmux.History();  // tmux drops the blanks that end a line
    EXPECT_NE(shown.find("Error with video display.  Are you using a VGA, EGA or\nHercules display adapter??"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(c.why), std::string::npos) << shown;
    EXPECT_EQ(shown.find("qm: "), shown.rfind("qm: ")) << "one line says why\n" << shown;
  }
}

// The text of the cells drawn on the focus colour's yellow background, line
// by line, from a screen with its colours (capture-pane -e).
std::string FocusedText(const std::string& coloured) {
  std::string out;
  bool yellow = false;
  for (size_t i = 0; i < coloured.size(); ++i) {
    if (coloured[i] == '\x1b' && i + 1 < coloured.size() && coloured[i + 1] == '[') {
      size_t end = coloured.find_first_of("ABCDHJKmsu", i + 2);
      if (end == std::string::npos) break;
      if (coloured[end] == 'm') {
        std::string params = coloured.substr(i + 2, end - i - 2);
        size_t at = 0;
        do {
          const size_t next = params.find(';', at);
          const std::string p = params.substr(at, next == std::string::npos ? std::string::npos : next - at);
          if (p.empty() || p == "0" || p == "49" || (p.size() == 2 && p[0] == '4' && p != "43")) yellow = false;
          if (p == "43") yellow = true;
          at = next == std::string::npos ? next : next + 1;
        } while (at != std::string::npos);
      }
      i = end;
      continue;
    }
    if (coloured[i] == '\n') {
      if (!out.empty() && out.back() != '\n') out += '\n';
      continue;
    }
    if (yellow) out += coloured[i];
  }
  return out;
}

// What a new user meets: the main panel and the communication panel drawn
// whole, the focus shown at once, Tab by column, the marked letters, a hint
// for a refused key and Esc on a one-button panel; on 80x24 and on 80x25,
// whose last row then stays empty.
class FirstContact : public ::testing::TestWithParam<int> {};

TEST_P(FirstContact, PanelsWholeFocusShownTabByColumnLettersAndHints) {
  const int rows = GetParam();
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(80, rows));
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Tab next")) << tmux.Screen();
  std::string screen = tmux.Screen();
  for (const char* text : {"About", "Communication", "Memory", "Data acquisition", "Channel display", "Settings",
                           "Constants", "Exit", "\u2514\u2500"}) {
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  }
  EXPECT_NE(FocusedText(tmux.ColouredScreen()).find("About"), std::string::npos) << "focus shown before any key";

  tmux.Keys({"c"});  // the marked letter of Communication
  ASSERT_TRUE(tmux.WaitFor("Partial option")) << tmux.Screen();
  screen = tmux.Screen();
  for (const char* text : {"Interface", "GPIB address", "Serial port", "Baud rate", "Data bits", "Parity", "Stop bits",
                           "Sample rate (s)", "Temperature unit", "Internal relays", "External relays",
                           "Chart full scale", "[   OK   ]", "Esc OK"}) {
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  }
  // The last line of the screen is the hint line; nothing below it.
  const size_t lastLine = screen.rfind("Esc OK");
  EXPECT_EQ(std::count(screen.begin() + static_cast<std::ptrdiff_t>(lastLine), screen.end(), '\n'), 1) << screen;
  EXPECT_NE(FocusedText(tmux.ColouredScreen()).find("RS-232"), std::string::npos);

  // Down the left column (the dimmed GPIB address skipped), then the right.
  tmux.Keys({"Tab"});
  ASSERT_TRUE(tmux.WaitFor("\x1b[43m\u25c2COM2", true, true)) << tmux.ColouredScreen();
  tmux.Keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
  ASSERT_TRUE(tmux.WaitFor("Enter accept")) << tmux.Screen();
  EXPECT_EQ(FocusedText(tmux.ColouredScreen()), "2       \n") << "the sample rate, top of the right column";
  tmux.Keys({"Down"});
  ASSERT_TRUE(tmux.WaitFor("\x1b[43m\u25c2Fahrenheit", true, true)) << tmux.ColouredScreen();
  tmux.Keys({"Up", "a"});
  ASSERT_TRUE(tmux.WaitFor("Type a number")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Sample rate (s)   2 "), std::string::npos) << "the letter was not typed";

  tmux.Keys({"Escape"});  // OK, the panel's one way out
  ASSERT_TRUE(tmux.WaitFor("Partial option", false)) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  tmux.Keys({"x"});  // Exit by its letter
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Screen();
}

INSTANTIATE_TEST_SUITE_P(Sizes, FirstContact, ::testing::Values(24, 25),
                         [](const ::testing::TestParamInfo<int>& info) { return "80x" + std::to_string(info.param); });

// A wait on a silent recorder is shown; the message it ends in says why on
// the bottom line, and an Enter typed during the wait does not close it
// unread.
TEST(QmOnTerminal, AWaitThatEndsInAMessageSaysWhyAndWhatWasTypedMeanwhileIsDropped) {
  Tmux tmux;
  qmtest::RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(tmux.Dir(), {"--mute"})) << sim.Error();
  ASSERT_TRUE(tmux.Start(80, 24));
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  tmux.Keys({"h"});  // the channel display opens the link: the recorder stays silent
  ASSERT_TRUE(tmux.WaitFor("waiting for the recorder ...")) << tmux.Screen();
  tmux.Keys({"Enter"});  // typed during the wait
  ASSERT_TRUE(tmux.WaitFor("COM2: no answer within 2 s")) << tmux.Screen();
  const std::string shown = tmux.Screen();
  EXPECT_NE(shown.find("Error in communicating with recorder"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.rfind('\n', shown.size() - 2) + 1).find(" COM2: no answer within 2 s  Enter OK"), 0u)
      << "the cause on the bottom line\n"
      << shown;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(tmux.Screen().find("Error in communicating with recorder"), std::string::npos) << "still up";
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Error in communicating with recorder", false)) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  tmux.Keys({"x"});
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Screen();
}

// Keys typed while the program waits on the recorder, in a wait that ends
// well, are kept for the panel that follows: 'c' typed during the download
// opens the chart once the readings table is up.
TEST(QmOnTerminal, KeysTypedDuringAWaitThatEndsWellReachThePanel) {
  Tmux tmux;
  qmtest::RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(tmux.Dir(), {"--baud", "4800", "--channels", "10"})) << sim.Error();
  ASSERT_TRUE(tmux.Start(80, 24));
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  tmux.Keys({"d"});  // Data acquisition: the settings are downloaded first
  ASSERT_TRUE(tmux.WaitFor("Transferring settings")) << tmux.Screen();
  tmux.Keys({"c"});
  ASSERT_TRUE(tmux.WaitFor("Graph set-up")) << tmux.Screen();
  tmux.Keys({"l"});  // Leave, from the chart
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  tmux.Keys({"x"});
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Screen();
}

// The bottom row of a screen as capture-pane gives it (24 rows).
std::string BottomRow(const std::string& screen) {
  std::vector<std::string> rows;
  size_t at = 0;
  while (at <= screen.size()) {
    const size_t end = screen.find('\n', at);
    rows.push_back(screen.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return rows.size() >= 24 ? rows[23] : std::string();
}

// Waits until the bottom row holds the text.
bool WaitForBottom(Tmux& tmux, const std::string& text) {
  const auto end = std::chrono::steady_clock::now() + PATIENCE;
  while (std::chrono::steady_clock::now() < end) {
    if (BottomRow(tmux.Screen()).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A setting file that is wrong says where: its missing EN beside the
// message, the line the edit passed over on the bottom line of the editor.
TEST(QmOnTerminal, ASettingFileSaysWhereItIsWrong) {
  Tmux tmux;
  std::ofstream(tmux.Dir() + "/B.RNG") << "SC25\r\nXX\r\nSR05,SKIP\r\n";
  ASSERT_TRUE(tmux.Start(80, 24));
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  tmux.Keys({"s"});
  ASSERT_TRUE(tmux.WaitFor("Choose what to do with the settings")) << tmux.Screen();
  tmux.Keys({"i"});  // Edit a setting file
  ASSERT_TRUE(tmux.WaitFor("Select Setting file to Edit")) << tmux.Screen();
  tmux.Keys({"B.RNG", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Error in reading file")) << tmux.Screen();
  ASSERT_TRUE(WaitForBottom(tmux, " B.RNG has no EN line: the file is incomplete")) << tmux.Screen();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Channel ranges")) << tmux.Screen();
  EXPECT_TRUE(WaitForBottom(tmux, " B.RNG line 2 is not a setting line")) << tmux.Screen();
}

// A save says on the bottom line how many lines went where, and while the
// recorder lists its settings the wait panel says which channels and how
// far it has come.
TEST(QmOnTerminal, ASaveShowsHowFarTheListingIsAndSaysWhereItWent) {
  Tmux tmux;
  qmtest::RecorderSimProcess sim;
  ASSERT_TRUE(sim.Start(tmux.Dir(), {"--channels", "10", "--baud", "4800"})) << sim.Error();
  ASSERT_TRUE(tmux.Start(80, 24));
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  tmux.Keys({"s"});
  ASSERT_TRUE(tmux.WaitFor("Choose what to do with the settings")) << tmux.Screen();
  tmux.Keys({"s"});  // Save recorder settings to a file
  ASSERT_TRUE(tmux.WaitFor("Select file to save setting to")) << tmux.Screen();
  tmux.Keys({"A", "Enter"});
  // An indicator that has moved on, under the listing it measures.
  ASSERT_TRUE(tmux.WaitFor("Listing channels 1 to 10: at channel")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("██")) << tmux.Screen();
  ASSERT_TRUE(WaitForBottom(tmux, " Saved ")) << tmux.Screen();
  std::ifstream file(tmux.Dir() + "/A.RNG");
  int lines = 0;
  for (std::string line; std::getline(file, line);) ++lines;
  EXPECT_NE(BottomRow(tmux.Screen()).find(" Saved " + std::to_string(lines) + " lines to " + tmux.Dir() + "/A.RNG"),
            std::string::npos)
      << tmux.Screen();
}

// Live acquisition in qm with recorder-sim: the readings table shown, and
// the set-up popup opened (Alt and its letter, as the focus may stand in a
// field) and left by Accept.
class Acquiring {
 public:
  explicit Acquiring(const std::vector<std::string>& options) {
    ok_ = sim_.Start(tmux_.Dir(), options) && tmux_.Start(80, 24) && tmux_.WaitFor(MAIN_TITLE);
    if (ok_) tmux_.Keys({"d"});
    ok_ = ok_ && tmux_.WaitFor("Leave acquisition");
  }
  bool Ok() const { return ok_; }
  Tmux& T() { return tmux_; }
  // Starts recording to the data file the chooser offers.
  bool Record() {
    tmux_.Keys({"M-s"});
    if (!tmux_.WaitFor("Start recording to a file")) return false;
    tmux_.Keys({"M-f"});
    if (!tmux_.WaitFor("Data Acquisition File Location")) return false;
    tmux_.Keys({"Tab", "Enter"});  // the name offered, in the directory shown
    return tmux_.WaitFor("Data Acquisition File Location", false);
  }

 private:
  Tmux tmux_;
  qmtest::RecorderSimProcess sim_;
  bool ok_ = false;
};

// A failed reading shows "Failed" where the number stands, and the next
// reading takes the whole cell back; a skipped channel shows "Skip" beside
// no number.
TEST(QmOnTerminal, AFailedReadingLooksFailedUntilTheNextOne) {
  // The second reply comes too late to be read.
  Acquiring run({"--channels", "10", "--baud", "0", "--late-reply", "2", "--late-by", "6"});
  ASSERT_TRUE(run.Ok()) << run.T().Screen();
  ASSERT_TRUE(run.T().WaitFor("01 Failed ")) << run.T().Screen();
  ASSERT_TRUE(run.T().WaitFor("Failed", false)) << run.T().Screen();
  const std::string screen = run.T().Screen();
  EXPECT_NE(screen.find("\u250209           Skip"), std::string::npos) << screen;
}

// A rate shorter than a reply's wire time is said on the set-up popup: 60
// channels at the configured 9600 baud take 2.3 s.
TEST(QmOnTerminal, ARateTheLineCannotKeepIsSaidAtSetUp) {
  Acquiring run({"--computation", "--baud", "0"});
  ASSERT_TRUE(run.Ok()) << run.T().Screen();
  run.T().Keys({"M-s"});
  ASSERT_TRUE(run.T().WaitFor("Readings will come every 2.3 s, not every 2 s:")) << run.T().Screen();
  EXPECT_TRUE(run.T().WaitFor("a reply of 60 channels takes 2.3 s at 9600 baud.")) << run.T().Screen();
}

// The letter of a dimmed control says why it is dimmed: Leave acquisition
// while a data file is written.
TEST(QmOnTerminal, ADimmedControlsLetterSaysWhy) {
  Acquiring run({"--channels", "10", "--baud", "0"});
  ASSERT_TRUE(run.Ok()) << run.T().Screen();
  ASSERT_TRUE(run.Record()) << run.T().Screen();
  run.T().Keys({"M-l"});
  EXPECT_TRUE(WaitForBottom(run.T(), " Stop the recording first: a data file is being written")) << run.T().Screen();
  EXPECT_NE(run.T().Screen().find("Leave acquisition"), std::string::npos) << "still in the table";
}

// The recording popup names the data file and the readings written to it,
// and counts them while it is up.
TEST(QmOnTerminal, TheRecordingPopupNamesItsFileAndCountsItsReadings) {
  Acquiring run({"--channels", "10", "--baud", "0"});
  ASSERT_TRUE(run.Ok()) << run.T().Screen();
  ASSERT_TRUE(run.Record()) << run.T().Screen();
  run.T().Keys({"M-s"});
  ASSERT_TRUE(run.T().WaitFor("of 200 readings written to it")) << run.T().Screen();
  const std::string first = run.T().Screen();
  EXPECT_NE(first.find(run.T().Dir().substr(run.T().Dir().size() - 6)), std::string::npos) << "the directory\n" << first;
  EXPECT_NE(first.find(".PRN"), std::string::npos) << first;
  const size_t at = first.find(" of 200 readings");
  const std::string count = first.substr(first.rfind(' ', at - 1) + 1, at - first.rfind(' ', at - 1) - 1);
  ASSERT_TRUE(run.T().WaitFor(std::to_string(std::stoi(count) + 1) + " of 200 readings written to it"))
      << run.T().Screen();
}

TEST(QmWithoutTerminal, SaysTheDisplayCannotBeDrivenAndEndsWithStatusOne) {
  std::string name = (fs::temp_directory_path() / "qm-noterm-XXXXXX").string();
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const Ran ran = RunProgram({QM_BINARY}, name);
  fs::remove_all(name);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.output,
            "qm: standard input and output are not a terminal; qm needs one (qm-script needs none)\n"
            "Error with video display.  Are you using a VGA, EGA or \n"
            "Hercules display adapter??\n");
}

}  // namespace
