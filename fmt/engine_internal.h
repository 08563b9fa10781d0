// Internals of the format engine shared between its own source files and its
// tests; not part of the program's interface.
#pragma once

#include <cstdint>

namespace qmfmt {

// Called by FileWrite with the handle and the byte count of every write the
// caller asked for (before line-end translation); nullptr to stop.  Lets the
// tests see how the engine blocks its file output.
using WriteObserver = void (*)(int16_t handle, uint32_t count);
void SetWriteObserver(WriteObserver observer);

// Turns the direct formatting path for plain text heads on or off (on by
// default); the fuzz target compares its results with the item-by-item run.
void SetFastPaths(bool on);

}  // namespace qmfmt
