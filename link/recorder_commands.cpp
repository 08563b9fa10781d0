#include "link/recorder_commands.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "fmt/format_engine.h"

// Survives between calls of ReadCardDataLine, because only a line beginning with '*' carries a
// block number and the data lines after it belong to that block.
int16_t currentBlock = 0;

namespace qmlink {
namespace {

// Whether the name of an index says the mnemonic the table holds there.
constexpr bool CommandIs(CommandIndex index, std::string_view mnemonic) {
  return std::string_view(COMMAND_TABLE[static_cast<size_t>(index)]) == mnemonic;
}

static_assert(CommandIs(COMMAND_UD0, "UD0") && CommandIs(COMMAND_UD2, "UD2") &&
              CommandIs(COMMAND_LD0, "LD0") && CommandIs(COMMAND_LD2, "LD2") &&
              CommandIs(COMMAND_LD3, "LD3") && CommandIs(COMMAND_LD4, "LD4") &&
              CommandIs(COMMAND_PS0, "PS0") && CommandIs(COMMAND_PS1, "PS1") &&
              CommandIs(COMMAND_MP0, "MP0") && CommandIs(COMMAND_MP1, "MP1") &&
              CommandIs(COMMAND_LS0, "LS0") && CommandIs(COMMAND_LS1, "LS1") &&
              CommandIs(COMMAND_HD0, "HD0") && CommandIs(COMMAND_HD1, "HD1") &&
              CommandIs(COMMAND_MS0, "MS0") && CommandIs(COMMAND_MS1, "MS1") &&
              CommandIs(COMMAND_MS2, "MS2") && CommandIs(COMMAND_MS3, "MS3") &&
              CommandIs(COMMAND_MS4, "MS4") && CommandIs(COMMAND_MS5, "MS5") &&
              CommandIs(COMMAND_AK0, "AK0") && CommandIs(COMMAND_AR0, "AR0") &&
              CommandIs(COMMAND_IR0, "IR0") && CommandIs(COMMAND_RC0, "RC0") &&
              CommandIs(COMMAND_AC0, "AC0") && CommandIs(COMMAND_MC0, "MC0") &&
              CommandIs(COMMAND_SU0, "SU0") && CommandIs(COMMAND_SU1, "SU1") &&
              CommandIs(COMMAND_LS0_AGAIN, "LS0") && CommandIs(COMMAND_LS1_AGAIN, "LS1") &&
              CommandIs(COMMAND_UD1, "UD1") && CommandIs(COMMAND_LD1, "LD1") &&
              CommandIs(COMMAND_LD5, "LD5") && CommandIs(COMMAND_LD6, "LD6"),
              "each command index's name says its mnemonic");

// Longest command line any primitive builds, with room to spare.
constexpr size_t COMMAND_SIZE = 160;

// How many lines after a too-long measurement reply are read to find its end.
constexpr int MAX_EXTRA_REPLY_LINES = 2 * READING_CHANNELS;

// The bytes read of each of a measurement reply's date and time lines.
constexpr int16_t HEADER_LINE_LENGTH = 14;

// The length comes from strlen, so the line must end in NUL; the CR LF is sent and the NUL is not.
int16_t Send(const char* line) {
  return LinkWrite(line, static_cast<int32_t>(std::strlen(line)));
}

// The status after a command, or the link's negative code.
int16_t Fail(int16_t code) {
  linkError = code;
  // The recorder's own answers and refused arguments are told as causes;
  // a link failure the link has noted itself.
  if (code > 0 || code == -1) NoteCommandResult(code);
  return code;
}

// A name that goes into a command field: upper case, and no byte that would
// end the field or the line.
bool NameUsable(std::span<char> name) {
  // The buffer is changed to upper case before it is judged, so even a refused name comes back
  // altered.
  if (name.empty()) return false;
  StringToUpper(name);
  for (char c : name) {
    // The NUL ends the check, so bytes behind it do not matter. An empty string in a non-empty
    // buffer therefore passes.
    if (c == '\0') return true;
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == ',') return false;
  }
  return false;  // no NUL inside the buffer
}

// The relay number allowed for each relay kind.
int16_t CheckRelay(int16_t kind, int16_t number) {
  static constexpr int16_t MAXIMUM[] = {12, 60, 10};
  if (kind < 0 || kind > 2) return Fail(-1);
  return RangeCheck(number, MAXIMUM[kind], 1, -1);
}

// Kind 1 with number 5 gives "E05". A relay that is off gives three blanks, so the field keeps its
// width and its place between the commas.
void RelayField(std::span<char> field, int16_t on, int16_t kind, int16_t number) {
  if (on) {
    FormatToString(field, "%s%d[w2p0]", RELAY_LETTERS[static_cast<size_t>(kind)], number);
  } else {
    FormatToString(field, "   ");
  }
}

// Sends a table command line between two status reads.
int16_t TableCommand(const char* line) {
  // This first read only finds a dead link before anything is sent; its status bits are not
  // examined. The command is judged by the second read alone.
  int16_t status = LinkStatus();
  if (status < 0) return status;
  int16_t r = Send(line);
  if (r != 0) return r;
  status = LinkStatus();
  if (status < 0) return status;
  // The result is either 0 or STATUS_COMMAND_ERROR, and success thereby clears an older code from
  // linkError.
  linkError = static_cast<int16_t>(status & STATUS_COMMAND_ERROR);
  return linkError;
}

// Sends a trigger command and reads the status once: 0, the link's negative
// code, or `refused` (kept in linkError) when the recorder refused it.
int16_t SendTrigger(const char* line, int16_t refused) {
  // Success leaves linkError as it is, so callers clear it before they start.
  int16_t r = Send(line);
  if (r != 0) return r;
  int16_t status = LinkStatus();
  if (status < 0) return status;
  if (status & STATUS_COMMAND_ERROR) return Fail(refused);
  return 0;
}

}  // namespace
}  // namespace qmlink

using namespace qmlink;

int16_t SendCommand(int16_t index, int16_t value) {
  if (!((index >= COMMAND_UD0 && index <= COMMAND_LD4) || (index >= COMMAND_UD1 && index <= COMMAND_LD6))) {
    return Fail(-1);
  }
  const char* mnemonic = COMMAND_TABLE[static_cast<size_t>(index)];
  char line[COMMAND_SIZE];
  if (index <= COMMAND_LD4) {
    FormatToString(line, ";%s\r\n", mnemonic);
  } else if (index <= COMMAND_LD1) {
    FormatToString(line, ";%s,%d[w2p0]\r\n", mnemonic, value);
  } else {
    FormatToString(line, ";%s,%d\r\n", mnemonic, value);
  }
  return TableCommand(line);
}

int16_t SendSimpleCommand(int16_t index) {
  if (index < COMMAND_PS0 || index > COMMAND_LS1_AGAIN) return Fail(-1);
  char line[COMMAND_SIZE];
  FormatToString(line, ";%s\r\n", COMMAND_TABLE[static_cast<size_t>(index)]);
  return TableCommand(line);
}

// Constant 3 with value 1.5 goes out as ";CMC03=1.500000". No status is read afterwards, so 0
// means only that the link took the line.
int16_t SendConstant(int16_t number, double value) {
  if (RangeCheck(number, 30, 1, -1) != 0) return -1;
  char line[COMMAND_SIZE];
  // The recorder is given six decimals, as the constants have always been sent.
  FormatToString(line, ";CMC%d[w2p0]=%f[p6]\r\n", number, value);
  return Send(line);
}

// Only asks for the channels; the reply stays waiting until ReadMeasurements fetches it.
int16_t RequestMeasurements(int16_t first, int16_t last) {
  linkError = 0;
  int16_t r = Send(";TS0\r\n");
  if (r != 0) return Fail(r);
  LinkTrigger();
  char line[COMMAND_SIZE];
  FormatToString(line, "FM0,%d[w2p0],%d[w2p0]\r\n", first, last);
  r = Send(line);
  if (r != 0) return Fail(r);
  linkError = 0;
  return 0;
}

int16_t ReadMeasurements(std::span<double> values, std::span<ReadingMark> marks1,
                         std::span<ReadingMark> marks2, std::span<ReadingMark> marks3,
                         std::span<ReadingMark> marks4, std::span<ReadingMark> marks5,
                         std::span<ReadingMark> marks6, std::span<int16_t> kinds) {
  linkError = 0;
  char line[MEASUREMENT_LINE_LENGTH + 1] = {};
  // A line that filled the buffer was cut (its bytes counted, a NUL in it
  // too), and its rest would be read as the next channel's line.
  auto filled = [](int32_t length) { return LinkLineLength() >= length; };
  // The date and time lines are dropped; one longer than its read is read
  // away to its end first.
  for (int header = 0; header < 2; ++header) {
    int16_t r = LinkReadLine(line, HEADER_LINE_LENGTH, CR_TERMINATOR);
    for (int extra = 0; r == 0 && filled(HEADER_LINE_LENGTH); ++extra) {
      if (extra == MAX_EXTRA_REPLY_LINES) return Fail(READING_ERR_REPLY);
      r = LinkReadLine(line, HEADER_LINE_LENGTH, CR_TERMINATOR);
    }
    if (r != 0) return Fail(r);
  }
  const std::span<ReadingMark> marks[] = {marks1, marks2, marks3, marks4, marks5, marks6};
  size_t capacity = std::min(values.size(), kinds.size());
  for (const auto& row : marks) capacity = std::min(capacity, row.size());

  for (size_t i = 0;; ++i) {
    int16_t r = LinkReadLine(line, MEASUREMENT_LINE_LENGTH, CR_TERMINATOR);
    if (r != 0) return Fail(r);
    char first = 0;
    char second = 0;
    ScanFromString(static_cast<const char*>(line), "%s[t0]>%c%c", first, second);
    bool cut = filled(MEASUREMENT_LINE_LENGTH);
    if (i >= capacity || cut) {
      // The reply does not fit: read on to its end so that the next one
      // starts clean, and fail this reading.  The rest of a cut line is
      // read away first, so that neither its tail is taken for a line of
      // its own nor, when it was the last line, left for the next reply.
      int extra = 0;
      auto readRest = [&](bool lineCut) {
        while (lineCut && extra < MAX_EXTRA_REPLY_LINES) {
          ++extra;
          if (LinkReadLine(line, MEASUREMENT_LINE_LENGTH, CR_TERMINATOR) != 0) return false;
          lineCut = filled(MEASUREMENT_LINE_LENGTH);
        }
        return true;
      };
      bool readable = readRest(cut);
      while (readable && second != 'E' && extra < MAX_EXTRA_REPLY_LINES) {
        ++extra;
        if (LinkReadLine(line, MEASUREMENT_LINE_LENGTH, CR_TERMINATOR) != 0) break;
        second = 0;
        ScanFromString(static_cast<const char*>(line), "%s[t0]>%c%c", first, second);
        readable = readRest(filled(MEASUREMENT_LINE_LENGTH));
      }
      return Fail(READING_ERR_REPLY);
    }
    kinds[i] = static_cast<unsigned char>(first);
    if (first == 'S') {
      values[i] = SKIPPED_VALUE;
      for (const auto& row : marks) row[i] = {' ', ' '};
    } else {
      ScanFromString(static_cast<const char*>(line), "%s[w2dt0]%2c%2c%2c%2c%2c%2c%s[dt44],%f",
                     marks1[i], marks2[i], marks3[i], marks4[i], marks5[i], marks6[i], &values[i]);
    }
    if (second == 'E') return 0;
  }
}

int16_t RequestCardDirectory() {
  // What an earlier reply left behind is no part of this one.
  LinkDropInput();
  int16_t r = Send(";TS3\r\n");
  if (r != 0) return Fail(r);
  LinkTrigger();
  r = Send(";MF0\r\n");
  if (r != 0) return Fail(r);
  linkError = 0;
  return 0;
}

int16_t ReadCardDirectoryLine(int16_t* kind, std::span<char> name, std::span<char> text1,
                              int16_t* number1, int16_t* number2, std::span<char> text2) {
  linkError = 0;
  char line[129] = {};
  int16_t r = LinkReadLine(line, 128, CR_TERMINATOR);
  if (r != 0) return r;
  // Tested before any output is written, so an error reply leaves the caller's variables
  // untouched.
  if (line[0] == '#') return Fail(CARD_ERR_REPLY);

  // Title and END lines carry only a name; emptying the other fields keeps those of the previous
  // entry from showing through.
  auto clear = [&] {
    if (!text1.empty()) text1[0] = '\0';
    if (!text2.empty()) text2[0] = '\0';
    *number1 = 0;
    *number2 = 0;
  };
  const std::span<const char> text(line, sizeof line);
  if (CompareBytes(text, 0, std::span<const char>("END", 3), 0, 3, true) == 0) {
    *kind = 2;
    CopyString(name, 0, std::span<const char>("END", 4), 0, 3);
    clear();
  } else if (std::strlen(line) > 9 && line[9] == ',') {
    *kind = 1;
    ScanFromString(static_cast<const char*>(line), "%s[t0]>%s,%c[d]%s[t44],%d,%d,%s", name, text1,
                   number1, number2, text2);
  } else {
    *kind = 0;
    // The title starts at the second character of the line, and ten characters are taken.
    CopyString(name, 0, text, 1, 10);
    clear();
  }
  return 0;
}

int16_t RequestCardFile(std::span<char> name, int16_t firstSample, int16_t lastSample,
                        int16_t firstChannel, int16_t lastChannel, int16_t* number1,
                        int16_t* number2, std::span<char> text, std::span<char> line2,
                        std::span<char> line3) {
  linkError = 0;
  if (!NameUsable(name)) return Fail(-1);
  // What an earlier reply left behind is no part of this one.
  LinkDropInput();
  int16_t r = Send(";TS3\r\n");
  if (r != 0) return r;
  LinkTrigger();
  char command[COMMAND_SIZE];
  FormatToString(command, ";MF1,%s,%d[w2p0],%d[w2p0],%d,%d\r\n", static_cast<const char*>(name.data()),
                 firstChannel, lastChannel, firstSample, lastSample);
  r = Send(command);
  if (r != 0) return r;

  char line[101] = {};
  r = LinkReadLine(line, 100, CR_TERMINATOR);
  if (r != 0) return r;
  if (line[0] == '#') return Fail(line[1] == 'N' ? CARD_ERR_NO_FILE : CARD_ERR_REPLY);
  ScanFromString(static_cast<const char*>(line), "%s[t0]>%d[d]-%d,%d,%s[dt44],%s", number1, number2,
                 text);
  for (std::span<char> keep : {line2, line3}) {
    r = LinkReadLine(line, 100, CR_TERMINATOR);
    if (r != 0) return r;
    CopyString(keep, 0, std::span<const char>(line, sizeof line), 0, 12);
  }
  return 0;
}

int16_t ReadCardDataLine(int16_t* block, int16_t* number, std::span<char> name6, double* value,
                         char* kindChar, int16_t* secondChar) {
  char line[101] = {};
  int16_t r = LinkReadLine(line, 100, CR_TERMINATOR);
  if (r != 0) return r;
  if (line[0] == '*') {
    ScanFromString(static_cast<const char*>(line), "%s[t0]>%c[d]%c[d]%d", &currentBlock);
    r = LinkReadLine(line, 100, CR_TERMINATOR);
    if (r != 0) return r;
  }
  *secondChar = 0;
  char second = 0;
  std::span<char> six = name6.first(std::min<size_t>(name6.size(), 6));
  ScanFromString(static_cast<const char*>(line), "%s[t0]>%c%c%6c%d,%f", *kindChar, second, six,
                 number, value);
  *secondChar = static_cast<unsigned char>(second);
  if (name6.size() > 6) name6[6] = '\0';
  *block = currentBlock;
  return 0;
}

int16_t CardSettingsTransfer(std::span<char> name, int16_t direction) {
  linkError = 0;
  // The name is taken to upper case first.  A name that would end the
  // command's field or line is refused before anything goes out: it could
  // make the recorder take a command of another kind.
  const bool usable = NameUsable(name);
  // Whichever way the command ends, the link is left at the short time-out,
  // never at the long one its last status read waits with.
  const auto transfer = [&]() -> int16_t {
    if (!usable) return Fail(-1);
    int16_t status = LinkStatus();
    if (status < 0) return status;
    // The direction is looked at once the recorder has been asked its status.
    if (direction != 0 && direction != 1) return Fail(-1);
    char line[COMMAND_SIZE];
    FormatToString(line, direction == 0 ? "LI%s\r\n" : "LO%s\r\n", static_cast<const char*>(name.data()));
    int16_t r = Send(line);
    if (r != 0) return r;
    qmlink::SetTimeout(LINK_TIMEOUT_LONG, GPIB_TIMEOUT_LONG);
    status = LinkStatus();
    if (status < 0) return status;
    return static_cast<int16_t>(status & STATUS_COMMAND_ERROR);
  };
  const int16_t result = transfer();
  const int16_t cause = linkError;
  qmlink::SetTimeout(LINK_TIMEOUT_SHORT, GPIB_TIMEOUT_SHORT);
  linkError = result < 0 ? cause : result;
  return result;
}

int16_t SendCardRead(int16_t mode, std::span<char> name, int16_t relayOn, int16_t relayKind,
                     int16_t relayNumber, int16_t secondOn, int16_t firstSample) {
  linkError = 0;
  // The relay kind and number must be valid even when relayOn is 0, since they are checked
  // regardless.
  if (RangeCheck(mode, 2, 0, -1) || RangeCheck(relayOn, 1, 0, -1) ||
      RangeCheck(firstSample, 32000, 1, -1) || CheckRelay(relayKind, relayNumber) ||
      RangeCheck(secondOn, 1, 0, -1)) {
    return -1;
  }
  // Mode 2 is TRIGGER, which needs at least one source switched on.
  if (mode == 2 && relayOn == 0 && secondOn == 0) return Fail(-1);
  if (!NameUsable(name)) return Fail(-1);
  char relay[8];
  RelayField(relay, relayOn, relayKind, relayNumber);
  char line[COMMAND_SIZE];
  // Mode 2, name DATA, relay I 3 on, second source off and first sample 1 give
  // "RDTRIGGER,DATA,1,ON,I03,OFF".
  FormatToString(line, "RD%s,%s,%d,%s,%s,%s\r\n", MODE_NAMES[static_cast<size_t>(mode)],
                 static_cast<const char*>(name.data()), firstSample,
                 ONOFF[static_cast<size_t>(relayOn)], static_cast<const char*>(relay),
                 ONOFF[static_cast<size_t>(secondOn)]);
  return SendTrigger(line, RD_REFUSED);
}

int16_t SendMemoryWrite(int16_t mode, std::span<char> name, int16_t interval, int16_t size,
                        int16_t percentStep, int16_t relayOn, int16_t relayKind,
                        int16_t relayNumber, int16_t secondOn, int16_t thirdOn) {
  linkError = 0;
  // These checks also guard the name tables used below, which are indexed without a further test.
  if (RangeCheck(mode, 2, 0, -1) || RangeCheck(interval, 4, 0, -1) || RangeCheck(size, 6, 0, -1) ||
      RangeCheck(percentStep, 10, 0, -1) || RangeCheck(relayOn, 1, 0, -1) ||
      CheckRelay(relayKind, relayNumber) || RangeCheck(secondOn, 1, 0, -1) ||
      RangeCheck(thirdOn, 1, 0, -1)) {
    return -1;
  }
  if (mode == 2 && relayOn == 0 && secondOn == 0 && thirdOn == 0) return Fail(-1);
  if (!NameUsable(name)) return Fail(-1);
  char relay[8];
  RelayField(relay, relayOn, relayKind, relayNumber);
  char line[COMMAND_SIZE];
  // The step counts tens of percent, so 5 is sent as 50. Mode 1, name DATA, interval 1, size 1,
  // step 5 and only the third source on give "WRDIRECT,DATA,1min,1K,50,OFF,   ,OFF,ON".
  FormatToString(line, "WR%s,%s,%s,%s,%d,%s,%s,%s,%s\r\n", MODE_NAMES[static_cast<size_t>(mode)],
                 static_cast<const char*>(name.data()), INTERVAL_NAMES[static_cast<size_t>(interval)],
                 BLOCK_SIZES[static_cast<size_t>(size)], static_cast<int16_t>(percentStep * 10),
                 ONOFF[static_cast<size_t>(relayOn)], static_cast<const char*>(relay),
                 ONOFF[static_cast<size_t>(secondOn)], ONOFF[static_cast<size_t>(thirdOn)]);
  return SendTrigger(line, WR_REFUSED);
}
