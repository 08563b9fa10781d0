// recorder-sim's host on a pseudo-terminal: the link file in the current
// directory as a symbolic link to the pty, removed when it ends.
#include "sim/pty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/serve.h"

namespace sim {
namespace {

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

class PtyWire : public Wire {
 public:
  PtyWire(std::string linkName, long baud) : linkName_(std::move(linkName)), baud_(baud) {}
  ~PtyWire() override { Unplug(); }

  bool Plug() override {
    std::string slaveName;
    if (!OpenPty(baud_, master_, slave_, slaveName) || !link_.Create(linkName_, slaveName)) return false;
    std::fprintf(stderr, "recorder-sim: %s -> %s, %ld baud\n", linkName_.c_str(), slaveName.c_str(), baud_);
    return true;
  }

  void Unplug() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
    link_.Remove();
  }

  int Fd() const override { return master_; }

  // The slave is held open, so the master never sees the program go; a
  // read that fails is not waited on again at once.
  void PeerGone() override { poll(nullptr, 0, 2); }

  // Closing the pty would discard what the program has not read yet.  The
  // kernel hands written bytes to the line a moment later, so the wait
  // first sees them arrive (or gives them 100 ms), then sees them taken
  // (or gives up after 2 s: a program that reads no more).
  void Drain() override {
    bool arrived = false;
    double begin = SteadySeconds();
    for (;;) {
      int unread = 0;
      if (ioctl(slave_, FIONREAD, &unread) != 0) break;
      if (unread > 0) arrived = true;
      double waited = SteadySeconds() - begin;
      if ((unread == 0 && (arrived || waited > 0.1)) || waited > 2) break;
      poll(nullptr, 0, 2);
    }
    Unplug();
  }

 private:
  std::string linkName_;
  long baud_;
  int master_ = -1;
  int slave_ = -1;
  LinkFile link_;
};

}  // namespace

int ServeOnPty(const HostOptions& options, Recorder& recorder) {
  PtyWire wire(options.LinkName(), options.LineBaud());
  return ServeRecorder(options, recorder, wire);
}

}  // namespace sim
