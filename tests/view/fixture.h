// Data files for qm-view's tests, written as live acquisition writes them:
// the header "Date","Time",N,... and reading lines with CR LF line ends.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace viewtest {

inline std::string Header(const std::vector<int>& channels) {
  std::string line = "\"Date\",\"Time\",";
  for (int n : channels) line += std::to_string(n) + ",";
  return line + "\r\n";
}

inline std::string Reading(const std::string& date, const std::string& time, const std::vector<std::string>& values) {
  std::string line = "\"" + date + "\",\"" + time + "\",";
  for (const std::string& v : values) line += v + ",";
  return line + "\r\n";
}

// "HH:MM:SS" of seconds since midnight.
inline std::string Clock(int seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// count readings on one date from `start` (seconds since midnight) every
// `period` seconds; value(i, k) is reading i's value of the k-th channel.
inline std::string Readings(const std::string& date, int start, int count, int period, size_t channels,
                            const std::function<std::string(int, size_t)>& value) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> values;
    for (size_t k = 0; k < channels; ++k) values.push_back(value(i, k));
    text += Reading(date, Clock(start + i * period), values);
  }
  return text;
}

inline std::string Steady(int, size_t k) { return std::to_string(10 * (k + 1)) + ".5"; }

}  // namespace viewtest
