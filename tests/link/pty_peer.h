// A scripted far end of a serial line for the link tests: a pseudo-terminal
// whose slave is reachable as a link file (COM2, GPIB0) in the current
// directory, and a thread on the master side that answers what it receives
// by rules given in order.
//
// Contract
// - The constructor makes the pseudo-terminal and the link file and starts
//   the answering thread; when either fails no thread runs and the link
//   file is missing, so the link's open fails in the test.  The destructor
//   stops the thread, closes the master and removes the link file.
// - On(trigger, reply): once the bytes received since the last answer hold
//   trigger, reply is sent; each rule is used once, in the order given.
//   Received, ReceivedAtLeast and ReceivedUntil give what came in (the last
//   two wait up to 5 s); AllAnswered says whether every rule was used.
// - The rules and what was received are guarded by a mutex, so the test's
//   thread and the answering thread may use them at once.  It lives in the
//   test's current directory: one per test, with a directory of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class PtyPeer {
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

  // Once the bytes received since the last answer contain trigger, send reply.
  // Rules are used once each, in the order given.
  void On(std::string trigger, std::string reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.emplace_back(std::move(trigger), std::move(reply));
  }

  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

  // What was received once it holds at least count bytes (or after 5 s).
  std::string ReceivedAtLeast(size_t count) {
    return WaitFor([&] { return received_.size() >= count; });
  }
  // What was received once it holds text (or after 5 s).
  std::string ReceivedUntil(const std::string& text) {
    return WaitFor([&] { return received_.find(text) != std::string::npos; });
  }

  // What was received once it holds text count times (or after 5 s).
  std::string ReceivedUntilCount(const std::string& text, size_t count) {
    return WaitFor([&] {
      size_t found = 0;
      for (size_t at = received_.find(text); at != std::string::npos; at = received_.find(text, at + 1)) ++found;
      return found >= count;
    });
  }

  bool AllAnswered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rules_.empty();
  }

  // Waits (at most 5 s) until count rules have been answered, so a test on a
  // virtual clock lets the far end catch up before its clock moves on.
  void WaitAnswered(size_t count) {
    WaitFor([&] { return answered_ >= count; });
  }

  const std::string& SlaveName() const { return slaveName_; }

 private:
  template <typename Done>
  std::string WaitFor(Done done) {
    for (int i = 0; i < 5000; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done()) return received_;
      }
      usleep(1000);
    }
    return Received();
  }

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
      std::lock_guard<std::mutex> lock(mutex_);
      received_.append(buf, static_cast<size_t>(n));
      while (!rules_.empty()) {
        size_t at = received_.find(rules_.front().first, matched_);
        if (at == std::string::npos) break;
        matched_ = at + rules_.front().first.size();
        const std::string& reply = rules_.front().second;
        if (!reply.empty() && write(master_, reply.data(), reply.size()) < 0) break;
        rules_.pop_front();
        ++answered_;
      }
    }
  }

  std::string linkName_;
  std::string slaveName_;
  int master_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::deque<std::pair<std::string, std::string>> rules_;
  std::string received_;
  size_t matched_ = 0;
  size_t answered_ = 0;
};
