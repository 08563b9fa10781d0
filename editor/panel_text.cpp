// Text controls of the editor's panels.
#include "editor/panel_text.h"

#include <cstring>

#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"

namespace editor {

ControlText::ControlText(int16_t panel, int16_t control) { ControlGet(panel, control, std::span<char>(text)); }

void StoreText(std::span<char> field, size_t fieldChars, const char* text) {
  if (field.empty()) return;
  const size_t room = field.size() - 1 < fieldChars ? field.size() - 1 : fieldChars;
  const size_t n = strnlen(text, room);
  std::memcpy(field.data(), text, n);
  field[n] = '\0';
}

bool ScanNumber(const char* text, const char* format, double& value) {
  double v = 0;
  if (ScanFromString(text, format, &v) < 1) return false;
  // What the scan did not take must be blanks only: "12x" is a typing
  // mistake, not 12.
  const size_t taken = FormatByteCount();
  for (const char* rest = text + (taken < std::strlen(text) ? taken : std::strlen(text)); *rest; ++rest)
    if (*rest != ' ' && *rest != '\t') return false;
  value = v;
  return true;
}

}  // namespace editor
