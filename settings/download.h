// The settings download: reading the recorder's complete settings into the
// settings model, and copying them, filtered, into a setting file.
//
// Contract
// - Both ask the recorder to list its settings ("TS1", the trigger, then
//   "LF31,60" when it has computation channels and "LF01,nn" for its nn
//   measuring channels) and read lines until one begins with "EN".  Whether
//   the recorder has computation channels and how many measuring channels
//   it has is probed with the display command LD1: a probe counts as "no
//   such channel" only when the recorder's status shows the command-error
//   bit; a link failure during a probe is a failure of the whole operation.
// - A listing is bounded: after MAX_LISTING_LINES lines without "EN" it
//   counts as a failed read.  A line longer than SETTING_LINE_LENGTH (its
//   bytes counted, a NUL in it too) is read away and dropped.
// - DownloadSettings: 0 when both lists were read to their end, 1 after a
//   failure it has shown ("Error in communicating with recorder", or the
//   message of RecorderConnect, or "Error in reading VUVOR.UIR").  Lines
//   parsed before a failure stay in the model.  The transfer wait panel
//   (panel 10) is up while it runs; it opens and closes the link itself.
//   It fills the program's model, or the model it is given: then
//   channelCount, computationPresent, userTablesPresent and the partial
//   option it sets are that model's, and the program's model stays as it
//   was.  With listed, every settings line the recorder listed is kept
//   there too, in the order listed (what was parsed before a failure).
// - SaveRecorderSettings: asks for a file, then writes the recorder's lines
//   that belong in a setting file and a closing "EN" (a line with a
//   control character in it, noise: a line end in it would split it in the
//   file, is left out).  The lines go into a
//   new file beside the chosen one (OpenSettingFileToWrite, opened before
//   the recorder is asked anything), which takes its place only once the
//   save is complete and synced to disk.  A save that fails part way (the
//   link, a listing refused or cut, a garbled status, a full disk) shows
//   one message, leaves an existing file byte for byte as it was and a new
//   name without a file, and asks for a file again.  Cancel ends it.  It
//   opens and closes the link itself and never changes the model.
// - Both can be stopped by the operator (toolkit::Stoppable: Esc or
//   Ctrl-C): before the next probe or listing request, or part way through
//   a listing, whose rest is then read away so that the next request gets
//   its own reply.  A stopped download closes the link, says
//   DOWNLOAD_STOPPED on the bottom line (toolkit::Note) and returns 1 with
//   no other message (what was parsed stays in the model); a stopped save
//   gives up the new file (the chosen one stays as it was), closes the
//   link, says SaveStoppedNote and ends without asking for another file.
// - Must not be called while another popup waits for the operator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/model.h"

// Lines read from one listing before it counts as one that never ends.
inline constexpr int MAX_LISTING_LINES = 2000;

inline constexpr const char* DOWNLOAD_STOPPED = "Download stopped: the settings were not read";

int16_t DownloadSettings();
int16_t DownloadSettings(const SettingsModel& model);
int16_t DownloadSettings(const SettingsModel& model, std::vector<std::string>& listed);
void SaveRecorderSettings();

namespace settings {

// "Save stopped: A.RNG not changed" (an existing file), "... not written"
// (a new name), with the name of the file the path names.
std::string SaveStoppedNote(const char* path);

}  // namespace settings
