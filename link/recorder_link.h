// The recorder link: the one connection to the recorder, over RS-232 (a
// serial port) or GPIB, whichever CommConfig chooses.
//
// Contract
// - There is never more than one link.  LinkOpen closes an open link first; a
//   failed LinkOpen leaves the link closed with no port or device held.
//   Features open the link (RecorderConnect, link/link_cause.h) when they
//   start and close it (LinkClose) when they end; the other operations
//   expect an open link.
// - Every operation clears linkError at its start (RangeCheck excepted) and
//   leaves the cause of a failure in it:
//     -1               a parameter outside its range (RangeCheck)
//     -2               the GPIB driver gave no device handle
//     300 + n          the serial-port service reported error n (SERIAL_ERR_*)
//     700 + n          the GPIB driver's status word had its error bit set;
//                      n is GpibError (GPIB_ERR_*)
//     -2 / -3          LinkStatus failed while sending or reading
//   The command primitives add 2 and 101..104 (recorder_commands.h).
// - Results: 0 success; -1 refused argument; -2 a GPIB failure, or a failure
//   to open the serial port; -3 a serial failure after opening.  LinkStatus
//   gives the recorder's status (0 or more; bit STATUS_COMMAND_ERROR means
//   the last command was refused) or a negative code.  Nothing here shows
//   anything to the operator: the link records what went wrong
//   (LastLinkFailure), and link/link_cause.h puts it into words.
// - Lines from the recorder end with CR LF.  LinkReadLine returns the text
//   before the CR: on GPIB the CR LF is removed; on RS-232 the read stops at
//   the CR and the LF that follows is dropped when the next line is read.
//   On both the line end does not count against maxLength: a line of up to
//   maxLength characters is read whole, a longer one in pieces.
// - LinkOpen chooses the transport (link/transport.h) every operation goes
//   to until the next LinkOpen: the serial port, or the GPIB driver for
//   interface 1; a serial port that the operator mapped to a TCP endpoint
//   (link/endpoints.h) is reached over TCP with the serial port's rules
//   (link/transport_tcp.h), and the GPIB driver reaches a mapped GPIB0 over
//   TCP itself.  The network's failures take the numbers of the line they
//   stand for (the table in link/transport_tcp.h).  With the link trace on
//   (link/link_trace.h) the operations go through the trace in front of the
//   transport chosen.
// - One failure, one wait.  Within one operator action (the handling of one
//   event, toolkit::OperatorEvents) the link keeps what a failure showed:
//   - a line gone (a hang-up, a port or device that failed or is missing,
//     or any write that failed, a line held back until its time-out
//     included; LinkLineGone): every later write, read, status read and
//     trigger of the action fails at once, with the result and linkError
//     cause of the failure that showed it (a status read on RS-232 leaves
//     its code, as it does), and nothing more is sent;
//   - a recorder that let a wait run its time-out out: the action's later
//     waits use at most the short time-out (1 s, GPIB code 11), so a closing
//     command still goes out once, but a silent recorder costs one full
//     time-out, not two.
//   The next action, or a new LinkOpen, starts afresh with the time-out that
//   was asked for.  A refusal by the recorder (status bit 2) changes nothing.
// - Every wait on the recorder (LinkOpen with its GPIB poll and its status
//   probe, LinkWrite, LinkReadLine, LinkTrigger, LinkStatus) is a
//   toolkit::WaitingNotice, so a long one is shown to the operator.
// - Owns the globals recorderLink and linkError.  Single-threaded; uses the
//   toolkit clock for the GPIB status pause.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct RecorderLink {
  int16_t transport = 0;     // 0 RS-232, 1 GPIB; set by LinkOpen
  int16_t handle = -1;       // serial port 1..8 or GPIB device handle; -1 when closed
  int16_t gpibAddress = 0;   // the GPIB primary address given to LinkOpen
};

extern RecorderLink recorderLink;
extern int16_t linkError;

constexpr int16_t LINK_ERR_SERIAL_BASE = 300;
constexpr int16_t LINK_ERR_GPIB_BASE = 700;

// The terminator every reply line is read up to.  The recorder ends its
// lines with CR LF; on RS-232 the LF left behind is dropped with the next
// line, on GPIB the pair is removed.
constexpr int CR_TERMINATOR = 13;

// Status bit: the recorder refused the last command.
constexpr int16_t STATUS_COMMAND_ERROR = 2;

// Time-outs of LinkSetTimeout and the card settings command.
constexpr double LINK_TIMEOUT_NORMAL = 2.0;
constexpr double LINK_TIMEOUT_LONG = 30.0;
constexpr double LINK_TIMEOUT_SHORT = 1.0;
constexpr int16_t GPIB_TIMEOUT_NORMAL = 12;  // 3 s
constexpr int16_t GPIB_TIMEOUT_LONG = 14;    // 30 s
constexpr int16_t GPIB_TIMEOUT_SHORT = 11;   // 1 s

// What the features say when the recorder cannot be reached or does not
// take what was sent: three texts that look alike and stay apart, byte for
// byte.  COMMUNICATING_ERROR is RecorderConnect's and most features';
// COMMUNICATION_ERROR the settings sends' and the trigger commands';
// COMMUNCATING_ERROR, misspelt and with its full stop, the card settings
// transfer's.
inline constexpr const char* COMMUNICATING_ERROR = "Error in communicating with recorder";
inline constexpr const char* COMMUNICATION_ERROR = "Error in communication with recorder";
inline constexpr const char* COMMUNCATING_ERROR = "Error in communcating with recorder.";

// Opens the link with the CommConfig choices: LinkOpen's result, without a
// message (RecorderConnect, link/link_cause.h, adds the message).  The
// acquisition opens a line that went away again with it each time a reading
// is due.
int16_t LinkOpenConfigured();
// True when the link is not open, or the last operation that failed on it
// found the line itself gone (the port hung up or failed, the device is
// missing, the GPIB adapter's line failed, a write failed), as opposed to a
// recorder that is silent or answers something odd.  The measurement
// primitives keep only their negative code in linkError; this keeps the
// service's cause.
bool LinkLineGone();

int16_t LinkOpen(int16_t interface, int16_t port, int32_t baud, int16_t dataBits, int16_t parity,
                 int16_t stopBits, int16_t gpibAddress, int16_t uartBase, int16_t interruptLine);
int16_t LinkClose();
int16_t LinkWrite(const char* bytes, int32_t length);
// Reads one line of at most maxLength bytes into buffer as a NUL-terminated
// string (maxLength is cut to buffer.size() - 1).  On failure the buffer
// holds the empty string.
int16_t LinkReadLine(std::span<char> buffer, int16_t maxLength, int terminator);
// The bytes of the line the last LinkReadLine stored, counted up to where it
// ended them, so a NUL the recorder sent counts too: a line that filled the
// read (maxLength bytes, its rest still to come) is told from a shorter one
// whatever it holds.  0 after a failed read.
int32_t LinkLineLength();
int16_t LinkTrigger();
int16_t LinkStatus();
void LinkSetTimeout(int16_t longTimeout);
int32_t LinkInputCount();
// Drops what the recorder has sent and no read has taken yet (a reply that
// came after its read gave up, the rest of a line), so the next request is
// answered by its own reply: on RS-232 the input queue; on GPIB the rest of
// a line the last read left and what waits on the adapter's line (a reply
// the device has not yet been asked to send stays with it).  Bytes still on
// their way arrive as before.  Clears linkError; nothing when the link is
// closed.
void LinkDropInput();
void LinkPause();
int16_t RangeCheck(int32_t value, int32_t maximum, int32_t minimum, int16_t code);

namespace qmlink {

// What the link knows of its last failure in the operator action now
// running (toolkit::OperatorEvents), for the text that tells the operator
// (link/link_cause.h).  A new LinkOpen or operator action starts it empty.
struct LinkFailure {
  int16_t cause = 0;     // linkError's number (300 + n, 700 + n, -1, -2), or a code of
                         // the recorder (STATUS_COMMAND_ERROR, 101..105); 0: none known
  bool opening = false;  // it came while LinkOpen opened the link and probed it
  int16_t interface = 0, port = 0, gpibAddress = 0;  // the link it came on (LinkOpen's)
  int32_t baud = 0;
  double seconds = 0;   // the time-out of the wait (the GPIB code's seconds)
  std::string command;  // the last command the program wrote (no ';' before it, no line end)
  std::string text;     // a feature's own words for what went wrong (NoteFailureText)
};
const LinkFailure& LastLinkFailure();
// The command primitives tell what the recorder made of a command
// (STATUS_COMMAND_ERROR, 101..105), or that they refused an argument
// before sending (-1).  A refusal is forgotten once the recorder takes a
// later command (a status without the refusal bit).
void NoteCommandResult(int16_t code);
// A feature tells in its own words what went wrong with the recorder's
// reply where no operation of the link failed ("the listing went on past
// 2000 lines without EN").
void NoteFailureText(const std::string& text);

// Sets the time-out of the open link: seconds on RS-232, a driver code on
// GPIB (held at the short one for the rest of an action that timed out).
void SetTimeout(double serialSeconds, int16_t gpibCode);

struct Transport;
// Makes LinkOpen take transport (link/transport.h) for both interfaces from
// now on; nullptr gives it the serial port and the GPIB driver back.  An open
// link is closed first.  For tests only: the program never calls it.
void UseTransport(const Transport* transport);

}  // namespace qmlink
