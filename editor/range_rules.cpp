// The range rules shared by the range panel, the alarm popup and the
// computation panel.
#include "editor/range_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/editor.h"
#include "editor/number_text.h"
#include "editor/option_rules.h"
#include "settings/model.h"

namespace editor {

bool MeasuresOnItsRange(int16_t inputType) {
  switch (inputType) {
    case INPUT_DELTA:
    case INPUT_VOLT:
    case INPUT_TC:
    case INPUT_RTD:
    case INPUT_ACV:
    case INPUT_ACA:
    case INPUT_RRJC:
      return true;
    default:
      return false;
  }
}

int16_t SelectorValueOf(int16_t channel) {
  const ChannelRanges& r = *recorderSettings.channelRanges;
  switch (r.inputType[channel]) {
    case INPUT_SKIP:
      return SELECTOR_SKIP;
    case INPUT_DELTA:
      return SELECTOR_DELTA;
    case INPUT_RRJC:
      return SELECTOR_RRJC;
    default:
      return r.rangeCode[channel];
  }
}

}  // namespace editor

void RangeChangeReset(int16_t channel) {
  if (channel < 1 || channel > MEASURING_CHANNELS) return;
  editor::AlarmsOff(channel);
  recorderSettings.channelOptions->partialOn[channel] = 0;
  recorderSettings.channelRanges->scaleOn[channel] = 0;
}

void DeltaLinksRelease() {
  ChannelRanges& r = *recorderSettings.channelRanges;
  for (int i = 1; i <= MEASURING_CHANNELS; ++i) {
    if (editorState.channelSelected[i] != 1 && i != editorState.currentChannel) continue;
    for (int j = i + 1; j <= MEASURING_CHANNELS; ++j) {
      if ((r.inputType[j] == INPUT_DELTA || r.inputType[j] == INPUT_RRJC) && r.referenceChannel[j] == i) {
        r.inputType[j] = r.inputType[i];
        r.changed[j] = 1;
      }
    }
  }
}

int16_t SpanDecimalsFromText(double a, double b, const char* text) {
  using editor::FewestDecimals;
  using editor::MAX_DECIMALS;
  a = std::fabs(a);
  b = std::fabs(b);
  int n = 0;
  if (const char* point = text ? std::strchr(text, '.') : nullptr) {
    for (const char* c = point + 1; *c >= '0' && *c <= '9'; ++c) ++n;
  }
  // Neither end may lose what it holds: the end not typed keeps its stored
  // fraction when the typed one has fewer decimals.
  n = std::max({n, int{FewestDecimals(a)}, int{FewestDecimals(b)}});
  n = std::min(n, int{MAX_DECIMALS});
  // The larger value keeps at most five significant digits.
  const double larger = std::max(a, b);
  while (n >= 1 && larger >= std::pow(10.0, 5 - n)) --n;
  return static_cast<int16_t>(n);
}
