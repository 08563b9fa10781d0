// The scripted backend's real or virtual clock.
#include "app/toolkit/script_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

#include "app/toolkit/backend.h"
#include "app/toolkit/script_reader.h"
#include "app/toolkit/toolkit.h"

namespace toolkit {

namespace {
// Serves time queries and waits either from the PC's clock or from a day number and a count of
// seconds that Set stores together. The count is not wrapped at midnight; Day and Seconds split it
// on each call, so a long run carries over into the next date. Dates pass through day numbers in
// both directions, which also lets Set reject dates that do not exist.
bool virtualPollPause = true;
}  // namespace

void SetVirtualPollPause(bool pause) { virtualPollPause = pause; }

// Counts years from March, so a leap day falls at the end of its year and needs no special case.
// For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
// 719468 gives 0.
long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

long ScriptClock::Day() const {
  return virtualDay_ + static_cast<long>(std::floor(virtualNow_ / CLOCK_SECONDS_PER_DAY));
}

double ScriptClock::Seconds() const {
  if (!virtual_) return RealSeconds();
  return std::fmod(virtualNow_, CLOCK_SECONDS_PER_DAY);
}

void ScriptClock::Sleep(double seconds) {
  // Written as a negation so that NaN is turned away along with zero and negative values.
  if (!(seconds > 0)) return;
  if (virtual_) {
    virtualNow_ += seconds;
  } else {
    RealSleep(seconds);
  }
}

void ScriptClock::Today(int& year, int& month, int& day) const {
  if (!virtual_) {
    RealToday(year, month, day);
    return;
  }
  CivilFromDays(Day(), year, month, day);
}

std::string ScriptClock::Set(const std::string& arguments) {
  if (arguments == "real") {
    virtual_ = false;
    return {};
  }
  std::string date, time = arguments;
  size_t space = arguments.find_first_of(" \t");
  if (space != std::string::npos) {
    date = arguments.substr(0, space);
    time = Trim(arguments.substr(space));
  }
  int h = 0, m = 0;
  double s = 0;
  char sep1 = 0, sep2 = 0;
  std::istringstream ts(time);
  ts >> h >> sep1 >> m >> sep2 >> s;
  // Reading the seconds must reach the end of the text, so trailing characters as in "12:00:00x"
  // are refused.
  if (!ts || !ts.eof() || sep1 != ':' || sep2 != ':' || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s >= 60) {
    return "expected 'clock HH:MM:SS', 'clock MM-DD-YYYY HH:MM:SS' or 'clock real'";
  }
  long day;
  if (!date.empty()) {
    int mo = 0, d = 0, y = 0;
    char a = 0, b = 0;
    std::istringstream ds(date);
    ds >> mo >> a >> d >> b >> y;
    if (!ds || !ds.eof() || a != '-' || b != '-' || mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1900 || y > 9999) {
      return "expected the date as MM-DD-YYYY, not '" + date + "'";
    }
    day = DaysFromCivil(y, mo, d);
    int cy, cm, cd;
    CivilFromDays(day, cy, cm, cd);
    // The round trip catches days the month lacks: 02-30-2024 comes back as 03-01.
    if (cm != mo || cd != d) return "there is no date " + date;
  } else if (virtual_) {
    // Keeps the date reached so far, midnights passed included, so it must be read before
    // virtualNow_ is replaced.
    day = Day();
  } else {
    int y, mo, d;
    RealToday(y, mo, d);
    day = DaysFromCivil(y, mo, d);
  }
  virtual_ = true;
  virtualDay_ = day;
  virtualNow_ = h * 3600.0 + m * 60.0 + s;
  return {};
}

double ScriptClock::Now() const {
  // Left unwrapped so that a wait across midnight still measures as a positive difference.
  if (virtual_) return virtualNow_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ScriptClock::Advance(double seconds) {
  if (virtual_) {
    virtualNow_ += seconds;
  } else {
    RealSleep(seconds);
  }
}

void ScriptClock::PollStep(double atMost) {
  if (virtual_) {
    virtualNow_ += std::min(atMost, CLOCK_TICK);
    if (virtualPollPause) RealSleep(VIRTUAL_TICK_PAUSE);
  } else {
    RealSleep(std::min(atMost, REAL_POLL_PAUSE));
  }
}

}  // namespace toolkit
