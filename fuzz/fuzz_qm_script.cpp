// qm-script's script reader driving the whole program, against the recorder
// emulator in the same process, on the virtual clock, in a directory of the
// target's own.
//
// Input: a script.  Before it runs it is kept to its directory and to
// virtual time: a chosen file is its bare name (no directory part, no ".."),
// so every file the program writes stays in the target's directory; "clock
// real" is left out and the waits are bounded, so no run takes real time.
// Everything else reaches the script reader as it is.
//
// What must hold:
// - The run ends (a hang is libFuzzer's time-out, a loop that ignores the
//   end of the script the toolkit's safety net) with the program's status,
//   0 or 1, or 2 with the fault said; never a status without its fault.
// - Afterwards no file of the file layer is open, the link is closed and no
//   acquisition runs; every file chooser answered a path in the directory.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "acquire/acquisition.h"
#include "app/program.h"
#include "app/toolkit/script_clock.h"
#include "app/toolkit/script_reader.h"
#include "app/toolkit/scripted.h"
#include "fmt/file_layer.h"
#include "fuzz/fuzz_support.h"
#include "link/recorder_link.h"
#include "link/transport_emulator.h"
#include "sim/recorder.h"

namespace {

// Seconds of the script's waits in all; a wait past them is cut.
constexpr double WAIT_BUDGET = 120;

// The script as it runs: the lines the target keeps, each on a line of its own.
std::string Kept(std::string_view script) {
  std::string kept = "clock 01-02-2027 10:00:00\n";
  double waited = 0;
  std::istringstream in{std::string(script)};
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string body = toolkit::Trim(toolkit::StripComment(raw));
    if (body.empty()) continue;
    const size_t space = body.find_first_of(" \t");
    const std::string verb = body.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : toolkit::Trim(body.substr(space));
    if (verb == "choose") {
      std::string name = toolkit::Unquote(rest);
      name = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
      if (name.empty() || name == "." || name == ".." || name.find('"') != std::string::npos) name = "cancel";
      kept += "choose " + name + "\n";
    } else if (verb == "clock") {
      if (rest != "real") kept += body + "\n";
    } else if (verb == "wait") {
      char* end = nullptr;
      const double seconds = std::strtod(rest.c_str(), &end);
      if (!std::isfinite(seconds) || seconds < 0 || end == rest.c_str()) continue;
      const double taken = std::min(seconds, WAIT_BUDGET - waited);
      if (taken <= 0) continue;
      waited += taken;
      kept += "wait " + std::to_string(taken) + "\n";
    } else {
      kept += body + "\n";
    }
  }
  return kept;
}

// Empties the directory for the next run.
void Clear(const std::string& directory) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string directory = [] {
    const std::string d = fuzzsupport::OwnDirectory();
    // What the program writes with relative names stays here.  (libFuzzer's
    // corpus and artifact paths are then best given whole.)
    if (::chdir(d.c_str()) != 0) std::abort();
    toolkit::SetVirtualPollPause(false);  // the recorder runs on the toolkit clock
    return d;
  }();
  Clear(directory);
  sim::RecorderConfig config;
  config.computation = true;
  sim::Recorder recorder(config);
  qmlink::EmulatorPlace place;
  place.baud = 0;  // replies at once: the line's pace is not what is tried here
  qmlink::ConnectEmulator(&recorder, place);

  const std::string script = Kept(std::string_view(reinterpret_cast<const char*>(data), size));
  const toolkit::ScriptOutcome run = toolkit::RunScript(script, ProgramMain);
  qmlink::ConnectEmulator(nullptr);

  FUZZ_CHECK(run.status == 0 || run.status == 1 || run.status == toolkit::SCRIPT_FAILED);
  FUZZ_CHECK((run.status == toolkit::SCRIPT_FAILED) == !run.error.empty());
  for (int16_t handle = 3; handle < MAX_FILE_HANDLES; ++handle) {
    FUZZ_CHECK(FileSeek(handle, 0, FILE_SEEK_CURRENT) == -1);  // no file left open
  }
  FUZZ_CHECK(recorderLink.handle == -1);
  FUZZ_CHECK(acquisition.acquisitionActive == 0);
  // Every chooser's answer is a path in the directory.
  std::istringstream transcript(run.transcript);
  std::string line;
  while (std::getline(transcript, line)) {
    if (line.rfind("choose ", 0) != 0) continue;
    const size_t arrow = line.rfind(" -> \"");
    if (arrow == std::string::npos) continue;  // cancelled
    FUZZ_CHECK(line.compare(arrow + 5, directory.size() + 1, directory + "/") == 0);
  }
  return 0;
}
