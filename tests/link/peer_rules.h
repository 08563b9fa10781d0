// The answering rules of a scripted far end of a line (PtyPeer on a pty,
// TcpPeer on a TCP port): what came in, and the replies given to it.
//
// Contract
// - On(trigger, reply): once the bytes received since the last answer hold
//   trigger, reply is sent; each rule is used once, in the order given.
//   Received, ReceivedAtLeast and ReceivedUntil give what came in (the last
//   two wait up to 5 s); AllAnswered says whether every rule was used.
// - The peer's thread hands what it reads to Take, which answers on the
//   descriptor given.  The rules and what was received are guarded by a
//   mutex, so the test's thread and the peer's thread may use them at once.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <deque>
#include <mutex>
#include <string>
#include <utility>

class PeerRules {
 public:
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

 protected:
  // Bytes read from the line, answered on fd (a socket is written without
  // SIGPIPE: a far end gone is no end of the test).
  void Take(const char* bytes, size_t n, int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.append(bytes, n);
    while (!rules_.empty()) {
      size_t at = received_.find(rules_.front().first, matched_);
      if (at == std::string::npos) break;
      matched_ = at + rules_.front().first.size();
      const std::string& reply = rules_.front().second;
      if (!reply.empty() && send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0 && errno == ENOTSOCK &&
          write(fd, reply.data(), reply.size()) < 0)
        break;
      rules_.pop_front();
      ++answered_;
    }
  }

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

  std::mutex mutex_;
  std::deque<std::pair<std::string, std::string>> rules_;
  std::string received_;
  size_t matched_ = 0;
  size_t answered_ = 0;
};
