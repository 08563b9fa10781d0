// What the editor's panels share: reading a text control whole, storing a
// text bounded by its field, a number typed into a text control, and the
// menu-bar loop's answer when the toolkit gives no more events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace editor {

// Leaves the editor: the number a panel routine returns when its panel
// cannot be loaded or its events end.
constexpr int16_t EDITOR_LEAVE = 1024;

// A text control's text, whole (a control holds at most a line).
struct ControlText {
  char text[256] = {};
  explicit ControlText(int16_t panel, int16_t control);
};

// Copies text into field, at most fieldChars characters and never past the
// field's end; the field is always terminated.
void StoreText(std::span<char> field, size_t fieldChars, const char* text);

// The number a text holds, read with "%f": false when the text is no number
// (nothing scanned, or something other than blanks after the number).
bool ScanNumber(const char* text, const char* format, double& value);

}  // namespace editor
