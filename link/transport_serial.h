// The link's transport over the serial-port service: the recorder on a PC
// serial port (COMn).
//
// Contract
// - SERIAL_TRANSPORT is the table of link operations over the serial-port
//   service (link/serial_port.h), keeping the rules of link/transport.h: a
//   failure gives -3 with linkError 300 + the service's error number; open
//   fills recorderLink with the port, release closes it.
// - Status requests and triggers are the RS-232 ones (Rs232Status,
//   Rs232Trigger); lines are read by Rs232ReadLine.
// - Only the link (recorder_link.cpp) calls it, from the program's thread.
#pragma once

#include "link/transport.h"

namespace qmlink {

extern const Transport SERIAL_TRANSPORT;

}  // namespace qmlink
