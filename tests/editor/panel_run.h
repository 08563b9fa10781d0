// Runs one editor panel routine under the scripted backend with menu bar 0
// open, as the editor runs it, and tells what it showed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/toolkit/scripted.h"
#include "app/toolkit/toolkit.h"

namespace qmtest {

struct PanelRun {
  int status = 0;  // the menu-item number the routine returned
  std::string transcript;
  // The lines were shown, each whole.
  bool Shown(const std::string& lines) const {
    return ("\n" + transcript).find("\n" + lines + "\n") != std::string::npos;
  }
  bool Said(const std::string& text) const { return Shown("message \"" + text + "\""); }
};

inline PanelRun RunEditorPanel(int16_t (*routine)(int16_t), const std::string& script) {
  toolkit::ScriptOutcome outcome = toolkit::RunScript(script, [routine] {
    if (MenuBarOpen(RESOURCE_FILE, 0) < 0) return -1;
    const int16_t next = routine(MENU_BAR_PANEL);
    MenuBarClose();
    return static_cast<int>(next);
  });
  EXPECT_EQ(outcome.error, "") << outcome.transcript;
  return {outcome.status, outcome.transcript};
}

}  // namespace qmtest
