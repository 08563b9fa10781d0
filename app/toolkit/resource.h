// The resource file VUVOR.UIR: its loader and the lookup of the file.
//
// Contract
// - ParseResource checks the whole text and either fills a Resource with every
//   panel and menu bar or reports the first fault with its line number (1 for
//   the first line) and what was expected there.  Nothing of a faulty file is
//   used.
// - FindResourceFile looks for a bare file name in the current directory, then
//   in the directory of the running executable, then in the data directory
//   of the prefix the executable is installed in (QM_DATA_FROM_PROGRAM from
//   its directory, "../share/qm"), then in the configured data directory
//   (QM_DATA_DIR); a name with a '/' is taken as it stands.
// - Every panel must fit an 80x24 screen above its key-hint line (the
//   bottom row), so at most PANEL_MAX_COLUMNS x PANEL_MAX_ROWS (80x23) with
//   its border, and every control must fit inside its panel's border.  A
//   menu of a bar holds at most MENU_MAX_ITEMS items, so its drop-down stays
//   above the key-hint line too.
// The format is described at the top of resources/VUVOR.UIR and in README.md.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/toolkit/backend.h"

namespace toolkit {

// The smallest screen the program is made for, the bottom row of it the
// key-hint line.
constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 24;
constexpr int HINT_LINE_ROWS = 1;
constexpr int PANEL_MAX_COLUMNS = SCREEN_COLUMNS;
constexpr int PANEL_MAX_ROWS = SCREEN_ROWS - HINT_LINE_ROWS;
// Below the bar's own line, with the drop-down's frame.
constexpr int MENU_MAX_ITEMS = SCREEN_ROWS - HINT_LINE_ROWS - 1 - 2;

struct Resource {
  std::vector<PanelTemplate> panels;
  std::vector<MenuBar> menuBars;
  const PanelTemplate* FindPanel(int16_t number) const;
  const MenuBar* FindMenuBar(int16_t number) const;
};

struct ResourceError {
  int line = 0;          // 0: the file itself (missing, unreadable)
  std::string message;   // what was wrong or expected
};

bool ParseResource(std::string_view text, Resource& resource, ResourceError& error);

// The path of the resource file to use, or "" when none of the places has it.
std::string FindResourceFile(const std::string& fileName);

// FindResourceFile, read, ParseResource: the file's panels and menu bars, or
// nullptr with error saying why (its message starts with the path when the
// file was found).  The parse of the file read last is kept and given again
// while the file found is the same path with the same size, time and bytes,
// so an edited file is always parsed afresh.  Single-threaded, as the
// toolkit is.
std::shared_ptr<const Resource> LoadResourceFile(const std::string& fileName, ResourceError& error);

// The columns a control takes on its row (label, gap and value field) and its
// rows, as the loader checks them against the panel.
int ControlFootprintWidth(const Control& control);
int ControlFootprintHeight(const Control& control);

// The number of screen cells a UTF-8 text takes (one per code point).
int TextCells(std::string_view text);

}  // namespace toolkit
