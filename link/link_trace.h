// The link trace: every exchange with the recorder written to a file, one
// line each, for an operator to attach to a question about a recorder that
// misbehaves.  It is off unless the program is started with --trace FILE;
// the program keeps no log otherwise.
//
// Contract
// - TraceStart opens FILE for appending: a new file, or a regular file of the
//   user's own.  The last part of the name is never followed as a symbolic
//   link (O_NOFOLLOW), and a file that is no regular file (a FIFO, a device)
//   or belongs to another user is refused, so a trace never writes into
//   someone else's file.  It writes a head line
//     # NAME link trace, started YYYY-MM-DD HH:MM:SS
//   and gives true; false with error set ("FILE: why") and nothing open.
// - While the trace is on, LinkOpen puts TracedTransport in front of the
//   transport it chose (link/transport.h), whichever that is.  Each
//   operation goes to that transport unchanged (arguments, results,
//   linkError) and is then written as one line, time-stamped with the
//   system's local time to the millisecond:
//     HH:MM:SS.mmm open COM2 9600 8N1        open GPIB address 1
//     HH:MM:SS.mmm open COM2 9600 8N1 at bench7:4001   (a port mapped to
//                                                       a TCP endpoint)
//     HH:MM:SS.mmm write ";LD1,07\x0D\x0A"   (what LinkWrite sent)
//     HH:MM:SS.mmm read "ER0"                (the line LinkReadLine gave)
//     HH:MM:SS.mmm poll 0x40                 (a GPIB serial poll's byte)
//     HH:MM:SS.mmm trigger                   (before the trigger goes out)
//     HH:MM:SS.mmm timeout 30 s              timeout code 14 (30 s)
//     HH:MM:SS.mmm drop input
//     HH:MM:SS.mmm close
//   An operation that failed ends with " failed N", N its linkError
//   (300 + n serial service, 700 + n GPIB driver).  Bytes stand between
//   double quotes as they passed; each byte outside ' '..'~', and '"' and
//   '\', is written \xHH.  The RS-232 status request and trigger are the
//   writes and reads they are made of; every GPIB-kind transport's status
//   poll is written by GpibPolledStatus (link/transport.cpp) through
//   TracePoll, and the poll that opening a GPIB device makes is part of its
//   open line.  A line "# date YYYY-MM-DD" comes first when the day
//   changes.  The trace begins with the next LinkOpen: a link already open
//   when it starts stays untraced.
// - Each line goes to the file with one write as soon as it is made, so a
//   trace holds everything up to a crash.  A write that fails ends the trace
//   (the program goes on without it); TraceFault says why afterwards.
// - Off, nothing of it runs: LinkOpen takes the chosen transport itself, and
//   all that is left is GpibPolledStatus asking TraceOn once a poll.
// - Single-threaded, like the link.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace qmlink {

struct Transport;

bool TraceStart(const std::string& path, const std::string& programName, std::string& error);
// Ends the trace and closes its file; a link open then goes on untraced.
void TraceStop();
bool TraceOn();
// Why a trace that was started ended early ("FILE: why"), empty when it did not.
const std::string& TraceFault();

// The trace's table of operations in front of inner (inner is kept until
// the next call).
const Transport* TracedTransport(const Transport* inner);

// A serial poll on a GPIB-kind line: ok with the polled byte, or the
// failure's linkError.  Only while TraceOn().
void TracePoll(bool ok, char statusByte, int16_t error);

// The clock of the time stamps, for tests (nullptr: the system's clock).
using TraceClock = void (*)(timespec& now);
void TraceUseClock(TraceClock clock);

}  // namespace qmlink
