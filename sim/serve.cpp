// recorder-sim's serving loop: the recorder on a wire, paced and logged.
#include "sim/serve.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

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

bool CatchSignals() {
  if (pipe(wakePipe) != 0) return false;
  fcntl(wakePipe[0], F_SETFL, O_NONBLOCK);
  fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return true;
}

// The bytes on their way to the program.
class Outbox {
 public:
  explicit Outbox(long baud) : baud_(baud), pacer_(static_cast<double>(baud)) {}

  // What is on its way is lost: the line was pulled or the program went.
  void Lose() {
    queue_.clear();
    queueStart_ = 0;
    held_.clear();
    pacer_ = Pacer(static_cast<double>(baud_));
  }

  // The recorder's reply, held back for late seconds (and so is what
  // follows a reply held back).
  void Add(const std::string& reply, double late) {
    if (late > 0 || !held_.empty()) {
      held_ += reply;
      heldUntil_ = std::max(heldUntil_, SteadySeconds() + late);
    } else {
      queue_ += reply;
    }
  }

  // Hands fd the bytes that are due by now (none while fd is -1).
  void Send(int fd) {
    const double now = SteadySeconds();
    if (!held_.empty() && now >= heldUntil_) {
      queue_ += held_;
      held_.clear();
    }
    const size_t allowed = fd >= 0 ? pacer_.Allowance(now, Waiting()) : 0;
    if (allowed == 0) return;
    ssize_t w = write(fd, queue_.data() + queueStart_, allowed);
    if (w <= 0) return;
    queueStart_ += static_cast<size_t>(w);
    pacer_.Sent(static_cast<size_t>(w), Waiting());
    if (queueStart_ == queue_.size()) {
      queue_.clear();
      queueStart_ = 0;
    }
  }

  bool Empty() const { return Waiting() == 0 && held_.empty(); }

  // How long the host may wait before Send has bytes to hand over, in
  // milliseconds: -1 for as long as it likes, 0 when bytes are due now.
  int WaitMs() const {
    int timeout = -1;
    if (!held_.empty()) timeout = Ms(heldUntil_ - SteadySeconds());
    if (Waiting() > 0) {
      const int due = pacer_.Unpaced() ? 0 : Ms(pacer_.NextDue() - SteadySeconds());
      timeout = timeout < 0 ? due : std::min(timeout, due);
    }
    return timeout;
  }

 private:
  static int Ms(double seconds) { return static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000)); }
  size_t Waiting() const { return queue_.size() - queueStart_; }

  long baud_;
  Pacer pacer_;
  std::string queue_;  // bytes waiting for the wire
  size_t queueStart_ = 0;
  // A late reply (and what the recorder says after it) waits here until its
  // time, then joins the queue.
  std::string held_;
  double heldUntil_ = 0;
};

// With --pace-input the program's bytes wait here from their arrival and
// reach the recorder at the line's rate; without, they reach it at once.
class Inbox {
 public:
  Inbox(long baud, bool paced) : baud_(paced ? static_cast<double>(baud) : 0), pacer_(baud_) {}

  void Lose() {
    input_.clear();
    inputStart_ = 0;
    pacer_ = Pacer(baud_);
  }

  void Add(std::string_view bytes) { input_ += bytes; }

  // The bytes whose wire time has passed, taken out.
  std::string Release() {
    const size_t n = pacer_.Allowance(SteadySeconds(), Waiting());
    if (n == 0) return {};
    std::string due = input_.substr(inputStart_, n);
    inputStart_ += n;
    pacer_.Sent(n, Waiting());
    if (inputStart_ == input_.size()) {
      input_.clear();
      inputStart_ = 0;
    }
    return due;
  }

  // Milliseconds until the next byte is due; -1 when none waits.
  int WaitMs() const {
    if (Waiting() == 0) return -1;
    return static_cast<int>(std::ceil(std::max(0.0, pacer_.NextDue() - SteadySeconds()) * 1000));
  }

 private:
  size_t Waiting() const { return input_.size() - inputStart_; }

  double baud_;
  Pacer pacer_;
  std::string input_;
  size_t inputStart_ = 0;
};

// What the program's bytes reach: the recorder, or the adapter in front of
// it; the commands they make go to the log.
class Front {
 public:
  Front(const HostOptions& options, Recorder& recorder, FILE* log) : recorder_(recorder), log_(log) {
    if (options.gpib) adapter_ = std::make_unique<GpibAdapter>(recorder, options.gpibAddress);
  }

  // The program's bytes; what the recorder says back goes to out.
  void Hear(std::string_view bytes, Outbox& out) {
    if (bytes.empty()) return;
    std::string reply;
    double late = 0;
    if (adapter_) {
      adapter_->Feed(bytes);
      reply = adapter_->TakeOutput();
    } else {
      recorder_.Feed(bytes);
      reply = recorder_.TakeOutput();
      late = recorder_.TakeOutputDelay();
    }
    for (const std::string& line : recorder_.TakeLog()) {
      if (log_) std::fprintf(log_, "%s\n", line.c_str());
    }
    if (log_) std::fflush(log_);
    out.Add(reply, late);
    // The XOFF fault: XOFF after the lines before it.  The program's end of
    // a pty, with XON/XOFF on, stops its output: a write waits for room
    // until its time-out.
    if (!adapter_ && !xoffSent_ && recorder_.HoldsLine()) {
      out.Add("\x13", 0);
      xoffSent_ = true;
    }
  }

  // Whether the last lines still wait in the adapter for the program's reads.
  bool Unread() const { return adapter_ && !adapter_->Unread().empty(); }

 private:
  Recorder& recorder_;
  FILE* log_;
  std::unique_ptr<GpibAdapter> adapter_;
  bool xoffSent_ = false;
};

}  // namespace

bool StopRequested() { return stopSignal != 0; }

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void PauseUnlessStopped(double seconds) {
  const double until = SteadySeconds() + seconds;
  while (!stopSignal) {
    const double left = until - SteadySeconds();
    if (left <= 0) return;
    pollfd fd{wakePipe[0], POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::ceil(left * 1000)));
  }
}

int ServeRecorder(const HostOptions& options, Recorder& recorder, Wire& wire) {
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
  if (!CatchSignals() || !wire.Plug()) {
    if (log) std::fclose(log);
    return 2;
  }

  Front front(options, recorder, log);
  Outbox out(options.LineBaud());
  Inbox in(options.LineBaud(), options.paceInput);
  char buf[4096];
  int status = 0;
  double hangupSince = -1;
  while (!stopSignal) {
    front.Hear(in.Release(), out);
    const int fd = wire.Fd();
    out.Send(fd);
    if (recorder.UnplugDue()) {
      // The line is pulled out, and whatever was on its way with it; after
      // the pause it is plugged in again.
      wire.Unplug();
      out.Lose();
      in.Lose();
      recorder.Unplugged();
      std::fprintf(stderr, "recorder-sim: unplugged\n");
      PauseUnlessStopped(recorder.Config().faults.unplugSeconds);
      if (stopSignal) break;
      if (!wire.Plug()) {
        status = 2;
        break;
      }
      std::fprintf(stderr, "recorder-sim: plugged in again\n");
      continue;
    }
    // On GPIB the last lines wait in the adapter for the program's reads;
    // they get 2 s to be read before the line drops.
    if (recorder.HungUp() && hangupSince < 0) hangupSince = SteadySeconds();
    if (recorder.HungUp() && out.Empty() && (!front.Unread() || SteadySeconds() - hangupSince > 2)) {
      // Drop the line once the program has taken what was sent; its end
      // then sees a hang-up.
      wire.Drain();
      std::fprintf(stderr, "recorder-sim: hanging up\n");
      break;
    }
    // Wait for input, for the next byte's time, for a program to connect,
    // or (when bytes are due but the line is full because the program reads
    // no more) for room.
    int timeout = fd >= 0 ? out.WaitMs() : -1;
    const bool wantRoom = timeout == 0;
    for (int also : {in.WaitMs(), hangupSince >= 0 ? 20 : -1}) {
      if (also >= 0) timeout = timeout < 0 ? also : std::min(timeout, also);
    }
    pollfd fds[2] = {{fd >= 0 ? fd : wire.WaitingFd(), POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    if (wantRoom) fds[0].events |= POLLOUT;
    int r = poll(fds, 2, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "recorder-sim: poll: %s\n", std::strerror(errno));
      status = 1;
      break;
    }
    if (fd < 0) {
      if (fds[0].revents & POLLIN) wire.Accept();
      continue;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      wire.PeerGone();
      out.Lose();
      in.Lose();
      continue;
    }
    if (n < 0) continue;
    // Paced, the line starts at their arrival.
    in.Add(std::string_view(buf, static_cast<size_t>(n)));
    front.Hear(in.Release(), out);
  }
  wire.Unplug();
  if (log) std::fclose(log);
  return status;
}

}  // namespace sim
