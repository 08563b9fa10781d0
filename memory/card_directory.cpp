#include "memory/card_directory.h"

#include <new>
#include <string>

#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "fmt/format_engine.h"
#include "link/link_cause.h"
#include "link/recorder_commands.h"
#include "memory/recorder_text.h"

CardDirectory cardDirectory;

namespace memory {
namespace {

bool failMemory = false;

// Directory lines: at most 128 characters each.
constexpr size_t DIRECTORY_TEXT_SIZE = 129;

// The lines before END that a directory may have: the title, the entries
// kept and as many again read away.  A reply that runs on past them (file
// lines or title lines) is a reply that does not end.
constexpr int16_t DIRECTORY_LINES = 1 + 2 * CARD_DIRECTORY_ENTRIES;

// Room for all 100 entries is taken before the recorder is asked, so a shortage shows up while no
// reply is under way.
bool ReserveEntries() {
  if (failMemory) return false;
  try {
    cardDirectory.entries.reserve(static_cast<size_t>(CARD_DIRECTORY_ENTRIES));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void FailDirectoryMemoryForTest(bool fail) { failMemory = fail; }

CardPanel::CardPanel(int16_t panelNumber, int16_t listControl, int16_t titleControl)
    : panel_(toolkit::OpenOrSay(RESOURCE_FILE, panelNumber, RESOURCE_READ_ERROR)), list_(listControl) {
  if (!panel_) return;
  const int16_t panel = panel_.Handle();
  panel_.Show();
  int16_t count = 0;
  {
    // The operator may stop a long directory (Esc or Ctrl-C).
    toolkit::Stoppable stoppable;
    count = BuildCardDirectory();
  }
  if (cardDirectory.stopped && count >= 0) {
    if (count == 0) {
      toolkit::Note("Directory stopped: no files listed");
      FreeCardDirectory();
      return;
    }
    toolkit::Note("Directory stopped: " + std::to_string(count) + (count == 1 ? " file" : " files") +
                  " listed, the card may hold more");
  }
  if (count <= 0) {
    if (count == -2) PopupLinkMessage(COMMUNICATING_ERROR);
    if (count == -1) PopupMessage("Insufficient memory to read IC card directory");
    if (count == 0) PopupMessage("No data present on the IC Card");
    FreeCardDirectory();
    return;
  }
  int16_t position = 0;
  for (const CardDirectoryEntry& entry : cardDirectory.entries)
    ListAppend(panel, listControl, position++, ShownText(entry.name).c_str());
  ListRefresh(panel, listControl);
  ControlSet(panel, listControl, 0);
  ControlSet(panel, titleControl, ShownText(cardDirectory.title).c_str());
  listed_ = true;
  SelectionChanged();
  if (cardDirectory.unlisted > 0) {
    char text[64];
    FormatToString(text, "Only the first %d files of the IC Card are listed", CARD_DIRECTORY_ENTRIES);
    PopupMessage(text);
  }
}

bool CardPanel::SelectionChanged() {
  return DirectorySelectionChanged(panel_.Handle(), list_, name_, &samples_, &lastIndex_) == 1;
}

}  // namespace memory

int16_t BuildCardDirectory() {
  FreeCardDirectory();
  if (!memory::ReserveEntries()) {
    FreeCardDirectory();
    return -1;
  }
  if (RequestCardDirectory() != 0) {
    FreeCardDirectory();
    return -2;
  }
  int16_t lines = 0;
  for (;;) {
    // Stopped by the operator: the files listed so far are kept and the
    // rest of the reply is read away, so the next request gets its own.
    // At the toolkit's end nobody waits for the rest.
    if (!cardDirectory.stopped && toolkit::StopAsked()) {
      cardDirectory.stopped = true;
      if (ToolkitEnded()) return static_cast<int16_t>(cardDirectory.entries.size());
    }
    int16_t kind = -1, number1 = 0, number2 = 0;
    char name[memory::DIRECTORY_TEXT_SIZE] = {};
    char text1[memory::DIRECTORY_TEXT_SIZE] = {};
    char text2[memory::DIRECTORY_TEXT_SIZE] = {};
    if (ReadCardDirectoryLine(&kind, name, text1, &number1, &number2, text2) != 0) {
      FreeCardDirectory();
      return -2;
    }
    if (kind != 2 && ++lines > memory::DIRECTORY_LINES) {
      FreeCardDirectory();
      return -2;
    }
    const std::span<const char> read(name, sizeof name);
    if (cardDirectory.stopped && kind != 2) continue;
    if (kind == 0) {
      CopyString(cardDirectory.title, 0, read, 0, CARD_TITLE_SIZE - 1);
    } else if (kind == 1) {
      if (cardDirectory.entries.size() < static_cast<size_t>(CARD_DIRECTORY_ENTRIES)) {
        CardDirectoryEntry entry;
        CopyString(entry.name, 0, read, 0, CARD_NAME_SIZE - 1);
        entry.samples = number1;
        cardDirectory.entries.push_back(entry);  // within the reserved room
      } else {
        ++cardDirectory.unlisted;
      }
    } else if (kind == 2) {
      return static_cast<int16_t>(cardDirectory.entries.size());
    }
  }
}

void FreeCardDirectory() {
  cardDirectory.title[0] = '\0';
  cardDirectory.unlisted = 0;
  cardDirectory.stopped = false;
  cardDirectory.entries.clear();
  cardDirectory.entries.shrink_to_fit();
}

int16_t DirectorySelectionChanged(int16_t panel, int16_t listControl, std::span<char> name,
                                  int16_t* sampleCount, int16_t* lastIndex) {
  int16_t index = -1;
  if (ListSelected(panel, listControl, &index) != 0) return 0;
  if (index == *lastIndex) return 0;
  // *lastIndex is left alone here, so the next selection is still compared with the last one
  // taken.
  if (index < 0 || static_cast<size_t>(index) >= cardDirectory.entries.size()) return 0;
  *lastIndex = index;
  const CardDirectoryEntry& entry = cardDirectory.entries[static_cast<size_t>(index)];
  CopyString(name, 0, std::span<const char>(entry.name), 0, CARD_NAME_SIZE - 1);
  *sampleCount = entry.samples;
  return 1;
}
