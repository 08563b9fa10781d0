// The settings line parser: stores one settings line into the settings model.
//
// Contract
// - ParseSettingLine takes one line as the recorder lists it or as a setting
//   file holds it (the same syntax as the setting commands: a two-letter
//   keyword, a channel, level or item number and comma-separated fields) and
//   stores what it says into the model it is given: its blocks, its
//   recorder-wide record and its partial option (set by a partial-recording
//   line with ON).  Without a model it is the program's own
//   (ProgramSettings(): recorderSettings, generalSettings and
//   commConfig.partialOption).  Span decimals follow the configured
//   commConfig.temperatureUnit either way.  Which routine takes a line is
//   chosen by the table of settings lines (settings/setting_lines.h).
// - changedValue is 0 for a line from the recorder and 1 for a line from a
//   setting file; it goes into the changed flag of the item when the line kind
//   has one (range, computation channel, constant, user table, panel message,
//   messages, alarm messages, headers).
// - The line ends at its NUL or at a carriage return.  A line of unknown kind,
//   a channel, level, table, point or text number outside the model, or a
//   reference channel, table digit or decimal count out of range leaves the
//   model unchanged from that field on; a line that stops matching keeps what
//   was read before the mismatch.  No line, however long or malformed, writes
//   outside the model.  Nothing is shown and nothing is returned.
// - Order: a channel's alarm and partial lines use the channel's decimal
//   counts, so they must follow its range (or computation) line; a DELTA/RRJC
//   line needs its reference channel's range line first; a UL range line and
//   DT points need the table's UL line first.
// - Does nothing with a model that is not Allocated() (the program's, until
//   AllocateSettingsModel() has succeeded).
#pragma once

#include <cstdint>

#include "settings/model.h"

void ParseSettingLine(const char* line, int16_t changedValue);
void ParseSettingLine(const SettingsModel& model, const char* line, int16_t changedValue);
