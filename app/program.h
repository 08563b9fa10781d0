// The program: start-up, the main panel and its dispatch, and Exit.
//
// Contract
// - ProgramMain is the whole run of the operator program.  main() installs a
//   toolkit backend (terminal or scripted) and returns ProgramMain's result
//   as the exit status: 0 after Exit from the main panel, 1 after a start-up
//   failure (display, memory, resource file), each reported as the operator
//   program does it.  When the toolkit gives no more events the features
//   leave by their own ways out; an operator who went away (the terminal
//   closed) ends the program as Exit does (qm.cfg saved, status 0), a run
//   that failed (a script fault) without saving qm.cfg.
// - Start-up allocates the acquisition buffers (acquire/acquisition_buffers.h)
//   and the settings model once per process; a later ProgramMain in the same
//   process (tests) zero-fills and reuses them.
// - Owns the main panel's handle while it runs.  Each main-panel event runs
//   its rule of MAIN_MENU_RULES (the panel runner, app/toolkit/runner.h);
//   other event numbers do nothing.
#pragma once

#include <cstdint>

int ProgramMain();

// The handle of the main panel while the program runs, else -1.
extern int16_t mainPanel;
