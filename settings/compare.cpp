// Comparing the items of a set of setting lines between two models.
#include "settings/compare.h"

#include <set>
#include <tuple>

#include "fmt/format_engine.h"
#include "settings/parser.h"
#include "settings/setting_lines.h"

namespace settings {

namespace {

// An item at its place: the table's row item and the place's two numbers.
using ItemKey = std::tuple<const SettingItem*, int16_t, int16_t>;

// Keeps the item by address, so the table row it points to must outlive the list.
struct PlacedItem {
  const SettingItem* item;
  ItemPlace place;
};

// The items the lines store, each once, in the order first named.
std::vector<PlacedItem> ItemsOf(std::span<const std::string> lines, std::set<ItemKey>& seen) {
  std::vector<PlacedItem> items;
  for (const std::string& line : lines) {
    ItemPlace place;
    // The call fills place before the first pass of the loop, so the body can rely on it.
    for (const SettingItem& item : SettingLineItems(line.c_str(), place)) {
      // The key includes the place, so one item on two channels counts twice, while a repeated
      // line adds nothing.
      if (seen.insert({&item, place.number, place.second}).second) items.push_back({&item, place});
    }
  }
  return items;
}

std::string Text(const SettingItem& item, ItemPlace place, const SettingsModel& model) {
  char text[ITEM_TEXT_SIZE] = {};
  item.text(model, place, std::span<char>(text));
  return text;
}

}  // namespace

// Only items named by lines are judged; one found only in listed is ignored. With an unallocated
// model compared stays 0, which tells "nothing judged" apart from "no differences".
SettingComparison CompareSettings(const SettingsModel& expected, std::span<const std::string> lines,
                                  const SettingsModel& recorder, std::span<const std::string> listed) {
  SettingComparison comparison;
  if (!expected.Allocated() || !recorder.Allocated()) return comparison;
  std::set<ItemKey> held;
  // Only the filled set matters here; the returned list is dropped.
  ItemsOf(listed, held);
  std::set<ItemKey> named;
  for (const PlacedItem& p : ItemsOf(lines, named)) {
    ++comparison.compared;
    const bool isHeld = held.count({p.item, p.place.number, p.place.second}) != 0;
    SettingDifference d;
    d.expected = Text(*p.item, p.place, expected);
    d.recorder = isHeld ? Text(*p.item, p.place, recorder) : NOT_HELD_TEXT;
    // Testing isHeld as well keeps an item whose expected text happens to be "none" from passing
    // as equal.
    if (isHeld && d.expected == d.recorder) continue;
    char name[ITEM_TEXT_SIZE] = {};
    SettingItemName(*p.item, p.place, name);
    d.name = name;
    comparison.differences.push_back(std::move(d));
  }
  return comparison;
}

void ModelAfterLines(const SettingsModel& recorder, std::span<const std::string> lines, const SettingsModel& into) {
  // The copy comes first because it supplies the context the lines are parsed in, and would
  // otherwise overwrite their values.
  CopySettingsModel(recorder, into);
  for (const std::string& line : lines) ParseSettingLine(into, line.c_str(), 1);
}

std::string DifferenceText(const SettingDifference& difference, const char* side) {
  // Three texts of at most ITEM_TEXT_SIZE - 1 characters, 14 fixed characters and the terminator
  // leave room for a side of up to 20.
  char text[3 * ITEM_TEXT_SIZE + 32] = {};
  FormatToString(text, "%s: %s %s, recorder %s", std::string_view(difference.name), side,
                 std::string_view(difference.expected), std::string_view(difference.recorder));
  return text;
}

}  // namespace settings
