// qm: the operator program on the terminal.
#include "app/options.h"
#include "app/program.h"
#include "app/toolkit/terminal.h"

// Runs ProgramMain on a terminal backend installed for that call alone, and uninstalls the backend
// before its owning pointer destroys it.
int main(int argc, char** argv) {
  return RunProgram(QM_PROGRAM, argc, argv, [] {
    auto backend = terminal::MakeTerminalBackend();
    toolkit::ToolkitInstallBackend(backend.get());
    const int status = ProgramMain();
    toolkit::ToolkitInstallBackend(nullptr);
    return status;
  });
}
