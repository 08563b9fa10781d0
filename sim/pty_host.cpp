// recorder-sim's host: the recorder on a pseudo-terminal.  Makes the link
// file in the current directory as a symbolic link to the pty, serves the
// recorder's protocol on it with the output (and with --pace-input the
// input) paced to the baud rate, logs the commands, and removes the link
// file when it ends.
#include "sim/pty_host.h"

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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/gpib_adapter.h"
#include "sim/pacer.h"

namespace sim {
namespace {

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

// A new pseudo-terminal: the master for the recorder, the slave held open
// and set raw.  Holding the slave open keeps the pty up while the program
// closes and reopens its end, and sets the line raw before anyone opens it.
bool OpenPty(long baud, int& master, int& slave, std::string& slaveName) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::fprintf(stderr, "recorder-sim: no pseudo-terminal: %s\n", std::strerror(errno));
    return false;
  }
  slaveName = ptsname(master);
  slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    std::fprintf(stderr, "recorder-sim: cannot open %s: %s\n", slaveName.c_str(), std::strerror(errno));
    return false;
  }
  termios tio{};
  tcgetattr(slave, &tio);
  cfmakeraw(&tio);
  cfsetispeed(&tio, SpeedOf(baud));
  cfsetospeed(&tio, SpeedOf(baud));
  tcsetattr(slave, TCSANOW, &tio);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return true;
}

// Sleeps up to seconds, or until a signal asks recorder-sim to end.
void PauseUnlessStopped(double seconds) {
  const double until = SteadySeconds() + seconds;
  while (!stopSignal) {
    const double left = until - SteadySeconds();
    if (left <= 0) return;
    pollfd fd{wakePipe[0], POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::ceil(left * 1000)));
  }
}

}  // namespace

int ServeOnPty(const HostOptions& options, Recorder& recorder) {
  const long baud = options.LineBaud();
  const double start = SteadySeconds();
  const bool hold = options.holdValues;
  recorder.SetClock([start, hold] {
    SimTime t;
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
  if (!options.logFile.empty()) {
    log = std::fopen(options.logFile.c_str(), "w");
    if (!log) {
      std::fprintf(stderr, "recorder-sim: cannot write %s: %s\n", options.logFile.c_str(),
                   std::strerror(errno));
      return 2;
    }
  }

  int master = -1, slave = -1;
  std::string slaveName;
  if (!OpenPty(baud, master, slave, slaveName)) return 2;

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

  std::string linkName = options.gpib ? "GPIB0" : "COM" + std::to_string(options.port);
  LinkFile link;
  if (!link.Create(linkName, slaveName)) return 2;
  std::fprintf(stderr, "recorder-sim: %s -> %s, %ld baud\n", linkName.c_str(), slaveName.c_str(),
               baud);

  std::unique_ptr<GpibAdapter> adapter;
  if (options.gpib) adapter = std::make_unique<GpibAdapter>(recorder, options.gpibAddress);

  Pacer pacer(static_cast<double>(baud));
  std::string queue;  // bytes waiting for the wire
  size_t queueStart = 0;
  // A late reply (and what the recorder says after it) waits here until its
  // time, then joins the queue.
  std::string held;
  double heldUntil = 0;
  // With --pace-input the program's bytes wait here from their arrival and
  // reach the recorder at the line's rate.
  const double inputBaud = options.paceInput ? static_cast<double>(baud) : 0;
  Pacer inputPacer(inputBaud);
  std::string input;
  size_t inputStart = 0;
  char buf[4096];
  int status = 0;
  double hangupSince = -1;
  bool xoffSent = false;

  // The program's bytes reach the recorder (or the adapter in front of it);
  // what it says back joins the queue, or waits while a late reply is held.
  auto feed = [&](std::string_view bytes) {
    std::string out;
    double late = 0;
    if (adapter) {
      adapter->Feed(bytes);
      out = adapter->TakeOutput();
    } else {
      recorder.Feed(bytes);
      out = recorder.TakeOutput();
      late = recorder.TakeOutputDelay();
    }
    if (log) {
      for (const std::string& line : recorder.TakeLog()) std::fprintf(log, "%s\n", line.c_str());
      std::fflush(log);
    } else {
      recorder.TakeLog();
    }
    if (late > 0 || !held.empty()) {
      held += out;
      heldUntil = std::max(heldUntil, SteadySeconds() + late);
    } else {
      queue += out;
    }
    // The XOFF fault: XOFF after the lines before it.  The program's end of
    // the pty, with XON/XOFF on, stops its output: a write waits for room
    // until its time-out.
    if (!adapter && !xoffSent && recorder.HoldsLine()) {
      queue += '\x13';
      xoffSent = true;
    }
  };
  // The bytes of the program whose wire time has passed.
  auto releaseInput = [&]() {
    const size_t queued = input.size() - inputStart;
    const size_t n = inputPacer.Allowance(SteadySeconds(), queued);
    if (n == 0) return;
    feed(std::string_view(input).substr(inputStart, n));
    inputStart += n;
    inputPacer.Sent(n, input.size() - inputStart);
    if (inputStart == input.size()) {
      input.clear();
      inputStart = 0;
    }
  };

  while (!stopSignal) {
    releaseInput();
    double now = SteadySeconds();
    if (!held.empty() && now >= heldUntil) {
      queue += held;
      held.clear();
    }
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
    if (recorder.UnplugDue()) {
      // The line is pulled out: the pty goes (the program's end sees a
      // hang-up), so does the link file and whatever was on its way; after
      // the pause a new pty is plugged in under the same link file.
      close(master);
      close(slave);
      link.Remove();
      queue.clear();
      queueStart = 0;
      held.clear();
      input.clear();
      inputStart = 0;
      recorder.Unplugged();
      std::fprintf(stderr, "recorder-sim: unplugged\n");
      PauseUnlessStopped(recorder.Config().faults.unplugSeconds);
      if (stopSignal) break;
      if (!OpenPty(baud, master, slave, slaveName) || !link.Create(linkName, slaveName)) {
        status = 2;
        break;
      }
      pacer = Pacer(static_cast<double>(baud));
      inputPacer = Pacer(inputBaud);
      std::fprintf(stderr, "recorder-sim: plugged in again, %s -> %s\n", linkName.c_str(), slaveName.c_str());
      continue;
    }
    // On GPIB the last lines wait in the adapter for the program's reads;
    // they get 2 s to be read before the line drops.
    if (recorder.HungUp() && hangupSince < 0) hangupSince = SteadySeconds();
    bool adapterDrained =
        !adapter || adapter->Unread().empty() || SteadySeconds() - hangupSince > 2;
    if (waiting == 0 && held.empty() && recorder.HungUp() && adapterDrained) {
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
    if (!held.empty()) {
      int ms = static_cast<int>(std::ceil(std::max(0.0, heldUntil - SteadySeconds()) * 1000));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    if (input.size() > inputStart) {
      const double due = inputPacer.NextDue() - SteadySeconds();
      const int ms = static_cast<int>(std::ceil(std::max(0.0, due) * 1000));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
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
        const std::string_view bytes(buf, static_cast<size_t>(n));
        if (inputPacer.Unpaced()) {
          feed(bytes);
        } else {
          input += bytes;
          releaseInput();  // the line starts at their arrival
        }
      }
    }
  }
  close(master);
  close(slave);
  link.Remove();
  if (log) std::fclose(log);
  return status;
}

}  // namespace sim
