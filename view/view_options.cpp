/*
 * Turns the arguments into ViewOptions in one pass, stopping at the first fault. The helpers for
 * channel lists and times build their result aside and hand it over only when the whole text is
 * good, whereas ParseViewOptions resets its output first and fills it as it goes, so after -1 the
 * options may be half filled. A time of day stays unanchored until ResolveTime is given a moment
 * to count from.
 */
#include "view/view_options.h"

#include <algorithm>
#include <charconv>

#include "view/data_run.h"

namespace view {
namespace {

// A whole number of digits only, from the whole text.
bool Number(std::string_view text, int& value) {
  // Six digits at most keep the value well inside an int, and the digit test refuses the minus
  // sign that from_chars would accept.
  if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return false;
  }
  return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

// "HH:MM" or "HH:MM:SS" as seconds since midnight, or -1.
int64_t TimeOfDay(std::string_view text) {
  int hours = 0, minutes = 0, seconds = 0;
  // The length is settled first, so the fixed positions read below exist.
  if (text.size() != 5 && text.size() != 8) return -1;
  if (text[2] != ':' || !Number(text.substr(0, 2), hours) || !Number(text.substr(3, 2), minutes)) return -1;
  if (text.size() == 8 && (text[5] != ':' || !Number(text.substr(6, 2), seconds))) return -1;
  if (hours > 23 || minutes > 59 || seconds > 59) return -1;
  return hours * 3600 + minutes * 60 + seconds;
}

}  // namespace

int16_t ParseChannelList(std::string_view text, std::vector<int16_t>& channels) {
  std::vector<int16_t> list;
  if (text.empty()) return -1;
  while (true) {
    const size_t comma = text.find(',');
    // Without a comma the position is npos and substr takes all that is left. An empty item, as in
    // "1,,2" or after a trailing comma, fails in Number.
    const std::string_view item = text.substr(0, comma);
    const size_t dash = item.find('-');
    int first = 0, last = 0;
    if (!Number(item.substr(0, dash), first)) return -1;
    last = first;
    if (dash != std::string_view::npos && !Number(item.substr(dash + 1), last)) return -1;
    if (first < 1 || last > VIEW_CHANNELS || last < first) return -1;
    for (int n = first; n <= last; ++n) list.push_back(static_cast<int16_t>(n));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // Items may overlap or come in any order: "2,1-3" collects 2, 1, 2, 3 and leaves 1, 2, 3.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  channels = std::move(list);
  return 0;
}

int16_t ParseTimeSpec(std::string_view text, TimeSpec& time) {
  TimeSpec parsed;
  // Set here because the final assignment replaces the caller's whole TimeSpec, its given flag
  // included.
  parsed.given = true;
  if (text.size() > 11 && text[10] == ' ') {
    int month = 0, day = 0, year = 0;
    const std::string_view date = text.substr(0, 10);
    const int64_t inDay = TimeOfDay(text.substr(11));
    if (date[2] != '-' || date[5] != '-' || !Number(date.substr(0, 2), month) || !Number(date.substr(3, 2), day) ||
        !Number(date.substr(6, 4), year) || inDay < 0) {
      return -1;
    }
    const int64_t midnight = SecondsOf(year, month, day, 0, 0, 0);
    if (midnight < 0) return -1;
    parsed.dated = true;
    parsed.seconds = midnight + inDay;
  } else {
    parsed.seconds = TimeOfDay(text);
    if (parsed.seconds < 0) return -1;
  }
  time = parsed;
  return 0;
}

int64_t ResolveTime(const TimeSpec& time, int64_t after) {
  if (time.dated) return time.seconds;
  // Division truncates toward zero, so a moment before 1970 needs the step down: -1 gives day 0
  // with remainder -1, and belongs to day -1.
  int64_t day = after / SECONDS_PER_DAY;
  if (after % SECONDS_PER_DAY < 0) --day;
  int64_t moment = day * SECONDS_PER_DAY + time.seconds;
  // For 00:10 (600) after 23:50 of day 0 (85800), 600 is too early, so the moment becomes 87000,
  // ten past midnight on the next day.
  if (moment < after) moment += SECONDS_PER_DAY;
  return moment;
}

int16_t ParseViewOptions(std::span<const std::string> args, ViewOptions& options, std::string& error) {
  options = ViewOptions{};
  bool svgGiven = false, channelsGiven = false, runGiven = false;
  bool optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as paths too.
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      options.paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    // Only the first "=" splits, so a value may hold more of them.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    std::string value;
    const bool takesValue = name == "--svg" || name == "--channels" || name == "--from" || name == "--to" ||
                            name == "--run";
    if (!takesValue) {
      error = "unknown option " + name;
      return -1;
    }
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even when it starts with a dash.
      value = args[++i];
    } else {
      error = name + " needs a value";
      return -1;
    }
    // Points at the flag of the option named, so one test catches repeats of all five; for the
    // times the flag lives in the options themselves.
    bool* given = name == "--svg"        ? &svgGiven
                  : name == "--channels" ? &channelsGiven
                  : name == "--from"     ? &options.from.given
                  : name == "--to"       ? &options.to.given
                                         : &runGiven;
    if (*given) {
      error = name + " is given twice";
      return -1;
    }
    if (name == "--svg") {
      if (value.empty()) {
        error = "--svg needs a file name";
        return -1;
      }
      options.svgPath = value;
    } else if (name == "--channels") {
      if (ParseChannelList(value, options.channels) != 0) {
        error = "--channels: \"" + value + "\" is no list of channels 1 to 60 such as 1,2,5 or 1-8";
        return -1;
      }
    } else if (name == "--from" || name == "--to") {
      if (ParseTimeSpec(value, name == "--from" ? options.from : options.to) != 0) {
        error = name + ": \"" + value + "\" is no time (HH:MM, HH:MM:SS or \"MM-DD-YYYY HH:MM:SS\")";
        return -1;
      }
    } else {
      int run = 0;
      // 0 is refused because ViewOptions uses it for every run.
      if (!Number(value, run) || run < 1) {
        error = "--run: \"" + value + "\" is no run number (1, 2, ... as the runs are listed)";
        return -1;
      }
      options.run = run;
    }
    *given = true;
  }
  // Help and version need no path, but a fault elsewhere in the arguments has already ended the
  // parse.
  if (!options.help && !options.version && options.paths.empty()) {
    error = "no data file or directory named";
    return -1;
  }
  return 0;
}

}  // namespace view
