// The recorder's settings listings under any reply, through the download
// into the model and the save into a setting file.
//
// Input: [flags] then the listings' replies, "\xff\xff" between them: the
// first answers "LF31,60", the second "LF01,nn" (in the download and again
// in the save).  Flags bit 0: the recorder refuses the probe for channel 31
// (no computation channels); bits 1-2: the first of 30, 20, 10 channels it
// accepts (3: none).  What the recorder sends is its reply to the request
// alone: whatever was still unread goes when the request is made.
//
// What must hold, for each listing:
// - The lines taken are the reply's whole lines of at most 199 characters,
//   in order: none is cut, none is a piece of a longer line; the saved file
//   holds them (those a setting file keeps, without a control character)
//   and nothing else.  A line's text ends at a NUL in it, as all the
//   program's text does; its bytes all count for its length.
// - The listing ends at the first such line that begins with "EN", and
//   nothing after it is read.
// - A listing is read to its end only within its line cap: a reply with
//   more lines than that before its "EN" fails the download and the save.
// - The download succeeds when both listings end, and only then; the saved
//   file ends with "EN" when both listings end, and only then.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/toolkit/scripted.h"
#include "fuzz/fuzz_support.h"
#include "settings/download.h"
#include "settings/setting_file.h"
#include "tests/support/fake_line.h"
#include "tests/support/fresh_settings.h"

namespace {

namespace fakeline = qmtest::fakeline;

// A listing is read in pieces of this many characters: a longer line is
// read away a piece at a time.
constexpr size_t READ_LENGTH = SETTING_LINE_LENGTH + 1;

bool BeginsWithEn(std::string_view line) { return line.substr(0, 2) == "EN"; }
bool HasControl(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}
bool In(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// What one listing's reply must give.
struct Expected {
  std::vector<std::string> lines;  // the lines taken, in order
  std::string leftOver;            // what stays unread after "EN"
  // Whether the listing ends within its cap: known, or unknown near the cap
  // (where how a long line is cut into reads decides).
  std::optional<bool> ends;
};

Expected Expect(std::string_view reply) {
  Expected e;
  size_t at = 0;
  size_t fewest = 0;  // the fewest reads the lines so far take
  size_t most = 0;    // the most they may take
  for (;;) {
    const size_t cr = reply.find('\r', at);
    if (cr == std::string_view::npos) {
      e.ends = false;  // no "EN" line: a line without its end times out
      return e;
    }
    std::string_view line = reply.substr(at, cr - at);
    if (!line.empty() && line.front() == '\n') line.remove_prefix(1);
    at = cr + 1;
    fewest += line.size() / READ_LENGTH + 1;
    most += line.size() / READ_LENGTH + 1 + static_cast<size_t>(std::count(line.begin(), line.end(), '\n'));
    if (line.size() > static_cast<size_t>(SETTING_LINE_LENGTH)) continue;
    // The program's text of a line ends at a NUL in it, as all its text does.
    line = line.substr(0, line.find('\0'));
    if (BeginsWithEn(line)) {
      if (most <= static_cast<size_t>(MAX_LISTING_LINES)) {
        e.ends = true;
        e.leftOver = std::string(reply.substr(at));
      } else if (fewest > static_cast<size_t>(MAX_LISTING_LINES)) {
        e.ends = false;
      }
      return e;
    }
    e.lines.emplace_back(line);
  }
}

// The lines of the computation listing and of the main listing that a
// setting file keeps.
bool KeptFromComputation(const std::string& l) {
  return !l.empty() && (In(l[1], "ABFKOPVZ") || (l[0] == 'W' && l[1] == 'C') || (l[1] == 'T' && l[0] != 'D'));
}
bool KeptFromMain(const std::string& l) { return !l.empty() && In(l[1], "ABCEFHILPRSTVZ"); }

struct Recorder {
  bool computation = true;
  int16_t channels = 30;  // 0: no count accepted
  std::string_view replies[2];
  // Per listing asked for (0 computation, 1 main), in the order asked: the
  // events index of its request, and what was still unread when the next
  // command went out or the operation ended.
  struct Asked {
    int listing;
    size_t event;
    std::optional<std::string> unread;
  };
  std::vector<Asked> asked;
};

Recorder recorder;

void Answer(std::string_view command, std::string& pending) {
  // The first command after a listing finds what it left unread.
  if (!recorder.asked.empty() && !recorder.asked.back().unread) recorder.asked.back().unread = pending;
  if (command.substr(0, 2) != "LF") return;
  const int listing = command.substr(0, 7) == "LF31,60" ? 0 : 1;
  recorder.asked.push_back({listing, fakeline::line.events.size() - 1, std::nullopt});
  pending = std::string(recorder.replies[listing]);
}

bool Refuse(std::string_view command) {
  if (command.substr(0, 5) != ";LD1,") return false;
  const int channel = std::atoi(std::string(command.substr(5, 2)).c_str());
  if (channel == 31) return !recorder.computation;
  return recorder.channels == 0 || channel > recorder.channels;
}

// How each listing asked for ended: true when its last read gave its "EN"
// line.  Checks on the way that nothing was read after that line.
std::vector<bool> Ends(const std::vector<fakeline::Event>& events) {
  std::vector<bool> ends;
  for (const Recorder::Asked& a : recorder.asked) {
    bool ended = false;
    bool piece = false;  // the read before filled its piece: this one goes on with its line
    for (size_t i = a.event + 1; i < events.size() && !events[i].write; ++i) {
      FUZZ_CHECK(!ended);
      const fakeline::Event& read = events[i];
      if (!piece) ended = read.ok && BeginsWithEn(read.text) && read.text.size() <= SETTING_LINE_LENGTH;
      piece = read.ok && read.text.size() >= READ_LENGTH;
    }
    ends.push_back(ended);
  }
  if (!recorder.asked.empty() && !recorder.asked.back().unread) recorder.asked.back().unread = fakeline::line.pending;
  return ends;
}

// Checks one operation's listings against what their replies must give;
// true when every listing asked for ended.
bool CheckListings(const std::vector<bool>& ends, std::vector<std::string>* keptLines) {
  bool all = !recorder.asked.empty();
  for (size_t k = 0; k < recorder.asked.size(); ++k) {
    const Recorder::Asked& a = recorder.asked[k];
    const Expected e = Expect(recorder.replies[a.listing]);
    if (e.ends) FUZZ_CHECK(ends[k] == *e.ends);
    if (ends[k] && a.unread) FUZZ_CHECK(*a.unread == e.leftOver);
    all = all && ends[k];
    if (keptLines && ends[k]) {
      for (const std::string& l : e.lines) {
        const bool kept = a.listing == 0 ? KeptFromComputation(l) : KeptFromMain(l);
        if (kept && !HasControl(l)) keptLines->push_back(l);
      }
    }
  }
  // Both listings are asked for when the recorder takes their probes.
  const size_t wanted = (recorder.computation ? 1u : 0u) + (recorder.channels > 0 ? 1u : 0u);
  if (all && recorder.channels > 0) FUZZ_CHECK(recorder.asked.size() == wanted);
  return all && recorder.channels > 0;
}

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  for (std::string_view part : fakeline::Split(text, "\r\n")) lines.emplace_back(part);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // after the last line end
  return lines;
}

void Begin() {
  fakeline::Reset();
  fakeline::line.answer = Answer;
  fakeline::line.refuse = Refuse;
  recorder.asked.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fakeline::Use();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string_view> parts = fakeline::Split(rest, "\xff\xff");
  recorder.computation = (flags & 1) == 0;
  static constexpr int16_t COUNTS[] = {30, 20, 10, 0};
  recorder.channels = COUNTS[(flags >> 1) & 3];
  recorder.replies[0] = parts[0];
  recorder.replies[1] = parts.size() > 1 ? parts[1] : std::string_view();

  if (qmtest::FreshSettingsModel() != 0) std::abort();
  Begin();
  const toolkit::ScriptOutcome download = toolkit::RunScript("", [] { return static_cast<int>(DownloadSettings()); });
  const bool downloaded = CheckListings(Ends(fakeline::line.events), nullptr);
  FUZZ_CHECK(download.error.empty());
  FUZZ_CHECK(download.status == (downloaded ? 0 : 1));

  Begin();
  const std::string path = fuzzsupport::OwnDirectory() + "/QMFUZZ.RNG";
  std::filesystem::remove(path);
  toolkit::RunScript("choose " + path + "\nchoose cancel\n", [] {
    SaveRecorderSettings();
    return 0;
  });
  std::vector<std::string> kept;
  const bool saved = CheckListings(Ends(fakeline::line.events), &kept);
  std::vector<std::string> file = FileLines(path);
  const bool complete = !file.empty() && file.back() == "EN";
  FUZZ_CHECK(complete == saved);
  if (complete) {
    file.pop_back();
    FUZZ_CHECK(file == kept);
  }
  return 0;
}
