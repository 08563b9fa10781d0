/*
 * Turns the program's arguments into a HostOptions and then applies the files and setting lines
 * named there to a Recorder. The work is split in two: ParseHostOptions judges words and ranges
 * alone, and LoadHostFiles, called once it has given HOST_RUN and a Recorder exists, does the
 * reading and the checks that need the recorder's settings. Most options end up in o.config, which
 * the Recorder is built from, so they must be parsed before it is constructed. Both functions
 * report trouble through an error text and stop at the first thing they refuse, leaving what was
 * already stored in place.
 */
#include "sim/host_options.h"

#include <fstream>
#include <sstream>

#include "sim/text.h"

namespace sim {

// The same words open HOST_USAGE below; the two texts are separate literals, so a change to one
// has to be made in the other.
const char HOST_USAGE_LINE[] = "usage: recorder-sim [OPTION]...\n";

// The ranges and defaults quoted here are written by hand. The ranges come from the number() calls
// in ParseHostOptions and the defaults from HostOptions and its LineBaud, so a change there has to
// be repeated in this text.
const char HOST_USAGE[] =
    "usage: recorder-sim [OPTION]...\n"
    "\n"
    "Emulates the chart recorder on a pseudo-terminal.  The link file (COM2,\n"
    "COMn or GPIB0) is made in the current directory as a symbolic link to the\n"
    "pty and removed when recorder-sim ends (SIGTERM, SIGINT or SIGHUP).\n"
    "\n"
    "Link:\n"
    "  --port N            serve on the link file COMn (default 2)\n"
    "  --gpib              put a '++' GPIB adapter in front and make GPIB0\n"
    "  --tcp [HOST:]PORT   listen on TCP instead, as a serial device server\n"
    "                      (or with --gpib a LAN GPIB adapter) does: one\n"
    "                      program at a time, the next waits; HOST defaults to\n"
    "                      127.0.0.1, PORT 0 takes a free port; the address is\n"
    "                      told on standard error as 'listening on HOST:PORT'\n"
    "  --gpib-address N    the recorder's GPIB address, 0-30 (default 1)\n"
    "  --baud N            pace the output to N baud at 10 bits a byte\n"
    "                      (default 9600, with --gpib 115200, the adapter's\n"
    "                      line; 0 sends at once)\n"
    "  --pace-input        read the program's bytes at that rate too, so a\n"
    "                      command reaches the recorder after its wire time\n"
    "                      (for benchmarks; a pty hands them over at once)\n"
    "  --log FILE          write every command received to FILE, one a line:\n"
    "                      text commands as sent without their line end, the\n"
    "                      status request (or serial poll) as STATUS and the\n"
    "                      trigger as TRIGGER; other bytes as \\xHH\n"
    "\n"
    "Recorder:\n"
    "  --channels N        measuring channels: 10, 20 or 30 (default 30)\n"
    "  --computation       computation channels 31-60 and constants fitted\n"
    "  --fahrenheit        temperature ranges in degrees F (decimals as the\n"
    "                      recorder shows them in F)\n"
    "  --header-length N   the longest header text (SH) taken, 1-1000\n"
    "                      (default 80); 195 makes an SH line 199 characters,\n"
    "                      the longest a setting line may be\n"
    "  --settings FILE     load setting lines (setting-file syntax, up to EN)\n"
    "                      over the built-in settings\n"
    "  --card FILE         IC card contents: 'title NAME' and\n"
    "                      'file NAME SAMPLES FIRST-LAST [skip=A,B]\n"
    "                      [date=YY/MM/DD] [time=HH:MM:SS] [interval=TEXT]\n"
    "                      [listed=TEXT] [unit=TEXT] [extra=N]' lines, '#'\n"
    "                      starts a comment, \\xNN a byte in the texts\n"
    "  --seed N            vary the measured values (default 1)\n"
    "  --hold-values       measured values keep their value at start, so\n"
    "                      every reading is the same (for tests that compare\n"
    "                      data files)\n"
    "\n"
    "Faults:\n"
    "  --mute              never answer anything\n"
    "  --answer-lines N    stop answering after N lines have been sent\n"
    "  --garble-status     status replies that do not read as ER<n>\n"
    "  --reject PREFIX     refuse every command that begins with PREFIX\n"
    "                      (after its ';'); may be given several times\n"
    "  --ignore PREFIX     take every setting command that begins with PREFIX\n"
    "                      as any other, then keep the setting held before\n"
    "                      (a command taken but not kept); may be repeated\n"
    "  --change-after N    after N command lines (the log's lines without\n"
    "                      STATUS and TRIGGER) the recorder takes\n"
    "  --change LINE       this setting line as though set at its front\n"
    "                      panel; --change may be repeated\n"
    "  --card-error        answer card requests with a line '#E'\n"
    "  --hangup-after N    hang up the line after sending N lines\n"
    "  --no-list-end       settings listings go round without ever sending EN\n"
    "                      (10000 lines, then nothing)\n"
    "  --unplug-after N    pull the line out once after sending N lines (the\n"
    "                      link file goes away and the program's end sees a\n"
    "                      hang-up), and plug it in again after\n"
    "  --unplug-for S      S seconds (default 5) on a new pty under the same\n"
    "                      link file; the recorder keeps its state\n"
    "  --card-no-end       card file replies never end: their last line has\n"
    "                      no 'E'\n"
    "  --card-endless WHAT card replies that run on without their end (10000\n"
    "                      lines, then nothing): 'directory' goes round\n"
    "                      without END, 'samples' takes a file reply of more\n"
    "                      than one sample on past its last sample\n"
    "  --late-reply N      the reply to measurement request N (1 the first)\n"
    "                      goes out late, after\n"
    "  --late-by S         S seconds (default 5) from the request (RS-232)\n"
    "  --xoff-after N      after sending N lines, send XOFF and never XON: the\n"
    "                      line takes no more bytes, and the program's writes\n"
    "                      wait until their time-out (RS-232)\n"
    "\n"
    "  --dump FILE         write the recorder's state (its settings listing,\n"
    "                      displays, last triggers, card settings) to FILE\n"
    "                      when recorder-sim ends\n"
    "\n"
    "  --help              this text\n"
    "  --version           the version\n"
    "\n"
    "Exit status: 0 after SIGTERM, SIGINT, SIGHUP or a hang-up fault; 1 when\n"
    "the system failed while serving; 2 when the pty, the link file or a file\n"
    "named by an option cannot be made, read or written, or the --tcp address\n"
    "cannot be listened on (or a --settings or --card file is refused); 64 for\n"
    "a fault in the command line.\n";

namespace {

// [HOST:]PORT, an IPv6 address in brackets.
bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
  std::string digits = text;
  // The last colon is the one that parts host and port, since an IPv6 host has colons of its own:
  // "[::1]:5000" splits into "[::1]" and "5000", and the brackets then come off to leave "::1".
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    std::string h = text.substr(0, colon);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    // Tested after the brackets are taken off, so both ":5000" and "[]:5000" are refused instead
    // of giving an empty host.
    if (h.empty()) return false;
    // host is written before the port is judged, so it may have changed even when the result is
    // false. ParseHostOptions gives up on false, so the half-filled pair is not used.
    host = h;
    digits = text.substr(colon + 1);
  }
  long n = 0;
  // The range is tested on the long, before the cast to int. Port 0 passes because it asks for a
  // free port.
  if (!ParseInteger(digits, n) || n < 0 || n > 65535) return false;
  port = static_cast<int>(n);
  return true;
}

// Gives the whole file as one string, or false with text untouched when it cannot be opened.
bool ReadFile(const std::string& path, std::string& text) {
  // Binary mode hands the bytes over unchanged, so carriage returns reach the parsers, and
  // Recorder::LoadSettings strips them itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  // An empty file inserts nothing and sets the failbit of s, but str() still gives an empty text,
  // so such a file counts as read.
  s << in.rdbuf();
  text = s.str();
  return true;
}

}  // namespace

// Walks the arguments once from left to right and acts on each as it is met. A single-valued
// option given twice keeps its last value ("--port 2 --port 5" gives 5), while --reject, --ignore
// and --change add to their lists. On HOST_BAD the options before the refused one are already
// stored in o.
int ParseHostOptions(const std::vector<std::string>& args, HostOptions& o, std::string& error) {
  // Sets the error and yields HOST_BAD in one go, so each refusal below can be a single return
  // statement.
  auto fail = [&](const std::string& why) {
    error = why + " (see --help)";
    return HOST_BAD;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop does not read
    // it again as an option. The value is taken whatever it looks like: after "--log --mute" the
    // log file is named "--mute". False means the arguments ran out.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    // Both bounds are allowed values. out may already hold a number that is out of range when this
    // gives false, so callers use it only after true.
    auto number = [&](long lo, long hi, long& out) {
      std::string v;
      return value(v) && ParseInteger(v, out) && out >= lo && out <= hi;
    };
    long n = 0;
    std::string v;
    if (a == "--help" || a == "-h") {
      // Returns at once: arguments after --help are not looked at, and the check at the end that
      // pairs --change with --change-after is skipped. A bad option before it still wins, as
      // "--bogus --help" gives HOST_BAD.
      return HOST_HELP;
    } else if (a == "--version") {
      return HOST_VERSION;
    } else if (a == "--port") {
      if (!number(1, 99, n)) return fail("--port takes a number 1-99");
      o.port = static_cast<int>(n);
    } else if (a == "--gpib") {
      o.gpib = true;
    } else if (a == "--tcp") {
      // Host and port go straight into o, and the tcp flag is set only once both have been
      // accepted.
      if (!value(v) || !ParseListenAddress(v, o.tcpHost, o.tcpPort))
        return fail("--tcp takes [HOST:]PORT, PORT 0-65535");
      o.tcp = true;
    } else if (a == "--gpib-address") {
      if (!number(0, 30, n)) return fail("--gpib-address takes a number 0-30");
      o.gpibAddress = static_cast<int>(n);
    } else if (a == "--baud") {
      // 0 is a real choice here (send at once) and differs from the -1 that baud holds when the
      // option is absent; LineBaud tells the two apart by the sign.
      if (!number(0, 4000000, n)) return fail("--baud takes a number 0-4000000");
      o.baud = n;
    } else if (a == "--pace-input") {
      o.paceInput = true;
    } else if (a == "--log") {
      if (!value(o.logFile)) return fail("--log takes a file name");
    } else if (a == "--channels") {
      // The range alone would let 25 through; the remainder test (25 % 10 is 5) leaves just 10, 20
      // and 30.
      if (!number(10, 30, n) || n % 10 != 0) return fail("--channels takes 10, 20 or 30");
      o.config.channels = static_cast<int>(n);
    } else if (a == "--computation") {
      o.config.computation = true;
    } else if (a == "--fahrenheit") {
      // The Recorder constructor hands this to SettingStore::Defaults, so it shapes the built-in
      // settings that a --settings file is then loaded over.
      o.config.temperatureUnit = 1;
    } else if (a == "--header-length") {
      if (!number(1, 1000, n)) return fail("--header-length takes a number 1-1000");
      o.config.headerLength = static_cast<int>(n);
    } else if (a == "--settings") {
      if (!value(o.settingsFile)) return fail("--settings takes a file name");
    } else if (a == "--card") {
      if (!value(o.cardFile)) return fail("--card takes a file name");
    } else if (a == "--seed") {
      // The upper bound is 2^32 - 1, the largest uint32_t, so the cast below keeps every accepted
      // seed as it was typed.
      if (!number(0, 4294967295L, n)) return fail("--seed takes a number 0-4294967295");
      o.config.seed = static_cast<uint32_t>(n);
    } else if (a == "--hold-values") {
      o.holdValues = true;
    } else if (a == "--mute") {
      o.config.faults.mute = true;
    } else if (a == "--answer-lines") {
      // 0 is allowed and silences the recorder from the start, because Recorder::Mute compares
      // with >=. The upper bound used for the counts here fits a 32-bit int, which the cast relies
      // on.
      if (!number(0, 100000000, n)) return fail("--answer-lines takes a number");
      o.config.faults.answerLines = static_cast<int>(n);
    } else if (a == "--garble-status") {
      o.config.faults.garbleStatus = true;
    } else if (a == "--reject") {
      // An empty prefix would begin every command, so it is refused here; Recorder::Refused skips
      // empty ones as well, for a config that did not come through this parser.
      if (!value(v) || v.empty()) return fail("--reject takes a command prefix");
      o.config.faults.rejectPrefixes.push_back(v);
    } else if (a == "--ignore") {
      if (!value(v) || v.empty()) return fail("--ignore takes a command prefix");
      o.config.faults.ignorePrefixes.push_back(v);
    } else if (a == "--change-after") {
      // Starts at 1 because the recorder compares its count after adding the line just handled:
      // the first comparison is with 1, and a 0 would not match.
      if (!number(1, 100000000, n)) return fail("--change-after takes a number from 1");
      o.config.faults.changeAfter = static_cast<int>(n);
    } else if (a == "--change") {
      if (!value(v) || v.empty()) return fail("--change takes a setting line");
      o.config.faults.changeLines.push_back(v);
    } else if (a == "--card-error") {
      o.config.faults.cardError = true;
    } else if (a == "--card-no-end") {
      o.config.faults.cardNoEnd = true;
    } else if (a == "--card-endless") {
      // Each use sets one of two separate flags, so giving the option once with each word turns
      // both on.
      if (!value(v) || (v != "directory" && v != "samples"))
        return fail("--card-endless takes directory or samples");
      (v == "directory" ? o.config.faults.cardDirectoryEndless : o.config.faults.cardSamplesEndless) = true;
    } else if (a == "--no-list-end") {
      o.config.faults.noListEnd = true;
    } else if (a == "--dump") {
      if (!value(o.dumpFile)) return fail("--dump takes a file name");
    } else if (a == "--hangup-after") {
      // 0 has a meaning of its own: the Recorder constructor then starts out already hung up.
      if (!number(0, 100000000, n)) return fail("--hangup-after takes a number");
      o.config.faults.hangupAfter = static_cast<int>(n);
    } else if (a == "--unplug-after") {
      if (!number(0, 100000000, n)) return fail("--unplug-after takes a number");
      o.config.faults.unplugAfter = static_cast<int>(n);
    } else if (a == "--late-reply") {
      // Requests are counted from 1, since the recorder adds the current one before it compares; 0
      // would name no request.
      if (!number(1, 100000000, n)) return fail("--late-reply takes a number from 1");
      o.config.faults.lateReply = static_cast<int>(n);
    } else if (a == "--late-by") {
      if (!number(0, 3600, n)) return fail("--late-by takes a number of seconds 0-3600");
      o.config.faults.lateSeconds = static_cast<double>(n);
    } else if (a == "--xoff-after") {
      if (!number(0, 100000000, n)) return fail("--xoff-after takes a number");
      o.config.faults.xoffAfter = static_cast<int>(n);
    } else if (a == "--unplug-for") {
      if (!number(0, 3600, n)) return fail("--unplug-for takes a number of seconds 0-3600");
      o.config.faults.unplugSeconds = static_cast<double>(n);
    } else {
      return fail("unknown option " + a);
    }
  }
  const Faults& faults = o.config.faults;
  // Either half alone is refused: lines without a count would have no moment to be applied, and a
  // count without lines would do nothing. A negative changeAfter stands for an option not given.
  // The test waits until the loop is done because the two may come in either order.
  if (faults.changeLines.empty() != (faults.changeAfter < 0))
    return fail("--change and --change-after go together");
  return HOST_RUN;
}

// The order of the steps matters. The settings file goes in first, so that the --change lines are
// judged against the settings the recorder will really start with; the card comes last and does
// not depend on either. When a later step is refused, what earlier steps loaded stays in the
// recorder, so a caller should not go on to use it.
bool LoadHostFiles(const HostOptions& o, Recorder& recorder, std::string& error) {
  std::string text;
  if (!o.settingsFile.empty()) {
    if (!ReadFile(o.settingsFile, text)) {
      error = "cannot read " + o.settingsFile;
      return false;
    }
    std::string why;
    // The reason comes back with the line number in it, so only the file's name is put in front.
    if (!recorder.LoadSettings(text, why)) {
      error = o.settingsFile + ": " + why;
      return false;
    }
  }
  // The front panel's change is judged against the recorder as it starts.
  for (const std::string& line : o.config.faults.changeLines) {
    // A trial only: TakesSetting works on a copy of the settings, so each line is judged on its
    // own and does not see what the lines before it would set. The recorder applies them later,
    // when the count of --change-after is reached.
    if (!recorder.TakesSetting(line)) {
      error = "--change: refused: " + line;
      return false;
    }
  }
  if (!o.cardFile.empty()) {
    // The card is built apart and handed over only when the whole description has been accepted.
    // Without --card the recorder keeps the default card its constructor gave it.
    Card card;
    if (!ReadFile(o.cardFile, text)) {
      error = "cannot read " + o.cardFile;
      return false;
    }
    std::string why;
    if (!ParseCardDescription(text, card, why)) {
      error = o.cardFile + ": " + why;
      return false;
    }
    recorder.SetCard(card);
  }
  return true;
}

}  // namespace sim
