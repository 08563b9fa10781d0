// Scanning from memory: the system's reply and file-line formats, targets,
// literal matching, number parsing, bounds and scan format errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <functional>
#include <string>

#include "fmt/format_engine.h"
#include "tests/support/case_name.h"

namespace {

// Each case scans and then describes what its targets hold, so a failure
// shows the input and every target at once.
struct ScanCase {
  const char* what;
  // Declares its own targets, scans into them and describes them in the string it is given, since
  // they are gone once it returns; gives back the scan's own result.
  std::function<int16_t(std::string&)> call;
  // Conversions completed: a dropped field counts, and an array counts once however many elements
  // it receives.
  int16_t result;
  const char* targets;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.what; }

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, FillsTargets) {
  const ScanCase& c = GetParam();
  std::string seen;
  EXPECT_EQ(c.call(seen), c.result) << c.what;
  EXPECT_EQ(seen, c.targets) << c.what;
}

// The brackets make trailing blanks visible. The text must end with a NUL, so cases that scan with
// z provide one in the target beforehand.
std::string Show(const char* text) { return "[" + std::string(text) + "]"; }
// Fifteen significant digits hide the rounding of a double, giving 0.3 for the nearest double, but
// show that of a float. A negative zero comes out as -0.
std::string Show(double v) {
  char t[64];
  std::snprintf(t, sizeof t, "%.15g", v);
  return t;
}
// Callers write long{n} for an int16_t: passed as it is, it would convert equally well to double
// and long, and the call would be ambiguous.
std::string Show(long v) { return std::to_string(v); }

using S = std::string&;

const ScanCase SCAN_CASES[] = {
    {"number typed with trailing text", [](S out) {
       int16_t n = -1;
       int16_t r = ScanFromString("  42abc", "%s>%d", &n);
       out = Show(long{n});
       return r;
     }, 1, "42"},
    {"no digit leaves the target", [](S out) {
       int16_t n = -1;
       int16_t r = ScanFromString("abc", "%s>%d", &n);
       out = Show(long{n});
       return r;
     }, 0, "-1"},
    {"blank of the format takes one blank", [](S out) {
       int16_t a = 0, b = 0;
       // The format's blank takes one of the three blanks, and the second %d skips the other two.
       int16_t r = ScanFromString("1   2", "%s>%d %d", &a, &b);
       out = Show(long{a}) + " " + Show(long{b});
       return r;
     }, 2, "1 2"},
    {"literal mismatch stops", [](S out) {
       int16_t a = 0, b = -1;
       // A and 1 are taken, then B meets C: the scan ends with one conversion and b keeps its -1.
       int16_t r = ScanFromString("A1C2", "A%dB%d", &a, &b);
       out = Show(long{a}) + " " + Show(long{b});
       return r;
     }, 1, "1 -1"},
    {"string target with width is padded", [](S out) {
       char t[8];
       int16_t r = ScanFromString("ab cd", "%s>%s[w5]", t);
       out = Show(t);
       return r;
     }, 1, "[ab   ]"},
    {"y keeps leading blanks", [](S out) {
       char t[8];
       int16_t r = ScanFromString("  ab cd", "%s[t0]>%s[y]", t);
       out = Show(t);
       return r;
     }, 1, "[  ab]"},
    {"six characters, blanks included, no NUL", [](S out) {
       // Six # and a NUL: z writes no NUL, so this one ends the text that Show reads.
       char t[7] = "######";
       int16_t r = ScanFromString("A B  CDE", "%6c[z]", t);
       out = Show(t);
       return r;
     }, 1, "[A B  C]"},
    {"characters end at the source's terminator", [](S out) {
       char t[7] = "######";
       // The CR ends the source after two characters, and the four # behind them show that nothing
       // is padded.
       int16_t r = ScanFromString("AB\rCD", "%s[t0t13]>%6c[z]", t);
       out = Show(t);
       return r;
     }, 1, "[AB####]"},
    {"dropped fields and a consumed end", [](S out) {
       double v = 0;
       // Two bytes for a and its comma, two for b and its comma, and five for 12.5 with the
       // semicolon that x takes: 9. The dropped fields count, which makes the result 3.
       int16_t r = ScanFromString("a,b,12.5;", "%s[t0t10]>%s[t44d],%s[t44d],%30f[x]", &v);
       out = Show(v) + " bytes " + Show(long{FormatByteCount()});
       return r;
     }, 3, "12.5 bytes 9"},
    {"real at the end of the source", [](S out) {
       double v = 0;
       int16_t r = ScanFromString("1.5", "%f", &v);
       out = Show(v);
       return r;
     }, 1, "1.5"},
    {"real with exponent and sign", [](S out) {
       double a = 0, b = 0, c = 0;
       int16_t r = ScanFromString("+1.25E+2 -.5 3d-1", "%f%f%f", &a, &b, &c);
       out = Show(a) + " " + Show(b) + " " + Show(c);
       return r;
     }, 3, "125 -0.5 0.3"},
    {"incomplete exponent is not converted", [](S out) {
       double a = 7, b = 0;
       // A failed real does not end the scan here: a keeps its 7, the comma still matches and 2 is
       // stored, one conversion in all.
       int16_t r = ScanFromString("1.5e,2", "%f,%f", &a, &b);
       out = Show(a) + " " + Show(b);
       return r;
     }, 1, "7 2"},
    {"a real nearer 0 than any double is 0, with its sign", [](S out) {
       double a = 7, b = 7;
       float c = 7;
       // 1e-50 is within a double's range but below the smallest float, so it becomes 0 because of
       // the b4 target. All three count as converted.
       int16_t r = ScanFromString("1e-400 -25e-999 1e-50", "%f%f%f[b4]", &a, &b, &c);
       out = Show(a) + " " + Show(b) + " " + Show(double{c});
       return r;
     }, 3, "0 -0 0"},
    {"in an array it takes its own place", [](S out) {
       double v[3] = {7, 7, 7};
       // The first real becomes 0 and still uses v[0], so 2 and 3 are not shifted down; x takes
       // the commas between them.
       int16_t r = ScanFromString("1e-330,2,3", "%3f[x]", v);
       out = Show(v[0]) + " " + Show(v[1]) + " " + Show(v[2]);
       return r;
     }, 1, "0 2 3"},
    {"a real too large for a double is not converted", [](S out) {
       double a = 7, b = 7;
       // Too large differs from too small: the target keeps its 7 and the conversion is not
       // counted, but the text is passed over and 2 is read.
       int16_t r = ScanFromString("1e400,2", "%f,%f", &a, &b);
       out = Show(a) + " " + Show(b);
       return r;
     }, 1, "7 2"},
    {"real without digits", [](S out) {
       double a = 7;
       int16_t r = ScanFromString("-.e5", "%f", &a);
       out = Show(a);
       return r;
     }, 0, "7"},
    {"single precision target", [](S out) {
       float a = 0;
       int16_t r = ScanFromString("0.1", "%f[b4]", &a);
       out = Show(double{a});
       return r;
     }, 1, "0.100000001490116"},
    {"integer width counts the sign", [](S out) {
       int16_t a = 0, b = 0;
       // Three characters are -12, sign included, so the second %d goes on with 345.
       int16_t r = ScanFromString("-12345", "%d[w3]%d", &a, &b);
       out = Show(long{a}) + " " + Show(long{b});
       return r;
     }, 2, "-12 345"},
    {"hexadecimal and octal", [](S out) {
       int16_t a = 0, b = 0;
       int16_t r = ScanFromString("fF 17", "%x%o", &a, &b);
       out = Show(long{a}) + " " + Show(long{b});
       return r;
     }, 2, "255 15"},
    {"32-bit integer", [](S out) {
       int32_t a = 0;
       int16_t r = ScanFromString("-2000000000", "%d[b4]", &a);
       out = Show(long{a});
       return r;
     }, 1, "-2000000000"},
    {"five integers, each end consumed", [](S out) {
       int16_t v[5] = {};
       char rest[8];
       // x takes the semicolon after each number, the fifth too, so %s starts at X. The array is
       // one conversion and rest the second.
       int16_t r = ScanFromString("1;02;3;4;005;X", "%s[t0]>%5d[x]%s", v, rest);
       out = Show(long{v[0]}) + Show(long{v[1]}) + Show(long{v[4]}) + Show(rest);
       return r;
     }, 2, "125[X]"},
    {"line with comma fields", [](S out) {
       char a[16], b[16];
       // The c lets a field run up to the comma, blank included. The byte count is 5 + 1 + 2 = 8
       // and leaves out the line's end.
       int16_t r = ScanFromString("ab cd,ef\r\nnext", "%l[c]>%s,%s", a, b);
       out = Show(a) + Show(b) + " bytes " + Show(long{FormatByteCount()});
       return r;
     }, 2, "[ab cd][ef] bytes 8"},
    {"star width", [](S out) {
       char t[8];
       int16_t r = ScanFromString("ABCDEF", "%s[w*]", 3, t);
       out = Show(t);
       return r;
     }, 1, "[ABC]"},
    {"field longer than the target is cut and the rest dropped", [](S out) {
       char a[4], b[4];
       // ABC and a NUL fill a; DEFG is passed over up to the comma, so b is not given the
       // remainder.
       int16_t r = ScanFromString("ABCDEFG,XY", "%s[t44],%s", a, b);
       out = Show(a) + Show(b);
       return r;
     }, 2, "[ABC][XY]"},
    {"one-character target", [](S out) {
       char c = '?';
       // %c does not skip blanks, unlike %d, and its target is the variable itself, not an
       // address.
       int16_t r = ScanFromString("  Q", "%c", c);
       out = std::string(1, c);
       return r;
     }, 1, " "},
    {"span target", [](S out) {
       char big[16];
       int16_t r = ScanFromString("ABCDEFG", "%s", std::span<char>(big, 3));
       out = Show(big);
       return r;
     }, 1, "[AB]"},
    {"targets after a stop keep their contents", [](S out) {
       int16_t a = 0, b = 9;
       int16_t r = ScanFromString("5", "%d,%d", &a, &b);
       out = Show(long{a}) + " " + Show(long{b});
       return r;
     }, 1, "5 9"},
    {"integer array target", [](S out) {
       int16_t v[4] = {0, 0, 0, 0};
       int16_t r = ScanFromString("1 2 3", "%4d", v);
       out = Show(long{v[0]}) + Show(long{v[1]}) + Show(long{v[2]}) + Show(long{v[3]});
       return r;
     }, 1, "1230"},
    {"full target leaves the element uncounted", [](S out) {
       int16_t one = 0;
       int16_t r = ScanFromString("1 2", "%2d", &one);
       out = Show(long{one});
       return r;
     }, 1, "1"},
    {"byte order most significant first", [](S out) {
       const unsigned char bytes[4] = {1, 2, 3, 4};
       int32_t v = 0;
       // With bytes[0] as the highest byte the value is 1*16777216 + 2*65536 + 3*256 + 4 =
       // 16909060.
       int16_t r = ScanFromString(bytes, "%d[b4o3210]>%d[b4]", &v);
       out = Show(long{v});
       return r;
     }, 1, "16909060"},
    {"binary memory head", [](S out) {
       const int16_t words[3] = {7, -2, 300};
       int16_t a = 0, b = 0, c = 0;
       int16_t r = ScanFromString(words, "%3d>%d%d%d", &a, &b, &c);
       out = Show(long{a}) + " " + Show(long{b}) + " " + Show(long{c});
       return r;
     }, 3, "7 -2 300"},
    {"numbers rendered into string targets with a width are padded", [](S out) {
       const int16_t word = 42;
       const double real = 2.5;
       // b starts full of # so that the bytes after 2.5 tell how q fills: b[5] and b[6] must
       // become 0, where plain w5 puts blanks in a.
       char a[8], b[8] = "#######";
       int16_t r = ScanFromString(&word, "%d>%s[w5]", a);
       r = static_cast<int16_t>(r + ScanFromString(&real, "%f>%s[w6q]", b));
       out = Show(a) + Show(b) + " " + Show(long{b[5]}) + Show(long{b[6]});
       return r;
     }, 2, "[42   ][2.5] 00"},
};

INSTANTIATE_TEST_SUITE_P(Scanning, ScanTable, ::testing::ValuesIn(SCAN_CASES), qmtest::ByWhat());

// The reply and line formats of the program, each on a line as the recorder
// or a file gives it.
const ScanCase SYSTEM_CASES[] = {
    {"scaling reply", [](S out) {
       // tag is zeroed because z leaves its six characters without a NUL.
       char unit1[8], unit2[8], tag[7] = {};
       double a = 0, b = 0, c = 0, d = 0;
       int16_t n = 0;
       int16_t r = ScanFromString("SR05,SCALE,VOLT,DEGC,-1.50,1.50,0.0,100.0,1,TAG-05\r\n",
                                  "%s[t0t13]>SR%d[d],SCALE,%s[t44],%s[t44],%f,%f,%f,%f,%d,%6c[z]", unit1, unit2,
                                  &a, &b, &c, &d, &n, tag);
       out = Show(unit1) + Show(unit2) + Show(a) + " " + Show(b) + " " + Show(c) + " " + Show(d) + " " +
             Show(long{n}) + Show(tag);
       return r;
     }, 9, "[VOLT][DEGC]-1.5 1.5 0 100 1[TAG-05]"},
    {"range reply", [](S out) {
       char input[8], range[8];
       double l = 0, h = 0;
       int16_t r = ScanFromString("SR12,VOLT,20MV,-20.00,20.00\r", "%s[t0t13]>SR%d[d],%s[t44],%s[t44],%f,%f", input,
                                  range, &l, &h);
       out = Show(input) + Show(range) + Show(l) + " " + Show(h);
       return r;
     }, 5, "[VOLT][20MV]-20 20"},
    {"channel number only", [](S out) {
       int16_t ch = 0;
       int16_t r = ScanFromString("SR07,SKIP\r", "%s[t0t13]>SR%d", &ch);
       out = Show(long{ch});
       return r;
     }, 1, "7"},
    {"alarm reply", [](S out) {
       char kind[4], relayText[4];
       double v = 0;
       char relay = 0;
       int16_t num = 0;
       int16_t r = ScanFromString("SA03,2,ON,H,12.5,R,I4\r", "%s[t0t13]>SA%d[d],%d[d],ON,%s[t44],%f,%s[t44],%c%d",
                                  kind, &v, relayText, relay, &num);
       out = Show(kind) + Show(v) + Show(relayText) + std::string(1, relay) + Show(long{num});
       return r;
     }, 7, "[H]12.5[R]I4"},
    {"title reply", [](S out) {
       // Room for 32 characters and the zero after them. The title has 33, so its final S is left
       // in the line.
       char title[33] = {};
       int16_t r = ScanFromString("SGTITLE,PLANT 4 BOILER HOUSE TEMPERATURES\r", "%s[t0t13]>SGTITLE,%32c[z]", title);
       out = Show(title);
       return r;
     }, 1, "[PLANT 4 BOILER HOUSE TEMPERATURE]"},
    {"three numbers", [](S out) {
       int16_t a = 0, b = 0, c = 0;
       int16_t r = ScanFromString("SZ04,10,90\r", "%s[t0t13]>SZ%d,%d,%d", &a, &b, &c);
       out = Show(long{a}) + " " + Show(long{b}) + " " + Show(long{c});
       return r;
     }, 3, "4 10 90"},
    {"four comma texts", [](S out) {
       char a[8], b[8], c[8], d[8];
       int16_t r = ScanFromString("SIA,B,CC,DDD\r", "%s[t0t13]>SI%s[t44],%s[t44],%s[t44],%s[t44]", a, b, c, d);
       out = Show(a) + Show(b) + Show(c) + Show(d);
       return r;
     }, 4, "[A][B][CC][DDD]"},
    {"dropped texts then two", [](S out) {
       char e[8], f[16];
       // Four dropped texts and two stored give 6. The last field ends only at the source's end,
       // so its blanks stay in.
       int16_t r = ScanFromString("SI1,2,3,4,OFF,END OF LIST\r",
                                  "%s[t0t13]>SI%s[t44d],%s[t44d],%s[t44d],%s[t44d],%s[t44],%s[t0]", e, f);
       out = Show(e) + Show(f);
       return r;
     }, 6, "[OFF][END OF LIST]"},
    {"user table point", [](S out) {
       int16_t a = 0, b = 0;
       double x = 0, y = 0;
       int16_t r = ScanFromString("DT01,05,-12.5,3.25\r", "%s[t0t13]>DT%d,%d,%f,%f", &a, &b, &x, &y);
       out = Show(long{a}) + " " + Show(long{b}) + " " + Show(x) + " " + Show(y);
       return r;
     }, 4, "1 5 -12.5 3.25"},
    {"measurement line", [](S out) {
       char m[6][2];
       double v = 0;
       // N and its blank are dropped by width, the six pairs are taken by count, and the two
       // blanks before the comma are dropped up to it; the dropped pieces count too, 1 + 6 + 1 + 1
       // = 9.
       int16_t r = ScanFromString("N 01ALAHLLHHDD  ,+0012.345E+00\r",
                                  "%s[w2dt0]%2c%2c%2c%2c%2c%2c%s[dt44],%f", m[0], m[1], m[2], m[3], m[4], m[5], &v);
       out = std::string(&m[0][0], 12) + " " + Show(v);
       return r;
     }, 9, "01ALAHLLHHDD 12.345"},
    {"measurement kind", [](S out) {
       char k = 0, e = 0;
       int16_t r = ScanFromString("SE", "%s[t0]>%c%c", k, e);
       out = std::string{k, e};
       return r;
     }, 2, "SE"},
    {"card directory line", [](S out) {
       char name[11], text1[16], text2[16];
       int16_t n1 = 0, n2 = 0;
       // The %c[d] drops the D before the text. The blanks after DATA01 do not stop the comma from
       // matching.
       int16_t r = ScanFromString("DATA01   ,D SAMPLE,  120,    3,COMMENT", "%s[t0]>%s,%c[d]%s[t44],%d,%d,%s", name,
                                  text1, &n1, &n2, text2);
       out = Show(name) + Show(text1) + Show(long{n1}) + " " + Show(long{n2}) + Show(text2);
       return r;
     }, 6, "[DATA01][SAMPLE]120 3[COMMENT]"},
    {"card file header", [](S out) {
       int16_t a = 0, b = 0;
       char s[8];
       // 001 ends at the hyphen and the format's own hyphen takes it, so 120 is read as positive.
       int16_t r = ScanFromString("001-120,5,XX,LAST", "%s[t0]>%d[d]-%d,%d,%s[dt44],%s", &a, &b, s);
       out = Show(long{a}) + " " + Show(long{b}) + Show(s);
       return r;
     }, 5, "120 5[LAST]"},
    {"card value line", [](S out) {
       char k = 0, e = 0, mark[6];
       int16_t n = 0;
       double v = 0;
       int16_t r = ScanFromString("NA DD12 7,-3.5", "%s[t0]>%c%c%6c%d,%f", k, e, mark, &n, &v);
       out = std::string{k, e} + std::string(mark, 6) + Show(long{n}) + " " + Show(v);
       return r;
     }, 5, "NA DD12 7 -3.5"},
    {"constants file line", [](S out) {
       double v = 0;
       int16_t r = ScanFromString("\"12/22\",\"15:04:01\",  -1.25\r\n", "%s[t0t10]>%s[t44d],%s[t44d],%30f[x]", &v);
       out = Show(v);
       return r;
     }, 3, "-1.25"},
    {"operator's number", [](S out) {
       double v = 0;
       int16_t r = ScanFromString(" 2.9 ", "%s>%f", &v);
       out = Show(v);
       return r;
     }, 1, "2.9"},
};

INSTANTIATE_TEST_SUITE_P(SystemFormats, ScanTable, ::testing::ValuesIn(SYSTEM_CASES), qmtest::ByWhat());

struct ScanErrorCase {
  const char* what;
  std::function<int16_t()> call;
  // Zero-based place in the format where the fault lies: the % of a conversion, or the character
  // itself, as 2 for the < in %s<%d and 3 for the z in %s[z].
  int32_t index;
};

void PrintTo(const ScanErrorCase& c, std::ostream* os) { *os << c.what; }

class ScanErrors : public ::testing::TestWithParam<ScanErrorCase> {};

TEST_P(ScanErrors, ReportMinusOne) {
  const ScanErrorCase& c = GetParam();
  // Makes the call; the index read after it belongs to the engine's latest call, so the two lines
  // cannot change places.
  EXPECT_EQ(c.call(), FORMAT_ERROR) << c.what;
  EXPECT_EQ(FormatErrorIndex(), c.index) << c.what;
}

// Shared by the table's lambdas, which capture nothing. Their sizes and types matter, not their
// values: a plain %d wants two bytes, so target32 is refused.
int16_t target16 = 0;
int32_t target32 = 0;
double targetReal = 0;

const ScanErrorCase SCAN_ERRORS[] = {
    {"less-than in a scan", [] { return ScanFromString("1", "%s<%d", &target16); }, 2},
    {"literal with a binary source", [] { return ScanFromString("12", "%d>x%d", &target16); }, 3},
    {"l target", [] { return ScanFromString("1", "%s>%l", "x"); }, 3},
    {"a on the source", [] { return ScanFromString("1", "%s[a]>%d", &target16); }, 0},
    {"width 256 on a numeric source", [] { return ScanFromString("12", "%d[w256]>%d", &target16); }, 0},
    {"head that takes no data", [] { return ScanFromString("1", "%s[d]>%d", &target16); }, 0},
    {"w on l", [] { return ScanFromString("1", "%l[w3]>%d", &target16); }, 3},
    {"z on a string", [] { return ScanFromString("1", "%s[z]", &target16); }, 3},
    {"target of the wrong size", [] { return ScanFromString("1", "%d", &target32); }, 0},
    {"integer target for a real", [] { return ScanFromString("1", "%f", &target16); }, 0},
    {"real target for an integer", [] { return ScanFromString("1", "%d", &targetReal); }, 0},
    {"value instead of an address", [] { return ScanFromString("1", "%d", 5); }, 0},
    {"read-only target", [] { return ScanFromString("1", "%s", "literal"); }, 0},
    {"null target", [] { return ScanFromString("1", "%d", static_cast<int16_t*>(nullptr)); }, 0},
    {"missing target", [] { return ScanFromString("1 2", "%d%d", &target16); }, 2},
};

INSTANTIATE_TEST_SUITE_P(Scanning, ScanErrors, ::testing::ValuesIn(SCAN_ERRORS), qmtest::ByWhat());

TEST(ScanErrors, NothingIsStoredOnAFormatError) {
  int16_t a = 5;
  // The first %d is valid and its number is there, yet q makes the whole call fail before anything
  // is stored.
  EXPECT_EQ(ScanFromString("1 2", "%d%q", &a), FORMAT_ERROR);
  EXPECT_EQ(a, 5);
}

// Formatting then scanning the same values gives them back.
TEST(RoundTrip, SettingsLineFormattedThenScanned) {
  char line[64];
  ASSERT_EQ(FormatToString(line, "SR%d[w2p0],%s,%s,%f,%f\r\n", 3, "VOLT", "2V", -1.25, 2.5), 5);
  char input[8], range[8];
  double lo = 0, hi = 0;
  ASSERT_EQ(ScanFromString(line, "%s[t0t13]>SR%d[d],%s[t44],%s[t44],%f,%f", input, range, &lo, &hi), 5);
  EXPECT_STREQ(input, "VOLT");
  EXPECT_STREQ(range, "2V");
  EXPECT_EQ(lo, -1.25);
  EXPECT_EQ(hi, 2.5);
}

// Real parsing against the C library on random decimal texts: short ones
// (converted exactly by the engine itself) and long ones alike.
TEST(RealParsing, MatchesCLibrary) {
  // A fixed seed repeats the same texts on each run with the same library, so a failure can be
  // found again.
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> digitCount(1, 22), digitValue(0, 9), exponent(-30, 30), coin(0, 3);
  for (int k = 0; k < 20000; ++k) {
    std::string text = coin(random) == 0 ? "-" : "";
    // 1 to 22 modulo 12 gives 0 to 11 digits; 0 comes only from 12, one time in 22.
    const int whole = digitCount(random) % 12;
    for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + digitValue(random));
    // Without whole digits the point and at least one decimal are forced, so the text has a digit
    // in it; up to 11 + 22 = 33 digits can come together, far more than a double holds.
    if (whole == 0 || coin(random) != 0) {
      text += '.';
      const int fraction = digitCount(random);
      for (int d = 0; d < fraction; ++d) text += static_cast<char>('0' + digitValue(random));
    }
    // With 11 whole digits and e30 the value stays under 1e41, so nothing overflows and each text
    // must convert.
    if (coin(random) == 0) text += "e" + std::to_string(exponent(random));
    double mine = 0;
    ASSERT_EQ(ScanFromString(text, "%f", &mine), 1) << text;
    EXPECT_EQ(mine, std::strtod(text.c_str(), nullptr)) << text;
  }
}

TEST(RoundTrip, RealsWithFullPrecision) {
  // Ends with the smallest normal magnitude and the largest finite double, where a rounding slip
  // would lose precision or overflow.
  const double values[] = {0.1, -123.456789, 1e-3, 6.02214076e23, -2.2250738585072014e-308, 1.7976931348623157e308};
  for (double v : values) {
    char text[300];
    // Exponent form with 16 decimals has 17 significant digits, enough to tell each double from
    // its neighbours; with fewer the last comparison could fail.
    ASSERT_EQ(FormatToString(text, "%f[ep16]", v), 1);
    double back = 0;
    ASSERT_EQ(ScanFromString(text, "%f", &back), 1) << text;
    EXPECT_EQ(back, v) << text;
  }
}

}  // namespace
