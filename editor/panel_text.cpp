// Text controls of the editor's panels.
#include "editor/panel_text.h"

#include <cstring>

#include "app/toolkit/toolkit.h"

namespace editor {

// Moves text between panel controls and fixed-size fields: the constructor reads a control into
// its own buffer, and StoreText cuts to fit.
ControlText::ControlText(int16_t panel, int16_t control) { ControlGet(panel, control, std::span<char>(text)); }

void StoreText(std::span<char> field, size_t fieldChars, const char* text) {
  if (field.empty()) return;
  const size_t room = field.size() - 1 < fieldChars ? field.size() - 1 : fieldChars;
  // For a 9-byte field and fieldChars 5, room is 5, and the terminator lands at index 5 at the
  // latest.
  const size_t n = strnlen(text, room);
  std::memcpy(field.data(), text, n);
  field[n] = '\0';
}

}  // namespace editor
