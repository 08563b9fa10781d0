// The scripted backend: the operator's actions come from a script, and
// everything the program shows goes to a plain-text transcript, one line
// each.  qm-script runs the program this way; tests run the program's entry or
// a single feature routine with a script given as a string.
//
// Contract
// - RunScript installs the scripted backend, runs the routine, then checks
//   that every script line was used, uninstalls the backend and resets the
//   toolkit's model.  The outcome holds the routine's return value as status,
//   the transcript, and the first script fault (empty when there was none).
// - A script fault (an unknown or malformed line, a line that does not fit
//   what the program waits for, an expect that fails, a line left over when
//   the routine returns, or a script that ends while the program waits for
//   the operator) ends the run at once with status SCRIPT_FAILED.  The run is
//   ended by unwinding from the toolkit call back to RunScript, so the routine
//   must not catch every exception (catch (...)); its RAII clean-up runs.
// - After a script fault the routines registered with AddScriptFaultReset
//   run, in the order registered, then the toolkit's model is reset, so what
//   the routine left open (files, the link, program state) does not reach
//   the next run in the same process.
// - The script language and the transcript lines are described in README.md.
// - One run at a time (the toolkit has one installed backend).
#pragma once

#include <cstdio>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

namespace toolkit {

constexpr int SCRIPT_FAILED = 2;

struct ScriptOptions {
  bool displayWorks = true;   // false: ToolkitOpen fails as with no usable display
  std::FILE* transcript = nullptr;  // also write each transcript line here, flushed
  // false: the outcome's transcript stays empty, so a run that writes its
  // lines out (qm-script) keeps no copy of them and does not grow.
  bool keepTranscript = true;
};

struct ScriptOutcome {
  int status = 0;          // the routine's result, or SCRIPT_FAILED after a script fault
  std::string transcript;  // every line, each ended by '\n' (when kept)
  std::string error;       // "script line N: ..." of the first fault; empty when none
};

// A module's reset after a script fault.  Registering the same routine
// again changes nothing.  The toolkit knows nothing of what they reset.
using ScriptFaultReset = void (*)();
void AddScriptFaultReset(ScriptFaultReset reset);

// clock lines at the head of the script are taken before the routine starts,
// so a routine that reads the clock before its first wait sees the script's
// time.
ScriptOutcome RunScript(std::string_view script, const std::function<int()>& routine,
                        const ScriptOptions& options = {});

// As RunScript, reading the script lazily from a stream (qm-script reads its
// standard input), so a driver may write the script while the program runs;
// nothing is read before the program first waits for the operator.
ScriptOutcome RunScriptStream(std::istream& script, const std::function<int()>& routine,
                              const ScriptOptions& options = {});

}  // namespace toolkit
