// A scripted far end of the link on TCP, for the link tests: a serial
// device server or a LAN GPIB adapter that listens on 127.0.0.1 at a free
// port and answers what it receives by rules given in order
// (tests/link/peer_rules.h).
//
// Contract
// - The constructor listens (Port() is the port it took; 0 when it could
//   not) and starts the answering thread, which serves one connection at a
//   time and takes the next when it ends.  The destructor stops the thread
//   and closes everything.
// - Drop() closes the connection being served, as a device server that
//   loses it does; the next connection is served as the first.
//   Connections() counts those taken so far.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/link/peer_rules.h"

class TcpPeer : public PeerRules {
 public:
  TcpPeer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TcpPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (client_ >= 0) close(client_);
    if (listener_ >= 0) close(listener_);
  }
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  int Port() const { return port_; }
  int Connections() const { return connections_; }

  // Closes the connection being served (waits up to 5 s for the thread to).
  void Drop() {
    drop_ = true;
    for (int i = 0; i < 5000 && drop_; ++i) usleep(1000);
  }

 private:
  void Run() {
    while (!stop_) {
      if (drop_) {
        if (client_ >= 0) close(client_);
        client_ = -1;
        drop_ = false;
      }
      pollfd p{client_ >= 0 ? client_ : listener_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      if (client_ < 0) {
        client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client_ >= 0) ++connections_;
        continue;
      }
      char buf[512];
      ssize_t n = read(client_, buf, sizeof buf);
      if (n <= 0) {
        // The link closed its end: serve the next connection.
        close(client_);
        client_ = -1;
        continue;
      }
      Take(buf, static_cast<size_t>(n), client_);
    }
  }

  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> drop_{false};
  std::atomic<int> connections_{0};
};
