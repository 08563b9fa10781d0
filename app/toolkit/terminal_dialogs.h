// The modal dialogs of the terminal: message boxes and yes/no questions (the
// file chooser, a dialog too, has a file of its own).
//
// Contract
// - A Dialog is drawn above everything, centred, and takes every key while
//   it is open; HandleKey says when it is finished.  place is where the last
//   Render put it, so clicks can be matched to its buttons.
// - A message closes with Enter, Space, Esc or a click on OK.
// - A question takes Y or N, or Left/Right (Tab) and Enter or Space; Esc
//   answers no.  Yes is selected first.
#pragma once

#include <string>

#include "app/toolkit/terminal_cells.h"
#include "app/toolkit/terminal_keys.h"
#include "app/toolkit/terminal_layout.h"

namespace terminal {

class Dialog {
 public:
  virtual ~Dialog() = default;
  virtual void Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) = 0;
  // True when the dialog is finished.
  virtual bool HandleKey(const Key& key, const Rect& place) = 0;
  virtual std::string Hint() const = 0;
};

class MessageDialog : public Dialog {
 public:
  explicit MessageDialog(std::string text) : text_(std::move(text)) {}
  void Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) override;
  bool HandleKey(const Key& key, const Rect& place) override;
  std::string Hint() const override { return "Enter OK"; }

 private:
  std::string text_;
  Rect button_;
};

class ConfirmDialog : public Dialog {
 public:
  explicit ConfirmDialog(std::string text) : text_(std::move(text)) {}
  void Render(CellBuffer& cells, Rect& place, int screenRows, int screenCols) override;
  bool HandleKey(const Key& key, const Rect& place) override;
  std::string Hint() const override { return "Left/Right choose  Enter answer  Y yes  N no  Esc no"; }
  bool Yes() const { return yes_; }

 private:
  std::string text_;
  bool yes_ = true;
  bool selectedYes_ = true;
  Rect yesButton_, noButton_;
};

}  // namespace terminal
