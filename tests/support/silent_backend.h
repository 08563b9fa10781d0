// The silent toolkit backend for tests that run program code without a
// script: it shows nothing and asks no one, and keeps what the operator would
// have been shown.
//
// Contract
// - Constructed, it installs itself as the toolkit's backend; destroyed, it
//   uninstalls itself.  One at a time, like every backend.
// - Waits for events give "nothing happened" at once; questions are answered
//   no; file choosers are cancelled.  Every message text is kept in
//   messages, every note (said, held, or beside a message) in notes, every
//   pause asked for in sleeps.
// - The clock is the real one, counted from noon of 2026-01-01 when the
//   backend was made (so no midnight falls inside a test), or with
//   virtualClock set one that moves only by the pauses asked for, at once.
// - Header only; the test links qm_toolkit for the backend interface.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/toolkit/backend.h"
#include "app/toolkit/toolkit.h"

namespace qmtest {

class SilentBackend : public toolkit::Backend {
 public:
  SilentBackend() { toolkit::ToolkitInstallBackend(this); }
  ~SilentBackend() override { toolkit::ToolkitInstallBackend(nullptr); }
  SilentBackend(const SilentBackend&) = delete;
  SilentBackend& operator=(const SilentBackend&) = delete;

  int16_t Open() override { return 0; }
  void Close() override {}
  toolkit::Event WaitEvent(int16_t, bool) override { return {}; }
  void Message(const std::string& text) override { messages.push_back(text); }
  void MessageWithNote(const std::string& text, const std::string& note) override {
    messages.push_back(text);
    notes.push_back(note);
  }
  void NotifyNote(const std::string& text) override { notes.push_back(text); }
  void NotifyHeldNote(const std::string& shown, bool began) override {
    if (began) notes.push_back(shown);
  }
  bool Confirm(const std::string&) override { return false; }
  int16_t ChooseFile(const std::string&, const std::string&, const std::string&, bool, bool,
                     std::string& path) override {
    path.clear();
    return CHOOSE_CANCELLED;
  }
  double Seconds() override {
    if (virtualClock) return virtualSeconds;
    return NOON + std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void Sleep(double seconds) override {
    sleeps.push_back(seconds);
    if (virtualClock) {
      if (seconds > 0) virtualSeconds += seconds;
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
  std::vector<std::string> notes;
  std::vector<double> sleeps;  // every pause asked for, in seconds

 private:
  static constexpr double NOON = 12 * 3600.0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace qmtest
