/*
 * Answers which relay kinds, relay numbers and card names are allowed, and wraps those answers in
 * bindings, dimmings and ring handlers for a form. The relay answers read commConfig at the moment
 * of each call. A moved ring goes through NextRelayKind, the result is stored in the caller's
 * variable, and only then is the control filled again. Several bindings and dimmings keep
 * references or pointers to the caller's variables, so those must outlive the form's run.
 */
#include "memory/trigger_rules.h"

#include <cstring>

#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "fmt/format_engine.h"
#include "link/comm_config.h"
#include "link/link_cause.h"
#include "link/recorder_commands.h"

namespace memory {

bool RelayKindFitted(int16_t kind) {
  switch (kind) {
    case RELAY_INTERNAL: return commConfig.internalRelayOption != 0;
    case RELAY_EXTERNAL: return commConfig.externalRelayOption != 0;
    case RELAY_S: return true;
    default: return false;
  }
}

bool RelayNumberTooHigh(int16_t kind, int16_t number) {
  // Highest relay by option value 1 and 2; an option of 0 checks nothing.
  static constexpr int16_t INTERNAL_HIGHEST[] = {0, 2, 12};
  static constexpr int16_t EXTERNAL_HIGHEST[] = {0, 30, 60};
  static constexpr int16_t S_HIGHEST = 10;
  auto highest = [](const int16_t (&table)[3], int16_t option) -> int16_t {
    // The range test keeps the index inside the table and gives 0 for other options. With external
    // option 1 the limit is 30, so 30 passes and 31 is too high.
    return option >= 1 && option <= 2 ? table[option] : 0;
  };
  int16_t limit = 0;
  switch (kind) {
    case RELAY_INTERNAL: limit = highest(INTERNAL_HIGHEST, commConfig.internalRelayOption); break;
    case RELAY_EXTERNAL: limit = highest(EXTERNAL_HIGHEST, commConfig.externalRelayOption); break;
    case RELAY_S: limit = S_HIGHEST; break;
    default: break;
  }
  return limit > 0 && number > limit;
}

bool CardNameAccepted(std::span<char> name, bool emptyAllowed) {
  // The search is bounded because the field may hold no terminator. In a 10-byte field, nine
  // letters still end properly and are refused by the length test below.
  const size_t length = strnlen(name.data(), name.size());
  if (length == name.size()) return false;  // no terminator: longer than the field
  if (length == 0) return emptyAllowed;
  if (length > static_cast<size_t>(CARD_NAME_LENGTH)) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '_') return false;
  }
  // Upper-casing waits until every character has passed, so a refused name is left as typed.
  StringToUpper(name);
  return true;
}

void OpenOnFittedRelayKind(const toolkit::Form& form, int16_t kindControl, int16_t& relayKind) {
  const int16_t fitted = NextRelayKind(relayKind, relayKind);
  if (fitted == relayKind) return;
  relayKind = fitted;
  toolkit::Fill(form, kindControl);
}

void RelayKindMoved(const toolkit::Form& form, int16_t kindControl, int16_t numberControl, int16_t& relayKind,
                    int16_t& relayNumber) {
  int16_t selected = 0;
  ControlGet(form.panel, kindControl, &selected);
  // relayKind still holds the kind before the move while the call is evaluated, which is how the
  // direction is known.
  relayKind = NextRelayKind(selected, relayKind);
  // The old number may not exist for the new kind: 60 can be right for E but is above the 10 of S.
  relayNumber = 1;
  toolkit::Fill(form, kindControl);
  toolkit::Fill(form, numberControl);
}

toolkit::Binding BindRelayNumber(int16_t numberControl, int16_t& relayNumber, const int16_t& relayKind) {
  return toolkit::Bind(numberControl, relayNumber).Check(
      [&relayKind](double number) { return !RelayNumberTooHigh(relayKind, static_cast<int16_t>(number)); },
      ILLEGAL_RELAY_NUMBER);
}

toolkit::Binding BindTrigger(int16_t control, int16_t& on, std::initializer_list<const int16_t*> others,
                             const char* allOff) {
  // The list's own array ends with the caller's expression, so the pointers are copied into a
  // vector that the check then owns.
  const std::vector<const int16_t*> rest(others);
  return toolkit::Bind(control, on).Check(
      [rest](double value) {
        if (value == 1) return true;
        for (const int16_t* other : rest)
          if (*other == 1) return true;
        return false;
      },
      allOff);
}

namespace {

constexpr int16_t TRIGGER_MODE = 2;
constexpr const char* TRIGGER_MODE_FIRST = "Triggers: choose TRIGGER mode first";
constexpr const char* RELAY_TRIGGER_FIRST = "Relay: switch the relay trigger on first";

}  // namespace

std::vector<toolkit::Dim> TriggerDimming(const TriggerControls& c, const int16_t& mode, const int16_t& relayOn) {
  // The test reads both variables each time it runs; mode 2 with relayOn 0 still dims the kind and
  // number.
  auto relayOff = [&mode, &relayOn] { return mode != TRIGGER_MODE || relayOn != 1; };
  return {
      DimmedInDirectMode(c, c.relayOn, mode),
      toolkit::Dimmed(c.relayKind, relayOff, RELAY_TRIGGER_FIRST).After({c.mode, c.relayOn}),
      toolkit::Dimmed(c.relayNumber, relayOff, RELAY_TRIGGER_FIRST).After({c.mode, c.relayOn}),
  };
}

toolkit::Dim DimmedInDirectMode(const TriggerControls& c, int16_t control, const int16_t& mode) {
  return toolkit::Dimmed(control, [&mode] { return mode != TRIGGER_MODE; }, TRIGGER_MODE_FIRST).After({c.mode});
}

void TriggerSent(int16_t result, const char* what, int16_t mode) {
  if (result != 0) PopupLinkMessage(COMMUNICATION_ERROR);
  SendCommand(COMMAND_LD0, 1);
  if (result != 0) return;
  char text[80];
  FormatToString(text, mode == 0   ? "%s stopped"
                       : mode == 1 ? "%s started"
                                   : "%s set to start on its trigger",
                 what);
  toolkit::Note(text);
}

}  // namespace memory

int16_t NextRelayKind(int16_t selected, int16_t previous) {
  using memory::RelayKindFitted;
  if (selected < 0 || selected > 2) return selected;
  const bool forward = selected == (previous + 1) % 3 && previous >= 0 && previous <= 2;
  if (forward) {
    for (int16_t kind = selected; kind <= memory::RELAY_S; ++kind)
      if (RelayKindFitted(kind)) return kind;
    return memory::RELAY_S;
  }
  if (selected == memory::RELAY_S) return memory::RELAY_S;
  if (selected == memory::RELAY_EXTERNAL) {
    if (RelayKindFitted(memory::RELAY_EXTERNAL)) return memory::RELAY_EXTERNAL;
    if (RelayKindFitted(memory::RELAY_INTERNAL)) return memory::RELAY_INTERNAL;
    return memory::RELAY_S;
  }
  return RelayKindFitted(memory::RELAY_INTERNAL) ? memory::RELAY_INTERNAL : memory::RELAY_S;
}
