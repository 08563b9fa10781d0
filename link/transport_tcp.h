// The link's transport over TCP: the recorder's RS-232 port on a serial
// device server (raw TCP, as ser2net or a commercial port server gives it),
// reached as the serial port it stands for.
//
// Contract
// - TCP_TRANSPORT is the table of link operations over a TCP connection
//   (qmlink::Line::Connect, link/serial_port.h) to the endpoint the serial
//   port is mapped to (link/endpoints.h).  LinkOpen takes it for an RS-232
//   link whose port is mapped; the GPIB driver reaches a mapped GPIB0
//   itself (its '++' adapter's line is the connection, link/gpib.h), so a
//   GPIB link keeps GPIB_TRANSPORT.
// - It keeps the serial port's rules (link/transport.h): the RS-232 status
//   request and trigger, lines read by Rs232ReadLine, the time-outs of
//   LinkSetTimeout in seconds (2 s after opening), the input count and the
//   dropping of input; a failure gives -2 when opening, else -3, with
//   linkError 300 + n.  open fills recorderLink with the port as the serial
//   transport does; release closes the connection.  The device server's
//   own serial side holds the baud rate, framing and handshakes.
// - The network's failures take the numbers of the family of the line the
//   connection stands for, so the link and its callers (LinkLineGone, the
//   acquisition's reopening of a line that went away) treat them as they
//   treat a local line's:
//
//     cause                                  RS-232 (this)   GPIB (gpib.h)
//     the host name does not resolve         300 + 14        700 + 3
//       (SERIAL_ERR_HOST_UNKNOWN, GPIB_ERR_HOST_UNKNOWN)
//     the connection is refused, or the      300 + 15        700 + 2
//       host cannot be reached
//       (SERIAL_ERR_REFUSED, GPIB_ERR_REFUSED)
//     no answer to the connection within     300 + 10        700 + 6
//       the time-out, or a silent far end    (as a silent port, a silent
//       (SERIAL_ERR_TIMEOUT, GPIB_ERR_TIMEOUT) adapter or device)
//     the connection is lost: closed or      300 + 12        700 + 0
//       reset by the far end, broken by the  (as a port that hangs up,
//       network (SERIAL_ERR_HANGUP,          an adapter's line that fails)
//       GPIB_ERR_SYSTEM)
//
//   The first two come only from opening (the link is then closed).  A
//   lost connection is a line gone (LinkLineGone); a time-out is not.
// - Only the link (recorder_link.cpp) calls it, from the program's thread.
#pragma once

#include "link/transport.h"

namespace qmlink {

extern const Transport TCP_TRANSPORT;

}  // namespace qmlink
