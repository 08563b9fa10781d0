// The terminal's file chooser, on a directory of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/toolkit/terminal_chooser.h"
#include "app/toolkit/toolkit.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using terminal::FileChooser;
using terminal::Key;
using terminal::KeyCode;

// Feeds key presses to the terminal's file chooser on a scratch directory and checks its listing,
// its current directory, and the result and path it ends with. SetUp fills the directory before
// each test. Send and Type act as the operator: both draw the chooser before each key and report
// whether the last key finished it. While that answer is false the chooser is still open, and
// Directory, Note and Names show its state.
class TerminalChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.Ok());
    for (const char* file : {"b.rng", "A.RNG", "C.PRN"}) std::ofstream(dir / file) << "EN\n";
    fs::create_directory(dir / "SUB");
    std::ofstream(dir / "SUB" / "IN.RNG") << "EN\n";
  }

  static std::vector<std::string> Names(const FileChooser& chooser) {
    std::vector<std::string> names;
    for (const auto& e : chooser.Entries()) names.push_back(e.name + (e.directory ? "/" : ""));
    return names;
  }
  // Sends keys; true when the chooser finished.
  static bool Send(FileChooser& chooser, std::initializer_list<Key> keys) {
    terminal::CellBuffer cells;
    terminal::Rect place;
    bool done = false;
    for (const Key& k : keys) {
      chooser.Render(cells, place, 25, 80);
      // Each key overwrites the answer of the one before, so a finishing key has to come last in
      // the list; an empty list gives false.
      done = chooser.HandleKey(k, place);
    }
    return done;
  }
  static bool Type(FileChooser& chooser, const std::string& text) {
    bool done = false;
    for (char c : text) {
      Key k{KeyCode::Char};
      // The cast keeps a byte above 127 from being sign-extended into a huge character. Texts must
      // be ASCII, since a UTF-8 letter would arrive as several keys.
      k.ch = static_cast<unsigned char>(c);
      done = Send(chooser, {k});
    }
    return done;
  }

  qmtest::TempDir tmp{"qm-chooser"};
  // Must stay below tmp: members are initialised in declaration order, and this one reads tmp's
  // path.
  fs::path dir{tmp.Path()};
};

TEST_F(TerminalChooserTest, ListsDirectoriesThenMatchingFilesAndMovesBetweenDirectories) {
  FileChooser chooser(dir.string(), "*.RNG", "Load settings", false, false);
  EXPECT_EQ(Names(chooser), (std::vector<std::string>{"../", "SUB/", "A.RNG", "b.rng"}));
  terminal::CellBuffer cells;
  terminal::Rect place;
  chooser.Render(cells, place, 25, 80);
  EXPECT_NE(cells.Text().find("Load settings"), std::string::npos);
  EXPECT_NE(cells.Text().find("A.RNG"), std::string::npos);
  EXPECT_EQ(cells.Text().find("C.PRN"), std::string::npos);

  EXPECT_FALSE(Send(chooser, {Key{KeyCode::Down}, Key{KeyCode::Enter}}));  // into SUB
  EXPECT_EQ(chooser.Directory(), dir / "SUB");
  EXPECT_EQ(Names(chooser), (std::vector<std::string>{"../", "IN.RNG"}));
  EXPECT_FALSE(Send(chooser, {Key{KeyCode::Enter}}));  // back up through ".."
  EXPECT_EQ(chooser.Directory(), dir);
  // Coming back up starts the selection at the top again, so two Downs pass "SUB/" and stop on
  // "A.RNG".
  EXPECT_TRUE(Send(chooser, {Key{KeyCode::Down}, Key{KeyCode::Down}, Key{KeyCode::Enter}}));
  EXPECT_EQ(chooser.Result(), CHOOSE_EXISTING_FILE);
  EXPECT_EQ(chooser.Path(), (dir / "A.RNG").string());
}

// Whether a file exists is decided on the name with its forced extension: "SUB/IN" becomes
// "SUB/IN.RNG", which is there, so the result is an existing file.
TEST_F(TerminalChooserTest, TypedNamesGiveNewOrExistingFilesWithTheForcedExtension) {
  struct Case {
    std::string typed;
    bool force;
    int16_t result;
    std::string path;  // relative to the directory
  } cases[] = {
      {"NEW", true, CHOOSE_NEW_NAME, "NEW.RNG"},
      {"NEW.TXT", true, CHOOSE_NEW_NAME, "NEW.RNG"},
      {"NEW.TXT", false, CHOOSE_NEW_NAME, "NEW.TXT"},
      {"A.RNG", false, CHOOSE_EXISTING_FILE, "A.RNG"},
      {"SUB/IN", true, CHOOSE_EXISTING_FILE, "SUB/IN.RNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FileChooser chooser(dir.string(), "*.RNG", "", false, c.force);
    EXPECT_FALSE(Type(chooser, c.typed));
    EXPECT_TRUE(Send(chooser, {Key{KeyCode::Enter}}));
    EXPECT_EQ(chooser.Result(), c.result);
    EXPECT_EQ(chooser.Path(), (dir / c.path).string());
  }
  // A name in a directory that does not exist is refused in the chooser.
  FileChooser chooser(dir.string(), "*.RNG", "", false, true);
  Type(chooser, "NOWHERE/X");
  EXPECT_FALSE(Send(chooser, {Key{KeyCode::Enter}}));
  EXPECT_FALSE(chooser.Note().empty());
  // A pattern typed as a name changes the listing.
  Send(chooser, {Key{KeyCode::Home}});
  // "NOWHERE/X" has nine characters and Home put the cursor before them, so nine Deletes empty the
  // field.
  for (int i = 0; i < 9; ++i) Send(chooser, {Key{KeyCode::Delete}});
  Type(chooser, "*.PRN");
  EXPECT_FALSE(Send(chooser, {Key{KeyCode::Enter}}));
  EXPECT_EQ(Names(chooser), (std::vector<std::string>{"../", "SUB/", "C.PRN"}));
}

TEST_F(TerminalChooserTest, TheForcedExtensionIsTheProgramsWhateverTheListingShows) {
  // The operator widens the listing with a pattern of his own; the name he
  // then types still gets the extension the program asked for.
  for (const char* listing : {"*.PRN", "*"}) {
    SCOPED_TRACE(listing);
    FileChooser chooser(dir.string(), "*.RNG", "", false, true);
    Type(chooser, listing);
    EXPECT_FALSE(Send(chooser, {Key{KeyCode::Enter}}));
    // Nothing is deleted first: once the pattern has been taken, typing starts a fresh name
    // instead of adding to the pattern.
    Type(chooser, "NEW.TXT");
    EXPECT_TRUE(Send(chooser, {Key{KeyCode::Enter}}));
    EXPECT_EQ(chooser.Result(), CHOOSE_NEW_NAME);
    EXPECT_EQ(chooser.Path(), (dir / "NEW.RNG").string());
  }
  // A listed file whose extension differs only in case is that file, not a
  // new name beside it.
  FileChooser chooser(dir.string(), "*.RNG", "", false, true);
  EXPECT_TRUE(Send(chooser, {Key{KeyCode::End}, Key{KeyCode::Enter}}));  // b.rng
  EXPECT_EQ(chooser.Result(), CHOOSE_EXISTING_FILE);
  EXPECT_EQ(chooser.Path(), (dir / "b.rng").string());
}

TEST_F(TerminalChooserTest, APlainNameAsPatternIsProposedInEveryDirectory) {
  // The pattern has no wildcard, so it already stands as the name and Enter alone accepts it.
  FileChooser chooser(dir.string(), "12211035.PRN", "Data Acquisition File Location", false, true);
  ASSERT_TRUE(Send(chooser, {Key{KeyCode::Enter}}));
  EXPECT_EQ(chooser.Result(), CHOOSE_NEW_NAME);
  EXPECT_EQ(chooser.Path(), (dir / "12211035.PRN").string());
  // Into SUB from the list: the name is proposed there again.
  FileChooser again(dir.string(), "12211035.PRN", "Data Acquisition File Location", false, true);
  Key down{KeyCode::Down};
  // With a name proposed, three Tabs reach the list; Down goes from "../" to "SUB/", and Enter
  // opens it without finishing.
  EXPECT_FALSE(Send(again, {Key{KeyCode::Tab}, Key{KeyCode::Tab}, Key{KeyCode::Tab}, down, Key{KeyCode::Enter}}));
  Key tab{KeyCode::Tab};
  // One Tab leaves the list, so Enter accepts the proposed name instead of opening the selected
  // entry.
  ASSERT_TRUE(Send(again, {tab, Key{KeyCode::Enter}}));
  EXPECT_EQ(again.Path(), (dir / "SUB" / "12211035.PRN").string());
}

TEST_F(TerminalChooserTest, CancelGivesAnEmptyPathAndStayingKeepsTheDirectory) {
  FileChooser cancelled(dir.string(), "*.RNG", "", false, false);
  Type(cancelled, "X");
  EXPECT_TRUE(Send(cancelled, {Key{KeyCode::Escape}}));
  EXPECT_EQ(cancelled.Result(), CHOOSE_CANCELLED);
  EXPECT_EQ(cancelled.Path(), "");

  FileChooser button(dir.string(), "*.RNG", "", false, false);
  // With a wildcard pattern the list has the keys at first, and three Tabs from there reach the
  // cancel button.
  EXPECT_TRUE(Send(button, {Key{KeyCode::Tab}, Key{KeyCode::Tab}, Key{KeyCode::Tab}, Key{KeyCode::Enter}}));
  EXPECT_EQ(button.Result(), CHOOSE_CANCELLED);

  FileChooser stay(dir.string(), "*.RNG", "", true, false);
  // The fourth argument keeps the chooser in its directory, so neither "../" nor "SUB/" is
  // offered.
  EXPECT_EQ(Names(stay), (std::vector<std::string>{"A.RNG", "b.rng"}));
  // Backspace with no name typed must not climb to the parent.
  Send(stay, {Key{KeyCode::Backspace}});
  EXPECT_EQ(stay.Directory(), dir);
  // SUB/IN.RNG exists, so the refusal comes from the directory part and not from a missing file.
  Type(stay, "SUB/IN.RNG");
  EXPECT_FALSE(Send(stay, {Key{KeyCode::Enter}}));
  EXPECT_EQ(stay.Directory(), dir);

  // An empty default directory is the current one; one that does not exist too.
  const fs::path here = fs::current_path();
  EXPECT_EQ(FileChooser("", "*.*", "", false, false).Directory(), here.lexically_normal());
  EXPECT_EQ(FileChooser((dir / "missing").string(), "*.*", "", false, false).Directory(), here.lexically_normal());
}

}  // namespace
