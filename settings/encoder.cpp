// The setting command encoder and the sending of single setting commands.
#include "settings/encoder.h"

#include <cstring>
#include <string_view>

#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "link/comm_config.h"
#include "link/recorder_link.h"
#include "settings/model.h"

// Turns the settings model into command lines and delivers them one at a time to a setting file or
// over the recorder link. EncodeSettings builds an Encoder whose Run walks the model in a fixed
// order; its methods format lines and pass them through Send to SendSettingCommand, where file and
// link part ways. A false result travels back through the && chains and early returns, so no line
// follows a failed one. The globals are shared with the caller, which must set them up before a
// run, because progress and refused commands are shown from them while lines go out.
int16_t onlyChangedMode = 0;
double progressSent = 0;
double progressTotal = 0;
int16_t progressPanel = -1;

namespace settings {
namespace {

constexpr size_t LINE_SIZE = 201;  // 200 characters and the NUL

// Keyword of a code, or "" for a code outside its table (a damaged model
// never makes the encoder read outside a table).
template <size_t N>
const char* Keyword(const char* const (&names)[N], int code) {
  // Both bounds are tested before indexing: code 3 in a three-name table gives an empty field, and
  // the line keeps its commas.
  return code >= 0 && code < static_cast<int>(N) ? names[code] : "";
}

// One run over the model for one destination. The bool methods also return true when they had
// nothing to write, so an unchanged item does not stop the run.
class Encoder {
 public:
  Encoder(int16_t toFile, int16_t fileHandle) : toFile_(toFile), fileHandle_(fileHandle) {}

  // Formats one line and hands it on; false once a line failed.
  template <class... A>
  bool Line(std::string_view format, A&&... args) {
    char line[LINE_SIZE] = {};
    FormatToString(line, format, std::forward<A>(args)...);
    return Send(line);
  }

  bool Send(const char* line) { return SendSettingCommand(line, toFile_, fileHandle_) == 0; }

  // Whether a flagged item is written in this run; counts it when it is.
  bool Selected(int16_t changed) {
    // A skipped item is not counted, so progressTotal must be worked out by the same rule for the
    // indicator to end at 100. Counting happens before sending, so the percentage shown after a
    // line already includes its item.
    if (onlyChangedMode == 1 && changed != 1) return false;
    progressSent += 1;
    return true;
  }

  bool Run();

 private:
  bool General();
  bool Texts();
  bool UserTableLines();
  bool MeasuringChannel(int ch);
  bool ComputationChannel(int ch);
  bool ChannelLines(int ch, int decimals);

  // Only the value 1 means a file. It also brings in the partial lines regardless of the
  // recorder's option, and the closing "EN".
  int16_t toFile_;
  int16_t fileHandle_;
};

bool Encoder::General() {
  const GeneralSettings& g = generalSettings;
  // These lines have no changed flag, so they go out even in only-changed mode and do not move the
  // progress count.
  return Line("SC%d", g.chartSpeed) && Line("SE%d,%s", g.chartSpeed2, g.chartSpeed2Period) &&
         Line("SS%s,%s,%s", Keyword(RECORDING_MODE_NAMES, g.recordingMode), Keyword(PRINT_MODE_NAMES, g.printMode),
              Keyword(FIX_MODE_NAMES, g.fixMode));
}

bool Encoder::Texts() {
  const MessageTexts& m = *recorderSettings.messageTexts;
  // The title has no changed flag: it goes out unless only changed items are
  // sent and nothing supplied it (a setting file without a title line must
  // not blank the recorder's title).
  if ((onlyChangedMode != 1 || m.titleSupplied == 1) && !Line("SGTITLE,%s", m.title)) return false;
  // One flag array serves three groups: changed[0] is the panel message, 1..5 the messages and
  // 6..10 the alarm messages. The texts themselves start at 0, so message 3 uses changed[3] but
  // messages[2].
  if (Selected(m.changed[0]) && !Line("SGPANEL,%s", m.panelMessage)) return false;
  for (int n = 1; n <= 5; ++n)
    if (Selected(m.changed[n]) && !Line("SGCONT-%d,%s", n, m.messages[n - 1])) return false;
  for (int n = 1; n <= 5; ++n)
    if (Selected(m.changed[5 + n]) && !Line("SGALM-%d,%s", n, m.alarmMessages[n - 1])) return false;
  const HeaderTexts& h = *recorderSettings.headerTexts;
  for (int n = 1; n <= 5; ++n)
    if (Selected(h.changed[n - 1]) && !Line("SH%d,%s", n, h.headers[n - 1])) return false;

  const GeneralSettings& g = generalSettings;
  // The interval is unflagged too. The short form sends just the first period and leaves out the
  // start switch, date and time.
  if (g.intervalLongForm == 1)
    return Line("SI%s,%s,%s,%s,%s,%s", g.intervalPeriods[0], g.intervalPeriods[1], g.intervalPeriods[2],
                OnOffText(g.intervalStartOn), g.intervalStartDate, g.intervalStartTime);
  return Line("SI%s", g.intervalPeriods[0]);
}

bool Encoder::UserTableLines() {
  if (generalSettings.userTablesPresent != 1) return true;
  const UserTables& u = *recorderSettings.userTables;
  const UserTablePoints& points = *recorderSettings.userTablePoints;
  for (int t = 1; t <= USER_TABLES; ++t) {
    const int i = t - 1;
    // The flag covers a table together with its points: an unchanged table skips its DT lines as
    // well.
    if (!Selected(u.changed[i])) continue;
    // Input range first, junction second, as the recorder takes the command.
    const bool ok = u.tableOn[i] == 1 ? Line("UL%d,ON,%s,%s,%d,%s", t, RangeName(u.inputRange[i]),
                                             Keyword(JUNCTION_KIND_NAMES, u.junctionKind[i]), u.decimals[i], u.unit[i])
                                      : Line("UL%d,OFF", t);
    if (!ok) return false;
    for (int p = 1; p <= USER_TABLE_POINTS; ++p) {
      if (points.pointPresent[i][p - 1] != 1) continue;
      // Input and output values have separate decimal counts. With the "20mV" range (3 decimals)
      // and a table of 1 decimal, the point 12.5 to 40.0 goes out as 12500 and 400.
      if (!Line("DT%d,%d,%d[b4],%d[b4]", t, p,
                WireFromValue(points.pointInput[i][p - 1], RangeDecimals(u.inputRange[i], 0)),
                WireFromValue(points.pointOutput[i][p - 1], u.decimals[i])))
        return false;
    }
  }
  return true;
}

bool Encoder::MeasuringChannel(int ch) {
  const ChannelRanges& c = *recorderSettings.channelRanges;
  if (!Selected(c.changed[ch])) return true;
  // d starts as the span's decimal count, and left and right are converted with it here, before a
  // scaled channel replaces d. The final d goes to ChannelLines for the alarm and partial values.
  int d = c.spanDecimals[ch];
  const int32_t left = WireFromValue(c.spanLeft[ch], d);
  const int32_t right = WireFromValue(c.spanRight[ch], d);
  const char* typeName = Keyword(INPUT_TYPE_NAMES, c.inputType[ch]);
  const char* rangeName = RangeName(c.rangeCode[ch]);
  bool ok = true;
  if (c.inputType[ch] == INPUT_SKIP) {
    // A skipped channel is written as such even when it was scaled before;
    // its alarm and partial values still carry the scale decimals then, as
    // the model holds them.
    ok = Line("SR%d[w2p0],SKIP", ch);
    if (c.scaleOn[ch] == 1) d = c.scaleDecimals[ch];
  } else if (c.scaleOn[ch] == 1) {
    // Span ends keep the span decimals while scale ends take the scale decimals. A span end of 20
    // with 3 decimals is sent as 20000, a scale end of 100 with 1 decimal as 1000.
    d = c.scaleDecimals[ch];
    ok = Line("SR%d[w2p0],SCALE,%s,%s,%d[b4],%d[b4],%d[b4],%d[b4],%d,%s", ch, typeName, rangeName, left, right,
              WireFromValue(c.scaleLeft[ch], d), WireFromValue(c.scaleRight[ch], d), c.scaleDecimals[ch],
              c.scaleUnit[ch]);
  } else {
    switch (c.inputType[ch]) {
      case INPUT_DELTA:
        ok = Line("SR%d[w2p0],DELTA,%d[w2p0],%d[b4],%d[b4]", ch, c.referenceChannel[ch], left, right);
        break;
      case INPUT_DI:
        ok = Line("SR%d[w2p0],%s,%s", ch, "DI", rangeName);
        break;
      case INPUT_UL:
        // Range codes 42..44 become table numbers 1..3: 43 - 41 gives UL2.
        ok = Line("SR%d[w2p0],UL,UL%d,%d[b4],%d[b4]", ch, c.rangeCode[ch] - (RANGE_UL1 - 1), left, right);
        break;
      case INPUT_RRJC:
        ok = Line("SR%d[w2p0],RRJC,%d[w2p0],%d[b4],%d[b4]", ch, c.referenceChannel[ch], left, right);
        break;
      default:
        ok = Line("SR%d[w2p0],%s,%s,%d[b4],%d[b4]", ch, typeName, rangeName, left, right);
        break;
    }
  }
  return ok && ChannelLines(ch, d);
}

bool Encoder::ComputationChannel(int ch) {
  const ComputationChannels& c = *recorderSettings.computationChannels;
  // Computation blocks are indexed from 1, so channel 31 is k = 1 and channel 60 is k = 30.
  // ChannelLines still needs ch, because the option arrays run over channels 1..60.
  const int k = ch - MEASURING_CHANNELS;
  if (!Selected(c.changed[k])) return true;
  const int d = c.decimals[k];
  const bool ok = c.computationOn[k] == 1
                      ? Line("SO%d[w2p0],ON,%s,%d[b4],%d[b4],%d,%s", ch, c.equation[k],
                             WireFromValue(c.spanLeft[k], d), WireFromValue(c.spanRight[k], d), c.decimals[k],
                             c.unit[k])
                      : Line("SO%d[w2p0],OFF", ch);
  return ok && ChannelLines(ch, d);
}

// The alarm, option and partial lines of channel ch, with the decimal count
// d of its display values.
bool Encoder::ChannelLines(int ch, int d) {
  const ChannelOptions& o = *recorderSettings.channelOptions;
  for (int lv = 1; lv <= ALARM_LEVELS; ++lv) {
    const int a = AlarmIndex(ch, lv);
    const int type = o.alarmType[a];
    bool ok;
    // A type outside 1..6 is written as OFF, which also keeps the name lookups below inside their
    // table. Every level gets a line, so a level switched off in the model is switched off at the
    // receiver.
    if (type < ALARM_H || type > ALARM_DL) {
      ok = Line("SA%d[w2p0],%d,OFF", ch, lv);
    } else {
      const int32_t v = WireFromValue(o.alarmSetpoint[a], d);
      const int kind = o.alarmRelayKind[a];
      // A relay kind outside I, E and S sends the alarm as ON with its relay OFF, and the stored
      // relay number is left out.
      if (kind >= RELAY_I && kind <= RELAY_S)
        ok = Line("SA%d[w2p0],%d,ON,%s,%d[b4],ON,%c%d[w2p0]", ch, lv, ALARM_TYPE_NAMES[type], v,
                  RELAY_KIND_LETTERS[kind], o.alarmRelayNumber[a]);
      else
        ok = Line("SA%d[w2p0],%d,ON,%s,%d[b4],OFF", ch, lv, ALARM_TYPE_NAMES[type], v);
    }
    if (!ok) return false;
  }
  if (!Line("WC%d[w2p0],%s", ch, OnOffText(o.memoryWrite[ch]))) return false;
  // The moving average line exists for measuring channels only; channels 31..60 skip it.
  if (ch <= MEASURING_CHANNELS && !Line("SV%d[w2p0],%s", ch, OnOffText(o.movingAverage[ch]))) return false;
  if (!Line("SB%d[w2p0],%s", ch, OnOffText(o.interpolation[ch]))) return false;

  char line[LINE_SIZE] = {};
  FormatToString(line, "SF%d[w2p0],%s,%s", ch, OnOffText(o.printFormatFirst[ch]), OnOffText(o.printFormatSecond[ch]));
  // The third field is appended to the text already in line, and only when it is not 0, since 0
  // stands for an absent value.
  if (o.printFormatValue[ch] != 0) FormatToString(line, "%s[a]<,%d", o.printFormatValue[ch]);
  if (!Send(line)) return false;

  if (!Line("ST%d[w2p0],%s", ch, o.tag[ch])) return false;
  if (!Line("SZ%d[w2p0],%d,%d", ch, o.zoneLeft[ch], o.zoneRight[ch])) return false;
  if (commConfig.partialOption == 1 || toFile_ == 1) {
    const bool ok = o.partialOn[ch] == 1 ? Line("SP%d[w2p0],ON,%d,%d[b4]", ch, o.partialPosition[ch],
                                                WireFromValue(o.partialLimit[ch], d))
                                         : Line("SP%d[w2p0],OFF", ch);
    if (!ok) return false;
  }
  return true;
}

bool Encoder::Run() {
  if (!General() || !Texts() || !UserTableLines()) return false;
  // The count is capped at 30 because the measuring arrays end at element 30. A count of 0 sends
  // no measuring channel.
  int channels = generalSettings.channelCount;
  if (channels > MEASURING_CHANNELS) channels = MEASURING_CHANNELS;
  for (int ch = 1; ch <= channels; ++ch)
    if (!MeasuringChannel(ch)) return false;
  if (generalSettings.computationPresent == 1) {
    const ComputationChannels& c = *recorderSettings.computationChannels;
    for (int k = 1; k <= COMPUTATION_CHANNELS; ++k) {
      if (!Selected(c.constantChanged[k])) continue;
      // Room for the 20 characters ConstantText may produce, plus the NUL.
      char constant[21] = {};
      ConstantText(c.constant[k], constant);
      char line[LINE_SIZE] = {};
      FormatToString(line, "SK%d[w2p0],%s", k, constant);
      // Raises the letters of the finished line to capitals. "SK" is already in capitals, so this
      // affects just the constant's own text.
      for (char* p = line; *p != '\0'; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
      if (!Send(line)) return false;
    }
    for (int ch = MEASURING_CHANNELS + 1; ch <= ALL_CHANNELS; ++ch)
      if (!ComputationChannel(ch)) return false;
  }
  // Reached only after every earlier line succeeded, so a file that ends in "EN" was written to
  // its end.
  return toFile_ != 1 || Send("EN");
}

// Reads past the end as a blank, which lets CommandErrorText look at fixed positions in a short or
// empty command.
char At(std::string_view text, size_t position) { return position < text.size() ? text[position] : ' '; }

}  // namespace
}  // namespace settings

int16_t EncodeSettings(int16_t toFile, int16_t fileHandle) {
  progressSent = 0;
  // userTables is the last block allocated and the first released, so a non-null pointer here
  // means the other blocks exist too.
  if (recorderSettings.userTables == nullptr) return 1;
  settings::Encoder encoder(toFile, fileHandle);
  return encoder.Run() ? 0 : 1;
}

int16_t SendSettingCommand(const char* text, int16_t toFile, int16_t fileHandle) {
  if (toFile == 1) {
    if (FormatToFile(fileHandle, "%s\n", text) < 0) {
      PopupMessage("Error in writing data to disk");
      return 1;
    }
    return 0;
  }
  LinkWrite(text, static_cast<int32_t>(std::strlen(text)));
  if (linkError == 0) LinkWrite("\r\n", 2);
  // The status is requested only if both writes went through; -1 stands in otherwise and leads to
  // the same failure branch.
  const int16_t status = linkError == 0 ? LinkStatus() : -1;
  if (linkError != 0 || status < 0) {
    // The caller takes the progress panel down once the operator has seen
    // what was refused before the failure.
    PopupMessage("Error in communication with recorder");
    return 1;
  }
  // A refused command is listed, yet the function still returns 0, so the encoder carries on with
  // the next setting.
  if ((status & STATUS_COMMAND_ERROR) != 0) ShowCommandError(text, progressPanel);
  // Nothing counted yet (only unflagged lines so far) shows as 0.
  double percent = progressTotal > 0 ? progressSent / progressTotal * 100.0 : 0.0;
  // Holds the indicator at 100 when more items were handled than the caller announced. Normally 10
  // of 40 items show as 25.
  if (percent > 100.0) percent = 100.0;
  ControlSet(progressPanel, PROGRESS_INDICATOR, percent);
  return 0;
}

// The second letter picks the setting, and the first is consulted where two commands share it: SC
// and WC, ST and DT. The rest is read by position, so a change to a line format in Encoder must be
// matched here. "SA03,2,ON" has the level at position 5 and gives "Alarm #2, Channel 03".
void CommandErrorText(const char* command, std::span<char> text) {
  using settings::At;
  // A null command is treated as empty and ends in the unknown-error text.
  const std::string_view c = command == nullptr ? std::string_view() : std::string_view(command);
  const char p2 = At(c, 2), p3 = At(c, 3);
  switch (At(c, 1)) {
    case 'A':
      FormatToString(text, "Alarm #%c, Channel %c%c", At(c, 5), p2, p3);
      return;
    case 'B':
      FormatToString(text, "Interpolation %c%c", p2, p3);
      return;
    case 'C':
      if (At(c, 0) == 'S')
        FormatToString(text, "%s", "Chart Speed");
      else
        FormatToString(text, "IC Data %c%c", p2, p3);
      return;
    case 'E':
      FormatToString(text, "%s", "CHART'");
      return;
    case 'F':
      FormatToString(text, "Print Format %c%c", p2, p3);
      return;
    case 'G':
      // The size tests guarantee that the whole key is present before it is cut out: "SGALM-3" has
      // 7 characters and yields "ALM-3", "SGCONT-2" has 8 and yields "CONT-2".
      if (p2 == 'A' && c.size() >= 7) {
        FormatToString(text, "Message %s", c.substr(2, 5));
        return;
      }
      if (p2 == 'C' && c.size() >= 8) {
        FormatToString(text, "Message %s", c.substr(2, 6));
        return;
      }
      if (p2 == 'T') {
        FormatToString(text, "%s", "Title");
        return;
      }
      if (p2 == 'P') {
        FormatToString(text, "%s", "Panel Message");
        return;
      }
      break;
    case 'H':
      FormatToString(text, "Header %c", p2);
      return;
    case 'I':
      FormatToString(text, "%s", "Interval");
      return;
    case 'K':
      FormatToString(text, "Constant %c%c", p2, p3);
      return;
    case 'O':
    case 'R':
      FormatToString(text, "Range Channel %c%c", p2, p3);
      return;
    case 'P':
      FormatToString(text, "Partial %c%c", p2, p3);
      return;
    case 'S':
      FormatToString(text, "%s", "System");
      return;
    case 'T':
      if (At(c, 0) == 'S')
        FormatToString(text, "Tag %c%c", p2, p3);
      else
        FormatToString(text, "UL%c DATA %c%c", p2, At(c, 4), At(c, 5));
      return;
    case 'V':
      FormatToString(text, "Moving Average %c%c", p2, p3);
      return;
    case 'Z':
      FormatToString(text, "Zone %c%c", p2, p3);
      return;
    default:
      break;
  }
  FormatToString(text, "Unknown Error in %s", c.substr(0, 5));
}

void ShowCommandError(const char* command, int16_t panel) {
  char item[64] = {};
  CommandErrorText(command, item);
  // Inserted at index 0 before that index is selected below; the other way round, the selection
  // would be made before the new item is there.
  ListAppend(panel, PROGRESS_ERROR_LIST, 0, item);
  // The newest refusal is selected, so the list shows it; the older ones
  // are below it.
  ControlSet(panel, PROGRESS_ERROR_LIST, 0);
  ListRefresh(panel, PROGRESS_ERROR_LIST);
}
