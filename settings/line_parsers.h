// The parse routines of the settings line kinds, one a kind, for the table
// of settings lines (settings/setting_lines.cpp); the program calls
// ParseSettingLine (settings/parser.h).
//
// Contract
// - Each takes a line of its own kind (the table has chosen it by its
//   letters) and stores what it says into the model, whose seven blocks,
//   record and partial option all exist; see settings/parser.h for what a
//   line stores and what a malformed one leaves.
#pragma once

#include "settings/model.h"
#include "settings/setting_lines.h"

namespace settings::parse {

void AlarmLine(const SettingsModel& m, const SettingLine& line);
void InterpolationLine(const SettingsModel& m, const SettingLine& line);
void ChartSpeedLine(const SettingsModel& m, const SettingLine& line);
void MemoryWriteLine(const SettingsModel& m, const SettingLine& line);
void ChartSpeed2Line(const SettingsModel& m, const SettingLine& line);
void PrintFormatLine(const SettingsModel& m, const SettingLine& line);
void MessageLine(const SettingsModel& m, const SettingLine& line);
void HeaderLine(const SettingsModel& m, const SettingLine& line);
void IntervalLine(const SettingsModel& m, const SettingLine& line);
void ConstantLine(const SettingsModel& m, const SettingLine& line);
void UserTableLine(const SettingsModel& m, const SettingLine& line);
void ComputationLine(const SettingsModel& m, const SettingLine& line);
void PartialLine(const SettingsModel& m, const SettingLine& line);
void RangeLine(const SettingsModel& m, const SettingLine& line);
void SystemLine(const SettingsModel& m, const SettingLine& line);
void TagLine(const SettingsModel& m, const SettingLine& line);
void TablePointLine(const SettingsModel& m, const SettingLine& line);
void MovingAverageLine(const SettingsModel& m, const SettingLine& line);
void ZoneLine(const SettingsModel& m, const SettingLine& line);

}  // namespace settings::parse
