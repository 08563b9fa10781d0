// The command line of qm and qm-script: the parser against a table of
// command lines, and the usage and help texts read from the same table.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ParseCase {
  std::vector<std::string> args;
  int outcome;
  std::string error;
  std::string trace = "";
};

TEST(ProgramOptions, CommandLinesGiveTheirOutcome) {
  const ParseCase cases[] = {
      {{}, OPTIONS_RUN, ""},
      {{"--"}, OPTIONS_RUN, ""},
      {{"--help"}, OPTIONS_HELP, ""},
      {{"--version"}, OPTIONS_VERSION, ""},
      {{"--help", "--bogus"}, OPTIONS_HELP, ""},
      {{"--bogus", "--help"}, OPTIONS_BAD, "unknown option --bogus"},
      {{"--bogus=1"}, OPTIONS_BAD, "unknown option --bogus"},
      {{"-h"}, OPTIONS_BAD, "unknown option -h"},
      {{"-"}, OPTIONS_BAD, "unknown option -"},
      {{"script.txt"}, OPTIONS_BAD, "unexpected argument script.txt"},
      {{"--", "--help"}, OPTIONS_BAD, "unexpected argument --help"},
      {{"--version=2"}, OPTIONS_BAD, "--version takes no argument"},
      {{""}, OPTIONS_BAD, "unexpected argument "},
      {{"--trace", "link.trace"}, OPTIONS_RUN, "", "link.trace"},
      {{"--trace=a=b"}, OPTIONS_RUN, "", "a=b"},
      {{"--trace", "--help"}, OPTIONS_RUN, "", "--help"},
      {{"--trace", "a", "--trace", "b"}, OPTIONS_RUN, "", "b"},
      {{"--trace"}, OPTIONS_BAD, "--trace takes FILE"},
      {{"--trace="}, OPTIONS_BAD, "--trace takes a file name"},
      {{"--trace", ""}, OPTIONS_BAD, "--trace takes a file name"},
  };
  for (const ParseCase& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "'" + a + "' ";
    ProgramOptions options;
    std::string error;
    EXPECT_EQ(ParseProgramOptions(c.args, options, error), c.outcome) << joined;
    EXPECT_EQ(error, c.error) << joined;
    EXPECT_EQ(options.tracePath, c.trace) << joined;
  }
}

// Every option of the table is in the usage line and in the help, with its
// argument; the help ends with the program's own statuses and 64.
TEST(ProgramOptions, UsageAndHelpListEveryOption) {
  for (const ProgramInfo* program : {&QM_PROGRAM, &QM_SCRIPT_PROGRAM}) {
    const std::string usage = ProgramUsage(*program);
    const std::string help = ProgramHelp(*program);
    EXPECT_EQ(usage.rfind(std::string("usage: ") + program->name + " [", 0), 0u) << usage;
    EXPECT_EQ(help.rfind(usage, 0), 0u) << help;
    for (const ProgramOption& option : PROGRAM_OPTIONS) {
      std::string synopsis = option.name;
      if (option.argument != nullptr) synopsis += std::string(" ") + option.argument;
      EXPECT_NE(usage.find("[" + synopsis + "]"), std::string::npos) << usage;
      EXPECT_NE(help.find("\n  " + synopsis + " "), std::string::npos) << help;
    }
    EXPECT_NE(help.find(std::string("\nExit status:\n") + program->exitStatus + "  64  "), std::string::npos)
        << help;
  }
  EXPECT_NE(ProgramHelp(QM_SCRIPT_PROGRAM).find("\n  2   a fault in the script"), std::string::npos);
  EXPECT_EQ(ProgramHelp(QM_PROGRAM).find("\n  2 "), std::string::npos);
}

}  // namespace
