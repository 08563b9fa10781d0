// The link's transport over the serial-port service: the recorder on a PC serial port (COMn).
#pragma once

#include "link/transport.h"

namespace qmlink {

extern const Transport SERIAL_TRANSPORT;

}  // namespace qmlink
