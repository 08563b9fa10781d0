#include "acquire/live_popups.h"

#include <string>

#include "acquire/acquisition.h"
#include "app/toolkit/toolkit.h"

namespace acquire {

toolkit::ScopedPanel OpenLivePopup(int16_t panelNumber) {
  toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, panelNumber, RESOURCE_READ_ERROR, PopupMessageLive);
  if (panel) panel.Popup();
  return panel;
}

bool LivePopupTurn(int16_t& control) {
  control = -1;
  if (PopupWaitEvent(0, &control) < -1) return false;
  AcquisitionStep();
  return true;
}

namespace {

// Shows panel as a popup with its texts, polls it and keeps acquisition
// running until done(control) says the event it waits for came.  Returns
// that event's control, or -1 when the panel could not be loaded (or its
// wait failed: the text then goes to the toolkit's own box as well).
template <typename Fill, typename Done, typename Read>
int16_t RunLive(int16_t panelNumber, Fill fill, Done done, Read read) {
  int16_t panel = PanelOpen(RESOURCE_FILE, panelNumber);
  if (panel < 0) return -1;
  PopupBegin(panel);
  fill(panel);
  int16_t control = -1;
  while (LivePopupTurn(control) && !(control >= 0 && done(control))) {
  }
  read(panel);
  PopupEnd(0);
  PanelClose(panel);
  return control;
}

void Nothing(int16_t) {}

}  // namespace
}  // namespace acquire

void PopupMessageLive(const char* text) {
  using namespace acquire;
  int16_t shown = RunLive(
      MESSAGE_LIVE_PANEL, [&](int16_t p) { ControlSet(p, 0, text); }, [](int16_t c) { return c == 1; }, Nothing);
  if (shown < 0) PopupMessage(text);
}

void PopupTwoLinesLive(const char* first, const char* second) {
  using namespace acquire;
  int16_t shown = RunLive(
      TWO_LINES_LIVE_PANEL,
      [&](int16_t p) {
        ControlSet(p, 0, first);
        ControlSet(p, 2, second);
      },
      [](int16_t c) { return c == 1; }, Nothing);
  if (shown < 0) PopupMessage((std::string(first) + "\n" + second).c_str());
}

void PopupInputLive(const char* prompt, std::span<char> out) {
  using namespace acquire;
  if (!out.empty()) out[0] = '\0';
  int16_t shown = RunLive(
      INPUT_LIVE_PANEL, [&](int16_t p) { ControlSet(p, 0, prompt); }, [](int16_t c) { return c == 1; },
      [&](int16_t p) {
        if (!out.empty()) ControlGet(p, 1, out);
      });
  if (shown < 0) PopupMessage(RESOURCE_READ_ERROR);
}

int16_t PopupConfirmLive(const char* question) {
  using namespace acquire;
  int16_t answer = RunLive(
      CONFIRM_LIVE_PANEL, [&](int16_t p) { ControlSet(p, 0, question); }, [](int16_t) { return true; }, Nothing);
  if (answer < 0) return PopupConfirm(question) ? 1 : 0;
  return answer == 1 ? 1 : 0;
}
