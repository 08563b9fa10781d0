// Settings lines from arbitrary bytes: each input is cut into lines, every
// line goes through ParseSettingLine (the first byte chooses recorder or file
// lines), and afterwards every code and count in the model must still be one
// that the encoder, the editor panels and the acquisition can use as an index,
// every text must end inside its field, and the whole model must encode.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fmt/format_engine.h"
#include "link/comm_config.h"
#include "settings/encoder.h"
#include "settings/model.h"
#include "settings/parser.h"
#include "tests/support/fresh_settings.h"

namespace {

bool In(int v, int low, int high) { return v >= low && v <= high; }

template <size_t N>
bool Ends(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

void Check(bool sound) {
  if (!sound) std::abort();
}

void CheckModel() {
  const RecorderSettings& m = recorderSettings;
  const GeneralSettings& g = generalSettings;
  Check(In(g.channelCount, 0, MEASURING_CHANNELS));
  Check(Ends(g.chartSpeed2Period) && Ends(g.intervalStartDate) && Ends(g.intervalStartTime));
  for (const auto& period : g.intervalPeriods) Check(Ends(period));
  for (int ch = 1; ch <= MEASURING_CHANNELS; ++ch) {
    const ChannelRanges& r = *m.channelRanges;
    Check(In(r.inputType[ch], 0, INPUT_TYPES - 1));
    Check(In(r.rangeCode[ch], 0, RANGE_CODES - 1));
    Check(In(r.referenceChannel[ch], 0, MEASURING_CHANNELS));
    Check(In(r.spanDecimals[ch], 0, 9) && In(r.scaleDecimals[ch], 0, 9));
    Check(Ends(r.scaleUnit[ch]));
  }
  for (int ch = 1; ch <= ALL_CHANNELS; ++ch) {
    const ChannelOptions& o = *m.channelOptions;
    Check(Ends(o.tag[ch]));
    for (int lv = 1; lv <= ALARM_LEVELS; ++lv) {
      Check(In(o.alarmRelayKind[AlarmIndex(ch, lv)], RELAY_NONE, RELAY_S));
      Check(In(o.alarmType[AlarmIndex(ch, lv)], ALARM_OFF, ALARM_DL));
    }
  }
  for (int k = 1; k <= COMPUTATION_CHANNELS; ++k) {
    const ComputationChannels& c = *m.computationChannels;
    Check(In(c.decimals[k], 0, 9) && Ends(c.equation[k]) && Ends(c.unit[k]));
  }
  const UserTables& u = *m.userTables;
  for (int i = 0; i < USER_TABLES; ++i) {
    Check(In(u.junctionKind[i], 0, 2) && In(u.inputRange[i], 0, RANGE_CODES - 1));
    Check(In(u.decimals[i], 0, 9) && Ends(u.unit[i]));
  }
  Check(Ends(m.messageTexts->title) && Ends(m.messageTexts->panelMessage));
  for (int n = 0; n < 5; ++n) {
    Check(Ends(m.messageTexts->messages[n]) && Ends(m.messageTexts->alarmMessages[n]));
    Check(Ends(m.headerTexts->headers[n]));
  }
}

int16_t Sink() {
  static const int16_t handle = FileOpen("/dev/null", FILE_ACCESS_WRITE, FILE_ACTION_KEEP, FILE_MODE_TEXT);
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (qmtest::FreshSettingsModel() != 0) std::abort();
  if (size == 0) return 0;
  const int16_t changedValue = data[0] & 1;
  commConfig.temperatureUnit = (data[0] >> 1) & 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);  // may hold NULs: the line ends at the first
    ParseSettingLine(line.c_str(), changedValue);
    start = end + 1;
  }
  CheckModel();
  onlyChangedMode = changedValue;
  if (Sink() < 0 || EncodeSettings(1, Sink()) != 0) std::abort();
  return 0;
}
