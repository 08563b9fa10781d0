// qm-script: the operator program driven by a script on standard input, with
// a transcript of everything it shows on standard output.  A script fault is
// reported on standard error and ends the run with status 2.
#include <cstdio>
#include <iostream>

#include "app/options.h"
#include "app/program.h"
#include "app/toolkit/scripted.h"

int main(int argc, char** argv) {
  return RunProgram(QM_SCRIPT_PROGRAM, argc, argv, [] {
    toolkit::ScriptOptions options;
    options.transcript = stdout;
    options.keepTranscript = false;  // every line is on standard output already
    toolkit::ScriptOutcome outcome = toolkit::RunScriptStream(std::cin, ProgramMain, options);
    if (!outcome.error.empty()) std::fprintf(stderr, "qm-script: %s\n", outcome.error.c_str());
    return outcome.status;
  });
}
