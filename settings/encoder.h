// The setting command encoder: turns the settings model into the recorder's
// setting commands, in a fixed order, and sends them to the recorder or
// writes them to an open setting file.
//
// Contract
// - EncodeSettings(toFile, fileHandle) writes one line per setting: chart
//   speeds, system modes, title, messages, headers, interval, user tables
//   with their points, then for each measuring channel 1..channelCount its
//   range line followed by its alarm, option and partial lines, then (when
//   the recorder has them) the constants and the computation channels 31..60.
//   A file also gets every partial-recording line and a closing "EN".
//   Returns 0 when every line was handled, 1 as soon as one failed (the
//   failure has been shown; the rest is not sent).  The model is not changed.
// - onlyChangedMode 1 (settings downloaded and then edited): items that carry
//   a changed flag are written only when the flag is 1; 0: everything.
// - progressSent counts the flagged items handled in this run (reset by each
//   EncodeSettings); the caller sets progressTotal and shows progressPanel
//   (panel 23: control 1 the list of refused commands, control 2 the
//   progress indicator 0..100).
// - SendSettingCommand(text, toFile, fileHandle): to a file, the text and a
//   line end ("Error in writing data to disk" on failure); to the recorder,
//   the text, CR LF and a status request over the open link ("Error in
//   communication with recorder" on a link failure; the progress panel
//   stays up for the caller to take down).  A command the recorder refuses is listed on the progress panel
//   by ShowCommandError and is not a failure.  0 handled, 1 failed.
// - Text is always passed to the format engine as an argument, never as a
//   format.
#pragma once

#include <cstdint>
#include <span>

extern int16_t onlyChangedMode;
extern double progressSent;
extern double progressTotal;
extern int16_t progressPanel;

inline constexpr int16_t PROGRESS_PANEL = 23;
inline constexpr int16_t PROGRESS_ERROR_LIST = 1;
inline constexpr int16_t PROGRESS_INDICATOR = 2;

int16_t EncodeSettings(int16_t toFile, int16_t fileHandle);
int16_t SendSettingCommand(const char* text, int16_t toFile, int16_t fileHandle);

// Names the setting of a refused command as the first item of list control 1
// of the panel and redraws the list.
void ShowCommandError(const char* command, int16_t panel);

// The item text ShowCommandError lists for a command (for callers that show
// it elsewhere, and for tests).
void CommandErrorText(const char* command, std::span<char> text);
