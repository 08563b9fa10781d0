/*
 * Converts between second counts and calendar dates, and builds the texts that describe a run.
 * CivilOf splits a count into the fields that DateText and TimeText print, and SecondsOf goes the
 * other way. RunSummary puts its line together from StampText and ChannelListText. Each day counts
 * as 86400 seconds in both directions, so a time survives the round trip.
 */
#include "view/data_run.h"

#include <chrono>
#include <filesystem>

#include "view/view_text.h"

namespace view {
namespace {

struct Civil {
  int year, month, day, hours, minutes, seconds;
};

Civil CivilOf(int64_t seconds) {
  int64_t days = seconds / SECONDS_PER_DAY;
  int64_t inDay = seconds % SECONDS_PER_DAY;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For -1 this
  // borrows a day: day -1 and 86399 seconds, which is 12-31-1969 23:59:59.
  if (inDay < 0) {
    inDay += SECONDS_PER_DAY;
    --days;
  }
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(inDay / 3600),
          static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60)};
}

}  // namespace

int DataRun::Column(int16_t channel) const {
  for (size_t k = 0; k < channels.size(); ++k) {
    if (channels[k] == channel) return static_cast<int>(k);
  }
  return -1;
}

size_t DataRun::DataBytes() const {
  size_t bytes = times.capacity() * sizeof(int64_t);
  // Counts capacity, so reserved but unused room is included; the vector objects themselves are
  // not.
  for (const auto& column : columns) bytes += column.capacity() * sizeof(float);
  return bytes;
}

std::string DateText(int64_t seconds) {
  const Civil c = CivilOf(seconds);
  std::string text;
  Append(text, "%d[w2p0]-%d[w2p0]-%d[w4p0]", c.month, c.day, c.year);
  return text;
}

std::string TimeText(int64_t seconds) {
  const Civil c = CivilOf(seconds);
  std::string text;
  Append(text, "%d[w2p0]:%d[w2p0]:%d[w2p0]", c.hours, c.minutes, c.seconds);
  return text;
}

std::string StampText(int64_t seconds) { return DateText(seconds) + " " + TimeText(seconds); }

int64_t SecondsOf(int year, int month, int day, int hours, int minutes, int seconds) {
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // Month and day are tested as the signed values passed in, because a negative one could turn
  // into a valid number once cast for the date.
  if (month < 1 || day < 1 || !date.ok() || hours < 0 || hours > 23 || minutes < 0 || minutes > 59 ||
      seconds < 0 || seconds > 59) {
    return -1;
  }
  const int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  return days * SECONDS_PER_DAY + hours * 3600 + minutes * 60 + seconds;
}

std::string ChannelListText(const std::vector<int16_t>& channels) {
  if (channels.empty()) return "none";
  std::string text;
  for (size_t i = 0; i < channels.size();) {
    size_t j = i;
    while (j + 1 < channels.size() && channels[j + 1] == channels[j] + 1) ++j;
    if (!text.empty()) text += ',';
    if (j > i) {
      Append(text, "%d-%d", channels[i], channels[j]);
    } else {
      Append(text, "%d", channels[i]);
    }
    i = j + 1;
  }
  return text;
}

std::string RunSummary(const DataRun& run, int number) {
  std::string text;
  Append(text, "run %d: ", number);
  // Must return before front() and back() below, which need at least one reading.
  if (run.times.empty()) return text + "no readings";
  text += StampText(run.times.front()) + " to " + StampText(run.times.back());
  Append(text, ", %d[b4] reading", static_cast<int32_t>(run.Readings()));
  if (run.Readings() != 1) text += 's';
  // A period of 0 means no usual interval is known, so the phrase is left out.
  if (run.period > 0) Append(text, " every %d[b4] s", run.period);
  text += ", channels " + ChannelListText(run.channels);
  Append(text, ", %d[b4] file", static_cast<int32_t>(run.files.size()));
  if (run.files.size() != 1) text += 's';
  if (!run.files.empty()) {
    text += " (" + std::filesystem::path(run.files.front().path).filename().string();
    // Only the first and last names are given, however many files lie between; a single file is
    // named once.
    if (run.files.size() > 1) text += " to " + std::filesystem::path(run.files.back().path).filename().string();
    text += ')';
  }
  return text;
}

}  // namespace view
