/*
 * Turns the named paths into runs in stages that share one vector of FileReadings: Collect lists
 * the files, a FileReader parses each into times and columns, PlanRuns marks which index ranges
 * form a run, and BuildRuns copies those ranges out. PlanRuns needs the files ordered by first
 * reading and their periods set. It copies no values, so it has to finish before BuildRuns empties
 * the file vectors. What is left out on the way becomes a note in the ReadOutcome.
 */
#include "view/run_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>

#include "fmt/format_engine.h"
#include "view/view_text.h"

namespace view {
namespace {

constexpr size_t READ_CHUNK = 65536;
constexpr std::string_view HEADER_START = "\"Date\",\"Time\",";
// The date and time that open a reading line; '9' stands for a digit.
constexpr std::string_view STAMP_PATTERN = "\"99-99-9999\",\"99:99:99\",";
// Keeps a failed reading's place in its column, so that the column stays as long as the times.
constexpr float NO_VALUE = std::numeric_limits<float>::quiet_NaN();

// The readings of one data file, before they join runs.
struct FileReadings {
  std::string path;
  uint64_t size = 0;
  std::vector<int16_t> channels;
  std::vector<int64_t> times;
  // columns[k][i] is the value of channels[k] at times[i]; a line adds one entry to the times and
  // to each column, or nothing at all.
  std::vector<std::vector<float>> columns;
  // Stays 0 for a file with a single reading; PlanRuns then has no measure of a gap from this
  // file.
  int32_t period = 0;
};

// The usual step between readings: the median step, at least a second.
int32_t MedianStep(const std::vector<int64_t>& times, size_t begin, size_t end) {
  // Fewer than two readings have no step; 0 stands for "unknown", and PlanRuns tests for it before
  // using a period.
  if (end - begin < 2) return 0;
  std::vector<int64_t> steps;
  steps.reserve(end - begin - 1);
  for (size_t i = begin + 1; i < end; ++i) steps.push_back(times[i] - times[i - 1]);
  auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  // Only the middle element has to be in its sorted place. For steps 10, 3600, 10, 10 the index is
  // 2 and the result 10, so one long gap does not change the period. An even count gives the upper
  // of the two middle steps. The clamp turns a zero or negative median into 1.
  std::nth_element(steps.begin(), middle, steps.end());
  return static_cast<int32_t>(std::clamp<int64_t>(*middle, 1, std::numeric_limits<int32_t>::max()));
}

bool EndsWithPrn(const std::string& name) {
  if (name.size() < 4) return false;
  return CompareStrings(std::span<const char>(name.data() + name.size() - 4, 4), 0, ".PRN", 0, false) == 0;
}

size_t Commas(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), ',')); }

// "Date","Time", then channel numbers 1 to 60, rising, each with its comma.
bool ParseHeader(std::string_view line, std::vector<int16_t>& channels) {
  if (line.substr(0, HEADER_START.size()) != HEADER_START) return false;
  const std::string_view rest = line.substr(HEADER_START.size());
  channels.clear();
  // A header without channels is accepted; its readings then consist of a date and time alone.
  if (rest.empty()) return true;
  // The count sizes the scan below, so it is checked against the array's length first. With the
  // closing comma required, commas and fields are equal in number.
  const size_t n = Commas(rest);
  if (rest.back() != ',' || n > static_cast<size_t>(VIEW_CHANNELS)) return false;
  // Lets through digits and single commas, so signs, blanks and empty fields fail before the scan:
  // "1,2,10," passes, "1,,2," stops at its second comma.
  for (size_t i = 0; i < rest.size(); ++i) {
    const bool digit = rest[i] >= '0' && rest[i] <= '9';
    const bool fieldStart = i == 0 || rest[i - 1] == ',';
    if (!digit && !(rest[i] == ',' && !fieldStart)) return false;
  }
  int16_t numbers[VIEW_CHANNELS] = {};
  if (ScanFromString(rest, "%s[t0]>%*d[x]", static_cast<int16_t>(n), std::span<int16_t>(numbers, n)) != 1 ||
      FormatByteCount() != rest.size()) {
    return false;
  }
  // Strictly rising also rules out duplicates: "3,3," is refused. On failure the numbers before
  // the bad one stay in channels, which does no harm because Line then gives up the file.
  for (size_t i = 0; i < n; ++i) {
    if (numbers[i] < 1 || numbers[i] > VIEW_CHANNELS || (i > 0 && numbers[i] <= numbers[i - 1])) return false;
    channels.push_back(numbers[i]);
  }
  return true;
}

// The date and time that open a reading line, as seconds; -1 when the line
// does not open with a real date and time.
int64_t ParseStamp(std::string_view line) {
  if (line.size() < STAMP_PATTERN.size()) return -1;
  // One place for each '9' of STAMP_PATTERN, eight for the date and six for the time; a pattern
  // with more digits needs a larger array.
  int digits[14];
  int d = 0;
  for (size_t i = 0; i < STAMP_PATTERN.size(); ++i) {
    if (STAMP_PATTERN[i] == '9') {
      if (line[i] < '0' || line[i] > '9') return -1;
      digits[d++] = line[i] - '0';
    } else if (line[i] != STAMP_PATTERN[i]) {
      return -1;
    }
  }
  auto number = [&](int at, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value = value * 10 + digits[at + i];
    return value;
  };
  // The digits lie in the order month, day, year, hour, minute, second. For 03-15-2024 and
  // 08:30:00 the year is the four digits from index 4, the month the two from 0 and the day the
  // two from 2.
  return SecondsOf(number(4, 4), number(0, 2), number(2, 2), number(8, 2), number(10, 2), number(12, 2));
}

// The index of the first comma-ended field of text that is no number as a
// whole (a line's values, once their scan as one has failed).
size_t FirstNoNumber(std::string_view text) {
  size_t k = 0;
  for (size_t at = 0; at < text.size(); ++k) {
    // Without a further comma the field runs to the end of the text, and the next start then lies
    // past the end, which ends the loop.
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string_view field = text.substr(at, comma - at);
    double value = 0;
    // The scan has to use up the whole field, so a number with letters behind it counts as no
    // number. For "1.5,abc,2," the result is 1, which Line reports as value 2.
    if (ScanFromString(field, "%s[t0]>%f", &value) != 1 || FormatByteCount() != field.size()) return k;
    at = comma + 1;
  }
  return k;
}

// Reads one file line by line into its readings; says in notes what it
// leaves out.
class FileReader {
 public:
  // Holds references, so both objects must outlive the reader. Line counts and flags are not
  // reset, so each file needs a reader of its own.
  FileReader(FileReadings& file, ReadOutcome& outcome) : file_(file), outcome_(outcome) {}

  // False when the file is no data file or cannot be read (said in a note).
  bool Read() {
    const int16_t handle = FileOpen(file_.path, FILE_ACCESS_READ, FILE_ACTION_KEEP, FILE_MODE_TEXT);
    if (handle < 0) {
      Note(true, file_.path + ": cannot be opened for reading");
      return false;
    }
    // One buffer serves all files in turn, which saves an allocation per file but means that two
    // readers cannot be reading at the same time.
    static std::vector<char> chunk(READ_CHUNK);
    bool readError = false;
    while (!stopped_) {
      const int32_t got = FileRead(handle, chunk, READ_CHUNK);
      if (got < 0) {
        readError = true;
        break;
      }
      if (got == 0) break;
      Take(std::string_view(chunk.data(), static_cast<size_t>(got)));
    }
    FileClose(handle);
    // An overlong last line has left carry_ empty, so its flag is tested as well; otherwise the
    // line would go unnoted.
    if (!stopped_ && (!carry_.empty() || overlong_)) Line(carry_);  // the last line has no line end
    // A read error gives up the whole file, the lines already parsed included, since ReadRuns
    // plans only files for which Read returned true.
    if (readError) {
      Note(true, file_.path + Text(": read error after line %d[b4]", lineNumber_));
      return false;
    }
    if (lineNumber_ == 0) {
      Note(false, file_.path + ": empty, no data file; passed over");
      return false;
    }
    if (!isData_) return false;
    // With 13 bad lines, ten have been named by Bad and this note counts the other 3.
    if (badLines_ > NAMED_LINES_PER_FILE) {
      Note(false, file_.path + Text(": %d[b4] more lines left out", badLines_ - NAMED_LINES_PER_FILE));
    }
    FitColumns();
    return true;
  }

 private:
  void Note(bool fault, std::string text) { outcome_.notes.push_back({fault, std::move(text)}); }

  // Splits bytes into lines; a line may run over from one piece to the next.
  void Take(std::string_view bytes) {
    while (!bytes.empty() && !stopped_) {
      const size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      // Tested before appending, so carry_ does not grow past MAX_LINE_LENGTH however long the
      // line is. The flag outlives the dropped text, and further pieces of the same line are
      // skipped until its end is found.
      if (carry_.size() + piece.size() > MAX_LINE_LENGTH) {
        overlong_ = true;
        carry_.clear();
      } else if (!overlong_) {
        // A line that lies whole within the piece is parsed in place, without a copy; carry_ is
        // used just for lines that cross from one piece to the next.
        if (end != std::string_view::npos && carry_.empty()) {
          Line(piece);
        } else {
          carry_.append(piece);
        }
      }
      if (end == std::string_view::npos) return;
      // After a line parsed in place, carry_ is empty and the flag is down, so that line is not
      // handled twice.
      if (!carry_.empty() || overlong_) {
        Line(carry_);
        carry_.clear();
      }
      bytes.remove_prefix(end + 1);
    }
  }

  void Line(std::string_view line) {
    ++lineNumber_;
    // Taken and reset at once, because every return below must leave the flag down for the next
    // line.
    const bool overlong = overlong_;
    overlong_ = false;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNumber_ == 1) {
      if (overlong || !ParseHeader(line, file_.channels)) {
        Note(false, file_.path + ": no data file (its first line is no \"Date\",\"Time\",... header); passed over");
        isData_ = false;
        stopped_ = true;
        return;
      }
      file_.columns.resize(file_.channels.size());
      return;
    }
    // The text of an overlong line is already gone, so this comes before the date test, which
    // would give the wrong reason.
    if (overlong) return Bad(Text(" is longer than %d[b4] characters", static_cast<int32_t>(MAX_LINE_LENGTH)));
    const int64_t time = ParseStamp(line);
    if (time < 0) return Bad(" has no date and time");
    const std::string_view rest = line.substr(STAMP_PATTERN.size());
    const size_t commas = Commas(rest);
    const bool unended = !rest.empty() && rest.back() != ',';
    // A last value without its comma still counts. With three channels, "1,2,3" has two commas but
    // count 3, so it is reported as cut off and not as a wrong number of values.
    const size_t count = commas + (unended ? 1 : 0);
    const size_t expected = file_.channels.size();
    if (count != expected) {
      return Bad(Text(" has %d[b4] value", static_cast<int32_t>(count)) + (count == 1 ? "" : "s") +
                 Text(" where the header has %d[b4]", static_cast<int32_t>(expected)));
    }
    if (unended) return Bad(" is cut off (its last value has no comma)");
    double values[VIEW_CHANNELS];
    // NaN marks the places the scan did not fill, which is how a scan that stopped early is
    // recognised below.
    std::fill(values, values + expected, std::numeric_limits<double>::quiet_NaN());
    if (expected > 0) {
      ScanFromString(rest, "%s[t0]>%*f[x]", static_cast<int16_t>(expected), std::span<double>(values, expected));
      const size_t taken = std::min<size_t>(FormatByteCount(), rest.size());
      const bool filled = std::none_of(values, values + expected, [](double v) { return std::isnan(v); });
      if (taken != rest.size() || !filled) {
        return Bad(Text(": value %d[b4] is no number", static_cast<int32_t>(FirstNoNumber(rest) + 1)));
      }
    }
    float row[VIEW_CHANNELS];
    for (size_t k = 0; k < expected; ++k) {
      // Checked as double, before narrowing: 1e39 is a valid double but lies outside the range of
      // float.
      if (!std::isfinite(values[k]) || std::fabs(values[k]) > FLT_MAX) {
        return Bad(Text(": value %d[b4] is out of range", static_cast<int32_t>(k + 1)));
      }
      row[k] = static_cast<float>(values[k]);
      if (row[k] == FAILED_READING) row[k] = NO_VALUE;
    }
    // Waits for the first good reading, whose length is the basis of the estimate. Nothing has
    // been stored up to here, so a bad line leaves no partial row behind.
    if (file_.times.empty()) Reserve(line.size());
    file_.times.push_back(time);
    for (size_t k = 0; k < expected; ++k) file_.columns[k].push_back(row[k]);
  }

  void Bad(const std::string& how) {
    ++badLines_;
    if (badLines_ <= NAMED_LINES_PER_FILE) {
      Note(false, file_.path + Text(": line %d[b4]", lineNumber_) + how + "; left out");
    }
  }

  // Room for as many readings as the file has lines of this length, and a
  // tenth more (values differ in length).
  void Reserve(size_t lineLength) {
    // The 2 stands for CR and LF, which the line no longer has. A file of 100000 bytes with lines
    // of 48 characters gives 2000 lines and room for 2204. A low estimate costs a reallocation,
    // not readings.
    const uint64_t lines = file_.size / (lineLength + 2);
    const size_t room = static_cast<size_t>(lines + lines / 10 + 4);
    file_.times.reserve(room);
    for (auto& column : file_.columns) column.reserve(room);
  }

  // Gives back the room a file of shorter lines than its first left over.
  void FitColumns() {
    const size_t n = file_.times.size();
    // The times speak for the columns too, since Reserve gave them all the same room. For 1000
    // readings a capacity up to 1216 is left alone, which avoids a copy for little gain.
    if (file_.times.capacity() <= n + n / 5 + 16) return;
    file_.times.shrink_to_fit();
    for (auto& column : file_.columns) column.shrink_to_fit();
  }

  FileReadings& file_;
  ReadOutcome& outcome_;
  std::string carry_;
  bool overlong_ = false;
  bool stopped_ = false;
  bool isData_ = true;
  int32_t lineNumber_ = 0;
  int32_t badLines_ = 0;
};

// The files the paths name: files as they are, directories by their .PRN
// files in name order; each file once.
std::vector<FileReadings> Collect(std::span<const std::string> paths, ReadOutcome& outcome) {
  std::vector<FileReadings> files;
  std::set<std::pair<uint64_t, uint64_t>> seen;
  auto add = [&](const std::string& path, const struct stat& st) {
    const std::pair<uint64_t, uint64_t> id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    // A file met again keeps the place and the path of its first mention.
    if (!seen.insert(id).second) return;
    outcome.filesSeen.push_back(id);
    FileReadings file;
    file.path = path;
    file.size = static_cast<uint64_t>(st.st_size);
    files.push_back(std::move(file));
  };
  for (const std::string& path : paths) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      outcome.notes.push_back({true, path + ": " + std::strerror(errno)});
      continue;
    }
    if (S_ISREG(st.st_mode)) {
      add(path, st);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      outcome.notes.push_back({true, path + ": neither a file nor a directory"});
      continue;
    }
    std::error_code error;
    std::vector<std::string> names;
    // The forms that take an error code are used for both opening and stepping, so a failure ends
    // the loop and is noted instead of throwing.
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (EndsWithPrn(name)) names.push_back(name);
    }
    if (error) {
      outcome.notes.push_back({true, path + ": cannot be listed (" + error.message() + ")"});
      continue;
    }
    // Directory order is unspecified; sorting makes the order of the notes, and of files with
    // equal first times, repeatable.
    std::sort(names.begin(), names.end());
    size_t found = 0;
    for (const std::string& name : names) {
      const std::string file = path.ends_with('/') ? path + name : path + "/" + name;
      struct stat entry {};
      if (::stat(file.c_str(), &entry) == 0 && S_ISREG(entry.st_mode)) {
        add(file, entry);
        // Counts files that add has dropped as already seen, so a directory whose files were all
        // named before is not reported as having none.
        ++found;
      }
    }
    if (found == 0) outcome.notes.push_back({false, path + ": no .PRN files in it"});
  }
  return files;
}

// Readings of one file that go into a run: [begin, end).
struct Segment {
  size_t file, begin, end;
};

struct Plan {
  std::vector<int16_t> channels;
  std::vector<Segment> segments;
  // The sum of the segments' lengths, kept so that BuildRuns can reserve each vector once.
  size_t readings = 0;
};

// Which readings of which files form each run, in time order.
std::vector<Plan> PlanRuns(const std::vector<FileReadings>& files, const std::vector<size_t>& order) {
  std::vector<Plan> plans;
  size_t previousFile = 0;
  int64_t previousTime = 0;
  for (size_t f : order) {
    const FileReadings& file = files[f];
    for (size_t i = 0; i < file.times.size(); ++i) {
      const int64_t time = file.times[i];
      bool start = plans.empty();
      if (!start) {
        // Example: with a period of 10 s and GAP_PERIODS at 5, a step of 50 s continues the run
        // and 51 s starts another. Between files with periods of 10 and 60 s, up to 300 s joins.
        // If the period is 0, just a changed header or a step back starts a run.
        int32_t period = file.period;
        if (i == 0) {
          period = std::max(period, files[previousFile].period);
          start = file.channels != files[previousFile].channels;
        }
        const int64_t step = time - previousTime;
        start = start || step < 0 || (period > 0 && step > static_cast<int64_t>(GAP_PERIODS) * period);
      }
      if (start) plans.push_back({file.channels, {}, 0});
      Plan& plan = plans.back();
      if (plan.segments.empty() || plan.segments.back().file != f || plan.segments.back().end != i) {
        // Opened empty as [i, i); the increment below takes in the reading itself.
        plan.segments.push_back({f, i, i});
      }
      ++plan.segments.back().end;
      ++plan.readings;
      previousFile = f;
      previousTime = time;
    }
  }
  return plans;
}

// Puts the runs together, one column at a time, giving back each file's
// column once it is copied.
std::vector<DataRun> BuildRuns(std::vector<FileReadings>& files, const std::vector<Plan>& plans) {
  std::vector<DataRun> runs(plans.size());
  for (size_t r = 0; r < plans.size(); ++r) {
    DataRun& run = runs[r];
    run.channels = plans[r].channels;
    run.columns.resize(run.channels.size());
    run.times.reserve(plans[r].readings);
    for (const Segment& s : plans[r].segments) {
      // Must come before the insertion, because the size of run.times is at this point the index
      // of the file's first reading in the run.
      run.files.push_back({files[s.file].path, run.times.size(), s.end - s.begin});
      const auto& times = files[s.file].times;
      run.times.insert(run.times.end(), times.begin() + static_cast<std::ptrdiff_t>(s.begin),
                       times.begin() + static_cast<std::ptrdiff_t>(s.end));
    }
    run.period = MedianStep(run.times, 0, run.times.size());
  }
  // Swapping with an empty vector releases the memory, which clear() would not do.
  for (auto& file : files) std::vector<int64_t>().swap(file.times);
  // Channels form the outer loop because one file can feed several runs: its column may be
  // released only after all runs have copied from it. A run's files share its header, so index k
  // means the same channel in both.
  for (size_t k = 0; k < static_cast<size_t>(VIEW_CHANNELS); ++k) {
    for (size_t r = 0; r < plans.size(); ++r) {
      if (k >= runs[r].columns.size()) continue;
      std::vector<float>& column = runs[r].columns[k];
      column.reserve(plans[r].readings);
      for (const Segment& s : plans[r].segments) {
        const auto& from = files[s.file].columns[k];
        column.insert(column.end(), from.begin() + static_cast<std::ptrdiff_t>(s.begin),
                      from.begin() + static_cast<std::ptrdiff_t>(s.end));
      }
    }
    for (auto& file : files) {
      if (k < file.columns.size()) std::vector<float>().swap(file.columns[k]);
    }
  }
  return runs;
}

}  // namespace

bool ReadOutcome::Faults() const {
  return std::any_of(notes.begin(), notes.end(), [](const ReadNote& note) { return note.fault; });
}

ReadOutcome ReadRuns(std::span<const std::string> paths) {
  ReadOutcome outcome;
  std::vector<FileReadings> files = Collect(paths, outcome);
  std::vector<size_t> order;
  for (size_t f = 0; f < files.size(); ++f) {
    FileReader reader(files[f], outcome);
    if (!reader.Read()) continue;
    // Counted before the test for readings, so a file with just a header is a data file too.
    ++outcome.dataFiles;
    if (files[f].times.empty()) {
      outcome.notes.push_back({false, files[f].path + ": a data file without readings"});
      continue;
    }
    files[f].period = MedianStep(files[f].times, 0, files[f].times.size());
    // Takes only files with at least one reading, which the calls of front() in the sort below
    // rely on.
    order.push_back(f);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return files[a].times.front() < files[b].times.front(); });
  outcome.runs = BuildRuns(files, PlanRuns(files, order));
  // A run cut off by a clock set back may begin before the runs before it.
  std::stable_sort(outcome.runs.begin(), outcome.runs.end(),
                   [](const DataRun& a, const DataRun& b) { return a.times.front() < b.times.front(); });
  return outcome;
}

}  // namespace view
