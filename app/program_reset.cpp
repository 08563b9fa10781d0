// The program's reset after a script fault.
#include "app/program_reset.h"

#include "app/program.h"
#include "app/toolkit/scripted.h"
#include "fmt/file_layer.h"
#include "link/recorder_link.h"

namespace {

// The file layer's own handles are 3 and up; closing one that is not open
// does nothing.
constexpr int16_t FIRST_FILE_HANDLE = 3;

void ResetProgram() {
  for (int16_t handle = FIRST_FILE_HANDLE; handle < MAX_FILE_HANDLES; ++handle) FileClose(handle);
  if (recorderLink.handle >= 0) LinkClose();
  mainPanel = -1;
}

}  // namespace

void RegisterProgramReset() { toolkit::AddScriptFaultReset(ResetProgram); }
