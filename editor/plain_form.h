// The loop of the editor's plain forms: fill from the model, poll until the
// operator chooses a menu entry, then read every control back.
#pragma once

#include <cstdint>
#include <functional>

#include "app/toolkit/form.h"

namespace editor {

// Opens panel number, fills it with form's bindings, polls until a menu-bar
// event, calls readBack with the form and returns the event's number.  1024
// when the panel cannot be loaded (the message has been shown) or the
// toolkit gives no more events.
int16_t PlainFormRun(int16_t menuBar, int16_t number, std::span<const toolkit::Binding> bindings,
                     const std::function<void(const toolkit::Form&)>& readBack);

}  // namespace editor
