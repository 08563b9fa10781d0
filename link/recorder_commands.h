// The fixed commands the features send to the recorder, built on the link:
// display and key commands, constants, measured values, the IC card directory
// and file read-out, settings on the card, and the memory-write and card-read
// trigger commands.
//
// Contract
// - Every command is built with the format engine and sent with LinkWrite;
//   replies are read with LinkReadLine (terminator CR) and taken apart with
//   ScanFromString.  Every argument is checked before anything is sent.
// - Results: 0 success; the link's negative code when the link failed;
//   -1 an argument outside its range; STATUS_COMMAND_ERROR (2) when the status
//   after a table command or the card settings command has that bit; the
//   codes 101..105 below.  Each of these results is also left in linkError.
//   A link failure leaves the link's own cause there (300 + n, 700 + n),
//   except in RequestMeasurements, ReadMeasurements and RequestCardDirectory,
//   which store the negative code itself.
// - Replies come from outside and are never trusted to fit: every reply is
//   stored into the caller's arrays only up to their sizes.  The card
//   requests (RequestCardDirectory, RequestCardFile) drop what an earlier
//   reply left unread (LinkDropInput) before they ask, so the lines read
//   after them are their own reply's; the callers read each reply to its end.
// - CardSettingsTransfer reads the recorder's status before it looks at the
//   direction: a direction other than 0 or 1 sends the status request and
//   nothing more (-1).  It waits for the status after LI/LO with the long
//   time-out and leaves the link at the short one (1 s, GPIB code 11) on
//   every way out, whatever its result.
// - Names given to the card and trigger commands are changed to upper case in
//   place; a name holding a control character or a comma (which would end the
//   command's field) is refused with -1 before anything is sent.
// - Owns currentBlock.  Shows nothing: callers turn results into messages.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/recorder_link.h"

// A measurement reply holds at most READING_CHANNELS channel lines, each
// with READING_MARK_ROWS two-character mark fields.
constexpr int16_t READING_CHANNELS = 60;
constexpr int16_t READING_MARK_ROWS = 6;

using ReadingMark = std::array<char, 2>;
using ReadingMarksRow = std::array<ReadingMark, READING_CHANNELS>;
using ChannelKinds = std::array<int16_t, READING_CHANNELS>;

constexpr int16_t CARD_ERR_REPLY = 101;     // a card reply line began with '#'
constexpr int16_t CARD_ERR_NO_FILE = 102;   // the file request was answered "#N"
constexpr int16_t WR_REFUSED = 103;         // the status after WR had bit 2 set
constexpr int16_t RD_REFUSED = 104;         // the status after RD had bit 2 set
// A measurement reply that does not fit: more channel lines than the
// caller's arrays hold, or a line longer than MEASUREMENT_LINE_LENGTH.
constexpr int16_t READING_ERR_REPLY = 105;
constexpr int16_t MEASUREMENT_LINE_LENGTH = 40;

constexpr double SKIPPED_VALUE = -99999.0;

// The display and key commands by index, and each index by name: a caller
// sends SendCommand(COMMAND_LD0, 1), never a bare number.  The table holds
// LS0 and LS1 twice (10, 11 and 28, 29); the key panel sends the first pair.
// recorder_commands.cpp checks, as it is compiled, that each name says the
// mnemonic at its index.
enum CommandIndex : int16_t {
  COMMAND_UD0, COMMAND_UD2, COMMAND_LD0, COMMAND_LD2, COMMAND_LD3, COMMAND_LD4,   // 0..5: SendCommand
  COMMAND_PS0, COMMAND_PS1, COMMAND_MP0, COMMAND_MP1, COMMAND_LS0, COMMAND_LS1,   // 6..29: SendSimpleCommand
  COMMAND_HD0, COMMAND_HD1, COMMAND_MS0, COMMAND_MS1, COMMAND_MS2, COMMAND_MS3,
  COMMAND_MS4, COMMAND_MS5, COMMAND_AK0, COMMAND_AR0, COMMAND_IR0, COMMAND_RC0,
  COMMAND_AC0, COMMAND_MC0, COMMAND_SU0, COMMAND_SU1, COMMAND_LS0_AGAIN, COMMAND_LS1_AGAIN,
  COMMAND_UD1, COMMAND_LD1,  // 30, 31: SendCommand with the value as two digits
  COMMAND_LD5, COMMAND_LD6,  // 32, 33: SendCommand with the value as it is
  COMMAND_COUNT,
};

inline constexpr std::array<const char*, COMMAND_COUNT> COMMAND_TABLE = {
    "UD0", "UD2", "LD0", "LD2", "LD3", "LD4", "PS0", "PS1", "MP0", "MP1", "LS0", "LS1",
    "HD0", "HD1", "MS0", "MS1", "MS2", "MS3", "MS4", "MS5", "AK0", "AR0", "IR0", "RC0",
    "AC0", "MC0", "SU0", "SU1", "LS0", "LS1", "UD1", "LD1", "LD5", "LD6",
};

inline constexpr std::array<const char*, 3> MODE_NAMES = {"STOP", "DIRECT", "TRIGGER"};
inline constexpr std::array<const char*, 5> INTERVAL_NAMES = {"INTVL", "1min", "2min", "5min",
                                                              "10min"};
inline constexpr std::array<const char*, 7> BLOCK_SIZES = {"0.5K", "1K", "2K", "4K",
                                                           "8K",   "16K", "32K"};
inline constexpr std::array<const char*, 2> ONOFF = {"OFF", "ON"};
inline constexpr std::array<const char*, 3> RELAY_LETTERS = {"I", "E", "S"};

// The block number of the last card data line that began with '*'.
extern int16_t currentBlock;

// Display commands: COMMAND_UD0..COMMAND_LD4 (value unused), COMMAND_UD1,
// COMMAND_LD1 (value as two digits) and COMMAND_LD5, COMMAND_LD6 (value as it
// is); any other index is refused with -1.
int16_t SendCommand(int16_t index, int16_t value);
// Key and mode commands: COMMAND_PS0..COMMAND_LS1_AGAIN (6..29).
int16_t SendSimpleCommand(int16_t index);
// Computation constant number 1..30.
int16_t SendConstant(int16_t number, double value);

int16_t RequestMeasurements(int16_t first, int16_t last);
// Reads one measurement reply: values, the six mark fields and the kind
// character of each channel line, by position in the reply.  A line whose
// second character is 'E' is the last.
int16_t ReadMeasurements(std::span<double> values, std::span<ReadingMark> marks1,
                         std::span<ReadingMark> marks2, std::span<ReadingMark> marks3,
                         std::span<ReadingMark> marks4, std::span<ReadingMark> marks5,
                         std::span<ReadingMark> marks6, std::span<int16_t> kinds);

int16_t RequestCardDirectory();
// kind: 0 the card's title line (name holds the title), 1 a file entry,
// 2 the END line.
int16_t ReadCardDirectoryLine(int16_t* kind, std::span<char> name, std::span<char> text1,
                              int16_t* number1, int16_t* number2, std::span<char> text2);
int16_t RequestCardFile(std::span<char> name, int16_t firstSample, int16_t lastSample,
                        int16_t firstChannel, int16_t lastChannel, int16_t* number1,
                        int16_t* number2, std::span<char> text, std::span<char> line2,
                        std::span<char> line3);
// name6 receives six characters and a NUL (it holds at least seven bytes).
int16_t ReadCardDataLine(int16_t* block, int16_t* number, std::span<char> name6, double* value,
                         char* kindChar, int16_t* secondChar);

// direction 0 loads settings from the card file ("LI"), 1 stores them ("LO").
// The name is upper-cased and, when unusable, refused before anything is
// sent; then the status is read (a negative one returned), then a direction
// other than 0 or 1 is refused (-1).
int16_t CardSettingsTransfer(std::span<char> name, int16_t direction);

int16_t SendCardRead(int16_t mode, std::span<char> name, int16_t relayOn, int16_t relayKind,
                     int16_t relayNumber, int16_t secondOn, int16_t firstSample);
int16_t SendMemoryWrite(int16_t mode, std::span<char> name, int16_t interval, int16_t size,
                        int16_t percentStep, int16_t relayOn, int16_t relayKind,
                        int16_t relayNumber, int16_t secondOn, int16_t thirdOn);
