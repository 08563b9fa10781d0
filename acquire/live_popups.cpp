/*
 * Runs message, question and entry popups on the panel runner, so that acquisition goes on while
 * one is up. Each function gives RunLive a panel, a callback that sets its texts and the rules
 * that end it; the value a rule leaves with comes back as the answer. Negative results go through
 * FallBack, which decides whether a blocking toolkit box takes over.
 */
#include "acquire/live_popups.h"

#include <string>

#include "acquire/acquisition.h"
#include "acquire/panels.h"
#include "app/toolkit/toolkit.h"
#include "link/link_cause.h"

namespace acquire {

toolkit::Screen LiveScreen(int16_t panelNumber) {
  return toolkit::Screen{.panel = panelNumber,
                         .popup = true,
                         .poll = true,
                         .afterWait = AcquisitionStep,
                         .say = PopupMessageLive};
}

namespace {

// Shows panel as a popup with its texts and runs it live until one of its
// rules leaves.  The leave's value, TOOLKIT_ENDED at the toolkit's end, or
// another negative status when the panel could not be loaded (nothing said:
// the caller falls back on the toolkit's own box).
int16_t RunLive(int16_t panelNumber, std::function<void(const toolkit::Form&)> texts,
                std::span<const toolkit::Rule> rules) {
  toolkit::Screen screen = LiveScreen(panelNumber);
  screen.rules = rules;
  screen.shown = std::move(texts);
  // Otherwise the failure would be said through PopupMessageLive, which for the message panel
  // would mean loading the same panel again.
  screen.failureText = nullptr;
  return toolkit::RunScreen(screen);
}

// The rules here leave with 0 or 1, so a negative value is a status, never an answer.
bool FallBack(int16_t shown) { return shown < 0 && shown != TOOLKIT_ENDED; }


}  // namespace
}  // namespace acquire

void PopupMessageLive(const char* text) {
  using namespace acquire;
  // The rule captures nothing, so one static table serves every call, nested ones included.
  static const toolkit::Rule RULES[] = {toolkit::On(messagepopup::OK, toolkit::Leave(1))};
  const int16_t shown = RunLive(
      messagepopup::PANEL, [&](const toolkit::Form& form) { ControlSet(form.panel, messagepopup::TEXT, text); },
      RULES);
  if (FallBack(shown)) PopupMessage(text);
}

void PopupLinkMessageLive(const char* text) {
  toolkit::DropKeysTypedWhileWaiting();
  // Has to be a named object: it lasts until the function returns, so the note stays up as long as
  // the message.
  const toolkit::HeldNote held(LinkCauseText());
  PopupMessageLive(text);
}

void PopupTwoLinesLive(const char* first, const char* second) {
  using namespace acquire;
  static const toolkit::Rule RULES[] = {toolkit::On(twolinespopup::OK, toolkit::Leave(1))};
  const int16_t shown = RunLive(
      twolinespopup::PANEL,
      [&](const toolkit::Form& form) {
        ControlSet(form.panel, twolinespopup::FIRST_LINE, first);
        ControlSet(form.panel, twolinespopup::SECOND_LINE, second);
      },
      RULES);
  if (FallBack(shown)) PopupMessage((std::string(first) + "\n" + second).c_str());
}

int16_t PopupInputLive(const char* prompt, std::span<char> out) {
  using namespace acquire;
  // Emptied first, so cancelling, a failed load and the toolkit's end all leave the empty text;
  // only the entry rule overwrites it.
  if (!out.empty()) out[0] = '\0';
  const toolkit::Rule rules[] = {
      toolkit::On(inputpopup::ENTRY,
                  [&](const toolkit::Form& form) {
                    // With an empty span the text is dropped, but the result is still 1.
                    if (!out.empty()) ControlGet(form.panel, inputpopup::ENTRY, out);
                    return toolkit::Leave(1);
                  }),
      toolkit::On(inputpopup::CANCEL, toolkit::Leave(0)),
  };
  const int16_t shown = RunLive(
      inputpopup::PANEL, [&](const toolkit::Form& form) { ControlSet(form.panel, inputpopup::PROMPT, prompt); },
      rules);
  if (FallBack(shown)) PopupMessage(RESOURCE_READ_ERROR);
  return shown == 1 ? 1 : 0;
}

int16_t PopupConfirmLive(const char* question) {
  using namespace acquire;
  // Any event answers: Yes (control 1) or not.
  static const toolkit::Rule RULES[] = {
      toolkit::On(toolkit::ANY_CONTROL,
                  [](int16_t control) { return toolkit::Leave(control == confirmpopup::YES ? 1 : 0); })};
  const int16_t answer = RunLive(
      confirmpopup::PANEL,
      [&](const toolkit::Form& form) { ControlSet(form.panel, confirmpopup::QUESTION, question); }, RULES);
  if (FallBack(answer)) return PopupConfirm(question) ? 1 : 0;
  // Both No and the toolkit's end come out as 0.
  return answer == 1 ? 1 : 0;
}
