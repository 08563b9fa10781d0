// The link's failures in the operator's words: which port, and why; and the
// opening of the link for a feature, which says so when it fails.
//
// Contract
// - RecorderConnect opens the link with the CommConfig choices
//   (LinkOpenConfigured); when that fails it shows COMMUNICATING_ERROR with
//   the cause on the bottom line (PopupLinkMessage) and returns 1, else 0.
//   Features call it when they start and LinkClose when they end.
// - LinkCauseText gives what the link knows of its last failure in the
//   operator action now running (qmlink::LastLinkFailure) as one short
//   text: the port (or the GPIB adapter and address) and the cause, from
//   one table of the link's error numbers, e.g. "COM2: no answer within
//   2 s", "COM2 is in use by another program", "./COM2 does not exist",
//   "COM2: the line was hung up", "GPIB0: the adapter did not answer within
//   3 s", "the recorder refused the command LD1,10".  A port reached over
//   TCP (link/endpoints.h) is named with its endpoint, and the network's
//   own failures (the connection refused, the host unknown, the connection
//   lost) say so.  Empty when the link knows of no failure.
// - PopupLinkMessage shows one of the features' own link messages ("Error
//   in communicating with recorder" and its kin, byte for byte as the
//   feature gives it) with that text on the bottom line while it is up
//   (PopupMessage with a note; the message alone when the cause is not
//   known).
// - Reads the link's state and, for a device that cannot be opened, looks
//   at the file system for what is missing; changes nothing but what
//   RecorderConnect opens.  The link records its failures and knows nothing
//   of this: the words depend on the link, never the other way round.
#pragma once

#include <cstdint>
#include <string>

#include "link/recorder_link.h"

// The cause of a failure as the operator reads it; "" for none.
std::string LinkCauseText(const qmlink::LinkFailure& failure);
std::string LinkCauseText();

// A link message with its cause on the bottom line while it is up.
void PopupLinkMessage(const char* text);

// Opens the link for a feature: 0, or 1 after COMMUNICATING_ERROR was shown.
int16_t RecorderConnect();
