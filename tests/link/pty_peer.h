// A scripted far end of a serial line for the link tests: a pseudo-terminal
// whose slave is reachable as a link file (COM2, GPIB0) in the current
// directory, and a thread on the master side that answers what it receives
// by rules given in order (tests/link/peer_rules.h).
//
// Contract
// - The constructor makes the pseudo-terminal and the link file and starts
//   the answering thread; when either fails no thread runs and the link
//   file is missing, so the link's open fails in the test.  The destructor
//   stops the thread, closes the master and removes the link file.
// - It lives in the test's current directory: one per test, with a
//   directory of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/link/peer_rules.h"

class PtyPeer : public PeerRules {
 public:
  explicit PtyPeer(const std::string& linkName) : linkName_(linkName) {
    int slave = -1;
    char name[256];
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    close(slave);  // only the program under test holds the slave
    slaveName_ = name;
    if (symlink(name, linkName.c_str()) != 0) return;
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) close(master_);
    unlink(linkName_.c_str());
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& SlaveName() const { return slaveName_; }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      char buf[512];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) {
        // Nobody holds the slave yet (or any more): wait instead of spinning.
        usleep(2000);
        continue;
      }
      Take(buf, static_cast<size_t>(n), master_);
    }
  }

  std::string linkName_;
  std::string slaveName_;
  int master_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};
