// qm: the operator program on the terminal.
#include "app/program.h"
#include "app/toolkit/terminal.h"

int main() {
  auto backend = terminal::MakeTerminalBackend();
  toolkit::ToolkitInstallBackend(backend.get());
  const int status = ProgramMain();
  toolkit::ToolkitInstallBackend(nullptr);
  return status;
}
