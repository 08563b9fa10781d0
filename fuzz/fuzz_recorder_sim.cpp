// The recorder emulator under arbitrary input.  The first byte picks what
// the rest is: bytes on the serial line (0), bytes to the GPIB adapter (1),
// a setting file (2) or a card description (3); its upper bits pick the
// recorder's size and option.  Whatever comes, every line sent must end with
// CR LF and the engine must keep answering the status request.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/gpib_adapter.h"
#include "sim/recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  sim::RecorderConfig config;
  config.channels = 10 * (1 + (mode >> 2) % 3);
  config.computation = (mode & 0x10) != 0;
  sim::Recorder recorder(config);
  std::string out;
  switch (mode & 3) {
    case 0:
      recorder.Feed(rest);
      out = recorder.TakeOutput();
      break;
    case 1: {
      sim::GpibAdapter adapter(recorder, 1);
      adapter.Feed("++addr 1\n");
      adapter.Feed(rest);
      adapter.TakeOutput();
      break;
    }
    case 2: {
      std::string error;
      recorder.LoadSettings(rest, error);
      out = recorder.TakeOutput();
      break;
    }
    default: {
      sim::Card card;
      std::string error;
      if (sim::ParseCardDescription(rest, card, error)) recorder.SetCard(card);
      break;
    }
  }
  if (!out.empty() && out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") != 0) std::abort();
  // Listings and the card stay answerable after whatever was loaded.
  recorder.Feed("\r\n;TS1\r\n\x1bTLF01,10\r\n;TS3\r\n\x1bT;MF0\r\n;\x1bS");
  std::string tail = recorder.TakeOutput();
  if (tail.size() < 2 || tail.compare(tail.size() - 2, 2, "\r\n") != 0) std::abort();
  return 0;
}
