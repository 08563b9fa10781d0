// recorder-sim: the recorder emulator on a pseudo-terminal or a TCP port,
// for tests and the demo.  The options are described by --help and in the
// README.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/host_options.h"
#include "sim/pty_host.h"
#include "sim/recorder.h"
#include "sim/tcp_host.h"

int main(int argc, char** argv) {
  sim::HostOptions options;
  std::string error;
  int parsed = sim::ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc), options, error);
  if (parsed == sim::HOST_HELP) {
    std::fputs(sim::HOST_USAGE, stdout);
    return 0;
  }
  if (parsed == sim::HOST_VERSION) {
    std::fputs("recorder-sim " QM_VERSION "\n", stdout);
    return 0;
  }
  if (parsed != sim::HOST_RUN) {
    // A fault in the command line: sysexits' EX_USAGE, apart from the 2 of
    // a file that cannot be used.
    std::fprintf(stderr, "recorder-sim: %s\n%s", error.c_str(), sim::HOST_USAGE_LINE);
    return 64;
  }
  sim::Recorder recorder(options.config);
  if (!sim::LoadHostFiles(options, recorder, error)) {
    std::fprintf(stderr, "recorder-sim: %s\n", error.c_str());
    return 2;
  }
  const int status = options.tcp ? sim::ServeOnTcp(options, recorder) : sim::ServeOnPty(options, recorder);
  if (!options.dumpFile.empty()) {
    std::FILE* dump = std::fopen(options.dumpFile.c_str(), "w");
    if (dump == nullptr) {
      std::fprintf(stderr, "recorder-sim: cannot write %s\n", options.dumpFile.c_str());
      return 2;
    }
    for (const std::string& line : recorder.State()) std::fprintf(dump, "%s\n", line.c_str());
    if (std::fclose(dump) != 0) return 2;
  }
  return status;
}
