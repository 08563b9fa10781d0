// The link's transport over the GPIB driver: the recorder as a device on the
// bus behind the adapter.
//
// Contract
// - GPIB_TRANSPORT is the table of link operations over the GPIB driver
//   (link/gpib.h), keeping the rules of link/transport.h: a failure gives
//   -2 with linkError 700 + the driver's error number; open fills
//   recorderLink with the device's handle and address, release closes the
//   device.
// - The status is a serial poll after the link's pause on the toolkit clock
//   (GpibPolledStatus); a read ends at LF, and a line ending in CR LF loses
//   both (GpibEndLine).
// - Only the link (recorder_link.cpp) calls it, from the program's thread.
#pragma once

#include "link/transport.h"

namespace qmlink {

extern const Transport GPIB_TRANSPORT;

}  // namespace qmlink
