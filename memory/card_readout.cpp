#include "memory/card_readout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "fmt/format_engine.h"
#include "link/link_cause.h"
#include "link/recorder_commands.h"
#include "memory/card_directory.h"
#include "memory/panels.h"
#include "memory/recorder_text.h"

using namespace memory::readoutpanel;

namespace memory {
namespace {

constexpr const char* FIRST_ABOVE_LAST = "The First Sample must be < or = Last Sample";
constexpr const char* LAST_BELOW_FIRST = "The Last Sample must be > or = Starting Sample";
constexpr const char* READ_ERROR = "Error in reading IC Card";
constexpr const char* REQUEST_ERROR = "Error in asking for IC Card data";
constexpr const char* DATA_ERROR = "Error in reading IC Card Data";
constexpr const char* WRITE_ERROR = "Error in writing to file";
constexpr const char* READING_AWAY = "Stopped: reading the rest of the reply";

constexpr size_t PATH_SIZE = 1024;
constexpr size_t REPLY_TEXT_SIZE = 101;   // a reply line holds at most 100 characters
constexpr size_t HEAD_LINE_SIZE = 13;     // lines 2 and 3 of the reply head: 12 characters
constexpr size_t FIELD_SIZE = 7;          // six characters and the NUL

// A reply is read to its end line, also past what a read-out keeps or asked
// for, so that the next request finds none of it; a read that waits its
// time-out out (a line gone quiet) ends that too.  Past this many lines read
// away the reply counts as one that does not end: a recorder that streams on
// without end is given up, and the next request drops what it left.
constexpr int READ_AWAY_LINES = 1000;

// The samples one visit of the panel reads out.
struct Visit {
  int16_t firstSample = 1;
  int16_t lastSample = 0;
};

// One data line of a card reply.
struct DataLine {
  int16_t block = 0;
  int16_t number = 0;
  char field[FIELD_SIZE] = {};
  double value = 0;
  char kind = 0;
  int16_t second = 0;
};

int16_t ReadLine(DataLine& line) {
  return ReadCardDataLine(&line.block, &line.number, line.field, &line.value, &line.kind, &line.second);
}

// The layout of the file: what each position of a sample is.
struct Layout {
  int16_t lines = 0;      // channel lines of the sample, also those read away
  int16_t positions = 0;
  char kinds[READOUT_POSITIONS] = {};
  int16_t numbers[READOUT_POSITIONS] = {};
  char fields[READOUT_POSITIONS][FIELD_SIZE] = {};
};

// Reads the rest of a reply up to its end line (second character 'E'),
// at most lines of it.  False when the link failed or the end did not come.
bool ReadAway(int lines) {
  for (int n = 0; n < lines; ++n) {
    DataLine line;
    if (ReadLine(line) != 0) return false;
    if (line.second == 'E') return true;
  }
  return false;
}

// The read-out file: once a write has failed, the file is cut back to its
// last line end (so no value cut short passes for a number) and nothing
// more is written; the failure is told when the read-out ends.  A file
// removed while it is written (deleted from another window) fails the same
// way, at its next line end or when it is closed: what it holds nobody can
// read.
class ReadoutFile {
 public:
  explicit ReadoutFile(const char* path)
      : handle_(FileOpen(path, FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_TEXT)) {}
  ~ReadoutFile() { Close(); }
  ReadoutFile(const ReadoutFile&) = delete;
  ReadoutFile& operator=(const ReadoutFile&) = delete;

  bool Open() const { return handle_ >= 0; }
  bool Failed() const { return failed_; }

  // Where the next byte goes.
  int32_t Position() const { return handle_ < 0 ? 0 : std::max(FileSeek(handle_, 0, FILE_SEEK_CURRENT), 0); }
  // The file ends at position (at most where it ends now) and nothing more
  // is written: a read-out that was stopped keeps its whole samples.
  void EndAt(int32_t position) {
    if (handle_ < 0 || failed_ || held_) return;
    held_ = true;
    if (position < Position()) FileTruncate(handle_, position);
  }

  template <typename... Args>
  void Write(const char* format, Args&&... args) {
    if (handle_ < 0 || failed_ || held_) return;
    if (FormatToFile(handle_, format, std::forward<Args>(args)...) < 0) {
      failed_ = true;
      FileTruncate(handle_, whole_);
    } else if (std::strchr(format, '\n') != nullptr) {
      // Every format that ends a line ends with it.
      whole_ = std::max(FileSeek(handle_, 0, FILE_SEEK_CURRENT), 0);
      if (FileLinked(handle_) == 0) failed_ = true;
    }
  }
  void Quoted(const char* text) {
    const std::string field = QuotesDoubled(text);
    Write("%c%s%c\n", 34, field.c_str(), 34);
  }
  void Close() {
    if (handle_ < 0) return;
    if (FileLinked(handle_) == 0) failed_ = true;
    if (FileClose(handle_) != 0) failed_ = true;
    handle_ = -1;
  }

 private:
  int16_t handle_ = -1;
  bool failed_ = false;
  bool held_ = false;  // ended by EndAt: nothing more is written
  int32_t whole_ = 0;  // the file's size up to its last line end
};

// The layout pass: the one-sample reply, one position per channel line.
bool ReadLayout(Layout& layout) {
  int extra = 0;
  for (;;) {
    DataLine line;
    if (ReadLine(line) != 0) return false;
    ++layout.lines;
    if (layout.positions < READOUT_POSITIONS) {
      const auto i = static_cast<size_t>(layout.positions++);
      layout.kinds[i] = line.kind;
      layout.numbers[i] = line.number;
      CopyString(layout.fields[i], 0, std::span<const char>(line.field), 0, FIELD_SIZE - 1);
    } else if (++extra > READ_AWAY_LINES) {
      return false;
    }
    if (line.second == 'E') return true;
  }
}

void WriteLayout(ReadoutFile& file, const Layout& layout) {
  for (int16_t i = 0; i < layout.positions; ++i)
    if (layout.kinds[i] != 'S') file.Write("%s<%d,", layout.numbers[i]);
  file.Write("%s<\n");
  for (int16_t i = 0; i < layout.positions; ++i) {
    if (layout.kinds[i] == 'S') continue;
    const std::string field = QuotesDoubled(layout.fields[i]);
    file.Write("%s<%c%s%c,", 34, field.c_str(), 34);
  }
  file.Write("%s<\n");
}

// The progress popup's indicator: the part of the samples begun, 0..100,
// set only when it changes.
class Progress {
 public:
  Progress(int16_t panel, int16_t firstSample, int16_t total)
      : panel_(panel), first_(firstSample), total_(std::max<int16_t>(total, 1)) {}
  void Block(int16_t block) {
    const double part = (static_cast<double>(block) - first_ + 1) / total_ * 100.0;
    Set(static_cast<int>(std::clamp(std::floor(part), 0.0, 100.0)));
  }
  void Done() { Set(100); }

 private:
  void Set(int percent) {
    if (percent == shown_) return;
    shown_ = percent;
    ControlSet(panel_, progresspanel::PERCENT, percent);
  }
  int16_t panel_;
  int16_t first_;
  int16_t total_;
  int shown_ = 0;  // the resource file shows 0
};

// The channel lines the data pass reads at most: those of the samples asked
// for, each with as many lines as channels were asked for or as the layout's
// sample had, and one sample more.  A recorder that streams on without its
// end line (and without block lines) is cut off there.
int64_t DataLinesAtMost(const Layout& layout, int16_t total, int16_t firstChannel, int16_t lastChannel) {
  const int64_t channels = std::max<int64_t>(int64_t{lastChannel} - firstChannel + 1, 1);
  const int64_t perSample = std::max<int64_t>(channels, layout.lines);
  return (int64_t{total} + 1) * perSample;
}

// How the data pass ended, and the samples the file holds whole.
struct DataPass {
  enum Result { Complete, Failed, Stopped } result = Failed;
  int16_t samples = 0;
};

// The data pass: one line of values per sample, at most total samples, until
// the line whose second character is 'E', whose value is written too, and at
// most lines channel lines (each with the sample's block line before it when
// there is one).  A reply that runs on past them (a block beyond the samples
// asked for, or past the lines) has nothing more written and is read away.
// Failed when a read failed or the end line did not come within them.
//
// The operator may stop it (toolkit::StopAsked, looked at before each
// line): nothing more is written, the file ends with its last whole sample
// (one whose channel lines all came), and the rest of the reply is read
// away as above, the indicator going on, so that the next request gets its
// own reply; Stopped however that ends.  At the toolkit's end nobody waits
// for the rest: it is not read.
DataPass ReadData(ReadoutFile& file, const Layout& layout, Progress& progress, int16_t firstSample, int16_t total,
                  int64_t lines, int16_t progressPanel) {
  int16_t current = firstSample;
  int16_t samples = 1;  // the samples begun in the reply
  int16_t i = 0;
  int64_t sampleLines = 0;                // the channel lines of the sample begun
  int32_t sampleStart = file.Position();  // where the file ends without the sample begun
  DataPass pass;
  auto ended = [&](DataPass::Result result) {
    if (pass.result != DataPass::Stopped) {
      pass.result = result;
      pass.samples = samples;
    }
    return pass;
  };
  for (int64_t n = 0; n < lines; ++n) {
    if (pass.result != DataPass::Stopped && toolkit::StopAsked()) {
      pass.result = DataPass::Stopped;
      const bool whole = sampleLines >= layout.lines;
      pass.samples = whole ? samples : static_cast<int16_t>(samples - 1);
      file.EndAt(whole ? file.Position() : sampleStart);
      if (ToolkitEnded()) return pass;
      ControlSet(progressPanel, progresspanel::STOP_LINE, READING_AWAY);
    }
    DataLine line;
    if (ReadLine(line) != 0) return ended(DataPass::Failed);
    if (line.block != current) {
      if (samples >= total) {
        // A sample past the last one asked for: not the file's.
        if (line.second != 'E') ReadAway(READ_AWAY_LINES);
        return ended(DataPass::Failed);
      }
      ++samples;
      sampleStart = file.Position();
      current = line.block;
      file.Write("%s<\n");
      progress.Block(line.block);
      i = 0;
      sampleLines = 0;
    }
    ++sampleLines;
    if (i < layout.positions && layout.kinds[i] != 'S') file.Write("%s<%f,", line.value);
    if (i < READOUT_POSITIONS) ++i;
    if (line.second == 'E') {
      progress.Done();
      return ended(DataPass::Complete);
    }
  }
  ReadAway(READ_AWAY_LINES);
  return ended(DataPass::Failed);
}

// The target file: a name chosen in the chooser, an existing one only when
// the operator agrees to replace it.  False when the operator gave up.
bool ChooseTarget(const char* cardName, std::span<char> path) {
  char pattern[CARD_NAME_SIZE + 8];
  FormatToString(pattern, "%s.PRN", LocalFileName(cardName).c_str());
  const int16_t chosen = PopupChooseFile("", pattern, "", 0, 0, 1, path);
  if (chosen == CHOOSE_EXISTING_FILE) {
    std::string question(path.size() + 32, '\0');
    FormatToString(std::span<char>(question), REPLACE_QUESTION,
                   static_cast<const char*>(path.data()));
    return PopupConfirm(question.c_str()) == 1;
  }
  return chosen == CHOOSE_NEW_NAME;
}

// What the operator is told of a read-out stopped part way.
void SayStopped(int16_t samples, int16_t total, const char* path) {
  toolkit::Note("Read-out stopped after " + std::to_string(samples) + " of " + std::to_string(total) +
                " samples: " + std::string(FileNameOf(path)) + " keeps them");
}

void ReadOut(const char* cardName, const Visit& visit, int16_t panel) {
  char path[PATH_SIZE] = {};
  if (!ChooseTarget(cardName, path)) return;
  // From here on the operator may stop it (Esc or Ctrl-C).
  toolkit::Stoppable stoppable;
  const auto total = static_cast<int16_t>(visit.lastSample - visit.firstSample + 1);

  int16_t firstChannel = 0, lastChannel = 0;
  ControlGet(panel, FIRST_CHANNEL, &firstChannel);
  ControlGet(panel, LAST_CHANNEL, &lastChannel);

  // The request takes the name to upper case in place: it gets a copy, so
  // the name stays as the directory lists it.
  char name[CARD_NAME_SIZE];
  CopyString(name, 0, std::span<const char>(cardName, CARD_NAME_SIZE), 0, CARD_NAME_SIZE - 1);
  int16_t number1 = 0, number2 = 0;
  char text[REPLY_TEXT_SIZE] = {}, line2[HEAD_LINE_SIZE] = {}, line3[HEAD_LINE_SIZE] = {};
  if (RequestCardFile(name, visit.firstSample, visit.firstSample, firstChannel, lastChannel, &number1,
                      &number2, text, line2, line3) != 0) {
    PopupLinkMessage(READ_ERROR);
    return;
  }

  ReadoutFile file(path);
  if (!file.Open()) {
    // The sample asked for is on its way: read it away, so the next request
    // does not start with its lines.
    ReadAway(READOUT_POSITIONS + READ_AWAY_LINES);
    PopupMessage(FILE_OPEN_ERROR);
    return;
  }
  file.Quoted(line2);
  file.Quoted(line3);
  file.Quoted(text);

  // A write that failed is said before a read that failed.
  Layout layout;
  if (!ReadLayout(layout)) {
    if (file.Failed()) {
      PopupMessage(WRITE_ERROR);
    } else {
      PopupLinkMessage(READ_ERROR);
    }
    return;
  }
  WriteLayout(file, layout);
  if (file.Failed()) {
    PopupMessage(WRITE_ERROR);
    return;
  }

  toolkit::ScopedPanel progressPanel = toolkit::OpenOrSay(RESOURCE_FILE, progresspanel::PANEL, RESOURCE_READ_ERROR);
  if (!progressPanel) return;
  // Stopped before the samples are asked for: the file has its head.
  if (toolkit::StopAsked()) {
    file.Close();
    if (file.Failed()) {
      PopupMessage(WRITE_ERROR);
    } else {
      SayStopped(0, total, path);
    }
    return;
  }
  if (RequestCardFile(name, visit.firstSample, visit.lastSample, firstChannel, lastChannel, &number1, &number2,
                      text, line2, line3) != 0) {
    PopupLinkMessage(REQUEST_ERROR);
    return;
  }
  progressPanel.Popup();
  Progress progress(progressPanel.Handle(), visit.firstSample, total);
  const DataPass pass = ReadData(file, layout, progress, visit.firstSample, total,
                                 DataLinesAtMost(layout, total, firstChannel, lastChannel), progressPanel.Handle());
  progressPanel.Close();
  file.Close();
  if (file.Failed()) {
    PopupMessage(WRITE_ERROR);
  } else if (pass.result == DataPass::Stopped) {
    SayStopped(pass.samples, total, path);
  } else if (pass.result == DataPass::Failed) {
    PopupLinkMessage(DATA_ERROR);
  } else {
    char done[PATH_SIZE + 64];
    // The samples that came: a reply that ends early holds fewer than asked for.
    FormatToString(done, "Read out %d %s to %s", pass.samples, pass.samples == 1 ? "sample" : "samples",
                   static_cast<const char*>(path));
    toolkit::Note(done);
  }
}

}  // namespace
}  // namespace memory

void CardReadout() {
  using namespace memory;
  CardPanel card(PANEL, FILES, TITLE);
  if (!card) return;

  Visit visit;
  const toolkit::Binding bindings[] = {
      toolkit::Bind(FIRST_SAMPLE, visit.firstSample)
          .Check([](double first) { return first >= 1; }, FIRST_BELOW_ONE)
          .Check([&](double first) { return first <= visit.lastSample; }, FIRST_ABOVE_LAST),
      toolkit::Bind(LAST_SAMPLE, visit.lastSample)
          .Check([&](double last) { return last >= visit.firstSample; }, LAST_BELOW_FIRST)
          .Check([&](double last) { return last <= card.Samples(); },
                 [&] {
                   char text[64];
                   FormatToString(text, "There are only %d samples in this file", card.Samples());
                   return std::string(text);
                 }),
  };
  const toolkit::Form form{card.Handle(), bindings};
  visit.lastSample = card.Samples();
  toolkit::Fill(form, LAST_SAMPLE);

  const toolkit::Rule rules[] = {
      toolkit::Take(FIRST_SAMPLE),
      toolkit::Take(LAST_SAMPLE),
      toolkit::On(READ_OUT,
                  [&](const toolkit::Form& f) {
                    // Another file may have made the last sample smaller
                    // than the first.
                    if (visit.firstSample > visit.lastSample) return toolkit::Refused(f, FIRST_SAMPLE, FIRST_ABOVE_LAST);
                    ReadOut(card.Name(), visit, f.panel);
                    return toolkit::Handled();
                  }),
      toolkit::On(CLOSE, toolkit::Leave()),
  };
  // A new file selected: its samples are the last sample; the first sample
  // stays.  Looked at on every turn, before the turn's event, so a key typed
  // ahead (the list moved, then Read out) acts on the file the list shows.
  auto followSelection = [&] {
    if (!card.SelectionChanged()) return;
    visit.lastSample = card.Samples();
    toolkit::Fill(form, LAST_SAMPLE);
  };
  toolkit::RunScreen({.poll = true, .bindings = bindings, .rules = rules, .afterWait = followSelection}, card.Handle());
}
