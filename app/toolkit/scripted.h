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
//   the operator) ends the run: the toolkit gives no more events
//   (TOOLKIT_ENDED, with ToolkitRunFailed true), so the routine leaves by
//   its own ways out, and the outcome's status is SCRIPT_FAILED whatever
//   the routine returns.  Nothing is thrown through the routine.
// - The safety net: a routine that goes on calling the toolkit's waits,
//   messages, questions or file choosers after the end (a loop that does
//   not leave on TOOLKIT_ENDED) is stopped after CALLS_AFTER_END of them:
//   the process ends with abort() after a line on standard error that says
//   so and gives the fault, so a test fails there instead of hanging.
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
// Toolkit calls a routine may still make after its run ended, on its way
// out, before the safety net stops it.
constexpr int CALLS_AFTER_END = 1000;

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
