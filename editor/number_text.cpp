// Numbers shown on and read from the editor's text controls.
#include "editor/number_text.h"

#include <cmath>
#include <cstring>

#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "settings/model.h"

namespace editor {

// Converts between doubles and the text of panel controls, and settles how many decimals a value
// needs. RoundedTo passes a value through its scaled integer and back.
void ShowNumber(int16_t panel, int16_t control, double value, int16_t decimals) {
  char text[NUMBER_TEXT_SIZE] = {};
  FormatToString(text, "%s<%f[p*]", decimals, value);
  ControlSet(panel, control, text);
}

bool ReadNumber(int16_t panel, int16_t control, double& value, std::span<char> text) {
  char typed[NUMBER_TEXT_SIZE] = {};
  if (ControlGet(panel, control, std::span<char>(typed)) != 0) return false;
  if (!text.empty()) {
    std::strncpy(text.data(), typed, text.size() - 1);
    text[text.size() - 1] = '\0';
  }
  double v = 0;
  if (ScanFromString(typed, "%s>%f", &v) < 1 || !std::isfinite(v)) return false;
  // Assigned only after both checks, so a failed read leaves the caller's value untouched.
  value = v;
  return true;
}

double RoundedTo(double value, int16_t decimals) {
  return ValueFromWire(WireFromValue(value, decimals), decimals);
}

int16_t FewestDecimals(double value) {
  for (int16_t d = 0; d < MAX_DECIMALS; ++d) {
    const double scaled = value * std::pow(10.0, d);
    // The tolerance absorbs binary rounding: 2.5 fails at d = 0 (off by 0.5) and passes at d = 1
    // as 25.
    if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::fmax(1.0, std::fabs(scaled))) return d;
  }
  return MAX_DECIMALS;
}

}  // namespace editor
