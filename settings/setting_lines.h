// The settings lines the program knows, one row a kind: the keyword letters
// that choose it, how a line of it is parsed into a model, how a command of
// it that the recorder refused is named, and which items of the recorder's
// settings a line of it stores, with the names an operator reads.
//
// Contract
// - A line's kind is chosen by its character at position 1 (the keyword's
//   second letter) and, where two kinds share that letter, by whether
//   position 0 is "S": FindLineKind is the parser's dispatch.  A line whose
//   letters choose no row is no settings line.
// - A refused command is named by the row of its letter (NamingLineKind):
//   where position 0 fails the test of every row of the letter, that
//   letter's first row still names it, as the recorder took it for one.
//   CommandErrorText builds the list item from it; a kind without a name
//   for the command gives "Unknown Error in %s" with the command's first
//   five characters.
// - Items: SettingLineItems gives the items a line stores and their place
//   (the line's channel, constant, table, message or header number, and an
//   alarm level or table point).  An item's text shows everything of it
//   that a setting line carries, numbers at their decimals, so two models
//   hold the same item exactly when its texts are equal (SameSettingItem).
//   Names and texts are built with the format engine; model texts are
//   always arguments, never formats.
// - Pure: no panel, no link, no file; the model is only read (by the item
//   texts) or written (by the parse routines, through ParseSettingLine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "settings/model.h"

namespace settings {

// A settings line as the parser takes it: its text up to the NUL or the
// first carriage return, and the changed value its items get.
struct SettingLine {
  const char* text;
  size_t length;
  int16_t changedValue;

  char At(size_t position) const { return position < length ? text[position] : '\0'; }
  std::string_view View() const { return {text, length}; }
};

// Where an item stands: the number its line carries (0 for a recorder-wide
// line) and a second number (an alarm level or a table point; 0 for none).
struct ItemPlace {
  int16_t number = 0;
  int16_t second = 0;
};

// Room for any item's name or text, NUL included.
inline constexpr size_t ITEM_TEXT_SIZE = 160;

// One item of the recorder's settings.
struct SettingItem {
  // The name, a format that takes `numbers` (0, 1 or 2) numbers of the
  // place: "Channel %d[w2p0] span", "Constant K%d[w2p0]".
  const char* name;
  uint8_t numbers;
  // The item's value as the recorder stores it, in words.
  void (*text)(const SettingsModel& model, ItemPlace place, std::span<char> text);
};

// What position 0 must be for a row to hold.
enum class FirstLetter : uint8_t { Any, S, NotS };

struct LineKind {
  char letter;         // the keyword letter at position 1
  FirstLetter first;   // the test of position 0
  const char* keyword; // the kind's keyword as lines write it ("SR", "WC", "DT")
  void (*parse)(const SettingsModel& model, const SettingLine& line);
  // The item text of a refused command of this kind; false when the kind
  // has none for this command.
  bool (*describe)(std::string_view command, std::span<char> text);
  // The items a line of this kind stores, and their place; empty when the
  // line names no place the model holds.
  std::span<const SettingItem> (*items)(const SettingLine& line, ItemPlace& place);
};

std::span<const LineKind> LineKinds();

// The row for a line whose position 0 is first and position 1 letter, or
// nullptr: the parser's dispatch.
const LineKind* FindLineKind(char first, char letter);

// The row that names a refused command (see the contract), or nullptr.
const LineKind* NamingLineKind(char first, char letter);

// The items the line stores (up to its NUL or first CR) and their place;
// empty for a line that is no settings line or names no place the model
// holds.
std::span<const SettingItem> SettingLineItems(const char* line, ItemPlace& place);

// The item's name at the place, e.g. "Channel 03 span".
void SettingItemName(const SettingItem& item, ItemPlace place, std::span<char> name);

// Whether the two models hold the same value of the item at the place.
bool SameSettingItem(const SettingItem& item, ItemPlace place, const SettingsModel& a, const SettingsModel& b);

}  // namespace settings

// The list item that names the setting of a refused command, as the
// progress panel lists it.
void CommandErrorText(const char* command, std::span<char> text);
