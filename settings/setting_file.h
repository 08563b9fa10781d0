// Setting files (*.RNG): choosing them, reading their lines, and the two
// operations of the settings menu that read a setting file: reading it into
// the settings model for editing, and sending it to the recorder line by
// line.
//
// Contract
// - A setting file is text, one settings line a line (CR LF on disk), ended
//   by a line that begins with "EN"; nothing after it is read.  A line holds
//   at most SETTING_LINE_LENGTH characters; a longer one, and one with a
//   control character in it (a NUL too), is never parsed, written or sent.
//   A line is read whole up to its LF, blanks at its start skipped.  A
//   blank line is skipped.
// - Lines from a file are outside input: they are only ever passed to the
//   format engine as arguments, never as formats, and a line holding a
//   control character is never sent to the recorder (an ESC in it would act
//   as a command of its own) nor taken into the model (from where a send
//   would carry it to the recorder).
// - EditSettingFile: 1 when the operator cancelled the file selection, 0
//   otherwise (the file's items are in the model, each marked changed;
//   "Error in reading file" once when the file ends before "EN").
// - SendSettingFile: runs its whole dialogue over the open link (the caller
//   opens and closes the link and sets the long time-out); shows the
//   progress panel and, when the recorder refuses a line, names it in the
//   panel's error list.  A link failure ends the send with "Error in
//   communication with recorder"; the panel stays up until the operator
//   closes it.  Its compare button compares the lines sent with what the
//   recorder then holds (settings/compare_panel.h) and opens the link
//   again with the long time-out, as the caller had it.  The operator may
//   stop the send (Esc or Ctrl-C, toolkit::Stoppable): it stops before the
//   next command, and the bottom line says how many of the file's commands
//   went out while the panel waits to be closed (SendStoppedNote).
// - The file helpers show their own messages ("Error in opening %s", "You
//   must select an exising file", "Do you want to replace %s?").
// - Owns no state; files are closed before every return.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

inline constexpr const char* SETTING_FILE_PATTERN = "*.RNG";
// The longest settings line the program keeps, writes or sends.
inline constexpr int SETTING_LINE_LENGTH = 199;
// A line buffer with room for one character more, so that a line that is too
// long can be told from one that just fits.
inline constexpr int SETTING_LINE_SIZE = SETTING_LINE_LENGTH + 2;
inline constexpr int SETTING_PATH_SIZE = 1024;

// A setting file (or a listing saved to one) that could not be written.
inline constexpr const char* DISK_WRITE_ERROR = "Error in writing data to disk";

int16_t EditSettingFile();
void SendSettingFile();

namespace settings {

// What ReadSettingFileLine found.
enum class FileLine {
  Text,     // a settings line (trailing CRs removed)
  TooLong,  // a line of more than SETTING_LINE_LENGTH characters (its start is kept)
  Control,  // a line with a control character in it, a NUL too (its text up to a NUL is kept)
  End,      // the "EN" line
  Missing,  // end of file or a read error before "EN"
};

// Reads the next line of a setting file opened in text mode, skipping blank
// lines.  With lineNumber, it counts the file's lines read (blank ones too),
// so it holds the number of the line given.
FileLine ReadSettingFileLine(int16_t handle, std::span<char> line, int32_t* lineNumber = nullptr);

// Reads a setting file opened in text mode (at path) up to its "EN" line
// and hands every settings line to take.  A line that is none is passed
// over: too long for any setting, with a control character in it, or of no
// kind of setting line (settings/setting_lines.h); the bottom line then
// says so, with the file's name and the first such line's number ("A.RNG
// line 17 is not a setting line", and how many there are when there are
// more).  When the file ends before "EN" (or cannot be read), says "Error
// in reading file" once, with its cause beside it (NoEndLine): what was read
// before stands.
void ReadSettingFileLines(int16_t handle, const char* path, const std::function<void(const char* line)>& take);

// The cause beside "Error in reading file" for a file that ends before its
// "EN" line: "A.RNG has no EN line: the file is incomplete".
std::string NoEndLine(const char* path);

// Writes one line and its line end; false when the write failed.
bool WriteSettingFileLine(int16_t handle, const char* line);

// Says on the bottom line that a save is complete: "Saved 212 lines to
// /bench/A.RNG".
void SayLinesSaved(int lines, const char* path);

// Whether a line holds a byte below 0x20 or the byte 0x7F.
bool HasControlCharacter(const char* line);

// Asks for an existing setting file under the title and opens it for
// reading in text mode; asks again after a new name ("You must select an
// exising file") or a file that cannot be opened ("Error in opening %s").
// Returns the handle, or -1 when the operator cancelled.  With size, the
// file's size in bytes is taken too (a file whose size cannot be taken is
// one that cannot be opened).
int16_t ChooseSettingFileToRead(const char* title, std::span<char> path, int32_t* size = nullptr);

// Asks for a setting file to write under the title; an existing file must
// be confirmed with "Do you want to replace %s?".
enum class ChosenFile { Cancelled, Declined, Chosen };
ChosenFile ChooseSettingFileToWrite(const char* title, std::span<char> path);

// Opens the save of a setting file: a new file in text mode that takes the
// chosen file's place only at CommitSettingFile (a symbolic link the
// operator chose is followed, so it names the saved file).  -1 after "Error
// in opening %s", also for an existing file that may not be written.  A
// save closed with FileClose instead is given up: the chosen file stays as
// it was, and a new name gets no file.
int16_t OpenSettingFileToWrite(const char* path);

// Puts a complete save in the chosen file's place, synced to disk; false
// after "Error in writing data to disk" (nothing changed).
bool CommitSettingFile(int16_t handle);

// The message of a text with a path in it, built with the path as an
// argument.
void ShowPathMessage(const char* text, const char* path);

}  // namespace settings
