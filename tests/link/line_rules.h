// The RS-232 line rule the link keeps on every line that stands for a
// serial port (a pty, a TCP connection to a device server), checked against
// a scripted far end (tests/link/peer_rules.h) with the link open.
#pragma once

#include <gtest/gtest.h>

#include "link/recorder_link.h"
#include "tests/link/peer_rules.h"

// Lines end at the CR and the LF before a line is dropped; a line as long
// as the maximum still arrives whole after its LF, its CR waiting, as after
// any read cut by the length.  Leaves "\n" of the last line unread.
inline void ExpectLinesLoseTheLineFeedBefore(PeerRules& peer) {
  peer.On("go", "ABC\r\nDEFGH\r\n\r\nXY\r\n");
  ASSERT_EQ(LinkWrite("go", 2), 0);
  char line[16];
  ASSERT_EQ(LinkReadLine(line, 14, 13), 0);
  EXPECT_STREQ(line, "ABC");
  EXPECT_EQ(LinkInputCount(), 14);  // the rest of the reply waits, LF included
  ASSERT_EQ(LinkReadLine(line, 5, 13), 0);
  EXPECT_STREQ(line, "DEFGH");
  for (const char* expected : {"", "", "XY"}) {
    ASSERT_EQ(LinkReadLine(line, 14, 13), 0);
    EXPECT_STREQ(line, expected);
  }
}
