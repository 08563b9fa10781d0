#include "acquire/live_popups.h"

#include <string>

#include "acquire/acquisition.h"
#include "app/toolkit/toolkit.h"

namespace acquire {
namespace {

constexpr const char* RESOURCE = "VUVOR.UIR";

// Shows panel as a popup with its texts, polls it and keeps acquisition
// running until done(control) says the event it waits for came.  Returns
// that event's control, or -1 when the panel could not be loaded.
template <typename Fill, typename Done, typename Read>
int16_t RunLive(int16_t panelNumber, Fill fill, Done done, Read read) {
  int16_t panel = PanelOpen(RESOURCE, panelNumber);
  if (panel < 0) return -1;
  PopupBegin(panel);
  fill(panel);
  int16_t control = -1;
  for (;;) {
    control = -1;
    PopupWaitEvent(0, &control);
    AcquisitionStep();
    if (control >= 0 && done(control)) break;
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
  if (shown < 0) PopupMessage("Error in reading VUVOR.UIR");
}

int16_t PopupConfirmLive(const char* question) {
  using namespace acquire;
  int16_t answer = RunLive(
      CONFIRM_LIVE_PANEL, [&](int16_t p) { ControlSet(p, 0, question); }, [](int16_t) { return true; }, Nothing);
  if (answer < 0) return PopupConfirm(question) ? 1 : 0;
  return answer == 1 ? 1 : 0;
}
