// The setting command encoder.
#include "settings/encoder.h"

#include <string_view>

#include "fmt/format_engine.h"
#include "settings/model.h"

int16_t onlyChangedMode = 0;
double progressSent = 0;
double progressTotal = 0;

namespace settings {
namespace {

constexpr size_t LINE_SIZE = 201;  // 200 characters and the NUL

// Keyword of a code, or "" for a code outside its table (a damaged model
// never makes the encoder read outside a table).
template <size_t N>
const char* Keyword(const char* const (&names)[N], int code) {
  return code >= 0 && code < static_cast<int>(N) ? names[code] : "";
}

// Walks a settings model once and hands its lines to the sink one at a time. The sink's answer is
// the only stop signal: a false from Take comes back through Send and Line, and the callers pass
// it up, so no line follows one that failed. The model blocks, the sink and the counter are held
// by reference and must outlive the run; the partial option and the encode options are copied at
// the start.
class Encoder {
 public:
  Encoder(const SettingsModel& model, EncodeOptions options, SettingLineSink& sink, double& counted)
      : m_(*model.blocks), g_(*model.general), partialOption_(*model.partialOption), options_(options),
        sink_(sink), counted_(counted) {}

  // Formats one line and hands it on; false once a line failed.
  template <class... A>
  bool Line(std::string_view format, A&&... args) {
    char line[LINE_SIZE] = {};
    FormatToString(line, format, std::forward<A>(args)...);
    return Send(line);
  }

  bool Send(const char* line) { return sink_.Take(line); }

  // Whether a flagged item is written in this run; counts it when it is.
  bool Selected(int16_t changed) {
    // In an only-changed run just the flag value 1 passes; otherwise the flag is not looked at.
    // The count is of items, not lines, and goes up before the item's lines are sent, so an item
    // whose line then fails is already counted.
    if (options_.onlyChanged && changed != 1) return false;
    counted_ += 1;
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

  const RecorderSettings& m_;
  const GeneralSettings& g_;
  const int16_t partialOption_;
  const EncodeOptions options_;
  SettingLineSink& sink_;
  double& counted_;
};

bool Encoder::General() {
  const GeneralSettings& g = g_;
  // These settings carry no changed flag, so they go out in every run, an only-changed one too,
  // and add nothing to the count.
  return Line("SC%d", g.chartSpeed) && Line("SE%d,%s", g.chartSpeed2, g.chartSpeed2Period) &&
         Line("SS%s,%s,%s", Keyword(RECORDING_MODE_NAMES, g.recordingMode), Keyword(PRINT_MODE_NAMES, g.printMode),
              Keyword(FIX_MODE_NAMES, g.fixMode));
}

bool Encoder::Texts() {
  const MessageTexts& m = *m_.messageTexts;
  // The title has no changed flag: it goes out unless only changed items are
  // sent and nothing supplied it (a setting file without a title line must
  // not blank the recorder's title).
  if ((!options_.onlyChanged || m.titleSupplied == 1) && !Line("SGTITLE,%s", m.title)) return false;
  // The eleven flags share one array: 0 is the panel message, 1 to 5 the SGCONT messages, 6 to 10
  // the SGALM ones. The text arrays start at 0, so SGALM-2 uses flag 7 and alarmMessages[1].
  if (Selected(m.changed[0]) && !Line("SGPANEL,%s", m.panelMessage)) return false;
  for (int n = 1; n <= 5; ++n)
    if (Selected(m.changed[n]) && !Line("SGCONT-%d,%s", n, m.messages[n - 1])) return false;
  for (int n = 1; n <= 5; ++n)
    if (Selected(m.changed[5 + n]) && !Line("SGALM-%d,%s", n, m.alarmMessages[n - 1])) return false;
  const HeaderTexts& h = *m_.headerTexts;
  // Unlike the message flags above, the header flags start at 0 for header 1.
  for (int n = 1; n <= 5; ++n)
    if (Selected(h.changed[n - 1]) && !Line("SH%d,%s", n, h.headers[n - 1])) return false;

  const GeneralSettings& g = g_;
  if (g.intervalLongForm == 1)
    return Line("SI%s,%s,%s,%s,%s,%s", g.intervalPeriods[0], g.intervalPeriods[1], g.intervalPeriods[2],
                OnOffText(g.intervalStartOn), g.intervalStartDate, g.intervalStartTime);
  return Line("SI%s", g.intervalPeriods[0]);
}

bool Encoder::UserTableLines() {
  // Having no user tables is not a failure: a false here would end the whole run.
  if (g_.userTablesPresent != 1) return true;
  const UserTables& u = *m_.userTables;
  const UserTablePoints& points = *m_.userTablePoints;
  for (int t = 1; t <= USER_TABLES; ++t) {
    const int i = t - 1;
    // The flag covers the table with its points, so an unchanged table leaves out its DT lines as
    // well.
    if (!Selected(u.changed[i])) continue;
    // Input range first, junction second, as the recorder takes the command.
    const bool ok = u.tableOn[i] == 1 ? Line("UL%d,ON,%s,%s,%d,%s", t, RangeName(u.inputRange[i]),
                                             Keyword(JUNCTION_KIND_NAMES, u.junctionKind[i]), u.decimals[i], u.unit[i])
                                      : Line("UL%d,OFF", t);
    if (!ok) return false;
    // Points are sent after their table's UL line, also when that line says OFF. The input value
    // takes the decimals of the input range, the output value those of the table itself.
    for (int p = 1; p <= USER_TABLE_POINTS; ++p) {
      if (points.pointPresent[i][p - 1] != 1) continue;
      if (!Line("DT%d,%d,%d[b4],%d[b4]", t, p,
                WireFromValue(points.pointInput[i][p - 1], RangeDecimals(u.inputRange[i], 0)),
                WireFromValue(points.pointOutput[i][p - 1], u.decimals[i])))
        return false;
    }
  }
  return true;
}

bool Encoder::MeasuringChannel(int ch) {
  const ChannelRanges& c = *m_.channelRanges;
  if (!Selected(c.changed[ch])) return true;
  int d = c.spanDecimals[ch];
  // Both span ends are converted here, while d still holds the span decimals. Further down d may
  // change to the scale decimals, and converting after that would write the span with the wrong
  // count.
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
    // From here d is the scale decimals, for the two scale ends and, through ChannelLines, for the
    // alarm setpoints and the partial limit.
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
        // Turns the range code into a table number counted from 1: RANGE_UL1 itself gives UL1, the
        // code after it UL2.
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
  const ComputationChannels& c = *m_.computationChannels;
  // The computation arrays are indexed from 1 by k, so channel 31 is entry 1 and channel 60 entry
  // 30. ChannelLines still gets ch, because the option arrays run over all channels.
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
  const ChannelOptions& o = *m_.channelOptions;
  for (int lv = 1; lv <= ALARM_LEVELS; ++lv) {
    const int a = AlarmIndex(ch, lv);
    const int type = o.alarmType[a];
    bool ok;
    // A type outside the known range is written as OFF, which also keeps the index into
    // ALARM_TYPE_NAMES below within the table.
    if (type < ALARM_H || type > ALARM_DL) {
      ok = Line("SA%d[w2p0],%d,OFF", ch, lv);
    } else {
      const int32_t v = WireFromValue(o.alarmSetpoint[a], d);
      const int kind = o.alarmRelayKind[a];
      // The same guard for the relay letters: an unknown kind leaves the alarm on but writes its
      // relay as OFF.
      if (kind >= RELAY_I && kind <= RELAY_S)
        ok = Line("SA%d[w2p0],%d,ON,%s,%d[b4],ON,%c%d[w2p0]", ch, lv, ALARM_TYPE_NAMES[type], v,
                  RELAY_KIND_LETTERS[kind], o.alarmRelayNumber[a]);
      else
        ok = Line("SA%d[w2p0],%d,ON,%s,%d[b4],OFF", ch, lv, ALARM_TYPE_NAMES[type], v);
    }
    if (!ok) return false;
  }
  if (!Line("WC%d[w2p0],%s", ch, OnOffText(o.memoryWrite[ch]))) return false;
  // Only measuring channels have a moving average line; computation channels go from WC straight
  // to SB.
  if (ch <= MEASURING_CHANNELS && !Line("SV%d[w2p0],%s", ch, OnOffText(o.movingAverage[ch]))) return false;
  if (!Line("SB%d[w2p0],%s", ch, OnOffText(o.interpolation[ch]))) return false;

  char line[LINE_SIZE] = {};
  FormatToString(line, "SF%d[w2p0],%s,%s", ch, OnOffText(o.printFormatFirst[ch]), OnOffText(o.printFormatSecond[ch]));
  // The [a] appends to the line built just above, so the order of the two calls matters. A value
  // of 2 adds ",2" at the end; 0 adds no third field.
  if (o.printFormatValue[ch] != 0) FormatToString(line, "%s[a]<,%d", o.printFormatValue[ch]);
  if (!Send(line)) return false;

  if (!Line("ST%d[w2p0],%s", ch, o.tag[ch])) return false;
  if (!Line("SZ%d[w2p0],%d,%d", ch, o.zoneLeft[ch], o.zoneRight[ch])) return false;
  // A file gets the partial line whatever the option says; the recorder gets it only when the
  // option is 1.
  if (partialOption_ == 1 || options_.toFile) {
    const bool ok = o.partialOn[ch] == 1 ? Line("SP%d[w2p0],ON,%d,%d[b4]", ch, o.partialPosition[ch],
                                                WireFromValue(o.partialLimit[ch], d))
                                         : Line("SP%d[w2p0],OFF", ch);
    if (!ok) return false;
  }
  return true;
}

bool Encoder::Run() {
  if (!General() || !Texts() || !UserTableLines()) return false;
  int channels = g_.channelCount;
  // Channel numbers above this limit belong to computation channels, so a larger count in the
  // model must not reach MeasuringChannel. A count of 0 or less writes no measuring channel.
  if (channels > MEASURING_CHANNELS) channels = MEASURING_CHANNELS;
  for (int ch = 1; ch <= channels; ++ch)
    if (!MeasuringChannel(ch)) return false;
  if (g_.computationPresent == 1) {
    const ComputationChannels& c = *m_.computationChannels;
    for (int k = 1; k <= COMPUTATION_CHANNELS; ++k) {
      // Constants have flags of their own, apart from those of the computation channels, and are
      // sent before them.
      if (!Selected(c.constantChanged[k])) continue;
      // Room for the 20 characters ConstantText writes at most, and the NUL.
      char constant[21] = {};
      ConstantText(c.constant[k], constant);
      char line[LINE_SIZE] = {};
      FormatToString(line, "SK%d[w2p0],%s", k, constant);
      // Puts the exponent letter of a large or small constant in upper case; the rest of the line
      // has no lower-case letters to change.
      for (char* p = line; *p != '\0'; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
      if (!Send(line)) return false;
    }
    for (int ch = MEASURING_CHANNELS + 1; ch <= ALL_CHANNELS; ++ch)
      if (!ComputationChannel(ch)) return false;
  }
  // The closing "EN" belongs to a file only, where it marks the end of the settings for the
  // reader, and is sent only after every line before it was taken.
  return !options_.toFile || Send("EN");
}

}  // namespace

bool EncodeSettingLines(const SettingsModel& model, EncodeOptions options, SettingLineSink& sink, double& counted) {
  // Cleared before the model is checked, so a refused model leaves 0 rather than an earlier run's
  // count. The check must come before the Encoder is built, since its constructor already
  // dereferences the model's blocks. After a failed line the count holds the items selected up to
  // then.
  counted = 0;
  if (!model.Allocated()) return false;
  return Encoder(model, options, sink, counted).Run();
}

}  // namespace settings
