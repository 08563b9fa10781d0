// qm-view: the runs of live acquisition's data files, listed or drawn
// (view/view_program.h does the work).
#include <string>
#include <string_view>
#include <vector>

#include "fmt/file_layer.h"
#include "view/view_program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto to = [](int16_t handle) {
    return [handle](std::string_view text) { FileWrite(handle, text, static_cast<uint32_t>(text.size())); };
  };
  return view::ViewProgram(args, {to(1), to(2)});
}
