/*
 * Runs recorder-sim as a child process and talks to it as a client with deadlines. Start forks,
 * then polls Ready until the link or TCP port is there, the child has ended or time is up. A pid_
 * above 0 means a child not yet reaped, so whichever method reaps it sets pid_ to -1. LinkClient's
 * reads all draw on buffer_, which Fill tops up from a non-blocking descriptor.
 */
#include "tests/support/recorder_sim_process.h"

#include "tests/support/temp_dir.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifndef QM_RECORDER_SIM_PATH
#error "QM_RECORDER_SIM_PATH must name the recorder-sim binary"
#endif

namespace qmtest {

namespace {

double Now() {
  using namespace std::chrono;
  // The steady clock keeps deadlines right when the system time is changed.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

std::string Absolute(const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return dir;
  return std::string(buf) + "/" + dir;
}

}  // namespace

std::string RecorderSimPath() { return QM_RECORDER_SIM_PATH; }

RecorderSimProcess::~RecorderSimProcess() {
  Stop();
  if (!outputPath_.empty()) unlink(outputPath_.c_str());
}

bool RecorderSimProcess::Start(const std::string& dirIn, const std::vector<std::string>& options) {
  if (pid_ > 0) {
    error_ = "recorder-sim is already running";
    return false;
  }
  std::string dir = Absolute(dirIn);
  std::string link = "COM2";
  bool tcp = false;
  // Start may be called again after Stop, so nothing of the earlier run may remain.
  logPath_.clear();
  endpoint_.clear();
  tcpPort_ = 0;
  for (size_t i = 0; i < options.size(); ++i) {
    // --gpib wins in either order: it overwrites an earlier COM name, and a later --port is passed
    // over.
    if (options[i] == "--gpib") link = "GPIB0";
    if (options[i] == "--tcp") tcp = true;
    if (options[i] == "--port" && i + 1 < options.size() && link != "GPIB0")
      link = "COM" + std::to_string(std::atoi(options[i + 1].c_str()));
    if (options[i] == "--log" && i + 1 < options.size())
      logPath_ = !options[i + 1].empty() && options[i + 1][0] == '/' ? options[i + 1] : dir + "/" + options[i + 1];
  }
  linkPath_ = dir + "/" + link;

  // Made once and kept for later starts; each child empties it when it opens it.
  if (outputPath_.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/recorder-sim-out-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) {
      error_ = std::string("cannot make an output file: ") + std::strerror(errno);
      return false;
    }
    close(fd);
    outputPath_ = buf.data();
  }

  std::string binary = RecorderSimPath();
  std::vector<std::string> args = {binary};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // The pointers lead into args, which must not change before execv. Building them ahead of the
  // fork spares the child any allocation.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // The emulator ends with the test, even when the test crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would come; a changed parent
    // pid shows that case.
    if (getppid() != parent) _exit(127);
    // Opened before chdir, so a path from a relative TMPDIR still resolves.
    int out = open(outputPath_.c_str(), O_WRONLY | O_TRUNC);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // A signal mask survives execv; with SIGTERM left blocked, Stop would have to wait for its
    // SIGKILL.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(binary.c_str(), argv.data());
    // Ends the child without running the test's exit handlers or flushing its copied output
    // buffers.
    _exit(127);
  }
  pid_ = pid;

  const std::string awaited = tcp ? "its TCP port" : link;
  double deadline = Now() + 10;
  for (;;) {
    if (Ready(tcp)) return true;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "recorder-sim ended before making " + awaited + ": " + Output();
      return false;
    }
    if (Now() > deadline) {
      // Stopped before Output() is read, so the message has everything the child wrote.
      Stop();
      error_ = "recorder-sim made no " + awaited + " within 10 s: " + Output();
      return false;
    }
    Pause();
  }
}

bool RecorderSimProcess::Ready(bool tcp) {
  if (tcp) {
    // "recorder-sim: listening on 127.0.0.1:PORT (COM2), ..."
    const std::string output = Output();
    const std::string marker = "listening on ";
    size_t at = output.find(marker);
    if (at == std::string::npos) return false;
    at += marker.size();
    // Waiting for the space after the endpoint keeps a half-written port, such as 50 of 5025, from
    // being taken.
    size_t end = output.find(' ', at);
    if (end == std::string::npos) return false;
    endpoint_ = output.substr(at, end - at);
    tcpPort_ = std::atoi(endpoint_.substr(endpoint_.rfind(':') + 1).c_str());
    return tcpPort_ > 0;
  }
  // Ready once the link is a symbolic link to a device that exists (a
  // stale link left behind, or another file, is not the emulator's).
  struct stat st, target;
  return lstat(linkPath_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(linkPath_.c_str(), &target) == 0 &&
         S_ISCHR(target.st_mode);
}

// Gives -1 for a time-out and for death by a signal alike; only on the time-out does pid_ stay
// above 0, which Stop relies on.
int RecorderSimProcess::WaitForExit(double timeoutSeconds) {
  if (pid_ <= 0) return -1;
  double deadline = Now() + timeoutSeconds;
  for (;;) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (Now() > deadline) return -1;
    Pause();
  }
}

int RecorderSimProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = WaitForExit(10);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
  }
  return status;
}

// Finding the child ended also reaps it, so its exit status is gone and a later Stop returns -1.
bool RecorderSimProcess::Running() {
  if (pid_ <= 0) return false;
  int status;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

std::string RecorderSimProcess::Output() const {
  return outputPath_.empty() ? "" : ReadFile(outputPath_);
}

std::string RecorderSimProcess::ReadLog() const {
  return logPath_.empty() ? "" : ReadFile(logPath_);
}

std::vector<std::string> RecorderSimProcess::LogLines() const {
  std::vector<std::string> lines;
  std::string text = ReadLog();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;  // a line still being written
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// Looks at the log before the clock, so even a zero time-out gets one full look.
bool RecorderSimProcess::WaitForLog(const std::string& line, double timeoutSeconds) const {
  double deadline = Now() + timeoutSeconds;
  for (;;) {
    for (const std::string& l : LogLines())
      if (l == line) return true;
    if (Now() > deadline) return false;
    Pause();
  }
}

LinkClient::~LinkClient() { Close(); }

bool LinkClient::Open(const std::string& path) {
  Close();
  // Non-blocking, so that poll and the deadlines do the waiting; O_NOCTTY keeps the device from
  // becoming the controlling terminal.
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return false;
  termios tio{};
  if (tcgetattr(fd_, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
  }
  buffer_.clear();
  return true;
}

bool LinkClient::Connect(int port) {
  Close();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A non-blocking connect normally reports EINPROGRESS. The socket turns writable when the
  // attempt is over, and SO_ERROR then tells whether it succeeded.
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    pollfd p{fd, POLLOUT, 0};
    int error = errno;
    socklen_t size = sizeof error;
    if (error != EINPROGRESS || poll(&p, 1, 5000) != 1 ||
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      close(fd);
      return false;
    }
  }
  int on = 1;
  // Sends short commands at once instead of holding them back to be joined with later ones.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  fd_ = fd;
  socket_ = true;
  buffer_.clear();
  return true;
}

void LinkClient::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  socket_ = false;
}

// A write may take only part of the bytes, so the rest goes round again. The 5 s limit is checked
// only when the descriptor takes nothing.
bool LinkClient::Write(std::string_view bytes) {
  double deadline = Now() + 5;
  while (!bytes.empty()) {
    // A peer that closed its end is a failed write, not a SIGPIPE.
    ssize_t n = socket_ ? send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) : write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (Now() > deadline) return false;
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 10);
    } else {
      return false;
    }
  }
  return true;
}

bool LinkClient::Fill(double deadline) {
  for (;;) {
    double left = deadline - Now();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // The cast rounds down: with 0.4 ms left it gives 0, and the added 1 keeps poll from spinning.
    int r = poll(&p, 1, static_cast<int>(left * 1000) + 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    // A hang-up with input still waiting is not the end yet; those bytes are read first.
    if (p.revents & (POLLHUP | POLLERR) && !(p.revents & POLLIN)) return false;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) {
      buffer_.append(buf, static_cast<size_t>(n));
      return true;
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
  }
}

std::optional<std::string> LinkClient::ReadLine(double timeoutSeconds) {
  double deadline = Now() + timeoutSeconds;
  for (;;) {
    // Buffered input is searched first, so a line already received is returned even with no time
    // left.
    size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end + 1);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (!Fill(deadline)) return std::nullopt;
  }
}

std::optional<std::vector<std::string>> LinkClient::ReadLinesUntil(std::string_view prefix,
                                                                   double timeoutSeconds) {
  double deadline = Now() + timeoutSeconds;
  std::vector<std::string> lines;
  for (;;) {
    // The lines share one deadline, so each read gets only what the earlier ones left. On a
    // time-out the lines already taken are dropped.
    auto line = ReadLine(deadline - Now());
    if (!line) return std::nullopt;
    lines.push_back(*line);
    if (line->compare(0, prefix.size(), prefix) == 0) return lines;
  }
}

std::optional<std::string> LinkClient::ReadBytes(size_t n, double timeoutSeconds) {
  double deadline = Now() + timeoutSeconds;
  while (buffer_.size() < n)
    if (!Fill(deadline)) return std::nullopt;
  // Bytes beyond n stay in buffer_ for the next read.
  std::string out = buffer_.substr(0, n);
  buffer_.erase(0, n);
  return out;
}

std::string LinkClient::ReadQuiet(double quietSeconds) {
  // Each arrival starts a new quiet period, so a steady sender can keep this going without limit;
  // a closed peer ends it.
  while (Fill(Now() + quietSeconds)) {
  }
  std::string out;
  out.swap(buffer_);
  return out;
}

}  // namespace qmtest
