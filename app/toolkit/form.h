// The form layer: what every panel of the program does the same way, so a
// feature writes only its binding table and its event rules.
//
// The binding table of a panel (the communication panel, app/comm_panel.cpp):
//
//   const toolkit::Binding BINDINGS[] = {
//       toolkit::Bind(PORT, commConfig.port).IndexFrom(1),      // ring: index = port - 1
//       toolkit::Bind(CHART_SCALE, commConfig.chartFullScale).IndexPer(250),
//       toolkit::Bind(GPIB_ADDRESS, commConfig.gpibAddress).Within(0, 15, "Address must be between 0 and 15"),
//       toolkit::Bind(TITLE, general.title),                    // char title[N]: bounded copies
//   };
//
// A panel is then that table, its dimming table and its event rules, run by
// the panel runner (app/toolkit/runner.h); a rule reads values back with
// ReadBack, which refuses what the table refuses (said, refilled).  A live
// screen refuses through its own popups (acquisition goes on while one is
// open): Form{handle, BINDINGS, PopupMessageLive}, and OpenOrSay(...,
// PopupMessageLive).  A check of one value against another is a Check of
// the binding.
//
// Contract
// - ScopedPanel owns a panel handle: when it goes (return, early return,
//   the end of a scripted run) it hides the panel if it is shown and closes
//   it (a popup comes off the popup stack as it closes).  It can be moved,
//   not copied.  Close does the same at once.
// - OpenOrSay opens a panel; when that fails it says the given text through
//   the given message routine (PopupMessage unless another is given) and
//   gives an empty ScopedPanel (false in a test).  The text is passed as it
//   stands, so a caller that must show it with a line feed passes that.
// - A Binding ties a control to a field of the model: int16_t, double or a
//   fixed char array.  Fill sets the control from the field: an integer
//   field through its conversion ((value - IndexFrom) / IndexPer, for rings
//   that are set by item index), a double as it is, a text up to its
//   terminator or the array's end.  ReadBack reads the control back: a ring
//   gives its selected item's value, an integer field takes the whole part
//   (kept within 16 bits), a text is copied cut to the array and always
//   terminated.  A Within check refuses a value outside [low, high], and a
//   value that is not a number, with its text.  A number field bound to a
//   text control is shown as its shortest text and read back by the entry
//   rule's parser (app/toolkit/entry.h); a text that is not a number (or,
//   for an int16_t field, not a whole number within 16 bits) is refused with
//   the binding's Within text, else with the entry rule's.
// - ReadBack reads the bindings of the given controls in the order given
//   (all bindings in table order without a list) and stops at the first
//   refused value: the values before it are stored, it and the ones after it
//   are not.  It returns true when every value was taken; changed (when
//   given) is set when a stored value differs from the field's old one.
// - Refuse is the program's one way of refusing a typed value: the message
//   through the form's routine, the focus back on the control (unless it is
//   dimmed: the focus never goes to a dimmed control), the control refilled
//   from the model (or every control of the form, wholePanel), the model
//   unchanged.  What a panel stores or flags on a refusal is its own.
// - Controls a table names but the panel lacks are skipped; the toolkit's
//   failure statuses are not errors of the form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "app/toolkit/toolkit.h"

namespace toolkit {

// Says a text to the operator (PopupMessage, or a live popup).
using SayRoutine = std::function<void(const char* text)>;

class ScopedPanel {
 public:
  ScopedPanel() = default;
  explicit ScopedPanel(int16_t handle) : handle_(handle) {}
  ~ScopedPanel() { Close(); }
  ScopedPanel(ScopedPanel&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  ScopedPanel& operator=(ScopedPanel&& other) noexcept;
  ScopedPanel(const ScopedPanel&) = delete;
  ScopedPanel& operator=(const ScopedPanel&) = delete;

  int16_t Handle() const { return handle_; }
  explicit operator bool() const { return handle_ >= 0; }

  int16_t Show() { return PanelShow(handle_); }
  int16_t Popup() { return PopupBegin(handle_); }
  void Close();

 private:
  int16_t handle_ = -1;
};

ScopedPanel OpenOrSay(const char* resourceFile, int16_t panelNumber, const char* failureText,
                      const SayRoutine& say = {});

enum class FieldKind : uint8_t { Int16, Double, Text };

// A rule a value read back must keep (Binding::Check).  One of number and
// text is set, by the field's kind.
struct ValueCheck {
  std::function<bool(double)> number;
  std::function<bool(std::span<char>)> text;
  std::function<std::string()> message;
};

struct Binding {
  int16_t control = 0;
  FieldKind kind = FieldKind::Int16;
  int16_t* whole = nullptr;    // FieldKind::Int16
  double* real = nullptr;      // FieldKind::Double
  char* text = nullptr;        // FieldKind::Text, with its capacity
  size_t capacity = 0;
  int16_t indexFrom = 0;       // integer fill: control = (value - indexFrom) / indexPer
  int16_t indexPer = 1;
  const char* refusal = nullptr;  // Within: the text a value outside [low, high] is refused with
  double low = 0, high = 0;

  // A ring whose item index is the value minus first (ports 1..4: IndexFrom(1)).
  Binding IndexFrom(int16_t first) const {
    Binding b = *this;
    b.indexFrom = first;
    return b;
  }
  // A ring whose item index is the value divided by step (whole division).
  Binding IndexPer(int16_t step) const {
    Binding b = *this;
    b.indexPer = step > 0 ? step : 1;
    return b;
  }
  std::vector<ValueCheck> checks;

  // Values outside [lowest, highest], and values that are not numbers, are
  // refused with the text.
  Binding Within(double lowest, double highest, const char* refusedText) const {
    Binding b = *this;
    b.low = lowest;
    b.high = highest;
    b.refusal = refusedText;
    return b;
  }
  // A value accepts does not take is refused with message: a text, or a
  // function that makes it when the value is refused.
  template <typename Accepts, typename Message>
  Binding Check(Accepts accepts, Message message) const {
    ValueCheck check;
    if constexpr (std::is_invocable_r_v<bool, Accepts, double>) {
      check.number = accepts;
    } else {
      static_assert(std::is_invocable_r_v<bool, Accepts, std::span<char>>, "a check takes a number or a text");
      check.text = accepts;
    }
    if constexpr (std::is_convertible_v<Message, const char*>) {
      const char* text = message;
      check.message = [text] { return std::string(text ? text : ""); };
    } else {
      check.message = message;
    }
    Binding b = *this;
    b.checks.push_back(std::move(check));
    return b;
  }
};

inline Binding Bind(int16_t control, int16_t& field) {
  Binding b;
  b.control = control;
  b.kind = FieldKind::Int16;
  b.whole = &field;
  return b;
}

inline Binding Bind(int16_t control, double& field) {
  Binding b;
  b.control = control;
  b.kind = FieldKind::Double;
  b.real = &field;
  return b;
}

inline Binding Bind(int16_t control, std::span<char> field) {
  Binding b;
  b.control = control;
  b.kind = FieldKind::Text;
  b.text = field.data();
  b.capacity = field.size();
  return b;
}

template <size_t N>
Binding Bind(int16_t control, char (&field)[N]) {
  return Bind(control, std::span<char>(field, N));
}

// A panel with its binding table and the routine its refusals speak through.
struct Form {
  int16_t panel = -1;
  std::span<const Binding> bindings;
  SayRoutine say = {};  // empty: PopupMessage
};

void Fill(const Form& form);
// Fills the bindings of one control only.
void Fill(const Form& form, int16_t control);

bool ReadBack(const Form& form, bool* changed = nullptr);
bool ReadBack(const Form& form, std::initializer_list<int16_t> controls, bool* changed = nullptr);

void Refuse(const Form& form, int16_t control, const char* text, bool wholePanel = false);

// Says a text through a routine, PopupMessage when it is empty.
void Say(const SayRoutine& say, const char* text);

}  // namespace toolkit
