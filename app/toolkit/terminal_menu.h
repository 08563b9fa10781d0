// The menu bar on the terminal: its titles on the top line and the open menu
// below its title.
//
// Contract
// - MenuBarView keeps which menu is open and which item is selected; the bar
//   itself (menus, items, dimming) is the toolkit model's.
// - Opening a menu selects its first usable item; Up/Down skip dimmed
//   items; Left/Right go to the neighbouring menu; Enter or an item's marked
//   letter chooses; Alt with a menu's marked letter opens that menu; Esc or
//   F10 closes.  A menu without items is chosen as a whole (its own number).
// - A choice closes the bar and leaves its number for TakeChosen; a choice of
//   a dimmed menu (or one whose items are all dimmed) is refused with a bell
//   (TakeBell) and leaves the menu open.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/toolkit/backend.h"
#include "app/toolkit/terminal_keys.h"
#include "app/toolkit/terminal_layout.h"

namespace terminal {

class MenuBarView {
 public:
  explicit MenuBarView(const toolkit::Model& model) : model_(model) {}

  bool IsOpen() const { return open_; }
  void Close() {
    open_ = false;
    menu_ = 0;
    item_ = -1;
  }
  void Open(int menu);
  // A key while a menu is open.
  void Key(const terminal::Key& key);
  // A click on the screen cell (row, col): true when the bar took it (the
  // open menu's items, the titles, or any click that closes the open menu).
  // beforeOpen runs before a click opens a menu and may stop it (a field
  // being left is refused).
  template <class Leave>
  bool Click(int row, int col, int screenCols, bool barUsable, Leave beforeOpen);

  std::optional<int16_t> TakeChosen() {
    auto c = chosen_;
    chosen_.reset();
    return c;
  }
  bool TakeBell() {
    bool b = bell_;
    bell_ = false;
    return b;
  }

  // The bar's line and, when a menu is open, its drop-down.
  void Render(std::vector<Layer>& layers, int screenCols) const;

 private:
  void Step(int step);
  void Choose();
  bool ItemUsable(int menu, int item) const;
  std::vector<Rect> TitlePlaces() const;
  Rect DropPlace(int screenCols) const;

  const toolkit::Model& model_;
  bool open_ = false;
  int menu_ = 0;
  int item_ = -1;
  std::optional<int16_t> chosen_;
  bool bell_ = false;
};

template <class Leave>
bool MenuBarView::Click(int r, int c, int screenCols, bool barUsable, Leave beforeOpen) {
  if (open_) {
    const Rect drop = DropPlace(screenCols);
    if (drop.Contains(r, c)) {
      const int item = r - drop.row - 1;
      if (ItemUsable(menu_, item)) {
        item_ = item;
        Choose();
      }
      return true;
    }
  }
  if (model_.menuBar && r == 0 && barUsable) {
    const auto titles = TitlePlaces();
    for (size_t i = 0; i < titles.size(); ++i)
      if (titles[i].Contains(r, c)) {
        if (open_ && menu_ == static_cast<int>(i)) {
          Close();
          return true;
        }
        if (!beforeOpen()) return true;
        Open(static_cast<int>(i));
        if (model_.menuBar->menus[i].items.empty()) Choose();
        return true;
      }
  }
  if (open_) {
    Close();
    return true;
  }
  return false;
}

}  // namespace terminal
