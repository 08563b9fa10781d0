// The form layer under the scripted backend, on a panel of its own: the
// binding table's fill and read-back, the refusal rule, open-or-say and the
// scoped panel's closing on every path.
#include "app/toolkit/form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/toolkit/scripted.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test hands RunScript a short script and a routine that works on panel 7, then checks the
// transcript, the shared record or both. SetUp writes this panel text to a temporary current
// directory and resets the record, and Bindings() ties the controls to its fields. Run opens the
// panel, fills it from the record, shows it and passes events to the test's callback until that
// returns true. In scripts and transcripts 7.14 means control 14 of panel 7, the OK button that
// most scripts press last.
constexpr const char* FORM_PANEL = R"(
panel 7 "Form" size 60x12
  ring 2 "Port" at 0,0
    item "COM1" 1
    item "COM2" 2
    item "COM3" 3
    item "COM4" 4
  ring 12 "Scale" at 0,1
    item "150" 150
    item "250" 250
    item "500" 500
  integer 1 "Address" at 0,2 width 4
  double 7 "Rate" at 0,3 width 8
  text 20 "Title" at 0,4 width 10
  switch 13 "Partial" at 0,5
  text 21 "Span" at 30,0 width 10
  button 14 "OK" at 0,7
end
)";

// The defaults are what the tests expect to see filled in, and to find again after a refusal.
// title has room for five characters and the terminator, so LONGTITLE comes back as LONGT.
struct Record {
  int16_t port = 3;
  int16_t scale = 500;
  int16_t address = 4;
  double rate = 2.5;
  char title[6] = "ABCDE";
  int16_t partial = 1;
  double span = -2.5;
};

// The bindings write to these fields, so a test resets the record by assigning to it in place.
Record record;

const char* ADDRESS_REFUSED = "Address must be between 0 and 15";
const char* RATE_REFUSED = "Rate must be between 2 and 100";

// The table order is the order of the "set" lines that Fill leaves in the transcript. Rings are
// filled by index: port 3 counted from 1 gives index 2, and scale 500 per 250 also gives index 2.
// Control 21 is a text control bound to a double, so its number passes through text both ways.
std::vector<toolkit::Binding> Bindings() {
  return {
      toolkit::Bind(2, record.port).IndexFrom(1),
      toolkit::Bind(12, record.scale).IndexPer(250),
      toolkit::Bind(1, record.address).Within(0, 15, ADDRESS_REFUSED),
      toolkit::Bind(7, record.rate).Within(2, 100, RATE_REFUSED),
      toolkit::Bind(20, record.title),
      toolkit::Bind(13, record.partial),
      toolkit::Bind(21, record.span).Within(-100, 100, "Span must be between -100 and 100"),
  };
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Ok());
    dir.Write("VUVOR.UIR", FORM_PANEL);
    record = Record{};
  }

  // Opens the panel, fills it, shows it and gives each event of the script
  // to onEvent until it returns true.
  toolkit::ScriptOutcome Run(const std::string& script, const std::function<bool(const toolkit::Form&, int16_t)>& onEvent,
                             const toolkit::SayRoutine& say = {}) {
    const auto bindings = Bindings();
    return toolkit::RunScript(script, [&] {
      toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, 7, RESOURCE_READ_ERROR);
      // The -1 becomes the outcome's status, so a panel that did not open does not go on to Fill.
      if (!panel) return -1;
      const toolkit::Form form{panel.Handle(), bindings, say};
      toolkit::Fill(form);
      panel.Show();
      for (;;) {
        int16_t p = -1, control = -1;
        if (PanelWaitEvent(1, &p, &control) < -1) return -1;
        if (onEvent(form, control)) return 0;
      }
    });
  }

  // Being the current directory while the fixture lives, it lets the resource file be found by its
  // relative name.
  qmtest::WorkDir dir{"qm-form"};
};

bool Has(const std::string& transcript, const std::string& lines) { return transcript.find(lines) != std::string::npos; }

TEST_F(FormTest, FillsRingsByIndexAndReadsThemBackAsItemValues) {
  // Starts as true, so the later check for false shows that ReadBack really wrote it.
  bool changed = true;
  // The callback returns ReadBack's own result: a refusal would send Run back to wait for an event
  // the script does not have.
  auto run = Run("event 14\n", [&](const toolkit::Form& form, int16_t) { return toolkit::ReadBack(form, &changed); });
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(Has(run.transcript,
                  "set 7.2 = #2 \"COM3\"\n"
                  "set 7.12 = #2 \"500\"\n"
                  "set 7.1 = 4\n"
                  "set 7.7 = 2.5\n"
                  "set 7.20 = \"ABCDE\"\n"
                  "set 7.13 = 1\n"))
      << run.transcript;
  EXPECT_FALSE(changed) << "nothing was touched";
  EXPECT_EQ(record.port, 3);
  EXPECT_EQ(record.scale, 500);

  // Typed values: ring items give their values; a text longer than the
  // field's array is cut to it and terminated.
  run = Run("set 2 COM1\nset 12 250\nset 20 LONGTITLE\nset 13 off\nevent 14\n",
            [&](const toolkit::Form& form, int16_t) { return toolkit::ReadBack(form, &changed); });
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(changed);
  EXPECT_EQ(record.port, 1);
  EXPECT_EQ(record.scale, 250);
  EXPECT_STREQ(record.title, "LONGT");
  EXPECT_EQ(record.partial, 0);
}

TEST_F(FormTest, RefusalSaysFocusesRefillsAndKeepsWhatCameBefore) {
  // A subset read in the order given stops at the refused address: the
  // port before it is stored, the rate after it is not read.
  bool taken = true;
  auto run = Run("set 2 COM4\nset 1 16\nset 7 3\nevent 14\n", [&](const toolkit::Form& form, int16_t) {
    // Address 16 is one above the limit. The list order decides what is kept: COM4 is stored as 4
    // first, address stays 4, and the typed rate 3 never replaces 2.5.
    taken = toolkit::ReadBack(form, {2, 1, 7});
    return true;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_FALSE(taken);
  EXPECT_EQ(record.port, 4);
  EXPECT_EQ(record.address, 4);
  EXPECT_EQ(record.rate, 2.5);
  // The lines must follow each other directly: the message, the focus on the refused control, then
  // the stored value put back in place of 16.
  EXPECT_TRUE(Has(run.transcript, "> event 7.14\nmessage \"Address must be between 0 and 15\"\nfocus 7.1\nset 7.1 = 4\n"))
      << run.transcript;
}

TEST_F(FormTest, NumbersTypedAsTextAreReadByTheEntryRule) {
  struct Case {
    const char* typed;
    bool taken;
    double stored;
  };
  // -1e2 is exactly the lower limit of -100 and is taken, while 101 is one too many. Text that is
  // no number gets the same message as a number out of range.
  const Case cases[] = {{"12.5", true, 12.5}, {"-1e2", true, -100}, {"abc", false, -2.5},
                        {"0x10", false, -2.5}, {"101", false, -2.5}, {"", false, -2.5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    // Without this reset the 12.5 stored by the first case would be filled in for the next, which
    // expects to start from -2.5.
    record = Record{};
    bool taken = false;
    auto run = Run(std::string("set 21 \"") + k.typed + "\"\nevent 14\n", [&](const toolkit::Form& form, int16_t) {
      taken = toolkit::ReadBack(form, {21});
      return true;
    });
    ASSERT_EQ(run.error, "");
    EXPECT_TRUE(Has(run.transcript, "set 7.21 = \"-2.5\"\n")) << "filled as text";
    EXPECT_EQ(taken, k.taken);
    EXPECT_EQ(record.span, k.stored);
    // Ties the refusal to the verdict in both directions: the three lines must be there when the
    // text is refused and absent when it is taken.
    EXPECT_EQ(Has(run.transcript, "message \"Span must be between -100 and 100\"\nfocus 7.21\nset 7.21 = \"-2.5\"\n"),
              !k.taken)
        << run.transcript;
  }
}

TEST_F(FormTest, RefusalNeverFocusesADimmedControl) {
  // The program itself put a value out of range into a dimmed field.
  auto run = Run("event 14\n", [&](const toolkit::Form& form, int16_t) {
    // The callback sets the value itself, after Fill, so 99 reaches the dimmed control without
    // being typed.
    ControlEnable(form.panel, 1, 0);
    ControlSet(form.panel, 1, 99);
    EXPECT_FALSE(toolkit::ReadBack(form, {1}));
    return true;
  });
  ASSERT_EQ(run.error, "");
  // With no focus line between the message and the refill, this match already shows that the focus
  // step was left out.
  EXPECT_TRUE(Has(run.transcript, "message \"Address must be between 0 and 15\"\nset 7.1 = 4\n")) << run.transcript;
  EXPECT_FALSE(Has(run.transcript, "focus 7.1"));
}

TEST_F(FormTest, RefusalsAndOpenFailuresSpeakThroughTheGivenRoutine) {
  std::vector<std::string> said;
  auto live = [&](const char* text) { said.push_back(text); };
  auto run = Run("set 7 1.5\nevent 7\nevent 14\n",
                 [&](const toolkit::Form& form, int16_t control) {
                   // The result is ignored so that the loop goes on to event 14 after the refusal;
                   // 1.5 lies below the lower limit of 2.
                   if (control == 7) toolkit::ReadBack(form, {7});
                   return control == 14;
                 },
                 live);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(said, std::vector<std::string>{RATE_REFUSED});
  EXPECT_FALSE(Has(run.transcript, "message ")) << "said through the routine, not the message popup";
  EXPECT_TRUE(Has(run.transcript, "focus 7.7\nset 7.7 = 2.5\n"));

  // A panel that cannot be opened: the text as given, line feed included.
  said.clear();
  // The resource file has no panel 99, so opening fails before any event is awaited and an empty
  // script is enough.
  run = toolkit::RunScript("", [&] {
    toolkit::ScopedPanel missing = toolkit::OpenOrSay(RESOURCE_FILE, 99, "Error in reading VUVOR.UIR\n", live);
    return missing ? 0 : -1;
  });
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(said, std::vector<std::string>{"Error in reading VUVOR.UIR\n"});
}

TEST_F(FormTest, ScopedPanelClosesOnEveryPath) {
  struct Case {
    const char* name;
    bool popup;
    const char* script;  // a script fault unwinds through the routine
    const char* ending;
  };
  // Event 3 names a control the panel does not have, so the third script fails during the wait and
  // leaves no event line. The popup case must end in popdown where the others end in hide.
  const Case cases[] = {
      {"shown, normal return", false, "event 14\n", "> event 7.14\nhide 7\nclose 7\n"},
      {"popup, normal return", true, "event 14\n", "> event 7.14\npopdown 7\nclose 7\n"},
      {"shown, script fault", false, "event 3\n", "show 7\nhide 7\nclose 7\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto run = toolkit::RunScript(k.script, [&] {
      toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, 7, RESOURCE_READ_ERROR);
      if (k.popup) {
        panel.Popup();
      } else {
        panel.Show();
      }
      int16_t control = -1;
      if (k.popup) {
        PopupWaitEvent(1, &control);
      } else {
        PanelWaitEvent(1, nullptr, &control);
      }
      return 0;
    });
    const std::string& t = run.transcript;
    // Stops the test on a transcript shorter than the ending; the subtraction below would wrap
    // round and substr would throw.
    ASSERT_GE(t.size(), std::strlen(k.ending));
    EXPECT_EQ(t.substr(t.size() - std::strlen(k.ending)), k.ending) << t;
  }
}

}  // namespace
