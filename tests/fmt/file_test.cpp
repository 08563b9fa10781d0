// The file layer, the string helpers, and formatting and scanning through
// file handles.  Every test works in a fresh temporary directory of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fmt/file_layer.h"
#include "fmt/format_engine.h"

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
    // and the directory's name is known only after the call.
    std::string pattern = (fs::temp_directory_path() / "qm-fmt-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early with its handles still open. The handle table outlives
    // the test, so handles left in it would make a later test run out too soon. Closing one that
    // is not open just returns -1.
    for (int16_t h = 3; h < MAX_FILE_HANDLES; ++h) FileClose(h);
    qmfmt::SetWriteObserver(nullptr);
    // With an error code remove_all reports failure through it and does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
  std::string Contents(const char* name) const {
    // Binary mode keeps CR, LF and 26 as they are on disk, which the line end tests depend on. A
    // missing file reads as an empty string.
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream out(dir / name, std::ios::binary);
    out << bytes;
  }
  fs::path dir;
};

// Access, action and mode are each put one past their range in turn. The file must not exist
// afterwards, so a refused call may not create it on the way.
TEST_F(FileTest, OpenArgumentsOutsideTheTableAreRefused) {
  const std::string p = Path("a");
  EXPECT_EQ(FileOpen(p, 3, 0, 0), -1);
  EXPECT_EQ(FileOpen(p, 0, 3, 0), -1);
  EXPECT_EQ(FileOpen(p, 0, 0, 2), -1);
  EXPECT_FALSE(fs::exists(p));
  EXPECT_EQ(FileOpen(Path("missing"), FILE_ACCESS_READ, 0, FILE_MODE_TEXT), -1);
}

// The truncate action takes effect only with write access. Opened for reading, the file keeps its
// contents even though truncation was asked for.
TEST_F(FileTest, TruncateForWritingEmptiesForReadingKeeps) {
  Write("f", "old contents");
  int16_t h = FileOpen(Path("f"), FILE_ACCESS_READ, FILE_ACTION_TRUNCATE, FILE_MODE_BINARY);
  ASSERT_GE(h, 3);
  EXPECT_EQ(FileClose(h), 0);
  EXPECT_EQ(Contents("f"), "old contents");
  h = FileOpen(Path("f"), FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_BINARY);
  ASSERT_GE(h, 3);
  EXPECT_EQ(FileClose(h), 0);
  EXPECT_EQ(Contents("f"), "");
}

TEST_F(FileTest, AppendAndKeep) {
  Write("f", "AB");
  int16_t h = FileOpen(Path("f"), FILE_ACCESS_WRITE, FILE_ACTION_APPEND, FILE_MODE_BINARY);
  ASSERT_GE(h, 3);
  // Appending ignores this seek: "CD" still lands after "AB". With the keep action below, writing
  // starts at offset 0 and replaces just the one byte, giving "xBCD".
  FileSeek(h, 0, FILE_SEEK_START);
  EXPECT_EQ(FileWrite(h, std::span<const char>("CD", 2), 2), 2);
  FileClose(h);
  EXPECT_EQ(Contents("f"), "ABCD");
  h = FileOpen(Path("f"), FILE_ACCESS_READ_WRITE, FILE_ACTION_KEEP, FILE_MODE_BINARY);
  ASSERT_GE(h, 3);
  EXPECT_EQ(FileWrite(h, std::span<const char>("x", 1), 1), 1);
  FileClose(h);
  EXPECT_EQ(Contents("f"), "xBCD");
}

TEST_F(FileTest, HandlesAndTheirLimits) {
  EXPECT_EQ(FileClose(20), -1);
  EXPECT_EQ(FileClose(-1), -1);
  EXPECT_EQ(FileClose(7), -1);  // not open
  EXPECT_EQ(FileWrite(-1, std::span<const char>("x", 1), 1), -1);
  EXPECT_EQ(FileSeek(-1, 0, 0), -1);
  EXPECT_EQ(FileSeek(1, 10, 0), 0);
  std::vector<int16_t> open;
  // The loop opens files until the table is full. Each gets its own name from the count so far,
  // and handles 0 to 2 are not given out, which leaves 20 - 3 = 17.
  for (;;) {
    int16_t h = FileOpen(Path(("h" + std::to_string(open.size())).c_str()), FILE_ACCESS_WRITE, 0, FILE_MODE_BINARY);
    if (h < 0) break;
    EXPECT_LT(h, MAX_FILE_HANDLES);
    open.push_back(h);
  }
  EXPECT_EQ(open.size(), 17u);  // handles 3 to 19
  int32_t size = 123;
  // FileSize needs a free handle itself. With the table full it returns -1, and after one close
  // the same call works and gives 0 bytes for the empty file.
  EXPECT_EQ(FileSize(Path("h0"), size), -1);
  EXPECT_EQ(FileClose(open.back()), 0);
  EXPECT_EQ(FileSize(Path("h0"), size), 1);
  EXPECT_EQ(size, 0);
}

// The size can be passed by pointer or by reference. A missing file gives 0, which is distinct
// from the -1 for having no handle left.
TEST_F(FileTest, SizeOfFiles) {
  Write("f", std::string(1000, 'x'));
  int32_t size = 0;
  EXPECT_EQ(FileSize(Path("f"), &size), 1);
  EXPECT_EQ(size, 1000);
  EXPECT_EQ(FileSize(Path("missing"), size), 0);
}

// A file that exists but cannot be opened because the process has no
// descriptor left is "too many files open", not "cannot be opened".
TEST_F(FileTest, SizeWhenTheSystemHasNoDescriptorLeft) {
  Write("f", "abc");
  const std::string path = Path("f");
  // This runs in the child process of EXPECT_EXIT, since the lowered limit would break the tests
  // that follow. The exit code tells the outcomes apart: 2 and 3 mean the preparation failed, 1 a
  // wrong result from FileSize, 0 the expected -1.
  auto sizeWithoutDescriptors = [&path] {
    // open returns the lowest free descriptor. Once that number is the limit, every lower one is
    // in use and no higher one is allowed, so the next open must fail.
    const int lowest = ::open("/dev/null", O_RDONLY);
    if (lowest < 0) std::_Exit(2);
    ::close(lowest);
    const rlimit limit{static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(3);
    int32_t size = 0;
    std::_Exit(FileSize(path, size) == -1 ? 0 : 1);
  };
  EXPECT_EXIT(sizeWithoutDescriptors(), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileTest, TextModeLineEnds) {
  int16_t h = FileOpen(Path("t"), FILE_ACCESS_WRITE, 0, FILE_MODE_TEXT);
  ASSERT_GE(h, 3);
  EXPECT_FALSE(FileIsBinary(h));
  // The count is that of the caller's characters: 4 is returned although each LF becomes CR LF and
  // 6 bytes reach the file.
  EXPECT_EQ(FileWrite(h, std::span<const char>("A\nB\n", 4), 4), 4);
  FileClose(h);
  EXPECT_EQ(Contents("t"), "A\r\nB\r\n");

  // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
  // and "after" begins with two of them.
  Write("t", "L1\r\nL2\rX\r\nEND\x1a" "after");
  h = FileOpen(Path("t"), FILE_ACCESS_READ, 0, FILE_MODE_TEXT);
  ASSERT_GE(h, 3);
  // The first three raw bytes are "L1" and CR, with the LF only in the next read. The pair must
  // still come out as one LF, while the lone CR after "L2" stays. Nothing behind the 26 is
  // delivered.
  std::string got;
  char c[3];
  // Small reads so that a CR at the end of one read pairs with the LF of the next.
  for (;;) {
    int32_t n = FileRead(h, c, 3);
    ASSERT_GE(n, 0);
    if (n == 0) break;
    got.append(c, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "L1\nL2\rX\nEND");
  EXPECT_EQ(FileRead(h, c, 3), 0);  // the 26 keeps ending the file
}

TEST_F(FileTest, ATextFileReadAByteAtATimeStandsWhereItWasRead) {
  // A text file read as the scans read it, one byte a call (the layer reads
  // it ahead in blocks): the bytes are text mode's, and the position after
  // each is the file's own position of the next byte, also for a CR LF that
  // straddles a block, a lone CR, and a byte 26 that keeps ending the file.
  std::string raw = std::string(511, 'a') + "\r\nB\rC\r\nEND\x1a" + "after";
  Write("t", raw);
  int16_t h = FileOpen(Path("t"), FILE_ACCESS_READ, 0, FILE_MODE_TEXT);
  ASSERT_GE(h, 3);
  std::string got;
  std::vector<int32_t> positions;
  char c = 0;
  while (FileRead(h, std::span<char>(&c, 1), 1) == 1) {
    got += c;
    positions.push_back(FileSeek(h, 0, FILE_SEEK_CURRENT));
  }
  EXPECT_EQ(got, std::string(511, 'a') + "\nB\rC\nEND");
  std::vector<int32_t> expected;
  for (int32_t k = 1; k <= 511; ++k) expected.push_back(k);
  for (int32_t at : {513, 514, 515, 516, 518, 519, 520, 521}) expected.push_back(at);
  EXPECT_EQ(positions, expected);
  EXPECT_EQ(FileRead(h, std::span<char>(&c, 1), 1), 0);
  EXPECT_EQ(FileSeek(h, 0, FILE_SEEK_CURRENT), 521);  // on the 26

  // A seek from where the handle stands, back to the start, and a read of
  // many bytes after single ones.
  EXPECT_EQ(FileSeek(h, -6, FILE_SEEK_CURRENT), 515);
  ASSERT_EQ(FileRead(h, std::span<char>(&c, 1), 1), 1);
  EXPECT_EQ(c, 'C');
  char rest[16] = {};
  EXPECT_EQ(FileRead(h, rest, sizeof rest), 4);
  EXPECT_EQ(std::string(rest, 4), "\nEND");
  EXPECT_EQ(FileSeek(h, 0, FILE_SEEK_START), 0);
  ASSERT_EQ(FileRead(h, std::span<char>(&c, 1), 1), 1);
  EXPECT_EQ(FileRead(h, rest, 3), 3);
  EXPECT_EQ(FileSeek(h, 0, FILE_SEEK_CURRENT), 4);
  FileClose(h);

  // A write after reading goes where the reading stopped.
  Write("w", "L1\r\nL2\r\n");
  h = FileOpen(Path("w"), FILE_ACCESS_READ_WRITE, FILE_ACTION_KEEP, FILE_MODE_TEXT);
  ASSERT_GE(h, 3);
  char line[8] = {};
  ASSERT_EQ(ScanFromFile(h, "%s[t10]>%s[t0]", line), 1);
  EXPECT_STREQ(line, "L1");
  EXPECT_EQ(FileWrite(h, std::span<const char>("X\n", 2), 2), 2);
  FileClose(h);
  EXPECT_EQ(Contents("w"), "L1\r\nX\r\n\n");  // over "L2\r"
}

// ---------------------------------------------------------------- durable writes

class ReplacementTest : public FileTest {
 protected:
  // The names in the directory, in order: a temporary left behind shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::perms Permissions(const char* name) const { return fs::status(dir / name).permissions(); }
  // Opens a replacement of name, writes text into it and commits it.
  int16_t Replace(const char* name, int16_t links, const std::string& text) {
    const int16_t h = FileOpenReplacement(Path(name), links, FILE_MODE_TEXT);
    if (h < 0) return -2;
    if (FormatToFile(h, "%s", text) < 0) return -3;
    return FileCommit(h);
  }
};

TEST_F(ReplacementTest, TheTargetChangesOnlyAtTheCommitAndKeepsItsPermissions) {
  Write("A.RNG", "old\r\n");
  fs::permissions(dir / "A.RNG", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const int16_t h = FileOpenReplacement(Path("A.RNG"), FILE_REPLACE_LINKED, FILE_MODE_TEXT);
  ASSERT_GE(h, 3);
  EXPECT_FALSE(FileIsBinary(h));
  EXPECT_EQ(FormatToFile(h, "SC25\nEN\n"), 0);
  EXPECT_EQ(Contents("A.RNG"), "old\r\n");
  EXPECT_EQ(Names().size(), 2u);  // the file and its temporary
  EXPECT_EQ(FileCommit(h), 0);
  EXPECT_EQ(Contents("A.RNG"), "SC25\r\nEN\r\n");
  EXPECT_EQ(Permissions("A.RNG"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(), std::vector<std::string>{"A.RNG"});
  EXPECT_EQ(FileClose(h), -1);  // the commit closed it
}

TEST_F(ReplacementTest, ANewFileHasTheUmasksPermissions) {
  const mode_t saved = ::umask(027);
  EXPECT_EQ(Replace("qm.cfg", FILE_REPLACE_NAME, "x"), 0);
  ::umask(saved);
  EXPECT_EQ(Permissions("qm.cfg"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ReplacementTest, AReplacementGivenUpLeavesNoTrace) {
  Write("A.RNG", "old\r\n");
  for (const char* name : {"A.RNG", "NEW.RNG"}) {
    SCOPED_TRACE(name);
    const int16_t h = FileOpenReplacement(Path(name), FILE_REPLACE_LINKED, FILE_MODE_TEXT);
    ASSERT_GE(h, 3);
    EXPECT_EQ(FormatToFile(h, "torn"), 0);
    EXPECT_EQ(FileClose(h), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"A.RNG"});
    EXPECT_EQ(Contents("A.RNG"), "old\r\n");
  }
}

TEST_F(ReplacementTest, ALinkIsReplacedOrFollowedAsAskedAndNeverWrittenThroughByName) {
  struct Case {
    const char* name;
    int16_t links;
    bool linkStays;   // A still names B afterwards
    const char* b;    // what B holds afterwards ("" when there is none)
  };
  const Case cases[] = {
      {"by name", FILE_REPLACE_NAME, false, "kept"},
      {"followed", FILE_REPLACE_LINKED, true, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "A");
    Write("B", "kept");
    fs::create_symlink("B", dir / "A");
    EXPECT_EQ(Replace("A", c.links, "new"), 0);
    EXPECT_EQ(fs::is_symlink(dir / "A"), c.linkStays);
    EXPECT_EQ(Contents("A"), "new");
    EXPECT_EQ(Contents("B"), c.b);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  }
  // A link to where nothing stands yet, followed: the file is made there,
  // so the link names it.
  fs::create_symlink("sub/C", dir / "D");
  fs::create_directory(dir / "sub");
  EXPECT_EQ(Replace("D", FILE_REPLACE_LINKED, "made"), 0);
  EXPECT_TRUE(fs::is_symlink(dir / "D"));
  EXPECT_EQ(Contents("sub/C"), "made");
}

TEST_F(ReplacementTest, WhatCannotBeReplacedIsRefusedAndNothingIsMade) {
  fs::create_directory(dir / "sub");
  fs::create_symlink("loop", dir / "loop");
  for (const char* name : {"sub", "missing/A.RNG", "loop"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileOpenReplacement(Path(name), FILE_REPLACE_LINKED, FILE_MODE_TEXT), -1);
  }
  EXPECT_EQ(FileOpenReplacement(Path("x"), 2, FILE_MODE_TEXT), -1);
  EXPECT_EQ(FileOpenReplacement(Path("x"), FILE_REPLACE_NAME, 2), -1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"loop", "sub"}));
  EXPECT_EQ(fs::is_empty(dir / "sub"), true);
  // A file the program may not write: refused as FileOpen would refuse it
  // (the check runs as an ordinary user when the tests run as root).
  Write("RO.RNG", "old");
  fs::permissions(dir / "RO.RNG", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::all);
  const std::string path = Path("RO.RNG");
  auto refusedAsAnOperator = [&path] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
    std::_Exit(FileOpenReplacement(path, FILE_REPLACE_LINKED, FILE_MODE_TEXT) == -1 ? 0 : 1);
  };
  EXPECT_EXIT(refusedAsAnOperator(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Contents("RO.RNG"), "old");
}

TEST_F(ReplacementTest, ACommitThatCannotRenameLeavesTheTargetAndNoTemporary) {
  const int16_t h = FileOpenReplacement(Path("T"), FILE_REPLACE_NAME, FILE_MODE_BINARY);
  ASSERT_GE(h, 3);
  EXPECT_TRUE(FileIsBinary(h));
  EXPECT_EQ(FormatToFile(h, "%s", "new"), 1);
  fs::create_directory(dir / "T");  // a file cannot be renamed over a directory
  EXPECT_EQ(FileCommit(h), -1);
  EXPECT_EQ(Names(), std::vector<std::string>{"T"});
  EXPECT_TRUE(fs::is_directory(dir / "T"));
  // Only a replacement is committed.
  const int16_t plain = FileOpen(Path("P"), FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_BINARY);
  EXPECT_EQ(FileCommit(plain), -1);
  EXPECT_EQ(FileClose(plain), 0);
}

TEST_F(FileTest, AGrowingFileIsSyncedCutBackAndWatchedForItsName) {
  const int16_t h = FileOpen(Path("d.PRN"), FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_MODE_TEXT);
  ASSERT_GE(h, 3);
  EXPECT_EQ(FormatToFile(h, "L1\nL2,-0.25"), 0);
  EXPECT_EQ(FileSync(h), 0);
  EXPECT_EQ(FileTruncate(h, 4), 0);
  EXPECT_EQ(FormatToFile(h, "L3\n"), 0);  // the next line follows the cut
  EXPECT_EQ(Contents("d.PRN"), "L1\r\nL3\r\n");
  EXPECT_EQ(FileLinked(h), 1);
  fs::remove(dir / "d.PRN");
  EXPECT_EQ(FileLinked(h), 0);
  EXPECT_EQ(FileClose(h), 0);
  for (int16_t bad : {int16_t{-1}, int16_t{9}, int16_t{20}}) {
    EXPECT_EQ(FileSync(bad), -1);
    EXPECT_EQ(FileTruncate(bad, 0), -1);
    EXPECT_EQ(FileLinked(bad), -1);
  }
}

TEST(StringHelpers, CopyString) {
  char d[16];
  // Copying starts at index 2 and takes three characters. In the next check the count of 99 is cut
  // short by the source's NUL.
  EXPECT_STREQ(CopyString(d, 0, "ABCDEF", 2, 3), "CDE");
  EXPECT_STREQ(CopyString(d, 0, "ABCDEF", 2, 99), "CDEF");
  // Overlapping text is moved intact, in both directions.
  std::strcpy(d, "ABCDEF");
  // Source and destination share the array. A plain copy from the front would overwrite "CD" with
  // "AB" before reading it.
  CopyString(d, 2, d, 0, 6);
  EXPECT_STREQ(d, "ABABCDEF");
  std::strcpy(d, "ABCDEF");
  CopyString(d, 0, d, 2, 6);
  EXPECT_STREQ(d, "CDEF");
  // The destination's size bounds the copy, NUL included.
  char small[4];
  // Four bytes hold three characters and the NUL, so "DEF" is dropped although six characters were
  // asked for.
  EXPECT_STREQ(CopyString(small, 0, "ABCDEF", 0, 6), "ABC");
  std::strcpy(small, "XYZ");
  CopyString(small, 4, "A", 0, 1);  // offset outside: nothing written
  EXPECT_STREQ(small, "XYZ");
}

TEST(StringHelpers, Compare) {
  // The last argument decides whether case counts: false makes "SKIP" equal to "skip". Unequal
  // texts give -1 or 1, and a text that is the beginning of the other is the smaller one.
  EXPECT_EQ(CompareStrings("SKIP", 0, "skip", 0, false), 0);
  EXPECT_NE(CompareStrings("SKIP", 0, "skip", 0, true), 0);
  EXPECT_EQ(CompareStrings("ABC", 0, "ABD", 0, true), -1);
  EXPECT_EQ(CompareStrings("ABD", 0, "ABC", 0, true), 1);
  EXPECT_EQ(CompareStrings("AB", 0, "ABC", 0, true), -1);
  EXPECT_EQ(CompareStrings("XXSKIP", 2, "SKIP", 0, true), 0);
  // The arrays differ only in case before the NUL and in 'x' and 'y' after it. The string compare
  // stops at the NUL and finds them equal, while a byte compare over three bytes reaches the
  // difference.
  const char a[] = {'a', 0, 'x'};
  const char b[] = {'A', 0, 'y'};
  EXPECT_EQ(CompareStrings(a, 0, b, 0, false), 0);
  EXPECT_EQ(CompareBytes(a, 0, b, 0, 2, false), 0);
  EXPECT_EQ(CompareBytes(a, 0, b, 0, 3, false), -1);  // NULs do not end a byte compare
  EXPECT_EQ(CompareBytes(a, 0, b, 0, 1, true), 1);
}

TEST(StringHelpers, LengthAndUpper) {
  char t[] = "ab1-z";
  EXPECT_EQ(StringLength(t), 5);
  EXPECT_STREQ(StringToUpper(t), "AB1-Z");
  // With no NUL in the array, the length is the array's size and reading stops there.
  const char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(StringLength(unterminated), 3);
}

// RecordWrite and the block test share this list. It outlives a single test, so it is cleared
// before the observer is installed.
std::vector<uint32_t> writes;
void RecordWrite(int16_t, uint32_t count) { writes.push_back(count); }

TEST_F(FileTest, FormatToFileWritesInBlocksOf256) {
  // A text that crosses the buffer's end, also after other bytes, and one
  // that the head's width cuts.
  const std::string text(300, 'x');
  struct Case {
    const char* format;
    std::vector<uint32_t> writes;
    std::string contents;
  } cases[] = {
      {"%s", {256, 44}, text},
      {"ab%s", {256, 46}, "ab" + text},
      {"%s[w260]<%s|", {256, 4}, text.substr(0, 260)},
  };
  for (const Case& c : cases) {
    int16_t h = FileOpen(Path("d"), FILE_ACCESS_WRITE, 0, FILE_MODE_BINARY);
    ASSERT_GE(h, 3);
    writes.clear();
    qmfmt::SetWriteObserver(RecordWrite);
    EXPECT_EQ(FormatToFile(h, c.format, text), 1) << c.format;
    qmfmt::SetWriteObserver(nullptr);
    EXPECT_EQ(writes, c.writes) << c.format;
    EXPECT_EQ(FormatByteCount(), c.contents.size()) << c.format;
    FileClose(h);
    EXPECT_EQ(Contents("d"), c.contents) << c.format;
  }
}

TEST_F(FileTest, DataFileLines) {
  int16_t h = FileOpen(Path("d.PRN"), FILE_ACCESS_WRITE, 0, FILE_MODE_TEXT);
  ASSERT_GE(h, 3);
  // The quotes are passed as character code 34 and count as converted items, which gives 2 here
  // and 3 for the quoted date. Literal text such as the line end counts as none.
  EXPECT_EQ(FormatToFile(h, "%cDate%c,", 34, 34), 2);
  EXPECT_EQ(FormatToFile(h, "%d,", 1), 1);
  EXPECT_EQ(FormatToFile(h, "\n"), 0);
  EXPECT_EQ(FormatToFile(h, "%c%s%c,", 34, "12-22-26", 34), 3);
  EXPECT_EQ(FormatToFile(h, "%f,", 25.5), 1);
  EXPECT_EQ(FormatToFile(h, "%s<%f,", -0.125), 1);
  EXPECT_EQ(FormatToFile(h, "\n"), 0);
  FileClose(h);
  EXPECT_EQ(Contents("d.PRN"), "\"Date\",1,\r\n\"12-22-26\",25.5,-0.125,\r\n");
}

// An input or output failure has its own result, apart from the one for a bad format. It covers a
// handle that is not open, for writing and for scanning, and an open handle whose access forbids
// the write.
TEST_F(FileTest, WriteErrorGivesMinusTwo) {
  EXPECT_EQ(FormatToFile(9, "%d", 1), FORMAT_IO_ERROR);
  EXPECT_EQ(FormatByteCount(), 0u);
  // Opening for writing first creates the file, so that the later open for reading has something
  // to open.
  int16_t h = FileOpen(Path("r"), FILE_ACCESS_WRITE, 0, FILE_MODE_BINARY);
  ASSERT_GE(h, 3);
  FileClose(h);
  h = FileOpen(Path("r"), FILE_ACCESS_READ, 0, FILE_MODE_BINARY);  // read only: writes fail
  ASSERT_GE(h, 3);
  EXPECT_EQ(FormatToFile(h, "%s", std::string(600, 'x')), FORMAT_IO_ERROR);
  char line[8];
  EXPECT_EQ(ScanFromFile(11, "%s[t10]>%s", line), FORMAT_IO_ERROR);
}

TEST_F(FileTest, ConfigurationRecordsRoundTrip) {
  const int16_t first[8] = {1, 2, -3, 4, 5, 6, 7, 300};
  int16_t h = FileOpen(Path("qm.cfg"), FILE_ACCESS_WRITE, 0, FILE_MODE_BINARY);
  ASSERT_GE(h, 3);
  // The head gathers eight integers of two bytes each, so the file gets 16 bytes of binary data
  // and no text.
  EXPECT_EQ(FormatToFile(h, "%8d<%d%d%d%d%d%d%d%d", first[0], first[1], first[2], first[3], first[4], first[5],
                         first[6], first[7]),
            8);
  EXPECT_EQ(FormatByteCount(), 16u);
  const int16_t graphed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const int16_t relays[2] = {1, 0};
  // The head's 14 places are filled by 8 + 1 + 2 + 1 + 1 + 1 values, yet the result is 6, because
  // an array counts as one item.
  EXPECT_EQ(FormatToFile(h, "%14d<%8d%d%2d%d%d%d", graphed, 100, relays, 10, 1, 31), 6);
  EXPECT_EQ(FormatToFile(h, "%f<%f", 1.5), 1);
  FileClose(h);
  const std::string bytes = Contents("qm.cfg");
  // The three records take 16 + 28 + 8 bytes. The eighth integer starts at byte 14, and 300 is
  // 0x012c, stored as 2c 01.
  ASSERT_EQ(bytes.size(), 52u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x02\x00", 4));  // low byte first
  EXPECT_EQ(bytes.substr(14, 2), std::string("\x2c\x01", 2));

  h = FileOpen(Path("qm.cfg"), FILE_ACCESS_READ, 0, FILE_MODE_BINARY);
  ASSERT_GE(h, 3);
  int16_t v[8] = {};
  EXPECT_EQ(ScanFromFile(h, "%8d>%d%d%d%d%d%d%d%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 8);
  EXPECT_EQ(FormatByteCount(), 16u);
  EXPECT_EQ(std::vector<int16_t>(v, v + 8), std::vector<int16_t>(first, first + 8));
  // The read-ahead is given back: the file stands just after the 16 bytes.
  EXPECT_EQ(FileSeek(h, 0, FILE_SEEK_CURRENT), 16);
  int16_t g[8] = {}, perFile = 0, rel[2] = {}, scale = 0, partial = 0, channel = 0;
  // Records carry no marks between them, so they have to be read back in the order and with the
  // counts they were written with. This one starts at byte 16, where the first scan left the file.
  EXPECT_EQ(ScanFromFile(h, "%14d>%8d%d%2d%d%d%d", g, &perFile, rel, &scale, &partial, &channel), 6);
  EXPECT_EQ(g[7], 8);
  EXPECT_EQ(perFile, 100);
  EXPECT_EQ(rel[0], 1);
  EXPECT_EQ(channel, 31);
  double rate = 0;
  EXPECT_EQ(ScanFromFile(h, "%f>%f", &rate), 1);
  EXPECT_EQ(rate, 1.5);
  EXPECT_EQ(ScanFromFile(h, "%f>%f", &rate), 0);  // end of file
}

TEST_F(FileTest, LinesReadOneAfterAnother) {
  Write("s.RNG", "SR01,VOLT,2V,-1.5,1.5\r\n  SR02,SKIP\r\nEN\r\n");
  for (int16_t mode : {FILE_MODE_TEXT, FILE_MODE_BINARY}) {
    int16_t h = FileOpen(Path("s.RNG"), FILE_ACCESS_READ, 0, mode);
    ASSERT_GE(h, 3);
    char line[64];
    std::vector<std::string> lines;
    while (ScanFromFile(h, "%s[t10]>%s[t0]", line) == 1) lines.push_back(line);
    // The source ends at the LF. In text mode the CR is already gone by then, while in binary mode
    // it stays as the last character of the line. The blanks before SR02 are skipped in both.
    const char* cr = mode == FILE_MODE_TEXT ? "" : "\r";
    EXPECT_EQ(lines, (std::vector<std::string>{std::string("SR01,VOLT,2V,-1.5,1.5") + cr,
                                               std::string("SR02,SKIP") + cr, std::string("EN") + cr}))
        << "mode " << mode;
    FileClose(h);
  }
}

TEST_F(FileTest, HeadOffsetMovesTheFilePosition) {
  Write("f", "ABCDEF");
  int16_t h = FileOpen(Path("f"), FILE_ACCESS_READ_WRITE, FILE_ACTION_KEEP, FILE_MODE_BINARY);
  ASSERT_GE(h, 3);
  // On a file the head's offset moves the position forward by 2 from the start, so "xy" replaces
  // "CD". The bytes passed over are left as they were.
  EXPECT_EQ(FormatToFile(h, "%s[i2]<%s", "xy"), 1);
  FileClose(h);
  EXPECT_EQ(Contents("f"), "ABxyEF");
}

TEST_F(FileTest, LineSourceDropsTheRestOfItsLine) {
  Write("f", "12 34 56\r\nNEXT\r\n");
  int16_t h = FileOpen(Path("f"), FILE_ACCESS_READ, 0, FILE_MODE_BINARY);
  ASSERT_GE(h, 3);
  int16_t a = 0;
  // The line ends at its CR. 12 is converted, "34 56" is thrown away, and the LF stays in the file
  // for the next call. A result of 0 from this kind of source therefore need not mean the end of
  // the file.
  EXPECT_EQ(ScanFromFile(h, "%l>%d", &a), 1);
  EXPECT_EQ(a, 12);
  char word[8];
  // The LF after the CR that ended the first line ends this source at once:
  // nothing converted, the target closed empty, the LF consumed.
  EXPECT_EQ(ScanFromFile(h, "%l>%s", word), 0);
  EXPECT_STREQ(word, "");
  EXPECT_EQ(ScanFromFile(h, "%l>%s", word), 1);
  EXPECT_STREQ(word, "NEXT");
}

TEST_F(FileTest, ConstantsFileLines) {
  Write("k.PRN", "\"12-22\",\"15:00:00\",1.5,-2.25,\r\n3,4e1\r\n");
  int16_t h = FileOpen(Path("k.PRN"), FILE_ACCESS_READ, 0, FILE_MODE_TEXT);
  ASSERT_GE(h, 3);
  char line[450];
  double values[30];
  // Elements that no number was read for keep this 1.0, which is how the checks see where the scan
  // stopped filling.
  std::fill(std::begin(values), std::end(values), 1.0);
  ASSERT_EQ(ScanFromFile(h, "%s[t0t10]>%s[w449]", line), 1);
  // The target's width pads the line with blanks up to 449 characters.
  EXPECT_EQ(std::strlen(line), 449u);
  EXPECT_EQ(std::string(line, 29), "\"12-22\",\"15:00:00\",1.5,-2.25,");
  // The two quoted fields are read up to their commas (character 44) and dropped without an
  // argument, but they still count: 2 fields and 1 array give 3. The padding blanks at the end add
  // no values.
  EXPECT_EQ(ScanFromString(line, "%s[t0t10]>%s[t44d],%s[t44d],%30f[x]", values), 3);
  EXPECT_EQ(values[0], 1.5);
  EXPECT_EQ(values[1], -2.25);
  EXPECT_EQ(values[2], 1.0);
  // The line has no quoted fields, so the array takes it from its start. "4e1" is read with its
  // exponent and gives 40.
  ASSERT_EQ(ScanFromFile(h, "%s[t0t10]>%s[w449]", line), 1);
  EXPECT_EQ(ScanFromString(line, "%s[t0t10]>%30f[x]", values), 1);
  EXPECT_EQ(values[0], 3.0);
  EXPECT_EQ(values[1], 40.0);
  EXPECT_EQ(values[2], 1.0);
  EXPECT_EQ(ScanFromFile(h, "%s[t0t10]>%s[w449]", line), 0);  // end of file
}

}  // namespace

namespace {

// Runs body with the given standard descriptor replaced by one end of a pipe.
class StandardRedirect {
 public:
  explicit StandardRedirect(int fd) : fd_(fd) {
    EXPECT_EQ(pipe(ends_), 0);
    // The duplicate keeps the original stream reachable after dup2 has replaced it. Restore needs
    // it to put the stream back.
    saved_ = dup(fd_);
    // Standard input gets the end that is read from, and another descriptor the end that is
    // written to. The test holds on to the opposite end.
    dup2(fd == 0 ? ends_[0] : ends_[1], fd_);
  }
  ~StandardRedirect() { Restore(); }
  // The -1 in saved_ marks the stream as already restored, so a test may call this early and the
  // destructor then does nothing.
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
  }
  int WriteEnd() const { return ends_[1]; }
  int ReadEnd() const { return ends_[0]; }
  // A reader of the pipe sees its end only when every write descriptor is closed. The -1 keeps a
  // second call from closing a number that may since belong to something else.
  void CloseWrite() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int fd_;
  int saved_ = -1;
  int ends_[2] = {-1, -1};
};

TEST(Console, ScanFromStandardInputAndFormatToStandardOutput) {
  {
    StandardRedirect in(0);
    const char typed[] = "42 abc\nnext";
    // The NUL is left out of the count. The few bytes fit into the pipe, so the write does not
    // wait for a reader.
    ASSERT_EQ(write(in.WriteEnd(), typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
    // The last word has no LF after it. With the write end still open, the second scan would wait
    // for more input without end.
    in.CloseWrite();
    int16_t n = 0;
    char word[8];
    EXPECT_EQ(ScanFromConsole("%s[t10]>%d%s", &n, word), 2);
    EXPECT_EQ(n, 42);
    EXPECT_STREQ(word, "abc");
    // Standard input is read one byte at a time: the next line is still there.
    char rest[8];
    EXPECT_EQ(ScanFromConsole("%s[t10]>%s", rest), 1);
    EXPECT_STREQ(rest, "next");
    close(in.ReadEnd());
  }
  {
    StandardRedirect out(1);
    EXPECT_EQ(FormatToConsole("Error with video display.  Are you using a VGA, EGA or \n"), 0);
    // Restoring first gives the test's own messages the real output back. It also closes the copy
    // of the write end on descriptor 1, leaving just the one that CloseWrite closes.
    out.Restore();
    out.CloseWrite();
    // read adds no NUL. The zeroed array and the one byte held back from the count provide it.
    char got[128] = {};
    ASSERT_GT(read(out.ReadEnd(), got, sizeof got - 1), 0);
    close(out.ReadEnd());
    EXPECT_STREQ(got, "Error with video display.  Are you using a VGA, EGA or \n");
  }
}

}  // namespace
