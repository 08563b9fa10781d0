// Scoped panels, open-or-say, binding tables and the refusal rule.
#include "app/toolkit/form.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "app/toolkit/backend.h"
#include "app/toolkit/entry.h"

namespace toolkit {

namespace {

// Null both when the model has no such panel and when the panel lacks the control, so callers need
// only one test.
const Control* Find(int16_t panel, int16_t control) {
  const Panel* p = GetModel().Get(panel);
  return p ? p->Find(control) : nullptr;
}

bool HasControl(int16_t panel, int16_t control) { return Find(panel, control) != nullptr; }

// A number field shown in a text control (a value the operator types as
// text): the number as text, and back by the entry rule's parser.
bool ShownAsText(int16_t panel, const Binding& b) {
  const Control* c = Find(panel, b.control);
  return c && c->kind == ControlKind::Text && b.kind != FieldKind::Text;
}

// Puts the control's text through the parser of the field's kind. On false, Refuse has already
// shown the message and refilled the control, so the caller only has to stop.
bool NumberFromText(const Form& form, const Binding& b, double& value) {
  char text[256] = {};
  ControlGet(form.panel, b.control, std::span<char>(text));
  long whole = 0;
  const bool parsed = b.kind == FieldKind::Double ? ParseReal(text, value) : ParseWhole(text, whole);
  // The integer travels on as a double so that ReadOne can apply one Within check to both kinds.
  // After a failed parse whole is still 0, and parsed keeps that 0 from being taken.
  if (b.kind == FieldKind::Int16) value = static_cast<double>(whole);
  // For an int16_t field "12.5" has already failed in ParseWhole, while "40000" parses as a long
  // and is stopped by the range here.
  if (parsed && (b.kind == FieldKind::Double || (whole >= INT16_MIN && whole <= INT16_MAX))) return true;
  Refuse(form, b.control, b.refusal ? b.refusal : (b.kind == FieldKind::Double ? ENTRY_NOT_NUMBER : ENTRY_NOT_WHOLE));
  return false;
}

void FillOne(int16_t panel, const Binding& b) {
  if (!HasControl(panel, b.control)) return;
  // IndexFrom and IndexPer are not applied to a text control: it shows the field's own number, and
  // NumberFromText reads that number back unconverted.
  if (ShownAsText(panel, b)) {
    const std::string text = b.kind == FieldKind::Double ? ShortestText(*b.real) : std::to_string(*b.whole);
    ControlSet(panel, b.control, text.c_str());
    return;
  }
  switch (b.kind) {
    case FieldKind::Int16:
      // Port 3 with IndexFrom(1) selects index (3 - 1) / 1 = 2; a scale of 750 with IndexPer(250)
      // selects index 3. Bind's default of 0 and 1 passes the value through.
      ControlSet(panel, b.control, (*b.whole - b.indexFrom) / b.indexPer);
      break;
    case FieldKind::Double:
      ControlSet(panel, b.control, *b.real);
      break;
    case FieldKind::Text: {
      // A field filled to its end has no terminator: it ends at the array's end.
      const std::string text(b.text, strnlen(b.text, b.capacity));
      ControlSet(panel, b.control, text.c_str());
      break;
    }
  }
}

// The first of the binding's checks that refuses the value, or null.
template <typename Value>
const ValueCheck* Refusing(const Binding& b, Value value) {
  for (const ValueCheck& check : b.checks) {
    if constexpr (std::is_same_v<Value, double>) {
      if (check.number && !check.number(value)) return &check;
    } else {
      if (check.text && !check.text(value)) return &check;
    }
  }
  return nullptr;
}

bool RefusedBy(const Form& form, const Binding& b, const ValueCheck* check) {
  if (!check) return false;
  const std::string text = check->message ? check->message() : std::string();
  Refuse(form, b.control, text.c_str());
  return true;
}

// A text binding read back: the whole text is checked, then stored cut to
// the field's array and terminated.
bool ReadText(const Form& form, const Binding& b, bool& changed) {
  if (b.capacity == 0) return true;
  const Control* c = Find(form.panel, b.control);
  std::vector<char> typed(std::max({b.capacity, c->text.size() + 1, size_t{256}}));
  if (ControlGet(form.panel, b.control, std::span<char>(typed)) == TOOLKIT_WRONG_KIND) return true;
  if (RefusedBy(form, b, Refusing(b, std::span<char>(typed.data(), strlen(typed.data()) + 1)))) return false;
  const std::string before(b.text, strnlen(b.text, b.capacity));
  const size_t length = std::min(strlen(typed.data()), b.capacity - 1);
  std::memcpy(b.text, typed.data(), length);
  b.text[length] = '\0';
  changed = changed || before != std::string(b.text, length);
  return true;
}

// Reads one binding back.  False when its value was refused (and said).
bool ReadOne(const Form& form, const Binding& b, bool& changed) {
  if (!HasControl(form.panel, b.control)) return true;
  if (b.kind == FieldKind::Text) return ReadText(form, b, changed);
  double value = 0;
  if (ShownAsText(form.panel, b)) {
    if (!NumberFromText(form, b, value)) return false;
  } else if (ControlGet(form.panel, b.control, &value) != 0) {
    return true;
  }
  // NaN fails both comparisons, so a value that is not a number is refused.
  if (b.refusal && !(value >= b.low && value <= b.high)) {
    Refuse(form, b.control, b.refusal);
    return false;
  }
  if (b.kind == FieldKind::Double) {
    if (RefusedBy(form, b, Refusing(b, value))) return false;
    changed = changed || *b.real != value;
    *b.real = value;
  } else {
    const double whole = std::isfinite(value) ? std::trunc(value) : 0.0;
    const auto stored = static_cast<int16_t>(std::clamp(whole, double(std::numeric_limits<int16_t>::min()),
                                                        double(std::numeric_limits<int16_t>::max())));
    if (RefusedBy(form, b, Refusing(b, static_cast<double>(stored)))) return false;
    changed = changed || *b.whole != stored;
    *b.whole = stored;
  }
  return true;
}

}  // namespace

ScopedPanel& ScopedPanel::operator=(ScopedPanel&& other) noexcept {
  if (this != &other) {
    // The panel held so far must be closed before its handle is overwritten, or nothing would
    // close it. The self-assignment test keeps a panel from being closed by a move onto itself.
    Close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

void ScopedPanel::Close() {
  if (handle_ < 0) return;
  const Panel* p = GetModel().Get(handle_);
  if (p && p->shown && !p->popup) PanelHide(handle_);
  PanelClose(handle_);
  // Marks the object as empty, so a later Close, including the destructor's, does nothing.
  handle_ = -1;
}

void Say(const SayRoutine& say, const char* text) {
  if (say) {
    say(text);
  } else {
    PopupMessage(text);
  }
}

ScopedPanel OpenOrSay(const char* resourceFile, int16_t panelNumber, const char* failureText, const SayRoutine& say) {
  const int16_t handle = PanelOpen(resourceFile, panelNumber);
  if (handle < 0) {
    Say(say, failureText);
    return ScopedPanel();
  }
  return ScopedPanel(handle);
}

void Fill(const Form& form) {
  for (const Binding& b : form.bindings) FillOne(form.panel, b);
}

void Fill(const Form& form, int16_t control) {
  for (const Binding& b : form.bindings)
    if (b.control == control) FillOne(form.panel, b);
}

bool ReadBack(const Form& form, bool* changed) {
  bool any = false;
  for (const Binding& b : form.bindings) {
    // ReadOne stores each value as it goes, so on a refusal the flag still reports changes made by
    // the bindings before it.
    if (!ReadOne(form, b, any)) {
      if (changed) *changed = any;
      return false;
    }
  }
  if (changed) *changed = any;
  return true;
}

bool ReadBack(const Form& form, std::initializer_list<int16_t> controls, bool* changed) {
  bool any = false;
  bool taken = true;
  // Each listed control scans the whole table, so the caller's order decides which refusal comes
  // first. A control without a binding is passed over.
  for (int16_t control : controls) {
    for (const Binding& b : form.bindings) {
      if (b.control != control) continue;
      if (!ReadOne(form, b, any)) {
        taken = false;
        break;
      }
    }
    if (!taken) break;
  }
  if (changed) *changed = any;
  return taken;
}

void Refuse(const Form& form, int16_t control, const char* text, bool wholePanel) {
  Say(form.say, text);
  // The focus can only be given on the panel that takes the keys, and never
  // to a dimmed control.
  Model& model = GetModel();
  const Panel* p = model.Get(form.panel);
  const Control* c = p ? p->Find(control) : nullptr;
  if (c && Usable(*c) && model.Active() == p) ControlFocus(control);
  if (wholePanel) {
    Fill(form);
  } else {
    Fill(form, control);
  }
}

}  // namespace toolkit
