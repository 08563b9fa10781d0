// Internals of the format engine shared with its tests and fuzz targets; not
// part of the program's interface.
#pragma once

namespace qmfmt {

// Turns the direct formatting path for plain text heads on or off (on by
// default); the fuzz target compares its results with the item-by-item run.
void SetFastPaths(bool on);

}  // namespace qmfmt
