// The header panel and the title and message panel.
#include "editor/text_panels.h"

#include <vector>

#include "editor/panels.h"
#include "editor/plain_form.h"
#include "settings/model.h"

namespace {

// Reads one text back; its flag is set when the operator changed it.
void ReadText(const toolkit::Form& form, int16_t control, int16_t& flag) {
  bool changed = false;
  toolkit::ReadBack(form, {control}, &changed);
  // The flag is only raised, never cleared, so a change marked earlier survives a visit that
  // leaves the text alone.
  if (changed) flag = 1;
}

}  // namespace

int16_t HeaderPanelRun(int16_t menuBar) {
  using namespace editor::headerpanel;
  HeaderTexts& h = *recorderSettings.headerTexts;
  std::vector<toolkit::Binding> bindings;
  // The control numbers must run on from HEADER1 without a gap: i = 4 ties HEADER1 + 4 to
  // headers[4].
  for (int16_t i = 0; i < 5; ++i) bindings.push_back(toolkit::Bind(HEADER1 + i, h.headers[i]));
  return editor::PlainFormRun(menuBar, PANEL, bindings, [&](const toolkit::Form& form) {
    // Read one control at a time, since each header has its own flag.
    for (int16_t i = 0; i < 5; ++i) ReadText(form, HEADER1 + i, h.changed[i]);
  });
}

int16_t MessagePanelRun(int16_t menuBar) {
  using namespace editor::messagepanel;
  MessageTexts& m = *recorderSettings.messageTexts;
  std::vector<toolkit::Binding> bindings = {toolkit::Bind(TITLE, m.title),
                                            toolkit::Bind(PANEL_MESSAGE, m.panelMessage)};
  for (int16_t n = 0; n < 5; ++n) bindings.push_back(toolkit::Bind(MESSAGE1 + n, m.messages[n]));
  for (int16_t n = 0; n < 5; ++n) bindings.push_back(toolkit::Bind(ALARM_MESSAGE1 + n, m.alarmMessages[n]));
  return editor::PlainFormRun(menuBar, PANEL, bindings, [&](const toolkit::Form& form) {
    ReadText(form, TITLE, m.titleSupplied);
    // The changed array is shared by three groups: 0 is the panel message, 1 to 5 the messages, 6
    // to 10 the alarm messages. The title has its own flag, titleSupplied.
    ReadText(form, PANEL_MESSAGE, m.changed[0]);
    for (int16_t n = 0; n < 5; ++n) ReadText(form, MESSAGE1 + n, m.changed[1 + n]);
    // The last alarm message, n = 4, sets changed[10].
    for (int16_t n = 0; n < 5; ++n) ReadText(form, ALARM_MESSAGE1 + n, m.changed[6 + n]);
  });
}
