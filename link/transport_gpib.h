// The link's transport over the GPIB driver: the recorder as a device on the bus behind the adapter.
#pragma once

#include "link/transport.h"

namespace qmlink {

extern const Transport GPIB_TRANSPORT;

}  // namespace qmlink
