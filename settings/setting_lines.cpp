// The table of settings lines: for each kind its letters, its parse
// routine, how a refused command of it is named, and the items it stores.
#include "settings/setting_lines.h"

#include <charconv>
#include <cstring>
#include <string>

#include "fmt/format_engine.h"
#include "settings/line_parsers.h"

namespace settings {
namespace {

using Text = std::span<char>;

// Both ends count as inside. The item finders below start their numbers at -1, so a number that
// was not scanned falls outside their ranges, which begin at 1 or higher.
bool Between(int value, int low, int high) { return value >= low && value <= high; }

// ---------------------------------------------------------------- names of refused commands

// The command's character at a position; a blank past its end.
char At(std::string_view c, size_t position) { return position < c.size() ? c[position] : ' '; }

// Returns true so that a describer can end with "return Fixed(...)": true tells CommandErrorText
// that the text is filled in, false that it must write its own.
bool Fixed(Text text, const char* name) {
  FormatToString(text, "%s", name);
  return true;
}

// A name followed by the command's two characters at positions 2 and 3
// (its channel or item number).
bool Numbered(std::string_view c, Text text, const char* name) {
  // The two characters are copied as they stand, not read as a number: "SB07" gives "Interpolation
  // 07", and the shorter "SB7" gives "Interpolation 7" with a blank after it.
  FormatToString(text, "%s %c%c", name, At(c, 2), At(c, 3));
  return true;
}

// Takes the command apart by fixed positions, so it counts on a two-digit channel: in "SA03,2" the
// channel is at 2 and 3 and the alarm number at 5, which gives "Alarm #2, Channel 03".
bool DescribeAlarm(std::string_view c, Text text) {
  FormatToString(text, "Alarm #%c, Channel %c%c", At(c, 5), At(c, 2), At(c, 3));
  return true;
}

bool DescribeMessage(std::string_view c, Text text) {
  const char p2 = At(c, 2);
  // An alarm message "SGALM-n" or a contact message "SGCONT-n".
  const size_t name = p2 == 'A' ? 5 : p2 == 'C' ? 6 : 0;
  // The name starts at position 2, so a command needs name + 2 characters to hold it whole:
  // "SGALM-3" has 7, and substr(2, 5) gives "ALM-3". A shorter one matches neither test below and
  // ends in false.
  if (name != 0 && c.size() >= name + 2) {
    FormatToString(text, "Message %s", c.substr(2, name));
    return true;
  }
  if (p2 == 'T') return Fixed(text, "Title");
  if (p2 == 'P') return Fixed(text, "Panel Message");
  // Nothing has been written to the text at this point, so CommandErrorText can still put its
  // general message there.
  return false;
}

// A range line and a computation channel's line are both named as the
// channel's range.
bool DescribeRange(std::string_view c, Text text) { return Numbered(c, text, "Range Channel"); }

bool DescribeHeader(std::string_view c, Text text) {
  FormatToString(text, "Header %c", At(c, 2));
  return true;
}

// The table number is at position 2 and the two-digit point number at 4 and 5, after the comma:
// "DT1,05" is named "UL1 DATA 05", after the table it belongs to.
bool DescribeTablePoint(std::string_view c, Text text) {
  FormatToString(text, "UL%c DATA %c%c", At(c, 2), At(c, 4), At(c, 5));
  return true;
}

// ---------------------------------------------------------------- item texts

void Copy(Text text, const char* value) { FormatToString(text, "%s", value); }

// A text of the model between double quotes, so that its blanks show.
void Quoted(Text text, const char* value) { FormatToString(text, "\"%s\"", value); }

template <size_t N>
const char* Keyword(const char* const (&names)[N], int code) {
  // The array's own length N is the bound, so a code from the model that is negative or past the
  // last name gives an empty text instead of a read outside the array.
  return code >= 0 && code < static_cast<int>(N) ? names[code] : "";
}

// A value as the recorder holds it: the wire number at the decimal count,
// written with its decimal point ("-100.0", "0.005").
std::string Decimal(double value, int decimals) {
  // The decimal count is held to 0..9 before it is used for the wire number and for placing the
  // point, so both work with the same count.
  const int d = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;
  const int64_t wire = WireFromValue(value, d);
  char digits[24] = {};
  // The sign is set aside here and put back at the end, so that the padding zeros go between the
  // sign and the digits.
  const auto end = std::to_chars(digits, digits + sizeof digits, wire < 0 ? -wire : wire).ptr;
  std::string magnitude(digits, end);
  // Pads to at least d + 1 digits so that one digit stands before the point: wire number 5 with 3
  // decimals becomes "0005" and then "0.005".
  if (magnitude.size() <= static_cast<size_t>(d)) magnitude.insert(0, d + 1 - magnitude.size(), '0');
  // The point goes d digits from the right: 1000 with 1 decimal becomes "100.0". With no decimals
  // no point is written.
  if (d > 0) magnitude.insert(magnitude.size() - d, 1, '.');
  // The sign comes from the wire number, not from the value, so a value whose wire number is 0 is
  // written without a minus.
  return wire < 0 ? "-" + magnitude : magnitude;
}

// The strings Decimal returns live until the end of the whole call expression, so the views on
// them stay valid while the text is formatted. Keep the Decimal calls inside the argument list.
void Span(Text text, double left, double right, int decimals) {
  FormatToString(text, "%s .. %s", std::string_view(Decimal(left, decimals)),
                 std::string_view(Decimal(right, decimals)));
}

// These four shorten the way to a block of the model. They follow the pointers without a test, so
// the model must have its blocks in place before an item text is asked for.
const ChannelRanges& Ranges(const SettingsModel& m) { return *m.blocks->channelRanges; }
const ChannelOptions& Options(const SettingsModel& m) { return *m.blocks->channelOptions; }
const ComputationChannels& Computation(const SettingsModel& m) { return *m.blocks->computationChannels; }
const MessageTexts& Messages(const SettingsModel& m) { return *m.blocks->messageTexts; }

// An ON/OFF switch of the channel options.
template <auto Field>
void SwitchText(const SettingsModel& m, ItemPlace p, Text text) {
  // Field is a pointer to a member of ChannelOptions, so one function serves several switches. The
  // channel number is the index as it stands, with no 1 taken off as there is for messages and
  // headers.
  Copy(text, OnOffText((Options(m).*Field)[p.number]));
}

void ChartSpeedText(const SettingsModel& m, ItemPlace, Text text) {
  FormatToString(text, "%d", m.general->chartSpeed);
}

void ChartSpeed2Text(const SettingsModel& m, ItemPlace, Text text) {
  FormatToString(text, "%d, %s", m.general->chartSpeed2, m.general->chartSpeed2Period);
}

void RecordingModeText(const SettingsModel& m, ItemPlace, Text text) {
  Copy(text, Keyword(RECORDING_MODE_NAMES, m.general->recordingMode));
}
void PrintModeText(const SettingsModel& m, ItemPlace, Text text) {
  Copy(text, Keyword(PRINT_MODE_NAMES, m.general->printMode));
}
void FixModeText(const SettingsModel& m, ItemPlace, Text text) {
  Copy(text, Keyword(FIX_MODE_NAMES, m.general->fixMode));
}

void TitleText(const SettingsModel& m, ItemPlace, Text text) { Quoted(text, Messages(m).title); }
void PanelMessageText(const SettingsModel& m, ItemPlace, Text text) { Quoted(text, Messages(m).panelMessage); }
// Messages are numbered from 1 and stored from 0. MessageItems lets only 1..5 through, so the
// index stays within 0..4.
void MessageText(const SettingsModel& m, ItemPlace p, Text text) { Quoted(text, Messages(m).messages[p.number - 1]); }
void AlarmMessageText(const SettingsModel& m, ItemPlace p, Text text) {
  Quoted(text, Messages(m).alarmMessages[p.number - 1]);
}
void HeaderText(const SettingsModel& m, ItemPlace p, Text text) {
  Quoted(text, m.blocks->headerTexts->headers[p.number - 1]);
}

void IntervalText(const SettingsModel& m, ItemPlace, Text text) {
  const GeneralSettings& g = *m.general;
  // Only the long form shows the second and third periods and the start. In the short form they
  // are left out, so SameSettingItem does not see a difference in them.
  if (g.intervalLongForm == 1)
    FormatToString(text, "%s, %s, %s, start %s %s %s", g.intervalPeriods[0], g.intervalPeriods[1],
                   g.intervalPeriods[2], OnOffText(g.intervalStartOn), g.intervalStartDate, g.intervalStartTime);
  else
    Copy(text, g.intervalPeriods[0]);
}

// Indexed by the junction kind of a user table, so the order of the words must follow the order of
// those codes.
const char* const JUNCTION_WORDS[3] = {"internal, Fahrenheit", "internal, Celsius", "external"};

void UserTableText(const SettingsModel& m, ItemPlace p, Text text) {
  const UserTables& u = *m.blocks->userTables;
  const int i = p.number - 1;
  // A table that is not on reads "OFF" and nothing more, so two models with the table off compare
  // as equal whatever its other fields hold.
  if (u.tableOn[i] != 1) return Copy(text, "OFF");
  FormatToString(text, "ON, %s, junction %s, %d decimals, unit \"%s\"", RangeName(u.inputRange[i]),
                 Keyword(JUNCTION_WORDS, u.junctionKind[i]), u.decimals[i], u.unit[i]);
}

void TablePointText(const SettingsModel& m, ItemPlace p, Text text) {
  const int t = p.number - 1, i = p.second - 1;
  const UserTablePoints& points = *m.blocks->userTablePoints;
  const UserTables& u = *m.blocks->userTables;
  if (points.pointPresent[t][i] != 1) return Copy(text, "none");
  // The input is written with the decimals of the table's input range, the output with the table's
  // own decimal count. The text of a point therefore also depends on the settings of its table.
  FormatToString(text, "input %s, output %s",
                 std::string_view(Decimal(points.pointInput[t][i], RangeDecimals(u.inputRange[t], 0))),
                 std::string_view(Decimal(points.pointOutput[t][i], u.decimals[t])));
}

void InputText(const SettingsModel& m, ItemPlace p, Text text) {
  const ChannelRanges& r = Ranges(m);
  const int ch = p.number;
  const char* type = Keyword(INPUT_TYPE_NAMES, r.inputType[ch]);
  switch (r.inputType[ch]) {
    case INPUT_SKIP:
      return Copy(text, type);
    // These two types are told by their reference channel, where the other types that reach a
    // range show the range's name.
    case INPUT_DELTA:
    case INPUT_RRJC:
      FormatToString(text, "%s %d[w2p0]", type, r.referenceChannel[ch]);
      return;
    // A type code without a name also ends here: Keyword gives an empty text for it and the range
    // name still follows.
    default:
      FormatToString(text, "%s %s", type, RangeName(r.rangeCode[ch]));
      return;
  }
}

void SpanText(const SettingsModel& m, ItemPlace p, Text text) {
  const ChannelRanges& r = Ranges(m);
  Span(text, r.spanLeft[p.number], r.spanRight[p.number], r.spanDecimals[p.number]);
}

void ScaleText(const SettingsModel& m, ItemPlace p, Text text) {
  const ChannelRanges& r = Ranges(m);
  const int ch = p.number;
  // Left, right and unit are shown only while the scale is on, so leftovers of a scale that was
  // switched off do not count in a comparison.
  if (r.scaleOn[ch] != 1) return Copy(text, "OFF");
  FormatToString(text, "%s .. %s, unit \"%s\"", std::string_view(Decimal(r.scaleLeft[ch], r.scaleDecimals[ch])),
                 std::string_view(Decimal(r.scaleRight[ch], r.scaleDecimals[ch])), r.scaleUnit[ch]);
}

void AlarmText(const SettingsModel& m, ItemPlace p, Text text) {
  const ChannelOptions& o = Options(m);
  // The alarm fields are flat arrays, with one index made from the channel and the alarm level.
  const int a = AlarmIndex(p.number, p.second);
  const int type = o.alarmType[a];
  // A type outside ALARM_H..ALARM_DL counts as no alarm. The test also keeps the index into
  // ALARM_TYPE_NAMES below within the known types.
  if (type < ALARM_H || type > ALARM_DL) return Copy(text, "OFF");
  // The setpoint has no decimal count of its own; it is written with the decimals the channel
  // displays, so a change of those changes this text too.
  const std::string setpoint = Decimal(o.alarmSetpoint[a], ChannelDisplayDecimals(*m.blocks, p.number));
  const int kind = o.alarmRelayKind[a];
  // The range test guards the index into RELAY_KIND_LETTERS. Any other kind means no relay, and
  // the stored relay number is then left out.
  if (kind >= RELAY_I && kind <= RELAY_S)
    FormatToString(text, "%s %s, relay %c%d[w2p0]", ALARM_TYPE_NAMES[type], std::string_view(setpoint),
                   RELAY_KIND_LETTERS[kind], o.alarmRelayNumber[a]);
  else
    FormatToString(text, "%s %s, no relay", ALARM_TYPE_NAMES[type], std::string_view(setpoint));
}

void PrintFormatText(const SettingsModel& m, ItemPlace p, Text text) {
  const ChannelOptions& o = Options(m);
  const int ch = p.number;
  // The third part appears only when it is not 0, so a value of 0 reads the same as a line that
  // gives two switches alone.
  if (o.printFormatValue[ch] != 0)
    FormatToString(text, "%s, %s, %d", OnOffText(o.printFormatFirst[ch]), OnOffText(o.printFormatSecond[ch]),
                   o.printFormatValue[ch]);
  else
    FormatToString(text, "%s, %s", OnOffText(o.printFormatFirst[ch]), OnOffText(o.printFormatSecond[ch]));
}

void TagText(const SettingsModel& m, ItemPlace p, Text text) { Quoted(text, Options(m).tag[p.number]); }

void ZoneText(const SettingsModel& m, ItemPlace p, Text text) {
  FormatToString(text, "%d .. %d", Options(m).zoneLeft[p.number], Options(m).zoneRight[p.number]);
}

void PartialText(const SettingsModel& m, ItemPlace p, Text text) {
  const ChannelOptions& o = Options(m);
  const int ch = p.number;
  if (o.partialOn[ch] != 1) return Copy(text, "OFF");
  FormatToString(text, "ON, position %d, limit %s", o.partialPosition[ch],
                 std::string_view(Decimal(o.partialLimit[ch], ChannelDisplayDecimals(*m.blocks, ch))));
}

void ConstantValueText(const SettingsModel& m, ItemPlace p, Text text) {
  ConstantText(Computation(m).constant[p.number], text);
}

void ComputationText(const SettingsModel& m, ItemPlace p, Text text) {
  const ComputationChannels& c = Computation(m);
  // Computation channels are numbered on from the measuring channels. ComputationItems accepts
  // them from MEASURING_CHANNELS + 1, so k starts at 1 and slot 0 of these arrays is not used
  // here.
  const int k = p.number - MEASURING_CHANNELS;
  if (c.computationOn[k] != 1) return Copy(text, "OFF");
  FormatToString(text, "ON, \"%s\"", c.equation[k]);
}

void ComputationSpanText(const SettingsModel& m, ItemPlace p, Text text) {
  const ComputationChannels& c = Computation(m);
  const int k = p.number - MEASURING_CHANNELS;
  Span(text, c.spanLeft[k], c.spanRight[k], c.decimals[k]);
}

void ComputationUnitText(const SettingsModel& m, ItemPlace p, Text text) {
  Quoted(text, Computation(m).unit[p.number - MEASURING_CHANNELS]);
}

// ---------------------------------------------------------------- the items of each kind

constexpr SettingItem CHART_SPEED[] = {{"Chart speed", 0, ChartSpeedText}};
constexpr SettingItem CHART_SPEED_2[] = {{"Second chart speed", 0, ChartSpeed2Text}};
// One system line stores all three modes, so it yields three items, each compared and named on its
// own.
constexpr SettingItem SYSTEM[] = {{"Recording mode", 0, RecordingModeText},
                                  {"Print mode", 0, PrintModeText},
                                  {"Fix mode", 0, FixModeText}};
constexpr SettingItem TITLE[] = {{"Title", 0, TitleText}};
constexpr SettingItem PANEL_MESSAGE[] = {{"Panel message", 0, PanelMessageText}};
// The 1 says how many numbers the name's format takes. SettingItemName chooses its arguments by
// it, so it must agree with the count of %d in the name.
constexpr SettingItem MESSAGE[] = {{"Message %d", 1, MessageText}};
constexpr SettingItem ALARM_MESSAGE[] = {{"Alarm message %d", 1, AlarmMessageText}};
constexpr SettingItem HEADER[] = {{"Header %d", 1, HeaderText}};
constexpr SettingItem INTERVAL[] = {{"Interval", 0, IntervalText}};
constexpr SettingItem USER_TABLE[] = {{"User table %d", 1, UserTableText}};
// Two numbers: the table goes into place.number and the point into place.second, in the order in
// which the name shows them.
constexpr SettingItem TABLE_POINT[] = {{"User table %d point %d", 2, TablePointText}};
// A range line stores the channel's input, span and scale; a SKIP line the
// input only, a DI line no span.
constexpr SettingItem RANGE[] = {{"Channel %d[w2p0] input", 1, InputText},
                                 {"Channel %d[w2p0] scale", 1, ScaleText},
                                 {"Channel %d[w2p0] span", 1, SpanText}};
constexpr SettingItem ALARM[] = {{"Channel %d[w2p0] alarm %d", 2, AlarmText}};
constexpr SettingItem MEMORY_WRITE[] = {
    {"Channel %d[w2p0] memory write", 1, SwitchText<&ChannelOptions::memoryWrite>}};
constexpr SettingItem MOVING_AVERAGE[] = {
    {"Channel %d[w2p0] moving average", 1, SwitchText<&ChannelOptions::movingAverage>}};
constexpr SettingItem INTERPOLATION[] = {
    {"Channel %d[w2p0] interpolation", 1, SwitchText<&ChannelOptions::interpolation>}};
constexpr SettingItem PRINT_FORMAT[] = {{"Channel %d[w2p0] print format", 1, PrintFormatText}};
constexpr SettingItem TAG[] = {{"Channel %d[w2p0] tag", 1, TagText}};
constexpr SettingItem ZONE[] = {{"Channel %d[w2p0] zone", 1, ZoneText}};
constexpr SettingItem PARTIAL[] = {{"Channel %d[w2p0] partial recording", 1, PartialText}};
constexpr SettingItem CONSTANT[] = {{"Constant K%d[w2p0]", 1, ConstantValueText}};
// An ON line of a computation channel stores its equation, span and unit.
constexpr SettingItem COMPUTATION[] = {{"Channel %d[w2p0] computation", 1, ComputationText},
                                       {"Channel %d[w2p0] span", 1, ComputationSpanText},
                                       {"Channel %d[w2p0] unit", 1, ComputationUnitText}};

using Items = std::span<const SettingItem>;

// The number the line carries after its keyword, when it is inside
// low..high (as the parser takes it), else -1.
int16_t Number(const SettingLine& line, const char* format, int low, int high) {
  int16_t n = -1;
  // A scan that stored nothing and a number outside the limits end alike in -1, which the caller
  // takes as no items.
  if (ScanFromString(line.View(), format, &n) < 1 || !Between(n, low, high)) return -1;
  return n;
}

// The items of a line that names one channel (or constant, table ...) by the
// number after its keyword.
Items Numbered(const SettingLine& line, ItemPlace& place, const char* format, int low, int high, Items items) {
  // On a refused line place.number is left at -1 along with the empty list, so a caller must look
  // at the list before it uses the place.
  place.number = Number(line, format, low, high);
  return place.number < 0 ? Items{} : items;
}

Items AlarmItems(const SettingLine& line, ItemPlace& place) {
  int16_t ch = -1, level = -1;
  // Both numbers must be scanned, or the line has no items. "SA03,2" gives channel 3 and level 2.
  if (ScanFromString(line.View(), "%s[t0t13]>SA%d,%d", &ch, &level) < 2) return {};
  if (!Between(ch, 1, ALL_CHANNELS) || !Between(level, 1, ALARM_LEVELS)) return {};
  place = {ch, level};
  return ALARM;
}

Items MessageItems(const SettingLine& line, ItemPlace& place) {
  switch (line.At(2)) {
    case 'T':
      return TITLE;
    case 'P':
      return PANEL_MESSAGE;
    case 'C':
      // The digit follows "SGCONT-", so it is at position 7; after the shorter "SGALM-" it is at
      // 6. Any character other than '1' to '5' gives a number outside 1..5 and so no items.
      place.number = static_cast<int16_t>(line.At(7) - '0');
      return Between(place.number, 1, 5) ? Items(MESSAGE) : Items{};
    case 'A':
      place.number = static_cast<int16_t>(line.At(6) - '0');
      return Between(place.number, 1, 5) ? Items(ALARM_MESSAGE) : Items{};
    default:
      return {};
  }
}

Items HeaderItems(const SettingLine& line, ItemPlace& place) {
  place.number = static_cast<int16_t>(line.At(2) - '0');
  return Between(place.number, 1, 5) ? Items(HEADER) : Items{};
}

Items TablePointItems(const SettingLine& line, ItemPlace& place) {
  int16_t t = -1, p = -1;
  if (ScanFromString(line.View(), "%s[t0t13]>DT%d,%d", &t, &p) < 2) return {};
  if (!Between(t, 1, USER_TABLES) || !Between(p, 1, USER_TABLE_POINTS)) return {};
  // The place is set only after both numbers have passed their limits, since TablePointText takes
  // 1 off each and uses them as indexes.
  place = {t, p};
  return TABLE_POINT;
}

Items RangeItems(const SettingLine& line, ItemPlace& place) {
  // The number is checked first; the tests after it only decide how many items from the front of
  // RANGE the line stores. The order of RANGE, input then scale then span, is therefore part of
  // this method.
  const Items all = Numbered(line, place, "%s[t0t13]>SR%d", 1, MEASURING_CHANNELS, RANGE);
  if (all.empty()) return all;
  // In "SR01,SKIP" the K is at position 6. This test must come before the next one, because SKIP
  // and SCALE both have their S at position 5.
  if (line.At(6) == 'K') return all.first(1);  // SKIP
  if (line.At(5) == 'S') return all;            // SCALE
  char type[10] = {};
  // The channel number is scanned but not stored, so type is the only target: it receives the
  // field after the first comma, up to the next one.
  ScanFromString(line.View(), "%s[t0t13]>SR%d[d],%s[t44]", type);
  // Matches "DI" in either case. The test for the closing NUL keeps out longer words that merely
  // begin with those letters.
  const bool digital = (type[0] == 'D' || type[0] == 'd') && (type[1] == 'I' || type[1] == 'i') && type[2] == '\0';
  // Two items from the front are input and scale, which leaves out the span that a DI line does
  // not carry.
  return digital ? all.first(2) : all;
}

Items ComputationItems(const SettingLine& line, ItemPlace& place) {
  const Items all =
      Numbered(line, place, "%s[t0t13]>SO%d", MEASURING_CHANNELS + 1, ALL_CHANNELS, COMPUTATION);
  // Position 6 is the second letter of the switch: F in "OFF", N in "ON". An OFF line stores only
  // the switch, so only the first item is kept and span and unit are not compared.
  return !all.empty() && line.At(6) == 'F' ? all.first(1) : all;
}

// ---------------------------------------------------------------- the table


constexpr LineKind LINE_KINDS[] = {
    {'A', FirstLetter::Any, "SA", parse::AlarmLine, DescribeAlarm, AlarmItems},
    {'B', FirstLetter::Any, "SB", parse::InterpolationLine,
     [](std::string_view c, Text t) { return Numbered(c, t, "Interpolation"); },
     [](const SettingLine& l, ItemPlace& p) { return Numbered(l, p, "%s[t0t13]>SB%d", 1, ALL_CHANNELS, INTERPOLATION); }},
    {'C', FirstLetter::S, "SC", parse::ChartSpeedLine, [](std::string_view, Text t) { return Fixed(t, "Chart Speed"); },
     [](const SettingLine&, ItemPlace&) { return Items(CHART_SPEED); }},
    {'C', FirstLetter::NotS, "WC", parse::MemoryWriteLine,
     [](std::string_view c, Text t) { return Numbered(c, t, "IC Data"); },
     [](const SettingLine& l, ItemPlace& p) { return Numbered(l, p, "%s[t0t13]>WC%d", 1, ALL_CHANNELS, MEMORY_WRITE); }},
    {'E', FirstLetter::Any, "SE", parse::ChartSpeed2Line, [](std::string_view, Text t) { return Fixed(t, "CHART'"); },
     [](const SettingLine&, ItemPlace&) { return Items(CHART_SPEED_2); }},
    {'F', FirstLetter::Any, "SF", parse::PrintFormatLine,
     [](std::string_view c, Text t) { return Numbered(c, t, "Print Format"); },
     [](const SettingLine& l, ItemPlace& p) { return Numbered(l, p, "%s[t0t13]>SF%d", 1, ALL_CHANNELS, PRINT_FORMAT); }},
    {'G', FirstLetter::Any, "SG", parse::MessageLine, DescribeMessage, MessageItems},
    {'H', FirstLetter::Any, "SH", parse::HeaderLine, DescribeHeader, HeaderItems},
    {'I', FirstLetter::Any, "SI", parse::IntervalLine, [](std::string_view, Text t) { return Fixed(t, "Interval"); },
     [](const SettingLine&, ItemPlace&) { return Items(INTERVAL); }},
    {'K', FirstLetter::S, "SK", parse::ConstantLine,
     [](std::string_view c, Text t) { return Numbered(c, t, "Constant"); },
     [](const SettingLine& l, ItemPlace& p) {
       // The highest constant number is the count of computation channels, not ALL_CHANNELS as for
       // the lines that name a channel.
       return Numbered(l, p, "%s[t0t13]>SK%d", 1, COMPUTATION_CHANNELS, CONSTANT);
     }},
    // A refused user-table head has no name of its own.
    {'L', FirstLetter::Any, "UL", parse::UserTableLine, nullptr,
     [](const SettingLine& l, ItemPlace& p) { return Numbered(l, p, "%s[t0t13]>UL%d", 1, USER_TABLES, USER_TABLE); }},
    {'O', FirstLetter::Any, "SO", parse::ComputationLine, DescribeRange, ComputationItems},
    {'P', FirstLetter::S, "SP", parse::PartialLine, [](std::string_view c, Text t) { return Numbered(c, t, "Partial"); },
     [](const SettingLine& l, ItemPlace& p) { return Numbered(l, p, "%s[t0t13]>SP%d", 1, ALL_CHANNELS, PARTIAL); }},
    {'R', FirstLetter::S, "SR", parse::RangeLine, DescribeRange, RangeItems},
    {'S', FirstLetter::S, "SS", parse::SystemLine, [](std::string_view, Text t) { return Fixed(t, "System"); },
     [](const SettingLine&, ItemPlace&) { return Items(SYSTEM); }},
    {'T', FirstLetter::S, "ST", parse::TagLine, [](std::string_view c, Text t) { return Numbered(c, t, "Tag"); },
     [](const SettingLine& l, ItemPlace& p) { return Numbered(l, p, "%s[t0t13]>ST%d", 1, ALL_CHANNELS, TAG); }},
    {'T', FirstLetter::NotS, "DT", parse::TablePointLine, DescribeTablePoint, TablePointItems},
    {'V', FirstLetter::Any, "SV", parse::MovingAverageLine,
     [](std::string_view c, Text t) { return Numbered(c, t, "Moving Average"); },
     [](const SettingLine& l, ItemPlace& p) {
       return Numbered(l, p, "%s[t0t13]>SV%d", 1, ALL_CHANNELS, MOVING_AVERAGE);
     }},
    {'Z', FirstLetter::Any, "SZ", parse::ZoneLine, [](std::string_view c, Text t) { return Numbered(c, t, "Zone"); },
     [](const SettingLine& l, ItemPlace& p) { return Numbered(l, p, "%s[t0t13]>SZ%d", 1, ALL_CHANNELS, ZONE); }},
};

// Apart from Any, the two comparisons must agree: S needs an 'S', and NotS takes every other
// character, not just the one in the row's keyword. "XC" therefore fits the "WC" row.
bool Holds(FirstLetter test, char first) {
  return test == FirstLetter::Any || (test == FirstLetter::S) == (first == 'S');
}

}  // namespace

// The table is a constant with static storage, so the span and pointers to its rows stay valid for
// the whole run.
std::span<const LineKind> LineKinds() { return LINE_KINDS; }

// The second letter chooses the row and the first only narrows it. C and T have two rows each, one
// for S and one for NotS, so at most one row fits a pair and the order of the table does not
// matter. The match is case-sensitive, and nullptr means no kind of setting line.
const LineKind* FindLineKind(char first, char letter) {
  for (const LineKind& kind : LINE_KINDS)
    if (kind.letter == letter && Holds(kind.first, first)) return &kind;
  return nullptr;
}

// Falls back on the second letter alone, for naming a refused command only. "XK05" is no setting
// line to FindLineKind, but here it finds the "SK" row and is named "Constant 05". Do not use it
// to decide whether a line can be parsed.
const LineKind* NamingLineKind(char first, char letter) {
  if (const LineKind* kind = FindLineKind(first, letter)) return kind;
  for (const LineKind& kind : LINE_KINDS)
    if (kind.letter == letter) return &kind;
  return nullptr;
}

std::span<const SettingItem> SettingLineItems(const char* text, ItemPlace& place) {
  // Cleared before anything else, so a kind whose items carry no number, and a line that is
  // refused early, do not keep the numbers of an earlier call.
  place = {};
  if (text == nullptr) return {};
  // The line is taken up to its first CR, or whole when it has none.
  const SettingLine line{text, std::strcspn(text, "\r"), 0};
  const LineKind* kind = FindLineKind(line.At(0), line.At(1));
  // Each row of the table has an items function, so it is called without a test. A new row must
  // bring one too, unlike describe, which may be nullptr.
  return kind == nullptr ? Items{} : kind->items(line, place);
}

// The item's name serves as the format itself when it takes numbers, so it must come from the
// tables above and not from a setting file.
void SettingItemName(const SettingItem& item, ItemPlace place, std::span<char> name) {
  if (item.numbers == 0)
    FormatToString(name, "%s", item.name);
  else if (item.numbers == 1)
    FormatToString(name, item.name, place.number);
  else
    FormatToString(name, item.name, place.number, place.second);
}

// Compares what an operator would read, not the stored fields: values that differ only beyond the
// decimals shown are the same, and so are two settings that are both OFF. The place must come from
// SettingLineItems with a list that was not empty, as the item texts use it as an index unchecked.
bool SameSettingItem(const SettingItem& item, ItemPlace place, const SettingsModel& a, const SettingsModel& b) {
  char first[ITEM_TEXT_SIZE] = {};
  char second[ITEM_TEXT_SIZE] = {};
  item.text(a, place, std::span<char>(first));
  item.text(b, place, std::span<char>(second));
  return std::strcmp(first, second) == 0;
}

}  // namespace settings

void CommandErrorText(const char* command, std::span<char> text) {
  using namespace settings;
  // A null command becomes an empty one. At then gives blanks for both letters, no row fits, and
  // the general message is written with nothing after it.
  const std::string_view c = command == nullptr ? std::string_view() : std::string_view(command);
  const LineKind* kind = NamingLineKind(At(c, 0), At(c, 1));
  // Three ways lead on to the general message: no row for the letter, a row without a describer
  // such as "UL", or a describer that returns false, as DescribeMessage does for an unknown
  // message.
  if (kind != nullptr && kind->describe != nullptr && kind->describe(c, text)) return;
  // At most the first five characters are shown: "UL1,ON" gives "Unknown Error in UL1,O". The
  // command is passed as an argument, so a % in it is not read as a format.
  FormatToString(text, "Unknown Error in %s", c.substr(0, 5));
}
