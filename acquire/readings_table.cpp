#include "acquire/readings_table.h"

#include <algorithm>

#include "acquire/acquisition.h"
#include "acquire/acquisition_buffers.h"
#include "acquire/acquisition_setup.h"
#include "acquire/panels.h"
#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "fmt/format_engine.h"
#include "settings/model.h"

namespace acquire {
namespace {

using namespace readingstable;

// Fills every channel from the newest reading; channels not acquired in
// this run stay empty.  Each cell is set whole every time, so nothing of
// what it showed before stays: a skipped channel shows "Skip" beside an
// empty value, a failed reading "Failed" where the number stands (the data
// file and the history keep the failed value itself).
void ShowReading(int16_t panel) {
  const int channels = std::clamp<int>(acquisition.acquisitionChannels, 0, READING_CHANNELS);
  const float* row = readingHistory[0];
  for (int i = 0; i < channels; ++i) {
    const auto control = static_cast<int16_t>(i);
    const auto marksControl = static_cast<int16_t>(FIRST_MARKS + i);
    if (ReplySkips(i + 1)) {
      ControlSet(panel, control, "");
      ControlSet(panel, marksControl, "Skip");
      continue;
    }
    if (!row || row[i] == FAILED_READING_VALUE) {
      ControlSet(panel, control, "Failed");
      ControlSet(panel, marksControl, "");
      continue;
    }
    char value[16];
    ReadingText(i + 1, row[i], value);
    ControlSet(panel, control, value);
    ReadingMark m[READING_MARK_ROWS];
    for (size_t r = 0; r < READING_MARK_ROWS; ++r) {
      m[r] = readingMarks[r] ? (*readingMarks[r])[static_cast<size_t>(i)] : ReadingMark{' ', ' '};
    }
    char marks[16] = {};
    FormatToString(marks, "%2c%2c%2c%2c%2c%2c%c", m[0], m[1], m[2], m[3], m[4], m[5], 0);
    ControlSet(panel, static_cast<int16_t>(FIRST_MARKS + i), marks);
  }
}

}  // namespace

void ReadingText(int channel, float value, std::span<char> text) {
  // The asterisk in the format takes its precision from this argument, so it must come before the
  // value; a setting of 9 is cut to 6.
  const int16_t decimals = std::clamp<int16_t>(ChannelDisplayDecimals(channel), 0, 6);
  FormatToString(text, "%f[w9p*]", decimals, static_cast<double>(value));
}

}  // namespace acquire

int16_t ReadingsTable() {
  using namespace acquire;
  using namespace acquire::readingstable;
  uint32_t drawn = 0;  // the run's reading last shown
  const toolkit::Dim dimming[] = {LeaveWhileRecording(LEAVE)};
  const toolkit::Rule rules[] = {
      toolkit::On(CHART, toolkit::Leave(2)),
      toolkit::On(SETUP, AcquisitionSetup),
      toolkit::On(LEAVE, toolkit::Leave(0)),
      // Any other event, and a poll without one, steps once more.
      toolkit::On(toolkit::NO_EVENT, AcquisitionStep),
      toolkit::On(toolkit::ANY_CONTROL, AcquisitionStep),
  };
  int16_t shownOn = -1;
  const int16_t left = toolkit::RunScreen({.panel = PANEL,
                                           .poll = true,
                                           .dimming = dimming,
                                           .rules = rules,
                                           .shown = [&](const toolkit::Form& form) { shownOn = form.panel; },
                                           .beforeWait =
                                               [&] {
                                                 if (ReadingsThisRun() == drawn) return;
                                                 drawn = ReadingsThisRun();
                                                 ShowReading(shownOn);
                                               },
                                           .afterWait = AcquisitionStep});
  return left < 0 ? -1 : left;
}
