/*
 * Turns the text of a card description into a Card, one line at a time. Each line loses its '#'
 * comment and is split into words at blanks and tabs; the first word decides whether it sets the
 * title or adds a file. The result is built in a local Card and moved to the caller's only after
 * the last line, so a fault on any line leaves the caller's card as it was. Escapes are decoded
 * after the splitting, so \x20 or \x23 can put a blank or a '#' inside a word.
 */
#include "sim/card_description.h"

#include "sim/text.h"

namespace sim {

// DATA01 keeps the struct's default date, time and interval and skips channel 9 within 1-10; RUN02
// sets its own and skips none.
Card DefaultCard() {
  Card card;
  card.title = "QMCARD01";
  CardFile a;
  a.name = "DATA01";
  a.samples = 120;
  a.firstChannel = 1;
  a.lastChannel = 10;
  a.skipped = {9};
  card.files.push_back(a);
  CardFile b;
  b.name = "RUN02";
  b.samples = 20;
  b.firstChannel = 1;
  b.lastChannel = 5;
  b.date = "26/12/02";
  b.time = "14:30:00";
  b.interval = "INTVL";
  card.files.push_back(b);
  return card;
}

namespace {

// \xNN escapes to their bytes; false on a bad escape, or on a line end
// (which would end the recorder's line) or a byte in refused.
bool Unescaped(const std::string& text, const char* refused, std::string& out) {
  // A character that is no hex digit gives -1, which the caller tests before it combines the
  // digits.
  auto hexDigit = [](char h) -> int {
    if (h >= '0' && h <= '9') return h - '0';
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    return -1;
  };
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      // Must come before the reads at i + 1 to i + 3: in "\x4" at i = 0, 4 > 3 refuses the text,
      // while "\x41" just fits.
      if (i + 4 > text.size()) return false;  // "\xNN" takes four bytes
      const int high = hexDigit(text[i + 2]), low = hexDigit(text[i + 3]);
      if (text[i + 1] != 'x' || high < 0 || low < 0) return false;
      // \x2C gives 2 * 16 + 12 = 44, a comma.
      c = static_cast<char>(high * 16 + low);
      // Three here and one from the loop step past all four bytes.
      i += 3;
    }
    // Tested after decoding, so an escaped comma or line end is refused just like a plain one.
    if (c == '\r' || c == '\n' || std::string_view(refused).find(c) != std::string_view::npos) return false;
    out += c;
  }
  return true;
}

}  // namespace

bool ParseCardDescription(std::string_view text, Card& card, std::string& error) {
  Card out;
  out.files.clear();
  int number = 0;
  size_t pos = 0;
  bool titled = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    // On a last line without '\n', end is the text's size, so pos passes it and the loop ends.
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so errors name the line as an editor
    // numbers it.
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::vector<std::string> words;
    for (const std::string& w : Split(line, ' '))
      for (std::string v : Split(w, '\t')) {
        while (!v.empty() && v.back() == '\r') v.pop_back();
        // Empty pieces are dropped, so words[0] exists below and extra blanks do not shift the
        // fields.
        if (!v.empty()) words.push_back(v);
      }
    if (words.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (words[0] == "title") {
      std::string title;
      // The length is that of the decoded title: \x41 counts as one character, not four. A later
      // title line replaces an earlier one.
      if (words.size() != 2 || !Unescaped(words[1], ",", title) || title.size() > 10)
        return fail("a title is one word of at most 10 characters without commas");
      out.title = title;
      titled = true;
      continue;
    }
    if (words[0] != "file") return fail("expected 'title' or 'file'");
    if (words.size() < 4) return fail("expected: file NAME SAMPLES FIRST-LAST [key=value ...]");
    CardFile f;
    // Upper case comes before the check, so "run-1" is accepted and stored as "RUN-1".
    f.name = ToUpper(words[1]);
    if (f.name.size() > 8) return fail("a file name has at most 8 characters");
    for (char c : f.name)
      if (!(IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '_' || c == '-'))
        return fail("a file name has letters, digits, '_' and '-' only");
    long n;
    if (!ParseInteger(words[2], n) || n < 1 || n > 32000)
      return fail("the sample count must be 1 to 32000");
    f.samples = static_cast<int>(n);
    auto range = Split(words[3], '-');
    long a, b;
    // a >= 1, b >= a and b <= 60 together keep both ends within 1-60.
    if (range.size() != 2 || !ParseInteger(range[0], a) || !ParseInteger(range[1], b) || a < 1 ||
        b < a || b > 60)
      return fail("the channels are FIRST-LAST within 1-60");
    f.firstChannel = static_cast<int>(a);
    f.lastChannel = static_cast<int>(b);
    for (size_t i = 4; i < words.size(); ++i) {
      auto kv = SplitN(words[i], '=', 2);
      if (kv.size() != 2) return fail("expected key=value: " + words[i]);
      if (kv[0] == "skip") {
        // Repeated skip keys add up: "skip=2 skip=5" equals "skip=2,5".
        for (const std::string& s : Split(kv[1], ',')) {
          long c;
          if (!ParseInteger(s, c) || c < 1 || c > 60) return fail("bad skipped channel: " + s);
          f.skipped.push_back(static_cast<int>(c));
        }
      } else if (kv[0] == "date" || kv[0] == "time") {
        if (kv[1].size() != 8 || kv[1].find(',') != std::string::npos)
          return fail(kv[0] + " has 8 characters");
        (kv[0] == "date" ? f.date : f.time) = kv[1];
      } else if (kv[0] == "listed") {
        // Padded to 9 and ended by the comma the directory line has there.
        if (!Unescaped(kv[1], ", \t", f.listedName) || f.listedName.empty() || f.listedName.size() > 9)
          return fail("listed is a name of 1 to 9 characters without blanks or commas");
      } else if (kv[0] == "unit") {
        // The size limit applies to the decoded bytes, so six \xNN escapes still fit.
        if (!Unescaped(kv[1], "", f.unit) || f.unit.empty() || f.unit.size() > 6)
          return fail("unit has 1 to 6 characters");
      } else if (kv[0] == "extra") {
        // This n hides the sample count's n, which is already stored in f.samples.
        long n;
        if (!ParseInteger(kv[1], n) || n < 1 || n > 200) return fail("extra is a number of lines 1-200");
        f.extraLines = static_cast<int>(n);
      } else if (kv[0] == "interval") {
        if (kv[1].empty() || kv[1].size() > 10 || kv[1].find(',') != std::string::npos)
          return fail("interval has 1 to 10 characters without commas");
        f.interval = kv[1];
      } else {
        return fail("unknown key: " + kv[0]);
      }
    }
    // Reached only when every key of the line was accepted.
    out.files.push_back(f);
  }
  // Without a title line the caller's title is kept rather than the struct's default; the file
  // list is replaced either way.
  if (!titled) out.title = card.title;
  card = std::move(out);
  return true;
}

}  // namespace sim
