// Compiled formats against the item-by-item run: each call of the table runs
// once by its format's program (formatting into a text buffer, scanning a
// line in memory) and once item by item, and both runs must leave the same
// result, status, byte count, error offset and bytes in every buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <string>

#include "fmt/format_engine.h"
#include "fmt/format_engine_internal.h"
#include "tests/support/case_name.h"

namespace {

// Every buffer a case may use; filled with a pattern before each run so that
// bytes written past where they should be show up as a difference.
struct Buffers {
  // RunOnce starts this one as the text SR01 with its NUL, five bytes; the other eleven keep the
  // pattern.
  char a[16];
  char b[16];
  char c[8];
  char marks[6][2];
  int16_t n[4];
  int32_t wide;
  double d[2];
  float f;
  char out[48];
};

struct Outcome {
  int16_t result;
  int16_t status;
  uint32_t bytes;
  int32_t errorIndex;
};

struct ProgramCase {
  const char* what;
  std::function<int16_t(Buffers&)> call;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.what; }

// Runs the case from a known state: the same bytes in the buffers, the compiled path switched on
// or off, and the engine's reports read straight after the call. The fast paths are on again when
// it returns, whichever setting the run used.
Outcome RunOnce(const ProgramCase& c, Buffers& b, bool compiled) {
  // Fills the padding between members as well; the table's comparison is over the whole struct,
  // and unset padding could differ between two correct runs.
  std::memset(&b, '#', sizeof b);
  // Has to come after the fill. Its NUL marks where an append begins: the case that appends a
  // comma and 5 ends with SR01,5.
  std::strcpy(b.a, "SR01");  // for the cases that append
  qmfmt::SetFastPaths(compiled);
  const int16_t result = c.call(b);
  // A braced list is evaluated left to right, and the call's result is already held, so the three
  // queries all speak of this call.
  const Outcome o{result, FormatEngineStatus(), FormatByteCount(), FormatErrorIndex()};
  qmfmt::SetFastPaths(true);
  return o;
}

class ProgramTable : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramTable, GivesWhatTheItemsGive) {
  const ProgramCase& c = GetParam();
  Buffers fast;
  Buffers slow;
  const Outcome f = RunOnce(c, fast, true);
  const Outcome s = RunOnce(c, slow, false);
  // Only agreement is tested here: a wrong value that both runs give passes, so a case says
  // nothing about the expected text.
  EXPECT_EQ(f.result, s.result) << c.what;
  EXPECT_EQ(f.status, s.status) << c.what;
  EXPECT_EQ(f.bytes, s.bytes) << c.what;
  EXPECT_EQ(f.errorIndex, s.errorIndex) << c.what;
  // Compares bits, not values: 0 and -0 differ, and so does one stray byte in an untouched target.
  EXPECT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << c.what;
}

using B = Buffers&;

const ProgramCase PROGRAM_CASES[] = {
    // scanning: the program's replies and lines
    {"measurement reply", [](B b) {
       return ScanFromString("N 01ALAHLLHHDD  ,+0012.345E+00\r", "%s[w2dt0]%2c%2c%2c%2c%2c%2c%s[dt44],%f",
                             b.marks[0], b.marks[1], b.marks[2], b.marks[3], b.marks[4], b.marks[5], &b.d[0]);
     }},
    {"scale line with characters", [](B b) {
       // d[0] and d[1] are each given twice, so the later fields win: 0.0 and 1.0 are replaced by
       // -5 and 100.5. DEGC and its two blanks fill six bytes of c, and z adds no NUL.
       return ScanFromString("SR03,SCALE,VOLT,2V,0.0,1.0,-5,100.5,2,DEGC  \r",
                             "%s[t0t13]>SR%d[d],SCALE,%s[t44],%s[t44],%f,%f,%f,%f,%d,%6c[z]", b.a, b.b, &b.d[0],
                             &b.d[1], &b.d[0], &b.d[1], &b.n[0], b.c);
     }},
    {"directory line", [](B b) {
       return ScanFromString("NAME01 , X01-02-03,12,345,REST of it", "%s[t0]>%s,%c[d]%s[t44],%d,%d,%s", b.a, b.b,
                             &b.n[0], &b.n[1], b.c);
     }},
    {"field longer than its target", [](B b) {
       // The span offers four of a's bytes: ABC and a NUL go in, the text up to the comma is
       // dropped, and 5 is read after it.
       return ScanFromString("ABCDEFGHIJ,5", "%s>%s[t44],%d", std::span<char>(b.a, 4), &b.n[0]);
     }},
    {"number at the end of the line", [](B b) { return ScanFromString("  42", "%s>%d%d", &b.n[0], &b.n[1]); }},
    // A number whose width ends with the line has not met its end: the text
    // after it is still bound and closed with its NUL.
    {"width ends with the line", [](B b) { return ScanFromString("42", "%s>%d[w2]%s", &b.n[0], b.a); }},
    {"width beyond the line", [](B b) { return ScanFromString("42", "%s>%d[w3]%s", &b.n[0], b.a); }},
    {"real whose width ends with the line", [](B b) { return ScanFromString("2.5", "%s>%f[w3]%s", &b.d[0], b.a); }},
    {"reals the line reads in place and those it reads again", [](B b) {
       // The last text has an exponent without digits and is not converted, so d[1] keeps the
       // 1e300 of the second field, while d[0] goes from the first value to -0.000125.
       return ScanFromString("12345678901234567.5 1e300 -0.000125 1.5e,", "%s>%f%f%f%f", &b.d[0], &b.d[1], &b.d[0],
                             &b.d[1]);
     }},
    {"real of at most 30 characters, its end taken", [](B b) {
       // The x takes the semicolon with the real; without it the %d would start there and find no
       // digit.
       return ScanFromString("a,b,12.5;7", "%s[t0t10]>%s[t44d],%s[t44d],%30f[x]%d", &b.d[0], &b.n[0]);
     }},
    // Lines read up to their NUL (a const char*), as the link hands them on.
    {"reply kind of a channel line", [](B b) {
       return ScanFromString(static_cast<const char*>("TE  01 C ,  287.3"), "%s[t0]>%c%c", b.c[0], b.c[1]);
     }},
    {"characters of a line shorter than they are", [](B b) {
       return ScanFromString(static_cast<const char*>("T"), "%s[t0]>%c%c%2c", b.c[0], b.c[1], b.marks[0]);
     }},
    {"characters into a target too small", [](B b) {
       return ScanFromString(static_cast<const char*>("ABCD"), "%s[t0]>%c%3c%c", b.c[0], std::span<char>(b.a, 2),
                             b.c[1]);
     }},
    {"characters of a line that ends at a CR", [](B b) {
       // t13 ends the source at the CR, so the third %c has nothing to take although CD follows in
       // memory.
       return ScanFromString(static_cast<const char*>("AB\rCD"), "%s[t0t13]>%c%c%c", b.c[0], b.c[1], b.c[2]);
     }},
    {"characters after an offset and within a width", [](B b) {
       // The offset skips ab and the width leaves cde, one character for each target.
       return ScanFromString(static_cast<const char*>("abcdef"), "%s[i2w3]>%c%c%c", b.c[0], b.c[1], b.c[2]);
     }},
    {"numbers and texts of a line up to its NUL", [](B b) {
       return ScanFromString(static_cast<const char*>("SR05,VOLT,2V,-1.5,1.5"),
                             "%s[t0t13]>SR%d,%s[t44],%s[t44],%f,%f", &b.n[0], b.a, b.b, &b.d[0], &b.d[1]);
     }},
    {"literal that does not match", [](B b) { return ScanFromString("A1C2", "%s>A%dB%d", &b.n[0], &b.n[1]); }},
    {"blank of the format and white space", [](B b) {
       return ScanFromString("1 \t 2x", "%s>%d %d x", &b.n[0], &b.n[1]);
     }},
    {"line head takes the rest of its line", [](B b) {
       return ScanFromString("ab,cd,ef\nnext", "%l[c]>%s%s", b.a, b.b);
     }},
    {"head with a width", [](B b) { return ScanFromString("abc defgh", "%s[w6]>%s%s", b.a, b.b); }},
    {"text kept with its blanks, padded", [](B b) {
       return ScanFromString("  ab cd", "%s>%s[w5y]%s[w4q]", b.a, b.b);
     }},
    {"append and offset targets", [](B b) {
       return ScanFromString("XY 7 8", "%s>%s[a]%2d[i1]", b.a, b.n);
     }},
    {"characters into a full target", [](B b) { return ScanFromString("abcdef", "%s>%3c%c", std::span<char>(b.c, 2), b.b); }},
    {"character with a width", [](B b) { return ScanFromString("abcdef", "%s>%c[w3]%c", b.c, b.b); }},
    {"hex in a byte order, single real", [](B b) {
       // Order 3210 puts the most significant byte first, so ff10 is stored in wide as the bytes
       // 00 00 ff 10.
       return ScanFromString("ff10 2.5", "%s>%x[b4o3210]%f[b4]", &b.wide, &b.f);
     }},
    {"target too small for its number", [](B b) {
       return ScanFromString("5 6", "%s>%d%d", std::span<char>(b.c, 1), &b.n[0]);
     }},
    // formatting: the program's commands and data lines
    {"range line", [](B b) {
       return FormatToString(b.out, "SR%d[w2p0],%s,%s,%d[b4],%d[b4]", 7, "VOLT", "20MV", -2007, 2007);
     }},
    {"alarm line", [](B b) {
       return FormatToString(b.out, "SA%d[w2p0],%d,ON,%s,%d[b4],ON,%c%d[w2p0]", 12, 3, "RH", 12357, 'I', 4);
     }},
    {"reading line piece", [](B b) { return FormatToString(b.out, "%c%s%c,", 34, "12-22-26", 34); }},
    {"head nearly full", [](B b) {
       // SR05 and its NUL fill the five bytes, so the literal after them has no room left.
       return FormatToString(std::span<char>(b.out, 5), "SR%d[w2p0],SKIP", 5);
     }},
    {"head full inside a number", [](B b) { return FormatToString(std::span<char>(b.out, 4), "A%d", -12345); }},
    {"width too narrow, pad, radix", [](B b) {
       return FormatToString(b.out, "%d[w3]|%d[w4p0]|%d[u]|%x|%o|%c[w3]", 12345, -5, -1, 255, 8, 'Z');
     }},
    {"width and precision by star", [](B b) {
       // Each star takes its number from the arguments ahead of the value: 9 and 2 belong to
       // 3.14159, 2 to ABCDEF and 0 to 42.
       return FormatToString(b.out, "%f[w*p*]|%s[w*]|%d[w*]", 9, 2, 3.14159, 2, "ABCDEF", 0, 42);
     }},
    {"star width too wide for a number", [](B b) { return FormatToString(b.out, "ab%d[w*]", 300, 1); }},
    {"written fields settled with a star width", [](B b) {
       return FormatToString(b.out, "%f[e20w*]|%f[p250w*]", 40, 1500.0, 3, 0.5);
     }},
    {"written radix that does not settle, star width", [](B b) { return FormatToString(b.out, "a%d[w*r7]", 4, 1); }},
    {"append head", [](B b) { return FormatToString(b.a, "%s[a]<,%d", 5); }},
    {"marks of the readings table", [](B b) {
       // In formatting the marks are sources. They hold the fill here, so twelve # go out before
       // the character with code 0.
       return FormatToString(b.out, "%2c%2c%2c%2c%2c%2c%c", b.marks[0], b.marks[1], b.marks[2], b.marks[3],
                             b.marks[4], b.marks[5], 0);
     }},
    {"characters that fill the head part way", [](B b) {
       return FormatToString(std::span<char>(b.out, 4), "%2c%2c%c", b.marks[0], b.marks[1], 'x');
     }},
    {"characters at a full head", [](B b) { return FormatToString(std::span<char>(b.out, 3), "ab%2c", b.marks[0]); }},
    {"more characters than their area, none, and by bytes", [](B b) {
       // Sources shorter than their counts: two bytes for four, an empty area for two, and the two
       // bytes of a mark for three.
       return FormatToString(b.out, "%4c|%2c|%3c[z]%c", std::span<const char>("ab", 2), std::span<const char>(),
                             b.marks[0], 'x');
     }},
    {"reals of every form", [](B b) {
       return FormatToString(b.out, "%f,%f,%f[e2w10],%f[b4]", 1e21, 0.00001, 1500.0, 0.1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTable, ::testing::ValuesIn(PROGRAM_CASES), qmtest::ByWhat());

}  // namespace
