/*
 * Checks setting lines field by field and keeps the accepted ones as text in a map, from which the
 * listing and the decoded channel data are both read back. Accept picks the branch by the first
 * two characters, handles recorder-wide lines itself and passes the rest to AcceptChannelLine. Put
 * stores a line under a key made from its head, and the listing code must build the same keys to
 * find it again. Decode parses the stored text anew, and Channel caches the result until the next
 * Put. The default state is loaded through Accept too, so it obeys the same checks.
 */
#include "sim/setting_store.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "sim/text.h"

namespace sim {

// The position of an entry is its range code: TYPES, the user-table check and Decode use these
// numbers directly (2..8 the voltage ranges, 42..44 UL1..UL3), so inserting or reordering entries
// means changing them as well. The pairs are indexed by the store's temperature unit, so TYPE-K
// shows one decimal in C and none in F.
const std::array<RangeInfo, RANGE_COUNT> RANGES = {{
    {"VOLT", {0, 0}, {"", ""}},
    {"CONTACT", {0, 0}, {"", ""}},
    {"20mV", {3, 3}, {"mV", "mV"}},
    {"60mV", {2, 2}, {"mV", "mV"}},
    {"200mV", {2, 2}, {"mV", "mV"}},
    {"2V", {4, 4}, {"V", "V"}},
    {"6V", {3, 3}, {"V", "V"}},
    {"20V", {3, 3}, {"V", "V"}},
    {"50V", {2, 2}, {"V", "V"}},
    {"TYPE-R", {1, 0}, {"C", "F"}},
    {"TYPE-S", {1, 0}, {"C", "F"}},
    {"TYPE-B", {1, 0}, {"C", "F"}},
    {"TYPE-K", {1, 0}, {"C", "F"}},
    {"TYPE-E", {1, 1}, {"C", "F"}},
    {"TYPE-J", {1, 1}, {"C", "F"}},
    {"TYPE-T", {1, 1}, {"C", "F"}},
    {"TYPE-L", {1, 1}, {"C", "F"}},
    {"TYPE-U", {1, 1}, {"C", "F"}},
    {"TYPE-N", {1, 0}, {"C", "F"}},
    {"TYPE-W", {1, 0}, {"C", "F"}},
    {"Kp-Au7Fe", {1, 1}, {"K", "K"}},
    {"JPt100:1", {1, 1}, {"C", "F"}},
    {"JPt100:2", {1, 1}, {"C", "F"}},
    {"JPt50:2", {1, 1}, {"C", "F"}},
    {"Pt100:1", {1, 1}, {"C", "F"}},
    {"Pt100:2", {1, 1}, {"C", "F"}},
    {"JPt100:1-H", {2, 1}, {"C", "F"}},
    {"JPt100:2-H", {2, 1}, {"C", "F"}},
    {"Pt100:1-H", {2, 1}, {"C", "F"}},
    {"Pt100:2-H", {2, 1}, {"C", "F"}},
    {"J263*B", {1, 1}, {"K", "K"}},
    {"Ni100:1-S", {1, 1}, {"C", "F"}},
    {"Ni100:1-D", {1, 1}, {"C", "F"}},
    {"Ni120:1", {1, 1}, {"C", "F"}},
    {"Cu10:GE", {1, 1}, {"C", "F"}},
    {"Cu10:L&N", {1, 1}, {"C", "F"}},
    {"Cu10:WEED", {1, 1}, {"C", "F"}},
    {"Cu10:BAILEY", {1, 1}, {"C", "F"}},
    {"25Vrms", {2, 2}, {"V", "V"}},
    {"250Vrms", {1, 1}, {"V", "V"}},
    {"250mArms", {1, 1}, {"mA", "mA"}},
    {"2.5Arms", {3, 3}, {"A", "A"}},
    {"UL1", {0, 0}, {"", ""}},
    {"UL2", {0, 0}, {"", ""}},
    {"UL3", {0, 0}, {"", ""}},
}};

namespace {

// Input types of the range command and the range codes each may use.
struct TypeInfo {
  // Matched without regard to letter case by TypeIndex.
  const char* name;
  // Inclusive bounds into RANGES; -1 marks a type that has no range codes of its own.
  int firstRange, lastRange;
  // Copied to ChannelInfo::kind by Decode; TC and RRJC share 'T', ACV and ACA share 'A'.
  char kind;
};
// AcceptRange and Decode test positions in this table as plain numbers: 0 SKIP, 1 DELTA, 2 DI, 3
// VOLT, 9 RRJC. A new type can go at the end, but moving these entries breaks both.
constexpr TypeInfo TYPES[] = {
    {"SKIP", -1, -1, 'S'}, {"DELTA", -1, -1, 'D'}, {"DI", 0, 1, 'I'},
    {"VOLT", 2, 8, 'V'},   {"TC", 9, 20, 'T'},     {"RTD", 21, 37, 'R'},
    {"ACV", 38, 39, 'A'},  {"ACA", 40, 41, 'A'},   {"UL", 42, 44, 'U'},
    {"RRJC", -1, -1, 'T'},
};
constexpr int TYPE_COUNT = sizeof(TYPES) / sizeof(TYPES[0]);

int TypeIndex(std::string_view name) {
  for (int i = 0; i < TYPE_COUNT; ++i)
    if (EqualNoCase(name, TYPES[i].name)) return i;
  return -1;
}

// Compared with exact letter case, unlike type and range names: "dH" is an alarm type, "DH" is
// not.
const char* const ALARM_TYPES[] = {"H", "L", "RH", "RL", "dH", "dL"};

bool IsAlarmType(std::string_view s) {
  for (const char* t : ALARM_TYPES)
    if (s == t) return true;
  return false;
}

bool IsOnOff(std::string_view s) { return s == "ON" || s == "OFF"; }

// "I07", "E60", "S3": a relay letter and a number allowed for its kind.
bool IsRelay(std::string_view s) {
  // The letter plus one or two characters of number, enough for the largest relay, E60.
  if (s.size() < 2 || s.size() > 3) return false;
  long n;
  return ParseInteger(s.substr(1), n) && RelayExists(s[0], n);
}

bool IsInteger(std::string_view s) {
  long n;
  return ParseInteger(s, n);
}

// Both bounds are inclusive, and text that is not an integer counts as out of range, so callers
// need no separate check.
bool IntegerIn(std::string_view s, long lo, long hi) {
  long n;
  return ParseInteger(s, n) && n >= lo && n <= hi;
}

// The channel of a per-channel command: two digits after the keyword.
int ChannelOf(std::string_view head) {
  // Exactly four characters, so "SR07" gives 7 and "SR7" gives -1. "SR00" gives 0, which
  // ChannelExists then refuses.
  if (head.size() != 4 || !IsDigit(head[2]) || !IsDigit(head[3])) return -1;
  return (head[2] - '0') * 10 + (head[3] - '0');
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A constant of its own because F and C are hex digits: written in one literal, "\xE1F" would be
// read as a single longer escape.
const char DEGREE = '\xE1';
// Also tells the two middle fields of a UL line apart, since their order may vary. "EXT" must be
// in capitals; the INT- forms may be in either case.
bool IsJunction(std::string_view s) {
  return s == "EXT" || EqualNoCase(s, std::string("INT-") + DEGREE + "F") ||
         EqualNoCase(s, std::string("INT-") + DEGREE + "C");
}

}  // namespace

// The -1 for an unknown name lies below the lower bound of the range checks in this code, so
// callers can compare bounds without testing for it first.
int RangeIndex(std::string_view name) {
  for (int i = 0; i < RANGE_COUNT; ++i)
    if (EqualNoCase(name, RANGES[i].name)) return i;
  return -1;
}

bool RelayExists(char kind, long n) {
  switch (kind) {
    case 'I': return n >= 1 && n <= 12;
    case 'E': return n >= 1 && n <= 60;
    case 'S': return n >= 1 && n <= 10;
    default: return false;
  }
}

// Magnitudes above 0.99999 and up to 99999 are written with a fixed point and about five digits
// (2.5 gives "2.5000"), zero as "0", and the rest with an exponent. For 123456, six and five
// decimals both leave "1.23456e+05", 11 characters, so four are taken: "1.2346E+05".
std::string ConstantTextOf(double v) {
  char b[64];
  auto exponential = [&](double x) {
    // An exponent of at least two digits and a text of at most 10
    // characters (11 for a negative value): six decimals when they fit,
    // else as many as fit, trailing zeros dropped but one kept.
    const size_t width = x < 0 ? 11 : 10;
    std::string text;
    for (int p = 6; p >= 0; --p) {
      std::snprintf(b, sizeof b, "%.*e", p, x);
      std::string s = b;
      size_t e = s.find('e');
      std::string mant = s.substr(0, e), exp = s.substr(e);
      // Stops at the zero right after the point, so 0.5 becomes "5.0E-01" and not "5.E-01".
      if (mant.find('.') != std::string::npos)
        while (mant.size() > 2 && mant.back() == '0' && mant[mant.size() - 2] != '.') mant.pop_back();
      text = mant + exp;
      // Precision falls by one per round, so the first text that fits is the most precise one.
      if (text.size() <= width) break;
    }
    return text;
  };
  std::string text;
  double a = std::fabs(v);
  if (a > 99999) {
    text = exponential(v);
  } else if (a > 0.99999) {
    // The limits sit just under the powers of ten so that rounding cannot add a digit: 9.99998
    // with four decimals would print "10.0000", but being above 9.9999 it gets three and prints
    // "10.000".
    int p = a > 9999.9 ? 0 : a > 999.99 ? 1 : a > 99.999 ? 2 : a > 9.9999 ? 3 : 4;
    std::snprintf(b, sizeof b, "%.*f", p, v);
    text = b;
  } else if (v == 0) {
    text = "0";
  } else {
    text = exponential(v);
  }
  // Turns the exponent's 'e' into 'E'; the fixed-point texts have no letters to change.
  return ToUpper(text);
}

// Starts with no lines at all; LoadDefaults fills in the built-in state. temperatureUnit indexes
// the two-element arrays of RangeInfo, so it must be 0 or 1.
SettingStore::SettingStore(int channels, bool computation, int temperatureUnit)
    : channels_(channels), computation_(computation), unit_(temperatureUnit) {}

// Numbers 1..30 are measuring channels, of which the recorder may have fewer, and 31..60 are
// computation channels. With 20 channels and computation, 20 and 31 exist but 21 does not.
bool SettingStore::ChannelExists(int ch) const {
  if (ch >= 1 && ch <= 30) return ch <= channels_;
  return computation_ && ch >= 31 && ch <= 60;
}

// Forgets the decoded data of the whole store, not just of one channel: a user-table line changes
// the channels that use it, and a range line changes the channels measured against it.
void SettingStore::Put(const std::string& key, std::string_view line) {
  lines_[key] = std::string(line);
  decoded_.fill(std::nullopt);
}

// The pointer refers to the text inside the map: a later Put with the same key changes what it
// points to, and clearing the map ends its life.
const std::string* SettingStore::Get(const std::string& key) const {
  auto it = lines_.find(key);
  return it == lines_.end() ? nullptr : &it->second;
}

// Builds the line itself instead of going through Accept, under the same key as an SK command, so
// the two replace each other. Constant 2 set to 2.5 is kept as "SK02,2.5000".
bool SettingStore::SetConstant(int k, double value) {
  if (!computation_ || k < 1 || k > 30) return false;
  Put("SK" + Two(k), "SK" + Two(k) + "," + ConstantTextOf(value));
  return true;
}

// A refusal returns before Put, so the earlier line of that setting stays in force. Branches whose
// last field is free text split again with SplitN and a field limit, so that commas in the text do
// not count as separators.
bool SettingStore::Accept(std::string_view line) {
  if (line.size() < 2) return false;
  std::vector<std::string> f = Split(line, ',');
  // A copy, because some branches below assign f anew.
  const std::string head = f[0];
  // When this equals one of the keywords, the head has at least these two characters, so
  // head.substr(2) below cannot throw.
  std::string kw(line.substr(0, 2));

  if (kw == "SC") {
    if (f.size() != 1 || !IntegerIn(head.substr(2), 1, 1500)) return false;
    Put("SC", line);
    return true;
  }
  if (kw == "SE") {
    f = SplitN(line, ',', 2);
    if (f.size() != 2 || !IntegerIn(f[0].substr(2), 1, 1500) || f[1].size() > 20) return false;
    Put("SE", line);
    return true;
  }
  // TREND and LOGGING share the one key "SS", so a line for either replaces the other.
  if (kw == "SS") {
    if (f.size() != 3) return false;
    std::string a = head.substr(2);
    bool ok = (EqualNoCase(a, "TREND") || EqualNoCase(a, "LOGGING")) &&
              (EqualNoCase(f[1], "NONE") || EqualNoCase(f[1], "PRINT") ||
               EqualNoCase(f[1], "CHANGE")) &&
              (EqualNoCase(f[2], "AUTO") || EqualNoCase(f[2], "FIX"));
    if (!ok) return false;
    Put("SS", line);
    return true;
  }
  if (kw == "SG") {
    f = SplitN(line, ',', 2);
    if (f.size() != 2) return false;
    const std::string& name = f[0];
    size_t limit = 0;
    if (name == "SGTITLE") {
      limit = 32;
    } else if (name == "SGPANEL") {
      limit = 16;
    } else if ((name.size() == 8 && name.compare(0, 7, "SGCONT-") == 0) ||
               (name.size() == 7 && name.compare(0, 6, "SGALM-") == 0)) {
      // Length and prefix are already matched, which leaves this character, the message number
      // 1..5, to check. The full name is the key, so the numbered messages are stored apart.
      char n = name.back();
      if (n < '1' || n > '5') return false;
      limit = 16;
    } else {
      return false;
    }
    if (f[1].size() > limit) return false;
    Put(name, line);
    return true;
  }
  // The length limit applies when the line comes in; lowering it later with SetHeaderLength leaves
  // stored headers as they are.
  if (kw == "SH") {
    f = SplitN(line, ',', 2);
    if (f.size() != 2 || f[0].size() != 3 || f[0][2] < '1' || f[0][2] > '5' || f[1].size() > headerLength_)
      return false;
    Put(f[0], line);
    return true;
  }
  // Either a single field of 1 to 5 characters after the keyword, or the six-field form, where the
  // head's 3..7 characters include the two of "SI". Both go under one key, so the last one sent
  // wins.
  if (kw == "SI") {
    if (f.size() == 1) {
      std::string p = head.substr(2);
      if (p.empty() || p.size() > 5) return false;
    } else {
      if (f.size() != 6) return false;
      if (head.size() < 3 || head.size() > 7 || f[1].size() > 5 || f[2].size() > 5) return false;
      if (!IsOnOff(f[3]) || f[4].size() > 8 || f[5].size() > 8) return false;
    }
    Put("SI", line);
    return true;
  }
  if (kw == "UL") {
    if (head.size() != 3 || head[2] < '1' || head[2] > '3') return false;
    if (f.size() == 2 && f[1] == "OFF") {
      Put(head, line);
      return true;
    }
    f = SplitN(line, ',', 6);
    if (f.size() != 6 || f[1] != "ON" || !IntegerIn(f[4], 0, 5) || f[5].size() > 8) return false;
    // The head is listed junction first; the program sends the range first.
    std::string junction = f[2], range = f[3];
    // "UL1,ON,2V,EXT,1,kPa" is swapped here and stored as "UL1,ON,EXT,2V,1,kPa".
    if (!IsJunction(junction)) std::swap(junction, range);
    int r = RangeIndex(range);
    // The junction is tested again because after a swap it may still be no junction, when neither
    // field was one. Two junction texts fail as well, since RangeIndex does not know the second.
    if (!IsJunction(junction) || r < 2 || r > 8) return false;
    Put(head, head + ",ON," + junction + "," + range + "," + f[4] + "," + f[5]);
    return true;
  }
  // The point number is padded in the key but not in the line: "DT1,1,-20000,0" is found under
  // "DT1,01", the form Listing asks for, and is listed as it was sent.
  if (kw == "DT") {
    if (f.size() != 4 || head.size() != 3 || head[2] < '1' || head[2] > '3' ||
        !IntegerIn(f[1], 1, 33) || !IsInteger(f[2]) || !IsInteger(f[3]))
      return false;
    long p;
    ParseInteger(f[1], p);
    Put(head + "," + Two(static_cast<int>(p)), line);
    return true;
  }
  // The value is kept as it was typed; SetConstant, in contrast, writes it in the recorder's own
  // form.
  if (kw == "SK") {
    if (!computation_ || f.size() != 2) return false;
    long k;
    if (head.size() != 4 || !ParseInteger(head.substr(2), k) || k < 1 || k > 30) return false;
    double v;
    if (!ParseReal(f[1], v)) return false;
    Put(head, line);
    return true;
  }
  return AcceptChannelLine(line, f);
}

// Expects the keyword and a two-digit channel in f[0], which serves as the key. Alarm lines add
// their level, so "SA05,1" and "SA05,2" are stored side by side.
bool SettingStore::AcceptChannelLine(std::string_view line, const std::vector<std::string>& f) {
  std::string kw(line.substr(0, 2));
  int ch = ChannelOf(f[0]);
  if (ch < 0 || !ChannelExists(ch)) return false;
  const std::string& head = f[0];
  if (kw == "SR") {
    if (ch > 30 || !AcceptRange(ch, f)) return false;
    Put(head, line);
    return true;
  }
  // The counterpart of SR for 31..60; the two keywords never share a channel. The split stops at
  // seven fields, which leaves the unit whole as the last one.
  if (kw == "SO") {
    if (ch < 31) return false;
    if (f.size() == 2 && f[1] == "OFF") {
      Put(head, line);
      return true;
    }
    std::vector<std::string> g = SplitN(line, ',', 7);
    if (g.size() != 7 || g[1] != "ON" || g[2].empty() || g[2].size() > 36 || !IsInteger(g[3]) ||
        !IsInteger(g[4]) || !IntegerIn(g[5], 0, 5) || g[6].size() > 6)
      return false;
    Put(head, line);
    return true;
  }
  if (kw == "SA") {
    if (!AcceptAlarm(f)) return false;
    Put(head + "," + f[1], line);
    return true;
  }
  if (kw == "WC" || kw == "SB" || kw == "SV") {
    // SV belongs to measuring channels, and ChannelLines lists it just for those.
    if (f.size() != 2 || !IsOnOff(f[1]) || (kw == "SV" && ch > 30)) return false;
    Put(head, line);
    return true;
  }
  if (kw == "SF") {
    if ((f.size() != 3 && f.size() != 4) || !IsOnOff(f[1]) || !IsOnOff(f[2])) return false;
    if (f.size() == 4 && !IsInteger(f[3])) return false;
    Put(head, line);
    return true;
  }
  if (kw == "ST") {
    std::vector<std::string> g = SplitN(line, ',', 2);
    if (g.size() != 2 || g[1].size() > 7) return false;
    Put(head, line);
    return true;
  }
  if (kw == "SZ") {
    long l, r;
    // Neither end may be negative and the right one must be larger, so an empty or reversed zone
    // is refused.
    if (f.size() != 3 || !ParseInteger(f[1], l) || !ParseInteger(f[2], r) || l < 0 || r <= l)
      return false;
    Put(head, line);
    return true;
  }
  if (kw == "SP") {
    if (f.size() == 2 && f[1] == "OFF") {
      Put(head, line);
      return true;
    }
    if (f.size() != 4 || f[1] != "ON" || !IntegerIn(f[2], 1, 99) || !IsInteger(f[3]))
      return false;
    Put(head, line);
    return true;
  }
  return false;
}

// Takes the fields of a whole SR line, f[0] being the head. The forms differ in their field count:
// SKIP has 2, DI 3, reference and plain ranges 5, and SCALE 10 or more because its unit may
// contain commas.
bool SettingStore::AcceptRange(int ch, const std::vector<std::string>& f) {
  if (f.size() < 2) return false;
  const std::string& form = f[1];
  if (EqualNoCase(form, "SKIP")) return f.size() == 2;
  if (EqualNoCase(form, "SCALE")) {
    if (f.size() < 10) return false;
    int t = TypeIndex(f[2]);
    int r = RangeIndex(f[3]);
    // Rejects an unknown type (-1) and SKIP (0), which cannot be scaled.
    if (t <= 0 || r < 0) return false;
    // DELTA and RRJC have no bounds of their own, so with them a known range name is enough.
    if (TYPES[t].firstRange >= 0 && (r < TYPES[t].firstRange || r > TYPES[t].lastRange))
      return false;
    for (int i = 4; i <= 7; ++i)
      if (!IsInteger(f[i])) return false;
    if (!IntegerIn(f[8], 0, 5)) return false;
    // The unit is the rest of the line, commas included, at most 6 characters.
    size_t used = 0;
    // Counts the nine fields before the unit with their commas. For
    // "SR07,SCALE,VOLT,6V,1000,5000,0,1000,1,kPa" that is 38; the total comes to 42, one too many
    // for the comma the last field lacks, so the unit is 42 - 1 - 38 = 3 long.
    for (int i = 0; i < 9; ++i) used += f[i].size() + 1;
    size_t total = 0;
    for (const auto& s : f) total += s.size() + 1;
    return total - 1 - used <= 6;
  }
  int t = TypeIndex(form);
  if (t < 0) return false;
  if (t == 1 || t == 9) {  // DELTA, RRJC: a reference channel
    // The reference must be one of the recorder's measuring channels and not the channel itself.
    // It may be a reference channel in turn; Decode follows such chains.
    long ref;
    if (f.size() != 5 || !ParseInteger(f[2], ref) || ref < 1 || ref > channels_ || ref == ch)
      return false;
    return IsInteger(f[3]) && IsInteger(f[4]);
  }
  if (t == 2) {  // DI
    return f.size() == 3 && (EqualNoCase(f[2], "VOLT") || EqualNoCase(f[2], "CONTACT"));
  }
  if (f.size() != 5) return false;
  int r = RangeIndex(f[2]);
  // SKIP, DELTA, DI and RRJC have returned by now, so the lower bound is at least 2 and an unknown
  // range name (-1) fails here.
  if (r < TYPES[t].firstRange || r > TYPES[t].lastRange) return false;
  return IsInteger(f[3]) && IsInteger(f[4]);
}

// "SAch,lv,OFF", "SAch,lv,ON,type,setpoint,OFF", "SAch,lv,ON,type,setpoint,ON,Xnn".
bool SettingStore::AcceptAlarm(const std::vector<std::string>& f) {
  // The level must be a single character because f[1] goes into the key as it stands, and lookups
  // use "1" to "6".
  if (f.size() < 3 || f[1].size() != 1 || !IntegerIn(f[1], 1, 6)) return false;
  if (f[2] == "OFF") return f.size() == 3;
  if (f[2] != "ON" || f.size() < 6 || !IsAlarmType(f[3]) || !IsInteger(f[4])) return false;
  if (f[5] == "OFF") return f.size() == 6;
  return f[5] == "ON" && f.size() == 7 && IsRelay(f[6]);
}

// The order of the calls is the order of the listing. Settings with no stored line are left out
// without a gap.
void SettingStore::ChannelLines(int ch, std::vector<std::string>& out) const {
  std::string c = Two(ch);
  auto add = [&](const std::string& key) {
    if (const std::string* l = Get(key)) out.push_back(*l);
  };
  add((ch <= 30 ? "SR" : "SO") + c);
  for (int lv = 1; lv <= 6; ++lv) add("SA" + c + "," + std::to_string(lv));
  add("WC" + c);
  if (ch <= 30) add("SV" + c);
  add("SB" + c);
  add("SF" + c);
  add("ST" + c);
  add("SZ" + c);
  add("SP" + c);
}

std::vector<std::string> SettingStore::Listing(int first, int last) const {
  std::vector<std::string> out;
  auto add = [&](const std::string& key) {
    if (const std::string* l = Get(key)) out.push_back(*l);
  };
  // Asking from channel 2 or higher leaves the recorder-wide lines out.
  if (first <= 1) {
    for (const char* k : {"SC", "SE", "SS", "SGTITLE", "SGPANEL"}) add(k);
    for (int n = 1; n <= 5; ++n) add("SGCONT-" + std::to_string(n));
    for (int n = 1; n <= 5; ++n) add("SGALM-" + std::to_string(n));
    for (int n = 1; n <= 5; ++n) add("SH" + std::to_string(n));
    add("SI");
    for (int t = 1; t <= 3; ++t) {
      add("UL" + std::to_string(t));
      for (int p = 1; p <= 33; ++p) add("DT" + std::to_string(t) + "," + Two(p));
    }
  }
  for (int ch = first; ch <= last; ++ch) {
    // The constants come just before channel 31, so a listing that starts at 32 does not include
    // them.
    if (ch == 31 && computation_)
      for (int k = 1; k <= 30; ++k) add("SK" + Two(k));
    if (ChannelExists(ch)) ChannelLines(ch, out);
  }
  return out;
}

// Fills the cache although it is const, so for threads sharing a store it counts as a write.
// Numbers outside 0..60 have no cache slot and go straight to Decode, which returns an empty
// result for them.
ChannelInfo SettingStore::Channel(int ch) const {
  if (ch < 0 || ch >= static_cast<int>(decoded_.size())) return Decode(ch);
  std::optional<ChannelInfo>& known = decoded_[static_cast<size_t>(ch)];
  if (!known) known = Decode(ch);
  return *known;
}

// Tag and alarms are read before the measurement line, so a skipped or switched-off channel still
// reports them, with present false.
ChannelInfo SettingStore::Decode(int ch) const {
  ChannelInfo info;
  if (!ChannelExists(ch)) return info;
  std::string c = Two(ch);
  if (const std::string* tag = Get("ST" + c)) {
    auto g = SplitN(*tag, ',', 2);
    if (g.size() == 2) info.tag = g[1];
  }
  for (int lv = 1; lv <= 6; ++lv) {
    const std::string* a = Get("SA" + c + "," + std::to_string(lv));
    if (!a) continue;
    auto f = Split(*a, ',');
    if (f.size() >= 5 && f[2] == "ON") {
      info.alarms[lv].type = f[3];
      long sp = 0;
      ParseInteger(f[4], sp);
      info.alarms[lv].setpoint = sp;
    }
  }
  // Stored spans are integers without a point; the decimals put it back. "0,4000" with one decimal
  // becomes 0 to 400.
  auto span = [&](const std::string& l, const std::string& r, int d) {
    long a = 0, b = 0;
    ParseInteger(l, a);
    ParseInteger(r, b);
    info.left = a / std::pow(10.0, d);
    info.right = b / std::pow(10.0, d);
  };

  if (ch > 30) {
    const std::string* so = Get("SO" + c);
    if (!so) return info;
    auto g = SplitN(*so, ',', 7);
    if (g.size() != 7 || g[1] != "ON") return info;
    long d = 0;
    ParseInteger(g[5], d);
    info.present = true;
    info.kind = 'C';
    info.decimals = static_cast<int>(d);
    span(g[3], g[4], info.decimals);
    info.unit = g[6];
    return info;
  }

  const std::string* sr = Get("SR" + c);
  if (!sr) return info;
  auto f = Split(*sr, ',');
  if (f.size() < 2 || EqualNoCase(f[1], "SKIP")) return info;
  info.present = true;
  bool scaled = EqualNoCase(f[1], "SCALE");
  std::vector<std::string> g = f;
  // For "SR07,SCALE,VOLT,6V,1000,5000,0,1000,1,kPa" this leaves VOLT in g[1], 6V in g[2], the
  // input span in g[3] and g[4], the scale in g[5] and g[6] and its decimals in g[7].
  if (scaled) g.erase(g.begin() + 1);  // the same fields as the plain form from here on
  int t = TypeIndex(g[1]);
  // Accept stores no line with an unknown type; falling back to VOLT keeps the index into TYPES
  // valid regardless.
  if (t < 0) t = 3;
  info.kind = TYPES[t].kind;
  int range = -1, decimals = 0;
  if (t == 1 || t == 9) {
    // Measured against a reference channel: its range and decimals.
    long ref = 0;
    ParseInteger(g.size() > 2 ? g[2] : "", ref);
    // Follows a chain through at most three lines. The limit is needed because two channels may
    // name each other, which AcceptRange allows. If no range turns up, decimals stay 0 and the
    // unit stays empty.
    for (int depth = 0; depth < 3 && ref >= 1 && ref <= 30; ++depth) {
      const std::string* rl = Get("SR" + Two(static_cast<int>(ref)));
      if (!rl) break;
      auto rf = Split(*rl, ',');
      // A scaled reference channel passes on its input range, not its scale or unit.
      if (rf.size() > 1 && EqualNoCase(rf[1], "SCALE")) rf.erase(rf.begin() + 1);
      int rt = rf.size() > 2 ? TypeIndex(rf[1]) : -1;
      if (rt == 1 || rt == 9) {
        ParseInteger(rf[2], ref);
        continue;
      }
      if (rf.size() > 2) range = RangeIndex(rf[2]);
      break;
    }
  } else if (g.size() > 2) {
    range = RangeIndex(g[2]);
  }
  if (t == 2) {  // DI: a contact or a logic level
    info.digital = true;
    info.left = 0;
    info.right = 1;
    return info;
  }
  // Code 42 reads UL1, 43 UL2 and 44 UL3. A table that is OFF has too few fields, which leaves
  // zero decimals and no unit. A channel whose reference uses a user table comes through here too.
  if (range >= 42 && range <= 44) {
    const std::string* ul = Get("UL" + std::to_string(range - 41));
    if (ul) {
      auto u = SplitN(*ul, ',', 6);
      long d = 0;
      if (u.size() == 6) {
        ParseInteger(u[4], d);
        info.unit = u[5];
      }
      decimals = static_cast<int>(d);
    }
  } else if (range >= 0) {
    decimals = RANGES[range].decimals[unit_];
    info.unit = RANGES[range].unit[unit_];
  }
  info.decimals = decimals;
  if (g.size() > 4) span(g[3], g[4], decimals);
  // Replaces the span and decimals just set from the input range: channel 7 of the defaults first
  // gets 1 to 5 from the 6V range, then 0 to 100 with one decimal from its scale.
  if (scaled && g.size() >= 9) {
    long sd = 0;
    ParseInteger(g[7], sd);
    info.decimals = static_cast<int>(sd);
    span(g[5], g[6], info.decimals);
    // The unit is everything after the decimals field.
    size_t pos = 0;
    // Steps past the ninth comma of the stored line, which still has its SCALE field; g lost that
    // field, so its indices do not match here.
    for (int i = 0; i < 9; ++i) pos = sr->find(',', pos) + 1;
    info.unit = sr->substr(pos);
  }
  info.unit = TrimRight(info.unit);
  return info;
}

// The reference stays valid after the lock is released: entries are never removed, and the map
// holds pointers, so later insertions do not move a store.
const SettingStore& SettingStore::Defaults(int channels, bool computation, int temperatureUnit) {
  // Building the state takes longer than a copy of it by far, and every
  // recorder (one per test, one per fuzz input) starts from it.
  static std::mutex guard;
  static std::map<std::tuple<int, bool, int>, std::unique_ptr<const SettingStore>> built;
  const std::lock_guard<std::mutex> lock(guard);
  // Creates an empty pointer for a combination not seen before, which the test below then fills.
  std::unique_ptr<const SettingStore>& store = built[{channels, computation, temperatureUnit}];
  if (!store) {
    auto fresh = std::make_unique<SettingStore>(channels, computation, temperatureUnit);
    fresh->LoadDefaults();
    store = std::move(fresh);
  }
  return *store;
}

void SettingStore::LoadDefaults() {
  lines_.clear();
  decoded_.fill(std::nullopt);
  // The result is dropped on purpose of the loops and lines below: a line for a channel this
  // recorder lacks, such as SA05 with four channels, is refused and simply stays out.
  auto put = [&](const std::string& l) { Accept(l); };
  put("SC20");
  put("SE120,00:10");
  put("SSTREND,PRINT,AUTO");
  put("SGTITLE,QM RECORDER EMULATOR");
  put("SGPANEL,PANEL MESSAGE");
  for (int n = 1; n <= 5; ++n) put("SGCONT-" + std::to_string(n) + ",MESSAGE " + std::to_string(n));
  for (int n = 1; n <= 5; ++n) put("SGALM-" + std::to_string(n) + ",ALARM " + std::to_string(n));
  for (int n = 1; n <= 5; ++n) put("SH" + std::to_string(n) + ",HEADER " + std::to_string(n));
  put("SI00:01,00:05,00:10,OFF,26/12/01,08:00:00");
  put("UL1,ON,EXT,2V,1,kPa");
  put("DT1,1,-20000,0");
  put("DT1,2,0,500");
  put("DT1,3,20000,1000");
  put("UL2,OFF");
  put("UL3,OFF");

  // A varied set of channels: thermocouples and RTDs whose decimals are the
  // same in both temperature units, voltage ranges, a scaled channel, a
  // DELTA channel, a skipped channel, a contact, a user-table channel and
  // AC ranges; then the pattern repeats.
  static const char* const BASE[] = {
      "TC,TYPE-J,0,4000",        // 1
      "TC,TYPE-T,-1000,3000",    // 2
      "RTD,Pt100:1,0,2000",      // 3
      "RTD,JPt100:2,-500,1500",  // 4
      "VOLT,2V,-20000,20000",    // 5
      "VOLT,20mV,0,20000",       // 6
      "SCALE,VOLT,6V,1000,5000,0,1000,1,kPa",  // 7
      "DELTA,01,-500,500",       // 8
      "SKIP",                    // 9
      "VOLT,50V,-5000,5000",     // 10
      "DI,CONTACT",              // 11
      "UL,UL1,0,1000",           // 12
      "ACV,25Vrms,0,2500",       // 13
      "ACA,250mArms,0,2500",     // 14
      "RRJC,02,-1000,3000",      // 15
      "TC,TYPE-E,0,8000",        // 16
      "VOLT,200mV,-20000,20000", // 17
      "RTD,Pt100:2,-2000,2500",  // 18
      "VOLT,6V,0,6000",          // 19
      "TC,TYPE-J,-2000,11000",   // 20
  };
  for (int ch = 1; ch <= channels_; ++ch) {
    std::string c = Two(ch);
    // Channel 21 starts again at the first entry. Reference numbers in the entries are not
    // shifted, so channel 28 is measured against channel 01, just as channel 8 is.
    const char* base = BASE[(ch - 1) % 20];
    put("SR" + c + "," + base);
    for (int lv = 1; lv <= 6; ++lv) put("SA" + c + "," + std::to_string(lv) + ",OFF");
    put("WC" + c + (ch <= 5 ? ",ON" : ",OFF"));
    put("SV" + c + (ch == 3 ? ",ON" : ",OFF"));
    put("SB" + c + (ch == 5 ? ",ON" : ",OFF"));
    put("SF" + c + (ch == 2 ? ",ON,ON,5" : ",ON,OFF"));
    put("ST" + c + ",TAG" + c);
    put("SZ" + c + ",0,100");
    put("SP" + c + (ch == 6 ? ",ON,50,10000" : ",OFF"));
  }
  // These replace the OFF lines stored under the same keys by the loop above, so they must come
  // after it. The setpoint 3000 on channel 1, TYPE-J with one decimal, means 300.0.
  put("SA01,1,ON,H,3000,ON,I01");
  put("SA01,2,ON,L,500,OFF");
  put("SA05,1,ON,H,10000,ON,E07");
  put("SA03,1,ON,RH,1500,ON,S03");

  if (computation_) {
    // Gives "SK02,2.5000" and "1.0000" for the other constants, the same text SetConstant would
    // store.
    for (int k = 1; k <= 30; ++k) put("SK" + Two(k) + "," + ConstantTextOf(k == 2 ? 2.5 : 1.0));
    for (int ch = 31; ch <= 60; ++ch) {
      std::string c = Two(ch);
      if (ch == 31)
        put("SO31,ON,01+02,0,8000,1,C");
      else if (ch == 32)
        put("SO32,ON,K02*05,-50000,50000,4,V");
      else
        put("SO" + c + ",OFF");
      for (int lv = 1; lv <= 6; ++lv) put("SA" + c + "," + std::to_string(lv) + ",OFF");
      put("WC" + c + ",OFF");
      put("SB" + c + ",OFF");
      put("SF" + c + ",ON,OFF");
      put("ST" + c + ",TAG" + c);
      put("SZ" + c + ",0,100");
      put("SP" + c + ",OFF");
    }
    // After the loop for the same reason as the alarms of the measuring channels: the loop stores
    // "SA31,1,OFF" first.
    put("SA31,1,ON,H,6000,OFF");
  }
}

}  // namespace sim
