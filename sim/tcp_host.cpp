// recorder-sim's host on TCP: a listening socket and one connection at a
// time.
#include "sim/tcp_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/serve.h"

namespace sim {
namespace {

class TcpWire : public Wire {
 public:
  explicit TcpWire(const HostOptions& options)
      : host_(options.tcpHost), port_(options.tcpPort), name_(options.LinkName()), baud_(options.LineBaud()) {}
  ~TcpWire() override { Unplug(); }

  bool Plug() override {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port_);
    if (int rc = getaddrinfo(host_.c_str(), service.c_str(), &hints, &found); rc != 0) {
      std::fprintf(stderr, "recorder-sim: cannot listen on %s: %s\n", host_.c_str(), gai_strerror(rc));
      return false;
    }
    // Plugged in again, the address may still be held for a moment (by the
    // connection just closed, or by another program that took the port in
    // between): it is tried until it can be had.  At the start a port that
    // is taken is an error.
    bool told = false;
    for (;;) {
      int error = Listen(found);
      if (error == 0) break;
      if (error != EADDRINUSE || !pluggedBefore_) {
        std::fprintf(stderr, "recorder-sim: cannot listen on %s:%d: %s\n", host_.c_str(), port_,
                     std::strerror(error));
        freeaddrinfo(found);
        return false;
      }
      if (!told) std::fprintf(stderr, "recorder-sim: %s:%d is taken; waiting for it\n", host_.c_str(), port_);
      told = true;
      PauseUnlessStopped(0.05);
      if (StopRequested()) {
        freeaddrinfo(found);
        return false;
      }
    }
    freeaddrinfo(found);
    pluggedBefore_ = true;
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &size);
    char address[INET6_ADDRSTRLEN] = "?";
    if (bound.ss_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&bound);
      inet_ntop(AF_INET6, &in6->sin6_addr, address, sizeof address);
      port_ = ntohs(in6->sin6_port);
    } else {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&bound);
      inet_ntop(AF_INET, &in->sin_addr, address, sizeof address);
      port_ = ntohs(in->sin_port);
    }
    const std::string shown = bound.ss_family == AF_INET6 ? "[" + std::string(address) + "]" : address;
    std::fprintf(stderr, "recorder-sim: listening on %s:%d (%s), %ld baud\n", shown.c_str(), port_,
                 name_.c_str(), baud_);
    return true;
  }

  // The listener goes first: a program that sees its connection end and
  // connects again at once is refused, not queued on a listener about to
  // close.
  void Unplug() override {
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    PeerGone();
  }

  int Fd() const override { return client_; }
  int WaitingFd() const override { return listener_; }

  void Accept() override {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // A device server hands each byte on as the serial line gives it.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    client_ = fd;
  }

  void PeerGone() override {
    if (client_ >= 0) close(client_);
    client_ = -1;
  }

  // What was written goes out before the end of the connection; what the
  // program still sends is read and dropped, so the close does not reset
  // the connection and lose the data on its way.  The program gets 2 s to
  // close its end.
  void Drain() override {
    if (client_ >= 0) {
      shutdown(client_, SHUT_WR);
      const double until = SteadySeconds() + 2;
      char buf[4096];
      for (;;) {
        const double left = until - SteadySeconds();
        if (left <= 0) break;
        pollfd p{client_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) break;
        ssize_t n = read(client_, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
      }
    }
    Unplug();
  }

 private:
  // 0 when listener_ listens on one of the addresses found, else the errno
  // of the last attempt.
  int Listen(addrinfo* found) {
    int error = EADDRNOTAVAIL;
    for (addrinfo* a = found; a; a = a->ai_next) {
      int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) {
        error = errno;
        continue;
      }
      int on = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 4) == 0) {
        listener_ = fd;
        return 0;
      }
      error = errno;
      close(fd);
    }
    return error;
  }

  std::string host_;
  int port_;  // 0 until the first Plug has a port, then the one it had
  bool pluggedBefore_ = false;
  std::string name_;
  long baud_;
  int listener_ = -1;
  int client_ = -1;
};

}  // namespace

int ServeOnTcp(const HostOptions& options, Recorder& recorder) {
  TcpWire wire(options);
  return ServeRecorder(options, recorder, wire);
}

}  // namespace sim
