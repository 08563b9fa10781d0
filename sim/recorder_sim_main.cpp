// recorder-sim: the recorder on a pseudo-terminal.  Creates the link file
// (COM2 by default, COMn with --port, GPIB0 with --gpib) in the current
// directory as a symbolic link to the pty, serves the recorder's protocol
// on it with the output paced to the baud rate, and removes the link file
// when it ends (SIGTERM, SIGINT, SIGHUP, or a hang-up fault).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/gpib_adapter.h"
#include "sim/pacer.h"
#include "sim/recorder.h"
#include "sim/text.h"

namespace {

const char USAGE[] =
    "usage: recorder-sim [options]\n"
    "\n"
    "Emulates the chart recorder on a pseudo-terminal.  The link file (COM2,\n"
    "COMn or GPIB0) is made in the current directory as a symbolic link to the\n"
    "pty and removed when recorder-sim ends (SIGTERM, SIGINT or SIGHUP).\n"
    "\n"
    "Link:\n"
    "  --port N            serve on the link file COMn (default 2)\n"
    "  --gpib              put a '++' GPIB adapter in front and make GPIB0\n"
    "  --gpib-address N    the recorder's GPIB address, 0-30 (default 1)\n"
    "  --baud N            pace the output to N baud at 10 bits a byte\n"
    "                      (default 9600, with --gpib 115200, the adapter's\n"
    "                      line; 0 sends at once)\n"
    "  --log FILE          write every command received to FILE, one a line:\n"
    "                      text commands as sent without their line end, the\n"
    "                      status request (or serial poll) as STATUS and the\n"
    "                      trigger as TRIGGER; other bytes as \\xHH\n"
    "\n"
    "Recorder:\n"
    "  --channels N        measuring channels: 10, 20 or 30 (default 30)\n"
    "  --computation       computation channels 31-60 and constants fitted\n"
    "  --fahrenheit        temperature ranges in degrees F (decimals as the\n"
    "                      recorder shows them in F)\n"
    "  --settings FILE     load setting lines (setting-file syntax, up to EN)\n"
    "                      over the built-in settings\n"
    "  --card FILE         IC card contents: 'title NAME' and\n"
    "                      'file NAME SAMPLES FIRST-LAST [skip=A,B]\n"
    "                      [date=YY/MM/DD] [time=HH:MM:SS] [interval=TEXT]'\n"
    "                      lines, '#' starts a comment\n"
    "  --seed N            vary the measured values (default 1)\n"
    "  --hold-values       measured values keep their value at start, so\n"
    "                      every reading is the same (for tests that compare\n"
    "                      data files)\n"
    "\n"
    "Faults:\n"
    "  --mute              never answer anything\n"
    "  --answer-lines N    stop answering after N lines have been sent\n"
    "  --garble-status     status replies that do not read as ER<n>\n"
    "  --reject PREFIX     refuse every command that begins with PREFIX\n"
    "                      (after its ';'); may be given several times\n"
    "  --card-error        answer card requests with a line '#E'\n"
    "  --hangup-after N    hang up the line after sending N lines\n"
    "\n"
    "  --help              this text\n";

volatile sig_atomic_t stopSignal = 0;
int wakePipe[2] = {-1, -1};

void OnSignal(int sig) {
  stopSignal = sig;
  int saved = errno;
  char c = 1;
  if (write(wakePipe[1], &c, 1) < 0) {
  }
  errno = saved;
}

struct Options {
  int port = 2;
  bool gpib = false;
  int gpibAddress = 1;
  long baud = -1;  // 9600 on RS-232, 115200 for the GPIB adapter's line
  std::string logFile;
  std::string settingsFile;
  std::string cardFile;
  bool holdValues = false;
  sim::RecorderConfig config;
};

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// Returns 0 to run, 1 after --help, 2 on a bad option (message printed).
int ParseOptions(int argc, char** argv, Options& o) {
  auto fail = [](const std::string& why) {
    std::fprintf(stderr, "recorder-sim: %s (see --help)\n", why.c_str());
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto number = [&](long lo, long hi, long& out) {
      std::string v;
      return value(v) && sim::ParseInteger(v, out) && out >= lo && out <= hi;
    };
    long n = 0;
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      return 1;
    } else if (a == "--port") {
      if (!number(1, 99, n)) return fail("--port takes a number 1-99");
      o.port = static_cast<int>(n);
    } else if (a == "--gpib") {
      o.gpib = true;
    } else if (a == "--gpib-address") {
      if (!number(0, 30, n)) return fail("--gpib-address takes a number 0-30");
      o.gpibAddress = static_cast<int>(n);
    } else if (a == "--baud") {
      if (!number(0, 4000000, n)) return fail("--baud takes a number 0-4000000");
      o.baud = n;
    } else if (a == "--log") {
      if (!value(o.logFile)) return fail("--log takes a file name");
    } else if (a == "--channels") {
      if (!number(10, 30, n) || n % 10 != 0) return fail("--channels takes 10, 20 or 30");
      o.config.channels = static_cast<int>(n);
    } else if (a == "--computation") {
      o.config.computation = true;
    } else if (a == "--fahrenheit") {
      o.config.temperatureUnit = 1;
    } else if (a == "--settings") {
      if (!value(o.settingsFile)) return fail("--settings takes a file name");
    } else if (a == "--card") {
      if (!value(o.cardFile)) return fail("--card takes a file name");
    } else if (a == "--seed") {
      if (!number(0, 4294967295L, n)) return fail("--seed takes a number 0-4294967295");
      o.config.seed = static_cast<uint32_t>(n);
    } else if (a == "--hold-values") {
      o.holdValues = true;
    } else if (a == "--mute") {
      o.config.faults.mute = true;
    } else if (a == "--answer-lines") {
      if (!number(0, 100000000, n)) return fail("--answer-lines takes a number");
      o.config.faults.answerLines = static_cast<int>(n);
    } else if (a == "--garble-status") {
      o.config.faults.garbleStatus = true;
    } else if (a == "--reject") {
      if (!value(v) || v.empty()) return fail("--reject takes a command prefix");
      o.config.faults.rejectPrefixes.push_back(v);
    } else if (a == "--card-error") {
      o.config.faults.cardError = true;
    } else if (a == "--hangup-after") {
      if (!number(0, 100000000, n)) return fail("--hangup-after takes a number");
      o.config.faults.hangupAfter = static_cast<int>(n);
    } else {
      return fail("unknown option " + a);
    }
  }
  if (o.baud < 0) o.baud = o.gpib ? 115200 : 9600;
  return 0;
}

speed_t SpeedOf(long baud) {
  switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
  }
}

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class LinkFile {
 public:
  ~LinkFile() { Remove(); }
  bool Create(const std::string& name, const std::string& target) {
    struct stat st;
    if (lstat(name.c_str(), &st) == 0) {
      // A link left behind by a recorder-sim that was killed may be
      // replaced; anything else belongs to someone else.
      struct stat to;
      if (!S_ISLNK(st.st_mode) || stat(name.c_str(), &to) == 0) {
        std::fprintf(stderr, "recorder-sim: %s exists already; not replacing it\n", name.c_str());
        return false;
      }
      unlink(name.c_str());
    }
    if (symlink(target.c_str(), name.c_str()) != 0) {
      std::fprintf(stderr, "recorder-sim: cannot create %s: %s\n", name.c_str(), std::strerror(errno));
      return false;
    }
    name_ = name;
    target_ = target;
    return true;
  }
  void Remove() {
    if (name_.empty()) return;
    char buf[256];
    ssize_t n = readlink(name_.c_str(), buf, sizeof buf - 1);
    if (n >= 0 && std::string(buf, static_cast<size_t>(n)) == target_) unlink(name_.c_str());
    name_.clear();
  }

 private:
  std::string name_, target_;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int parsed = ParseOptions(argc, argv, o);
  if (parsed == 1) return 0;
  if (parsed != 0) return 2;

  sim::Recorder recorder(o.config);
  std::string text, error;
  if (!o.settingsFile.empty()) {
    if (!ReadFile(o.settingsFile, text)) {
      std::fprintf(stderr, "recorder-sim: cannot read %s\n", o.settingsFile.c_str());
      return 2;
    }
    if (!recorder.LoadSettings(text, error)) {
      std::fprintf(stderr, "recorder-sim: %s: %s\n", o.settingsFile.c_str(), error.c_str());
      return 2;
    }
  }
  if (!o.cardFile.empty()) {
    sim::Card card;
    if (!ReadFile(o.cardFile, text)) {
      std::fprintf(stderr, "recorder-sim: cannot read %s\n", o.cardFile.c_str());
      return 2;
    }
    if (!sim::ParseCardDescription(text, card, error)) {
      std::fprintf(stderr, "recorder-sim: %s: %s\n", o.cardFile.c_str(), error.c_str());
      return 2;
    }
    recorder.SetCard(card);
  }
  const double start = SteadySeconds();
  const bool hold = o.holdValues;
  recorder.SetClock([start, hold] {
    sim::SimTime t;
    t.seconds = hold ? 0 : SteadySeconds() - start;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
  });

  FILE* log = nullptr;
  if (!o.logFile.empty()) {
    log = std::fopen(o.logFile.c_str(), "w");
    if (!log) {
      std::fprintf(stderr, "recorder-sim: cannot write %s: %s\n", o.logFile.c_str(),
                   std::strerror(errno));
      return 2;
    }
  }

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::fprintf(stderr, "recorder-sim: no pseudo-terminal: %s\n", std::strerror(errno));
    return 2;
  }
  std::string slaveName = ptsname(master);
  // Holding the slave open keeps the pty up while the program closes and
  // reopens its end, and sets the line raw before anyone opens it.
  int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    std::fprintf(stderr, "recorder-sim: cannot open %s: %s\n", slaveName.c_str(), std::strerror(errno));
    return 2;
  }
  termios tio{};
  tcgetattr(slave, &tio);
  cfmakeraw(&tio);
  cfsetispeed(&tio, SpeedOf(o.baud));
  cfsetospeed(&tio, SpeedOf(o.baud));
  tcsetattr(slave, TCSANOW, &tio);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  if (pipe(wakePipe) != 0) return 2;
  fcntl(wakePipe[0], F_SETFL, O_NONBLOCK);
  fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::string linkName = o.gpib ? "GPIB0" : "COM" + std::to_string(o.port);
  LinkFile link;
  if (!link.Create(linkName, slaveName)) return 2;
  std::fprintf(stderr, "recorder-sim: %s -> %s, %ld baud\n", linkName.c_str(), slaveName.c_str(),
               o.baud);

  std::unique_ptr<sim::GpibAdapter> adapter;
  if (o.gpib) adapter = std::make_unique<sim::GpibAdapter>(recorder, o.gpibAddress);

  sim::Pacer pacer(static_cast<double>(o.baud));
  std::string queue;  // bytes waiting for the wire
  size_t queueStart = 0;
  char buf[4096];
  int status = 0;
  double hangupSince = -1;
  while (!stopSignal) {
    double now = SteadySeconds();
    size_t waiting = queue.size() - queueStart;
    size_t allowed = pacer.Allowance(now, waiting);
    if (allowed > 0) {
      ssize_t w = write(master, queue.data() + queueStart, allowed);
      if (w > 0) {
        queueStart += static_cast<size_t>(w);
        pacer.Sent(static_cast<size_t>(w), queue.size() - queueStart);
        if (queueStart == queue.size()) {
          queue.clear();
          queueStart = 0;
        }
      }
      waiting = queue.size() - queueStart;
    }
    // On GPIB the last lines wait in the adapter for the program's reads;
    // they get 2 s to be read before the line drops.
    if (recorder.HungUp() && hangupSince < 0) hangupSince = SteadySeconds();
    bool adapterDrained =
        !adapter || adapter->Unread().empty() || SteadySeconds() - hangupSince > 2;
    if (waiting == 0 && recorder.HungUp() && adapterDrained) {
      // Drop the line once the program has taken what was sent (closing
      // the pty would discard it); the program's end then sees a hang-up.
      // The kernel hands written bytes to the line a moment later, so the
      // wait first sees them arrive (or gives them 100 ms), then sees them
      // taken (or gives up after 2 s: a program that reads no more).
      bool arrived = false;
      double begin = SteadySeconds();
      for (;;) {
        int unread = 0;
        if (ioctl(slave, FIONREAD, &unread) != 0) break;
        if (unread > 0) arrived = true;
        double waited = SteadySeconds() - begin;
        if ((unread == 0 && (arrived || waited > 0.1)) || waited > 2) break;
        poll(nullptr, 0, 2);
      }
      std::fprintf(stderr, "recorder-sim: hanging up\n");
      break;
    }
    // Wait for input, for the next byte's time, or (when bytes are due but
    // the pty is full because the program reads no more) for room.
    int timeout = hangupSince >= 0 ? 20 : -1;
    bool wantRoom = false;
    if (waiting > 0) {
      double due = pacer.Unpaced() ? 0 : pacer.NextDue() - SteadySeconds();
      if (due <= 0) {
        wantRoom = true;
      } else {
        int ms = static_cast<int>(std::ceil(due * 1000));
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
      }
    }
    pollfd fds[2] = {{master, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    if (wantRoom) fds[0].events |= POLLOUT;
    int r = poll(fds, 2, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "recorder-sim: poll: %s\n", std::strerror(errno));
      status = 1;
      break;
    }
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        std::string_view bytes(buf, static_cast<size_t>(n));
        std::string out;
        if (adapter) {
          adapter->Feed(bytes);
          out = adapter->TakeOutput();
        } else {
          recorder.Feed(bytes);
          out = recorder.TakeOutput();
        }
        if (log) {
          for (const std::string& line : recorder.TakeLog()) std::fprintf(log, "%s\n", line.c_str());
          std::fflush(log);
        } else {
          recorder.TakeLog();
        }
        queue += out;
      }
    }
  }
  close(master);
  close(slave);
  link.Remove();
  if (log) std::fclose(log);
  return status;
}
