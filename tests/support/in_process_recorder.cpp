/*
 * Puts a recorder engine at the far end of the link within the calling process and keeps its log.
 * The constructor connects it only once options and files are accepted, and the destructor undoes
 * that before writing the last log and state. Collect moves the engine's new entries into log_,
 * from which Log and NewLog are served.
 */
#include "tests/support/in_process_recorder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/toolkit/script_clock.h"
#include "app/toolkit/toolkit.h"
#include "link/transport_emulator.h"

namespace qmtest {

namespace {

// The recorder's calendar is the toolkit clock's date and time of day.
sim::SimTime ToolkitTime(bool hold) {
  sim::SimTime t;
  // With hold the elapsed seconds stay at 0, while the calendar fields below still follow the
  // toolkit clock.
  t.seconds = hold ? 0 : qmlink::EmulatorSeconds();
  std::sscanf(ClockDateText(), "%d-%d-%d", &t.month, &t.day, &t.year);
  std::sscanf(ClockTimeText(), "%d:%d:%d", &t.hour, &t.minute, &t.second);
  return t;
}

}  // namespace

InProcessRecorder::InProcessRecorder(const std::vector<std::string>& options) {
  int parsed = sim::ParseHostOptions(options, options_, error_);
  if (parsed == sim::HOST_HELP || parsed == sim::HOST_VERSION) error_ = "--help and --version start no recorder";
  // Made even for refused options, so State() and Engine() have an object to work on.
  engine_ = std::make_unique<sim::Recorder>(options_.config);
  if (parsed != sim::HOST_RUN || !sim::LoadHostFiles(options_, *engine_, error_)) return;
  // Made absolute now, because both files are written later, when the test may have changed
  // directory.
  for (std::string* file : {&options_.logFile, &options_.dumpFile}) {
    if (!file->empty()) *file = std::filesystem::absolute(*file).string();
  }
  const bool hold = options_.holdValues;
  engine_->SetClock([hold] { return ToolkitTime(hold); });
  qmlink::EmulatorPlace place;
  place.gpib = options_.gpib;
  place.port = options_.port;
  place.gpibAddress = options_.gpibAddress;
  place.baud = options_.baud;
  qmlink::ConnectEmulator(engine_.get(), place);
  toolkit::SetVirtualPollPause(false);
}

InProcessRecorder::~InProcessRecorder() {
  if (!Ok()) return;
  // The link was given a bare pointer, so it must let go before engine_ is destroyed.
  qmlink::ConnectEmulator(nullptr);
  toolkit::SetVirtualPollPause(true);
  Collect();
  if (!options_.dumpFile.empty()) {
    std::ofstream out(options_.dumpFile, std::ios::trunc);
    for (const std::string& line : engine_->State()) out << line << '\n';
  }
}

void InProcessRecorder::Collect() {
  for (std::string& line : engine_->TakeLog()) log_.push_back(std::move(line));
  if (options_.logFile.empty()) return;
  std::ofstream out(options_.logFile, std::ios::trunc);
  for (const std::string& line : log_) out << line << '\n';
}

std::vector<std::string> InProcessRecorder::Log() {
  Collect();
  return log_;
}

std::vector<std::string> InProcessRecorder::NewLog() {
  Collect();
  // With five entries and seen_ at 3, this returns the last two and seen_ becomes 5; Log() leaves
  // seen_ alone.
  std::vector<std::string> fresh(log_.begin() + static_cast<long>(seen_), log_.end());
  seen_ = log_.size();
  return fresh;
}

}  // namespace qmtest
