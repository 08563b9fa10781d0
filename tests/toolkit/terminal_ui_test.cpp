// Drawing and key handling of the terminal, on the cell buffer: no terminal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/toolkit/resource.h"
#include "app/toolkit/terminal_cells.h"
#include "app/toolkit/terminal_focus.h"
#include "app/toolkit/terminal_ui.h"
#include "app/toolkit/toolkit.h"

namespace {

using terminal::Key;
using terminal::KeyCode;
using toolkit::Control;
using toolkit::ControlKind;

Control Make(int16_t number, ControlKind kind, const char* label, int16_t col, int16_t row, int16_t width = 8) {
  Control c;
  c.number = number;
  c.kind = kind;
  c.label = label;
  c.col = col;
  c.row = row;
  c.width = width;
  return c;
}

Key K(KeyCode code) { return Key{code}; }
Key Ch(char32_t ch, bool alt = false) {
  Key k{KeyCode::Char};
  k.ch = ch;
  k.alt = alt;
  return k;
}

using EventList = std::vector<std::pair<int16_t, int16_t>>;

// A model of its own (not the toolkit's global one) with one form panel.
class TerminalUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto panel = std::make_unique<toolkit::Panel>();
    panel->handle = 0;
    panel->shown = true;
    panel->layout.number = 5;
    panel->layout.title = "Form";
    panel->layout.rows = 12;
    panel->layout.cols = 50;
    auto& cs = panel->layout.controls;
    cs.push_back(Make(1, ControlKind::Text, "&Name", 0, 0, 10));
    cs.push_back(Make(2, ControlKind::Integer, "Count", 0, 1, 6));
    cs.push_back(Make(3, ControlKind::Double, "Rate", 0, 2, 8));
    Control ring = Make(4, ControlKind::Ring, "Port", 0, 3, 0);
    ring.items = {{"COM1", 1}, {"COM2", 2}, {"COM3", 3}};
    cs.push_back(ring);
    cs.push_back(Make(5, ControlKind::Switch, "Partial", 0, 4));
    cs.push_back(Make(9, ControlKind::Button, "Dimmed", 20, 4, 10));
    cs.back().enabled = false;
    cs.push_back(Make(6, ControlKind::Button, "OK", 0, 5, 8));
    Control list = Make(7, ControlKind::List, "", 0, 6, 20);
    list.height = 3;
    cs.push_back(list);
    cs.push_back(Make(8, ControlKind::Label, "&Unit:", 30, 0, 6));
    cs.push_back(Make(10, ControlKind::Integer, "", 37, 0, 4));
    cs.push_back(Make(11, ControlKind::Progress, "Done", 0, 9, 10));
    cs[1].intValue = 42;
    cs[2].doubleValue = 2.5;
    cs[3].intValue = 1;
    model.panels.push_back(std::move(panel));
    model.shownOrder.push_back(0);
    ui.Resize(25, 80);
  }

  toolkit::Panel& P() { return *model.panels[0]; }
  Control& C(int16_t number) { return *P().Find(number); }
  void Keys(std::initializer_list<Key> keys, bool popup = false) {
    for (const Key& k : keys) ui.HandleKey(k, popup);
  }
  void Type(const std::u32string& text) {
    for (char32_t ch : text) ui.HandleKey(Ch(ch), false);
  }
  std::vector<std::pair<int16_t, int16_t>> Events(bool popup = false) {
    std::vector<std::pair<int16_t, int16_t>> out;
    while (auto e = ui.TakeEvent(popup)) out.emplace_back(e->panel, e->control);
    return out;
  }
  // The inside of the panel's row r, as shown (the frame left out).
  std::string Row(int r) {
    const auto place = terminal::PanelPlace(P().layout, 25, 80);
    const terminal::CellBuffer screen = ui.Screen();
    std::string out;
    for (int c = place.col + 1; c < place.col + place.width - 1; ++c)
      terminal::AppendUtf8(out, screen.At(place.row + 1 + r, c).ch);
    return out;
  }

  toolkit::Model model;
  terminal::Ui ui{model};
};

TEST_F(TerminalUiTest, DrawsPanelWithFieldsRingSwitchButtonsAndHints) {
  P().focus = 6;
  C(5).intValue = 1;
  const auto place = terminal::PanelPlace(P().layout, 25, 80);
  EXPECT_EQ(place.row, 1 + (23 - 12) / 2);
  EXPECT_EQ(place.col, 15);
  const terminal::CellBuffer screen = ui.Screen();
  std::string line;
  for (int k = 0; k < 21; ++k) line += "─";
  EXPECT_EQ(Row(-1), line + " Form " + line);  // the title in the top of the frame
  EXPECT_EQ(Row(0), "Name                          Unit:  0          ");
  EXPECT_EQ(Row(1).substr(0, 13), "Count 42     ");
  EXPECT_EQ(Row(2).substr(0, 13), "Rate 2.5     ");
  EXPECT_EQ(Row(3).substr(0, 11 + 4), "Port ◂COM2▸");
  EXPECT_EQ(Row(4).substr(0, 31), "Partial [x]         [ Dimmed ] ");
  EXPECT_EQ(Row(5).substr(0, 9), "[  OK  ] ");
  C(11).intValue = 50;
  EXPECT_EQ(Row(9).rfind("Done ███ 50 ░░░ ", 0), 0u) << Row(9);
  C(11).intValue = 350;  // a count past 100: a full bar, the count readable
  EXPECT_EQ(Row(9).rfind("Done ██ 350 ███ ", 0), 0u) << Row(9);
  // The dimmed button is drawn dim; the focused one stands out.
  EXPECT_EQ(screen.At(place.row + 5, 16 + 22).colour, terminal::Colour::Dim);
  EXPECT_EQ(screen.At(place.row + 6, 16 + 3).colour, terminal::Colour::Focus);
  // The hotkey letter of a label is marked.
  EXPECT_EQ(screen.At(place.row + 1, 16).colour, terminal::Colour::Hotkey);
  EXPECT_EQ(screen.RowText(24).substr(0, 37), " Tab next  S-Tab previous  Enter pres");
}

TEST_F(TerminalUiTest, TheFocusShowsFromTheFirstFrameAndTheCursorSitsInTheEditedField) {
  P().focus = -1;  // a panel just opened: no key yet
  const auto place = terminal::PanelPlace(P().layout, 25, 80);
  const int fieldCol = place.col + 1 + 5;  // "Name" and a blank
  EXPECT_EQ(ui.Screen().At(place.row + 1, fieldCol).colour, terminal::Colour::Focus);
  EXPECT_EQ(P().focus, 1);
  Type(U"ab");
  ui.Screen();
  ASSERT_TRUE(ui.Cursor().has_value());
  EXPECT_EQ(*ui.Cursor(), std::make_pair(place.row + 1, fieldCol + 2));
}

TEST_F(TerminalUiTest, EscPressesThePanelsWayOutAndAButtonsLetterPressesIt) {
  C(6).escape = true;
  C(6).label = "&OK";
  P().focus = 2;
  // The button's marked letter stays marked on a colour terminal too.
  const auto place = terminal::PanelPlace(P().layout, 25, 80);
  EXPECT_TRUE(ui.Screen().At(place.row + 1 + 5, place.col + 1 + 3).attr & terminal::ATTR_MARK);
  EXPECT_NE(ui.Screen().RowText(24).find("Esc OK"), std::string::npos) << ui.Screen().RowText(24);
  Keys({K(KeyCode::Escape)});
  EXPECT_EQ(Events(), (EventList{{0, 6}}));
  EXPECT_EQ(P().focus, 6);
  // In a field being edited Esc gives the typing back instead.
  P().focus = 1;
  Type(U"new");
  EXPECT_NE(ui.Screen().RowText(24).find("Esc undo"), std::string::npos);
  Keys({K(KeyCode::Escape)});
  EXPECT_TRUE(Events().empty());
  EXPECT_FALSE(ui.Editing());
  // Not the field's: the button's letter presses it.
  P().focus = 5;
  Keys({Ch(U'o')});
  EXPECT_EQ(Events(), (EventList{{0, 6}}));
  // While the way out is dimmed (the sending panel's Close during a
  // transfer) Esc does nothing, and the hint line does not offer it.
  C(6).enabled = false;
  Keys({K(KeyCode::Escape)});
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(ui.Screen().RowText(24).find("Esc OK"), std::string::npos) << ui.Screen().RowText(24);
  C(6).enabled = true;
  // Without a way out marked, Esc on the panel does nothing.
  C(6).escape = false;
  Keys({K(KeyCode::Escape)});
  EXPECT_TRUE(Events().empty());
}

TEST_F(TerminalUiTest, TabGoesDownEachColumnThenTheNextAndUpDownStayInTheColumn) {
  // Two columns: Name to the list at the left (the dimmed button beside them
  // is skipped), the unit's field alone at the right.
  P().focus = 1;
  std::vector<int16_t> seen;
  for (int i = 0; i < 9; ++i) {
    Keys({K(KeyCode::Tab)});
    seen.push_back(P().focus);
  }
  EXPECT_EQ(seen, (std::vector<int16_t>{2, 3, 4, 5, 6, 7, 10, 1, 2}));
  Keys({K(KeyCode::BackTab), K(KeyCode::BackTab)});
  EXPECT_EQ(P().focus, 10);
  Keys({K(KeyCode::Down)});  // alone in its column
  EXPECT_EQ(P().focus, 10);
  P().focus = 5;
  Keys({K(KeyCode::Down), K(KeyCode::Down)});
  EXPECT_EQ(P().focus, 7);
  Keys({K(KeyCode::Down)});  // in a list, Down moves the selection, not the focus
  EXPECT_EQ(P().focus, 7);
  Keys({K(KeyCode::BackTab), K(KeyCode::Up)});
  EXPECT_EQ(P().focus, 5);
  P().focus = 1;
  Keys({K(KeyCode::Up)});  // round to the column's last control
  EXPECT_EQ(P().focus, 7);
  EXPECT_TRUE(Events().empty());
}

TEST_F(TerminalUiTest, NumberFieldCommitsOnEnterAndRefusesWhatIsNoNumber) {
  struct Case {
    int16_t control;
    std::u32string typed;
    bool accepted;
    double value;
  } cases[] = {
      {2, U"123", true, 123},   {2, U"-7", true, -7},        {2, U"-", false, 42},
      {2, U"40000", false, 42}, {2, U"+-5", false, 42},      {3, U"2.9", true, 2.9},
      {3, U"1e3", true, 1000},  {3, U".", false, 2.5},       {3, U"1e999", false, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    C(2).intValue = 42;
    C(3).doubleValue = 2.5;
    P().focus = c.control;
    Type(c.typed);
    Keys({K(KeyCode::Enter)});
    const double value = c.control == 2 ? C(2).intValue : C(3).doubleValue;
    EXPECT_DOUBLE_EQ(value, c.value);
    if (c.accepted) {
      EXPECT_EQ(Events(), (EventList{{0, c.control}}));
      EXPECT_FALSE(ui.Editing());
    } else {
      EXPECT_TRUE(Events().empty());
      EXPECT_FALSE(ui.Note().empty());
      EXPECT_EQ(P().focus, c.control);  // the operator stays in the field
      Keys({K(KeyCode::Escape)});
    }
  }
}

TEST_F(TerminalUiTest, ARefusedValueIsRefilledFromTheModelAndTheFocusStays) {
  P().focus = 2;
  Type(U"40000");
  Keys({K(KeyCode::Tab)});
  EXPECT_EQ(ui.Note(), "Number out of range");
  EXPECT_EQ(P().focus, 2);
  EXPECT_FALSE(ui.Editing());
  EXPECT_EQ(Row(1).substr(0, 13), "Count 42     ");  // the field shows the kept value again
  EXPECT_TRUE(Events().empty());
  Keys({K(KeyCode::Tab)});  // nothing changed now: the operator can move on
  EXPECT_EQ(P().focus, 3);
  EXPECT_EQ(C(2).intValue, 42);
  EXPECT_TRUE(Events().empty());
}

TEST_F(TerminalUiTest, LeavingAChangedFieldCommitsItAndAnUnchangedOneSendsNothing) {
  P().focus = 1;
  Keys({K(KeyCode::Tab)});
  EXPECT_TRUE(Events().empty());
  P().focus = 1;
  Type(U"ab");
  Keys({K(KeyCode::Left), K(KeyCode::Backspace)});
  Type(U"X");
  EXPECT_EQ(ui.EditText(), "Xb");
  Keys({K(KeyCode::Tab)});
  EXPECT_EQ(C(1).text, "Xb");
  EXPECT_EQ(P().focus, 2);
  EXPECT_EQ(Events(), (EventList{{0, 1}}));
  // Esc gives the model's value back.
  P().focus = 1;
  Type(U"zzz");
  Keys({K(KeyCode::Escape), K(KeyCode::Tab)});
  EXPECT_EQ(C(1).text, "Xb");
  EXPECT_TRUE(Events().empty());
  // A field takes no more than its width.
  P().focus = 10;
  Type(U"123456");
  EXPECT_EQ(ui.EditText(), "1234");
}

TEST_F(TerminalUiTest, RingStepsSwitchTogglesButtonAndListMoves) {
  // A ring goes round at both ends, and every step sends its event.
  P().focus = 4;
  ASSERT_EQ(C(4).intValue, 1);
  Keys({K(KeyCode::Left), K(KeyCode::Left)});
  EXPECT_EQ(C(4).intValue, 2);  // the first item steps back to the last
  Keys({K(KeyCode::Right)});
  EXPECT_EQ(C(4).intValue, 0);  // the last steps on to the first
  Keys({K(KeyCode::Right)});
  EXPECT_EQ(C(4).intValue, 1);
  EXPECT_EQ(Events(), (EventList{{0, 4}, {0, 4}, {0, 4}, {0, 4}}));
  P().focus = 5;
  Keys({Ch(U' ')});
  EXPECT_EQ(C(5).intValue, 1);
  P().focus = 6;
  Keys({K(KeyCode::Enter), Ch(U' ')});
  EXPECT_EQ(Events(), (EventList{{0, 5}, {0, 6}, {0, 6}}));
  P().focus = 7;
  C(7).listItems = {"a", "b", "c", "d"};
  C(7).listSelected = 0;
  Keys({K(KeyCode::Down), K(KeyCode::Down), K(KeyCode::End), K(KeyCode::Down)});
  EXPECT_EQ(C(7).listSelected, 3);
  EXPECT_TRUE(Events().empty());  // moving through a list sends nothing
  // The selection stays in view.
  EXPECT_EQ(Row(6).substr(0, 1), "b");
  EXPECT_EQ(Row(8).substr(0, 1), "d");
}

TEST_F(TerminalUiTest, EnterOnAListPressesTheButtonItNamesAndItsHintSaysWhich) {
  P().focus = 7;
  auto hints = [&] { return ui.Screen().RowText(24); };
  // A list that names no button takes no Enter and offers none.
  C(7).listItems = {"a", "b"};
  C(7).listSelected = 1;
  Keys({K(KeyCode::Enter)});
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(hints().find("Enter"), std::string::npos) << hints();
  // One that names the OK button: Enter and a double click press it.
  C(7).enter = 6;
  EXPECT_NE(hints().find("Enter OK"), std::string::npos) << hints();
  Keys({K(KeyCode::Enter)});
  EXPECT_EQ(Events(), (EventList{{0, 6}}));
  EXPECT_EQ(P().focus, 6);
  const auto place = terminal::PanelPlace(P().layout, 25, 80);
  Key click{KeyCode::Mouse};
  click.row = place.row + 1 + 6;
  click.col = place.col + 2;
  click.doubleClick = true;
  Keys({click});
  EXPECT_EQ(C(7).listSelected, 0);
  EXPECT_EQ(Events(), (EventList{{0, 6}}));
  // Empty, or with its button dimmed, it takes none either.
  P().focus = 7;
  C(7).listItems.clear();
  C(7).listSelected = -1;
  Keys({K(KeyCode::Enter)});
  EXPECT_EQ(hints().find("Enter"), std::string::npos) << hints();
  C(7).listItems = {"a"};
  C(7).listSelected = 0;
  C(6).enabled = false;
  Keys({K(KeyCode::Enter)});
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(hints().find("Enter"), std::string::npos) << hints();
}

TEST_F(TerminalUiTest, AFocusedListShowsTheFocusEvenWhenEmpty) {
  const auto place = terminal::PanelPlace(P().layout, 25, 80);
  auto firstRow = [&] { return ui.Screen().At(place.row + 1 + 6, place.col + 2).colour; };
  P().focus = 6;
  EXPECT_NE(firstRow(), terminal::Colour::Focus);
  P().focus = 7;
  EXPECT_EQ(firstRow(), terminal::Colour::Focus);
  // With items, the selected one carries it.
  C(7).listItems = {"a", "b"};
  C(7).listSelected = 1;
  EXPECT_NE(firstRow(), terminal::Colour::Focus);
  EXPECT_EQ(ui.Screen().At(place.row + 1 + 7, place.col + 2).colour, terminal::Colour::Focus);
}

TEST_F(TerminalUiTest, CtrlCLeavesAtOnceThroughTheInterruptOrTheEscapeButton) {
  C(6).escape = true;
  // Typing is dropped, not committed, and the way out is pressed.
  P().focus = 1;
  C(1).text = "old";
  Type(U"new");
  Keys({K(KeyCode::Interrupt)});
  EXPECT_EQ(Events(), (EventList{{0, 6}}));
  EXPECT_FALSE(ui.Editing());
  EXPECT_EQ(C(1).text, "old");
  // A button marked for Ctrl-C goes before the escape button (the main
  // panel's Exit); Esc still presses the escape button.
  C(9).enabled = true;
  C(9).interrupt = true;
  Keys({K(KeyCode::Interrupt)});
  EXPECT_EQ(Events(), (EventList{{0, 9}}));
  Keys({K(KeyCode::Escape)});
  EXPECT_EQ(Events(), (EventList{{0, 6}}));
  // Nothing marked: nothing.
  C(9).interrupt = false;
  C(6).escape = false;
  Keys({K(KeyCode::Interrupt)});
  EXPECT_TRUE(Events().empty());
}

TEST(TerminalHints, ALineTooLongDropsTheHintsThatMatterLeast) {
  using terminal::Hint;
  const std::vector<Hint> all = {{"Tab", "next", 4},       {"S-Tab", "previous", 5}, {"Enter", "accept", 1},
                                 {"F10", "menu", 2},       {"Esc", "Leave acquisition", 0}};
  struct Case {
    int width;
    const char* line;
  } cases[] = {
      {80, "Tab next  S-Tab previous  Enter accept  F10 menu  Esc Leave acquisition"},
      {60, "Tab next  Enter accept  F10 menu  Esc Leave acquisition"},
      {45, "Enter accept  F10 menu  Esc Leave acquisition"},
      {35, "Enter accept  Esc Leave acquisition"},
      {22, "Esc Leave acquisition"},
      {10, "Esc Leave acquisition"},  // the last one is cut by the line, not dropped
      {6, ""},                        // unless not even "Esc Le" fits
  };
  for (const Case& c : cases) EXPECT_EQ(terminal::FitHints(all, c.width), c.line) << c.width;
}

// The hints of a bottom line, each "KEY text", trailing blanks left out.
std::vector<std::string> HintsShown(const std::string& row) {
  std::vector<std::string> hints;
  std::string rest = row.substr(0, row.find_last_not_of(' ') + 1);
  for (size_t start = rest.find_first_not_of(' '); start != std::string::npos;) {
    const size_t end = rest.find("  ", start);
    hints.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? end : rest.find_first_not_of(' ', end);
  }
  return hints;
}

// Every panel of the shipped resource file, with each of its controls
// focused, with and without the menu bar: the bottom line of 80 columns
// shows whole hints only (each one of those a wide screen shows), and keeps
// the way out (Esc and the escape button's label) and what Enter does.
TEST(TerminalHints, EveryPanelsBottomLineFitsWithTheKeysThatMatterMost) {
  toolkit::ResourceError error;
  const auto resource = toolkit::LoadResourceFile(toolkit::FindResourceFile("VUVOR.UIR"), error);
  ASSERT_TRUE(resource) << error.message;
  toolkit::MenuBar bar = *resource->FindMenuBar(0);
  for (const toolkit::PanelTemplate& layout : resource->panels) {
    for (const bool menuBar : {false, true}) {
      toolkit::Model model;
      auto panel = std::make_unique<toolkit::Panel>();
      panel->handle = 0;
      panel->shown = true;
      panel->layout = layout;
      model.panels.push_back(std::move(panel));
      model.shownOrder.push_back(0);
      if (menuBar) model.menuBar = &bar;
      toolkit::Panel& p = *model.panels[0];
      const Control* escape = toolkit::EscapeButton(p);
      for (const Control& control : layout.controls) {
        if (!terminal::Focusable(control)) continue;
        p.focus = control.number;
        terminal::Ui narrow(model), wide(model);
        narrow.Resize(24, 80);
        wide.Resize(24, 200);
        const auto shown = HintsShown(narrow.Screen().RowText(23));
        const auto all = HintsShown(wide.Screen().RowText(23));
        const std::string where = "panel " + std::to_string(layout.number) + ", control " +
                                  std::to_string(control.number) + (menuBar ? ", menu bar" : "");
        for (const std::string& hint : shown)
          EXPECT_NE(std::find(all.begin(), all.end(), hint), all.end()) << where << ": '" << hint << "' is cut";
        auto has = [&](const std::string& prefix) {
          return std::any_of(shown.begin(), shown.end(), [&](const std::string& h) { return h.rfind(prefix, 0) == 0; });
        };
        if (escape) {
          const std::string out = "Esc " + terminal::ToUtf8(terminal::ParseLabel(escape->label).text);
          EXPECT_TRUE(has(out)) << where << ": no '" << out << "'";
        }
        // What the control's own key does (a ring steps, a switch toggles,
        // Enter commits or presses).
        const char* own = control.kind == ControlKind::Ring || control.kind == ControlKind::Chart ? "\u2190\u2192"
                          : control.kind == ControlKind::Switch ? "Space"
                          : control.kind == ControlKind::List   ? nullptr
                                                                : "Enter";
        if (own) {
          EXPECT_TRUE(has(own)) << where << ": " << narrow.Screen().RowText(23);
        }
      }
    }
  }
}

TEST_F(TerminalUiTest, TheHintLineKeepsTheWayOutAndWhileATransferRunsSaysHowToStop) {
  // A field on a panel with the menu bar and a long way out: the least
  // needed hints go, the line ends inside the screen.
  toolkit::MenuBar bar;
  model.menuBar = &bar;
  C(6).escape = true;
  C(6).label = "Leave without saving or sending the settings";
  P().focus = 1;
  Type(U"x");
  Keys({K(KeyCode::Escape)});  // typing undone: Esc is the way out again
  const std::string line = ui.Screen().RowText(24);
  EXPECT_NE(line.find("Esc Leave without saving or sending the settings"), std::string::npos) << line;
  EXPECT_NE(line.find("Enter accept"), std::string::npos) << line;
  EXPECT_EQ(line.find("S-Tab"), std::string::npos) << line;
  EXPECT_EQ(line.back(), ' ') << line;  // nothing cut at the edge
  model.menuBar = nullptr;
  ui.SetStoppable(toolkit::STOP_HINT);
  EXPECT_EQ(ui.Screen().RowText(24).rfind(std::string(" ") + toolkit::STOP_HINT, 0), 0u) << ui.Screen().RowText(24);
  ui.SetStoppable("");
  EXPECT_NE(ui.Screen().RowText(24).find("Tab next"), std::string::npos);
}

TEST_F(TerminalUiTest, HotkeysJumpToTheirControl) {
  P().focus = 6;
  Keys({Ch(U'n', true)});
  EXPECT_EQ(P().focus, 1);
  Keys({Ch(U'U', true)});  // a label's letter jumps to the control after it
  EXPECT_EQ(P().focus, 10);
  P().focus = 6;
  Keys({Ch(U'n')});  // on a button, a plain letter works too
  EXPECT_EQ(P().focus, 1);
  Keys({Ch(U'u')});  // in a text field it is typed
  EXPECT_EQ(P().focus, 1);
  EXPECT_EQ(ui.EditText(), "u");
}

TEST_F(TerminalUiTest, EveryRefusedKeySaysWhyOnTheBottomLine) {
  struct Case {
    int16_t focus;
    std::u32string typed;
    const char* said;
  } cases[] = {
      {2, U"4x", "Type a whole number"},
      {3, U"x", "Type a number"},
      {10, U"12345", "At most 4 characters"},
      {6, U"q", "No control here has the letter q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    P().focus = c.focus;
    Type(c.typed);
    EXPECT_TRUE(ui.TakeBell());
    EXPECT_EQ(ui.Screen().RowText(24).find(c.said), 1u);
    Keys({K(KeyCode::Escape)});
  }
  // Alt with a letter no control has says so too.
  Keys({Ch(U'z', true)});
  EXPECT_EQ(ui.Note(), "No control here has the letter z");
}

TEST_F(TerminalUiTest, NotesStandInFrontOfTheHintsOnTheBottomLine) {
  P().focus = 3;
  auto bottom = [&] { return ui.Screen().RowText(24); };
  auto noteColour = [&] { return ui.Screen().At(24, 1).colour; };
  // What just happened, in the hint line's own colour; the hints go on after it.
  ui.SetTimedNote("Saved 3 lines to /tmp/A.RNG");
  EXPECT_EQ(bottom().find(" Saved 3 lines to /tmp/A.RNG  Tab next"), 0u) << bottom();
  EXPECT_EQ(noteColour(), terminal::Colour::Hint);
  // A cause held beside a message is an alert, in front of the note of the moment.
  ui.SetHeldNote("COM2: no answer within 2 s");
  EXPECT_EQ(bottom().find(" COM2: no answer within 2 s  Tab next"), 0u) << bottom();
  EXPECT_EQ(noteColour(), terminal::Colour::Alert);
  // A refused key says why until the next key; then the held note is back.
  Type(U"x");
  EXPECT_EQ(bottom().find(" Type a number"), 0u) << bottom();
  Keys({K(KeyCode::Escape)});
  EXPECT_EQ(bottom().find(" COM2: no answer"), 0u) << bottom();
  // A wait on the recorder takes the whole line while it lasts.
  ui.SetWaiting("waiting for the recorder ...");
  EXPECT_EQ(bottom(), " waiting for the recorder ..." + std::string(80 - 29, ' '));
  ui.SetWaiting("");
  ui.SetHeldNote("");
  EXPECT_EQ(bottom().find(" Saved 3 lines"), 0u) << bottom();
  ui.SetTimedNote("");
  EXPECT_EQ(bottom().find(" Tab next"), 0u) << bottom();
}

// A note longer than the line keeps its beginning and its end (the file or
// device it names), and the hint that matters most stays beside it: the
// cause of a link message leaves Enter OK in sight.
TEST_F(TerminalUiTest, ANoteTooLongForTheLineKeepsItsEndsAndTheHintThatMattersMost) {
  P().focus = 3;
  auto bottom = [&] { return ui.Screen().RowText(24); };
  const std::string saved = "Saved 436 lines to /home/operator/bench/projects-thermal-run-2027/january/A.RNG";
  ui.SetTimedNote(saved);
  EXPECT_EQ(bottom(), " Saved 436 lines to /home/operat...thermal-run-2027/january/A.RNG  Enter accept ") << bottom();
  ui.SetTimedNote("");

  terminal::MessageDialog message("Error in communicating with recorder");
  ui.PushDialog(&message);
  ui.SetHeldNote("./COM2 does not exist (it leads to /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0)");
  EXPECT_EQ(bottom(), " ./COM2 does not exist (it leads t...2R_USB_UART_A50285BI-if00-port0)  Enter OK ")
      << bottom();
  // A note that fits the line is shown whole, the hints going first.
  ui.SetHeldNote("COM2: no answer within 2 s");
  EXPECT_EQ(bottom().find(" COM2: no answer within 2 s  Enter OK"), 0u) << bottom();
  ui.SetHeldNote(std::string(78, 'n'));
  EXPECT_EQ(bottom(), " " + std::string(78, 'n') + " ");
  ui.PopDialog();
  ui.SetHeldNote("");
  // On a wider screen the whole of it.
  ui.Resize(25, 120);
  ui.SetTimedNote(saved);
  EXPECT_EQ(bottom().find(" " + saved + "  Tab next"), 0u) << bottom();
}

TEST_F(TerminalUiTest, ADimmedControlsLetterSaysWhyItIsDimmed) {
  C(9).label = "&Dimmed";
  C(9).dimReason = "Leave acquisition: stop recording first";
  P().focus = 6;
  for (const Key& key : {Ch(U'd'), Ch(U'd', true)}) {
    Keys({key});
    EXPECT_EQ(ui.Note(), "Leave acquisition: stop recording first");
    EXPECT_EQ(P().focus, 6);
    EXPECT_TRUE(Events().empty());
  }
  // Without a reason it says that the control cannot be had now.
  C(9).dimReason.clear();
  Keys({Ch(U'd')});
  EXPECT_EQ(ui.Note(), "Dimmed: not available now");
  // A label's letter names the dimmed control after it.
  C(10).enabled = false;
  C(10).dimReason = "The unit comes with the range";
  Keys({Ch(U'u', true)});
  EXPECT_EQ(ui.Note(), "The unit comes with the range");
  // The letter of an enabled control still goes there.
  C(9).enabled = true;
  Keys({Ch(U'd')});
  EXPECT_EQ(P().focus, 9);
  EXPECT_EQ(Events(), (EventList{{0, 9}}));
}

TEST_F(TerminalUiTest, DimmedFocusMovesOnAndDimmedControlsTakeNoClicks) {
  P().focus = 6;
  C(6).enabled = false;
  ui.Screen();
  EXPECT_EQ(P().focus, 7);
  const auto place = terminal::PanelPlace(P().layout, 25, 80);
  Key click{KeyCode::Mouse};
  click.row = place.row + 1 + 4;
  click.col = place.col + 1 + 22;
  Keys({click});
  EXPECT_TRUE(Events().empty());
  C(9).enabled = true;
  Keys({click});
  EXPECT_EQ(Events(), (EventList{{0, 9}}));
  EXPECT_EQ(P().focus, 9);
}

TEST_F(TerminalUiTest, AHiddenControlIsNotDrawnAndCannotBeReached) {
  C(6).escape = true;
  P().focus = 5;
  const std::string progress = Row(9);
  ASSERT_NE(progress.find("Done"), std::string::npos) << progress;
  for (int16_t number : {6, 8, 11}) C(number).visible = false;
  // Neither the indicator nor the button nor the label is drawn.
  EXPECT_EQ(Row(9).find_first_not_of(' '), std::string::npos) << Row(9);
  EXPECT_EQ(Row(5).find("OK"), std::string::npos) << Row(5);
  EXPECT_EQ(Row(0).find("Unit"), std::string::npos) << Row(0);
  // The focus passes the button by, its place takes no click, Esc does not
  // press it, and the hidden label's letter leads nowhere.
  Keys({K(KeyCode::Tab)});
  EXPECT_EQ(P().focus, 7);
  const auto place = terminal::PanelPlace(P().layout, 25, 80);
  Key click{KeyCode::Mouse};
  click.row = place.row + 1 + 5;
  click.col = place.col + 1 + 2;
  Keys({click, K(KeyCode::Escape), Ch(U'u', true)});
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(P().focus, 7);
  // Shown again, it is there as before.
  C(6).visible = true;
  Keys({click});
  EXPECT_EQ(Events(), (EventList{{0, 6}}));
}

TEST_F(TerminalUiTest, MenuBarSkipsDimmedItemsAndSendsTheChosenItem) {
  toolkit::MenuBar bar;
  bar.menus.resize(3);
  bar.menus[0].label = "&Channels";
  bar.menus[0].number = 0;
  bar.menus[0].items = {{1, "Ranges", false}, {2, "Overview", true}, {3, "Tags", true}};
  bar.menus[1].label = "Tables";
  bar.menus[1].number = 256;
  bar.menus[1].enabled = false;
  bar.menus[2].label = "Exit";
  bar.menus[2].number = 512;
  model.menuBar = &bar;
  P().focus = 1;
  Type(U"new");
  Keys({K(KeyCode::F10)});  // opening the menu commits the field first
  EXPECT_EQ(Events(), (EventList{{0, 1}}));
  const std::string screen = ui.Screen().Text();
  EXPECT_NE(screen.find("Overview"), std::string::npos);
  Keys({K(KeyCode::Down), K(KeyCode::Down), K(KeyCode::Enter)});  // 2, 3, (1 dimmed) 2
  EXPECT_EQ(Events(), (EventList{{MENU_BAR_PANEL, 2}}));
  Keys({K(KeyCode::F10), K(KeyCode::Escape), K(KeyCode::Enter)});
  EXPECT_EQ(Events(), (EventList{{0, 1}}));  // after Esc, Enter is the field's again
  Keys({K(KeyCode::F10), K(KeyCode::Interrupt), K(KeyCode::Enter)});
  EXPECT_EQ(Events(), (EventList{{0, 1}}));  // Ctrl-C leaves the menu as Esc does
  Keys({K(KeyCode::F10), K(KeyCode::Right), K(KeyCode::Enter)});  // dimmed menu: nothing
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(ui.TakeBell());
  EXPECT_EQ(ui.Note(), "Not available now");
  Keys({K(KeyCode::Right), K(KeyCode::Enter)});  // a menu without items sends its own number
  EXPECT_EQ(Events(), (EventList{{MENU_BAR_PANEL, 512}}));
  // No menu bar during a popup wait.
  Keys({K(KeyCode::F10)}, true);
  EXPECT_EQ(ui.Screen().Text().find("Overview"), std::string::npos);
  model.menuBar = nullptr;
}

TEST_F(TerminalUiTest, PopupTakesKeysAndClicksAloneAndStaleEventsAreDropped) {
  auto popup = std::make_unique<toolkit::Panel>();
  popup->handle = 1;
  popup->popup = true;
  popup->layout.title = "About";
  popup->layout.rows = 5;
  popup->layout.cols = 20;
  popup->layout.controls.push_back(Make(12, ControlKind::Button, "OK", 5, 1, 6));
  model.panels.push_back(std::move(popup));
  model.popupStack.push_back(1);
  P().focus = 6;
  const std::string up = ui.Screen().Text();
  EXPECT_NE(up.find("─ About ─"), std::string::npos);
  EXPECT_NE(up.find("[ OK ]"), std::string::npos);
  Keys({K(KeyCode::Enter)}, true);
  EXPECT_EQ(Events(true), (EventList{{1, 12}}));
  // A click on the panel below does nothing while the popup is up.
  const auto place = terminal::PanelPlace(P().layout, 25, 80);
  Key click{KeyCode::Mouse};
  click.row = place.row + 1 + 5;
  click.col = place.col + 2;
  Keys({click}, true);
  EXPECT_TRUE(Events(true).empty());
  // An event of a panel that has gone since is not handed out.
  Keys({K(KeyCode::Enter)}, true);
  model.popupStack.clear();
  model.panels[1].reset();
  EXPECT_TRUE(Events(false).empty());
  EXPECT_EQ(ui.Screen().Text().find("About"), std::string::npos);
}

TEST_F(TerminalUiTest, TooSmallShowsNoticeHoldsKeysAndComesBackUnchanged) {
  P().focus = 1;
  Type(U"abc");
  const std::string before = ui.Screen().Text();
  ui.Resize(23, 80);
  const std::string small = ui.Screen().Text();
  EXPECT_NE(small.find("enlarge the window to at least 80 x 24"), std::string::npos) << small;
  EXPECT_EQ(small.find("Form"), std::string::npos);
  Key click{KeyCode::Mouse};
  Keys({Ch(U'd'), click, K(KeyCode::Enter), K(KeyCode::Tab)});
  EXPECT_TRUE(Events().empty());
  EXPECT_FALSE(ui.TakeHeld()) << "held while the window is small";
  ui.Resize(25, 80);
  EXPECT_EQ(ui.Screen().Text(), before);
  EXPECT_EQ(ui.EditText(), "abc");
  // The keys come back in order, the click does not.
  std::vector<KeyCode> held;
  while (auto key = ui.TakeHeld()) {
    held.push_back(key->code);
    ui.HandleKey(*key, false);
  }
  EXPECT_EQ(held, (std::vector<KeyCode>{KeyCode::Char, KeyCode::Enter, KeyCode::Tab}));
  EXPECT_EQ(C(1).text, "abcd");
  EXPECT_EQ(Events(), (EventList{{0, 1}}));
}

TEST_F(TerminalUiTest, TextFromOutsideIsShownWithControlsReplaced) {
  C(1).text = "A\x1b[2JB\x07";
  C(8).text = std::string("T\r\n\x9b") + "é";
  const std::string row = Row(0);
  EXPECT_EQ(row.substr(0, 16), "Name A?[2JB?    ");
  EXPECT_NE(row.find("T???é"), std::string::npos);
}

TEST_F(TerminalUiTest, ALabelsTextStaysInItsWidth) {
  // The program puts a text longer than the label's place (a recorder's
  // message, say): it is cut at the label's width, not drawn over its
  // neighbours.
  C(8).text = "Units of the channel";
  EXPECT_EQ(Row(0).substr(30, 8), "Units  0") << Row(0);
  C(8).text = "mV";
  EXPECT_EQ(Row(0).substr(30, 8), "mV     0") << Row(0);
}

TEST(TerminalChartKeys, AChartThatTakesKeysSendsThemAsItsEventsAndTheHintLineSaysThem) {
  toolkit::Model model;
  auto panel = std::make_unique<toolkit::Panel>();
  panel->handle = 0;
  panel->shown = true;
  panel->layout.rows = 20;
  panel->layout.cols = 60;
  Control chart = Make(0, ControlKind::Chart, "", 0, 0, 50);
  chart.height = 10;
  chart.takesKeys = true;
  Control plain = Make(1, ControlKind::Chart, "", 0, 10, 50);  // a chart without keys takes no focus
  plain.height = 4;
  panel->layout.controls = {chart, plain, Make(2, ControlKind::Button, "&Save", 0, 15, 10),
                            Make(3, ControlKind::Button, "E&xit", 20, 15, 10)};
  panel->layout.controls.back().escape = true;
  model.panels.push_back(std::move(panel));
  model.shownOrder.push_back(0);
  terminal::Ui ui(model);
  ui.Resize(24, 80);
  const std::string hints = ui.Screen().RowText(23);
  EXPECT_NE(hints.find("Tab next  S-Tab previous  ←→ cursor  PgUp PgDn scroll  +- zoom  Esc Exit"), std::string::npos)
      << hints;
  EXPECT_EQ(model.panels[0]->focus, 0) << "the chart has the focus first";

  struct Case {
    Key key;
    int chartKey;
  } cases[] = {
      {K(KeyCode::Left), CHART_KEY_LEFT},          {K(KeyCode::Right), CHART_KEY_RIGHT},
      {K(KeyCode::PageUp), CHART_KEY_PAGE_LEFT},   {K(KeyCode::PageDown), CHART_KEY_PAGE_RIGHT},
      {K(KeyCode::Home), CHART_KEY_FIRST},         {K(KeyCode::End), CHART_KEY_LAST},
      {Ch(U'+'), CHART_KEY_ZOOM_IN},               {Ch(U'-'), CHART_KEY_ZOOM_OUT},
  };
  for (const Case& c : cases) {
    ui.HandleKey(c.key, false);
    const auto event = ui.TakeEvent(false);
    ASSERT_TRUE(event) << c.chartKey;
    EXPECT_EQ(event->control, 0);
    EXPECT_EQ(model.panels[0]->Find(0)->intValue, c.chartKey);
    EXPECT_FALSE(ui.TakeEvent(false));
  }
  // A letter is a button's, Esc the way out's, Tab goes on past the plain chart.
  ui.HandleKey(Ch(U's'), false);
  EXPECT_EQ(ui.TakeEvent(false)->control, 2);
  ui.HandleKey(K(KeyCode::Escape), false);
  EXPECT_EQ(ui.TakeEvent(false)->control, 3);
  ui.HandleKey(K(KeyCode::Tab), false);
  EXPECT_EQ(model.panels[0]->focus, 0);  // from Exit round to the chart
  ui.HandleKey(K(KeyCode::Tab), false);
  EXPECT_EQ(model.panels[0]->focus, 2);
}

TEST(TerminalChart, BrailleDotsFollowTheValuesOneColourPerTrace) {
  Control chart;
  chart.kind = ControlKind::Chart;
  chart.xMin = 0;
  chart.xMax = 3;
  chart.yMin = 0;
  chart.yMax = 10;
  // Trace 1 at the top, trace 2 at the bottom, trace 3 missing at point 1.
  const double gap = std::nan("");
  chart.chartPoints = {{10, 0, 5}, {10, 0, gap}, {10, 0, gap}, {10, 0, gap}};
  terminal::CellBuffer cells(3, 2);
  terminal::DrawChart(chart, cells, terminal::Rect{0, 0, 3, 2});
  // Four points over four dots across: both columns of each cell set.
  EXPECT_EQ(cells.At(0, 0).ch, U'\u2809');  // top dots of both columns
  EXPECT_EQ(cells.At(0, 1).ch, U'\u2809');
  EXPECT_EQ(cells.At(0, 0).colour, terminal::Colour::Trace1);
  EXPECT_EQ(cells.At(2, 1).ch, U'\u28C0');  // bottom dots of both columns
  EXPECT_EQ(cells.At(2, 1).colour, terminal::Colour::Trace2);
  // Trace 3: a single dot (its line is broken by the missing values).
  EXPECT_EQ(cells.At(1, 0).ch, static_cast<char32_t>(0x2800 + 0x04));
  EXPECT_EQ(cells.At(1, 0).colour, terminal::Colour::Trace3);
  EXPECT_EQ(cells.At(1, 1).ch, U' ');

  // Ranges the program may set by mistake draw nothing wrong: a huge x range
  // puts every point at the left, an empty y range draws nothing.
  chart.xMax = 1e300;
  terminal::CellBuffer wide(3, 2);
  terminal::DrawChart(chart, wide, terminal::Rect{0, 0, 3, 2});
  EXPECT_EQ(wide.At(0, 0).ch, U'\u2801');
  EXPECT_EQ(wide.At(0, 1).ch, U' ');
  chart.yMax = chart.yMin;
  terminal::CellBuffer flat(3, 2);
  terminal::DrawChart(chart, flat, terminal::Rect{0, 0, 3, 2});
  EXPECT_EQ(flat.Text(), "  \n  \n  \n");
}

TEST(TerminalChart, TheFrameHoldsNoScaleOfItsOwn) {
  // The scale beside a chart is the program's labels; the frame shows
  // neither end of the y range.
  Control chart;
  chart.kind = ControlKind::Chart;
  chart.label = "Trend";
  chart.xMax = 10;
  chart.yMin = -20;
  chart.yMax = 150;
  chart.chartPoints = {{0}, {150}};
  terminal::CellBuffer cells(6, 20);
  terminal::RenderChart(chart, cells, terminal::Rect{0, 0, 6, 20});
  EXPECT_NE(cells.RowText(0).find("Trend"), std::string::npos) << cells.Text();
  EXPECT_EQ(cells.Text().find_first_of("0123456789"), std::string::npos) << cells.Text();
}

TEST(TerminalChart, AStripChartShowsTheNewestPointsAndJoinsSteps) {
  Control chart;
  chart.kind = ControlKind::Chart;
  chart.xMin = 0;
  chart.xMax = 1;  // two points across
  chart.yMin = 0;
  chart.yMax = 7;
  chart.chartPoints = {{0}, {0}, {7}, {0}};  // only the last two are shown: 7 then 0
  terminal::CellBuffer cells(2, 1);
  terminal::DrawChart(chart, cells, terminal::Rect{0, 0, 2, 1});
  // A joined line: every dot row from the top (7) to the bottom (0) has one
  // dot, starting in the left column and ending in the right one.
  auto dot = [&](int x, int y) {
    static const unsigned BIT[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    const char32_t ch = cells.At(y / 4, 0).ch;
    return ch >= 0x2800 && ((ch - 0x2800) & BIT[y % 4][x]) != 0;
  };
  EXPECT_TRUE(dot(0, 0));
  EXPECT_TRUE(dot(1, 7));
  for (int y = 0; y < 8; ++y) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(dot(0, y) || dot(1, y));
  }
  EXPECT_FALSE(dot(0, 7));  // the first points (0, 0) have scrolled out
}

TEST(TerminalDialogs, ConfirmAnswersAndMessageCloses) {
  struct Case {
    std::vector<Key> keys;
    bool yes;
  } cases[] = {
      {{Key{KeyCode::Enter}}, true},
      {{Key{KeyCode::Right}, Key{KeyCode::Enter}}, false},
      {{Key{KeyCode::Escape}}, false},
      {{Ch(U'n')}, false},
      {{Key{KeyCode::Tab}, Ch(U'Y')}, true},
  };
  for (const Case& c : cases) {
    terminal::ConfirmDialog dialog("Do you want to replace A.RNG?");
    terminal::CellBuffer cells;
    terminal::Rect place;
    dialog.Render(cells, place, 25, 80);
    EXPECT_NE(cells.Text().find("Do you want to replace A.RNG?"), std::string::npos);
    bool done = false;
    for (const Key& k : c.keys) done = dialog.HandleKey(k, place);
    EXPECT_TRUE(done);
    EXPECT_EQ(dialog.Yes(), c.yes);
  }
  terminal::MessageDialog message("Error in reading VUVOR.UIR\n");
  terminal::CellBuffer cells;
  terminal::Rect place;
  message.Render(cells, place, 25, 80);
  EXPECT_EQ(place.height, 5);  // the closing line feed adds no empty line
  EXPECT_FALSE(message.HandleKey(Key{KeyCode::Tab}, place));
  EXPECT_TRUE(message.HandleKey(Key{KeyCode::Enter}, place));
}

}  // namespace
