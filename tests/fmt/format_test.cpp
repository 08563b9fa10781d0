// Formatting into memory: rendering, heads, bounds, argument checks and
// format errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>

#include "fmt/format_engine.h"
#include "tests/support/case_name.h"

namespace {

// One row of the rendering table. The call is stored as a function, so a row can do more than a
// single format call: fill the buffer first, or format into a binary head and then print that head
// into the buffer for comparison.
struct FormatCase {
  const char* what;
  // The buffer is passed as a reference to an array because the engine's templates take the bound
  // from the array type; a plain char* would not compile as a head.
  std::function<int16_t(char (&)[128])> call;
  int16_t result;
  const char* text;
  int bytes = -1;  // bytes written to the head; -1: the length of text
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what; }

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

// The buffer is filled with '#' beforehand, so a terminator the engine forgets to write is not
// hidden by a zero that was there by chance.
TEST_P(FormatTable, GivesTextAndResult) {
  const FormatCase& c = GetParam();
  char buffer[128];
  std::memset(buffer, '#', sizeof buffer);
  int16_t r = c.call(buffer);
  EXPECT_EQ(r, c.result) << c.what;
  if (c.result >= 0) {
    EXPECT_STREQ(buffer, c.text) << c.what;
    // Error index and byte count describe the latest engine call. A row may use snprintf after its
    // format call, but a second engine call in the lambda would replace the values checked here.
    EXPECT_EQ(FormatErrorIndex(), -1) << c.what;
    EXPECT_EQ(FormatByteCount(), c.bytes < 0 ? std::strlen(c.text) : static_cast<std::size_t>(c.bytes)) << c.what;
  }
}

using B = char (&)[128];

// The result counts converted source items: literals, star arguments and the elements of an array
// source add nothing to it. A star takes its argument before the value, so "%d[w*]" with 5, 42
// prints 42 in width 5. A number too wide for its field keeps its last digits behind a star (12345
// in width 3 gives "*45"), while a real keeps its first ones ("1234*"). Without b4 an integer is
// reduced to 16 bits: 70000 - 65536 = 4464.
const FormatCase FORMAT_CASES[] = {
    // integers
    {"two digits with zero pad", [](B b) { return FormatToString(b, "SR%d[w2p0],SKIP", 5); }, 1, "SR05,SKIP"},
    {"w2p0 of 7", [](B b) { return FormatToString(b, "%d[w2p0]", 7); }, 1, "07"},
    {"w2p0 of 123 overflows", [](B b) { return FormatToString(b, "%d[w2p0]", 123); }, 1, "*3"},
    {"w2p0 of -5", [](B b) { return FormatToString(b, "%d[w2p0]", -5); }, 1, "-5"},
    {"w3 of 12345", [](B b) { return FormatToString(b, "%d[w3]", 12345); }, 1, "*45"},
    {"w4p0 of -5", [](B b) { return FormatToString(b, "%d[w4p0]", -5); }, 1, "00-5"},
    {"plain negative", [](B b) { return FormatToString(b, "%d", -32768); }, 1, "-32768"},
    {"16-bit value cut", [](B b) { return FormatToString(b, "%d", 70000); }, 1, "4464"},
    {"32-bit b4", [](B b) { return FormatToString(b, "%d[b4]", 2000000000); }, 1, "2000000000"},
    {"unsigned 16-bit", [](B b) { return FormatToString(b, "%d[u]", -1); }, 1, "65535"},
    {"hex of -1 is zero-extended", [](B b) { return FormatToString(b, "%x", -1); }, 1, "ffff"},
    {"octal", [](B b) { return FormatToString(b, "%o", 8); }, 1, "10"},
    {"radix by star", [](B b) { return FormatToString(b, "%d[r*]", 16, 255); }, 1, "ff"},
    {"character", [](B b) { return FormatToString(b, "%c%s%c,", 34, "12:00:05", 34); }, 3, "\"12:00:05\","},
    {"time of day", [](B b) { return FormatToString(b, "%d[w2p0]:%d[w2p0]:%d[w2p0]", 9, 5, 0); }, 3, "09:05:00"},
    {"width by star", [](B b) { return FormatToString(b, "%d[w*]", 5, 42); }, 1, "   42"},
    {"pad character", [](B b) { return FormatToString(b, "%d[w5p_]", 42); }, 1, "___42"},
    // reals
    {"zero", [](B b) { return FormatToString(b, "%f", 0.0); }, 1, "0.0"},
    {"negative zero", [](B b) { return FormatToString(b, "%f", -0.0); }, 1, "0.0"},
    {"25.5", [](B b) { return FormatToString(b, "%f", 25.5); }, 1, "25.5"},
    {"two", [](B b) { return FormatToString(b, "%f", 2.0); }, 1, "2.0"},
    {"one third", [](B b) { return FormatToString(b, "%f", 1.0 / 3); }, 1, "0.333333"},
    {"1e21 goes exponential", [](B b) { return FormatToString(b, "%f", 1e21); }, 1, "1.0e+021"},
    {"2.5e21", [](B b) { return FormatToString(b, "%f", 2.5e21); }, 1, "2.5e+021"},
    {"0.00001 goes exponential", [](B b) { return FormatToString(b, "%f", 0.00001); }, 1, "1.0e-005"},
    {"0.000015", [](B b) { return FormatToString(b, "%f", 0.000015); }, 1, "1.5e-005"},
    {"p2 of 1e21 stays fixed", [](B b) { return FormatToString(b, "%f[p2]", 1e21); }, 1,
     "1000000000000000000000.00"},
    {"above 1e40 always exponential", [](B b) { return FormatToString(b, "%f[p2]", -2e41); }, 1, "-2.00e+041"},
    {"w10 of 1e-7", [](B b) { return FormatToString(b, "%f[w10]", 0.0000001); }, 1, "       0.0"},
    {"w10 of 1e-5", [](B b) { return FormatToString(b, "%f[w10]", 0.00001); }, 1, "   0.00001"},
    {"e2w10 of 1500", [](B b) { return FormatToString(b, "%f[e2w10]", 1500.0); }, 1, "   1.5e+03"},
    {"e of 1500", [](B b) { return FormatToString(b, "%f[e]", 1500.0); }, 1, "1.5e+003"},
    {"e with precision", [](B b) { return FormatToString(b, "%f[ep6]", 1500.0); }, 1, "1.500000e+003"},
    {"e2 of 1500", [](B b) { return FormatToString(b, "%f[e2]", 1500.0); }, 1, "1.5e+03"},
    {"e2w11 negative", [](B b) { return FormatToString(b, "%s<%f[e2w11]", -0.00125); }, 1, "  -1.25e-03"},
    {"w5 of 123456 is cut", [](B b) { return FormatToString(b, "%f[w5]", 123456.0); }, 1, "1234*"},
    {"precision by star", [](B b) { return FormatToString(b, "%s<%f[p*]", 2, 3.14159); }, 1, "3.14"},
    {"precision 0 has no point", [](B b) { return FormatToString(b, "%s<%f[p*]", 0, 2.71828); }, 1, "3"},
    {"p4", [](B b) { return FormatToString(b, "%s<%f[p4]", -1.5); }, 1, "-1.5000"},
    {"single b4 source", [](B b) { return FormatToString(b, "%f[b4p3]", 0.1); }, 1, "0.100"},
    {"scale labels", [](B b) { return FormatToString(b, "%f[p*]", 1, -12.25); }, 1, "-12.2"},
    {"real to integer head truncates", [](B b) {
       // The head is an integer, so the buffer gets its text from snprintf. The row needs no byte
       // count of its own because one int16_t is 2 bytes, which is also the length of "-2".
       int16_t v[1] = {0};
       int16_t r = FormatToString(v, "%d<%f", -2.9);
       std::snprintf(b, 128, "%d", v[0]);
       return r;
     }, 1, "-2"},
    {"real to integer head rounds with r", [](B b) {
       // With r the tie goes away from zero, -2.5 to -3. A text head with precision 0 renders the
       // same value as "-2", since ties there go to even.
       int16_t v[1] = {0};
       int16_t r = FormatToString(v, "%d<%f[r]", -2.5);
       std::snprintf(b, 128, "%d", v[0]);
       return r;
     }, 1, "-3"},
    // strings and heads
    {"text", [](B b) { return FormatToString(b, "Do you want to replace %s?", "A.RNG"); }, 1,
     "Do you want to replace A.RNG?"},
    {"append", [](B b) {
       // Appending needs terminated text already in the buffer. Only the new ",5" counts as
       // written, hence 2 bytes although the whole text has 6 characters.
       std::strcpy(b, "SR01");
       return FormatToString(b, "%s[a]<,%d", 5);
     }, 1, "SR01,5", 2},
    {"two-character arrays", [](B b) {
       // Neither array has a terminator; the count in "%2c" says how many characters to take. Each
       // array is one item, so four characters give a result of 2.
       const char month[2] = {'1', '2'};
       const char day[2] = {'0', '3'};
       return FormatToString(b, "%2c%2c.PRN", month, day);
     }, 2, "1203.PRN"},
    {"head width cuts", [](B b) { return FormatToString(b, "%s[w5]<%s", "ABCDEFG"); }, 1, "ABCDE"},
    {"head width pads", [](B b) { return FormatToString(b, "%s[w5]<%s", "AB"); }, 1, "AB   "},
    {"head width pads with NUL", [](B b) { return FormatToString(b, "%s[w3q]<%s", ""); }, 1, "", 3},
    {"source width takes at most", [](B b) { return FormatToString(b, "[%s[w3]]", "ABCDEFG"); }, 1, "[ABC]"},
    {"source terminator", [](B b) { return FormatToString(b, "%s[t44],%s", "AB,CD", "x"); }, 2, "AB,x"},
    {"source i offset", [](B b) { return FormatToString(b, "%s[i2]", "ABCDEF"); }, 1, "CDEF"},
    {"empty text counts", [](B b) { return FormatToString(b, "(%s)", ""); }, 1, "()"},
    {"percent escapes", [](B b) { return FormatToString(b, "%%d %<x%> %[%]"); }, 0, "%d <x> []"},
    {"literal only", [](B b) { return FormatToString(b, "%%"); }, 0, "%"},
    {"default head separator", [](B b) { return FormatToString(b, "<%d", 3); }, 1, "3"},
    {"command with line end", [](B b) { return FormatToString(b, ";CMC%d[w2p0]=%f\r\n", 5, 1.5); }, 2,
     ";CMC05=1.5\r\n"},
    {"message texts", [](B b) { return FormatToString(b, "Setpoint must be between %f - %f", -10.0, 10.5); }, 2,
     "Setpoint must be between -10.0 - 10.5"},
    {"escaped less-than", [](B b) {
       // The arguments go in pairs, precision first and then value: 1 with 0.0, 1 with 99.5. The
       // less-than sign needs its percent, or it would be read as the head separator.
       return FormatToString(b, "Partial value must be %f[p*] %< X %< %f[p*]", 1, 0.0, 1, 99.5);
     }, 2, "Partial value must be 0.0 < X < 99.5"},
    {"count of a binary head", [](B b) {
       // The head has room for three elements, so the fourth source is left unused without an
       // error. Three int16_t make the 6 bytes expected below.
       int16_t v[3] = {0, 0, 0};
       int16_t r = FormatToString(v, "%3d<%d%d%d%d", 1, 2, 3, 4);
       std::snprintf(b, 128, "%d %d %d", v[0], v[1], v[2]);
       return r;
     }, 3, "1 2 3", 6},
    {"integer array source", [](B b) {
       const int16_t v[3] = {7, -8, 9};
       return FormatToString(b, "%3d[w3]", v);
     }, 1, "  7 -8  9"},
    {"real array source", [](B b) {
       // 1.25 is an exact binary tie, so one decimal gives the even digit, 1.2 and not 1.3. Width
       // 6 applies to each element, not to the array as a whole.
       const double v[2] = {1.25, -2.0};
       return FormatToString(b, "%2f[p1w6]", v);
     }, 1, "   1.2  -2.0"},
    {"std::string source", [](B b) { return FormatToString(b, "%s.PRN", std::string("DATA")); }, 1, "DATA.PRN"},
    {"byte order most significant first", [](B b) {
       // Byte 0x01, the most significant, must land in v[0]. The count is the 4 bytes of the head,
       // not the 7 characters of the printed list.
       unsigned char v[4] = {0, 0, 0, 0};
       int16_t r = FormatToString(v, "%d[b4o3210]<%d[b4]", 0x01020304);
       std::snprintf(b, 128, "%d %d %d %d", v[0], v[1], v[2], v[3]);
       return r;
     }, 1, "1 2 3 4", 4},
    {"character of code 0 writes a NUL", [](B b) {
       // The NUL from "%c" is data, and writing goes on after it. String functions would stop at
       // t[1], so the codes are printed one by one; the count is 3 because the closing NUL is left
       // out of it.
       char t[8];
       int16_t r = FormatToString(t, "A%cB", 0);
       std::snprintf(b, 128, "%d %d %d %u", t[0], t[1], t[2], FormatByteCount());
       return r;
     }, 1, "65 0 66 3", 3},
};

// A row added to the array becomes a test of its own without any change here.
INSTANTIATE_TEST_SUITE_P(Formatting, FormatTable, ::testing::ValuesIn(FORMAT_CASES), qmtest::ByWhat());

// Real rendering with a precision against the C library, which rounds the
// exact binary value to nearest just as the engine must.
TEST(RealRendering, MatchesCLibraryWithPrecision) {
  // The fixed seed gives the same sequence on every run, so a reported mismatch can be reproduced.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  // Magnitudes stay at or below 1e30, well under the 1e40 limit above which the engine goes
  // exponential even with a precision and could no longer match "%.*f".
  std::uniform_int_distribution<int> exponent(-12, 30);
  std::uniform_int_distribution<int> precision(0, 12);
  for (int k = 0; k < 20000; ++k) {
    double x = mantissa(random) * std::pow(10.0, exponent(random));
    int p = precision(random);
    char mine[300];
    char theirs[300];
    ASSERT_EQ(FormatToString(mine, "%f[p*]", p, x), 1);
    std::snprintf(theirs, sizeof theirs, "%.*f", p, x);
    // A value that rounds to zero keeps its sign, as in the C library.
    ASSERT_STREQ(mine, theirs) << x << " p" << p;
  }
}

// Output that does not fit is a stop and not a format error: the result counts only items that
// went in completely, and what did fit stays, terminated. Six bytes hold "ABCDE" and the NUL; the
// "%d" after it adds nothing.
TEST(Bounds, TextHeadIsCutAndKeepsItsNul) {
  char small[6];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(FormatToString(small, "%s%d", "ABCDEFGH", 12), 0);  // the text did not fit
  EXPECT_STREQ(small, "ABCDE");
  EXPECT_EQ(FormatEngineStatus(), ENGINE_STOP);
  EXPECT_EQ(FormatByteCount(), 5u);

  // Three characters and the NUL fill the array exactly, which must still count as fitting.
  char exact[4];
  EXPECT_EQ(FormatToString(exact, "%s", "ABC"), 1);
  EXPECT_STREQ(exact, "ABC");

  // A span head passes its own size.
  char big[32];
  // The span covers 3 of the 32 bytes, so "12" and its NUL are all that may be written. The '#'
  // left in big[3] shows that nothing went past the span.
  std::memset(big, '#', sizeof big);
  EXPECT_EQ(FormatToString(std::span<char>(big, 3), "%d", 12345), 0);
  EXPECT_STREQ(big, "12");
  EXPECT_EQ(big[3], '#');

  // A head wider than its buffer is still bounded by the buffer.
  char narrow[4];
  // Width 40 asks for 38 blanks after "AB", but four bytes leave room for one blank and the NUL.
  FormatToString(narrow, "%s[w40]<%s", "AB");
  EXPECT_STREQ(narrow, "AB ");
}

TEST(RealRendering, TiesAndLimitsMatchCLibrary) {
  // Exact binary ties round to even; values around 2^53, tiny and subnormal
  // values and large precisions take every path of the fixed form.
  const double values[] = {0.5,    1.5,    2.5,     -2.5,    0.125, 0.375,  1e-300, 4.9e-324, -1e-7,
                           9007199254740991.0, 9007199254740993.0, 123456789.987654321, 0.1, 2.675, 1e15 + 0.3};
  // At precision 0 the ties 0.5, 1.5 and 2.5 give 0, 2 and 2; at precision 2, 0.125 gives 0.12 and
  // 0.375 gives 0.38. 2.675 only looks like a tie: its binary value lies slightly below, so it
  // gives 2.67. The literal ending in 993 is 2^53 + 1, which a double cannot hold, and is stored
  // as the even neighbour ending in 992.
  for (double x : values) {
    for (int p = 0; p <= 12; ++p) {
      char mine[400];
      char theirs[400];
      ASSERT_EQ(FormatToString(mine, "%f[p*]", p, x), 1);
      std::snprintf(theirs, sizeof theirs, "%.*f", p, x);
      EXPECT_STREQ(mine, theirs) << x << " p" << p;
    }
  }
}

// A precision above 200 is lowered to 200 without an error, so 0.5 gives "0." and 200 decimals,
// 202 characters.
TEST(RealRendering, PrecisionAbove200Is200) {
  char text[300];
  EXPECT_EQ(FormatToString(text, "%f[p250]", 0.5), 1);
  EXPECT_EQ(std::strlen(text), 202u);
  EXPECT_EQ(std::string(text, 4), "0.50");
  // The longest fixed text, just under the exponential limit, fits 255 characters.
  EXPECT_EQ(FormatToString(text, "%f[p200]", -1e40), 1);
  // A sign, 41 digits before the point, the point and 200 decimals: 1 + 41 + 1 + 200 = 243.
  EXPECT_EQ(std::strlen(text), 243u);
}

// The array holds no NUL, so the only place to append is its very end, where there is no room even
// for a terminator. The result is 0 and not FORMAT_ERROR, and memcmp is used because the contents
// are not a terminated string.
TEST(Bounds, AppendToFullBufferWritesNothing) {
  char full[4] = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(FormatToString(full, "%s[a]<%d", 5), 0);
  EXPECT_EQ(std::memcmp(full, "ABCD", 4), 0);
}

TEST(Bounds, SourceArrayShorterThanCount) {
  const int16_t two[2] = {1, 2};
  char text[32];
  // The third element is not there: the item stops at its data's end.
  EXPECT_EQ(FormatToString(text, "%3d[w2]", two), 1);
  // Two elements in width 2 give " 1 2". The shortened array still counts as one converted item.
  EXPECT_STREQ(text, " 1 2");
  // An unterminated character array ends at its size.
  const char name[3] = {'A', 'B', 'C'};
  EXPECT_EQ(FormatToString(text, "%s!", name), 1);
  EXPECT_STREQ(text, "ABC!");
}

// A used-up head ends the call quietly: the third directive stores nothing and is not counted.
// This differs from an argument that has no directive at all, which is a format error.
TEST(Bounds, HeadCountUsedUpTakesNothingMore) {
  int16_t v[2] = {0, 0};
  EXPECT_EQ(FormatToString(v, "%2d<%d%d%d", 1, 2, 3), 2);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
}

// What the templates take as an argument: a char* says nothing of the size
// behind it and does not compile, whether as a head, a source or a target;
// a char variable is a value as a source and one character as a target.
template <class T>
concept FormatSource = requires(T t, char (&buffer)[8]) { FormatToString(buffer, "%s", t); };
// A requires expression only asks whether the call compiles and never runs it. The letter in the
// format plays no part, since kinds are matched against directives at run time; that is why
// ScanTarget can accept double* with "%c".
template <class T>
concept FormatHead = requires(T t) { FormatToString(t, "%c", 'x'); };
template <class T>
concept ScanTarget = requires(T t) { ScanFromString("x", "%c", t); };
template <class T>
concept ScanHead = requires(T t, char (&buffer)[8]) { ScanFromString(t, "%s", buffer); };
static_assert(!FormatSource<char*> && !FormatHead<char*> && !ScanTarget<char*> && !ScanHead<char*>);
// The const forms are checked separately because they deduce to other types than a plain char* and
// could match a different overload.
static_assert(!FormatSource<char* const> && !ScanTarget<char* const&>);
static_assert(FormatSource<const char*> && ScanHead<const char*> && FormatSource<std::span<char>>);
// Pointers to numbers are accepted as targets, unlike char*, and a span of char is accepted
// because it brings its size along.
static_assert(ScanTarget<char&> && ScanTarget<int16_t*> && ScanTarget<double*> && ScanTarget<std::span<char>>);

// The same variable serves both directives: "%c" prints the character and "%d" its code, 81 for
// 'Q'. When scanning, each char takes exactly one character, and the unread " rest" does not lower
// the result.
TEST(Arguments, ACharVariableIsAValueAsASourceAndOneCharacterAsATarget) {
  char letter = 'Q';
  char text[16];
  EXPECT_EQ(FormatToString(text, "%c=%d", letter, letter), 2);
  EXPECT_STREQ(text, "Q=81");
  char first = '?', second = '?';
  EXPECT_EQ(ScanFromString("SE rest", "%c%c", first, second), 2);
  EXPECT_EQ(first, 'S');
  EXPECT_EQ(second, 'E');
  // A text buffer is passed with its size: the whole text goes in.
  char path[32] = "/data/A.RNG";
  // The item ends at the NUL inside the array and not at the span's 32 bytes, which would not fit
  // into text.
  EXPECT_EQ(FormatToString(text, "[%s]", std::span<const char>(path)), 1);
  EXPECT_STREQ(text, "[/data/A.RNG]");
}

// One row of the error table. The index is the offset in the format string at which the error is
// reported, counted from 0; for errors that concern a whole directive it is the offset of its
// percent sign.
struct ErrorCase {
  const char* what;
  std::function<int16_t(char (&)[64])> call;
  int32_t index;
  const char* after = "untouched";  // errors found while binding close the text written so far
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class FormatErrors : public ::testing::TestWithParam<ErrorCase> {};

// The marker text shows when an error was found. Syntax errors, wrong kinds and a wrong number of
// arguments are detected before the first byte is written and leave it intact; a bad radix or
// width shows up only when the item is bound, and by then the text has been closed as an empty
// string.
TEST_P(FormatErrors, ReportMinusOneAndTheOffset) {
  const ErrorCase& c = GetParam();
  char buffer[64];
  std::strcpy(buffer, "untouched");
  EXPECT_EQ(c.call(buffer), FORMAT_ERROR) << c.what;
  EXPECT_EQ(FormatErrorIndex(), c.index) << c.what;
  EXPECT_STREQ(buffer, c.after) << c.what;
}

using E = char (&)[64];

const ErrorCase ERROR_CASES[] = {
    {"separator inside literal", [](E b) { return FormatToString(b, "a<b"); }, 1},
    {"bare less-than in a message", [](E b) {
       // The literal takes offsets 0 to 21, "%f[p*]" 22 to 27 and a blank 28, so the bare
       // separator stands at 29.
       return FormatToString(b, "Partial value must be %f[p*] < X < %f[p*]", 1, 0.0, 1, 1.0);
     }, 29},
    {"scan separator in formatting", [](E b) { return FormatToString(b, "%d>%d", 1); }, 2},
    {"separator after a later directive", [](E b) { return FormatToString(b, "%d%d<", 1, 2); }, 4},
    {"unknown letter", [](E b) { return FormatToString(b, "%q", 1); }, 1},
    {"percent at end", [](E b) { return FormatToString(b, "abc%"); }, 3},
    {"count on s", [](E b) { return FormatToString(b, "%3s", "x"); }, 2},
    {"l in formatting", [](E b) { return FormatToString(b, "%l", "x"); }, 1},
    {"d in formatting", [](E b) { return FormatToString(b, "%d[d]"); }, 3},
    {"missing bracket", [](E b) { return FormatToString(b, "%d[w2", 1); }, 4},
    {"number at end", [](E b) { return FormatToString(b, "%3"); }, 1},
    {"number above 65536", [](E b) { return FormatToString(b, "%d[w65537]", 1); }, 4},
    {"modifier outside its column", [](E b) { return FormatToString(b, "%s[p2]", "x"); }, 3},
    {"unknown modifier", [](E b) { return FormatToString(b, "%d[k]", 1); }, 3},
    {"b outside 1..4", [](E b) { return FormatToString(b, "%d[b5]", 1); }, 3},
    {"real b other than 4 and 8", [](E b) { return FormatToString(b, "%f[b2]", 1.0); }, 3},
    {"b after o", [](E b) { return FormatToString(b, "%d[o10b2]", 1); }, 6},
    {"second o", [](E b) { return FormatToString(b, "%d[o10o10]", 1); }, 6},
    {"o digit too large", [](E b) { return FormatToString(b, "%d[o12]", 1); }, 5},
    {"z without count", [](E b) { return FormatToString(b, "%d[z]", 1); }, 0},
    {"a on a source", [](E b) { return FormatToString(b, "%s[a]", "x"); }, 0},
    {"literal with integer head", [](E b) { return FormatToString(b, "%d<x%d", 1); }, 3},
    {"radix not allowed", [](E b) { return FormatToString(b, "%d[r7]", 1); }, 0, ""},
    {"width 256 on numeric source", [](E b) { return FormatToString(b, "%d[w256]", 1); }, 0, ""},
    {"width 256 by star", [](E b) { return FormatToString(b, "%d[w*]", 256, 1); }, 0, ""},
    {"c modifier on s", [](E b) { return FormatToString(b, "%s[c]", "x"); }, 3},
    {"wrong kind: integer for real", [](E b) { return FormatToString(b, "%f", 1); }, 0},
    {"wrong kind: real for integer", [](E b) { return FormatToString(b, "%d", 1.0); }, 0},
    {"wrong kind: integer for text", [](E b) { return FormatToString(b, "%s", 1); }, 0},
    {"wrong kind: real for star", [](E b) { return FormatToString(b, "%f[p*]", 1.0, 1.0); }, 0},
    {"element size mismatch", [](E b) {
       // A single int is cut to 16 bits, but an array is read in place, so its 4-byte elements
       // must match the size the directive asks for. Without b4 that is 2 bytes.
       const int32_t v[2] = {1, 2};
       return FormatToString(b, "%2d", v);
     }, 0},
    {"missing argument", [](E b) { return FormatToString(b, "%d,%d", 1); }, 3},
    {"extra argument", [](E b) { return FormatToString(b, "%d", 1, 2); }, 2},
    {"read-only head", [](E b) {
       // A string literal as the head compiles and is refused at run time.
       int16_t r = FormatToString("const", "%d", 1);
       std::strcpy(b, "untouched");
       return r;
     }, 0},
    {"31 arguments", [](E b) {
       // The call passes 30 values. Each directive is two characters long, so offset 58 is where
       // the thirtieth begins; the 29 before it are within the limit.
       return FormatToString(b, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d", 1, 2, 3, 4, 5, 6, 7,
                             8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                             30);
     }, 58},
};

INSTANTIATE_TEST_SUITE_P(Formatting, FormatErrors, ::testing::ValuesIn(ERROR_CASES), qmtest::ByWhat());

// The 29 values here are the most a call accepts, one fewer than in the last row of the table.
// Plain tests may share the name FormatErrors with the fixture because the table's tests are
// registered under the prefix "Formatting/".
TEST(FormatErrors, ThirtyArgumentsAreAllowed) {
  char text[128];
  EXPECT_EQ(FormatToString(text, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d", 1, 2, 3, 4, 5, 6, 7,
                           8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
            29);
  EXPECT_STREQ(text, "12345678901234567890123456789");
}

// The star takes 7 as the radix for the value 2, and 7 is not an allowed radix. "AB" and the first
// item are already written by then, so they stay and are terminated. The index 4 is the offset of
// the second directive.
TEST(FormatErrors, BindingErrorKeepsEarlierTextClosed) {
  char text[32];
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(FormatToString(text, "AB%d%d[r*]", 1, 7, 2), FORMAT_ERROR);
  EXPECT_EQ(FormatErrorIndex(), 4);
  EXPECT_STREQ(text, "AB1");
  // The next good call clears the index.
  EXPECT_EQ(FormatToString(text, "%d", 1), 1);
  EXPECT_EQ(FormatErrorIndex(), -1);
}

}  // namespace
