// The settings model: the one in-memory copy of every recorder setting that
// the program reads, edits, stores and sends.
//
// Contract
// - Seven blocks (recorderSettings.*) allocated once at start-up by
//   AllocateSettingsModel(), zero-filled, and one static record,
//   generalSettings.  Every module that needs a setting reads and writes the
//   fields directly; there is no access layer.
// - Channel-indexed arrays use the channel number as index: element 0 is never
//   used, channel n is element n.  ChannelRanges covers channels 1..30,
//   ChannelOptions 1..60, ComputationChannels k = channel - 30 (1..30).
//   Alarm arrays hold 7 levels per channel at [channel * 7 + level], level
//   1..6 (AlarmIndex()).
// - Number convention: every span, scale, setpoint and limit is a double in
//   engineering units.  On the wire and in setting files it is an integer, the
//   value times 10^decimals (WireFromValue / ValueFromWire).
// - Texts are fixed-size NUL-terminated arrays; the size includes the NUL.
// - The blocks are never cleared as a whole: a download or a setting file
//   overwrites only what its lines mention.
// - settingsRead: set while the model holds the settings just downloaded
//   from the recorder.  Owned here; the others ask SettingsRead() and tell
//   it with MarkSettingsRead / ForgetSettingsRead (start-up forgets, the
//   main menu and the settings menu mark and forget, the card settings
//   transfer forgets).
#pragma once

#include <cstdint>
#include <span>

inline constexpr int MEASURING_CHANNELS = 30;   // channels 1..30
inline constexpr int ALL_CHANNELS = 60;         // channels 1..60 (31..60 computation)
inline constexpr int COMPUTATION_CHANNELS = 30; // k = channel - 30, 1..30
inline constexpr int ALARM_LEVELS = 6;          // levels 1..6
inline constexpr int USER_TABLES = 3;           // tables 1..3 at index 0..2
inline constexpr int USER_TABLE_POINTS = 33;    // points 1..33 at index 0..32
inline constexpr int RANGE_CODES = 45;          // rows of RANGE_TABLE

// Text sizes, NUL included.
inline constexpr int SCALE_UNIT_SIZE = 7;
inline constexpr int TAG_SIZE = 8;
inline constexpr int EQUATION_SIZE = 37;
inline constexpr int COMPUTATION_UNIT_SIZE = 7;
inline constexpr int TITLE_SIZE = 33;
inline constexpr int MESSAGE_SIZE = 17;
inline constexpr int HEADER_SIZE = 81;
inline constexpr int TABLE_UNIT_SIZE = 9;

// ---------------------------------------------------------------- code sets

// InputType: the row index of INPUT_TYPE_NAMES.
enum InputType : int16_t {
  INPUT_SKIP = 0,
  INPUT_DELTA = 1,
  INPUT_DI = 2,
  INPUT_VOLT = 3,
  INPUT_TC = 4,
  INPUT_RTD = 5,
  INPUT_ACV = 6,
  INPUT_ACA = 7,
  INPUT_UL = 8,
  INPUT_RRJC = 9,
};
inline constexpr int INPUT_TYPES = 10;
inline constexpr const char* INPUT_TYPE_NAMES[INPUT_TYPES] = {
    "SKIP", "DELTA", "DI", "VOLT", "TC", "RTD", "ACV", "ACA", "UL", "RRJC"};

// AlarmType: 0 = level off.  Rows 7 and 8 of the name table are "OFF", "ON".
enum AlarmType : int16_t {
  ALARM_OFF = 0,
  ALARM_H = 1,
  ALARM_L = 2,
  ALARM_RH = 3,
  ALARM_RL = 4,
  ALARM_DH = 5,
  ALARM_DL = 6,
};
inline constexpr const char* ALARM_TYPE_NAMES[9] = {"", "H", "L", "RH", "RL", "dH", "dL", "OFF", "ON"};

// RelayKind: the letter of kind k is RELAY_KIND_LETTERS[k] (blank for none).
enum RelayKind : int16_t {
  RELAY_NONE = 0,
  RELAY_I = 1,
  RELAY_E = 2,
  RELAY_S = 3,
};
inline constexpr const char RELAY_KIND_LETTERS[] = " IES";

// JunctionKind of a user table.  The recorder writes its degree sign as the
// byte 0xE1.
enum JunctionKind : int16_t {
  JUNCTION_INTERNAL_F = 0,
  JUNCTION_INTERNAL_C = 1,
  JUNCTION_EXTERNAL = 2,
};
inline constexpr char RECORDER_DEGREE = '\xE1';
inline constexpr const char* JUNCTION_KIND_NAMES[3] = {"INT-\xE1" "F", "INT-\xE1" "C", "EXT"};

// The three keyword sets of the system-mode line, looked up at [field value].
inline constexpr const char* RECORDING_MODE_NAMES[3] = {"TREND", "LOGGING", ""};
inline constexpr const char* PRINT_MODE_NAMES[3] = {"NONE", "PRINT", "CHANGE"};
inline constexpr const char* FIX_MODE_NAMES[3] = {"AUTO", "FIX", ""};

// Every switch is written "ON" for 1 and "OFF" for 0.
inline constexpr const char* OnOffText(int v) { return v == 1 ? "ON" : "OFF"; }

// ---------------------------------------------------------------- ranges

// One row of the input-range table.  [unit] is the temperature unit
// (0 Celsius, 1 Fahrenheit); minimum and maximum are the default span ends,
// whole units; decimals the span's decimal count.
struct RangeRow {
  const char* name;
  int16_t minimum[2];
  int16_t maximum[2];
  int16_t decimals[2];
};

inline constexpr RangeRow RANGE_TABLE[RANGE_CODES] = {
    {"VOLT", {0, 0}, {0, 0}, {0, 0}},
    {"CONTACT", {0, 0}, {0, 0}, {0, 0}},
    {"20mV", {-20, -20}, {20, 20}, {3, 3}},
    {"60mV", {-60, -60}, {60, 60}, {2, 2}},
    {"200mV", {-200, -200}, {200, 200}, {2, 2}},
    {"2V", {-2, -2}, {2, 2}, {4, 4}},
    {"6V", {-6, -6}, {6, 6}, {3, 3}},
    {"20V", {-20, -20}, {20, 20}, {3, 3}},
    {"50V", {-50, -50}, {50, 50}, {2, 2}},
    {"TYPE-R", {0, 32}, {1760, 3200}, {1, 0}},
    {"TYPE-S", {0, 32}, {1760, 3200}, {1, 0}},
    {"TYPE-B", {400, 32}, {1820, 3308}, {1, 0}},
    {"TYPE-K", {-200, -328}, {1370, 2498}, {1, 0}},
    {"TYPE-E", {-200, -328}, {800, 1472}, {1, 1}},
    {"TYPE-J", {-200, -328}, {1100, 2012}, {1, 1}},
    {"TYPE-T", {-200, -328}, {400, 752}, {1, 1}},
    {"TYPE-L", {-200, -328}, {900, 1652}, {1, 1}},
    {"TYPE-U", {-200, -328}, {400, 752}, {1, 1}},
    {"TYPE-N", {0, 32}, {1300, 2372}, {1, 0}},
    {"TYPE-W", {0, 32}, {2315, 4199}, {1, 0}},
    {"Kp-Au7Fe", {0, 0}, {300, 300}, {1, 1}},
    {"JPt100:1", {-200, -328}, {550, 1022}, {1, 1}},
    {"JPt100:2", {-200, -328}, {250, 482}, {1, 1}},
    {"JPt50:2", {-200, -328}, {550, 1022}, {1, 1}},
    {"Pt100:1", {-200, -328}, {600, 1112}, {1, 1}},
    {"Pt100:2", {-200, -328}, {250, 482}, {1, 1}},
    {"JPt100:1-H", {-140, -220}, {150, 302}, {2, 1}},
    {"JPt100:2-H", {-70, -94}, {70, 158}, {2, 1}},
    {"Pt100:1-H", {-140, -220}, {150, 302}, {2, 1}},
    {"Pt100:2-H", {-70, -94}, {70, 158}, {2, 1}},
    {"J263*B", {0, 0}, {300, 300}, {1, 1}},
    {"Ni100:1-S", {-200, -328}, {250, 482}, {1, 1}},
    {"Ni100:1-D", {-60, -76}, {180, 356}, {1, 1}},
    {"Ni120:1", {-70, -94}, {200, 392}, {1, 1}},
    {"Cu10:GE", {-200, -328}, {300, 572}, {1, 1}},
    {"Cu10:L&N", {-200, -328}, {300, 572}, {1, 1}},
    {"Cu10:WEED", {-200, -328}, {300, 572}, {1, 1}},
    {"Cu10:BAILEY", {-200, -328}, {300, 572}, {1, 1}},
    {"25Vrms", {0, 0}, {25, 25}, {2, 2}},
    {"250Vrms", {0, 0}, {250, 250}, {1, 1}},
    {"250mArms", {0, 0}, {250, 250}, {1, 1}},
    {"2.5Arms", {0, 0}, {3, 3}, {3, 3}},  // maximum in whole units: 3, not 2.5
    {"UL1", {0, 0}, {0, 0}, {0, 0}},
    {"UL2", {0, 0}, {0, 0}, {0, 0}},
    {"UL3", {0, 0}, {0, 0}, {0, 0}},
};

// Useful range codes.
inline constexpr int16_t RANGE_VOLT = 0;
inline constexpr int16_t RANGE_CONTACT = 1;
inline constexpr int16_t RANGE_FIRST_VOLTAGE = 2;  // "20mV"
inline constexpr int16_t RANGE_LAST_VOLTAGE = 8;   // "50V"
inline constexpr int16_t RANGE_UL1 = 42;           // "UL1"; UL2, UL3 follow

// Table lookups that tolerate a code or unit out of range (a model filled
// from a damaged file must not make a reader index outside the table): an
// out-of-range code reads as row 0, a unit other than 1 as unit 0.
const char* RangeName(int code);
int16_t RangeMinimum(int code, int unit);
int16_t RangeMaximum(int code, int unit);
int16_t RangeDecimals(int code, int unit);

// ---------------------------------------------------------------- blocks

// Measuring channels 1..30.
struct ChannelRanges {
  int16_t inputType[MEASURING_CHANNELS + 1];
  int16_t scaleOn[MEASURING_CHANNELS + 1];
  int16_t spanDecimals[MEASURING_CHANNELS + 1];
  int16_t scaleDecimals[MEASURING_CHANNELS + 1];
  int16_t rangeCode[MEASURING_CHANNELS + 1];
  int16_t referenceChannel[MEASURING_CHANNELS + 1];  // DELTA and RRJC
  char scaleUnit[MEASURING_CHANNELS + 1][SCALE_UNIT_SIZE];
  double spanLeft[MEASURING_CHANNELS + 1];
  double spanRight[MEASURING_CHANNELS + 1];
  double scaleLeft[MEASURING_CHANNELS + 1];
  double scaleRight[MEASURING_CHANNELS + 1];
  int16_t changed[MEASURING_CHANNELS + 1];
};

inline constexpr int ALARM_SLOTS = (ALL_CHANNELS + 1) * (ALARM_LEVELS + 1);
inline constexpr int AlarmIndex(int channel, int level) { return channel * (ALARM_LEVELS + 1) + level; }

// Options of channels 1..60.
struct ChannelOptions {
  int16_t memoryWrite[ALL_CHANNELS + 1];
  int16_t partialOn[ALL_CHANNELS + 1];
  int16_t partialPosition[ALL_CHANNELS + 1];
  int16_t printFormatFirst[ALL_CHANNELS + 1];
  int16_t printFormatSecond[ALL_CHANNELS + 1];
  int16_t printFormatValue[ALL_CHANNELS + 1];  // 0 = absent
  int16_t zoneLeft[ALL_CHANNELS + 1];
  int16_t zoneRight[ALL_CHANNELS + 1];
  int16_t movingAverage[ALL_CHANNELS + 1];
  int16_t interpolation[ALL_CHANNELS + 1];
  char tag[ALL_CHANNELS + 1][TAG_SIZE];
  double partialLimit[ALL_CHANNELS + 1];
  double alarmSetpoint[ALARM_SLOTS];     // [AlarmIndex(channel, level)]
  int16_t alarmRelayNumber[ALARM_SLOTS];
  int16_t alarmRelayKind[ALARM_SLOTS];   // RelayKind
  int16_t alarmType[ALARM_SLOTS];        // AlarmType, 0 = level off
};

// Computation channels k = channel - 30, 1..30, and constants K01..K30.
struct ComputationChannels {
  int16_t decimals[COMPUTATION_CHANNELS + 1];
  int16_t computationOn[COMPUTATION_CHANNELS + 1];
  char equation[COMPUTATION_CHANNELS + 1][EQUATION_SIZE];
  char unit[COMPUTATION_CHANNELS + 1][COMPUTATION_UNIT_SIZE];
  double spanLeft[COMPUTATION_CHANNELS + 1];
  double spanRight[COMPUTATION_CHANNELS + 1];
  int16_t changed[COMPUTATION_CHANNELS + 1];
  double constant[COMPUTATION_CHANNELS + 1];  // plain value, no decimal count
  int16_t constantChanged[COMPUTATION_CHANNELS + 1];
};

// Title, panel message, messages 1..5 (messages[0..4]) and alarm messages
// 1..5 (alarmMessages[0..4]).  changed: [0] panel message, [n] message n,
// [5 + n] alarm message n.  The title has no changed flag; titleSupplied is
// 1 when the title was read from the recorder or a setting file or edited by
// the operator since the flags were last cleared (only-changed sending
// leaves out a title that nothing supplied).
struct MessageTexts {
  char title[TITLE_SIZE];
  char panelMessage[MESSAGE_SIZE];
  char messages[5][MESSAGE_SIZE];
  char alarmMessages[5][MESSAGE_SIZE];
  int16_t changed[11];
  int16_t titleSupplied;
};

// Headers 1..5 at index 0..4.
struct HeaderTexts {
  char headers[5][HEADER_SIZE];
  int16_t changed[5];
};

// User tables 1..3 at index 0..2.
struct UserTables {
  int16_t junctionKind[USER_TABLES];  // JunctionKind
  int16_t inputRange[USER_TABLES];    // range code 2..8
  int16_t decimals[USER_TABLES];      // of output values and of UL channel spans
  int16_t tableOn[USER_TABLES];
  char unit[USER_TABLES][TABLE_UNIT_SIZE];
  int16_t changed[USER_TABLES];
};

// Points 1..33 of each table at [table - 1][point - 1].  pointInput carries the
// unit-0 decimals of the table's inputRange, pointOutput the table's decimals.
struct UserTablePoints {
  int16_t pointPresent[USER_TABLES][USER_TABLE_POINTS];
  double pointInput[USER_TABLES][USER_TABLE_POINTS];
  double pointOutput[USER_TABLES][USER_TABLE_POINTS];
};

// The seven blocks.  Null until AllocateSettingsModel() succeeds.
struct RecorderSettings {
  ComputationChannels* computationChannels = nullptr;
  ChannelRanges* channelRanges = nullptr;
  ChannelOptions* channelOptions = nullptr;
  MessageTexts* messageTexts = nullptr;
  HeaderTexts* headerTexts = nullptr;
  UserTablePoints* userTablePoints = nullptr;
  UserTables* userTables = nullptr;
};

// Recorder-wide settings; zero at start.
struct GeneralSettings {
  int16_t recordingMode = 0;       // 0 TREND, 1 LOGGING
  int16_t printMode = 0;           // 0 NONE, 1 PRINT, 2 CHANGE
  int16_t fixMode = 0;             // 0 AUTO, 1 FIX
  int16_t intervalLongForm = 0;    // 1: six-field interval setting
  int16_t computationPresent = 0;  // 1: the recorder has channels 31..60
  char chartSpeed2Period[22] = {};
  int16_t userTablesPresent = 0;
  int16_t intervalStartOn = 0;
  int16_t chartSpeed = 0;          // 1..1500
  int16_t chartSpeed2 = 0;         // 1..1500
  int16_t channelCount = 0;        // 10, 20, 30 (from a file: highest channel seen)
  char intervalPeriods[3][6] = {};
  char intervalStartDate[9] = {};
  char intervalStartTime[9] = {};
};

extern RecorderSettings recorderSettings;
extern GeneralSettings generalSettings;

// Allocates the seven blocks zero-filled in the order ComputationChannels,
// ChannelRanges, ChannelOptions, MessageTexts, HeaderTexts, UserTablePoints,
// UserTables.  Returns 0 when all exist, or k (1..7) when block k could not be
// allocated, after releasing blocks 1..k-1.  Calling it again while the model
// exists returns 0 and keeps the contents.
int16_t AllocateSettingsModel();

// Releases the blocks in reverse order (program exit).
void ReleaseSettingsModel();

// settingsRead.  True while the model holds the settings just downloaded
// from the recorder, so the features that need them need not download
// again.
bool SettingsRead();
// The model now holds what the recorder holds (a download filled it).
void MarkSettingsRead();
// The recorder may now hold other settings than the model (something was
// sent to it, or the model was filled from elsewhere): the next feature
// that needs them downloads again.
void ForgetSettingsRead();

// ---------------------------------------------------------------- a model

// A settings model as the parser fills it and the encoder writes it out:
// the seven blocks, the recorder-wide record and the partial option that a
// partial-recording line with ON sets.  ProgramSettings() is the program's
// own (recorderSettings, generalSettings, commConfig.partialOption);
// settings::ModelStorage holds another, such as the recorder's settings
// beside the operator's.  A handle owns nothing.
struct SettingsModel {
  RecorderSettings* blocks = nullptr;
  GeneralSettings* general = nullptr;
  int16_t* partialOption = nullptr;

  // Whether the seven blocks, the record and the option are all there.
  bool Allocated() const;
};

SettingsModel ProgramSettings();

// ---------------------------------------------------------------- numbers

// Display decimals of channel 1..60: scaleDecimals of a scaled measuring
// channel, else its spanDecimals; for 31..60 the computation channel's
// decimals.  0 for a channel number outside 1..60.
int16_t ChannelDisplayDecimals(int channel);
// The same for a model's blocks (all seven must be there).
int16_t ChannelDisplayDecimals(const RecorderSettings& blocks, int channel);

// value * 10^decimals rounded to the nearest integer (halves away from zero)
// and clamped to the 32-bit range; NaN gives 0.
int32_t WireFromValue(double value, int decimals);

// number * 10^-decimals.
double ValueFromWire(double number, int decimals);

// The text form of a computation constant, at most 20 characters, as shown in
// the constants popup and sent in SK lines.  Writes into text (always
// NUL-terminated, cut to its capacity) and returns its length.
int16_t ConstantText(double value, std::span<char> text);

namespace settings {
// Sets every changed flag of the model to 0 and clears the title's supplied
// mark, so that what a setting file then marks is exactly what it holds.
void ClearChangedFlags();

// A settings model of its own: the seven blocks allocated zero-filled, the
// record and the partial option at zero, all released with it.  Ok() is
// false when the memory could not be had; Model() is then not Allocated().
class ModelStorage {
 public:
  ModelStorage();
  ~ModelStorage();
  ModelStorage(const ModelStorage&) = delete;
  ModelStorage& operator=(const ModelStorage&) = delete;

  bool Ok() const { return Model().Allocated(); }
  SettingsModel Model() const {
    return {const_cast<RecorderSettings*>(&blocks_), const_cast<GeneralSettings*>(&general_),
            const_cast<int16_t*>(&partialOption_)};
  }

 private:
  RecorderSettings blocks_;
  GeneralSettings general_;
  int16_t partialOption_ = 0;
};

// Makes `to` hold what `from` holds: the seven blocks, the recorder-wide
// record and the partial option.  Both must be Allocated(); nothing is done
// otherwise.
void CopySettingsModel(const SettingsModel& from, const SettingsModel& to);

// Test seam: when set, block k (1..7) of the next AllocateSettingsModel()
// call fails as though memory were exhausted.  0 turns it off.
void FailAllocationOfBlockForTest(int16_t block);
}  // namespace settings
