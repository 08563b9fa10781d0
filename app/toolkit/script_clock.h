// The clock of the scripted backend: the PC's own clock, or a virtual one
// that the script sets and that moves only when the script lets time pass.
//
// Contract
// - Real (the start, and after 'clock real'): Seconds and Today are the
//   PC's; Sleep, Advance and PollStep pause for real.
// - Virtual (after 'clock HH:MM:SS' or 'clock MM-DD-YYYY HH:MM:SS'): the
//   time of day and the date are the set ones plus every second that passed
//   since; the program's own pauses (Sleep) and the script's waits (Advance)
//   pass at once.  A poll (PollStep) moves the clock on by at most a tick and
//   also lets VIRTUAL_TICK_PAUSE of real time pass, so replies on a real line
//   can arrive while virtual time runs: that pause is the one place where
//   virtual time costs real time, and SetVirtualPollPause(false) takes it
//   away while no real line is in use.
// - Now is a continuous time for measuring waits: the virtual seconds, or
//   the real monotonic clock; it never jumps back while a wait runs.
#pragma once

#include <string>

namespace toolkit {

// A real-time poll that has nothing to report pauses this long, so polling
// loops do not spin the processor.
constexpr double REAL_POLL_PAUSE = 0.005;
// A poll that moves the virtual clock on by a tick also lets this much real
// time pass.
constexpr double VIRTUAL_TICK_PAUSE = 0.001;

// Whether a virtual poll lets VIRTUAL_TICK_PAUSE of real time pass (at the
// start it does).  A test whose recorder runs in the process on this clock
// (link/transport_emulator.h) turns it off: no real line waits for that
// time, so its polls then cost no real time.
void SetVirtualPollPause(bool pause);

class ScriptClock {
 public:
  bool Virtual() const { return virtual_; }

  // What the toolkit's clock operations see.
  double Seconds() const;  // since midnight, not yet cut to ticks
  void Sleep(double seconds);
  void Today(int& year, int& month, int& day) const;

  // A 'clock' line's arguments: "real", "HH:MM:SS[.f]" or "MM-DD-YYYY
  // HH:MM:SS[.f]".  Gives "" when taken, else what is wrong with them (the
  // clock is then unchanged).
  std::string Set(const std::string& arguments);

  // Time for the script's waits.
  double Now() const;
  void Advance(double seconds);
  // One poll's worth of time, at most atMost seconds of it.
  void PollStep(double atMost);

 private:
  long Day() const;  // the virtual day the clock is on now

  bool virtual_ = false;
  double virtualNow_ = 0;  // seconds since midnight of virtualDay_ (may run past a day)
  long virtualDay_ = 0;    // days since 1970-01-01
};

// Days since 1970-01-01 of a civil date and back (proleptic Gregorian).
long DaysFromCivil(int year, int month, int day);
void CivilFromDays(long days, int& year, int& month, int& day);

}  // namespace toolkit
