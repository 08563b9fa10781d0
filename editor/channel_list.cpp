// Channel lists: the grammar, the copy of the shown channel's settings to
// the channels of the previous list, and the new selection.
#include "editor/channel_list.h"

#include <cstring>

#include "editor/editor.h"

namespace {

constexpr int MAX_LIST_NUMBERS = 5;

struct ChannelList {
  int count = 0;
  int numbers[MAX_LIST_NUMBERS] = {};
  char separators[MAX_LIST_NUMBERS] = {};  // after each number; 0 at the end of the text
};

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Two-digit numbers parted by ',' or '-' (digit, digit, separator, digit,
// digit, ...), a separator allowed at the end, at most five numbers.
bool ParseList(const char* text, ChannelList& list) {
  const size_t length = std::strlen(text);
  if (length < 2 || length % 3 == 1) return false;
  for (size_t i = 0; i < length; ++i) {
    const bool separator = i % 3 == 2;
    if (separator ? (text[i] != ',' && text[i] != '-') : !Digit(text[i])) return false;
  }
  const size_t count = (length + 1) / 3;
  if (count > MAX_LIST_NUMBERS) return false;
  list.count = static_cast<int>(count);
  for (size_t n = 0; n < count; ++n) {
    list.numbers[n] = (text[3 * n] - '0') * 10 + (text[3 * n + 1] - '0');
    list.separators[n] = 3 * n + 2 < length ? text[3 * n + 2] : '\0';
  }
  return true;
}

bool InRange(const ChannelList& list, int16_t computation) {
  for (int n = 0; n < list.count; ++n) {
    const int ch = list.numbers[n];
    const bool ok = computation ? ch > MEASURING_CHANNELS && ch <= ALL_CHANNELS
                                : ch >= 1 && ch <= MEASURING_CHANNELS && ch <= generalSettings.channelCount;
    if (!ok) return false;
  }
  return true;
}

void CopyOptions(int from, int to, bool movingAverage) {
  ChannelOptions& o = *recorderSettings.channelOptions;
  o.memoryWrite[to] = o.memoryWrite[from];
  o.partialOn[to] = o.partialOn[from];
  o.partialPosition[to] = o.partialPosition[from];
  o.printFormatFirst[to] = o.printFormatFirst[from];
  o.printFormatSecond[to] = o.printFormatSecond[from];
  o.printFormatValue[to] = o.printFormatValue[from];
  o.zoneLeft[to] = o.zoneLeft[from];
  o.zoneRight[to] = o.zoneRight[from];
  if (movingAverage) o.movingAverage[to] = o.movingAverage[from];
  o.interpolation[to] = o.interpolation[from];
  o.partialLimit[to] = o.partialLimit[from];
  std::memcpy(o.tag[to], o.tag[from], sizeof o.tag[to]);
  for (int level = 1; level <= ALARM_LEVELS; ++level) {
    const int a = AlarmIndex(from, level);
    const int b = AlarmIndex(to, level);
    o.alarmSetpoint[b] = o.alarmSetpoint[a];
    o.alarmRelayNumber[b] = o.alarmRelayNumber[a];
    o.alarmRelayKind[b] = o.alarmRelayKind[a];
    o.alarmType[b] = o.alarmType[a];
  }
}

void CopyMeasuring(int from, int to) {
  ChannelRanges& r = *recorderSettings.channelRanges;
  // What the target had before, for a reference that is the target itself.
  const int16_t ownType = r.inputType[to];
  const int16_t ownRange = r.rangeCode[to];
  const int16_t ownDecimals = r.spanDecimals[to];
  const double ownLeft = r.spanLeft[to];
  const double ownRight = r.spanRight[to];

  r.inputType[to] = r.inputType[from];
  r.scaleOn[to] = r.scaleOn[from];
  r.spanDecimals[to] = r.spanDecimals[from];
  r.scaleDecimals[to] = r.scaleDecimals[from];
  r.rangeCode[to] = r.rangeCode[from];
  r.referenceChannel[to] = r.referenceChannel[from];
  r.spanLeft[to] = r.spanLeft[from];
  r.spanRight[to] = r.spanRight[from];
  r.scaleLeft[to] = r.scaleLeft[from];
  r.scaleRight[to] = r.scaleRight[from];
  std::memcpy(r.scaleUnit[to], r.scaleUnit[from], sizeof r.scaleUnit[to]);
  // Every copy is an edit of its channel, and is sent as one.
  r.changed[to] = 1;
  CopyOptions(from, to, true);

  // A DELTA or RRJC channel refers to an earlier channel only: a target at
  // or before the reference measures the reference's range plainly.
  const int16_t type = r.inputType[to];
  const int ref = r.referenceChannel[to];
  if ((type == INPUT_DELTA || type == INPUT_RRJC) && ref >= to && ref >= 1 && ref <= MEASURING_CHANNELS) {
    const bool self = ref == to;
    r.inputType[to] = self ? ownType : r.inputType[ref];
    const int16_t refRange = self ? ownRange : r.rangeCode[ref];
    if (refRange != r.rangeCode[to]) {
      r.rangeCode[to] = refRange;
      r.spanDecimals[to] = self ? ownDecimals : r.spanDecimals[ref];
      r.spanLeft[to] = self ? ownLeft : r.spanLeft[ref];
      r.spanRight[to] = self ? ownRight : r.spanRight[ref];
    }
  }
}

void CopyComputation(int from, int to) {
  ComputationChannels& c = *recorderSettings.computationChannels;
  const int a = from - MEASURING_CHANNELS;
  const int b = to - MEASURING_CHANNELS;
  c.decimals[b] = c.decimals[a];
  c.computationOn[b] = c.computationOn[a];
  c.spanLeft[b] = c.spanLeft[a];
  c.spanRight[b] = c.spanRight[a];
  c.changed[b] = 1;
  std::memcpy(c.equation[b], c.equation[a], sizeof c.equation[b]);
  std::memcpy(c.unit[b], c.unit[a], sizeof c.unit[b]);
  CopyOptions(from, to, false);
}

}  // namespace

int16_t ChannelListApply(const char* text, int16_t computation) {
  ChannelList list;
  if (text == nullptr || !ParseList(text, list) || !InRange(list, computation)) return CHANNEL_LIST_REFUSED;
  if (recorderSettings.channelRanges == nullptr) return CHANNEL_LIST_REFUSED;

  char* stored = computation ? editorState.computationChannelListText : editorState.channelListText;
  // The range panel applies the stored text itself when it is left.
  if (text != stored) std::strncpy(stored, text, CHANNEL_LIST_TEXT_SIZE - 1);
  stored[CHANNEL_LIST_TEXT_SIZE - 1] = '\0';

  const int first = computation ? MEASURING_CHANNELS + 1 : 1;
  const int last = computation ? ALL_CHANNELS : MEASURING_CHANNELS;
  int16_t& shown = computation ? editorState.currentComputationChannel : editorState.currentChannel;
  if (shown >= first && shown <= last) {
    for (int ch = first; ch <= last; ++ch) {
      if (editorState.channelSelected[ch] != 1 || ch == shown) continue;
      if (computation) {
        CopyComputation(shown, ch);
      } else {
        CopyMeasuring(shown, ch);
      }
    }
  }

  for (int ch = first; ch <= last; ++ch) editorState.channelSelected[ch] = 0;
  shown = static_cast<int16_t>(list.numbers[0]);
  // A number before "-" selects the range up to the next number (none when
  // that is smaller, or when the list ends there); the number after "-" is
  // that range's end.  Any other number selects itself.
  for (int n = 0; n < list.count; ++n) {
    const int from = list.numbers[n];
    if (list.separators[n] == '-') {
      if (n + 1 < list.count)
        for (int ch = from; ch <= list.numbers[n + 1]; ++ch) editorState.channelSelected[ch] = 1;
    } else if (n == 0 || list.separators[n - 1] != '-') {
      editorState.channelSelected[from] = 1;
    }
  }
  return CHANNEL_LIST_ACCEPTED;
}
