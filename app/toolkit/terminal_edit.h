// Editing the value of a text, integer or double field on the terminal.
//
// Contract
// - FieldEdit holds the text the operator is typing into one field, with
//   its cursor, from the first editing key until the field is committed or
//   the edit is given up.  The model keeps the field's value meanwhile; only
//   Commit writes into it.
// - A printable character typed into a field that is not being edited yet
//   replaces its value; the cursor keys, Backspace and Delete edit the value
//   shown instead.  Each character is judged by the toolkit's entry rule
//   (app/toolkit/entry.h): a refused one is not typed, and Key gives why.
// - Commit takes the typed text into the control by the entry rule and gives
//   "", or gives why the value is refused and leaves the control as it was.
//   The edit ends either way.
#pragma once

#include <cstdint>
#include <string>

#include "app/toolkit/backend.h"
#include "app/toolkit/terminal_keys.h"

namespace terminal {

struct FieldEdit {
  bool active = false;   // the operator has started editing the field
  bool changed = false;  // the text differs from the model's value
  int16_t panel = -1, control = -1;
  std::u32string text;
  int cursor = 0;

  bool On(const toolkit::Panel& p, const toolkit::Control& c) const {
    return active && panel == p.handle && control == c.number;
  }
  void Clear() { *this = FieldEdit{}; }
  // Starts editing a field: with the value shown, or (replace) empty.
  void Start(const toolkit::Panel& p, const toolkit::Control& c, bool replace);
  // Typing and the editing keys (Left, Right, Home, End, Backspace,
  // Delete).  False for any other request, which the caller handles.
  // refusal is set when a typed character was refused.
  bool Key(const toolkit::Panel& p, const toolkit::Control& c, Request request, const terminal::Key& key,
           std::string& refusal);
  std::string Commit(toolkit::Control& c);
  std::string Text() const;
};

}  // namespace terminal
