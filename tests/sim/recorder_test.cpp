// The recorder's protocol engine: replies, status bits, the setting store,
// measurement and card replies, faults.
#include "sim/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/setting_store.h"

namespace {

using sim::Recorder;
using sim::RecorderConfig;

// Drives the protocol engine directly: bytes go in through Feed, and the replies come back through
// TakeOutput as one string. The Rec helper wraps this with a fixed clock, so dates and measured
// values repeat from run to run. Most tests send a command and then read the status, which reports
// a refusal once and clears it. Data requests follow a fixed order: a TS command selects the kind
// of data, ESC T triggers, and then the request itself is answered. Listings, card descriptions,
// the state dump and the configured faults are checked on the same engine.
sim::SimTime FixedTime() {
  sim::SimTime t;
  t.seconds = 42.5;
  t.year = 1993;
  t.month = 12;
  t.day = 21;
  t.hour = 10;
  t.minute = 35;
  t.second = 7;
  return t;
}

// The default is 30 measuring channels without computation. With computation on, channels 31-60
// and the constants exist too, whatever the number of measuring channels.
RecorderConfig Config(int channels = 30, bool computation = false) {
  RecorderConfig c;
  c.channels = channels;
  c.computation = computation;
  return c;
}

// A recorder of its own for a test. Status, settings and triggers carry over between calls on one
// Rec, so a test that needs a clean state makes a new one.
struct Rec {
  explicit Rec(RecorderConfig c = Config()) : r(std::move(c)) { r.SetClock(FixedTime); }
  std::string Send(std::string_view bytes) {
    r.Feed(bytes);
    return r.TakeOutput();
  }
  // The status as the program reads it after a command.
  std::string Status() { return Send(";\x1bS"); }
  // Splits the reply at CR LF and drops the two characters, so sizes counted from these lines must
  // add 2 for each.
  std::vector<std::string> Lines(std::string_view bytes) {
    std::string out = Send(bytes);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < out.size()) {
      size_t end = out.find("\r\n", pos);
      EXPECT_NE(end, std::string::npos) << "a line without CR LF: " << out.substr(pos);
      // Without this break, npos + 2 would wrap round to 1 and the loop would go over the same
      // text again without end.
      if (end == std::string::npos) break;
      lines.push_back(out.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }
  // Does the whole sequence for a settings listing: select with TS1, trigger, request. The EN line
  // stays in the result. The status is not read, so a refusal is still there for the caller to
  // see.
  std::vector<std::string> List(int first, int last) {
    char cmd[32];
    std::snprintf(cmd, sizeof cmd, "TS1\r\n\x1bTLF%02d,%02d\r\n", first, last);
    return Lines(cmd);
  }
  Recorder r;
};

struct CommandCase {
  const char* command;  // sent with CR LF
  int status;           // the status read after it
  bool computation = false;
};

TEST(RecorderCommands, EachCommandIsAcceptedOrRefusedAsTheRecorderDoes) {
  // The status depends on the configuration as well as the text: ;LD1,31 gives 2 on the plain
  // 30-channel recorder, but 0 with computation, where channel 31 exists.
  const CommandCase cases[] = {
      // Display and key commands; the channel probe refuses missing channels.
      {";UD0", 0}, {";UD2", 0}, {";LD0", 0}, {";LD2", 0}, {";LD3", 0}, {";LD4", 0},
      {";UD1,07", 0}, {";LD1,30", 0}, {";LD1,00", 2}, {";LD1,31", 2}, {";LD1,31", 0, true},
      {";LD1,60", 0, true}, {";LD1,61", 2, true}, {";UD1,7", 2}, {";LD5,3", 0}, {";LD6,12", 0},
      {";LD5", 2}, {";PS0", 0}, {";PS1", 0}, {";MP0", 0}, {";MP1", 0}, {";LS0", 0}, {";LS1", 0},
      {";HD0", 0}, {";HD1", 0}, {";MS0", 0}, {";MS5", 0}, {";MS6", 2}, {";AK0", 0}, {";AR0", 0},
      {";IR0", 0}, {";RC0", 0}, {";AC0", 0}, {";MC0", 0}, {";SU0", 0}, {";SU1", 0}, {";XY0", 2},
      // Constants exist only with the computation option.
      {";CMC05=1.500000", 2}, {";CMC05=1.500000", 0, true}, {";CMC31=1.0", 2, true},
      {";CMC05=abc", 2, true},
      // Requests need their selection and a trigger first.
      {"FM0,01,10", 2}, {"LF01,30", 2}, {";MF0", 2}, {";TS2", 2}, {";TS0", 0},
      // Memory-write and card-read triggers.
      {"WRTRIGGER,TEST,1min,4K,50,ON,E07,OFF,ON", 0},
      {"WRSTOP,TEST,INTVL,0.5K,0,OFF,   ,OFF,OFF", 0},
      {"WRTRIGGER,TEST,1min,4K,50,OFF,   ,OFF,OFF", 2},
      {"WRDIRECT,TEST,1min,4K,50,ON,I13,OFF,OFF", 2},
      {"WRDIRECT,TEST,3min,4K,50,OFF,   ,OFF,OFF", 2},
      // The memory-write panel starts with no name; a Send before one is
      // typed still starts the recording.
      {"WRDIRECT,,INTVL,0.5K,0,ON,I12,OFF,OFF", 0}, {"WRDIRECT,NAME56789,INTVL,0.5K,0,ON,I12,OFF,OFF", 2},
      {"RDDIRECT,DATA01,1,OFF,   ,ON", 0}, {"RDTRIGGER,DATA01,120,ON,S10,OFF", 0},
      {"RDDIRECT,DATA01,121,OFF,   ,ON", 2}, {"RDDIRECT,NOFILE,1,OFF,   ,ON", 2},
      {"RDTRIGGER,DATA01,1,OFF,   ,OFF", 2}, {"RDSTOP,,1,OFF,   ,ON", 0},
      // Card settings files: stored by LO, loaded by LI.
      {"LINONE", 2}, {"LOSET1", 0}, {"LI", 2},
      // Setting commands are checked against the recorder's channels.
      {"SC20", 0}, {"SC0", 2}, {"SC1501", 2}, {"SR05,VOLT,2V,-20000,20000", 0},
      {"SR05,VOLT,TYPE-K,0,1", 2}, {"SR31,VOLT,2V,0,1", 2}, {"SR05,DELTA,05,0,1", 2},
      {"SR05,DI,CONTACT", 0}, {"SR05,DI,20mV", 2}, {"SR05,SCALE,VOLT,6V,1000,5000,0,1000,1,%RH", 0},
      {"SA05,7,OFF", 2}, {"SA05,1,ON,H,100,ON,I13", 2}, {"SA05,1,ON,X,100,OFF", 2},
      {"SA35,1,OFF", 2}, {"SA35,1,OFF", 0, true}, {"SV35,OFF", 2, true},
      {"SGTITLE,123456789012345678901234567890123", 2}, {"SGALM-6,TEXT", 2},
      {"SO31,ON,01+02,0,100,1,C", 2}, {"SO31,ON,01+02,0,100,1,C", 0, true},
      {"SK01,1.5E-03", 0, true}, {"SK01,X", 2, true}, {"UL2,ON,20mV,EXT,2,mm", 0},
      {"UL2,ON,EXT,7V,2,mm", 2}, {"DT2,34,0,0", 2}, {"SZ05,50,40", 2}, {"SP05,ON,100,5", 2},
  };
  for (const CommandCase& c : cases) {
    // A new recorder for each case keeps a selection, trigger or stored card file of one case from
    // changing the result of the next.
    Rec rec(Config(30, c.computation));
    // Even a refused command sends nothing back; the refusal shows only in the status read next.
    EXPECT_EQ(rec.Send(std::string(c.command) + "\r\n"), "") << c.command;
    EXPECT_EQ(rec.Status(), "ER" + std::to_string(c.status) + "\r\n")
        << c.command << (c.computation ? " (computation)" : "");
  }
}

TEST(RecorderCommands, ReadingTheStatusClearsTheRefusal) {
  Rec rec;
  // Channel 45 does not exist here: the default recorder has 30 channels and no computation.
  rec.Send(";LD1,45\r\n");
  EXPECT_EQ(rec.Status(), "ER2\r\n");
  EXPECT_EQ(rec.Status(), "ER0\r\n");
  // A refusal between two accepted commands is still reported.
  rec.Send(";LD0\r\n;LD1,45\r\n;LD0\r\n");
  EXPECT_EQ(rec.Status(), "ER2\r\n");
}

TEST(RecorderCommands, CommandsArriveInAnySlicingWithCrLfOrLfAndTrailingNul) {
  Rec whole, sliced;
  std::string bytes = ";TS1\r\n\x1bTLF01,10\r\n";
  // Appended on its own, since a NUL inside the literal would end the text there.
  bytes += '\0';
  std::string a = whole.Send(bytes);
  std::string b;
  // One byte per Feed call splits CR from LF and ESC from its letter, so the engine has to keep
  // partial input between calls.
  for (char c : bytes) b += sliced.Send(std::string_view(&c, 1));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.substr(a.size() - 4), "EN\r\n");
  Rec lf;
  // Bare LF ends the lines here, and the reply must still equal the one to CR LF.
  EXPECT_EQ(lf.Send("TS1\n\x1bTLF01,10\n"), a);
  EXPECT_EQ(whole.Status(), "ER0\r\n") << "the NUL after the list command is no command";
}

TEST(RecorderCommands, LogsEveryCommandOnce) {
  Rec rec;
  // Mixes the forms in one stream. ESC S is logged as STATUS and ESC T as TRIGGER, the semicolon
  // before ESC S makes no entry of its own, and the byte E1 is written as the four characters \xE1
  // to keep the log readable.
  rec.Send(";\x1bS;LD1,07\r\n;\x1bS;TS0\r\n\x1bTFM0,01,02\r\nSGTITLE,A\xE1\r\n");
  EXPECT_EQ(rec.r.TakeLog(), (std::vector<std::string>{"STATUS", ";LD1,07", "STATUS", ";TS0",
                                                       "TRIGGER", "FM0,01,02",
                                                       "SGTITLE,A\\xE1"}));
  // TakeLog hands over the entries and empties the log, so a second call straight after gives
  // nothing.
  EXPECT_TRUE(rec.r.TakeLog().empty());
}

TEST(RecorderListing, MainListHasTheRecorderWideLinesThenEachChannelInOrder) {
  Rec rec(Config(10));
  auto lines = rec.List(1, 10);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "EN");
  std::vector<std::string> heads;
  for (const auto& l : lines) heads.push_back(l.substr(0, 2));
  // Recorder-wide lines first, in the order the program sends them.
  std::vector<std::string> first(heads.begin(), heads.begin() + 5);
  EXPECT_EQ(first, (std::vector<std::string>{"SC", "SE", "SS", "SG", "SG"}));
  // Gives the position of a line, or lines.size() when it is missing; the checks against
  // lines.size() below rely on that.
  auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  EXPECT_LT(at("SI00:01,00:05,00:10,OFF,26/12/01,08:00:00"), at("UL1,ON,EXT,2V,1,kPa"));
  EXPECT_LT(at("UL1,ON,EXT,2V,1,kPa"), at("DT1,1,-20000,0"));
  EXPECT_LT(at("DT1,3,20000,1000"), at("SR01,TC,TYPE-J,0,4000"));
  // Per channel: range, six alarm levels, the options, partial recording.
  auto sr05 = at("SR05,VOLT,2V,-20000,20000");
  // Must stop the test when the line is missing, because the iterator arithmetic below would
  // otherwise run past the end.
  ASSERT_LT(sr05, static_cast<long>(lines.size()));
  // Thirteen lines are one range, six alarm levels and the six options WC, SV, SB, SF, ST and SZ.
  // The partial recording line SP is the fourteenth and is checked separately.
  std::vector<std::string> ch5(lines.begin() + sr05, lines.begin() + sr05 + 13);
  EXPECT_EQ(ch5, (std::vector<std::string>{
                     "SR05,VOLT,2V,-20000,20000", "SA05,1,ON,H,10000,ON,E07", "SA05,2,OFF",
                     "SA05,3,OFF", "SA05,4,OFF", "SA05,5,OFF", "SA05,6,OFF", "WC05,ON", "SV05,OFF",
                     "SB05,ON", "SF05,ON,OFF", "ST05,TAG05", "SZ05,0,100"}));
  EXPECT_EQ(lines[sr05 + 13], "SP05,OFF");
  // The last line is EN, so the one before it must be the SP line that closes the last channel.
  EXPECT_EQ(heads[lines.size() - 2], "SP");
  EXPECT_EQ(std::count(heads.begin(), heads.end(), "SR"), 10);
  EXPECT_EQ(std::count(heads.begin(), heads.end(), "SO"), 0);
  // The default state has the varied channels the program must handle.
  for (const char* l : {"SR07,SCALE,VOLT,6V,1000,5000,0,1000,1,kPa", "SR08,DELTA,01,-500,500",
                        "SR09,SKIP", "SR03,RTD,Pt100:1,0,2000", "SA01,2,ON,L,500,OFF"})
    EXPECT_LT(at(l), static_cast<long>(lines.size())) << l;
}

TEST(RecorderListing, ComputationListHasConstantsThenChannels31To60) {
  Rec rec(Config(10, true));
  auto lines = rec.List(31, 60);
  // 30 constants, then 30 channels of 13 lines, then EN: 30 + 390 + 1 = 421. A channel here has
  // one line less than a measuring channel because SV is missing.
  ASSERT_EQ(lines.size(), 30u + 30u * 13u + 1u);
  EXPECT_EQ(lines[0], "SK01,1.0000");
  EXPECT_EQ(lines[1], "SK02,2.5000");
  // Constants take indexes 0 to 29, so index 30 is the first line of channel 31.
  EXPECT_EQ(lines[30], "SO31,ON,01+02,0,8000,1,C");
  EXPECT_EQ(lines[31], "SA31,1,ON,H,6000,OFF");
  EXPECT_EQ(lines.back(), "EN");
  for (const auto& l : lines) EXPECT_NE(l.substr(0, 2), "SV") << "no moving average on 31-60";
  Rec plain(Config(10));
  // Without the option the request is refused as a whole: no lines, not even EN, and the refusal
  // shows in the status.
  EXPECT_TRUE(plain.List(31, 60).empty());
  EXPECT_EQ(plain.Status(), "ER2\r\n");
}

TEST(RecorderListing, EverySettingSentIsListedAndAListingSentBackListsTheSame) {
  // One command of every kind the program's encoder writes, as it writes them.
  const std::vector<std::string> sent = {
      "SC600", "SE30,2min", "SSLOGGING,CHANGE,FIX", "SGTITLE,12345678901234567890123456789012",
      "SGPANEL,PANEL TEXT 16CH", "SGCONT-3,THIRD", "SGALM-5,FIFTH ALARM", "SH2,A SECOND HEADER",
      "SI1h", "UL3,ON,50V,INT-\xE1" "C,3,m3/h", "DT3,1,-5000,0", "DT3,33,5000,100000",
      "SR02,DELTA,01,-1000,1000", "SR04,SCALE,RTD,Pt100:1,0,2000,-100,100,2,mm",
      "SR06,DI,VOLT", "SR08,UL,UL3,0,5000", "SR10,RRJC,02,0,3000", "SR20,ACA,2.5Arms,0,3000",
      "SR30,SKIP", "SA04,6,ON,dL,-50,ON,S10", "SA04,5,ON,RL,25,OFF", "WC30,ON", "SV04,ON",
      "SB04,ON", "SF04,OFF,ON,7", "ST04,7CHARS!", "SZ04,10,90", "SP04,ON,99,-100",
      "SK07,1.23E+05", "SO45,ON,K07*(01-02),-99999,99999,3,kW", "SA45,1,ON,H,500,ON,I12",
      "ST60,LAST", "SP60,ON,1,0",
  };
  Rec a(Config(30, true));
  for (const std::string& line : sent) {
    EXPECT_EQ(a.Send(line + "\r\n"), "");
    // Reading the status after each line ties a refusal to the line that caused it, and stops
    // before later checks fail for the same reason.
    ASSERT_EQ(a.Status(), "ER0\r\n") << line;
  }
  auto main = a.List(1, 30);
  auto computation = a.List(31, 60);
  std::vector<std::string> all = main;
  all.insert(all.end(), computation.begin(), computation.end());
  for (std::string line : sent) {
    // UL3 is sent with the voltage before the junction but listed the other way round, so the
    // expected text is changed to match. The literal is split because C is a hex digit and would
    // otherwise be read as part of the \xE1 escape.
    if (line.compare(0, 3, "UL3") == 0) line = "UL3,ON,INT-\xE1" "C,50V,3,m3/h";  // junction first
    EXPECT_NE(std::find(all.begin(), all.end(), line), all.end()) << line;
  }

  // Another recorder that is sent the whole listing lists the same lines.
  Rec b(Config(30, true));
  for (const std::string& line : all) {
    // EN ends a listing and is no setting. It occurs twice in the joined lines, after the main
    // part and at the very end, so it is skipped and the loop goes on.
    if (line == "EN") continue;
    b.Send(line + "\r\n");
    ASSERT_EQ(b.Status(), "ER0\r\n") << line;
  }
  // Comparing whole listings also covers the order and the lines that were left at their defaults.
  EXPECT_EQ(b.List(1, 30), main);
  EXPECT_EQ(b.List(31, 60), computation);
}

TEST(RecorderListing, ConstantsWrittenWithCmcAreListedInTheProgramsConstantForm) {
  // The form keeps five significant digits: 1.5 becomes 1.5000 and 12345.6 becomes 12346. 99999.5
  // would round to six digits before the point, so it changes to 1.0E+05. In the exponent form
  // -0.358397 rounds to -3.5840 and loses its trailing zero, giving -3.584E-01.
  struct {
    double value;
    const char* text;
  } cases[] = {{1.5, "1.5000"},   {1234.5, "1234.5"}, {0.001, "1.0E-03"}, {0, "0"},
               {-250000, "-2.5E+05"}, {12345.6, "12346"}, {-42.25, "-42.250"},
               // The exponent form is 10 characters at most (11 when negative):
               // fewer mantissa digits, trailing zeros dropped.
               {123456789, "1.2346E+08"}, {0.123457, "1.2346E-01"}, {-0.358397, "-3.584E-01"},
               {99999.5, "1.0E+05"},  {-123456.789, "-1.2346E+05"}, {0.000123, "1.23E-04"}};
  for (const auto& c : cases) {
    Rec rec(Config(10, true));
    char cmd[64];
    // %f writes six decimals, so the values in the table have no more than that; a longer one
    // would be rounded before the recorder saw it.
    std::snprintf(cmd, sizeof cmd, ";CMC05=%f\r\n", c.value);
    rec.Send(cmd);
    auto lines = rec.List(31, 60);
    ASSERT_GT(lines.size(), 5u);
    // SK01 is at index 0, so constant 5 is at index 4.
    EXPECT_EQ(lines[4], std::string("SK05,") + c.text) << c.value;
  }
}

TEST(RecorderSettingsFile, LoadsLinesUpToEnAndNamesTheFirstRefusedLine) {
  Recorder r(Config(10));
  std::string error;
  // The empty line is passed over and reading ends at EN, so the SC7 after it has no effect and
  // SC100 is what the listing shows.
  EXPECT_TRUE(r.LoadSettings("SC100\r\nSR03,SKIP\r\n\r\nST04,AB   \r\nEN\r\nSC7\r\n", error))
      << error;
  auto lines = r.Listing(1, 10);
  EXPECT_EQ(lines[0], "SC100");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SR03,SKIP"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ST04,AB   "), lines.end())
      << "blanks that end a text belong to it";
  EXPECT_FALSE(r.LoadSettings("SC200\nSR11,SKIP\nSC300\n", error));
  EXPECT_EQ(error, "line 2: refused: SR11,SKIP");
  EXPECT_EQ(r.Listing(1, 10)[0], "SC200");
}

// Headers are taken up to the recorder's header length, 80 unless set; a
// longer one makes a listing line as long as a setting line may be.
TEST(RecorderSettingsFile, HeadersAreTakenUpToTheRecordersHeaderLength) {
  struct Case {
    int length;      // 0: the recorder's own
    size_t text;     // characters of header text sent
    int status;
  } cases[] = {{0, 80, 0}, {0, 81, 2}, {195, 195, 0}, {195, 196, 2}};
  for (const Case& c : cases) {
    RecorderConfig config = Config(10);
    // Length 0 leaves the field untouched, so the first two cases test the built-in limit of 80:
    // 80 characters are taken and 81 refused.
    if (c.length > 0) config.headerLength = c.length;
    Rec rec(config);
    const std::string line = "SH3," + std::string(c.text, 'H');
    rec.Send(line + "\r\n");
    EXPECT_EQ(rec.Status(), "ER" + std::to_string(c.status) + "\r\n") << c.length << " " << c.text;
    const auto listing = rec.r.Listing(1, 10);
    // A header that is too long is refused and not cut: the full line must then be missing from
    // the listing.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), line), c.status == 0 ? 1 : 0);
  }
}

size_t Bytes(const std::vector<std::string>& lines) {
  size_t n = 0;
  // Adds back the CR LF that Lines removed, to get the number of bytes sent.
  for (const auto& l : lines) n += l.size() + 2;
  return n;
}

TEST(RecorderMeasurements, ReplySizeFitsWhatTheAcquisitionWaitsFor) {
  struct {
    int channels;
    bool computation;
    int last;
    size_t expectedReplyBytes;  // what the acquisition waits for: 90% of the reply
  } cases[] = {{10, false, 10, 349}, {20, false, 20, 673}, {30, false, 30, 997}, {10, true, 60, 1969}};
  for (const auto& c : cases) {
    Rec rec(Config(c.channels, c.computation));
    char cmd[64];
    std::snprintf(cmd, sizeof cmd, ";TS0\r\n\x1bTFM0,01,%02d\r\n", c.last);
    auto lines = rec.Lines(cmd);
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.last) + 2);
    size_t bytes = Bytes(lines);
    // The DATE and TIME lines take 12 characters plus CR LF each, 28 together, and a channel line
    // takes 34 plus CR LF, 36. Ten channels give 360 + 28 = 388 bytes.
    EXPECT_EQ(bytes, static_cast<size_t>(36 * c.last + 28)) << c.last;
    // Ties the table to the formula: 90% of 388 is 349.2, cut to 349. If the line width changes,
    // the table has to change with it.
    EXPECT_EQ(static_cast<size_t>((36 * c.last + 28) * 0.9), c.expectedReplyBytes);
    EXPECT_GE(bytes, c.expectedReplyBytes);
    for (size_t i = 2; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size() + 1, 40u) << "fits the 40-byte read: " << lines[i];
      // An E in the second column marks the end of the reply, so it must be on the last channel
      // line and on no channel line before it.
      EXPECT_EQ(lines[i][1] == 'E', i + 1 == lines.size()) << lines[i];
    }
  }
}

TEST(RecorderMeasurements, LinesCarryKindMarksAndValueOfEachChannel) {
  Rec rec(Config(10));
  auto lines = rec.Lines(";TS0\r\n\x1bTFM0,01,10\r\n");
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "DATE93/12/21");
  EXPECT_EQ(lines[1], "TIME10:35:07");
  EXPECT_EQ(lines[2].substr(0, 2), "T ");
  // Columns 14-15 hold the channel, 17-22 the unit padded with blanks and 23 a comma; the value
  // starts at column 24. Channel n is at index n + 1, after the DATE and TIME lines.
  EXPECT_EQ(lines[2].substr(14, 10), "01 C     ,");
  EXPECT_EQ(lines[10].substr(0, 2), "S ") << "channel 9 is skipped";
  EXPECT_EQ(lines[11].substr(0, 2), "VE");
  EXPECT_EQ(lines[8].substr(14, 10), "07 kPa   ,") << "a scaled channel shows its scale unit";
  // Every measured value lies within its channel's span.
  struct {
    size_t line;
    double lo, hi;
  } spans[] = {{2, 0, 400}, {3, -100, 300}, {4, 0, 200}, {6, -2, 2}, {8, 0, 100}, {11, -50, 50}};
  // The limits are the spans of the default settings with the decimal point placed: channel 1 has
  // 0 to 4000 in tenths, so 0 to 400, and channel 5 on the 2V range has -20000 to 20000, so -2 to
  // 2.
  for (const auto& s : spans) {
    double v = std::stod(lines[s.line].substr(24));
    EXPECT_GE(v, s.lo) << lines[s.line];
    EXPECT_LE(v, s.hi) << lines[s.line];
  }
  // Two levels of channel 1 have alarms: H at 300.0 and L at 50.0; the mark
  // of a level shows its type while the value is beyond the setpoint.
  double v1 = std::stod(lines[2].substr(24));
  // Each alarm level has a two-character mark starting at column 2, so level 1 is at 2 and level 2
  // at 4. The expected mark is worked out from the value shown, so the test holds whatever the
  // simulated value is.
  EXPECT_EQ(lines[2].substr(2, 2), v1 > 300.0 ? "H " : "  ");
  EXPECT_EQ(lines[2].substr(4, 2), v1 < 50.0 ? "L " : "  ");
}

TEST(RecorderMeasurements, ValuesDependOnTimeChannelAndSeedOnly) {
  auto reply = [](uint32_t seed, double seconds) {
    RecorderConfig c = Config(10);
    c.seed = seed;
    Recorder r(c);
    r.SetClock([seconds] {
      sim::SimTime t = FixedTime();
      // Only the running seconds change; the date and time of day stay as they are. A difference
      // between the replies for 10 and 13 therefore comes from the measured values and not from
      // the TIME line.
      t.seconds = seconds;
      return t;
    });
    r.Feed(";TS0\r\n\x1bTFM0,01,10\r\n");
    return r.TakeOutput();
  };
  EXPECT_EQ(reply(1, 10), reply(1, 10));
  EXPECT_NE(reply(1, 10), reply(2, 10));
  EXPECT_NE(reply(1, 10), reply(1, 13));
}

TEST(RecorderMeasurements, ChannelsBeyondTheRecorderAreSkippedLines) {
  Rec rec(Config(10, true));
  auto lines = rec.Lines(";TS0\r\n\x1bTFM0,01,60\r\n");
  ASSERT_EQ(lines.size(), 62u);
  // The index is 2 for DATE and TIME plus the channel number less one, so 2 + 10 is channel 11.
  EXPECT_EQ(lines[2 + 10][0], 'S') << "channel 11 of a 10-channel recorder";
  EXPECT_EQ(lines[2 + 29][0], 'S');
  EXPECT_EQ(lines[2 + 30][0], 'C') << "computation channel 31 is on";
  EXPECT_EQ(lines[2 + 32][0], 'S') << "computation channel 33 is off";
  // Channel 60 is skipped but is still the last line, so it has to carry the end mark as well.
  EXPECT_EQ(lines[61].substr(0, 2), "SE");
}

TEST(RecorderMeasurements, TheRequestIsAnsweredOncePerTrigger) {
  Rec rec(Config(10));
  EXPECT_FALSE(rec.Send(";TS0\r\n\x1bTFM0,01,10\r\n").empty());
  // The first request used up the trigger, so the same request is now refused and sends nothing.
  EXPECT_EQ(rec.Send("FM0,01,10\r\n"), "");
  EXPECT_EQ(rec.Status(), "ER2\r\n");
  // A new trigger is enough without another TS0: the selection outlives both the answered and the
  // refused request.
  EXPECT_FALSE(rec.Send("\x1bTFM0,01,10\r\n").empty());
}

TEST(RecorderCard, DirectoryHasTitleFilesAndEnd) {
  Rec rec;
  auto lines = rec.Lines(";TS3\r\n\x1bT;MF0\r\n");
  // The title line starts with a blank. A file line has the name padded to nine characters, the
  // start, the number of samples, the number of channels and the interval.
  EXPECT_EQ(lines, (std::vector<std::string>{" QMCARD01",
                                             "DATA01   ,D26/12/01 08:00:00,120,10,1min",
                                             "RUN02    ,D26/12/02 14:30:00,20,5,INTVL", "END"}));
}

TEST(RecorderCard, FileReadOutHasHeadBlocksAndChannelLines) {
  Rec rec;
  // Asks for channels 8 to 10 of samples 5 to 6.
  auto lines = rec.Lines(";TS3\r\n\x1bT;MF1,DATA01,08,10,5,6\r\n");
  // Three head lines, then for each of the two samples a *B line and three channel lines: 3 + 2 *
  // 4 = 11. A skipped channel still takes its line.
  ASSERT_EQ(lines.size(), 3u + 2u * 4u);
  EXPECT_EQ(lines[0], "0005-0006,3,1min,DATA01");
  EXPECT_EQ(lines[1], "26/12/01");
  EXPECT_EQ(lines[2], "08:00:00");
  EXPECT_EQ(lines[3], "*B00005");
  EXPECT_EQ(lines[4].substr(0, 10), "D C     08");
  EXPECT_EQ(lines[5], "S       09,0.0") << "channel 9 was skipped in this file";
  EXPECT_EQ(lines[7], "*B00006");
  EXPECT_EQ(lines[10].substr(0, 10), "VEV     10");
  // The end mark belongs to the very last line, so the last channel line of the first sample must
  // not carry it.
  for (size_t i = 3; i + 1 < lines.size(); ++i) EXPECT_NE(lines[i][1], 'E') << lines[i];
}

TEST(RecorderCard, RequestsThatCannotBeServedGetHashLines) {
  // #N answers an unknown file name and #E a range that cannot be read: DATA01 has samples 1 to
  // 120, so 0 and 121 both fail, as does a first channel above the last. With cardError set, even
  // requests that are otherwise valid get #E.
  struct {
    const char* request;
    const char* reply;
    bool cardError;
  } cases[] = {
      {";MF1,NOFILE,01,10,1,1", "#N", false}, {";MF1,DATA01,01,10,0,1", "#E", false},
      {";MF1,DATA01,01,10,1,121", "#E", false}, {";MF1,DATA01,10,01,1,1", "#E", false},
      {";MF0", "#E", true}, {";MF1,DATA01,01,10,1,1", "#E", true},
  };
  for (const auto& c : cases) {
    RecorderConfig config = Config();
    config.faults.cardError = c.cardError;
    Rec rec(config);
    EXPECT_EQ(rec.Lines(std::string(";TS3\r\n\x1bT") + c.request + "\r\n"),
              std::vector<std::string>{c.reply})
        << c.request;
  }
}

TEST(RecorderCard, DescriptionFileGivesTitleAndFiles) {
  sim::Card card;
  std::string error;
  ASSERT_TRUE(sim::ParseCardDescription(
      "# a test card\ntitle LAB-7\nfile run1 50 3-6 skip=4 date=93/12/21 time=10:35:07\n"
      "file EMPTY 1 1-1 interval=10min\n",
      card, error))
      << error;
  EXPECT_EQ(card.title, "LAB-7");
  ASSERT_EQ(card.files.size(), 2u);
  // Names are stored in capitals, so run1 in the description becomes RUN1.
  EXPECT_EQ(card.files[0].name, "RUN1");
  EXPECT_EQ(card.files[0].skipped, std::vector<int>{4});
  Rec rec;
  rec.r.SetCard(card);
  // The count of 4 covers channels 3 to 6 including the skipped one. No interval was given for
  // this file, so it shows 1min.
  EXPECT_EQ(rec.Lines(";TS3\r\n\x1bT;MF0\r\n")[1], "RUN1     ,D93/12/21 10:35:07,50,4,1min");

  const char* bad[][2] = {
      {"file TOOLONGNAME 5 1-2", "line 1: a file name has at most 8 characters"},
      {"title A\nfile X 0 1-2", "line 2: the sample count must be 1 to 32000"},
      {"file X 5 3-2", "line 1: the channels are FIRST-LAST within 1-60"},
      {"file X 5 1-2 colour=red", "line 1: unknown key: colour"},
      {"folder X", "line 1: expected 'title' or 'file'"},
  };
  for (const auto& b : bad) {
    sim::Card c;
    EXPECT_FALSE(sim::ParseCardDescription(b[0], c, error)) << b[0];
    EXPECT_EQ(error, b[1]);
  }
}

TEST(RecorderCard, AnOddCardListsAndSendsWhatItsDescriptionSays) {
  sim::Card card;
  std::string error;
  // The doubled backslashes leave the escapes in the text for the parser, which turns \x1b, \x07
  // and \x22 into single characters. This gets control characters and a quote into a title, a
  // listed name and a unit.
  ASSERT_TRUE(sim::ParseCardDescription("title T\\x1bX\nfile EVIL 2 1-2 listed=../EV\\x07 unit=a\\x22b extra=2\n",
                                        card, error))
      << error;
  RecorderConfig config = Config();
  config.faults.cardNoEnd = true;
  Rec rec(config);
  rec.r.SetCard(card);
  // The file appears under its listed name, not EVIL, and the channel count stays 2 although two
  // extra lines are sent per sample. cardNoEnd does not affect the END of the directory.
  EXPECT_EQ(rec.Lines(";TS3\r\n\x1bT;MF0\r\n"),
            (std::vector<std::string>{" T\x1bX", "../EV\x07   ,D26/12/01 08:00:00,2,2,1min", "END"}));
  // The file is asked for by its listed name, in small letters, and is still found.
  auto lines = rec.Lines(";TS3\r\n\x1bT;MF1,../ev\x07,01,02,1,2\r\n");
  // A sample has one *B line, two channels and two extras, so the total is 3 + 2 * 5 = 13.
  ASSERT_EQ(lines.size(), 3u + 2u * 5u) << "two channels and two extra lines per sample";
  EXPECT_EQ(lines[4].substr(1, 9), " a\"b   01");
  EXPECT_EQ(lines[7].substr(0, 10), "R a\"b   04") << "an extra line is a recorded channel";
  // Unlike the usual read-out, this loop includes the last line: with cardNoEnd set it must lack
  // the end mark too.
  for (size_t i = 3; i < lines.size(); ++i) EXPECT_NE(lines[i][1], 'E') << lines[i];

  const char* bad[][2] = {
      {"file X 5 1-2 listed=TOO_LONG_X", "line 1: listed is a name of 1 to 9 characters without blanks or commas"},
      {"file X 5 1-2 unit=\\x0d", "line 1: unit has 1 to 6 characters"},
      {"file X 5 1-2 extra=0", "line 1: extra is a number of lines 1-200"},
      {"title A\\x4", "line 1: a title is one word of at most 10 characters without commas"},
  };
  for (const auto& b : bad) {
    sim::Card c;
    EXPECT_FALSE(sim::ParseCardDescription(b[0], c, error)) << b[0];
    EXPECT_EQ(error, b[1]);
  }
}

TEST(RecorderCard, SettingsStoredOnTheCardAreLoadedBack) {
  Rec rec;
  // SC77 is saved to the card as KEEP, then SC5 replaces it in the recorder. Only a real load can
  // bring 77 back, and the small letters in LIkeep must find the same file.
  rec.Send("SC77\r\nLOKEEP\r\nSC5\r\n");
  EXPECT_EQ(rec.r.Listing(1, 30)[0], "SC5");
  rec.Send("LIkeep\r\n");
  EXPECT_EQ(rec.Status(), "ER0\r\n");
  EXPECT_EQ(rec.r.Listing(1, 30)[0], "SC77");
}

TEST(RecorderState, DumpHoldsSettingsDisplaysTriggersAndCardSettings) {
  Rec rec(Config(10, true));
  rec.Send("SC44\r\n;UD1,07\r\nWRSTOP,A,INTVL,1K,0,OFF,   ,OFF,OFF\r\nLOKEEP\r\n");
  std::vector<std::string> state = rec.r.State();
  std::vector<std::string> listing = rec.r.Listing(1, 10);
  std::vector<std::string> computation = rec.r.Listing(31, 60);
  // The dump is the two listings followed by four lines: the two displays, the last memory-write
  // trigger and the name of the stored settings file.
  ASSERT_EQ(state.size(), listing.size() + computation.size() + 4);
  EXPECT_TRUE(std::equal(listing.begin(), listing.end(), state.begin()));
  EXPECT_EQ(state[0], "SC44");
  EXPECT_EQ(state[listing.size()], computation[0]);
  // The display lines are kept without the leading semicolon, and LD1,00 appears although no LD
  // command was sent.
  EXPECT_EQ(std::vector<std::string>(state.end() - 4, state.end()),
            (std::vector<std::string>{"UD1,07", "LD1,00", "WRSTOP,A,INTVL,1K,0,OFF,   ,OFF,OFF", "LO KEEP"}));
}

TEST(RecorderFaults, ShapeWhatIsSent) {
  {
    RecorderConfig c = Config();
    c.faults.mute = true;
    Rec rec(c);
    EXPECT_EQ(rec.Status(), "");
    EXPECT_EQ(rec.Send(";TS1\r\n\x1bTLF01,30\r\n"), "");
  }
  {
    RecorderConfig c = Config();
    // The limit counts lines over the life of the recorder, not per request: the listing uses up
    // all three, so the status that follows gets no answer. The line goes quiet but is not hung
    // up.
    c.faults.answerLines = 3;
    Rec rec(c);
    EXPECT_EQ(rec.List(1, 30).size(), 3u);
    EXPECT_EQ(rec.Status(), "");
    EXPECT_FALSE(rec.r.HungUp());
  }
  {
    RecorderConfig c = Config();
    c.faults.garbleStatus = true;
    Rec rec(c);
    rec.Send(";LD1,45\r\n");
    EXPECT_EQ(rec.Status(), "ER?2\r\n");
  }
  {
    RecorderConfig c = Config();
    // The prefix is compared without the leading semicolon, so LD1,30 also catches ;LD1,30.
    // Commands that match no prefix, such as ;LD1,20, are accepted as usual.
    c.faults.rejectPrefixes = {"LD1,30", "SR"};
    Rec rec(c);
    for (const char* cmd : {";LD1,30", "SR01,SKIP"}) {
      rec.Send(std::string(cmd) + "\r\n");
      EXPECT_EQ(rec.Status(), "ER2\r\n") << cmd;
    }
    rec.Send(";LD1,20\r\n");
    EXPECT_EQ(rec.Status(), "ER0\r\n");
  }
  {
    RecorderConfig c = Config(10);
    c.faults.noListEnd = true;
    Rec rec(c);
    const std::vector<std::string> once = rec.r.Listing(1, 10);
    const std::vector<std::string> lines = rec.List(1, 10);
    // The listing starts over from its first line until the fixed number of lines is reached, so a
    // reader that waits for EN gets a long but finite reply.
    ASSERT_EQ(lines.size(), static_cast<size_t>(sim::NO_END_LISTING_LINES));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "EN"), 0);
    EXPECT_EQ(lines[once.size()], once[0]);  // round again
  }
  {
    // Taken and forgotten: no refusal, the old setting stays; a command the
    // recorder would refuse anyway is still refused.
    RecorderConfig c = Config(10);
    c.faults.ignorePrefixes = {"SR05"};
    Rec rec(c);
    const std::vector<std::string> before = rec.r.Listing(1, 10);
    for (const char* cmd : {"SR05,SKIP", "SR05,VOLT,2V,-10000,10000"}) {
      rec.Send(std::string(cmd) + "\r\n");
      EXPECT_EQ(rec.Status(), "ER0\r\n") << cmd;
    }
    rec.Send("SR05,VOLT,99V,0,1\r\n");
    EXPECT_EQ(rec.Status(), "ER2\r\n");
    EXPECT_EQ(rec.r.Listing(1, 10), before);
    rec.Send("SR06,SKIP\r\n");
    EXPECT_EQ(rec.Status(), "ER0\r\n");
    EXPECT_NE(rec.r.Listing(1, 10), before);
  }
  {
    // The front panel's change comes once, right after the second command
    // line; status requests and triggers are no command lines.
    RecorderConfig c = Config(10);
    c.faults.changeAfter = 2;
    c.faults.changeLines = {"SC600", "ST03,PANEL"};
    Rec rec(c);
    // TakesSetting only checks a line: the held settings below still show SC20 afterwards.
    EXPECT_TRUE(rec.r.TakesSetting("SC600"));
    EXPECT_FALSE(rec.r.TakesSetting("SC0"));
    auto held = [&rec] {
      std::vector<std::string> lines;
      for (const std::string& line : rec.r.Listing(1, 10))
        if (line.rfind("SC", 0) == 0 || line.rfind("ST03", 0) == 0) lines.push_back(line);
      return lines;
    };
    const std::vector<std::string> before = {"SC20", "ST03,TAG03"};
    // Counts as one command line, ;LD1,10, so the change is still to come.
    rec.Send(";LD1,10\r\n;\x1bS\x1bT");
    EXPECT_EQ(held(), before);
    rec.Send("SC30\r\n");
    // SC30 is the second command line. It is carried out first and the panel's SC600 then replaces
    // it, so 30 does not show.
    EXPECT_EQ(held(), (std::vector<std::string>{"SC600", "ST03,PANEL"}));
    rec.Send("SC40\r\nSC50\r\n");  // later commands are the PC's again
    EXPECT_EQ(held(), (std::vector<std::string>{"SC50", "ST03,PANEL"}));
  }
  // With 0 the recorder hangs up before the first reply is sent; with 2 the third request goes
  // unanswered.
  for (int n : {0, 2}) {
    RecorderConfig c = Config();
    c.faults.hangupAfter = n;
    Rec rec(c);
    EXPECT_EQ(rec.Send(";\x1bS;\x1bS;\x1bS"), n == 0 ? "" : "ER0\r\nER0\r\n") << n;
    EXPECT_TRUE(rec.r.HungUp()) << n;
  }
}

}  // namespace
