// A setting file of any bytes, read for editing and sent to the recorder.
//
// Input: [flags][file].  Flags bit 0: the partial option (SP lines are sent
// only with it); bit 1: the recorder refuses every line it gets.  The file
// is read in text mode (CR LF as LF, byte 26 ends it), a line up to its LF,
// blanks at its start and CRs at its end no part of it, blank lines
// skipped, up to the first line that begins with "EN".
//
// What must hold:
// - Editing takes into the model exactly the file's lines of at most 199
//   characters without a control character: the model after it is the one
//   those lines give, parsed in order into a model of the target's own.
// - Sending sends exactly those lines (without the SP lines when the
//   partial option is off), each once, in order, with CR LF after it; no
//   line over 199 characters or with a control character reaches the
//   recorder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/toolkit/scripted.h"
#include "fuzz/fuzz_support.h"
#include "link/comm_config.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "settings/model.h"
#include "settings/parser.h"
#include "settings/setting_file.h"
#include "tests/support/fake_line.h"
#include "tests/support/fresh_settings.h"

namespace {

namespace fakeline = qmtest::fakeline;

bool HasControl(std::string_view line) {
  for (char c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// The lines a reader of the file takes, in order, up to "EN": each as the
// reader has it (blanks at its start skipped, CRs at its end kept, for its
// length) and as its text (without those CRs).
struct FileLine {
  std::string bytes;
  std::string text;
};

bool White(char c) { return c == ' ' || (c >= 9 && c <= 13); }

std::vector<FileLine> Lines(std::string_view file) {
  file = file.substr(0, file.find('\x1a'));  // byte 26 ends a text file
  std::string text;
  for (size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
    text += file[i];
  }
  std::vector<FileLine> lines;
  for (std::string_view part : fakeline::Split(text, "\n")) {
    while (!part.empty() && White(part.front())) part.remove_prefix(1);
    FileLine l{std::string(part), std::string(part)};
    while (!l.text.empty() && l.text.back() == '\r') l.text.pop_back();
    if (l.text.empty()) continue;
    if (l.text.substr(0, 2) == "EN") break;
    lines.push_back(std::move(l));
  }
  return lines;
}

// The lines a setting may come from: at most 199 characters, no control
// character (a NUL is one).
bool Usable(const FileLine& l) {
  return l.bytes.size() <= static_cast<size_t>(SETTING_LINE_LENGTH) && !HasControl(l.text);
}

// The bytes of a model's seven blocks, its record and its partial option.
std::string Snapshot(const SettingsModel& m) {
  std::string bytes;
  auto add = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
  const RecorderSettings& b = *m.blocks;
  add(b.computationChannels, sizeof *b.computationChannels);
  add(b.channelRanges, sizeof *b.channelRanges);
  add(b.channelOptions, sizeof *b.channelOptions);
  add(b.messageTexts, sizeof *b.messageTexts);
  add(b.headerTexts, sizeof *b.headerTexts);
  add(b.userTablePoints, sizeof *b.userTablePoints);
  add(b.userTables, sizeof *b.userTables);
  add(m.general, sizeof *m.general);
  add(m.partialOption, sizeof *m.partialOption);
  return bytes;
}

void Restore(const SettingsModel& m, const std::string& bytes) {
  size_t at = 0;
  auto take = [&](void* p, size_t n) {
    std::memcpy(p, bytes.data() + at, n);
    at += n;
  };
  const RecorderSettings& b = *m.blocks;
  take(b.computationChannels, sizeof *b.computationChannels);
  take(b.channelRanges, sizeof *b.channelRanges);
  take(b.channelOptions, sizeof *b.channelOptions);
  take(b.messageTexts, sizeof *b.messageTexts);
  take(b.headerTexts, sizeof *b.headerTexts);
  take(b.userTablePoints, sizeof *b.userTablePoints);
  take(b.userTables, sizeof *b.userTables);
  take(m.general, sizeof *m.general);
  take(m.partialOption, sizeof *m.partialOption);
}

std::string path;
bool refuseAll = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fakeline::Use();
    path = fuzzsupport::OwnDirectory() + "/SET.RNG";
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  const std::vector<FileLine> lines = Lines(file);

  // Editing: the model the file's usable lines give.
  if (qmtest::FreshSettingsModel() != 0) std::abort();
  commConfig.partialOption = flags & 1;
  const SettingsModel program = ProgramSettings();
  const std::string before = Snapshot(program);
  toolkit::RunScript("choose " + path + "\n", [] { return static_cast<int>(EditSettingFile()); });
  static settings::ModelStorage storage;  // the target's own model, used afresh each time
  if (!storage.Ok()) std::abort();
  Restore(storage.Model(), before);
  storage.Model().general->channelCount = 1;
  for (const FileLine& l : lines) {
    if (Usable(l)) ParseSettingLine(storage.Model(), l.text.c_str(), 1);
  }
  FUZZ_CHECK(Snapshot(program) == Snapshot(storage.Model()));

  // Sending: those lines, each once, in order.
  fakeline::Reset();
  refuseAll = (flags & 2) != 0;
  fakeline::line.refuse = [](std::string_view) { return refuseAll; };
  toolkit::RunScript("choose " + path + "\nevent 0\n", [] {
    if (RecorderConnect() != 0) std::abort();
    SendSettingFile();
    LinkClose();
    return 0;
  });
  std::vector<std::string> sent;
  for (const fakeline::Event& e : fakeline::line.events) {
    if (e.write && e.text != ";\x1bS") sent.push_back(e.text);
  }
  std::vector<std::string> expected;
  for (const FileLine& l : lines) {
    if (!Usable(l) || (l.text.substr(0, 2) == "SP" && commConfig.partialOption == 0)) continue;
    expected.push_back(l.text + "\r\n");
  }
  FUZZ_CHECK(sent == expected);
  return 0;
}
