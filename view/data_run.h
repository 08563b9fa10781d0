// The run model of qm-view: the readings of one recording, gathered from the
// data files live acquisition wrote, as per-channel columns over one line of
// times.
//
// Contract
// - A DataRun holds its readings in time order: times[i] is the date and
//   time of reading i, columns[k][i] its value of channel channels[k], in
//   single precision; a failed reading is NaN there (a gap, never a point).
//   Every column has as many values as times has entries.
// - Times are whole seconds since 01-01-1970 00:00:00 of the clock the lines
//   were written by (the PC's time of day, no time zone): the difference of
//   two times is the seconds between them, midnight and month ends included.
// - files names the data files the run came from, in time order, each with
//   the readings it gave; a file may give its readings to more than one run
//   (a gap inside it).
// - Plain data: nothing here reads files, keeps state or throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace view {

// The channels a data file can name: measuring 1 to 30, computation 31 to 60.
inline constexpr int16_t VIEW_CHANNELS = 60;
// The value acquisition writes for a reading it could not take (-99999.9 in
// single precision, written as -99999.898438).
inline constexpr float FAILED_READING = -99999.9f;
inline constexpr int64_t SECONDS_PER_DAY = 86400;

struct RunFile {
  std::string path;          // as it was found (the argument, or directory/name)
  size_t firstReading = 0;   // its first reading in the run
  size_t readings = 0;       // how many of the run's readings it gave
};

struct DataRun {
  std::vector<int16_t> channels;            // the header's channels, in its order
  std::vector<int64_t> times;               // per reading
  std::vector<std::vector<float>> columns;  // per channel of channels, per reading; NaN = failed
  std::vector<RunFile> files;
  int32_t period = 0;  // the usual seconds from one reading to the next; 0 with one reading

  size_t Readings() const { return times.size(); }
  // The index of a channel in channels and columns, or -1.
  int Column(int16_t channel) const;
  // Bytes the readings take (times and columns as they are allocated).
  size_t DataBytes() const;
};

// "MM-DD-YYYY HH:MM:SS", as the data files write a reading's date and time.
std::string StampText(int64_t seconds);
// "MM-DD-YYYY" and "HH:MM:SS" of a time, the same pieces.
std::string DateText(int64_t seconds);
std::string TimeText(int64_t seconds);
// Seconds of a civil date and time; -1 when the date or the time is no real
// one (month 13, 31 April, 24:00:00 ...).
int64_t SecondsOf(int year, int month, int day, int hours, int minutes, int seconds);

// Channel numbers as a short list: "1-10,31,60"; "none" for no channel.
std::string ChannelListText(const std::vector<int16_t>& channels);

// One line that says what a run is: "run N: FROM to TO, R readings every P s,
// channels LIST, F files (FIRST to LAST)", file names without their directory.
std::string RunSummary(const DataRun& run, int number);

}  // namespace view
