/*
 * Turns the command line into a ProgramOptions, answers requests for help or the version, and
 * wraps the program's run in the set-up and closing of the trace. The OPTIONS table drives both
 * the parser and the usage and help texts, so they list the same options. RunProgram parses first,
 * then maps the ports and opens the trace, and calls the run function it was given only if the
 * parsing and the trace's opening succeeded.
 */
#include "app/options.h"

#include <csignal>
#include <cstdio>

#include "link/link_trace.h"

#ifndef QM_VERSION
#error "QM_VERSION must be the project's version (the build defines it)"
#endif

namespace {

bool TakeNothing(const std::string& /*argument*/, ProgramOptions& /*options*/, std::string& /*error*/) {
  return true;
}

// An empty name comes from "--trace=" or an empty next word and is refused. A repeated --trace
// replaces the earlier name.
bool TakeTrace(const std::string& argument, ProgramOptions& options, std::string& error) {
  if (argument.empty()) {
    error = "--trace takes a file name";
    return false;
  }
  options.tracePath = argument;
  return true;
}

// Appends one mapping per use, so --port may be repeated. A refused argument leaves the list as it
// was, and the parser's reason is passed on behind "--port: ".
bool TakePort(const std::string& argument, ProgramOptions& options, std::string& error) {
  qmlink::PortMapping mapping;
  if (!qmlink::ParsePortMapping(argument, mapping, error)) {
    error = "--port: " + error;
    return false;
  }
  options.ports.push_back(std::move(mapping));
  return true;
}

// A null argument text marks an option that takes none; the parser and Synopsis both test for it.
// A line break in a help text continues in the help column, so the texts carry no indentation of
// their own.
const ProgramOption OPTIONS[] = {
    {"--port", "PORT=HOST:TCP-PORT",
     "reach the serial port COM1-COM8, or the GPIB adapter\n"
     "GPIB0, over TCP at HOST:TCP-PORT (a serial device server,\n"
     "a LAN GPIB adapter); once for each port",
     TakePort},
    {"--trace", "FILE",
     "append every exchange with the recorder to FILE, one line\n"
     "each with its time (a new file or one of your own; not a\n"
     "symbolic link)",
     TakeTrace},
    {"--help", nullptr, "print this text and end", TakeNothing},
    {"--version", nullptr, "print the program's version and end", TakeNothing},
};

// Names must match whole, dashes included: "--tra" finds nothing and gives null.
const ProgramOption* Find(const std::string& name) {
  for (const ProgramOption& option : PROGRAM_OPTIONS) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// "--trace FILE"
std::string Synopsis(const ProgramOption& option) {
  std::string s = option.name;
  if (option.argument != nullptr) s += std::string(" ") + option.argument;
  return s;
}

}  // namespace

const std::span<const ProgramOption> PROGRAM_OPTIONS(OPTIONS);

const ProgramInfo QM_PROGRAM = {
    "qm",
    "The operator program of the chart recorder, on the terminal of its\n"
    "standard input and output (at least 80 columns by 24 rows).  It reads\n"
    "qm.cfg from the current directory at start, writes it at Exit, and\n"
    "finds its panels in VUVOR.UIR (the current directory, beside the\n"
    "program, else the installed data directory).\n",
    "  0   after Exit from the main panel\n"
    "  1   the program could not start (display, memory, VUVOR.UIR)\n",
};

const ProgramInfo QM_SCRIPT_PROGRAM = {
    "qm-script",
    "The operator program driven by a script on standard input, one action\n"
    "a line, writing a transcript of everything it shows on standard\n"
    "output.  It reads and writes the files qm does.\n",
    "  0   after Exit from the main panel\n"
    "  1   the program could not start (display, memory, VUVOR.UIR)\n"
    "  2   a fault in the script, said on standard error\n",
};

// Takes the words from left to right and stops at the first fault, so after OPTIONS_BAD the
// options may already hold what earlier words gave.
int ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options, std::string& error) {
  error.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A lone "--" is accepted as the end of the options, but no operands exist, so a word after it
    // is a fault.
    if (word == "--") {
      if (i + 1 < args.size()) {
        error = "unexpected argument " + args[i + 1];
        return OPTIONS_BAD;
      }
      break;
    }
    if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
      error = (!word.empty() && word[0] == '-' ? "unknown option " : "unexpected argument ") + word;
      return OPTIONS_BAD;
    }
    // Only the first equals sign splits: "--port=COM1=host:4001" gives the name "--port" and the
    // argument "COM1=host:4001". Without one, substr up to npos takes the whole word.
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const ProgramOption* option = Find(name);
    if (option == nullptr) {
      error = "unknown option " + name;
      return OPTIONS_BAD;
    }
    std::string argument;
    if (option->argument == nullptr) {
      if (equals != std::string::npos) {
        error = name + " takes no argument";
        return OPTIONS_BAD;
      }
    } else if (equals != std::string::npos) {
      argument = word.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next word is taken whatever it looks like, so "--trace --help" names a file "--help";
      // the increment keeps the loop from reading it again as an option.
      argument = args[++i];
    } else {
      error = name + " takes " + option->argument;
      return OPTIONS_BAD;
    }
    // Both end the parsing at once: "--help --bad" prints the help, while "--bad --help" is a
    // fault.
    if (name == "--help") return OPTIONS_HELP;
    if (name == "--version") return OPTIONS_VERSION;
    if (!option->take(argument, options, error)) {
      if (error.empty()) error = name + (option->argument ? std::string(" takes ") + option->argument : " refused");
      return OPTIONS_BAD;
    }
  }
  return OPTIONS_RUN;
}

std::string ProgramUsage(const ProgramInfo& program) {
  std::string usage = std::string("usage: ") + program.name;
  for (const ProgramOption& option : PROGRAM_OPTIONS) usage += " [" + Synopsis(option) + "]";
  return usage + "\n";
}

std::string ProgramHelp(const ProgramInfo& program) {
  constexpr size_t COLUMN = 18;  // where the options' help lines start
  std::string help = ProgramUsage(program) + "\n" + program.description + "\nOptions:\n";
  for (const ProgramOption& option : PROGRAM_OPTIONS) {
    std::string line = "  " + Synopsis(option);
    // At least two blanks must separate the synopsis from its help. "  --trace FILE" has 14
    // characters and gets 4 blanks; the 27 of --port leave no room, so its help starts on the next
    // line.
    line += line.size() + 2 <= COLUMN ? std::string(COLUMN - line.size(), ' ') : "\n" + std::string(COLUMN, ' ');
    for (const char* c = option.help; *c != '\0'; ++c) {
      line += *c;
      if (*c == '\n') line += std::string(COLUMN, ' ');
    }
    help += line + "\n";
  }
  help += "\nExit status:\n";
  help += program.exitStatus;
  help += "  64  a fault in the command line\n";
  help += "  73  the --trace file cannot be opened\n";
  return help;
}

std::string ProgramVersion(const ProgramInfo& program) { return std::string(program.name) + " " QM_VERSION "\n"; }

// Help and version go to standard output with status 0, a command-line fault to standard error
// with the usage line; in these cases run is not called.
int RunProgram(const ProgramInfo& program, int argc, char** argv, const std::function<int()>& run) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  ProgramOptions options;
  std::string error;
  switch (ParseProgramOptions(args, options, error)) {
    case OPTIONS_HELP:
      std::fputs(ProgramHelp(program).c_str(), stdout);
      return 0;
    case OPTIONS_VERSION:
      std::fputs(ProgramVersion(program).c_str(), stdout);
      return 0;
    case OPTIONS_BAD:
      std::fprintf(stderr, "%s: %s\n%s", program.name, error.c_str(), ProgramUsage(program).c_str());
      return EXIT_USAGE;
    default:
      break;
  }
  // Under a file-size limit (ulimit -f) a write past it would end the
  // program by its signal, a data file torn and qm.cfg unsaved; ignored, the
  // write fails as on a full disk, which every file of the program meets.
  std::signal(SIGXFSZ, SIG_IGN);
  for (const qmlink::PortMapping& mapping : options.ports) qmlink::MapPort(mapping);
  if (!options.tracePath.empty() &&
      !qmlink::TraceStart(options.tracePath, std::string(program.name) + " " QM_VERSION, error)) {
    std::fprintf(stderr, "%s: cannot write the trace %s\n", program.name, error.c_str());
    return EXIT_TRACE_FILE;
  }
  const int status = run();
  // A trace that broke off during the run is reported only now, and the status stays the one run
  // gave.
  if (!qmlink::TraceFault().empty()) {
    std::fprintf(stderr, "%s: the trace stopped early: %s\n", program.name, qmlink::TraceFault().c_str());
  }
  qmlink::TraceStop();
  return status;
}
