// The pairs of every setting line: the lines the encoder writes (to the
// recorder or a setting file) and the text forms of constants, the lines
// the parser takes apart (from a listing or a setting file), the setting
// file's reading and writing, the constants writer's lines; and a whole
// settings send of a 30-channel recorder with computation channels in the
// encoder's order, each line followed by its status reply.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "bench/fmt_pairs.h"
#include "fmt/format_engine.h"

namespace qmbench {
namespace {

using std::string_view_literals::operator""sv;

// The value tables from here to WIDE_CONSTANTS have four entries each and are indexed by k without
// a check, so k has to stay within 0 to 3; SendSteps masks its counters or passes small numbers. A
// line takes its fields from several tables at the same index: k = 1 makes
// "SR12,RTD,Pt100:1,-1000,3000".
const int CH[] = {1, 12, 27, 30};
// Computation channels are numbered from 31, after the 30 measuring channels, so the SO lines have
// a table of their own instead of using CH.
const int COMPUTATION_CH[] = {31, 32, 45, 60};
const int LEVEL[] = {1, 2, 3, 4};
const int16_t INDEX[] = {1, 2, 3, 5};
const char* const ON_OFF[] = {"ON", "OFF", "OFF", "ON"};
const char* const TYPES[] = {"TC", "RTD", "VOLT", "ACV"};
const char* const RANGES[] = {"TYPE-J", "Pt100:1", "2V", "25Vrms"};
// LEFT, RIGHT and SETPOINTS are 32-bit and go with %d[b4] in the engine's formats, while libc
// takes them with a plain %d. A new line that uses them needs the same [b4] on the engine's side.
const int32_t LEFT[] = {0, -1000, -20000, 0};
const int32_t RIGHT[] = {4000, 3000, 20000, 2500};
const char* const ALARM_TYPES[] = {"H", "L", "RH", "dL"};
const int32_t SETPOINTS[] = {3000, 500, 1500, -20};
// Printed together with RELAYS as a letter and a two-digit number: index 0 gives "I01" and index 3
// gives "I12".
const char RELAY_LETTERS[] = {'I', 'E', 'S', 'I'};
const int RELAYS[] = {1, 7, 3, 12};
const char* const TEXTS[] = {"QM RECORDER EMULATOR", "PANEL MESSAGE", "MESSAGE 1", "A"};
const char* const TAGS[] = {"TAG01", "TAG12", "BOILER", "T"};
const char* const UNITS[] = {"kPa", "C", "mV", "degC"};
const char* const EQUATIONS[] = {"01+02", "K02*05", "(01-02)/K03", "31"};
const char* const CONSTANTS[] = {"1.0000", "2.5000", "-12.500", "1.5E+05"};
// Sixteenths at the finest, so each value is exact in binary and needs no more than four decimals.
// The ConstantP0 to ConstantP4 pairs scale them by 10000 down to 1 to suit their precision, and
// nothing is left to round: 0.4375 becomes "4375", "437.5", "43.75", "4.375" and "0.4375".
const double CONSTANT_VALUES[] = {1.0, 2.5, 0.4375, -3.0625};
// Printed without a precision, so trailing zeros of the mantissa go but one digit after the point
// stays: 150000 becomes "1.5e+05" and 3e7 becomes "3.0e+07", both filled up with blanks to ten
// characters.
const double BIG_CONSTANTS[] = {150000.0, 2.5e10, 1.25e6, 3e7};
const double SMALL_CONSTANTS[] = {0.5, 0.0625, 0.00012, 0.875};
// Most of these have more digits than the precision of 3 keeps, so the pairs have to round:
// 123456.75 becomes "1.235e+05". With a precision given, zeros stay, and 250000.125 becomes
// "2.500e+05".
const double WIDE_CONSTANTS[] = {123456.75, 9876543.21, 1.23456789e12, 250000.125};

// ---------------------------------------------------------------- parser lines

const std::string_view SB_LINES[] = {"SB01,OFF"sv, "SB12,ON"sv, "SB27,OFF"sv, "SB30,ON"sv};
// Only the letters and the channel number are scanned from the SB, WC and SV lines; both formats
// end before the comma, so ON or OFF has no part in the result. "WC12,OFF" gives 12.
const std::string_view WC_LINES[] = {"WC01,ON"sv, "WC12,OFF"sv, "WC27,OFF"sv, "WC30,ON"sv};
const std::string_view SV_LINES[] = {"SV01,OFF"sv, "SV12,ON"sv, "SV27,OFF"sv, "SV30,OFF"sv};
const std::string_view SC_LINES[] = {"SC20"sv, "SC120"sv, "SC600"sv, "SC3"sv};
const std::string_view SE_LINES[] = {"SE120,00:10"sv, "SE20,01:00"sv, "SE600,00:05"sv, "SE3,12:30"sv};
// The last number is missing in two of the lines. For "SF01,ON,OFF" libc stops at the missing
// comma after three conversions and leaves r.h[1] as it was; "SF02,ON,ON,5" fills all four fields.
const std::string_view SF_LINES[] = {"SF01,ON,OFF"sv, "SF02,ON,ON,5"sv, "SF27,OFF,ON,12"sv, "SF60,ON,OFF"sv};
const std::string_view TITLE_LINES[] = {"SGTITLE,QM RECORDER EMULATOR"sv, "SGTITLE,BOILER HOUSE 3"sv,
                                        "SGTITLE,A"sv, "SGTITLE,THIRTY-TWO CHARACTERS OF TITLE"sv};
// The name before the comma is skipped whatever its length, so one format reads the SGPANEL,
// SGCONT and SGALM lines. The text may contain blanks, which is why libc takes it with a %[ set:
// %s would end "PUMP 2 OFF" after "PUMP".
const std::string_view MESSAGE_LINES[] = {"SGPANEL,PANEL MESSAGE"sv, "SGCONT-1,MESSAGE 1"sv, "SGALM-5,ALARM 5"sv,
                                          "SGCONT-3,PUMP 2 OFF"sv};
const std::string_view HEADER_LINES[] = {"SH1,HEADER 1"sv, "SH2,BOILER HOUSE TEMPERATURES, LINE 2"sv,
                                         "SH5,HEADER 5"sv, "SH3,X"sv};
const std::string_view SK_LINES[] = {"SK01,1.0000"sv, "SK02,2.5000"sv, "SK17,-12.500"sv, "SK30,1.5E+05"sv};
const std::string_view UL_LINES[] = {"UL1,ON,EXT,2V,1,kPa"sv, "UL2,OFF"sv, "UL3,ON,2V,INT,3,mV"sv,
                                     "UL1,ON,EXT,6V,0,degC"sv};
// UL, SO, SP and SA lines are scanned in two ways: for their leading numbers only, and in full.
// The full formats contain a literal "ON", at which an OFF line would end the scan, so these
// tables hold ON lines alone. The first line here gives "EXT", "2V", 1 and "kPa".
const std::string_view UL_ON_LINES[] = {"UL1,ON,EXT,2V,1,kPa"sv, "UL3,ON,2V,INT,3,mV"sv, "UL1,ON,EXT,6V,0,degC"sv,
                                        "UL2,ON,INT,20V,2,V"sv};
const std::string_view SO_LINES[] = {"SO31,ON,01+02,0,8000,1,C"sv, "SO32,ON,K02*05,-50000,50000,4,V"sv,
                                     "SO33,OFF"sv, "SO60,ON,(01-02)/K03,-100,100,0,kPa"sv};
const std::string_view SO_ON_LINES[] = {"SO31,ON,01+02,0,8000,1,C"sv, "SO32,ON,K02*05,-50000,50000,4,V"sv,
                                        "SO60,ON,(01-02)/K03,-100,100,0,kPa"sv, "SO45,ON,31,0,1,0,mV"sv};
const std::string_view SP_LINES[] = {"SP01,OFF"sv, "SP06,ON,50,10000"sv, "SP27,OFF"sv, "SP30,ON,3,-250"sv};
const std::string_view SP_ON_LINES[] = {"SP06,ON,50,10000"sv, "SP30,ON,3,-250"sv, "SP12,ON,99,0"sv,
                                        "SP45,ON,1,12345"sv};
const std::string_view SR_LINES[] = {"SR01,TC,TYPE-J,0,4000"sv, "SR05,VOLT,2V,-20000,20000"sv,
                                     "SR07,SCALE,VOLT,6V,1000,5000,0,1000,1,kPa"sv, "SR09,SKIP"sv};
// Four reals follow the two names, then a small integer and the unit.
// "SR12,SCALE,TC,TYPE-K,-2000,13700,-200,1370,1,degC" gives "TC", "TYPE-K", the four reals in that
// order, 1 and "degC". The unit is read up to a CR and cut at six characters.
const std::string_view SR_SCALE_LINES[] = {"SR07,SCALE,VOLT,6V,1000,5000,0,1000,1,kPa"sv,
                                           "SR27,SCALE,VOLT,6V,1000,5000,0,1000,1,kPa"sv,
                                           "SR12,SCALE,TC,TYPE-K,-2000,13700,-200,1370,1,degC"sv,
                                           "SR30,SCALE,VOLT,20mV,0,20000,0,100,0,%"sv};
// The third field is taken as text because it is not a range in every line:
// "SR08,DELTA,01,-500,500" has a channel there. It comes out as "01", the kind of text that the
// ParseReference pair turns into a number from REFERENCE_TEXTS.
const std::string_view SR_PLAIN_LINES[] = {"SR01,TC,TYPE-J,0,4000"sv, "SR05,VOLT,2V,-20000,20000"sv,
                                           "SR08,DELTA,01,-500,500"sv, "SR14,ACA,250mArms,0,2500"sv};
const std::string_view REFERENCE_TEXTS[] = {"01"sv, "02"sv, "15"sv, "30"sv};
const std::string_view SA_LINES[] = {"SA01,1,ON,H,3000,ON,I01"sv, "SA01,2,ON,L,500,OFF"sv, "SA01,3,OFF"sv,
                                     "SA05,1,ON,H,10000,ON,E07"sv};
// A level without a relay ends in OFF, so for "SA01,2,ON,L,500,OFF" libc stops after that word and
// writes neither the letter nor the number. "SA05,1,ON,H,10000,ON,E07" gives "H", 10000, "ON", 'E'
// and 7.
const std::string_view SA_ON_LINES[] = {"SA01,1,ON,H,3000,ON,I01"sv, "SA01,2,ON,L,500,OFF"sv,
                                        "SA03,1,ON,RH,1500,ON,S03"sv, "SA05,1,ON,H,10000,ON,E07"sv};
const std::string_view SS_LINES[] = {"SSTREND,PRINT,AUTO"sv, "SSLOGGING,NONE,MANUAL"sv, "SSTREND,PRINT,AUTO"sv,
                                     "SSTREND,LIST,AUTO"sv};
// Two pairs share these lines: ParseST reads the number alone, ParseSTTag skips it and reads the
// tag, at most seven characters of it.
const std::string_view ST_LINES[] = {"ST01,TAG01"sv, "ST12,BOILER"sv, "ST27,T"sv, "ST60,TAG60"sv};
const std::string_view DT_LINES[] = {"DT1,1,-20000,0"sv, "DT1,2,0,500"sv, "DT3,16,20000,1000"sv,
                                     "DT2,5,-1.5,2.25"sv};
const std::string_view SZ_LINES[] = {"SZ01,0,100"sv, "SZ12,25,75"sv, "SZ27,0,50"sv, "SZ60,50,100"sv};
// Both formats read exactly five characters here, so an interval has to be written in full as
// hh:mm. libc's %5c adds no terminator after them.
const std::string_view SI_SHORT_LINES[] = {"SI00:01"sv, "SI00:05"sv, "SI01:00"sv, "SI12:00"sv};
// Two pairs share these lines as well. ParseSI takes the first four fields, in the first line
// "00:01", "00:05", "00:10" and "OFF"; ParseSIStart skips those four and takes "26/12/01" and
// "08:00:00". A field added in front would shift both.
const std::string_view SI_LINES[] = {"SI00:01,00:05,00:10,OFF,26/12/01,08:00:00"sv,
                                     "SI00:05,00:10,01:00,ON,27/01/04,16:00:00"sv,
                                     "SI01:00,02:00,03:00,OFF,99/12/31,23:59:59"sv,
                                     "SI00:01,00:01,00:01,ON,00/01/01,00:00:00"sv};

// Constants lines: 30 values, plain or behind a data file's date and time.
const char* const CONSTANT_LINES[] = {
    "1.0,2.5,3.25,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30",
    "-1.5,0.25,1e3,4.125,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,-30.5",
    "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
    "100.5,200.25,300.125,400,500,600,700,800,900,1000,1100,1200,1300,1400,1500,1600,1700,1800,1900,2000,"
    "2100,2200,2300,2400,2500,2600,2700,2800,2900,3000",
};
// The date and the time hold no comma inside their quotes, so the values start right after the
// second comma of a line. The comma after the last value does no harm: Reals has counted to 30 by
// then and does not look further.
const char* const DATED_CONSTANT_LINES[] = {
    "\"12-21-1993\",\"10:35:02\",1.0,2.5,3.25,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,"
    "27,28,29,30,",
    "\"12-21-1993\",\"10:35:04\",-1.5,0.25,1e3,4.125,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,"
    "26,27,28,29,-30.5,",
    "\"01-04-2027\",\"00:00:00\",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
    "\"06-15-2026\",\"09:05:41\",100.5,200.25,300.125,400,500,600,700,800,900,1000,1100,1200,1300,1400,1500,"
    "1600,1700,1800,1900,2000,2100,2200,2300,2400,2500,2600,2700,2800,2900,3000,",
};

// What a C programmer writes for "%30f[x]": up to 30 reals, each taken
// with the byte after it.
void Reals(const char* p, double* values) {
  // The bound protects values, which has to have room for 30 reals. A shorter line ends the loop
  // early and leaves the remaining elements as they were.
  for (int i = 0; i < 30; ++i) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // strtod leaves end at p when there is no number to read, as after a comma at the end of a
    // short line. Without this return a zero would be stored for it.
    if (end == p) return;
    values[i] = v;
    // The last value of a CONSTANT_LINES text ends at the terminator. Stepping over that byte as
    // if it were a separator would put p outside the string.
    if (*end == '\0') return;
    p = end + 1;
  }
}

// "%f[e2w10]" and its kin as a C programmer writes them: "%e" (which has two
// exponent digits at least), its mantissa's trailing zeros dropped when no
// precision is given, right-justified.
void ExponentText(char* out, std::size_t size, double v, int precision, int width) {
  // v has to be finite, since the search for the 'e' below counts on an exponent. The callers pass
  // a precision of -1 or 3, and the longest text with six decimals, such as "-1.797693e+308", is
  // 14 characters, far below the 64 here.
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", precision < 0 ? 6 : precision, v);
  if (precision < 0) {
    char* e = std::strchr(text, 'e');
    // end moves back from the 'e' over the zeros and stops when one digit is left after the point.
    // For 150000 the text is "1.500000e+05": the 'e' is at index 8 and end comes to rest at index
    // 3, behind "1.5". For 3e7 it also stops at 3, behind "3.0".
    char* end = e;
    while (end > text + 2 && end[-1] == '0' && end[-2] != '.') --end;
    // Source and target can overlap, so this has to be memmove and not memcpy. The extra byte
    // brings the terminator along, which makes "1.500000e+05" into "1.5e+05".
    std::memmove(end, e, std::strlen(e) + 1);
  }
  // The width is a minimum: "1.5e+05" gets three blanks in front at width 10, while a text longer
  // than the width is not cut by it.
  std::snprintf(out, size, "%*s", width, text);
}

// A setting file's line read with fgets, its line end dropped.
void LibcFileLine(char* line, int size) {
  // Reading goes back to the first line at counts 0, 1024, 2048 and so on, or sooner when the file
  // ends. The count is tested first, so no line is read and thrown away before a planned return.
  // The counter lives in files and is shared by the FileReadLine and ConstantsFileLine pairs.
  if (files.libcLines++ % 1024 == 0 || std::fgets(line, size, files.libcIn) == nullptr) {
    // rewind also clears the stream's end-of-file mark, so the read after it can succeed. That
    // read is not tested again: the file must have at least one line.
    std::rewind(files.libcIn);
    std::fgets(line, size, files.libcIn);
  }
  // strcspn gives the length of the whole text when it finds neither CR nor LF, so a last line
  // without a line end is kept in full and end still points at its terminator.
  char* end = line + std::strcspn(line, "\r\n");
  // The line end is dropped (and, for the check, wiped).
  if (checking) std::memset(end, 0, std::strlen(end));
  *end = '\0';
}

// Goes back to the start by the same rule as LibcFileLine, every 1024 calls or when nothing more
// is read, but with a counter and a file of its own. Change the interval in both, or the two sides
// will read different lines. The format comes from the caller because the two file pairs end their
// lines with different directives.
void EngineFileLine(std::span<char> line, const char* format) {
  if (files.engineLines++ % 1024 == 0 || ScanFromFile(files.engineIn, format, line) < 1) {
    FileSeek(files.engineIn, 0, FILE_SEEK_START);
    ScanFromFile(files.engineIn, format, line);
  }
}

// ---------------------------------------------------------------- a settings send

struct Step {
  // Points into the static table inside Pairs(), which is never changed once built, so the pointer
  // stays valid for the whole run.
  const Pair* pair;
  unsigned k;
};

// Declared ahead because the calls form a circle: the table in Pairs() holds Send, Send needs
// SendSteps, and that looks up names in the table through Named. It works because Send is only
// stored while the table is built and runs later. Calling Named from an initializer in the table
// would enter Pairs() again before its static is ready.
const std::vector<Pair>& Pairs();

// Returns the first pair with that name, so the names in the table have to be unique. An unknown
// name ends the program, because a step left out quietly would make the send shorter and its time
// meaningless.
const Pair* Named(const char* name) {
  for (const Pair& p : Pairs())
    if (std::strcmp(p.name, name) == 0) return &p;
  std::fprintf(stderr, "bench_fmt: no pair %s\n", name);
  std::abort();
}

// The lines of a send in the encoder's order, for the recorder of the
// listing recorder-sim gives with --computation: recorder-wide lines, texts,
// the user tables, 30 measuring channels of the kinds it has (each with its
// alarms and options), the constants, 30 computation channels.
std::vector<Step> SendSteps() {
  // The list comes to 898 steps: 27 for the recorder-wide lines, texts and user tables, 421 for
  // the measuring channels (14 each, and one more for channel 2), 60 for the constants and 390 for
  // the computation channels (13 each).
  std::vector<Step> s;
  auto add = [&](const char* name, unsigned k = 0) { s.push_back({Named(name), k}); };
  add("SC");
  add("SE");
  add("SS");
  add("SGTITLE");
  add("SGPANEL");
  // Five lines are made from tables of four, so the fifth uses entry 0 again. The same holds for
  // SGALM and SH.
  for (unsigned n = 0; n < 5; ++n) add("SGCONT", n & 3);
  for (unsigned n = 0; n < 5; ++n) add("SGALM", n & 3);
  for (unsigned n = 0; n < 5; ++n) add("SH", n & 3);
  add("SI");
  add("ULOn");
  for (unsigned n = 0; n < 3; ++n) add("DT", n);
  // Entries 1 and 2 of INDEX are 2 and 3, so these give "UL2,OFF" and "UL3,OFF" after the "UL1,ON"
  // line from entry 0.
  add("ULOff", 1);
  add("ULOff", 2);
  // Indexed by channel number less one: channel 7 is SRScale, 11 is SRDI, 15 is SRRrjc. There must
  // be 30 entries, since one left out would be a null pointer that Named hands to strcmp, and each
  // has to be the name of a pair in the table.
  const char* const kinds[30] = {"SR",     "SR",   "SR", "SR", "SR", "SR",     "SRScale", "SRDelta", "SRSkip",
                                 "SR",     "SRDI", "SRUL", "SR", "SR", "SRRrjc", "SR",     "SR",      "SR",
                                 "SR",     "SR",   "SR",   "SR", "SR", "SR",     "SR",     "SR",      "SRScale",
                                 "SRDelta", "SRSkip", "SR"};
  auto channelLines = [&](unsigned ch, bool measuring) {
    // k picks table entries, so the channel printed is CH[k] and not ch: for ch = 5, k is 1 and
    // the lines say 12. The send has the right number and kinds of lines, not the real channel
    // numbers.
    const unsigned k = ch & 3;
    for (unsigned lv = 1; lv <= 6; ++lv) {
      // Channel 1 alone has alarms switched on: level 1 with a relay, "SA01,1,ON,H,3000,ON,I01",
      // and level 2 without one. The other levels, and all six of every other channel, are OFF
      // lines.
      if (ch == 1 && lv == 1) add("SAOnRelay");
      else if (ch == 1 && lv == 2) add("SAOn", 1);
      else add("SAOff", lv & 3);
    }
    add("WC", k);
    // SV lines are sent for measuring channels only, which makes a computation channel one line
    // shorter here.
    if (measuring) add("SV", k);
    add("SB", k);
    add("SF", k);
    if (ch == 2) add("SFValue");
    add("ST", k);
    add("SZ", k);
    // Channel 6 is the only one with this line switched on; its k is 2, which gives
    // "SP27,ON,50,20000".
    add(ch == 6 ? "SPOn" : "SPOff", k);
  };
  for (unsigned ch = 1; ch <= 30; ++ch) {
    s.push_back({Named(kinds[ch - 1]), ch & 3});
    channelLines(ch, true);
  }
  for (unsigned n = 1; n <= 30; ++n) {
    // A constant is first turned into text and then sent in its SK line, so each takes two steps.
    // n & 1 switches between "2.5000" and "1.0000".
    add("ConstantP4", n & 1);
    add("SK", n & 3);
  }
  for (unsigned ch = 31; ch <= 60; ++ch) {
    // Two computation channels are switched on. Channel 31 has k = 3 and gives
    // "SO60,ON,31,0,2500,5,degC"; channel 32 has k = 0 and gives "SO31,ON,01+02,0,4000,1,kPa".
    add(ch <= 32 ? "SOOn" : "SOOff", ch & 3);
    channelLines(ch, false);
  }
  return s;
}

// One send: each line as the encoder formats it, then the status reply the
// link reads after it.
template <bool ENGINE>
void Send(Result& r, unsigned) {
  // Built on the first call and kept, so later sends spend no time on looking up names. Send<true>
  // and Send<false> each have a list of their own, made by the same function and therefore equal.
  static const std::vector<Step> steps = SendSteps();
  static const Pair* const status = Named("SendStatus");
  for (const Step& step : steps) {
    if (ENGINE) {
      step.pair->engine(r, step.k);
      // The text has to go into the digest before the next step, which writes its own line over
      // r.text. The status number is folded in below for the same reason, so the digest covers the
      // whole send and not just its last line.
      Fold(r.digest, r.text);
      status->engine(r, step.k);
    } else {
      step.pair->libc(r, step.k);
      Fold(r.digest, r.text);
      status->libc(r, step.k);
    }
    Fold(r.digest, &r.h[0], sizeof r.h[0]);
  }
}

// Indexed by the k of the line just sent, so steps with k = 2 get the "ER2" reply and the others
// "ER0".
const char* const STATUS_LINES[] = {"ER0", "ER0", "ER2", "ER0"};

// The table is built on the first call and then shared. Pairs are found by name, so their order is
// free, but renaming one that SendSteps or Send uses means changing it there too. Where the engine
// stores a text with %s into a span, libc's width is one less than the span's size, leaving room
// for the terminator: a span of 20 goes with %19[^,]. Keep the two in step when a size changes.
const std::vector<Pair>& Pairs() {
  // k is unsigned, so arithmetic on it is cast to int first to give the type that %d expects: the
  // SC pair prints 20, 120, 220 and 320, the SZ pair ends in 25, 50, 75 or 100.
  static const std::vector<Pair> pairs = {
      // -------------------------------------------------- the encoder's lines
      QM_FORMAT_PAIR("SC", "settings/encoder.cpp", Per::SettingLine, "SC%d", "SC%d", 20 + 100 * static_cast<int>(k)),
      QM_FORMAT_PAIR("SE", "settings/encoder.cpp", Per::SettingLine, "SE%d,%s", "SE%d,%s", 120, "00:10"),
      QM_FORMAT_PAIR("SS", "settings/encoder.cpp", Per::SettingLine, "SS%s,%s,%s", "SS%s,%s,%s", "TREND", "PRINT",
                     "AUTO"),
      QM_FORMAT_PAIR("SGTITLE", "settings/encoder.cpp", Per::SettingLine, "SGTITLE,%s", "SGTITLE,%s", TEXTS[k]),
      QM_FORMAT_PAIR("SGPANEL", "settings/encoder.cpp", Per::SettingLine, "SGPANEL,%s", "SGPANEL,%s", TEXTS[k]),
      QM_FORMAT_PAIR("SGCONT", "settings/encoder.cpp", Per::SettingLine, "SGCONT-%d,%s", "SGCONT-%d,%s", INDEX[k],
                     TEXTS[k]),
      QM_FORMAT_PAIR("SGALM", "settings/encoder.cpp", Per::SettingLine, "SGALM-%d,%s", "SGALM-%d,%s", INDEX[k],
                     TEXTS[k]),
      QM_FORMAT_PAIR("SH", "settings/encoder.cpp", Per::SettingLine, "SH%d,%s", "SH%d,%s", INDEX[k], TEXTS[k]),
      QM_FORMAT_PAIR("SI", "settings/encoder.cpp", Per::SettingLine, "SI%s,%s,%s,%s,%s,%s", "SI%s,%s,%s,%s,%s,%s",
                     "00:01", "00:05", "00:10", ON_OFF[k], "26/12/01", "08:00:00"),
      QM_FORMAT_PAIR("SIShort", "settings/encoder.cpp", Per::SettingLine, "SI%s", "SI%s", "00:05"),
      QM_FORMAT_PAIR("ULOn", "settings/encoder.cpp", Per::SettingLine, "UL%d,ON,%s,%s,%d,%s", "UL%d,ON,%s,%s,%d,%s",
                     INDEX[k], RANGES[k], "EXT", INDEX[k], UNITS[k]),
      QM_FORMAT_PAIR("ULOff", "settings/encoder.cpp", Per::SettingLine, "UL%d,OFF", "UL%d,OFF", INDEX[k]),
      QM_FORMAT_PAIR("DT", "settings/encoder.cpp", Per::SettingLine, "DT%d,%d,%d[b4],%d[b4]", "DT%d,%d,%d,%d",
                     INDEX[k], INDEX[k] + 1, LEFT[k], RIGHT[k]),
      QM_FORMAT_PAIR("SRSkip", "settings/encoder.cpp", Per::SettingLine, "SR%d[w2p0],SKIP", "SR%02d,SKIP", CH[k]),
      QM_FORMAT_PAIR("SRScale", "settings/encoder.cpp", Per::SettingLine,
                     "SR%d[w2p0],SCALE,%s,%s,%d[b4],%d[b4],%d[b4],%d[b4],%d,%s", "SR%02d,SCALE,%s,%s,%d,%d,%d,%d,%d,%s",
                     CH[k], TYPES[k], RANGES[k], LEFT[k], RIGHT[k], 0, 1000, INDEX[k], UNITS[k]),
      QM_FORMAT_PAIR("SRDelta", "settings/encoder.cpp", Per::SettingLine, "SR%d[w2p0],DELTA,%d[w2p0],%d[b4],%d[b4]",
                     "SR%02d,DELTA,%02d,%d,%d", CH[k], INDEX[k], LEFT[k], RIGHT[k]),
      QM_FORMAT_PAIR("SRDI", "settings/encoder.cpp", Per::SettingLine, "SR%d[w2p0],%s,%s", "SR%02d,%s,%s", CH[k],
                     "DI", "CONTACT"),
      QM_FORMAT_PAIR("SRUL", "settings/encoder.cpp", Per::SettingLine, "SR%d[w2p0],UL,UL%d,%d[b4],%d[b4]",
                     "SR%02d,UL,UL%d,%d,%d", CH[k], INDEX[k], LEFT[k], RIGHT[k]),
      QM_FORMAT_PAIR("SRRrjc", "settings/encoder.cpp", Per::SettingLine, "SR%d[w2p0],RRJC,%d[w2p0],%d[b4],%d[b4]",
                     "SR%02d,RRJC,%02d,%d,%d", CH[k], INDEX[k], LEFT[k], RIGHT[k]),
      QM_FORMAT_PAIR("SR", "settings/encoder.cpp", Per::SettingLine, "SR%d[w2p0],%s,%s,%d[b4],%d[b4]",
                     "SR%02d,%s,%s,%d,%d", CH[k], TYPES[k], RANGES[k], LEFT[k], RIGHT[k]),
      QM_FORMAT_PAIR("SOOn", "settings/encoder.cpp", Per::SettingLine, "SO%d[w2p0],ON,%s,%d[b4],%d[b4],%d,%s",
                     "SO%02d,ON,%s,%d,%d,%d,%s", COMPUTATION_CH[k], EQUATIONS[k], LEFT[k], RIGHT[k], INDEX[k],
                     UNITS[k]),
      QM_FORMAT_PAIR("SOOff", "settings/encoder.cpp", Per::SettingLine, "SO%d[w2p0],OFF", "SO%02d,OFF",
                     COMPUTATION_CH[k]),
      QM_FORMAT_PAIR("SAOff", "settings/encoder.cpp", Per::SettingLine, "SA%d[w2p0],%d,OFF", "SA%02d,%d,OFF", CH[k],
                     LEVEL[k]),
      QM_FORMAT_PAIR("SAOnRelay", "settings/encoder.cpp", Per::SettingLine, "SA%d[w2p0],%d,ON,%s,%d[b4],ON,%c%d[w2p0]",
                     "SA%02d,%d,ON,%s,%d,ON,%c%02d", CH[k], LEVEL[k], ALARM_TYPES[k], SETPOINTS[k],
                     RELAY_LETTERS[k], RELAYS[k]),
      QM_FORMAT_PAIR("SAOn", "settings/encoder.cpp", Per::SettingLine, "SA%d[w2p0],%d,ON,%s,%d[b4],OFF",
                     "SA%02d,%d,ON,%s,%d,OFF", CH[k], LEVEL[k], ALARM_TYPES[k], SETPOINTS[k]),
      QM_FORMAT_PAIR("WC", "settings/encoder.cpp", Per::SettingLine, "WC%d[w2p0],%s", "WC%02d,%s", CH[k], ON_OFF[k]),
      QM_FORMAT_PAIR("SV", "settings/encoder.cpp", Per::SettingLine, "SV%d[w2p0],%s", "SV%02d,%s", CH[k], ON_OFF[k]),
      QM_FORMAT_PAIR("SB", "settings/encoder.cpp", Per::SettingLine, "SB%d[w2p0],%s", "SB%02d,%s", CH[k], ON_OFF[k]),
      QM_FORMAT_PAIR("SF", "settings/encoder.cpp", Per::SettingLine, "SF%d[w2p0],%s,%s", "SF%02d,%s,%s", CH[k], "ON",
                     ON_OFF[k]),
      Pair{"SFValue", "%s[a]<,%d", "settings/encoder.cpp", Per::SettingLine, FileUse::None,
           [](Result& r, unsigned k) {
             // Eleven bytes are the ten characters and the terminator, which the append needs to
             // find the end. The start is written anew in every run; otherwise each run would add
             // another number to the text of the last one.
             std::memcpy(r.text, "SF02,ON,ON", 11);
             FormatToString(r.text, "%s[a]<,%d", INDEX[k]);
           },
           [](Result& r, unsigned k) {
             std::memcpy(r.text, "SF02,ON,ON", 11);
             // n is 10 here, and the size passed on is what remains of r.text behind it. Entry 3
             // gives "SF02,ON,ON,5".
             const std::size_t n = std::strlen(r.text);
             std::snprintf(r.text + n, sizeof r.text - n, ",%d", INDEX[k]);
           }},
      QM_FORMAT_PAIR("ST", "settings/encoder.cpp", Per::SettingLine, "ST%d[w2p0],%s", "ST%02d,%s", CH[k], TAGS[k]),
      QM_FORMAT_PAIR("SZ", "settings/encoder.cpp", Per::SettingLine, "SZ%d[w2p0],%d,%d", "SZ%02d,%d,%d", CH[k],
                     0, 25 * static_cast<int>(k) + 25),
      QM_FORMAT_PAIR("SPOn", "settings/encoder.cpp", Per::SettingLine, "SP%d[w2p0],ON,%d,%d[b4]", "SP%02d,ON,%d,%d",
                     CH[k], 50, RIGHT[k]),
      QM_FORMAT_PAIR("SPOff", "settings/encoder.cpp", Per::SettingLine, "SP%d[w2p0],OFF", "SP%02d,OFF", CH[k]),
      QM_FORMAT_PAIR("SK", "settings/encoder.cpp", Per::SettingLine, "SK%d[w2p0],%s", "SK%02d,%s", CH[k],
                     CONSTANTS[k]),
      // -------------------------------------------------- constants as text
      QM_FORMAT_PAIR("ConstantP0", "settings/constant_text.cpp", Per::SettingLine, "%s<%f[p0]", "%.0f",
                     CONSTANT_VALUES[k] * 10000),
      QM_FORMAT_PAIR("ConstantP1", "settings/constant_text.cpp", Per::SettingLine, "%s<%f[p1]", "%.1f",
                     CONSTANT_VALUES[k] * 1000),
      QM_FORMAT_PAIR("ConstantP2", "settings/constant_text.cpp", Per::SettingLine, "%s<%f[p2]", "%.2f",
                     CONSTANT_VALUES[k] * 100),
      QM_FORMAT_PAIR("ConstantP3", "settings/constant_text.cpp", Per::SettingLine, "%s<%f[p3]", "%.3f",
                     CONSTANT_VALUES[k] * 10),
      QM_FORMAT_PAIR("ConstantP4", "settings/constant_text.cpp", Per::SettingLine, "%s<%f[p4]", "%.4f",
                     CONSTANT_VALUES[k]),
      Pair{"ConstantE10", "%s<%f[e2w10]", "settings/constant_text.cpp", Per::SettingLine, FileUse::None,
           [](Result& r, unsigned k) { FormatToString(r.text, "%s<%f[e2w10]", BIG_CONSTANTS[k]); },
           [](Result& r, unsigned k) { ExponentText(r.text, sizeof r.text, BIG_CONSTANTS[k], -1, 10); }},
      Pair{"ConstantE11", "%s<%f[e2w11]", "settings/constant_text.cpp", Per::SettingLine, FileUse::None,
           [](Result& r, unsigned k) { FormatToString(r.text, "%s<%f[e2w11]", -SMALL_CONSTANTS[k]); },
           [](Result& r, unsigned k) { ExponentText(r.text, sizeof r.text, -SMALL_CONSTANTS[k], -1, 11); }},
      Pair{"ConstantE10P", "%s<%f[e2p*w10]", "settings/constant_text.cpp", Per::SettingLine, FileUse::None,
           [](Result& r, unsigned k) { FormatToString(r.text, "%s<%f[e2p*w10]", int16_t{3}, WIDE_CONSTANTS[k]); },
           [](Result& r, unsigned k) { ExponentText(r.text, sizeof r.text, WIDE_CONSTANTS[k], 3, 10); }},
      Pair{"ConstantE11P", "%s<%f[e2p*w11]", "settings/constant_text.cpp", Per::SettingLine, FileUse::None,
           [](Result& r, unsigned k) { FormatToString(r.text, "%s<%f[e2p*w11]", int16_t{3}, -WIDE_CONSTANTS[k]); },
           [](Result& r, unsigned k) { ExponentText(r.text, sizeof r.text, -WIDE_CONSTANTS[k], 3, 11); }},
      // -------------------------------------------------- the parser's lines
      QM_SCAN_PAIR("ParseSB", "settings/parser.cpp", Per::SettingLine, SB_LINES, "%s[t0t13]>SB%d", (&r.h[0]),
                   "SB%hd", (&r.h[0])),
      QM_SCAN_PAIR("ParseWC", "settings/parser.cpp", Per::SettingLine, WC_LINES, "%s[t0t13]>WC%d", (&r.h[0]),
                   "WC%hd", (&r.h[0])),
      QM_SCAN_PAIR("ParseSV", "settings/parser.cpp", Per::SettingLine, SV_LINES, "%s[t0t13]>SV%d", (&r.h[0]),
                   "SV%hd", (&r.h[0])),
      QM_SCAN_PAIR("ParseSC", "settings/parser.cpp", Per::SettingLine, SC_LINES, "%s[t0t13]>SC%d", (&r.h[0]),
                   "SC%hd", (&r.h[0])),
      QM_SCAN_PAIR("ParseSE", "settings/parser.cpp", Per::SettingLine, SE_LINES, "%s[t0t13]>SE%d,%s",
                   (&r.h[0], std::span<char>(r.s[0], 21)), "SE%hd,%20s", (&r.h[0], r.s[0])),
      QM_SCAN_PAIR("ParseSF", "settings/parser.cpp", Per::SettingLine, SF_LINES, "%s[t0t13]>SF%d,%s[t44],%s[t44],%d",
                   (&r.h[0], std::span<char>(r.s[0], 10), std::span<char>(r.s[1], 20), &r.h[1]),
                   "SF%hd,%9[^,],%19[^,],%hd", (&r.h[0], r.s[0], r.s[1], &r.h[1])),
      QM_SCAN_PAIR("ParseTitle", "settings/parser.cpp", Per::SettingLine, TITLE_LINES, "%s[t0t13]>SGTITLE,%32c[z]",
                   (std::span<char>(r.s[0], 33)), "SGTITLE,%32[^\r]", (r.s[0])),
      QM_SCAN_PAIR("ParseMessage", "settings/parser.cpp", Per::SettingLine, MESSAGE_LINES,
                   "%s[t0t13]>%s[t44d],%16c[z]", (std::span<char>(r.s[0], 16)), "%*[^,],%16[^\r]", (r.s[0])),
      QM_SCAN_PAIR("ParseHeader", "settings/parser.cpp", Per::SettingLine, HEADER_LINES,
                   "%s[t0t13]>%s[t44d],%80c[z]", (std::span<char>(r.s[0], 80)), "%*[^,],%80[^\r]", (r.s[0])),
      QM_SCAN_PAIR("ParseSK", "settings/parser.cpp", Per::SettingLine, SK_LINES, "%s[t0t13]>SK%d,%f",
                   (&r.h[0], &r.d[0]), "SK%hd,%lf", (&r.h[0], &r.d[0])),
      QM_SCAN_PAIR("ParseUL", "settings/parser.cpp", Per::SettingLine, UL_LINES, "%s[t0t13]>UL%d", (&r.h[0]),
                   "UL%hd", (&r.h[0])),
      QM_SCAN_PAIR("ParseULOn", "settings/parser.cpp", Per::SettingLine, UL_ON_LINES,
                   "%s[t0t13]>UL%d[d],ON,%s[t44],%s[t44],%d,%s[t0]",
                   (std::span<char>(r.s[0], 20), std::span<char>(r.s[1], 20), &r.h[0], std::span<char>(r.s[2], 9)),
                   "UL%*d,ON,%19[^,],%19[^,],%hd,%8s", (r.s[0], r.s[1], &r.h[0], r.s[2])),
      QM_SCAN_PAIR("ParseSO", "settings/parser.cpp", Per::SettingLine, SO_LINES, "%s[t0t13]>SO%d", (&r.h[0]),
                   "SO%hd", (&r.h[0])),
      QM_SCAN_PAIR("ParseSOOn", "settings/parser.cpp", Per::SettingLine, SO_ON_LINES,
                   "%s[t0t13]>SO%d[d],ON,%s[t44],%f,%f,%d,%6c[z]",
                   (std::span<char>(r.s[0], 37), &r.d[0], &r.d[1], &r.h[0], std::span<char>(r.s[1], 6)),
                   "SO%*d,ON,%36[^,],%lf,%lf,%hd,%6[^\r]", (r.s[0], &r.d[0], &r.d[1], &r.h[0], r.s[1])),
      QM_SCAN_PAIR("ParseSP", "settings/parser.cpp", Per::SettingLine, SP_LINES, "%s[t0t13]>SP%d", (&r.h[0]),
                   "SP%hd", (&r.h[0])),
      QM_SCAN_PAIR("ParseSPOn", "settings/parser.cpp", Per::SettingLine, SP_ON_LINES, "%s[t0t13]>SP%d[d],ON,%d,%f",
                   (&r.h[0], &r.d[0]), "SP%*d,ON,%hd,%lf", (&r.h[0], &r.d[0])),
      QM_SCAN_PAIR("ParseSR", "settings/parser.cpp", Per::SettingLine, SR_LINES, "%s[t0t13]>SR%d", (&r.h[0]),
                   "SR%hd", (&r.h[0])),
      QM_SCAN_PAIR("ParseSRScale", "settings/parser.cpp", Per::SettingLine, SR_SCALE_LINES,
                   "%s[t0t13]>SR%d[d],SCALE,%s[t44],%s[t44],%f,%f,%f,%f,%d,%6c[z]",
                   (r.s[0], r.s[1], &r.d[0], &r.d[1], &r.d[2], &r.d[3], &r.h[0], std::span<char>(r.s[2], 6)),
                   "SR%*d,SCALE,%95[^,],%95[^,],%lf,%lf,%lf,%lf,%hd,%6[^\r]",
                   (r.s[0], r.s[1], &r.d[0], &r.d[1], &r.d[2], &r.d[3], &r.h[0], r.s[2])),
      QM_SCAN_PAIR("ParseSRPlain", "settings/parser.cpp", Per::SettingLine, SR_PLAIN_LINES,
                   "%s[t0t13]>SR%d[d],%s[t44],%s[t44],%f,%f",
                   (std::span<char>(r.s[0], 10), std::span<char>(r.s[1], 20), &r.d[0], &r.d[1]),
                   "SR%*d,%9[^,],%19[^,],%lf,%lf", (r.s[0], r.s[1], &r.d[0], &r.d[1])),
      QM_SCAN_PAIR("ParseReference", "settings/parser.cpp", Per::SettingLine, REFERENCE_TEXTS, "%s[t0t13]>%d",
                   (&r.h[0]), "%hd", (&r.h[0])),
      QM_SCAN_PAIR("ParseSA", "settings/parser.cpp", Per::SettingLine, SA_LINES, "%s[t0t13]>SA%d,%d",
                   (&r.h[0], &r.h[1]), "SA%hd,%hd", (&r.h[0], &r.h[1])),
      QM_SCAN_PAIR("ParseSAOn", "settings/parser.cpp", Per::SettingLine, SA_ON_LINES,
                   "%s[t0t13]>SA%d[d],%d[d],ON,%s[t44],%f,%s[t44],%c%d",
                   (std::span<char>(r.s[0], 20), &r.d[0], std::span<char>(r.s[1], 10), r.c[0], &r.h[0]),
                   "SA%*d,%*d,ON,%19[^,],%lf,%9[^,],%c%hd", (r.s[0], &r.d[0], r.s[1], &r.c[0], &r.h[0])),
      QM_SCAN_PAIR("ParseSS", "settings/parser.cpp", Per::SettingLine, SS_LINES, "%s[t0t13]>SS%s[t44],%s[t44],%s[t0]",
                   (std::span<char>(r.s[0], 10), std::span<char>(r.s[1], 20), std::span<char>(r.s[2], 10)),
                   "SS%9[^,],%19[^,],%9s", (r.s[0], r.s[1], r.s[2])),
      QM_SCAN_PAIR("ParseST", "settings/parser.cpp", Per::SettingLine, ST_LINES, "%s[t0t13]>ST%d", (&r.h[0]),
                   "ST%hd", (&r.h[0])),
      QM_SCAN_PAIR("ParseSTTag", "settings/parser.cpp", Per::SettingLine, ST_LINES, "%s[t0t13]>ST%d[d],%7c[z]",
                   (std::span<char>(r.s[0], 7)), "ST%*d,%7[^\r]", (r.s[0])),
      QM_SCAN_PAIR("ParseDT", "settings/parser.cpp", Per::SettingLine, DT_LINES, "%s[t0t13]>DT%d,%d,%f,%f",
                   (&r.h[0], &r.h[1], &r.d[0], &r.d[1]), "DT%hd,%hd,%lf,%lf", (&r.h[0], &r.h[1], &r.d[0], &r.d[1])),
      QM_SCAN_PAIR("ParseSZ", "settings/parser.cpp", Per::SettingLine, SZ_LINES, "%s[t0t13]>SZ%d,%d,%d",
                   (&r.h[0], &r.h[1], &r.h[2]), "SZ%hd,%hd,%hd", (&r.h[0], &r.h[1], &r.h[2])),
      QM_SCAN_PAIR("ParseSIShort", "settings/parser.cpp", Per::SettingLine, SI_SHORT_LINES, "%s[t0t13]>SI%5c",
                   (std::span<char>(r.s[0], 5)), "SI%5c", (r.s[0])),
      QM_SCAN_PAIR("ParseSI", "settings/parser.cpp", Per::SettingLine, SI_LINES,
                   "%s[t0t13]>SI%s[t44],%s[t44],%s[t44],%s[t44]",
                   (std::span<char>(r.s[0], 6), std::span<char>(r.s[1], 6), std::span<char>(r.s[2], 6),
                    std::span<char>(r.s[3], 10)),
                   "SI%5[^,],%5[^,],%5[^,],%9[^,]", (r.s[0], r.s[1], r.s[2], r.s[3])),
      QM_SCAN_PAIR("ParseSIStart", "settings/parser.cpp", Per::SettingLine, SI_LINES,
                   "%s[t0t13]>SI%s[t44d],%s[t44d],%s[t44d],%s[t44d],%s[t44],%s[t0]",
                   (std::span<char>(r.s[0], 9), std::span<char>(r.s[1], 9)), "SI%*[^,],%*[^,],%*[^,],%*[^,],%8[^,],%8s",
                   (r.s[0], r.s[1])),
      // -------------------------------------------------- setting files
      Pair{"FileSettingLine", "%s\\n (a setting file's line)", "settings/encoder.cpp", Per::SettingLine, FileUse::Out,
           [](Result&, unsigned k) { FormatToFile(files.engineOut, "%s\n", static_cast<const char*>(TEXTS[k])); },
           [](Result&, unsigned k) { std::fprintf(files.libcOut, "%s\r\n", TEXTS[k]); }},
      Pair{"FileReadLine", "%s[t10]>%s[t0]", "settings/setting_file.cpp", Per::SettingLine, FileUse::In,
           [](Result& r, unsigned) { EngineFileLine(r.s[0], "%s[t10]>%s[t0]"); },
           [](Result& r, unsigned) { LibcFileLine(r.s[0], sizeof r.s[0]); }},
      // -------------------------------------------------- the constants writer
      Pair{"ConstantsFileLine", "%s[t0t10]>%s[yt0]", "memory/constants_writer.cpp", Per::SettingLine, FileUse::In,
           [](Result& r, unsigned) { EngineFileLine(r.s[0], "%s[t0t10]>%s[yt0]"); },
           [](Result& r, unsigned) { LibcFileLine(r.s[0], sizeof r.s[0]); }},
      Pair{"Constants", "%s[t0t10]>%30f[x]", "memory/constants_writer.cpp", Per::SettingLine, FileUse::None,
           [](Result& r, unsigned k) { ScanFromString(CONSTANT_LINES[k], "%s[t0t10]>%30f[x]", std::span(r.d, 30)); },
           [](Result& r, unsigned k) { Reals(CONSTANT_LINES[k], r.d); }},
      Pair{"DatedConstants", "%s[t0t10]>%s[t44d],%s[t44d],%30f[x]", "memory/constants_writer.cpp", Per::SettingLine,
           FileUse::None,
           [](Result& r, unsigned k) {
             ScanFromString(DATED_CONSTANT_LINES[k], "%s[t0t10]>%s[t44d],%s[t44d],%30f[x]", std::span(r.d, 30));
           },
           [](Result& r, unsigned k) {
             // The inner search finds the comma after the date, the outer one the comma after the
             // time, and the last + 1 steps onto the first value. Neither result is tested for
             // null, so each dated line has to have both commas.
             const char* p = std::strchr(std::strchr(DATED_CONSTANT_LINES[k], ',') + 1, ',') + 1;
             Reals(p, r.d);
           }},
      QM_FORMAT_PAIR("ConstantCommand", "link/recorder_commands.cpp", Per::SettingLine, ";CMC%d[w2p0]=%f[p6]\r\n",
                     ";CMC%02d=%.6f\r\n", CH[k], CONSTANT_VALUES[k]),
      // -------------------------------------------------- a whole send
      QM_SCAN_PAIR("SendStatus", "link/transport.cpp", Per::SettingLine, STATUS_LINES, "ER%d", (&r.h[0]), "ER%hd",
                   (&r.h[0])),
      Pair{"SettingsSend", "30 + 30 channels: every line and its status reply", "settings/encoder.cpp", Per::Whole,
           FileUse::None, Send<true>, Send<false>},
  };
  return pairs;
}

}  // namespace

std::vector<Pair> SettingPairs() {
  // A copy, because the table itself has to stay whole: the steps kept in Send point into it, and
  // Send looks up SendStatus there although that pair is removed from the list returned here.
  std::vector<Pair> pairs = Pairs();
  // The status read after each line is the reply group's Status pair.
  std::erase_if(pairs, [](const Pair& p) { return std::strcmp(p.name, "SendStatus") == 0; });
  return pairs;
}

}  // namespace qmbench
