/*
 * Exercises the resource-file loader from parsing a string up to opening panels. Text goes
 * straight to ParseResource for the accepted syntax and for a table of faults, each tied to its
 * reported line. LoadResourceFile then runs on real files to check the search order and when a
 * kept parse may be reused. The last test goes through PanelOpen and MenuBarOpen under RunScript,
 * so the return codes and what the backend was told can both be seen. Tests that write files use
 * their own temporary directory.
 */
#include "app/toolkit/resource.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/toolkit/scripted.h"
#include "app/toolkit/toolkit.h"
#include "tests/support/temp_dir.h"

using namespace toolkit;

namespace {

// Accepted by the parser as a whole, so an edit here must keep the text valid. The list names
// button 7 before that button is declared, and panel 4 takes 80x23, the full height left once the
// key-hint line has its row of the 24.
const char* GOOD = R"(# a small resource file
panel 3 "Setup" size 40x10
  text 1 "Name" at 0,0 width 12 value "abc"
  ring 2 "Rate" at 0,1 value 1
    item "slow" 10
    item "fast" 20
  double 4 "Span" at 0,2 value 2.5 dimmed
  switch 5 "On" at 0,3 value 1
  list 6 "Files" at 0,4 width 20 height 3 enter 7
  button 7 "OK \"now\"" at 25,7 escape interrupt
end
panel 4 "Chart" size 80x23
  chart 0 "" at 0,0 width 78 height 21 traces 8
end
menubar 0
  menu 0 "File"
    item 1 "Open"
    item 2 "Save" dimmed
  menu 256 "Quit"
end
)";

// The ASSERT checks stand before each pointer or index they guard, so a failed parse ends the test
// instead of reading through null.
TEST(ResourceLoader, ReadsPanelsControlsRingsAndMenuBars) {
  Resource r;
  ResourceError e;
  ASSERT_TRUE(ParseResource(GOOD, r, e)) << e.line << ": " << e.message;
  const PanelTemplate* p = r.FindPanel(3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->title, "Setup");
  EXPECT_EQ(p->cols, 40);
  EXPECT_EQ(p->rows, 10);
  ASSERT_EQ(p->controls.size(), 6u);
  EXPECT_EQ(p->controls[0].text, "abc");
  EXPECT_EQ(p->controls[0].width, 12);
  const Control& ring = p->controls[1];
  EXPECT_EQ(ring.kind, ControlKind::Ring);
  ASSERT_EQ(ring.items.size(), 2u);
  EXPECT_EQ(ring.items[1].label, "fast");
  EXPECT_EQ(ring.items[1].value, 20);
  // A ring's value is the position of the chosen item, counted from 0, not the item's own number:
  // 1 selects "fast", whose number is 20.
  EXPECT_EQ(ring.intValue, 1);
  EXPECT_EQ(ring.width, 6);  // longest item + 2
  EXPECT_DOUBLE_EQ(p->controls[2].doubleValue, 2.5);
  EXPECT_FALSE(p->controls[2].enabled);
  EXPECT_EQ(p->controls[3].intValue, 1);
  EXPECT_EQ(p->controls[4].height, 3);
  EXPECT_EQ(p->controls[5].label, "OK \"now\"");
  // The width counts the label after its escapes are decoded: OK "now" is 8 characters, and 8 + 4
  // = 12. Counting the two backslashes would give 14.
  EXPECT_EQ(p->controls[5].width, 12);  // label + 4
  EXPECT_EQ(p->controls[4].enter, 7);
  EXPECT_TRUE(p->controls[5].escape && p->controls[5].interrupt);
  // -1 stands for no Enter button, since the text control names none.
  EXPECT_EQ(p->controls[0].enter, -1);
  EXPECT_EQ(r.FindPanel(4)->controls[0].traces, 8);
  const MenuBar* bar = r.FindMenuBar(0);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->menus.size(), 2u);
  EXPECT_EQ(bar->menus[0].items[1].number, 2);
  EXPECT_FALSE(bar->menus[0].items[1].enabled);
  EXPECT_EQ(bar->menus[1].number, 256);
  // A menu without items is valid, while a menu bar without menus is a fault in the table below.
  EXPECT_TRUE(bar->menus[1].items.empty());
}

// Lines count from 1. The struct only borrows its text, so the string behind it must outlive the
// loop that parses it.
struct Fault {
  const char* text;
  int line;
  const char* message;  // a part of the report
};

TEST(ResourceLoader, ReportsTheFirstFaultWithItsLine) {
  // The line is where the fault is reported, not always where it can first be noticed. A ring
  // without items is charged to the ring's line, an Enter button that does not exist to the
  // panel's 'end', and a missing 'end' to the line after the last one.
  const Fault faults[] = {
      {"panel 1 \"A\" size 20x5\n  text 1 \"x\" at 0,0\nend\n", 2, "does not fit inside panel 1"},
      {"panel 1 \"A\" size 81x10\nend\n", 1, "does not fit 80x24 with the key-hint line"},
      {"panel 1 \"A\" size 40x24\nend\n", 1, "does not fit 80x24 with the key-hint line"},
      {"panel 1 \"A\" size 40x10\n  button 1 \"x\" at 0,0\n  button 1 \"y\" at 0,1\nend\n", 3, "appears twice"},
      {"panel 1 \"A\" size 40x10\nend\npanel 1 \"B\" size 40x10\nend\n", 3, "declared twice"},
      {"panel 1 \"A\" size 40x10\n  ring 2 \"r\" at 0,0\n  button 3 \"b\" at 0,2\nend\n", 2, "ring 2 has no items"},
      {"panel 1 \"A\" size 40x10\n  ring 2 \"r\" at 0,0 value 2\n    item \"a\" 1\n    item \"b\" 2\nend\n", 2,
       "has no item 2"},
      {"panel 1 \"A\" size 40x10\n  item \"a\" 1\nend\n", 2, "'item' outside a ring"},
      {"panel 1 \"A\" size 40x10\n  slider 2 \"s\" at 0,0\nend\n", 2, "expected a control kind"},
      {"panel 1 \"A\" size 40x10\n  button 2 \"s\"\nend\n", 2, "'at COL,ROW'"},
      {"panel 1 \"A\" size 40x10\n  integer 2 \"s\" at 0,0 value 1.5\nend\n", 2, "expected an integer value"},
      {"panel 1 \"A\" size 40x10\n  switch 2 \"s\" at 0,0 value 2\nend\n", 2, "0 or 1"},
      {"panel 1 \"A\" size 40x10\n  label 2 \"unterminated at 0,0\nend\n", 2, "closing"},
      {"panel 1 \"A\" size 40x10\n  button 2 \"b\" at 0,0\n", 3, "'end' of panel 1"},
      {"\n\n  # comment\nbutton 2 \"b\" at 0,0\n", 4, "expected 'panel' or 'menubar'"},
      {"menubar 0\n  item 1 \"x\"\nend\n", 2, "before the first 'menu'"},
      {"menubar 0\n  menu 0 \"F\"\n    item 0 \"x\"\nend\n", 3, "used twice"},
      {"menubar 0\nend\n", 2, "has no menus"},
      {"panel x \"A\" size 40x10\nend\n", 1, "expected a panel number"},
      {"panel 1 \"A\" size 40x10 extra\nend\n", 1, "unexpected 'extra'"},
      {"panel 1 \"A\" size 40x10\n  text 2 \"t\" at 0,0 width 10 length 9\nend\n", 2, "at least its width"},
      {"panel 1 \"A\" size 40x10\n  integer 2 \"i\" at 0,0 length 9\nend\n", 2, "not 'length'"},
      {"panel 1 \"A\" size 40x10\n  button 1 \"a\" at 0,0 interrupt\n  button 2 \"b\" at 0,1 interrupt\nend\n", 3,
       "a button Ctrl-C presses already (1)"},
      {"panel 1 \"A\" size 40x10\n  text 1 \"a\" at 0,0 interrupt\nend\n", 2, "not 'interrupt'"},
      {"panel 1 \"A\" size 40x10\n  list 1 \"a\" at 0,0 enter 2\n  text 2 \"t\" at 0,6\nend\n", 4,
       "Enter presses button 2, which the panel does not have"},
  };
  // Labels far too long for any panel, whose widths would not fit 16 bits.
  const std::string huge(40000, 'x');
  // Wrapped into a signed 16-bit width, 40000 would become -25536 and could pass for fitting.
  // These strings are named variables because the table below keeps only their c_str() pointers.
  const std::string longLabel = "panel 1 \"A\" size 40x10\n  label 2 \"" + huge + "\" at 0,0\nend\n";
  const std::string longButton = "panel 1 \"A\" size 40x10\n  button 2 \"" + huge + "\" at 0,0\nend\n";
  const std::string longItem =
      "panel 1 \"A\" size 40x10\n  ring 2 \"r\" at 0,0\n    item \"" + huge + "\" 1\nend\n";
  const std::string longField = "panel 1 \"A\" size 40x10\n  integer 2 \"" + huge + "\" at 0,0\nend\n";
  const Fault tooWide[] = {{longLabel.c_str(), 2, "does not fit inside panel 1"},
                           {longButton.c_str(), 2, "does not fit inside panel 1"},
                           {longItem.c_str(), 2, "does not fit inside panel 1"},
                           {longField.c_str(), 2, "does not fit inside panel 1"}};
  // Kept apart from the other table so that the output is cut short; a failure would otherwise
  // print 40000 characters.
  for (const Fault& f : tooWide) {
    Resource r;
    ResourceError e;
    EXPECT_FALSE(ParseResource(f.text, r, e)) << std::string(f.text).substr(0, 40);
    EXPECT_EQ(e.line, f.line) << e.message.substr(0, 200);
    EXPECT_NE(e.message.find(f.message), std::string::npos) << e.message.substr(0, 200);
  }
  // A new Resource and ResourceError for each case, so nothing left by one fault can satisfy the
  // next.
  for (const Fault& f : faults) {
    Resource r;
    ResourceError e;
    EXPECT_FALSE(ParseResource(f.text, r, e)) << f.text;
    EXPECT_EQ(e.line, f.line) << f.text << "\n-> " << e.message;
    EXPECT_NE(e.message.find(f.message), std::string::npos) << f.text << "\n-> " << e.message;
  }
}

TEST(ResourceLoader, ShippedFileHasTheProgramsPanels) {
  // The copy beside the test programs is the one from resources/.
  std::string path = FindResourceFile("VUVOR.UIR");
  ASSERT_FALSE(path.empty());
  ResourceError e;
  const auto r = LoadResourceFile(path, e);
  ASSERT_TRUE(r) << e.message;
  for (int16_t number : {0, 10, 35}) EXPECT_NE(r->FindPanel(number), nullptr) << "panel " << number;
  ASSERT_NE(r->FindMenuBar(0), nullptr);
  const PanelTemplate* main = r->FindPanel(0);
  for (int16_t event = 0; event <= 7; ++event) {
    // Both number and kind must match, so a control of another kind that has the number does not
    // count.
    auto it = std::find_if(main->controls.begin(), main->controls.end(),
                           [&](const Control& c) { return c.number == event && c.kind == ControlKind::Button; });
    EXPECT_NE(it, main->controls.end()) << "main panel button " << event;
  }
}

TEST(ResourceLoader, CurrentDirectoryComesBeforeTheProgramsDirectory) {
  qmtest::TempDir dir;
  dir.Write("VUVOR.UIR", "panel 9 \"Local\" size 20x5\nend\n");
  // Declared after the TempDir and so destroyed first: the old current directory is back before
  // this one is removed.
  qmtest::InDirectory here(dir.Path());
  ResourceError e;
  const auto r = LoadResourceFile("VUVOR.UIR", e);
  ASSERT_TRUE(r) << e.message;
  EXPECT_NE(r->FindPanel(9), nullptr);
  // The shipped file has a panel 0, so its absence shows that the local file replaces the shipped
  // one and is not merged with it.
  EXPECT_EQ(r->FindPanel(0), nullptr);
}

// The parse is kept while the file stays as it was, and a file edited in
// any way is parsed again: also one whose size and time are as before.
TEST(ResourceLoader, KeepsTheParseOnlyWhileTheFileIsUnchanged) {
  qmtest::TempDir dir;
  const std::string path = dir.Write("keep.uir", "panel 1 \"Aaaa\" size 20x5\nend\n");
  // Taken before the edit, so the original times can be put back afterwards.
  struct stat before{};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ResourceError e;
  const auto first = LoadResourceFile(path, e);
  ASSERT_TRUE(first) << e.message;
  // Compares the returned pointers, not the contents, so an equal but repeated parse would fail.
  EXPECT_EQ(LoadResourceFile(path, e), first);  // the same parse, not a new one

  // The same size and time, other bytes.
  qmtest::WriteFile(path, "panel 1 \"Bbbb\" size 20x5\nend\n");
  // Access time comes first, then modification time, as utimensat expects. "Aaaa" and "Bbbb" are
  // equally long, so a check of size and modification time alone would still return the old title.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const auto edited = LoadResourceFile(path, e);
  ASSERT_TRUE(edited) << e.message;
  EXPECT_EQ(edited->FindPanel(1)->title, "Bbbb");

  // A file made faulty is a fault, not the parse kept from before.
  qmtest::WriteFile(path, "panel 1 \"Bbbb\" size 20x5\n  bogus\nend\n");
  EXPECT_EQ(LoadResourceFile(path, e), nullptr);
  // From LoadResourceFile the message itself carries the line number, so the test looks for it in
  // the text and not in e.line.
  EXPECT_NE(e.message.find(":2: expected a control kind"), std::string::npos) << e.message;
  // Another file is its own parse.
  const std::string other = dir.Write("other.uir", "panel 2 \"C\" size 20x5\nend\n");
  const auto second = LoadResourceFile(other, e);
  ASSERT_TRUE(second) << e.message;
  EXPECT_EQ(second->FindPanel(1), nullptr);
  EXPECT_NE(second->FindPanel(2), nullptr);
}

// PanelOpen and MenuBarOpen on a faulty or incomplete file: negative results,
// and the backend hears where the fault is.
TEST(ResourceLoader, PanelOpenFailsOnMissingPanelOrFaultyFile) {
  qmtest::TempDir dir;
  std::string good = dir.Write("good.uir", "panel 1 \"A\" size 20x5\nend\n");
  std::string bad = dir.Write("bad.uir", "panel 1 \"A\" size 20x5\n  bogus\nend\n");
  // The starting values differ from the expected results, so a call that did not run cannot pass.
  int16_t missingPanel = 0, faulty = 0, absent = 0, noBar = 0, fine = -1;
  // An empty script is enough because the body only opens things and does not wait for an event.
  // The results are checked after the run, next to its transcript.
  auto run = RunScript("", [&] {
    missingPanel = PanelOpen(good.c_str(), 2);
    faulty = PanelOpen(bad.c_str(), 1);
    absent = PanelOpen(dir.File("none.uir").c_str(), 1);
    noBar = MenuBarOpen(good.c_str(), 0);
    fine = PanelOpen(good.c_str(), 1);
    return 0;
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(missingPanel, TOOLKIT_NO_PANEL);
  EXPECT_EQ(faulty, TOOLKIT_BAD_RESOURCE);
  EXPECT_EQ(absent, TOOLKIT_BAD_RESOURCE);
  EXPECT_EQ(noBar, TOOLKIT_NO_PANEL);
  // Handle 0 after four failed calls shows that none of them used up a handle.
  EXPECT_EQ(fine, 0);
  EXPECT_NE(run.transcript.find("bad.uir:2: expected a control kind"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("no panel 2"), std::string::npos) << run.transcript;
}

}  // namespace
