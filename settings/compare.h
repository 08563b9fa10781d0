// Comparing settings with the recorder: which items of a set of setting
// lines two models hold differently, each named and written as the
// recorder stores it.
//
// Contract
// - The items compared are the ones the given lines store, as the table of
//   settings lines names them (SettingLineItems): each item once, in the
//   order the lines first name it.  A line that is no settings line, or
//   names no place the model holds, adds nothing.
// - CompareSettings(expected, lines, recorder, listed) judges each item by
//   its text in both models (SettingItem::text: everything of it a setting
//   line carries, numbers at the decimals the recorder stores them with),
//   so a value the recorder would store alike is no difference.  An item
//   that no line of `listed` (the lines the recorder listed) stores is one
//   the recorder does not hold: its recorder text is "none" and it always
//   differs.  compared counts the items judged.
// - ModelAfterLines(recorder, lines, into) makes `into` what the recorder
//   would hold once it took the lines: a copy of the recorder's model with
//   the lines parsed over it.  A line is read in the recorder's context (an
//   alarm's decimals are its channel's, a DELTA channel's range its
//   reference channel's) whether or not the lines name that context too.
// - DifferenceText gives the line a difference is listed with: "Channel 03
//   span: file -10.0 .. 10.0, recorder -10.0 .. 20.0", where the side
//   ("file", "sent") names where the expected value came from.
// - Pure: no panel, no link, no file; the models are only read, except
//   `into`.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "settings/model.h"

namespace settings {

// The recorder's text of an item it does not list.
inline constexpr const char* NOT_HELD_TEXT = "none";

struct SettingDifference {
  std::string name;      // "Channel 03 span"
  std::string expected;  // the item as the lines give it
  std::string recorder;  // the item as the recorder holds it
};

struct SettingComparison {
  size_t compared = 0;  // items judged
  std::vector<SettingDifference> differences;
};

SettingComparison CompareSettings(const SettingsModel& expected, std::span<const std::string> lines,
                                  const SettingsModel& recorder, std::span<const std::string> listed);

void ModelAfterLines(const SettingsModel& recorder, std::span<const std::string> lines, const SettingsModel& into);

std::string DifferenceText(const SettingDifference& difference, const char* side);

}  // namespace settings
