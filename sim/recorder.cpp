/*
 * Emulates the recorder's side of the line: bytes go in through Feed, answers collect in output_
 * until the host takes them with TakeOutput. Feed gathers a line, HandleLine logs and counts it,
 * and Execute picks a handler by the first letters; settings are judged and held by the
 * SettingStore. A handler that returns false sets the command error bit, which the program sees at
 * its next status request. Data requests need an order of calls: a TS command selects what to
 * send, a trigger arms it, and the next request uses the trigger up. Measured values are computed
 * from seed, channel and time, so equal inputs give equal replies.
 */
#include "sim/recorder.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "sim/setting_store.h"
#include "sim/text.h"

namespace sim {

namespace {

// The most characters Feed collects for one line, and the length from which Execute refuses a
// command.
constexpr size_t MAX_LINE = 512;

// The positions matter: ExecuteTriggerCommand tests for 0 (STOP) and 2 (TRIGGER). The two tables
// below are used only to see whether a name is in them.
const char* const MODE_NAMES[] = {"STOP", "DIRECT", "TRIGGER"};
const char* const INTERVAL_NAMES[] = {"INTVL", "1min", "2min", "5min", "10min"};
const char* const BLOCK_SIZES[] = {"0.5K", "1K", "2K", "4K", "8K", "16K", "32K"};

// The match is exact, including case, and -1 means the name is not in the table. N is deduced from
// the array, so a table can grow without a count to keep in step.
template <size_t N>
int IndexIn(const char* const (&names)[N], std::string_view s) {
  for (size_t i = 0; i < N; ++i)
    if (s == names[i]) return static_cast<int>(i);
  return -1;
}

// Table commands that take no value.
const std::set<std::string> PLAIN_COMMANDS = {
    "UD0", "UD2", "LD0", "LD2", "LD3", "LD4", "PS0", "PS1", "MP0", "MP1", "LS0", "LS1",
    "HD0", "HD1", "MS0", "MS1", "MS2", "MS3", "MS4", "MS5", "AK0", "AR0", "IR0", "RC0",
    "AC0", "MC0", "SU0", "SU1"};

// The backslash is escaped along with the unprintable bytes, so an escape in the log cannot be
// mistaken for text that was sent: a backslash becomes \x5C. Reading the bytes as unsigned char
// keeps values from 0x80 up at two hex digits.
std::string Printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    }
  }
  return out;
}

// Cuts as well as fills, so a field is exactly width characters: at width 6, "ABCDEFGH" gives
// "ABCDEF" and "AB" gets four blanks.
std::string Padded(std::string_view s, size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A well-mixed 32-bit hash of a few numbers, so every channel of every seed
// has its own wave.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t c = 0) {
  // a fills the upper half while b and c are spread by odd multipliers. The shifts and
  // multiplications below then carry each bit's influence across the word, so neighbouring
  // channels get unrelated results. The arithmetic is unsigned and meant to wrap.
  uint64_t x = (static_cast<uint64_t>(a) << 32) ^ (static_cast<uint64_t>(b) * 0x9E3779B97F4A7C15ull) ^
               (static_cast<uint64_t>(c) * 0xC2B2AE3D27D4EB4Full);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return static_cast<uint32_t>(x);
}

// Gives a card file's name a fixed number, so that files differ in their samples and a file read
// twice does not.
uint32_t HashText(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// A smooth wave between -0.9 and 0.9: the channel's own period (20 to 119 s)
// and phase, with a small faster ripple on top.
double Wave(uint32_t seed, uint32_t channel, double t) {
  uint32_t h = Mix(seed, channel);
  double period = 20 + h % 100;
  // The upper 24 bits divided by 2^24 give a phase from 0 up to just below 1, counted in whole
  // turns; it is multiplied by twoPi together with t / period.
  double phase = (h >> 8) / 16777216.0;
  const double twoPi = 6.283185307179586;
  return 0.8 * std::sin(twoPi * (t / period + phase)) + 0.1 * std::sin(twoPi * (t / 7.3 + phase * 3));
}

// A value of a channel's span at wave position w, rendered right-aligned in
// ten characters with the channel's decimals (fewer when it would not fit).
std::string ValueText(const ChannelInfo& info, double w) {
  // w = -1 would be the left end of the span and w = 1 the right end. With a span of 0 to 100, w =
  // 0.5 gives 50 + 50 * 0.5 = 75. A digital channel shows just the sign of the wave, as 1 or 0.
  double v = info.digital ? (w > 0 ? 1 : 0)
                          : (info.left + info.right) / 2 + (info.right - info.left) / 2 * w;
  int d = info.decimals;
  char b[64];
  for (;;) {
    // The width of 10 is only a minimum, so a long number comes out wider and the loop drops one
    // decimal at a time: -12345.678 at five decimals takes 12 characters, at three exactly 10.
    // With no decimals left the text is kept even if it is too wide.
    std::snprintf(b, sizeof b, "%10.*f", d, v);
    if (std::string_view(b).size() <= 10 || d == 0) break;
    --d;
  }
  return b;
}

// Reads a rendered value back, so that alarms are judged on the rounded number the program sees.
// Text that is no number gives 0.
double NumericValue(const std::string& text) {
  double v = 0;
  std::sscanf(text.c_str(), "%lf", &v);
  return v;
}

}  // namespace

// The later initialisers read config_ and not the parameter, which has been moved from, so config_
// has to be declared ahead of store_ in the class.
Recorder::Recorder(RecorderConfig config)
    : config_(std::move(config)),
      store_(std::make_unique<SettingStore>(
          SettingStore::Defaults(config_.channels, config_.computation, config_.temperatureUnit))),
      card_(DefaultCard()) {
  store_->SetHeaderLength(static_cast<size_t>(config_.headerLength));
  // Until SetClock is called the time stands still, and with it the measured values.
  clock_ = [] { return SimTime{}; };
  // A recorder told to hang up after no line at all hangs up at once.
  hungUp_ = config_.faults.hangupAfter == 0;
}

// Defined here, where sim/setting_store.h is included, because destroying a unique_ptr to a
// SettingStore needs the complete type.
Recorder::~Recorder() = default;

// Feeds each line to the store in turn until EN or the end of the text. Lines accepted before a
// refused one stay in force. Empty lines are skipped but counted, so the number in the error
// matches the file as an editor shows it.
bool Recorder::LoadSettings(std::string_view text, std::string& error) {
  int number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    ++number;
    // Texts may end in blanks that belong to them; only the line end goes.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
    if (StartsWith(line, "EN")) return true;
    if (line.empty()) {
      if (end == text.size()) break;
      continue;
    }
    if (!store_->Accept(line)) {
      error = "line " + std::to_string(number) + ": refused: " + Printable(line);
      return false;
    }
  }
  return true;
}

// Tries the line on a copy of the settings, so the answer is the one the store would give and
// nothing changes.
bool Recorder::TakesSetting(std::string_view line) const {
  SettingStore scratch(*store_);
  return scratch.Accept(line);
}

void Recorder::SetCard(Card card) { card_ = std::move(card); }

void Recorder::SetClock(std::function<SimTime()> clock) { clock_ = std::move(clock); }

SimTime Recorder::Now() const { return clock_(); }

// Three separate causes: the mute option, a hang-up, or a used-up number of answer lines. A
// negative answerLines means no limit.
bool Recorder::Mute() const {
  return config_.faults.mute || hungUp_ ||
         (config_.faults.answerLines >= 0 && linesSent_ >= config_.faults.answerLines);
}

// All replies pass through here, which keeps the line count behind the fault options right. A
// muted line is dropped and not counted. The hang-up is set after the line is queued: with
// hangupAfter 3 the third line still goes out and the fourth does not.
void Recorder::Emit(std::string_view line) {
  if (Mute()) return;
  output_.append(line);
  output_ += "\r\n";
  ++linesSent_;
  if (config_.faults.hangupAfter >= 0 && linesSent_ >= config_.faults.hangupAfter) hungUp_ = true;
}

// Stays true from the moment the count is reached until Unplugged is called, and is not true again
// after that, so the line is pulled once.
bool Recorder::UnplugDue() const {
  return config_.faults.unplugAfter >= 0 && !unplugDone_ && linesSent_ >= config_.faults.unplugAfter;
}

// Drops what was on its way over the line in both directions: queued output, a half-received
// command and a pending ESC. Settings, talk mode, an armed trigger and the status bits are kept.
void Recorder::Unplugged() {
  unplugDone_ = true;
  output_.clear();
  outputDelay_ = 0;
  pending_.clear();
  escape_ = false;
}

std::string Recorder::TakeOutput() {
  std::string out;
  out.swap(output_);
  // The delay travels with the output it belongs to and is cleared even when there is none, so a
  // late reply that was muted does not hold up a later one. The host has to ask TakeOutputDelay
  // before it takes output again, or the value is overwritten.
  takenDelay_ = out.empty() ? 0 : outputDelay_;
  outputDelay_ = 0;
  return out;
}

double Recorder::TakeOutputDelay() {
  const double delay = takenDelay_;
  takenDelay_ = 0;
  return delay;
}

std::vector<std::string> Recorder::TakeLog() {
  std::vector<std::string> out;
  out.swap(log_);
  return out;
}

// Sets a bit and counts nothing: several refused commands before a status request show up as one
// error.
void Recorder::Refuse() { status_ |= STATUS_COMMAND_ERROR; }

int Recorder::ReadStatus() {
  log_.push_back("STATUS");
  int s = status_;
  // Reading clears the command error, so it is reported once; the other bits stay as they are.
  status_ &= ~STATUS_COMMAND_ERROR;
  return s;
}

void Recorder::Trigger() {
  log_.push_back("TRIGGER");
  // With no TS command taken yet the trigger is logged but arms nothing. Triggering twice before a
  // request is the same as once.
  if (talkMode_ >= 0) triggered_ = true;
}

// Keeps its place in pending_ and escape_ between calls, so a command or an ESC pair may be split
// over any number of reads.
void Recorder::Feed(std::string_view bytes) {
  for (char c : bytes) {
    // The byte after ESC is used up whatever it is: S asks for the status, T triggers, and others
    // are dropped, a line end included.
    if (escape_) {
      escape_ = false;
      if (c == 'S' || c == 'T') {
        // A ';' alone in front of the ESC goes with the request; left in place, it would be put
        // before the next command. Longer pending text is kept, and its line goes on after the
        // request.
        if (pending_ == ";") pending_.clear();
        if (c == 'S') {
          // The status is read, logged and cleared even when the recorder is mute; only the answer
          // is held back by Emit.
          int s = ReadStatus();
          Emit((config_.faults.garbleStatus ? "ER?" : "ER") + std::to_string(s));
        } else {
          Trigger();
        }
      }
      continue;
    }
    if (c == '\x1B') {
      escape_ = true;
    } else if (c == '\0') {
      // A NUL does not enter the command. The note tells where it came: after the last complete
      // line, or, with "IN " in front, inside the line being received. The limit keeps a stream of
      // NULs from growing the list without end.
      if (nuls_.size() < MAX_NULS_NOTED) nuls_.push_back(pending_.empty() ? lastLine_ : "IN " + Printable(pending_));
    } else if (c == '\r' || c == '\n') {
      // Either character ends a line. For a CR LF pair the second finds pending_ empty, and
      // EndOfMessage does nothing.
      EndOfMessage();
    } else if (pending_.size() < MAX_LINE) {
      pending_ += c;
    }
  }
}

// The ESC flag is already clear when Feed calls this; the reset matters to a caller that ends a
// message just after an ESC.
void Recorder::EndOfMessage() {
  escape_ = false;
  if (pending_.empty()) return;
  std::string line;
  line.swap(pending_);
  HandleLine(std::move(line));
}

void Recorder::HandleLine(std::string raw) {
  // One leading ';' is taken off for execution, while the log keeps the line as sent. A line of
  // ';' alone is logged and counted but not executed. raw[0] relies on EndOfMessage not passing an
  // empty line.
  std::string command = raw[0] == ';' ? raw.substr(1) : raw;
  lastLine_ = Printable(raw);
  log_.push_back(lastLine_);
  if (!command.empty()) Execute(command);
  const Faults& faults = config_.faults;
  // Counted after Execute, so a change due after N lines does not affect the Nth command itself.
  // Refused commands count too, and the equality makes the change happen once.
  if (++commandsReceived_ == faults.changeAfter) {
    // Someone at the recorder's front panel: what it sets is simply held.
    for (const std::string& line : faults.changeLines) store_->Accept(line);
  }
}

bool Recorder::Refused(const std::string& command) const {
  for (const std::string& p : config_.faults.rejectPrefixes)
    if (!p.empty() && StartsWith(command, p)) return true;
  return false;
}

bool Recorder::Ignored(const std::string& command) const {
  for (const std::string& p : config_.faults.ignorePrefixes)
    if (!p.empty() && StartsWith(command, p)) return true;
  return false;
}

bool Recorder::ChannelExists(int channel) const { return store_->ChannelExists(channel); }

void Recorder::Execute(const std::string& command) {
  // Stops before any handler runs, so a request refused here leaves an armed trigger armed.
  if (Refused(command) || command.size() >= MAX_LINE) {
    Refuse();
    return;
  }
  bool ok;
  std::string kw = command.substr(0, 2);
  // The table is matched on the whole command: "PS0" is taken here, while "PS0,1" goes on to the
  // setting store.
  if (PLAIN_COMMANDS.count(command) || kw == "UD" || kw == "LD") {
    ok = ExecuteTable(command);
  } else if (kw == "TS" || kw == "FM" || kw == "LF") {
    ok = ExecuteRequest(command);
  } else if (kw == "MF") {
    ok = ExecuteCard(command);
  } else if (StartsWith(command, "CMC")) {
    ok = ExecuteConstant(command);
  } else if (kw == "WR" || kw == "RD" || kw == "LI" || kw == "LO") {
    ok = ExecuteTriggerCommand(command);
  } else if (Ignored(command)) {
    // Judged as any other setting, then forgotten.
    ok = TakesSetting(command);
  } else {
    // Reached by what no branch above claims. The ignore prefixes are tested just before this, so
    // they act on setting commands alone: "FM" as a prefix to ignore changes nothing.
    ok = store_->Accept(command);
  }
  if (!ok) Refuse();
}

bool Recorder::ExecuteTable(const std::string& command) {
  if (PLAIN_COMMANDS.count(command)) return true;
  auto f = Split(command, ',');
  if (f.size() != 2) return false;
  long n;
  if (f[0] == "UD1" || f[0] == "LD1") {
    // The channel must be written with two characters: "UD1,05" is taken, "UD1,5" refused. It must
    // also exist in this recorder.
    if (f[1].size() != 2 || !ParseInteger(f[1], n) || !ChannelExists(static_cast<int>(n)))
      return false;
    (f[0] == "UD1" ? upperDisplay_ : lowerDisplay_) = static_cast<int>(n);
    return true;
  }
  // The value is checked but not kept, so State does not show it.
  if (f[0] == "LD5" || f[0] == "LD6") return ParseInteger(f[1], n) && n >= 0 && n <= 99;
  return false;
}

bool Recorder::ExecuteRequest(const std::string& command) {
  if (command == "TS0" || command == "TS1" || command == "TS3") {
    // A new selection drops an earlier trigger, so the order has to be TS, trigger, request. The
    // digit is kept as talkMode_: 0 for FM0, 1 for LF, 3 for the card requests.
    talkMode_ = command[2] - '0';
    triggered_ = false;
    return true;
  }
  // A request is answered once after its selection and a trigger.
  bool armed = triggered_;
  // Used up before the request is judged, so one with a wrong range or for another talk mode costs
  // the trigger as well.
  triggered_ = false;
  auto f = Split(command, ',');
  long first, last;
  if (StartsWith(command, "FM0,")) {
    // "FM0,aa,bb": measured values of channels aa to bb.
    if (f.size() != 3 || f[1].size() != 2 || f[2].size() != 2 || !ParseInteger(f[1], first) ||
        !ParseInteger(f[2], last))
      return false;
    if (talkMode_ != 0 || !armed || first < 1 || last < first || last > 60) return false;
    // Only requests that pass the checks are counted. The delay is set before the lines are
    // emitted and leaves with them in TakeOutput.
    if (++measurementReplies_ == config_.faults.lateReply) outputDelay_ = config_.faults.lateSeconds;
    for (const std::string& line : MeasurementReply(static_cast<int>(first), static_cast<int>(last)))
      Emit(line);
    return true;
  }
  // "LFaa,bb": the settings of channels aa to bb, ended by "EN".
  if (!StartsWith(command, "LF") || f.size() != 2 || f[0].size() != 4 || f[1].size() != 2 ||
      !ParseInteger(std::string_view(f[0]).substr(2), first) || !ParseInteger(f[1], last))
    return false;
  if (talkMode_ != 1 || !armed) return false;
  // A listing covers channels from 1 up to at most the fitted number, or exactly 31 to 60 with
  // computation fitted: "LF01,10" is answered, "LF05,10" refused.
  bool computationList = first == 31 && last == 60 && config_.computation;
  bool mainList = first == 1 && last >= 1 && last <= config_.channels;
  if (!computationList && !mainList) return false;
  const std::vector<std::string> lines = Listing(static_cast<int>(first), static_cast<int>(last));
  if (config_.faults.noListEnd) {
    // A recorder gone wrong: the listing goes round and round.
    for (int n = 0; n < NO_END_LISTING_LINES && !lines.empty(); ++n) Emit(lines[static_cast<size_t>(n) % lines.size()]);
    return true;
  }
  for (const std::string& line : lines) Emit(line);
  Emit("EN");
  return true;
}

std::vector<std::string> Recorder::Listing(int first, int last) const {
  return store_->Listing(first, last);
}

// Describes the recorder for comparison: settings first, then displays, the last accepted WR and
// RD commands, and an LO line for each stored set of settings.
std::vector<std::string> Recorder::State() const {
  std::vector<std::string> lines = Listing(1, config_.channels);
  if (config_.computation) {
    for (std::string& line : Listing(31, 60)) lines.push_back(std::move(line));
  }
  lines.push_back("UD1," + Two(upperDisplay_));
  lines.push_back("LD1," + Two(lowerDisplay_));
  if (!memoryWrite_.empty()) lines.push_back(memoryWrite_);
  if (!cardRead_.empty()) lines.push_back(cardRead_);
  for (const auto& stored : cardSettings_) lines.push_back("LO " + stored.first);
  return lines;
}

std::vector<std::string> Recorder::MeasurementReply(int first, int last) const {
  // The clock is read once, so the date, the time and all channels of a reply belong to the same
  // moment.
  SimTime now = Now();
  std::vector<std::string> lines;
  char b[64];
  std::snprintf(b, sizeof b, "DATE%02d/%02d/%02d", now.year % 100, now.month, now.day);
  lines.push_back(b);
  std::snprintf(b, sizeof b, "TIME%02d:%02d:%02d", now.hour, now.minute, now.second);
  lines.push_back(b);
  for (int ch = first; ch <= last; ++ch) {
    ChannelInfo info = store_->Channel(ch);
    std::string line;
    line += info.present ? info.kind : 'S';
    // E marks the last channel asked for, fitted or not, and tells the program that the reply is
    // complete.
    line += ch == last ? 'E' : ' ';
    if (!info.present) {
      // Twelve blanks stand in for six alarm fields of two characters, so the channel number and
      // the comma stay in the same columns as in a line with a value.
      line += std::string(12, ' ') + Two(ch) + " " + std::string(6, ' ') + "," +
              std::string(10, ' ');
      lines.push_back(line);
      continue;
    }
    std::string value =
        ValueText(info, Wave(config_.seed, static_cast<uint32_t>(ch), now.seconds));
    double v = NumericValue(value);
    for (int lv = 1; lv <= 6; ++lv) {
      const AlarmInfo& a = info.alarms[lv];
      // Setpoints are held as whole numbers without their decimal point: 1234 with one decimal is
      // 123.4. The comparison is strict, so a value equal to its setpoint raises no alarm.
      double sp = a.setpoint / std::pow(10.0, info.decimals);
      bool on = (a.type == "H" && v > sp) || (a.type == "L" && v < sp);
      line += on ? Padded(a.type, 2) : "  ";
    }
    line += Two(ch) + " " + Padded(info.unit, 6) + "," + value;
    lines.push_back(line);
  }
  return lines;
}

bool Recorder::ExecuteConstant(const std::string& command) {
  // "CMCnn=value"
  size_t eq = command.find('=');
  // Position 5 leaves exactly two characters for the number, as in "CMC05=1.5". A command without
  // '=' fails here too, since npos is not 5.
  if (eq != 5) return false;
  long k;
  double v;
  if (!ParseInteger(std::string_view(command).substr(3, 2), k) ||
      !ParseReal(std::string_view(command).substr(6), v))
    return false;
  return store_->SetConstant(static_cast<int>(k), v);
}

bool Recorder::ExecuteCard(const std::string& command) {
  bool armed = triggered_;
  // As in ExecuteRequest, the trigger is gone even when the request is then refused.
  triggered_ = false;
  if (talkMode_ != 3 || !armed) return false;
  if (command == "MF0") {
    if (config_.faults.cardError) {
      Emit("#E");
      return true;
    }
    SendCardDirectory();
    return true;
  }
  if (StartsWith(command, "MF1,")) return SendCardFile(command);
  return false;
}

void Recorder::SendCardDirectory() {
  // The title line is always there, so the endless loop below does not divide by zero on a card
  // without files.
  std::vector<std::string> lines{" " + card_.title.substr(0, 10)};
  for (const CardFile& f : card_.files) {
    lines.push_back(Padded(f.Listed(), 9) + ",D" + f.date + " " + f.time + "," + std::to_string(f.samples) + "," +
                    std::to_string(f.lastChannel - f.firstChannel + 1) + "," + f.interval);
  }
  if (config_.faults.cardDirectoryEndless) {
    // A recorder gone wrong: the directory goes round and round.
    for (int n = 0; n < NO_END_LISTING_LINES; ++n) Emit(lines[static_cast<size_t>(n) % lines.size()]);
    return;
  }
  for (const std::string& line : lines) Emit(line);
  Emit("END");
}

// Problems with the request are answered on the line, "#E" for bad values and "#N" for an unknown
// file, and the result is still true, so no command error shows in the status.
bool Recorder::SendCardFile(const std::string& command) {
  // "MF1,NAME,fc,lc,fs,ls"
  auto f = Split(command, ',');
  if (config_.faults.cardError) {
    Emit("#E");
    return true;
  }
  long fc, lc, fs, ls;
  if (f.size() != 6 || !ParseInteger(f[2], fc) || !ParseInteger(f[3], lc) ||
      !ParseInteger(f[4], fs) || !ParseInteger(f[5], ls)) {
    Emit("#E");
    return true;
  }
  const CardFile* file = nullptr;
  // The search runs to the end of the list, so of two files listed under the same name the last
  // one is sent.
  for (const CardFile& cf : card_.files)
    if (EqualNoCase(cf.Listed(), f[1])) file = &cf;
  if (!file) {
    Emit("#N");
    return true;
  }
  // The samples must lie within the file, but the channels need only lie within 1 to 60; those the
  // file does not hold are sent as 'S' lines with 0.0.
  if (fc < 1 || lc < fc || lc > 60 || fs < 1 || ls < fs || ls > file->samples) {
    Emit("#E");
    return true;
  }
  char b[128];
  std::snprintf(b, sizeof b, "%04ld-%04ld,%ld,%s,%s", fs, ls, lc - fc + 1, file->interval.c_str(),
                file->Listed().c_str());
  Emit(b);
  Emit(file->date);
  Emit(file->time);
  uint32_t fileHash = HashText(file->name);
  // A file with extra lines sends channel lines past the last one asked for.
  const long lastLine = lc + file->extraLines;
  // A recorder gone wrong runs on past the last sample asked for.
  const bool endless = config_.faults.cardSamplesEndless && ls > fs;
  // Both faults take away the final E, by which the program would know the end.
  const bool ended = !config_.faults.cardNoEnd && !endless;
  int sent = 0;
  // sent counts the "*B" lines as well as the channel lines, and the inner loop tests it too, so
  // an endless reply stops at exactly NO_END_LISTING_LINES after the three header lines.
  for (long s = fs; endless ? sent < NO_END_LISTING_LINES : s <= ls; ++s) {
    std::snprintf(b, sizeof b, "*B%05ld", s);
    Emit(b);
    ++sent;
    for (long ch = fc; ch <= lastLine && !(endless && sent >= NO_END_LISTING_LINES); ++ch, ++sent) {
      // Extra lines past lc count as recorded whatever range the file has, unless the channel is
      // in the skip list.
      bool recorded = ch > lc || (ch >= file->firstChannel && ch <= file->lastChannel);
      for (int skip : file->skipped)
        if (skip == ch) recorded = false;
      ChannelInfo info = store_->Channel(static_cast<int>(ch));
      // A file may hold channels that this recorder does not have; they get a span of 0 to 100
      // with one decimal so that a value can still be made.
      if (!info.present) {
        info.left = 0;
        info.right = 100;
        info.decimals = 1;
        info.kind = 'V';
        info.digital = false;
      }
      std::string line;
      line += recorded ? info.kind : 'S';
      // For samples 1 to 2 of channels 1 to 3, eight lines follow the header and only the eighth
      // carries the E.
      line += (ended && s == ls && ch == lastLine) ? 'E' : ' ';
      line += Padded(file->unit.empty() ? info.unit : file->unit, 6);
      line += Two(static_cast<int>(ch)) + ",";
      if (recorded) {
        // Samples lie six seconds apart on the wave whatever the file's interval says, so sample
        // 10 is at 60 s. The clock plays no part: a sample reads the same whether asked for alone
        // or in a range.
        std::string v = ValueText(info, Wave(config_.seed ^ fileHash, static_cast<uint32_t>(ch),
                                             static_cast<double>(s) * 6.0));
        size_t start = v.find_first_not_of(' ');
        line += v.substr(start == std::string::npos ? 0 : start);
      } else {
        line += "0.0";
      }
      Emit(line);
    }
  }
  return true;
}

bool Recorder::ExecuteTriggerCommand(const std::string& command) {
  std::string kw = command.substr(0, 2);
  if (kw == "LI" || kw == "LO") {
    std::string name = command.substr(2);
    if (name.empty() || name.size() > 9 || name.find(',') != std::string::npos) return false;
    // Stored in upper case, so "LOabc" and "LIABC" mean the same set.
    name = ToUpper(name);
    if (kw == "LO") {
      // A copy as of now, so later settings do not alter it. LI copies it back in the other
      // direction, which leaves it there to be loaded again, and a second LO under the name
      // replaces it.
      auto copy = std::make_unique<SettingStore>(*store_);
      cardSettings_[name] = std::move(copy);
      return true;
    }
    auto it = cardSettings_.find(name);
    if (it == cardSettings_.end()) return false;
    *store_ = *it->second;
    return true;
  }
  auto f = Split(command, ',');
  auto onOff = [](const std::string& s) { return s == "ON" ? 1 : s == "OFF" ? 0 : -1; };
  // With the relay off the field must be three blanks; with it on, one character and a number that
  // together name an existing relay. The length is tested first, so s[0] is there to read.
  auto relayField = [](const std::string& s, int on) {
    if (on == 0) return s == "   ";
    long n;
    return s.size() == 3 && ParseInteger(s.substr(1), n) && RelayExists(s[0], n);
  };
  // The mode follows the keyword directly, as in "WRTRIGGER". Execute has matched two letters, so
  // f[0] has at least those.
  int mode = IndexIn(MODE_NAMES, std::string_view(f[0]).substr(2));
  if (mode < 0) return false;
  const std::string name = f.size() > 1 ? f[1] : "";
  if (kw == "WR") {
    // mode, name, interval, block size, step x 10, relay, relay field, second, third
    if (f.size() != 9 || name.size() > 8) return false;
    long step;
    int relayOn = onOff(f[5]), second = onOff(f[7]), third = onOff(f[8]);
    if (IndexIn(INTERVAL_NAMES, f[2]) < 0 || IndexIn(BLOCK_SIZES, f[3]) < 0 ||
        !ParseInteger(f[4], step) || step < 0 || step > 100 || step % 10 != 0 || relayOn < 0 ||
        second < 0 || third < 0 || !relayField(f[6], relayOn))
      return false;
    // The sum counts the sources that are on, and a trigger mode needs at least one. It works only
    // because the -1 of a bad word was refused above; otherwise -1 and 1 would add up to 0.
    if (mode == 2 && relayOn + second + third == 0) return false;
    if (mode != 0) {
      bool anyChannel = false;
      // Looks for a listing line of the form "WCnn,ON", whose text from position 5 is "ON".
      // Writing in a mode other than STOP needs at least one such channel.
      for (const std::string& l : store_->Listing(1, 60))
        if (StartsWith(l, "WC") && l.size() > 5 && l.substr(5) == "ON") anyChannel = true;
      if (!anyChannel) return false;
    }
    // Only the last accepted command is kept, and STOP replaces an earlier one like any other
    // mode; State reports it.
    memoryWrite_ = command;
    return true;
  }
  // RD: mode, name, first sample, relay, relay field, second
  if (f.size() != 6) return false;
  long first;
  int relayOn = onOff(f[3]), second = onOff(f[5]);
  if (!ParseInteger(f[2], first) || first < 1 || first > 32000 || relayOn < 0 || second < 0 ||
      !relayField(f[4], relayOn))
    return false;
  if (mode == 2 && relayOn + second == 0) return false;
  // STOP needs no file. The other modes need one of that name on the card, with the first sample
  // inside it.
  if (mode != 0) {
    const CardFile* file = nullptr;
    for (const CardFile& cf : card_.files)
      if (EqualNoCase(cf.Listed(), name)) file = &cf;
    if (!file || first > file->samples) return false;
  }
  cardRead_ = command;
  return true;
}

}  // namespace sim
