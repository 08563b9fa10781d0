// Whole runs of qm on a real terminal: tmux gives it one, the test sends keys
// and reads the screen.  Each test has its own tmux server (its own socket
// name) and its own working directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
  char name[] = "/tmp/qm-run-XXXXXX";
  const int out = mkstemp(name);
  if (out < 0) return {};
  unlink(name);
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
    char name[] = "/tmp/qm-tmux-XXXXXX";
    if (mkdtemp(name)) dir_ = name;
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

  bool Start(int cols, int rows) {
    const std::string command =
        "env LANG=C.UTF-8 '" + std::string(QM_BINARY) + "'; echo $? > '" + dir_ + "/status'";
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
  std::string Screen() { return Do({"capture-pane", "-p", "-t", "qm"}).output; }
  // The screen with the lines scrolled off its top.
  std::string History() { return Do({"capture-pane", "-p", "-S", "-", "-t", "qm"}).output; }

  // Polls the screen until it holds (or, with present false, no longer
  // holds) the text.
  bool WaitFor(const std::string& text, bool present = true) {
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < end) {
      if ((Screen().find(text) != std::string::npos) == present) return true;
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
  tmux.Keys({"Enter"});  // ignored while the window is too small
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor(MAIN_TITLE)) << tmux.Screen();
  EXPECT_EQ(tmux.Screen(), before);
  tmux.Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Enter"});  // Memory + 5 = Exit
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Screen();
}

TEST(QmOnTerminal, ATerminalSmallerThan80x25AtStartIsRefused) {
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(79, 25));
  EXPECT_EQ(tmux.WaitExit(), 1) << tmux.History();
  const std::string shown = tmux.History();  // tmux drops the blanks that end a line
  EXPECT_NE(shown.find("Error with video display.  Are you using a VGA, EGA or\nHercules display adapter??"),
            std::string::npos)
      << shown;
}

TEST(QmWithoutTerminal, SaysTheDisplayCannotBeDrivenAndEndsWithStatusOne) {
  char name[] = "/tmp/qm-noterm-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const Ran ran = RunProgram({QM_BINARY}, name);
  fs::remove_all(name);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.output,
            "Error with video display.  Are you using a VGA, EGA or \n"
            "Hercules display adapter??\n");
}

}  // namespace
