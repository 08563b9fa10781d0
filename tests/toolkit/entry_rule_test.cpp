// The entry rule: one table of typed values, run through the terminal (key
// by key on the Ui, then Enter) and through the scripted backend ('set'),
// must give the same verdict and leave the same value in the control.
#include "app/toolkit/entry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>

#include "app/toolkit/resource.h"
#include "app/toolkit/scripted.h"
#include "app/toolkit/terminal_ui.h"
#include "app/toolkit/toolkit.h"
#include "tests/support/temp_dir.h"

namespace {

using terminal::Key;
using terminal::KeyCode;
using toolkit::ControlKind;

// Control 1 an integer (width 8), 2 a double (width 10), 3 a text of 6.
constexpr const char* FORM = R"(
panel 4 "Entry" size 40x8
  integer 1 "Count" at 0,0 width 8 value 42
  double 2 "Rate" at 0,1 width 10 value 2.5
  text 3 "Name" at 0,2 width 6 value "old"
  button 9 "OK" at 0,4
end
)";

struct Case {
  int16_t control;
  std::string typed;
  std::string refusal;  // "" when taken
  std::string value;    // what the control holds afterwards
};

const Case CASES[] = {
    {1, "123", "", "123"},
    {1, "+7", "", "7"},
    {1, "-32768", "", "-32768"},
    {1, "32768", "Number out of range", "42"},  // integer controls keep to 16 bits
    {1, "70000", "Number out of range", "42"},
    {1, "99999999", "Number out of range", "42"},
    {1, "123456789", "At most 8 characters", "42"},
    {1, "2.9", "Type a whole number", "42"},
    {1, "abc", "Type a whole number", "42"},
    {1, " 5", "Type a whole number", "42"},  // no leading blanks
    {1, "+-5", "Type a whole number", "42"},
    {1, "", "Type a whole number", "42"},
    {2, "2.9", "", "2.9"},
    {2, "-2.5e1", "", "-25"},
    {2, ".5", "", "0.5"},
    {2, "5.", "", "5"},
    {2, "+3", "", "3"},
    {2, "2.5.5", "Type a number", "2.5"},
    {2, "e5", "Type a number", "2.5"},
    {2, "1e", "Type a number", "2.5"},
    {2, "0x1p3", "Type a number", "2.5"},  // no hex floats
    {2, " 7", "Type a number", "2.5"},
    {2, "inf", "Type a number", "2.5"},
    {2, "1e400", "Number out of range", "2.5"},
    {3, "abcdef", "", "abcdef"},
    {3, "a b", "", "a b"},
    {3, "\xc3\xa9t\xc3\xa9", "", "\xc3\xa9t\xc3\xa9"},  // été: one cell each
    {3, "abcdefg", "At most 6 characters", "old"},
    {3, "\xe4\xb8\xad", "This character cannot be typed", "old"},  // a wide character
    {3, "", "", ""},
};

void PrintTo(const Case& k, std::ostream* out) {
  *out << "control " << k.control << " typed \"" << k.typed << "\"";
}

std::string Label(const ::testing::TestParamInfo<Case>& info) {
  std::string name = "control" + std::to_string(info.param.control) + "_";
  for (unsigned char c : info.param.typed) name += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : "_";
  return name + "_" + std::to_string(info.index);
}

std::string ValueOf(const toolkit::Control& c) {
  if (c.kind == ControlKind::Text) return c.text;
  return terminal::NumberText(c);
}

class EntryRule : public ::testing::TestWithParam<Case> {};

TEST_P(EntryRule, TerminalAndScriptGiveTheSameVerdict) {
  const Case& k = GetParam();

  // The terminal: the field's value erased, the text typed key by key, then
  // Enter; the first refusal said on the bottom line decides (the operator
  // then gives the field back with Esc).
  toolkit::Resource resource;
  toolkit::ResourceError error;
  ASSERT_TRUE(toolkit::ParseResource(FORM, resource, error)) << error.message;
  toolkit::Model model;
  auto panel = std::make_unique<toolkit::Panel>();
  panel->handle = 0;
  panel->shown = true;
  panel->layout = *resource.FindPanel(4);
  panel->focus = k.control;
  model.panels.push_back(std::move(panel));
  model.shownOrder.push_back(0);
  terminal::Ui ui(model);
  ui.Resize(25, 80);
  toolkit::Control& control = *model.panels[0]->Find(k.control);
  const size_t shown = ValueOf(control).size();
  ui.HandleKey(Key{KeyCode::End}, false);
  for (size_t i = 0; i < shown; ++i) ui.HandleKey(Key{KeyCode::Backspace}, false);
  std::string terminalVerdict;
  for (size_t pos = 0; pos < k.typed.size();) {
    Key key{KeyCode::Char};
    toolkit::DecodeUtf8(k.typed, pos, key.ch);
    ui.HandleKey(key, false);
    if (!ui.Note().empty()) break;
  }
  if (!ui.Note().empty()) {
    terminalVerdict = ui.Note();
    ui.HandleKey(Key{KeyCode::Escape}, false);
  } else {
    ui.HandleKey(Key{KeyCode::Enter}, false);
    terminalVerdict = ui.Note();
  }
  EXPECT_EQ(terminalVerdict, k.refusal) << "terminal";
  EXPECT_EQ(ValueOf(control), k.value) << "terminal";

  // The script: the same text set into the control, then OK.
  qmtest::TempDir dir("qm-entry");
  const std::string file = dir.Write("entry.uir", FORM);
  std::string value;
  std::string quoted = "\"";
  for (char c : k.typed) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  quoted += "\"";
  auto run = toolkit::RunScript("set " + std::to_string(k.control) + " " + quoted + "\nevent 9\n", [&] {
    const int16_t p = PanelOpen(file.c_str(), 4);
    PanelShow(p);
    PanelWaitEvent(1, nullptr, nullptr);
    value = ValueOf(*toolkit::GetModel().Get(p)->Find(k.control));
    return 0;
  });
  ASSERT_EQ(run.error, "") << run.transcript;
  const std::string note = k.refusal.empty() ? std::string() : "note \"" + k.refusal + "\"\n";
  EXPECT_EQ(run.transcript.find("note "), note.empty() ? std::string::npos : run.transcript.find(note))
      << "script:\n" << run.transcript;
  EXPECT_EQ(value, k.value) << "script";
}

INSTANTIATE_TEST_SUITE_P(TypedValues, EntryRule, ::testing::ValuesIn(CASES), Label);

TEST(NumberParser, ResourceLoaderTakesNumbersByTheSameRule) {
  // The loader's numbers: an initial value and a position by the entry
  // rule's parser; a hex float or a blank-free form it refuses is refused.
  toolkit::Resource resource;
  toolkit::ResourceError error;
  EXPECT_TRUE(toolkit::ParseResource("panel 1 \"P\" size 20x5\n  double 1 \"R\" at 0,0 value +2.5e1\nend\n",
                                     resource, error))
      << error.message;
  EXPECT_EQ(resource.FindPanel(1)->controls[0].doubleValue, 25);
  EXPECT_FALSE(toolkit::ParseResource("panel 1 \"P\" size 20x5\n  double 1 \"R\" at 0,0 value 0x1p3\nend\n",
                                      resource, error));
  EXPECT_EQ(error.line, 2);
}

}  // namespace
