// qm-view: the runs of live acquisition's data files, listed, drawn or
// browsed (view/view_program.h does the work); browsing takes the terminal
// when standard output is one.
#include <unistd.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "app/toolkit/terminal.h"
#include "fmt/file_layer.h"
#include "view/view_program.h"

int main(int argc, char** argv) {
  // Under a file-size limit (ulimit -f) the chart's write fails as on a full
  // disk (and its new file is removed) instead of the signal ending the run.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto to = [](int16_t handle) {
    return [handle](std::string_view text) { FileWrite(handle, text, static_cast<uint32_t>(text.size())); };
  };
  view::ViewConsole console{to(1), to(2)};
  if (isatty(STDOUT_FILENO)) {
    console.terminal = [](const std::function<int()>& routine) {
      auto backend = terminal::MakeTerminalBackend();
      toolkit::ToolkitInstallBackend(backend.get());
      const int status = routine();
      toolkit::ToolkitInstallBackend(nullptr);
      return status;
    };
  }
  return view::ViewProgram(args, console);
}
