// The command line of qm and qm-script: one table of their options
// (PROGRAM_OPTIONS), from which the parser, the usage line and the --help
// text are all read.  Without options both programs run as they always have.
//
// Contract
// - ParseProgramOptions takes the arguments after the program's name, left
//   to right.  It gives OPTIONS_RUN with the options filled in,
//   OPTIONS_HELP or OPTIONS_VERSION at the first --help or --version, or
//   OPTIONS_BAD with error set ("unknown option --x", "--x takes FILE",
//   "unexpected argument x").  An option with an argument takes it as the
//   next word or after '=' (--name=VALUE); "--" ends the options.  Neither
//   programs take other arguments.  It reads and opens nothing.
// - RunProgram is the whole of main: it parses, prints the help (standard
//   output, status 0), the version ("qm 0.1", status 0) or the fault with
//   the usage line (standard error, status EXIT_USAGE).  Otherwise it
//   ignores SIGXFSZ (a write past a file-size limit then fails as on a full
//   disk instead of ending the program), maps the ports --port names to
//   their TCP endpoints (link/endpoints.h), starts
//   the link trace when --trace asks for it (link/link_trace.h; a file it
//   cannot open is said on standard error and ends with EXIT_TRACE_FILE
//   before the program starts), runs the program, ends the trace (saying on
//   standard error when it had to stop early) and gives the program's
//   status.  The statuses the program itself uses (0, 1, and qm-script's
//   2) keep their meaning.
// - A new option is one entry of PROGRAM_OPTIONS (its name, the name of its
//   argument, its help line and the routine that takes it into
//   ProgramOptions) and a line in the programs' man pages.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "link/endpoints.h"

// A command-line fault (sysexits' EX_USAGE).
inline constexpr int EXIT_USAGE = 64;
// The --trace file cannot be opened (sysexits' EX_CANTCREAT).
inline constexpr int EXIT_TRACE_FILE = 73;

inline constexpr int OPTIONS_RUN = 0;
inline constexpr int OPTIONS_HELP = 1;
inline constexpr int OPTIONS_VERSION = 2;
inline constexpr int OPTIONS_BAD = 3;

// What the command line asked for.
struct ProgramOptions {
  std::string tracePath;  // --trace FILE; empty: no trace
  std::vector<qmlink::PortMapping> ports;  // --port PORT=HOST:TCP-PORT, in the order given
};

struct ProgramOption {
  const char* name;      // "--help"
  const char* argument;  // the argument's name in the help ("FILE"), or nullptr
  const char* help;      // what it does, for --help (may hold '\n' between lines)
  // Takes the option (and its argument) into options; false with error set
  // to why the argument is refused.
  bool (*take)(const std::string& argument, ProgramOptions& options, std::string& error);
};

extern const std::span<const ProgramOption> PROGRAM_OPTIONS;

// What one program says of itself in --help.
struct ProgramInfo {
  const char* name;         // "qm"
  const char* description;  // a paragraph, lines ended by '\n'
  const char* exitStatus;   // the statuses the program itself gives, lines ended by '\n'
};

extern const ProgramInfo QM_PROGRAM;
extern const ProgramInfo QM_SCRIPT_PROGRAM;

int ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options, std::string& error);

// "usage: qm [--help] [--version]\n"
std::string ProgramUsage(const ProgramInfo& program);
// The --help text: the usage line, the description, each option, the exit
// statuses.
std::string ProgramHelp(const ProgramInfo& program);
// "qm 0.1\n"
std::string ProgramVersion(const ProgramInfo& program);

int RunProgram(const ProgramInfo& program, int argc, char** argv, const std::function<int()>& run);
