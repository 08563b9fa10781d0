// Texts on the editor's panels: a text control read whole, and a text
// stored bounded by its field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace editor {

// A text control's text, whole (a control holds at most a line).
struct ControlText {
  char text[256] = {};
  explicit ControlText(int16_t panel, int16_t control);
};

// Copies text into field, at most fieldChars characters and never past the
// field's end; the field is always terminated.
void StoreText(std::span<char> field, size_t fieldChars, const char* text);

}  // namespace editor
