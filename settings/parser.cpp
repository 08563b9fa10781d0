// The settings line parser: the routine of each line kind takes its line
// apart with the scan side of the format engine and stores it into the
// model it is given.  The table of settings lines (settings/setting_lines.h)
// chooses the routine.
#include "settings/parser.h"

#include <cstring>

#include "fmt/format_engine.h"
#include "link/comm_config.h"
#include "settings/line_parsers.h"
#include "settings/setting_lines.h"

namespace settings {
namespace {

// Largest decimal count taken from a line.  10^9 keeps every 32-bit wire
// number representable and every span finite.
constexpr int MAX_DECIMALS = 9;

// Working texts into which fields are scanned for comparison: 9 characters
// for short keywords, 19 for range names and the like (longer fields are cut
// by the engine at the buffer's capacity).
using ShortText = char[10];
using LongText = char[20];

using Line = SettingLine;

bool Between(int value, int low, int high) { return value >= low && value <= high; }
bool ValidDecimals(int decimals) { return Between(decimals, 0, MAX_DECIMALS); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (Upper(*a) != Upper(*b)) return false;
  return *a == *b;
}

// Index of text among names[first..last], or notFound.
int FindName(const char* text, const char* const* names, int first, int last, int notFound) {
  for (int i = first; i <= last; ++i)
    if (EqualNoCase(text, names[i])) return i;
  return notFound;
}

int FindRange(const char* text, int first, int last, int notFound) {
  for (int i = first; i <= last; ++i)
    if (EqualNoCase(text, RANGE_TABLE[i].name)) return i;
  return notFound;
}

// Fixed-count text fields (%7c[z], %16c[z] ...) get no NUL from the engine and
// keep whatever they held beyond the characters scanned, so they are scanned
// into a cleared copy.  The copy is stored when the scan reached the field:
// the text was converted, or the line ends in the comma that opens an empty
// field and every byte of it was taken.
bool FixedTextReached(const Line& line, int16_t result, int16_t fullCount) {
  if (result >= fullCount) return true;
  return result == fullCount - 1 && line.length > 0 && line.text[line.length - 1] == ',' &&
         FormatByteCount() == line.length;
}

template <size_t N>
void StoreFixedText(char (&field)[N], const char* scanned, size_t characters) {
  std::memset(field, 0, N);
  std::memcpy(field, scanned, characters < N ? characters : N - 1);
}

int16_t ScanChannel(const Line& line, const char* format) {
  int16_t channel = -1;
  if (ScanFromString(line.View(), format, &channel) < 1) return -1;
  return channel;
}

}  // namespace

// ---------------------------------------------------------------- line kinds

namespace parse {

namespace {
// SB, WC, SV: a channel and an ON/OFF switch read from position 6.
void OnOffLine(const Line& line, const char* format, int16_t* field) {
  const int16_t ch = ScanChannel(line, format);
  if (!Between(ch, 1, ALL_CHANNELS)) return;
  field[ch] = line.At(6) == 'N' ? 1 : 0;
}
}  // namespace

void InterpolationLine(const SettingsModel& m, const Line& line) {
  OnOffLine(line, "%s[t0t13]>SB%d", m.blocks->channelOptions->interpolation);
}
void MemoryWriteLine(const SettingsModel& m, const Line& line) {
  OnOffLine(line, "%s[t0t13]>WC%d", m.blocks->channelOptions->memoryWrite);
}
void MovingAverageLine(const SettingsModel& m, const Line& line) {
  OnOffLine(line, "%s[t0t13]>SV%d", m.blocks->channelOptions->movingAverage);
}

void ChartSpeedLine(const SettingsModel& m, const Line& line) {
  int16_t speed = 0;
  if (ScanFromString(line.View(), "%s[t0t13]>SC%d", &speed) >= 1) m.general->chartSpeed = speed;
}

void ChartSpeed2Line(const SettingsModel& m, const Line& line) {
  int16_t speed = 0;
  // The period text is at most 20 characters.
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>SE%d,%s", &speed,
                                   std::span<char>(m.general->chartSpeed2Period, 21));
  if (r >= 1) m.general->chartSpeed2 = speed;
}

void PrintFormatLine(const SettingsModel& m, const Line& line) {
  int16_t ch = -1;
  ShortText first = {};
  LongText second = {};
  int16_t value = 0;
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>SF%d,%s[t44],%s[t44],%d", &ch, first, second, &value);
  if (r < 1 || !Between(ch, 1, ALL_CHANNELS)) return;
  ChannelOptions& o = *m.blocks->channelOptions;
  if (r >= 2) o.printFormatFirst[ch] = first[1] == 'N' ? 1 : 0;
  if (r >= 3) {
    o.printFormatSecond[ch] = second[1] == 'N' ? 1 : 0;
    o.printFormatValue[ch] = value;  // stays 0 when the line has no third field
  }
}

namespace {
void TitleLine(const SettingsModel& m, const Line& line) {
  char title[TITLE_SIZE] = {};
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>SGTITLE,%32c[z]", title);
  if (!FixedTextReached(line, r, 1)) return;
  StoreFixedText(m.blocks->messageTexts->title, title, 32);
  m.blocks->messageTexts->titleSupplied = 1;
}

// SGPANEL, SGCONT-n, SGALM-n, SH n: a keyword up to the comma, then a text of
// a fixed number of characters.
template <size_t N>
void KeywordTextLine(const Line& line, const char* format, char (&field)[N], int16_t& changed) {
  char text[N] = {};
  const int16_t r = ScanFromString(line.View(), format, std::span<char>(text, N - 1));
  if (!FixedTextReached(line, r, 2)) return;
  StoreFixedText(field, text, N - 1);
  changed = line.changedValue;
}
}  // namespace

void MessageLine(const SettingsModel& m, const Line& line) {
  MessageTexts& t = *m.blocks->messageTexts;
  constexpr const char* format = "%s[t0t13]>%s[t44d],%16c[z]";
  switch (line.At(2)) {
    case 'P':
      KeywordTextLine(line, format, t.panelMessage, t.changed[0]);
      break;
    case 'C': {
      const int n = line.At(7) - '0';
      if (Between(n, 1, 5)) KeywordTextLine(line, format, t.messages[n - 1], t.changed[n]);
      break;
    }
    case 'A': {
      const int n = line.At(6) - '0';
      if (Between(n, 1, 5)) KeywordTextLine(line, format, t.alarmMessages[n - 1], t.changed[5 + n]);
      break;
    }
    case 'T':
      TitleLine(m, line);
      break;
    default:
      break;
  }
}

void HeaderLine(const SettingsModel& m, const Line& line) {
  const int n = line.At(2) - '0';
  if (!Between(n, 1, 5)) return;
  HeaderTexts& h = *m.blocks->headerTexts;
  KeywordTextLine(line, "%s[t0t13]>%s[t44d],%80c[z]", h.headers[n - 1], h.changed[n - 1]);
}

void ConstantLine(const SettingsModel& m, const Line& line) {
  int16_t k = -1;
  double value = 0;
  if (ScanFromString(line.View(), "%s[t0t13]>SK%d,%f", &k, &value) < 2) return;
  if (!Between(k, 1, COMPUTATION_CHANNELS)) return;
  ComputationChannels& c = *m.blocks->computationChannels;
  c.constant[k] = value;
  c.constantChanged[k] = line.changedValue;
}

// The UL ON line carries a junction keyword and an input-range name; the
// recorder and older files do not agree on their order, so each text is
// recognised by what it says.
void UserTableLine(const SettingsModel& m, const Line& line) {
  m.general->userTablesPresent = 1;
  const int16_t n = ScanChannel(line, "%s[t0t13]>UL%d");
  if (!Between(n, 1, USER_TABLES)) return;
  const int i = n - 1;
  UserTables& u = *m.blocks->userTables;
  u.changed[i] = line.changedValue;
  if (line.At(5) == 'F') {
    u.tableOn[i] = 0;
    return;
  }
  u.tableOn[i] = 1;
  LongText first = {};
  LongText second = {};
  int16_t decimals = 0;
  char unit[TABLE_UNIT_SIZE] = {};
  const int16_t r =
      ScanFromString(line.View(), "%s[t0t13]>UL%d[d],ON,%s[t44],%s[t44],%d,%s[t0]", first, second, &decimals, unit);
  if (r < 3) return;
  const char* junction = first;
  const char* range = second;
  if (FindRange(first, RANGE_FIRST_VOLTAGE, RANGE_LAST_VOLTAGE, -1) >= 0 &&
      FindRange(second, RANGE_FIRST_VOLTAGE, RANGE_LAST_VOLTAGE, -1) < 0) {
    junction = second;
    range = first;
  }
  u.junctionKind[i] = static_cast<int16_t>(FindName(junction, JUNCTION_KIND_NAMES, 0, 1, JUNCTION_EXTERNAL));
  u.inputRange[i] = static_cast<int16_t>(FindRange(range, RANGE_FIRST_VOLTAGE, RANGE_LAST_VOLTAGE - 1, RANGE_LAST_VOLTAGE));
  if (r < 4 || !ValidDecimals(decimals)) return;
  u.decimals[i] = decimals;
  // A line that ends in the comma before the unit gives the table no unit.
  if (FixedTextReached(line, r, 5)) std::memcpy(u.unit[i], unit, sizeof unit);
}

void ComputationLine(const SettingsModel& m, const Line& line) {
  m.general->computationPresent = 1;
  const int16_t ch = ScanChannel(line, "%s[t0t13]>SO%d");
  if (!Between(ch, MEASURING_CHANNELS + 1, ALL_CHANNELS)) return;
  const int k = ch - MEASURING_CHANNELS;
  ComputationChannels& c = *m.blocks->computationChannels;
  c.changed[k] = line.changedValue;
  if (line.At(6) == 'F') {
    c.computationOn[k] = 0;
    return;
  }
  c.computationOn[k] = 1;
  double left = 0, right = 0;
  int16_t decimals = 0;
  char unit[COMPUTATION_UNIT_SIZE] = {};
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>SO%d[d],ON,%s[t44],%f,%f,%d,%6c[z]",
                                   std::span<char>(c.equation[k], EQUATION_SIZE), &left, &right, &decimals,
                                   std::span<char>(unit, COMPUTATION_UNIT_SIZE - 1));
  if (r < 5 || !ValidDecimals(decimals)) return;
  c.decimals[k] = decimals;
  c.spanLeft[k] = ValueFromWire(left, decimals);
  c.spanRight[k] = ValueFromWire(right, decimals);
  if (FixedTextReached(line, r, 6)) StoreFixedText(c.unit[k], unit, COMPUTATION_UNIT_SIZE - 1);
}

void PartialLine(const SettingsModel& m, const Line& line) {
  const int16_t ch = ScanChannel(line, "%s[t0t13]>SP%d");
  if (!Between(ch, 1, ALL_CHANNELS)) return;
  ChannelOptions& o = *m.blocks->channelOptions;
  if (line.At(6) == 'F') {
    o.partialOn[ch] = 0;
    return;
  }
  *m.partialOption = 1;
  o.partialOn[ch] = 1;
  int16_t position = 0;
  double limit = 0;
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>SP%d[d],ON,%d,%f", &position, &limit);
  if (r >= 2) o.partialPosition[ch] = position;
  if (r >= 3) o.partialLimit[ch] = ValueFromWire(limit, ChannelDisplayDecimals(*m.blocks, ch));
}

void RangeLine(const SettingsModel& m, const Line& line) {
  const int16_t ch = ScanChannel(line, "%s[t0t13]>SR%d");
  if (!Between(ch, 1, MEASURING_CHANNELS)) return;
  ChannelRanges& c = *m.blocks->channelRanges;
  c.changed[ch] = line.changedValue;
  if (m.general->channelCount < ch) m.general->channelCount = ch;

  if (line.At(6) == 'K') {
    c.inputType[ch] = INPUT_SKIP;
    return;
  }

  ShortText type = {};
  LongText range = {};
  double spanLeft = 0, spanRight = 0;
  int16_t r = 0;  // counts the channel number as the first field
  if (line.At(5) == 'S') {
    c.scaleOn[ch] = 1;
    double scaleLeft = 0, scaleRight = 0;
    int16_t scaleDecimals = 0;
    char unit[SCALE_UNIT_SIZE] = {};
    r = ScanFromString(line.View(), "%s[t0t13]>SR%d[d],SCALE,%s[t44],%s[t44],%f,%f,%f,%f,%d,%6c[z]", type, range,
                       &spanLeft, &spanRight, &scaleLeft, &scaleRight, &scaleDecimals,
                       std::span<char>(unit, SCALE_UNIT_SIZE - 1));
    if (r >= 8 && ValidDecimals(scaleDecimals)) {
      c.scaleDecimals[ch] = scaleDecimals;
      c.scaleLeft[ch] = ValueFromWire(scaleLeft, scaleDecimals);
      c.scaleRight[ch] = ValueFromWire(scaleRight, scaleDecimals);
      if (FixedTextReached(line, r, 9)) StoreFixedText(c.scaleUnit[ch], unit, SCALE_UNIT_SIZE - 1);
    }
  } else {
    r = ScanFromString(line.View(), "%s[t0t13]>SR%d[d],%s[t44],%s[t44],%f,%f", type, range, &spanLeft, &spanRight);
    c.scaleOn[ch] = 0;
  }
  if (r < 2) return;
  const int16_t inputType = static_cast<int16_t>(FindName(type, INPUT_TYPE_NAMES, 0, INPUT_UL, INPUT_RRJC));
  c.inputType[ch] = inputType;
  if (r < 3) return;

  const int unit = commConfig.temperatureUnit;
  switch (inputType) {
    case INPUT_DELTA:
    case INPUT_RRJC: {
      int16_t reference = -1;
      ScanFromString(std::string_view(range), "%s[t0t13]>%d", &reference);
      if (!Between(reference, 1, MEASURING_CHANNELS)) return;
      c.referenceChannel[ch] = reference;
      c.rangeCode[ch] = c.rangeCode[reference];
      c.spanDecimals[ch] = RangeDecimals(c.rangeCode[ch], unit);
      break;
    }
    case INPUT_DI:
      c.rangeCode[ch] = static_cast<int16_t>(FindRange(range, 0, RANGE_CODES - 2, RANGE_CODES - 1));
      return;  // a digital input has no span
    case INPUT_UL: {
      const int n = range[2] - '0';
      if (!Between(n, 1, USER_TABLES)) return;
      c.rangeCode[ch] = static_cast<int16_t>(RANGE_UL1 - 1 + n);
      c.spanDecimals[ch] = m.blocks->userTables->decimals[n - 1];
      break;
    }
    default:
      c.rangeCode[ch] = static_cast<int16_t>(FindRange(range, 0, RANGE_CODES - 2, RANGE_CODES - 1));
      c.spanDecimals[ch] = RangeDecimals(c.rangeCode[ch], unit);
      break;
  }
  if (r >= 4) c.spanLeft[ch] = ValueFromWire(spanLeft, c.spanDecimals[ch]);
  if (r >= 5) c.spanRight[ch] = ValueFromWire(spanRight, c.spanDecimals[ch]);
}

void AlarmLine(const SettingsModel& m, const Line& line) {
  int16_t ch = -1, level = -1;
  if (ScanFromString(line.View(), "%s[t0t13]>SA%d,%d", &ch, &level) < 2) return;
  if (!Between(ch, 1, ALL_CHANNELS) || !Between(level, 1, ALARM_LEVELS)) return;
  ChannelOptions& o = *m.blocks->channelOptions;
  const int a = AlarmIndex(ch, level);
  if (line.At(8) == 'F') {
    o.alarmType[a] = ALARM_OFF;
    return;
  }
  LongText type = {};
  double setpoint = 0;
  ShortText relaySwitch = {};
  char letter = 0;
  int16_t relayNumber = 0;
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>SA%d[d],%d[d],ON,%s[t44],%f,%s[t44],%c%d", type,
                                   &setpoint, relaySwitch, letter, &relayNumber);
  if (r < 3) return;
  if (r >= 5) {
    if (relaySwitch[1] != 'N') {
      o.alarmRelayKind[a] = RELAY_NONE;  // relay OFF: the line ends here
    } else if (r >= 6) {
      // A letter other than I, E, S names no relay the program knows.
      o.alarmRelayKind[a] = letter == 'S' ? RELAY_S : letter == 'E' ? RELAY_E : letter == 'I' ? RELAY_I : RELAY_NONE;
      if (r >= 7) o.alarmRelayNumber[a] = relayNumber;
    }
  }
  if (r >= 4) o.alarmSetpoint[a] = ValueFromWire(setpoint, ChannelDisplayDecimals(*m.blocks, ch));
  switch (type[0]) {
    case 'H': o.alarmType[a] = ALARM_H; break;
    case 'L': o.alarmType[a] = ALARM_L; break;
    case 'R': o.alarmType[a] = type[1] == 'H' ? ALARM_RH : ALARM_RL; break;
    case 'd': o.alarmType[a] = type[1] == 'H' ? ALARM_DH : ALARM_DL; break;
    default: break;
  }
}

void SystemLine(const SettingsModel& m, const Line& line) {
  ShortText first = {};
  LongText second = {};
  ShortText third = {};
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>SS%s[t44],%s[t44],%s[t0]", first, second, third);
  if (r >= 1) m.general->recordingMode = first[0] == 'L' ? 1 : 0;
  if (r >= 2) m.general->printMode = second[0] == 'N' ? 0 : second[0] == 'P' ? 1 : 2;
  if (r >= 3) m.general->fixMode = third[0] == 'A' ? 0 : 1;
}

void TagLine(const SettingsModel& m, const Line& line) {
  const int16_t ch = ScanChannel(line, "%s[t0t13]>ST%d");
  if (!Between(ch, 1, ALL_CHANNELS)) return;
  char tag[TAG_SIZE] = {};
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>ST%d[d],%7c[z]", std::span<char>(tag, TAG_SIZE - 1));
  if (FixedTextReached(line, r, 2)) StoreFixedText(m.blocks->channelOptions->tag[ch], tag, TAG_SIZE - 1);
}

namespace {
// Whether field n (from 0, comma-separated) of the line is written with a
// decimal point or an exponent, i.e. as a value rather than a wire integer.
bool FieldIsDecimal(const Line& line, int n) {
  size_t i = 0;
  for (int field = 0; field < n && i < line.length; ++i)
    if (line.text[i] == ',') ++field;
  for (; i < line.length && line.text[i] != ','; ++i)
    if (line.text[i] == '.' || line.text[i] == 'e' || line.text[i] == 'E') return true;
  return false;
}
}  // namespace

// A DT point is written as wire integers (value times 10^decimals of the
// table's input range and output).  A point listed with a decimal point is
// already a value and is taken as it stands, so either form read and written
// again keeps its value.
void TablePointLine(const SettingsModel& m, const Line& line) {
  int16_t t = -1, p = -1;
  double input = 0, output = 0;
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>DT%d,%d,%f,%f", &t, &p, &input, &output);
  if (r < 2 || !Between(t, 1, USER_TABLES) || !Between(p, 1, USER_TABLE_POINTS)) return;
  UserTablePoints& points = *m.blocks->userTablePoints;
  const UserTables& u = *m.blocks->userTables;
  points.pointPresent[t - 1][p - 1] = 1;
  if (r >= 3)
    points.pointInput[t - 1][p - 1] =
        FieldIsDecimal(line, 2) ? input : ValueFromWire(input, RangeDecimals(u.inputRange[t - 1], 0));
  if (r >= 4)
    points.pointOutput[t - 1][p - 1] = FieldIsDecimal(line, 3) ? output : ValueFromWire(output, u.decimals[t - 1]);
}

void ZoneLine(const SettingsModel& m, const Line& line) {
  int16_t ch = -1, left = 0, right = 0;
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>SZ%d,%d,%d", &ch, &left, &right);
  if (r < 1 || !Between(ch, 1, ALL_CHANNELS)) return;
  ChannelOptions& o = *m.blocks->channelOptions;
  if (r >= 2) o.zoneLeft[ch] = left;
  if (r >= 3) o.zoneRight[ch] = right;
}

void IntervalLine(const SettingsModel& m, const Line& line) {
  GeneralSettings& g = *m.general;
  if (line.length <= 9) {
    g.intervalLongForm = 0;
    char period[6] = {};
    if (ScanFromString(line.View(), "%s[t0t13]>SI%5c", std::span<char>(period, 5)) >= 1)
      StoreFixedText(g.intervalPeriods[0], period, 5);
    return;
  }
  g.intervalLongForm = 1;
  ShortText startSwitch = {};
  const int16_t r = ScanFromString(line.View(), "%s[t0t13]>SI%s[t44],%s[t44],%s[t44],%s[t44]", g.intervalPeriods[0],
                                   g.intervalPeriods[1], g.intervalPeriods[2], startSwitch);
  if (r < 4) return;
  g.intervalStartOn = startSwitch[1] == 'N' ? 1 : 0;
  // The recorder lists the start date and time also while the start is
  // OFF; they are kept either way, so that the line written back carries
  // them and a send leaves the recorder's start date and time as they were.
  char date[sizeof g.intervalStartDate] = {};
  char time[sizeof g.intervalStartTime] = {};
  const int16_t t = ScanFromString(line.View(), "%s[t0t13]>SI%s[t44d],%s[t44d],%s[t44d],%s[t44d],%s[t44],%s[t0]",
                                   date, time);
  // The count includes the four skipped fields.
  if (t >= 5) std::memcpy(g.intervalStartDate, date, sizeof date);
  if (t >= 6) std::memcpy(g.intervalStartTime, time, sizeof time);
}

}  // namespace parse
}  // namespace settings

void ParseSettingLine(const SettingsModel& model, const char* text, int16_t changedValue) {
  using namespace settings;
  if (text == nullptr || !model.Allocated()) return;
  const SettingLine line{text, std::strcspn(text, "\r"), changedValue};
  const LineKind* kind = FindLineKind(line.At(0), line.At(1));
  if (kind != nullptr) kind->parse(model, line);
}

void ParseSettingLine(const char* text, int16_t changedValue) { ParseSettingLine(ProgramSettings(), text, changedValue); }
