// The comparison of settings with the recorder on panel 41, and the
// settings menu's choice that compares a setting file.
#include "settings/compare_panel.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "fmt/format_engine.h"
#include "settings/compare.h"
#include "settings/download.h"
#include "settings/model.h"
#include "settings/panels.h"
#include "settings/setting_file.h"
#include "settings/setting_lines.h"

namespace settings {

namespace {

using namespace comparepanel;

constexpr const char* SENT_SUBJECT = "The settings sent";
constexpr size_t INDENT = 4;  // of the lines a long one goes on in

bool NamesAnItem(std::span<const std::string> lines) {
  for (const std::string& line : lines) {
    ItemPlace place;
    if (!SettingLineItems(line.c_str(), place).empty()) return true;
  }
  return false;
}

// The list lines of one text: as it stands when it fits, else cut at the
// last blank that lets a piece fit (or at the width when there is none),
// the pieces after the first indented.
std::vector<std::string> ListLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (rest.size() > LIST_WIDTH) {
    size_t cut = rest.rfind(' ', LIST_WIDTH);
    if (cut == std::string::npos || cut <= INDENT) cut = LIST_WIDTH;
    lines.push_back(rest.substr(0, cut));
    const size_t from = rest.find_first_not_of(' ', cut);
    rest = std::string(INDENT, ' ') + (from == std::string::npos ? "" : rest.substr(from));
  }
  lines.push_back(rest);
  return lines;
}

// The heading: what was compared and how many items differ.  A name too
// long for the line keeps its end behind "...", so the counts always show.
std::string Heading(const SettingComparison& c, const char* subject) {
  const int total = static_cast<int>(c.compared);
  const int differing = static_cast<int>(c.differences.size());
  char counts[LIST_WIDTH] = {};
  if (differing == 0)
    FormatToString(counts, ": all %d items as the recorder holds them", total);
  else
    FormatToString(counts, ": %d of %d items %s from the recorder", differing, total,
                   differing == 1 ? "differs" : "differ");
  std::string name = subject != nullptr ? subject : SENT_SUBJECT;
  const size_t room = LIST_WIDTH - std::strlen(counts);
  if (name.size() > room) {
    size_t from = name.size() - (room - 3);
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;  // a whole character
    name = "..." + name.substr(from);
  }
  return name + counts;
}

void Fill(int16_t panel, const SettingComparison& c, const char* subject) {
  const int differing = static_cast<int>(c.differences.size());
  ControlSet(panel, HEADING, Heading(c, subject).c_str());

  std::vector<std::string> texts;
  if (differing == 0) {
    char all[LIST_WIDTH + 64] = {};
    if (subject != nullptr)
      FormatToString(all, "The recorder holds every item of %s", subject);
    else
      FormatToString(all, "%s", "The recorder holds every item sent");
    texts.emplace_back(all);
  }
  for (const SettingDifference& d : c.differences) texts.push_back(DifferenceText(d, subject != nullptr ? "file" : "sent"));
  for (const std::string& text : texts)
    for (const std::string& line : ListLines(text)) ListAppend(panel, LIST, -1, line.c_str());
  ListRefresh(panel, LIST);
}

bool Show(const SettingComparison& c, const char* subject) {
  const toolkit::Rule rules[] = {toolkit::On(CLOSE, toolkit::Leave())};
  return toolkit::RunScreen({.panel = PANEL,
                             .popup = true,
                             .rules = rules,
                             .opened = [&](const toolkit::Form& form) { Fill(form.panel, c, subject); }}) >= 0;
}

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace

bool CompareWithRecorder(std::span<const std::string> lines, const char* subject) {
  if (!NamesAnItem(lines)) {
    char text[SETTING_PATH_SIZE + 64] = {};
    FormatToString(text, "%s holds no settings to compare", subject != nullptr ? subject : SENT_SUBJECT);
    PopupMessage(text);
    return true;
  }
  ModelStorage recorder, expected;
  if (!recorder.Ok() || !expected.Ok()) {
    PopupMessage("Not enough memory to compare the settings");
    return false;
  }
  std::vector<std::string> listed;
  if (DownloadSettings(recorder.Model(), listed) != 0) return false;
  ModelAfterLines(recorder.Model(), lines, expected.Model());
  return Show(CompareSettings(expected.Model(), lines, recorder.Model(), listed), subject);
}

void CompareSettingFile() {
  char path[SETTING_PATH_SIZE] = {};
  const int16_t handle = ChooseSettingFileToRead("Select Setting file to compare with Recorder", path);
  if (handle < 0) return;
  std::vector<std::string> lines;
  ReadSettingFileLines(handle, path, [&lines](const char* line) { lines.emplace_back(line); });
  FileClose(handle);
  CompareWithRecorder(lines, BaseName(path));
}

}  // namespace settings
