// What a scripted run resets of the program after a script fault.
//
// Contract
// - RegisterProgramReset registers (once, however often it is called) a
//   routine with the scripted backend (toolkit::AddScriptFaultReset) that
//   closes every file handle of the file layer, closes the link when it is
//   open and forgets the main panel's handle.  A script fault ends the
//   program's routine in the middle; without it a failing test would leave
//   files or the serial port held for the next test in the same process.
// - The program's entries that tests run under a script (ProgramMain,
//   CommunicationPanel) call it when they start.  A feature below app/
//   registers its own reset the same way.
#pragma once

void RegisterProgramReset();
