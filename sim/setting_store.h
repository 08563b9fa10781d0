// The recorder's setting store: every setting command it accepts, kept as
// the line that set it, listed back in the recorder's own order.
//
// Contract
// - Accept() checks one setting command (without its line end) against the
//   recorder's channels and options and stores it, replacing the earlier
//   line of the same setting; it returns false and stores nothing when the
//   recorder refuses it.  The user-table head is kept with the junction
//   text before the range text, whichever order it came in.
// - Listing() gives the lines of channels first..last in listing order: for
//   1..n the recorder-wide lines (chart speeds, system, title, messages,
//   headers, interval, user tables) and then per channel its range line and
//   its alarm, option and partial lines; for 31..60 the constants and then
//   each computation channel with its lines.
// - Channel() decodes what the measured values need from the stored lines.
// - Defaults() is the built-in state a recorder starts from.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct RangeInfo {
  const char* name;
  int decimals[2];   // by temperature unit
  const char* unit[2];
};
inline constexpr int RANGE_COUNT = 45;
extern const std::array<RangeInfo, RANGE_COUNT> RANGES;

// Index of a range name (letter case ignored), or -1.
int RangeIndex(std::string_view name);

struct AlarmInfo {
  std::string type;      // "" when the level is off, else H, L, RH, RL, dH, dL
  long setpoint = 0;     // in the channel's display decimals
};

// What a channel measures, decoded from its range or computation line.
struct ChannelInfo {
  bool present = false;  // the channel exists and is measured (not skipped or off)
  char kind = 'S';       // first character of its measurement line
  int decimals = 0;      // display decimals of its values
  double left = 0, right = 0;  // displayed span (scale for a scaled channel)
  bool digital = false;  // DI: values are 0 or 1
  std::string unit;
  std::string tag;
  std::array<AlarmInfo, 7> alarms;  // levels 1..6
};

class SettingStore {
 public:
  SettingStore(int channels, bool computation, int temperatureUnit);

  // The built-in state of a recorder of this size and temperature unit,
  // built the first time it is asked for and kept for the process: a new
  // recorder starts from a copy of it.  Safe from any thread.
  static const SettingStore& Defaults(int channels, bool computation, int temperatureUnit);
  bool Accept(std::string_view line);
  // The longest header text (SH) Accept takes (80 unless set).
  void SetHeaderLength(size_t length) { headerLength_ = length; }
  std::vector<std::string> Listing(int first, int last) const;
  ChannelInfo Channel(int channel) const;
  bool ChannelExists(int channel) const;
  bool SetConstant(int k, double value);

 private:
  void LoadDefaults();
  bool AcceptChannelLine(std::string_view line, const std::vector<std::string>& f);
  bool AcceptRange(int ch, const std::vector<std::string>& f);
  bool AcceptAlarm(const std::vector<std::string>& f);
  void ChannelLines(int ch, std::vector<std::string>& out) const;
  ChannelInfo Decode(int channel) const;
  void Put(const std::string& key, std::string_view line);
  const std::string* Get(const std::string& key) const;

  int channels_;
  bool computation_;
  int unit_;
  size_t headerLength_ = 80;
  std::map<std::string, std::string> lines_;
  // Channel() of each channel 0..60 as decoded from the lines now stored
  // (measurement replies ask for it all the time); forgotten on every change.
  mutable std::array<std::optional<ChannelInfo>, 61> decoded_;
};

// Whether the recorder has relay number n of a kind: 'I' (internal) 1-12,
// 'E' (external) 1-60, 'S' 1-10.
bool RelayExists(char kind, long n);

// The text form in which the recorder lists a computation constant.
std::string ConstantTextOf(double value);

}  // namespace sim
