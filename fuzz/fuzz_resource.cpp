// The resource file loader on arbitrary text: it must never crash, and what
// it accepts must keep its promises (every panel fits the screen, every
// control its panel, every ring has an item for its selection).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/toolkit/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolkit;
  Resource resource;
  ResourceError error;
  if (!ParseResource(std::string_view(reinterpret_cast<const char*>(data), size), resource, error)) {
    if (error.line < 1) std::abort();
    return 0;
  }
  for (const PanelTemplate& p : resource.panels) {
    if (p.cols > SCREEN_COLUMNS || p.rows > SCREEN_ROWS || p.cols < 3 || p.rows < 3) std::abort();
    for (const Control& c : p.controls) {
      if (c.col + ControlFootprintWidth(c) > p.cols - 2 || c.row + ControlFootprintHeight(c) > p.rows - 2) std::abort();
      if (c.kind == ControlKind::Ring && (c.intValue < 0 || c.intValue >= static_cast<int>(c.items.size()))) {
        std::abort();
      }
    }
  }
  return 0;
}
