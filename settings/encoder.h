// The setting command encoder: turns a settings model into the recorder's
// setting commands, in a fixed order, and hands them to a sink of lines: a
// setting file, or the recorder with the progress panel.
//
// Contract
// - EncodeSettingLines(model, options, sink, counted) writes one line per
//   setting: chart speeds, system modes, title, messages, headers,
//   interval, user tables with their points, then for each measuring
//   channel 1..channelCount its range line followed by its alarm, option
//   and partial lines, then (when the recorder has them) the constants and
//   the computation channels 31..60.  To a file (options.toFile) also every
//   partial-recording line and a closing "EN"; to the recorder partial
//   lines only when the model's partial option is 1.  True when the sink
//   took every line; it stops at the first line the sink refuses (the
//   sink has said why).  The model is not changed.
// - options.onlyChanged: items that carry a changed flag are written only
//   when the flag is 1; otherwise everything.  counted is set to 0, then
//   raised by 1 for each flagged item written, before its lines go to the
//   sink (so a sink may show it as progress).
// - The encoder itself shows nothing and talks to nothing but the sink.
//   Text is always passed to the format engine as an argument, never as a
//   format.
// - The program's faces, on the program's model (ProgramSettings()):
//   EncodeSettings(toFile, fileHandle) runs with onlyChangedMode and counts
//   into progressSent (reset by each run), into the setting file sink or
//   the progress panel's sink to the recorder (settings/transfer.h, which
//   also holds progressPanel and ShowCommandError).  Returns 0 when every line was handled, 1 as soon as
//   one failed (shown; the rest is not sent).  SendSettingCommand(text,
//   toFile, fileHandle) hands one line to the same sinks: 0 handled, 1
//   failed.  The caller sets progressTotal and shows the progress panel.
#pragma once

#include <cstdint>

#include "settings/model.h"

extern int16_t onlyChangedMode;
extern double progressSent;
extern double progressTotal;

namespace settings {

// Where the encoder's lines go.
class SettingLineSink {
 public:
  // Takes one line, without a line end.  False when the line could not be
  // handled: the sink has said why, and the run ends.
  virtual bool Take(const char* line) = 0;

 protected:
  ~SettingLineSink() = default;
};

struct EncodeOptions {
  bool toFile = false;       // every partial line, and the closing "EN"
  bool onlyChanged = false;  // flagged items only when their flag is 1
};

bool EncodeSettingLines(const SettingsModel& model, EncodeOptions options, SettingLineSink& sink, double& counted);

}  // namespace settings

int16_t EncodeSettings(int16_t toFile, int16_t fileHandle);
int16_t SendSettingCommand(const char* text, int16_t toFile, int16_t fileHandle);
