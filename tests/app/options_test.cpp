// The command line of qm and qm-script: the parser against a table of
// command lines, the usage and help texts read from the same table, and
// --port, which maps a port to a TCP endpoint for the run.
#include "app/options.h"

#include "link/endpoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives ParseProgramOptions, the usage and help texts, and RunProgram. The parser gets the words
// after the program's name and fills a ProgramOptions and an error text; it touches no port
// mapping. RunProgram gets a full argv, makes the mappings known to qmlink, calls the body it is
// handed and returns the body's status. Those mappings are kept outside ProgramOptions, so the
// test that makes them also clears them.
struct ParseCase {
  std::vector<std::string> args;
  int outcome;
  std::string error;
  // Rows that leave this out expect an empty path, the refused ones too: "--trace=" must not leave
  // half a setting behind.
  std::string trace = "";
};

TEST(ProgramOptions, CommandLinesGiveTheirOutcome) {
  // Words are taken from left to right and the first help or error ends the parse, so --help
  // before --bogus is help and the other order is an error. An option's argument is the next word
  // whatever it looks like, or all that follows the first '=': "--trace=a=b" names the file a=b.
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
    // The quotes make an empty argument visible in a failure's text, as ''.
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
    // rfind with position 0 can match at the start alone, so this asks whether the text begins
    // with these words.
    EXPECT_EQ(usage.rfind(std::string("usage: ") + program->name + " [", 0), 0u) << usage;
    EXPECT_EQ(help.rfind(usage, 0), 0u) << help;
    for (const ProgramOption& option : PROGRAM_OPTIONS) {
      // A null argument marks an option that takes none; its synopsis is the bare name.
      std::string synopsis = option.name;
      if (option.argument != nullptr) synopsis += std::string(" ") + option.argument;
      EXPECT_NE(usage.find("[" + synopsis + "]"), std::string::npos) << usage;
      // Its help beside it, or on the next line under the others' when the
      // synopsis is too long for the column.
      const bool beside = help.find("\n  " + synopsis + " ") != std::string::npos;
      // At least 18 blanks must open the next line, which keeps the help text in its column.
      const bool under = help.find("\n  " + synopsis + "\n" + std::string(18, ' ')) != std::string::npos;
      EXPECT_TRUE(beside || under) << help;
    }
    // The 64 line must follow the program's own statuses directly, so exitStatus has to end with a
    // line break.
    EXPECT_NE(help.find(std::string("\nExit status:\n") + program->exitStatus + "  64  "), std::string::npos)
        << help;
  }
  EXPECT_NE(ProgramHelp(QM_SCRIPT_PROGRAM).find("\n  2   a fault in the script"), std::string::npos);
  EXPECT_EQ(ProgramHelp(QM_PROGRAM).find("\n  2 "), std::string::npos);
}

TEST(ProgramOptions, PortMapsAPortToAnEndpointForTheRun) {
  ProgramOptions options;
  std::string error;
  // Both spellings are accepted and port names are raised to capitals, gpib0 to GPIB0. An IPv6
  // host loses its brackets in host and gets them back from Text().
  ASSERT_EQ(ParseProgramOptions({"--port", "COM2=bench7:4001", "--port=gpib0=10.0.0.12:1234", "--port",
                                 "com4=[fe80::1%eth0]:4004", "--port", "COM2=bench8:4002"},
                                options, error),
            OPTIONS_RUN)
      << error;
  // The second COM2 is an entry of its own; the parser does not merge duplicates.
  ASSERT_EQ(options.ports.size(), 4u);
  EXPECT_EQ(options.ports[0].port, "COM2");
  EXPECT_EQ(options.ports[0].endpoint.host, "bench7");
  EXPECT_EQ(options.ports[0].endpoint.port, 4001);
  EXPECT_EQ(options.ports[1].port, "GPIB0");
  EXPECT_EQ(options.ports[2].port, "COM4");
  EXPECT_EQ(options.ports[2].endpoint.host, "fe80::1%eth0");
  EXPECT_EQ(options.ports[2].endpoint.Text(), "[fe80::1%eth0]:4004");
  EXPECT_EQ(qmlink::SerialPortEndpoint(2), nullptr) << "parsing maps nothing yet";

  // The run has the map, a later mapping of a port in place of the earlier;
  // without the option every port is the local one.
  std::vector<std::string> words = {"qm", "--port", "COM2=bench7:4001", "--port", "GPIB0=10.0.0.12:1234",
                                    "--port", "COM2=bench8:4002"};
  std::vector<char*> argv;
  // The pointers reach into the strings of words, which must stay unchanged until the run is over.
  for (std::string& w : words) argv.push_back(w.data());
  std::string seen;
  EXPECT_EQ(RunProgram(QM_PROGRAM, static_cast<int>(argv.size()), argv.data(),
                       [&] {
                         // The endpoints are looked up inside the body, where the mappings must
                         // already hold, and are copied out as text for the check after the run.
                         const qmlink::Endpoint* com2 = qmlink::SerialPortEndpoint(2);
                         const qmlink::Endpoint* gpib = qmlink::GpibAdapterEndpoint();
                         seen = (com2 ? com2->Text() : "-") + " " + (gpib ? gpib->Text() : "-") + " " +
                                (qmlink::SerialPortEndpoint(1) ? "COM1" : "-");
                         // A status other than 0 shows that the body's own result comes back.
                         return 5;
                       }),
            5);
  EXPECT_EQ(seen, "bench8:4002 10.0.0.12:1234 -");
  qmlink::ClearPortEndpoints();
}

TEST(ProgramOptions, PortMappingsThatAreRefused) {
  // Each message quotes just the part at fault. COM0 and COM9, like the TCP ports 0 and 65536, lie
  // one step outside their ranges.
  const std::pair<const char*, const char*> cases[] = {
      {"COM2", "--port: 'COM2' is no PORT=HOST:TCP-PORT (such as COM2=bench7:4001)"},
      {"COM9=bench7:4001", "--port: 'COM9' is no port: COM1 to COM8 or GPIB0"},
      {"COM0=bench7:4001", "--port: 'COM0' is no port: COM1 to COM8 or GPIB0"},
      {"GPIB1=bench7:4001", "--port: 'GPIB1' is no port: COM1 to COM8 or GPIB0"},
      {"COM2=bench7", "--port: 'bench7' has no :PORT"},
      {"COM2=:4001", "--port: ':4001' names no host"},
      {"COM2=bench7:0", "--port: the TCP port '0' is not a number from 1 to 65535"},
      {"COM2=bench7:65536", "--port: the TCP port '65536' is not a number from 1 to 65535"},
      {"COM2=bench7:40x1", "--port: the TCP port '40x1' is not a number from 1 to 65535"},
      {"COM2=::1:4001", "--port: write an IPv6 address in brackets, as [::1]:4001"},
      {"COM2=[::1:4001", "--port: '[::1:4001' is no [ADDRESS]:PORT"},
      {"COM2=bench 7:4001", "--port: the host name 'bench 7' holds a blank or a control character"},
  };
  for (const auto& [mapping, message] : cases) {
    ProgramOptions options;
    std::string error;
    EXPECT_EQ(ParseProgramOptions({"--port", mapping}, options, error), OPTIONS_BAD) << mapping;
    EXPECT_EQ(error, message);
    // A refused mapping must not leave a partly filled entry.
    EXPECT_TRUE(options.ports.empty()) << mapping;
  }
}

}  // namespace
