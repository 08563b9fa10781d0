// Reading the recorder's settings: the probes, the two listings, the
// download into the model and the save into a setting file.
#include "settings/download.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "fmt/format_engine.h"
#include "link/link_cause.h"
#include "link/recorder_commands.h"
#include "link/recorder_link.h"
#include "settings/model.h"
#include "settings/panels.h"
#include "settings/parser.h"
#include "settings/setting_file.h"
#include "settings/setting_lines.h"

namespace settings {
namespace {

constexpr int16_t FIRST_COMPUTATION = 31;
constexpr int16_t LAST_COMPUTATION = 60;
constexpr int16_t LINE_READ_LENGTH = SETTING_LINE_LENGTH + 1;

// Whether the recorder has a channel: 0 yes, STATUS_COMMAND_ERROR no, a
// negative code when the link failed.
int16_t Probe(int16_t channel) {
  const int16_t r = SendCommand(COMMAND_LD1, channel);
  return r < 0 || r == STATUS_COMMAND_ERROR ? r : 0;
}

// ProbeChannelCount's result when the operator stopped before a probe.
constexpr int16_t PROBES_STOPPED = 2;

// The measuring channel count: the first of 30, 20, 10 that the recorder
// accepts.  0 with count set, 1 when it accepts none, PROBES_STOPPED when
// the operator stopped before a probe (toolkit::StopAsked), or the link's
// code.
int16_t ProbeChannelCount(int16_t& count) {
  for (count = MEASURING_CHANNELS; count > 0; count = static_cast<int16_t>(count - 10)) {
    if (toolkit::StopAsked()) return PROBES_STOPPED;
    const int16_t r = Probe(count);
    if (r <= 0) return r;
  }
  return 1;
}

enum class Read { Line, End, Failed, Stopped };

// How far a listing has come, on the transfer wait panel: which channels it
// lists, the channel its lines have reached (a range line of a measuring
// channel, a computation line of 31 to 60) and the indicator from 0 to 100
// over those channels.  Drawn when the channel moves on, so a listing of n
// channels sets the panel some n times.
class ListingProgress {
 public:
  explicit ListingProgress(int16_t panel) : panel_(panel) {}

  void Begin(int16_t first, int16_t last) {
    first_ = first;
    last_ = last;
    reached_ = 0;
    Show(0);
  }
  void Line(const char* line) {
    const LineKind* kind = FindLineKind(line[0], line[1]);
    if (kind == nullptr || (std::strcmp(kind->keyword, "SR") != 0 && std::strcmp(kind->keyword, "SO") != 0)) return;
    ItemPlace place;
    SettingLineItems(line, place);
    if (place.number <= reached_ || place.number < first_ || place.number > last_) return;
    reached_ = place.number;
    Show(reached_);
  }
  void End() { Show(last_, true); }

 private:
  // The indicator: the channels before the one reached are done; all of
  // them once the listing has ended.
  void Show(int16_t channel, bool ended = false) {
    if (panel_ < 0) return;
    char text[64];
    if (ended) {
      FormatToString(text, "Listed channels %d to %d", first_, last_);
    } else if (channel == 0) {
      FormatToString(text, "Listing channels %d to %d", first_, last_);
    } else {
      FormatToString(text, "Listing channels %d to %d: at channel %d", first_, last_, channel);
    }
    ControlSet(panel_, transferwaitpanel::LISTING, text);
    const int span = last_ - first_ + 1;
    const int done = ended ? span : channel == 0 ? 0 : channel - first_;
    ControlSet(panel_, transferwaitpanel::INDICATOR, span > 0 ? done * 100 / span : 0);
  }

  int16_t panel_;
  int16_t first_ = 0, last_ = 0, reached_ = 0;
};

// One listing of the recorder: the request and its lines up to "EN".
class Listing {
 public:
  explicit Listing(ListingProgress* progress = nullptr) : progress_(progress) {}

  // Asks for channels first..last.  The save sends the list command with one
  // NUL after its line end, as the recorder's own software did.
  bool Request(int16_t first, int16_t last, bool trailingNul) {
    char command[16] = {};
    FormatToString(command, "LF%d[w2p0],%d[w2p0]\r\n", first, last);
    const int32_t length = static_cast<int32_t>(std::strlen(command)) + (trailingNul ? 1 : 0);
    lines_ = 0;
    if (progress_) progress_->Begin(first, last);
    // What an earlier reply left behind is no part of this listing.
    LinkDropInput();
    return LinkWrite("TS1\r\n", 5) == 0 && LinkTrigger() == 0 && LinkWrite(command, length) == 0;
  }

  // A listing that does not end: said as the cause of its failure.
  static Read Endless() {
    char text[64];
    FormatToString(text, "the listing went on past %d lines without EN", MAX_LISTING_LINES);
    qmlink::NoteFailureText(text);
    return Read::Failed;
  }

  // The next line of the listing (Text()), its end, or a failed read.  A
  // listing that goes on past MAX_LISTING_LINES counts as failed.  When the
  // operator has asked to stop (toolkit::StopAsked), the rest is read away
  // (Drain) and Next gives Stopped: the next request gets its own reply.
  Read Next() {
    if (toolkit::StopAsked()) {
      Drain();
      return Read::Stopped;
    }
    return NextLine();
  }

  // Reads what is left of the listing and drops it, so that no stale line
  // waits in the link for the next command.
  void Drain() {
    Read r;
    do {
      r = NextLine();
    } while (r == Read::Line);
  }

  const char* Text() const { return line_; }

 private:
  Read NextLine() {
    for (;;) {
      if (++lines_ > MAX_LISTING_LINES) return Endless();
      int length = ReadPiece();
      if (length < 0) return Read::Failed;
      if (length < LINE_READ_LENGTH) break;
      // Longer than any settings line: read the rest of it away, drop it.
      do {
        if (++lines_ > MAX_LISTING_LINES) return Endless();
        length = ReadPiece();
        if (length < 0) return Read::Failed;
      } while (length == LINE_READ_LENGTH);
    }
    const bool end = std::strncmp(line_, "EN", 2) == 0;
    if (progress_ && end) progress_->End();
    if (progress_ && !end) progress_->Line(line_);
    return end ? Read::End : Read::Line;
  }

  // One read of a line, or of the next piece of a long one: the bytes it
  // holds (a NUL on the line, noise, counts too, so a long line does not
  // pass for a short one and the rest of it is not taken for a line of its
  // own), or -1 when the read failed.
  int ReadPiece() {
    if (LinkReadLine(line_, LINE_READ_LENGTH, '\r') != 0) return -1;
    return static_cast<int>(LinkLineLength());
  }

  char line_[SETTING_LINE_SIZE] = {};
  int lines_ = 0;
  ListingProgress* progress_;
};

bool In(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// The lines of the computation list that belong in a setting file: the
// per-channel lines of channels 31..60 and the constants.
bool KeepComputationLine(const char* line) {
  if (line[0] == '\0') return false;
  const char second = line[1];
  return In(second, "ABFKOPVZ") || (line[0] == 'W' && second == 'C') || (second == 'T' && line[0] != 'D');
}

// The lines of the main list that belong in a setting file: chart, system,
// interval, header, range, user-table and per-channel lines (no titles or
// messages).
bool KeepMainLine(const char* line) { return line[0] != '\0' && In(line[1], "ABCEFHILPRSTVZ"); }

// ---------------------------------------------------------------- download

int16_t Download(const SettingsModel& model, std::vector<std::string>* listed) {
  toolkit::ScopedPanel wait = toolkit::OpenOrSay(RESOURCE_FILE, transferwaitpanel::PANEL, RESOURCE_READ_ERROR);
  if (!wait) return 1;
  wait.Popup();
  if (RecorderConnect() != 0) return 1;
  toolkit::Stoppable stoppable;

  // Every failure past this point: one message, the link closed, then the
  // popup removed and the panel closed with the scope.
  auto failed = [] {
    PopupLinkMessage(COMMUNICATING_ERROR);
    LinkClose();
    return 1;
  };
  // The operator stopped it, before a command or part way through a
  // listing (its rest read away): what was parsed stays in the model, as
  // after a failure, and the download counts as not done.
  auto stopped = [] {
    LinkClose();
    toolkit::Note(DOWNLOAD_STOPPED);
    return 1;
  };

  GeneralSettings& g = *model.general;
  ListingProgress progress(wait.Handle());
  Listing listing(&progress);
  if (toolkit::StopAsked()) return stopped();
  int16_t r = Probe(FIRST_COMPUTATION);
  if (r < 0) return failed();
  if (r != 0) {
    g.computationPresent = 0;
  } else {
    if (toolkit::StopAsked()) return stopped();
    if (!listing.Request(FIRST_COMPUTATION, LAST_COMPUTATION, false)) return failed();
    for (;;) {
      // The recorder took the probe: it has computation channels, whatever
      // the listing brings.
      const Read read = listing.Next();
      g.computationPresent = 1;
      if (read == Read::Failed) return failed();
      if (read == Read::Stopped) return stopped();
      if (read == Read::End) break;
      ParseSettingLine(model, listing.Text(), 0);
      if (listed != nullptr) listed->emplace_back(listing.Text());
    }
  }

  int16_t count = 0;
  r = ProbeChannelCount(count);
  g.channelCount = count;
  if (r == PROBES_STOPPED) return stopped();
  if (r != 0) return failed();

  if (toolkit::StopAsked()) return stopped();
  if (!listing.Request(1, count, false)) return failed();
  for (;;) {
    const Read read = listing.Next();
    if (read == Read::Failed) return failed();
    if (read == Read::Stopped) return stopped();
    if (read == Read::End) break;
    ParseSettingLine(model, listing.Text(), 0);
    if (listed != nullptr) listed->emplace_back(listing.Text());
  }
  LinkClose();
  return 0;
}

// ---------------------------------------------------------------- save

enum class Saved { Complete, Failed, Stopped };

// The save of the chosen setting file: the file itself changes only when
// the save is complete (Commit); a save that ends any other way is given
// up, and an existing file stays byte for byte as it was.
class SaveFile {
 public:
  explicit SaveFile(const char* path) : handle_(OpenSettingFileToWrite(path)) {}
  ~SaveFile() { GiveUp(); }
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  bool Ok() const { return handle_ >= 0; }
  // One line and its line end; false when the write failed.
  bool Write(const char* line) {
    if (!WriteSettingFileLine(handle_, line)) return false;
    ++lines_;
    return true;
  }
  int Lines() const { return lines_; }
  bool Commit() {
    const int16_t handle = handle_;
    handle_ = -1;
    return CommitSettingFile(handle);
  }
  void GiveUp() {
    if (handle_ >= 0) FileClose(handle_);
    handle_ = -1;
  }

 private:
  int16_t handle_ = -1;
  int lines_ = 0;
};

// Copies one listing's kept lines into the file.  A failed read ends it with
// "Error in communicating with recorder"; a failed write with "Error in
// writing data to disk", after the rest of the listing has been read away.
Saved CopyListing(Listing& listing, SaveFile& file, bool (*keep)(const char*)) {
  for (;;) {
    const Read read = listing.Next();
    if (read == Read::End) return Saved::Complete;
    if (read == Read::Stopped) return Saved::Stopped;
    if (read == Read::Failed) {
      PopupLinkMessage(COMMUNICATING_ERROR);
      return Saved::Failed;
    }
    // A line with a control character in it is noise on the line, not a
    // setting: a line end in it would make two lines of it in the file (an
    // "EN" after it would end the file there), and no such line is ever
    // sent from a setting file.
    const bool kept = keep(listing.Text()) && !HasControlCharacter(listing.Text());
    if (kept && !file.Write(listing.Text())) {
      PopupMessage(DISK_WRITE_ERROR);
      listing.Drain();
      return Saved::Failed;
    }
  }
}

// Asks for one listing and copies its kept lines into the file.
Saved SaveListing(SaveFile& file, Listing& listing, int16_t first, int16_t last, bool (*keep)(const char*)) {
  if (toolkit::StopAsked()) return Saved::Stopped;
  if (!listing.Request(first, last, true)) {
    PopupLinkMessage(COMMUNICATING_ERROR);
    return Saved::Failed;
  }
  return CopyListing(listing, file, keep);
}

// Writes the recorder's settings into the file; the closing "EN" only when
// everything before it was read and written.
Saved SaveListings(SaveFile& file, int16_t waitPanel) {
  ListingProgress progress(waitPanel);
  Listing listing(&progress);
  if (toolkit::StopAsked()) return Saved::Stopped;
  int16_t r = Probe(FIRST_COMPUTATION);
  if (r < 0) {
    PopupLinkMessage(COMMUNICATING_ERROR);
    return Saved::Failed;
  }
  if (r == 0) {
    const Saved saved = SaveListing(file, listing, FIRST_COMPUTATION, LAST_COMPUTATION, KeepComputationLine);
    if (saved != Saved::Complete) return saved;
  }

  // A count of its own: the model's channel count is not changed.
  int16_t count = 0;
  r = ProbeChannelCount(count);
  if (r == PROBES_STOPPED) return Saved::Stopped;
  if (r != 0) {
    PopupLinkMessage(COMMUNICATING_ERROR);
    return Saved::Failed;
  }
  const Saved saved = SaveListing(file, listing, 1, count, KeepMainLine);
  if (saved != Saved::Complete) return saved;
  if (!file.Write("EN")) {
    PopupMessage(DISK_WRITE_ERROR);
    return Saved::Failed;
  }
  return Saved::Complete;
}

}  // namespace

std::string SaveStoppedNote(const char* path) {
  int32_t size = 0;
  const bool exists = FileSize(path, size) == 1;
  return "Save stopped: " + std::string(FileNameOf(path)) + (exists ? " not changed" : " not written");
}

}  // namespace settings

int16_t DownloadSettings() { return settings::Download(ProgramSettings(), nullptr); }

int16_t DownloadSettings(const SettingsModel& model) { return settings::Download(model, nullptr); }

int16_t DownloadSettings(const SettingsModel& model, std::vector<std::string>& listed) {
  listed.clear();
  return settings::Download(model, &listed);
}

void SaveRecorderSettings() {
  using namespace settings;
  for (;;) {
    char path[SETTING_PATH_SIZE] = {};
    const ChosenFile chosen = ChooseSettingFileToWrite("Select file to save setting to", path);
    if (chosen == ChosenFile::Cancelled) return;
    if (chosen == ChosenFile::Declined) continue;

    // Opened before anything is asked of the recorder: a file that cannot
    // be saved is said at once ("Error in opening %s") and another asked for.
    SaveFile file(path);
    if (!file.Ok()) continue;

    toolkit::ScopedPanel wait = toolkit::OpenOrSay(RESOURCE_FILE, transferwaitpanel::PANEL, RESOURCE_READ_ERROR);
    if (!wait) return;
    wait.Popup();
    if (RecorderConnect() != 0) return;
    Saved saved = Saved::Failed;
    {
      toolkit::Stoppable stoppable;
      saved = SaveListings(file, wait.Handle());
    }
    // The file is done with before the link.
    if (saved == Saved::Complete && !file.Commit()) saved = Saved::Failed;
    file.GiveUp();
    LinkClose();
    // Stopped: the chosen file is as it was, and the operator is done.
    if (saved == Saved::Stopped) toolkit::Note(SaveStoppedNote(path));
    if (saved == Saved::Complete) SayLinesSaved(file.Lines(), path);
    if (saved != Saved::Failed) return;
  }
}
