// A toolkit backend for the link tests: the real clock (or, with
// virtualClock set, one that moves only by the pauses asked for, at once),
// and the messages the operator would have been shown, kept for the test to
// check.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/toolkit/backend.h"

class LinkTestBackend : public toolkit::Backend {
 public:
  LinkTestBackend() { toolkit::ToolkitInstallBackend(this); }
  ~LinkTestBackend() override { toolkit::ToolkitInstallBackend(nullptr); }

  int16_t Open() override { return 0; }
  void Close() override {}
  toolkit::Event WaitEvent(int16_t, bool) override { return {}; }
  void Message(const std::string& text) override { messages.push_back(text); }
  bool Confirm(const std::string&) override { return false; }
  int16_t ChooseFile(const std::string&, const std::string&, const std::string&, bool, bool,
                     std::string&) override {
    return 0;
  }
  double Seconds() override {
    using namespace std::chrono;
    if (virtualClock) return virtualSeconds;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
  void Sleep(double seconds) override {
    sleeps.push_back(seconds);
    if (virtualClock) {
      virtualSeconds += seconds;
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
  }
  void Today(int& year, int& month, int& day) override {
    year = 2026;
    month = 1;
    day = 1;
  }

  bool virtualClock = false;
  double virtualSeconds = 8 * 3600.0;
  std::vector<std::string> messages;
  std::vector<double> sleeps;  // every pause asked for, in seconds
};
