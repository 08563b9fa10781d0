// The toolkit's rules, exercised through the scripted backend.
#include "app/toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "app/toolkit/backend.h"
#include "app/toolkit/scripted.h"
#include "tests/support/temp_dir.h"

using namespace toolkit;

namespace {

// Most tests below share this panel text. The fixture writes it to a scratch file, and a test
// opens its panels by number inside a RunScript body. The body plays the program and the script
// plays the operator: each wait in the body reads script lines up to the next event. Results are
// copied into variables outside the body and compared once the run is over, together with the
// transcript, where the operator's actions carry a leading "> ". The Clock and PatternMatches
// tests need no panels.
const char* PANELS = R"(
panel 1 "One" size 60x12
  ring 3 "Baud" at 0,0
    item "300" 300
    item "1200" 1200
    item "9600" 9600
  integer 4 "Count" at 0,1
  double 5 "Span" at 0,2
  text 6 "Name" at 0,3 width 8
  list 7 "Files" at 0,4 width 20 height 4
  button 8 "Go" at 30,0
  button 9 "Dim" at 30,1 dimmed
  chart 10 "" at 30,4 width 20 height 5 traces 2
  label 11 "hello" at 30,2
  chart 12 "" at 0,8 width 20 height 2 traces 2 time keys
end
panel 2 "Two" size 30x6
  button 1 "A" at 0,0
  button 2 "B" at 0,1
end
panel 3 "Three" size 30x6
  button 1 "C" at 0,0
end
menubar 0
  menu 0 "Channels"
    item 1 "Ranges"
    item 2 "Overview"
  menu 512 "Recorder"
    item 513 "Headers"
    item 515 "Chart speed"
  menu 1024 "Exit"
end
)";

// GoogleTest builds a new fixture for each test, so each starts with its own scratch directory and
// a freshly written test.uir. Files that one test adds are not seen by another.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override { file = dir.Write("test.uir", PANELS); }
  // Takes the panel's number in the text above and returns a handle. Later calls need the handle,
  // while transcripts and script errors name panels by number.
  int16_t Open(int16_t number) { return PanelOpen(file.c_str(), number); }

  qmtest::TempDir dir;
  std::string file;
};

TEST_F(ToolkitTest, RingIsSetByIndexAndReadAsItemValue) {
  std::array<int, 6> got{};
  int16_t outOfRange = 0, negative = 0;
  std::array<char, 8> label{};
  // The three waits split the script: the first takes only "event 8", and the second and third
  // each apply a "set" before their event. The program's own set to index 0 therefore comes before
  // the operator's choice of 1200. The script can choose an item by its text or, with #, by its
  // zero-based index.
  auto run = RunScript("event 8\nset 3 1200\nevent 8\nset 3 #2\nevent 8\n", [&] {
    int16_t p = Open(1);
    PanelShow(p);
    ControlSet(p, 3, 2);
    ControlGet(p, 3, &got[0]);
    // The ring has three items, so 0 to 2 are valid and 3 is the first index past the end.
    outOfRange = ControlSet(p, 3, 3);
    negative = ControlSet(p, 3, -1);
    ControlGet(p, 3, &got[1]);  // unchanged by the refused sets
    int16_t panel, control;
    PanelWaitEvent(1, &panel, &control);
    ControlSet(p, 3, 0);
    ControlGet(p, 3, &got[2]);
    PanelWaitEvent(1, &panel, &control);  // operator picked "1200"
    ControlGet(p, 3, &got[3]);
    // Read into characters, a ring gives the label of the chosen item; read into a number, it
    // gives the item's value.
    ControlGet(p, 3, std::span<char>(label));
    PanelWaitEvent(1, &panel, &control);  // operator picked item #2
    double asDouble = 0;
    ControlGet(p, 3, &asDouble);
    got[4] = static_cast<int>(asDouble);
    return 0;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(got[0], 9600);
  EXPECT_EQ(outOfRange, TOOLKIT_OUT_OF_RANGE);
  EXPECT_EQ(negative, TOOLKIT_OUT_OF_RANGE);
  EXPECT_EQ(got[1], 9600);
  EXPECT_EQ(got[2], 300);
  EXPECT_EQ(got[3], 1200);
  EXPECT_STREQ(label.data(), "1200");
  EXPECT_EQ(got[4], 9600);
  // A set is logged with both index and label. Without "> " it is the program's set; the next
  // check looks for the operator's.
  EXPECT_NE(run.transcript.find("set 1.3 = #2 \"9600\"\n"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("> set 1.3 = #1 \"1200\"\n"), std::string::npos) << run.transcript;
}

TEST_F(ToolkitTest, ValuesFollowTheControlsKind) {
  struct Result {
    int16_t status;
    std::string value;
  };
  std::vector<Result> results;
  auto run = RunScript("", [&] {
    int16_t p = Open(1);
    // Each call adds one entry, so the checks below depend on the order of the notes: entry 1 is
    // the integer read back, entry 6 the cut text, entry 9 the unknown panel.
    auto note = [&](int16_t status, std::string value) { results.push_back({status, std::move(value)}); };
    int i = 0;
    double d = 0;
    // Room for three characters and the terminating zero, so "abcdefg" comes back as "abc".
    std::array<char, 4> small{};
    note(ControlSet(p, 4, 2.9), "");  // a number into an integer control: truncated
    ControlGet(p, 4, &i);
    note(0, std::to_string(i));
    note(ControlSet(p, 5, 7), "");  // an integer into a double control
    ControlGet(p, 5, &d);
    note(0, std::to_string(d));
    note(ControlSet(p, 4, "12"), "");              // text into a number: refused
    note(ControlSet(p, 6, "abcdefg"), "");
    // The read is a statement of its own because C++ does not fix the order in which arguments are
    // evaluated. Inside the note call, small could be turned into a string before it was filled.
    int16_t cut = ControlGet(p, 6, std::span<char>(small));  // cut to fit, reported
    note(cut, small.data());
    note(ControlGet(p, 8, &i), "");                 // a button has no value
    note(ControlSet(p, 99, 1), "");                 // no such control
    note(ControlSet(42, 4, 1), "");                 // no such panel
    return 0;
  });
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(results.size(), 10u);
  EXPECT_EQ(results[0].status, 0);
  EXPECT_EQ(results[1].value, "2");
  EXPECT_EQ(results[3].value, "7.000000");
  EXPECT_EQ(results[4].status, TOOLKIT_WRONG_KIND);
  EXPECT_EQ(results[5].status, 0);
  EXPECT_EQ(results[6].status, TOOLKIT_OUT_OF_RANGE);
  EXPECT_EQ(results[6].value, "abc");
  EXPECT_EQ(results[7].status, TOOLKIT_WRONG_KIND);
  EXPECT_EQ(results[8].status, TOOLKIT_BAD_CONTROL);
  EXPECT_EQ(results[9].status, TOOLKIT_BAD_HANDLE);
}

TEST_F(ToolkitTest, PopupStackEndsTopOrAll) {
  std::vector<int16_t> events;
  int16_t emptyWait = 0;
  // An event without a panel number goes to the panel that has the input, here the top popup:
  // "event 1" becomes 3.1 and, once 3 is closed, "event 2" becomes 2.2. The last two events name
  // their panel outright.
  auto run = RunScript("event 1\nevent 2\nevent 3.1\nevent 1.8\n", [&] {
    int16_t one = Open(1), two = Open(2), three = Open(3);
    PanelShow(one);
    PopupBegin(two);
    PopupBegin(three);
    int16_t control = -1;
    PopupWaitEvent(1, &control);  // the top popup (3) takes "event 1"
    events.push_back(control);
    PopupEnd(0);                  // only 3 goes
    PopupWaitEvent(1, &control);  // now 2 is on top
    events.push_back(control);
    PopupBegin(three);
    PopupWaitEvent(1, &control);
    events.push_back(control);
    PopupEnd(1);  // every popup goes, top first
    // With no popup left the wait is refused without using up a script line, so "event 1.8" is
    // still there for the panel wait that follows.
    emptyWait = PopupWaitEvent(1, &control);
    int16_t panel = -1;
    PanelWaitEvent(1, &panel, &control);  // back on the shown panel
    // Waits report the handle, not the panel's number in the file. An event from another panel is
    // stored as -100, which makes the comparison below fail.
    events.push_back(panel == one ? control : int16_t(-100));
    return 0;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(events, (std::vector<int16_t>{1, 2, 1, 8}));
  EXPECT_EQ(emptyWait, TOOLKIT_BAD_HANDLE);
  // The whole transcript is compared, so an extra line fails too. PopupEnd(1) shows up as two
  // lines, popdown 3 and then popdown 2.
  EXPECT_EQ(run.transcript,
            "open 1\nopen 2\nopen 3\nshow 1\npopup 2\npopup 3\n> event 3.1\npopdown 3\n> event 2.2\n"
            "popup 3\n> event 3.1\npopdown 3\npopdown 2\n> event 1.8\n");
}

// Panel 1 is still shown, but the open popup takes the input. An event naming panel 1 fails the
// run and is reported with its script line, although the body itself is written to return 0.
TEST_F(ToolkitTest, EventsOfAPanelUnderAPopupAreRefused) {
  auto run = RunScript("event 1.8\n", [&] {
    int16_t one = Open(1), two = Open(2);
    PanelShow(one);
    PopupBegin(two);
    int16_t control;
    PopupWaitEvent(1, &control);
    return 0;
  });
  EXPECT_EQ(run.status, SCRIPT_FAILED);
  EXPECT_EQ(run.error, "script line 1: panel 1 cannot take the operator's input now (a popup is open)");
}

TEST_F(ToolkitTest, DimmedControlsAndMenuItemsSendNoEvents) {
  struct Case {
    const char* script;
    const char* error;  // "" when the run goes through
  };
  // The cases share one body, so each script meets the same state: control 9 dimmed by the panel
  // text, item 515 and menu 512 dimmed by the program, and items 1 and 2 enabled.
  const Case cases[] = {
      {"event 9\n", "script line 1: control 1.9 is dimmed"},
      {"menu 515\n", "script line 1: menu item 515 is dimmed or is a menu with items"},
      {"menu 513\n", "script line 1: menu item 513 is dimmed or is a menu with items"},  // its menu is dimmed
      {"menu 512\n", "script line 1: menu item 512 is dimmed or is a menu with items"},  // a title with items
      {"menu 2\n", ""},
      {"menu 1024\n", ""},  // a menu without items sends its own number
      {"menu 77\n", "script line 1: menu bar 0 has no item 77"},
  };
  for (const Case& c : cases) {
    int16_t panel = 0, control = 0;
    auto run = RunScript(c.script, [&] {
      int16_t p = Open(1);
      PanelShow(p);
      // The menu bar has a fixed handle. ControlEnable takes it like a panel handle, and menu
      // events report it as their panel.
      EXPECT_EQ(MenuBarOpen(file.c_str(), 0), MENU_BAR_PANEL);
      ControlEnable(MENU_BAR_PANEL, 515, 0);
      ControlEnable(MENU_BAR_PANEL, 512, 0);  // dims Headers as well
      // Enabling and dimming again puts both directions in the transcript and leaves the menu
      // dimmed. Item 513 is never dimmed by itself, so its refusal comes from the menu above it.
      ControlEnable(MENU_BAR_PANEL, 512, 1);
      ControlEnable(MENU_BAR_PANEL, 512, 0);
      ControlEnable(MENU_BAR_PANEL, 1, 0);
      ControlEnable(MENU_BAR_PANEL, 1, 1);
      PanelWaitEvent(1, &panel, &control);
      MenuBarClose();
      return 0;
    });
    EXPECT_EQ(run.error, c.error) << c.script;
    if (!*c.error) {
      EXPECT_EQ(panel, MENU_BAR_PANEL) << c.script;
      // Skips the five characters of "menu ", so "menu 1024\n" leaves "1024\n" to compare with the
      // control number received.
      EXPECT_EQ(std::to_string(control) + "\n", std::string(c.script).substr(5)) << c.script;
      EXPECT_NE(run.transcript.find("menubar 0\ndim menu 515\ndim menu 512\nundim menu 512\ndim menu 512\n"
                                    "dim menu 1\nundim menu 1\n"),
                std::string::npos)
          << run.transcript;
      EXPECT_NE(run.transcript.find("menubar close\n"), std::string::npos);
    }
  }
}

TEST_F(ToolkitTest, ListInsertsAtPositionAndKeepsTheSelection) {
  std::vector<int16_t> selected;
  std::vector<std::string> items;
  // The pick is applied while the body waits for event 8, and its index counts from zero: 2
  // selects "c".
  auto run = RunScript("pick 2\nevent 8\n", [&] {
    int16_t p = Open(1);
    PanelShow(p);
    int16_t index = 99;
    ListSelected(p, 7, &index);
    selected.push_back(index);  // empty: -1
    ListAppend(p, 7, 0, "b");
    ListSelected(p, 7, &index);
    selected.push_back(index);  // the first item is selected
    ListAppend(p, 7, 0, "a");   // before "b": the selection moves with "b"
    // The list is a, b here. "d" goes in at 2, the end, and "c" at the same place pushes it on,
    // giving a, b, c, d. Both inserts come after the selected "b", so the selection stays at 1.
    ListAppend(p, 7, 2, "d");
    ListAppend(p, 7, 2, "c");
    ListAppend(p, 7, 99, "e");  // past the end: appended
    ListAppend(p, 7, -1, "f");
    ListRefresh(p, 7);
    ListSelected(p, 7, &index);
    selected.push_back(index);
    int16_t panel, control;
    PanelWaitEvent(1, &panel, &control);
    ListSelected(p, 7, &index);
    selected.push_back(index);
    // Copied out of the model during the run, so that the order can be compared afterwards.
    items = GetModel().Get(p)->Find(7)->listItems;
    return 0;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(selected, (std::vector<int16_t>{-1, 0, 1, 2}));
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_NE(run.transcript.find("list 1.7 insert 0 \"b\"\nlist 1.7 insert 0 \"a\"\nlist 1.7 insert 2 \"d\"\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_NE(run.transcript.find("> pick 1.7 2\n"), std::string::npos) << run.transcript;
}

TEST_F(ToolkitTest, ChooserGivesCancelExistingOrNewWithFullPath) {
  dir.Write("A.RNG", "EN\n");
  std::filesystem::create_directory(dir.File("sub"));
  dir.Write("sub/B.RNG", "EN\n");
  struct Case {
    const char* answer;
    const char* defaultDirectory;  // relative to the scratch directory; "" the current one
    const char* pattern;
    int16_t force;
    int16_t result;
    std::string path;  // relative to the scratch directory
  };
  // The extension is forced before the file is looked up: "A.TXT" becomes "A.RNG", which exists,
  // so the result is an existing file and not a new name. The quotes in the last case keep a name
  // with a space together, and its ".prn" takes the pattern's spelling, ".PRN".
  const Case cases[] = {
      {"cancel", "", "*.RNG", 1, CHOOSE_CANCELLED, ""},
      {"A.RNG", "", "*.RNG", 1, CHOOSE_EXISTING_FILE, "A.RNG"},
      {"NEW.RNG", "", "*.RNG", 1, CHOOSE_NEW_NAME, "NEW.RNG"},
      {"A.TXT", "", "*.RNG", 1, CHOOSE_EXISTING_FILE, "A.RNG"},  // the pattern's extension is forced
      {"A", "", "*.RNG", 1, CHOOSE_EXISTING_FILE, "A.RNG"},
      {"A.TXT", "", "*.RNG", 0, CHOOSE_NEW_NAME, "A.TXT"},        // not forced: taken as typed
      {"B.RNG", "sub", "*.RNG", 1, CHOOSE_EXISTING_FILE, "sub/B.RNG"},
      {"sub/B.RNG", "", "*.*", 0, CHOOSE_EXISTING_FILE, "sub/B.RNG"},
      {"\"my file.prn\"", "", "0101.PRN", 1, CHOOSE_NEW_NAME, "my file.PRN"},
  };
  // An empty default directory means the current one, so the process has to be in the scratch
  // directory for the expected paths to hold.
  qmtest::InDirectory here(dir.Path());
  for (const Case& c : cases) {
    std::array<char, 260> path{};
    // Preset to a number that none of the cases expects, so a chooser that never ran cannot pass
    // as a result.
    int16_t result = -100;
    std::string defaultDirectory = *c.defaultDirectory ? dir.File(c.defaultDirectory) : std::string();
    auto run = RunScript(std::string("choose ") + c.answer + "\n", [&] {
      result = PopupChooseFile(defaultDirectory.c_str(), c.pattern, "Pick", 0, c.force, 1, std::span<char>(path));
      return 0;
    });
    EXPECT_EQ(run.error, "") << c.answer;
    EXPECT_EQ(result, c.result) << c.answer;
    EXPECT_EQ(path.data(), c.path.empty() ? std::string() : dir.File(c.path)) << c.answer;
  }
}

TEST_F(ToolkitTest, ChooserRefusesAPathThatDoesNotFitAndLeavingTheDirectory) {
  // The 'x' shows that the refused call empties the buffer. "A.RNG" alone would fit in eight
  // characters; it is the full path that does not.
  std::array<char, 8> tiny{'x'};
  int16_t result = 0;
  auto run = RunScript("choose A.RNG\n", [&] {
    result = PopupChooseFile("", "*.RNG", "Pick", 0, 1, 1, std::span<char>(tiny));
    return 0;
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(result, TOOLKIT_OUT_OF_RANGE);
  EXPECT_EQ(tiny[0], '\0');

  // The fourth argument is now 1, which keeps the chooser in its directory. With 0, as in the test
  // above, "sub/B.RNG" was accepted.
  run = RunScript("choose ../A.RNG\n", [&] {
    std::array<char, 260> path{};
    return PopupChooseFile("", "*.RNG", "Pick", 1, 1, 1, std::span<char>(path));
  });
  EXPECT_EQ(run.error, "script line 1: this file chooser stays in its directory: give a name without '/'");
}

TEST_F(ToolkitTest, ChartKeepsInterleavedPointsAndRanges) {
  std::vector<std::vector<double>> points;
  double yMax = 0, xMax = 0;
  std::array<int16_t, 4> status{};
  auto run = RunScript("", [&] {
    int16_t p = Open(1);
    const double values[] = {1, 99, 2, 99, 3, 99, 4, 99};
    // The last numbers are the count, the start and how many values to skip after each one taken.
    // Four values from index 0, skipping one, are 1, 2, 3, 4; with two traces they make the points
    // {1, 2} and {3, 4}.
    status[0] = ChartPlot(p, 10, values, 4, 0, 1, CHART_DOUBLE);  // every other value: 1 2 | 3 4
    status[1] = ChartPlot(p, 10, values, 3, 0, 0, CHART_DOUBLE);  // not whole points of two traces
    // Eight values from index 2 would run to index 9, but the last one is at 7.
    status[2] = ChartPlot(p, 10, values, 8, 2, 0, CHART_DOUBLE);  // past the end of the values
    GraphSetRange(p, 10, 0, 0, 200, 0, 0, 50);
    // For either axis, 0 sets the range and -1 leaves it alone. The y range 5..5 has no width, so
    // the call is refused and 0..50 stays until the next line.
    status[3] = GraphSetRange(p, 10, -1, 0, 1, 0, 5, 5);  // empty y range: refused
    GraphSetRange(p, 10, -1, 0, 1, 0, 0, 100);             // x left as it is
    const Control* chart = GetModel().Get(p)->Find(10);
    points = chart->chartPoints;
    yMax = chart->yMax;
    xMax = chart->xMax;
    return 0;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(status, (std::array<int16_t, 4>{0, TOOLKIT_OUT_OF_RANGE, TOOLKIT_OUT_OF_RANGE, TOOLKIT_OUT_OF_RANGE}));
  EXPECT_EQ(points, (std::vector<std::vector<double>>{{1, 2}, {3, 4}}));
  EXPECT_EQ(xMax, 200);
  EXPECT_EQ(yMax, 100);
  // The range line follows directly on the point 3 4, so the two refused plots left nothing in the
  // transcript.
  EXPECT_NE(run.transcript.find("chart 1.10 plot 3 4\nchart 1.10 range x 0..200 y 0..50\n"), std::string::npos)
      << run.transcript;
}

TEST_F(ToolkitTest, ASeriesReplacesThePointsAndTracesAndCursorAreKept) {
  std::array<int16_t, 9> status{};
  std::vector<double> seriesX, seriesValues;
  // Starts at 99 so that the 0 checked below must come from the chart.
  size_t pointsAfter = 99;
  ChartTrace second;
  auto run = RunScript("", [&] {
    int16_t p = Open(1);
    const double one[] = {1, 2};
    // Plots one point first, so that there is something for the series to replace.
    ChartPlot(p, 10, one, 2, 0, 0, CHART_DOUBLE);
    const double x[] = {10, 20, 20, 30};
    const double values[] = {1, 2, 3, 4, std::nan(""), 6, 7, 8};
    const double falling[] = {10, 30, 20, 40};
    const double endless[] = {10, 20, INFINITY, 40};
    // Four x values need eight values, two a point. A repeated x such as 20, 20 is accepted, and
    // so is a NaN among the values, though not in x. The three refused series after this one leave
    // it in place.
    status[0] = ChartPlotSeries(p, 10, x, values);
    status[1] = ChartPlotSeries(p, 10, falling, values);             // x goes back
    status[2] = ChartPlotSeries(p, 10, endless, values);             // x not finite
    status[3] = ChartPlotSeries(p, 10, x, std::span(values, 6));     // not two values a point
    // Traces count from 0 here but from 1 in the transcript, so index 1 is logged as trace 2. The
    // argument after the name chooses the range: 0 gives the trace its own, -1 the common one.
    status[4] = ChartSetTrace(p, 10, 1, "31", 0, -5, 5);
    status[5] = ChartSetTrace(p, 10, 2, "32", -1, 0, 0);              // the chart has two traces
    status[6] = ChartSetTrace(p, 10, 0, "1", 0, 5, 5);                // an own range without width
    status[7] = ChartSetCursor(p, 10, 20);
    status[8] = ChartSetCursor(p, 11, 20);                            // a label
    ChartSetTrace(p, 10, 0, "1", -1, 0, 0);
    // NaN takes the cursor away, logged as "cursor none".
    ChartSetCursor(p, 10, std::nan(""));
    const Control* chart = GetModel().Get(p)->Find(10);
    seriesX = chart->seriesX;
    seriesValues = chart->seriesValues;
    pointsAfter = chart->chartPoints.size();
    second = chart->chartTraces[1];
    return 0;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(status, (std::array<int16_t, 9>{0, TOOLKIT_OUT_OF_RANGE, TOOLKIT_OUT_OF_RANGE, TOOLKIT_OUT_OF_RANGE, 0,
                                            TOOLKIT_OUT_OF_RANGE, TOOLKIT_OUT_OF_RANGE, 0, TOOLKIT_WRONG_KIND}));
  EXPECT_EQ(seriesX, (std::vector<double>{10, 20, 20, 30}));
  // Only the size is compared: the values contain a NaN, which is unequal even to itself, so
  // comparing the vectors would fail.
  EXPECT_EQ(seriesValues.size(), 8u);
  EXPECT_EQ(pointsAfter, 0u) << "the series took the plotted points' place";
  EXPECT_EQ(second.name, "31");
  EXPECT_TRUE(second.ownRange);
  EXPECT_EQ(second.yMax, 5);
  EXPECT_NE(run.transcript.find("chart 1.10 series 4 points x 10..30\n"
                                "chart 1.10 trace 2 \"31\" y -5..5\n"
                                "chart 1.10 cursor 20\n"
                                "chart 1.10 trace 1 \"1\" y common\n"
                                "chart 1.10 cursor none\n"),
            std::string::npos)
      << run.transcript;
}

TEST_F(ToolkitTest, AChartThatTakesKeysIsGivenThemByTheScript) {
  std::vector<int> keys;
  // For a chart with keys, "set" names the key and the following event delivers it; the body then
  // reads the key as the chart's integer value. Event 8, the Go button, ends the loop.
  auto run = RunScript("set 12 PgDn\nevent 12\nset 12 +\nevent 12\nevent 8\n", [&] {
    int16_t p = Open(1);
    PanelShow(p);
    for (;;) {
      int16_t panel = -1, control = -1;
      // A wait result below -1 also ends the loop, so a failed script cannot keep it running.
      if (PanelWaitEvent(1, &panel, &control) < -1 || control == 8) return 0;
      int key = 0;
      ControlGet(p, control, &key);
      keys.push_back(key);
    }
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(keys, (std::vector<int>{CHART_KEY_PAGE_RIGHT, CHART_KEY_ZOOM_IN}));
  EXPECT_NE(run.transcript.find("> set 1.12 = \"PgDn\"\n> event 1.12\n"), std::string::npos) << run.transcript;
  // A key the chart does not take, and a chart that takes none, end the run.
  for (const char* line : {"set 12 Up", "set 10 Left"}) {
    run = RunScript(std::string(line) + "\n", [&] {
      PanelShow(Open(1));
      int16_t panel = -1, control = -1;
      return PanelWaitEvent(1, &panel, &control) < -1 ? 0 : 1;
    });
    EXPECT_EQ(run.error, std::string(line) == "set 12 Up"
                             ? "script line 1: chart 1.12 takes a key: Left Right PgUp PgDn Home End + -, not \"Up\""
                             : "script line 1: chart 1.10 takes no keys");
  }
}

TEST_F(ToolkitTest, FocusAndDimmingAreShown) {
  auto run = RunScript("", [&] {
    int16_t p = Open(1);
    PanelShow(p);
    ControlEnable(p, 8, 0);
    ControlEnable(p, 8, 1);
    // ControlFocus takes no panel handle; the transcript shows it acting on the shown panel, as
    // 1.6. The refused focus on 99 leaves no line there.
    ControlFocus(6);
    EXPECT_EQ(ControlFocus(99), TOOLKIT_BAD_CONTROL);
    PanelHide(p);
    PanelClose(p);
    EXPECT_EQ(PanelShow(p), TOOLKIT_BAD_HANDLE);
    return 0;
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.transcript, "open 1\nshow 1\ndim 1.8\nundim 1.8\nfocus 1.6\nhide 1\nclose 1\n");
}

TEST(Clock, TextsAndTicksFollowTheVirtualClock) {
  std::vector<std::string> texts;
  double seconds = 0, afterWait = 0;
  auto run = RunScript("clock 12-31-2026 23:59:58.5\nconfirm yes\n", [&] {
    // The confirmation makes the script move on: its "clock" line is applied on the way to the
    // answer. The clock must therefore be read after this call.
    PopupConfirm("go?");
    texts.push_back(ClockDateText());
    texts.push_back(ClockTimeText());
    seconds = ClockSeconds();
    // 23:59:58.5 plus 3 seconds is 1.5 seconds into the next day. The text drops the half and
    // reads 00:00:01, and ClockSeconds starts again from midnight.
    ClockWait(3);  // past midnight: the date moves on
    texts.push_back(ClockDateText());
    texts.push_back(ClockTimeText());
    afterWait = ClockSeconds();
    return 0;
  });
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(texts, (std::vector<std::string>{"12-31-2026", "23:59:58", "01-01-2027", "00:00:01"}));
  // Whole ticks of 1/18.2065 s, never ahead of the time.
  double ticks = seconds * 18.2065;
  // 86398.5 s is about 1573014.29 ticks, so the clock should give 1573014 whole ticks, roughly
  // 86398.484 s. The two checks below hold it to less than one tick behind the set time.
  EXPECT_NEAR(ticks, std::round(ticks), 1e-6);
  EXPECT_LE(seconds, 86398.5);
  EXPECT_GT(seconds, 86398.5 - 1 / 18.2065);
  EXPECT_NEAR(afterWait, 1.5, 1 / 18.2065);
}

TEST(Clock, TimeTextShowsTheSecondItIs) {
  // The time of day on a whole second reads as that second, not as the
  // last tick before it.
  for (const char* time : {"00:00:01", "10:00:00", "12:34:56", "23:59:59"}) {
    std::string text;
    auto run = RunScript(std::string("clock ") + time + "\nconfirm yes\n", [&] {
      PopupConfirm("go?");
      text = ClockTimeText();
      return 0;
    });
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(text, time);
  }
}

TEST(Clock, RealClockWithoutABackendCountsFromMidnight) {
  // No RunScript surrounds these calls, so the readings depend on when the test runs. Only the
  // range and the shape of the texts, such as 12-31-2026 and 23:59:58, can be checked.
  double s = ClockSeconds();
  EXPECT_GE(s, 0);
  EXPECT_LT(s, 86400);
  std::string date = ClockDateText(), time = ClockTimeText();
  EXPECT_EQ(date.size(), 10u) << date;
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  EXPECT_EQ(time.size(), 8u) << time;
  EXPECT_EQ(time[2], ':');
}

// The whole name has to match, so "a.rng.bak" fails against "*.RNG". Each ? stands for exactly one
// character, so "data1.prn" is one short. "*.*" also accepts a name without a dot.
TEST(PatternMatches, WildcardsIgnoreCase) {
  EXPECT_TRUE(PatternMatches("*.RNG", "a.rng"));
  EXPECT_TRUE(PatternMatches("DATA??.PRN", "data12.prn"));
  EXPECT_TRUE(PatternMatches("*.*", "README"));
  EXPECT_FALSE(PatternMatches("*.RNG", "a.rng.bak"));
  EXPECT_FALSE(PatternMatches("DATA??.PRN", "data1.prn"));
}

}  // namespace
