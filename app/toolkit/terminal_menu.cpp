// The menu bar: keys, choosing and drawing.
#include "app/toolkit/terminal_menu.h"

#include <algorithm>

namespace terminal {

// Keeps the state of an open menu and turns keys and clicks into a chosen number or a bell.
// Opening or stepping settles the menu and item indexes, and choosing reads them, so they must be
// set before a choice is made. The outcome waits in chosen_ or bell_ until the owner takes it,
// which it has to do after passing on a key or click. Drawing and clicking share the same title
// and drop-down places, so both must change together. An item index of -1 means that no item is
// selected, and for a menu without items it stands for the menu itself.
bool MenuBarView::ItemUsable(int menu, int item) const {
  if (!model_.menuBar || menu < 0 || menu >= static_cast<int>(model_.menuBar->menus.size())) return false;
  const toolkit::Menu& m = model_.menuBar->menus[static_cast<size_t>(menu)];
  if (!m.enabled) return false;
  if (item < 0) return m.items.empty() && model_.MenuNumberUsable(m.number);
  if (item >= static_cast<int>(m.items.size())) return false;
  return m.items[static_cast<size_t>(item)].enabled;
}

void MenuBarView::Open(int menu) {
  if (!model_.menuBar || model_.menuBar->menus.empty()) return;
  const int n = static_cast<int>(model_.menuBar->menus.size());
  open_ = true;
  menu_ = std::clamp(menu, 0, n - 1);
  // From -1 a step forward starts at item 0, so the first usable item gets selected. In a dimmed
  // menu no item is usable and the index stays -1, yet the menu is shown open.
  item_ = -1;
  Step(+1);
}

// Needs menu_ to be a valid index into the bar; Open clamps it and Key checks it before the call.
void MenuBarView::Step(int step) {
  const toolkit::Menu& m = model_.menuBar->menus[static_cast<size_t>(menu_)];
  const int n = static_cast<int>(m.items.size());
  if (n == 0) {
    item_ = -1;
    return;
  }
  int item = item_;
  for (int tries = 0; tries < n; ++tries) {
    // Adding n after the remainder keeps the index from going negative: with 3 items, a step back
    // from 0 gives (-1 % 3 + 3) % 3 = 2. At most n tries are made, so the walk ends even when
    // nothing is usable, and it may come back to the item it started from.
    item = item < 0 ? (step > 0 ? 0 : n - 1) : ((item + step) % n + n) % n;
    if (ItemUsable(menu_, item)) {
      item_ = item;
      return;
    }
  }
  item_ = -1;  // every item dimmed
}

void MenuBarView::Choose() {
  if (!model_.menuBar) return;
  const toolkit::Menu& m = model_.menuBar->menus[static_cast<size_t>(menu_)];
  // -1 stands for no choice, so an item or menu whose own number is negative is refused as well.
  int16_t number = -1;
  if (m.items.empty()) {
    if (ItemUsable(menu_, -1)) number = m.number;
  } else if (ItemUsable(menu_, item_)) {
    number = m.items[static_cast<size_t>(item_)].number;
  }
  if (number < 0) {  // a dimmed menu, or every item of it dimmed
    bell_ = true;
    return;
  }
  // Close resets menu_ and item_, so the number has to be read before this.
  Close();
  chosen_ = number;
}

void MenuBarView::Key(const terminal::Key& key) {
  if (!model_.menuBar) {
    Close();
    return;
  }
  const int n = static_cast<int>(model_.menuBar->menus.size());
  // menu_ is an index into a bar that belongs to the model; if the bar now has fewer menus,
  // closing avoids reading past its end.
  if (n == 0 || menu_ >= n) {
    Close();
    return;
  }
  switch (key.code) {
    // Adding n before taking the remainder makes the first menu wrap to the last: with 3 menus, (0
    // + 3 - 1) % 3 = 2.
    case KeyCode::Left: Open((menu_ + n - 1) % n); break;
    case KeyCode::Right: Open((menu_ + 1) % n); break;
    case KeyCode::Up: Step(-1); break;
    case KeyCode::Down: Step(+1); break;
    case KeyCode::Enter: Choose(); break;
    case KeyCode::Escape: case KeyCode::F10: Close(); break;
    case KeyCode::Char: {
      // A marked letter picks a menu item, or with Alt a menu.
      const char32_t letter = Lower(key.ch);
      if (key.alt) {
        for (int i = 0; i < n; ++i)
          if (Lower(ParseLabel(model_.menuBar->menus[static_cast<size_t>(i)].label).hotkey) == letter) Open(i);
        break;
      }
      const auto& items = model_.menuBar->menus[static_cast<size_t>(menu_)].items;
      // A dimmed item is passed over, so a later usable item with the same letter can still be
      // picked. A letter that matches nothing does nothing and rings no bell.
      for (size_t i = 0; i < items.size(); ++i)
        if (Lower(ParseLabel(items[i].label).hotkey) == letter && ItemUsable(menu_, static_cast<int>(i))) {
          // Choose reads item_, so the item is selected first.
          item_ = static_cast<int>(i);
          Choose();
          break;
        }
      break;
    }
    default: break;
  }
}

// The places are in menu order, so an index into them is also an index into the bar's menus.
std::vector<Rect> MenuBarView::TitlePlaces() const {
  std::vector<Rect> places;
  if (!model_.menuBar) return places;
  int col = 1;
  for (const auto& menu : model_.menuBar->menus) {
    // One blank on each side of the text, and one free cell between titles: a first title "File"
    // takes columns 1 to 6 and the next starts at 8.
    const int width = Cells(ParseLabel(menu.label).text) + 2;
    places.push_back(Rect{0, col, 1, width});
    col += width + 1;
  }
  return places;
}

Rect MenuBarView::DropPlace(int screenCols) const {
  if (!model_.menuBar || !open_) return Rect{};
  const auto& menu = model_.menuBar->menus[static_cast<size_t>(menu_)];
  // A menu without items has no box; the empty rectangle contains no cell, so no click can hit it
  // and Render draws nothing for it.
  if (menu.items.empty()) return Rect{};
  int width = 8;
  // Four extra cells hold the frame and one blank on each side of the text.
  for (const auto& item : menu.items) width = std::max(width, Cells(ParseLabel(item.label).text) + 4);
  const auto titles = TitlePlaces();
  Rect r{1, titles[static_cast<size_t>(menu_)].col, static_cast<int>(menu.items.size()) + 2, width};
  // A box that would pass the right edge moves left: 20 cells wide at column 70 of 80 starts at 60
  // instead.
  if (r.col + r.width > screenCols) r.col = std::max(0, screenCols - r.width);
  return r;
}

void MenuBarView::Render(std::vector<Layer>& layers, int cols) const {
  if (!model_.menuBar) return;
  Layer bar;
  bar.id = LAYER_MENUBAR;
  bar.place = Rect{0, 0, 1, cols};
  bar.cells.Resize(1, cols);
  bar.cells.Fill(0, 0, 1, cols, Style{Colour::MenuBar, ATTR_REVERSE});
  const auto titles = TitlePlaces();
  for (size_t i = 0; i < titles.size(); ++i) {
    const auto& menu = model_.menuBar->menus[i];
    const LabelText label = ParseLabel(menu.label);
    const bool selected = open_ && menu_ == static_cast<int>(i);
    // Dimming comes before selection, so an open dimmed menu still looks dimmed.
    const Style style = !menu.enabled ? Style{Colour::Dim, ATTR_DIM | ATTR_REVERSE}
                        : selected    ? Style{Colour::MenuSelected, ATTR_BOLD}
                                      : Style{Colour::MenuBar, ATTR_REVERSE};
    bar.cells.Fill(0, titles[i].col, 1, titles[i].width, style);
    bar.cells.PutText(0, titles[i].col + 1, label.text, style);
    if (label.hotkeyCell >= 0 && menu.enabled)
      bar.cells.Put(0, titles[i].col + 1 + label.hotkeyCell, label.text[static_cast<size_t>(label.hotkeyCell)],
                    Style{style.colour, static_cast<uint8_t>(style.attr | ATTR_UNDERLINE | ATTR_MARK)});
  }
  layers.push_back(std::move(bar));
  const Rect drop = DropPlace(cols);
  if (!open_ || drop.height <= 0) return;
  Layer menu;
  menu.id = LAYER_MENU;
  menu.place = drop;
  menu.cells.Resize(drop.height, drop.width);
  const Style body{Colour::MenuBar, ATTR_REVERSE};
  menu.cells.Fill(0, 0, drop.height, drop.width, body);
  menu.cells.Frame(0, 0, drop.height, drop.width, body);
  const auto& items = model_.menuBar->menus[static_cast<size_t>(menu_)].items;
  for (size_t i = 0; i < items.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const bool usable = ItemUsable(menu_, static_cast<int>(i));
    const bool selected = static_cast<int>(i) == item_;
    const Style style = !usable ? Style{Colour::Dim, ATTR_DIM | ATTR_REVERSE}
                        : selected ? Style{Colour::MenuSelected, ATTR_BOLD}
                                   : body;
    const LabelText label = ParseLabel(items[i].label);
    // The fill leaves the first and last column alone, which keeps the frame drawn before it.
    menu.cells.Fill(row, 1, 1, drop.width - 2, style);
    menu.cells.PutText(row, 2, label.text, style, drop.width - 4);
    if (label.hotkeyCell >= 0 && usable)
      menu.cells.Put(row, 2 + label.hotkeyCell, label.text[static_cast<size_t>(label.hotkeyCell)],
                     Style{style.colour, static_cast<uint8_t>(style.attr | ATTR_UNDERLINE | ATTR_MARK)});
  }
  layers.push_back(std::move(menu));
}

}  // namespace terminal
