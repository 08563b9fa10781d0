// The card read-out under any reply: the directory, the layout sample and
// the samples of a read-out come from the input, one line per '\n', and the
// end of the input is a link that times out.  Whatever comes, the read-out
// must stay within its arrays and end (a hang is a fuzzer time-out), and
// every panel it opened must be closed again.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/toolkit/backend.h"
#include "app/toolkit/scripted.h"
#include "link/recorder_link.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "memory/card_readout.h"

namespace {

std::string_view input;  // the recorder's lines still to come

int16_t Open(const qmlink::LinkParameters& p) {
  recorderLink.handle = p.port;
  recorderLink.transport = p.interface;
  return 0;
}
int16_t ProbeFailed() { return -3; }
int16_t Write(const char*, int32_t) { return 0; }
int16_t ReadLine(char* buffer, int32_t max, int) {
  buffer[0] = '\0';
  if (input.empty()) {
    linkError = static_cast<int16_t>(LINK_ERR_SERIAL_BASE + SERIAL_ERR_TIMEOUT);
    return -3;
  }
  const size_t end = std::min(input.find('\n'), input.size());
  const size_t n = std::min(end, static_cast<size_t>(max));
  std::memcpy(buffer, input.data(), n);
  buffer[n] = '\0';
  input.remove_prefix(n == end ? std::min(end + 1, input.size()) : n);
  return 0;
}
int16_t Trigger() { return 0; }
int16_t Status() { return 0; }
void SetTimeout(double, int16_t) {}
int32_t InputCount() { return static_cast<int32_t>(input.size()); }
void DropInput() { input = {}; }  // every line still to come counts as received
void Release() {}

const qmlink::Transport REPLIES = {Open,    ProbeFailed, Write,     ReadLine, Trigger,
                                   Status,  SetTimeout,  InputCount, DropInput, Release};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    qmlink::UseTransport(&REPLIES);
    return true;
  }();
  (void)ready;
  std::filesystem::remove("QMFUZZ.PRN");
  input = std::string_view(reinterpret_cast<const char*>(data), size);
  if (LinkOpen(0, 2, 9600, 8, 0, 1, 1, 0x2F8, 3) != 0) return 0;
  // Read out the first file twice (the second finds what the first left),
  // then close; a script that no longer fits (the panel closed early) just
  // ends the run.
  toolkit::RunScript("clock 10:00:00\nevent 5\nchoose QMFUZZ.PRN\nconfirm yes\nevent 5\nchoose QMFUZZ.PRN\n"
                     "confirm yes\nevent 6\n",
                     [] {
                       CardReadout();
                       for (const auto& panel : toolkit::GetModel().panels)
                         if (panel) __builtin_trap();  // a panel left open
                       return 0;
                     });
  LinkClose();
  return 0;
}
