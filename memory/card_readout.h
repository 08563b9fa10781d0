// The read-out of a file of the IC card (or the recorder's memory) into a
// comma-separated text file on the PC: panel 4 and the progress popup
// (panel 9).
//
// Contract
// - CardReadout runs panel 4 until the operator closes it.  The link must be
//   open (the memory menu's).  It lists the card's directory first; when the
//   directory cannot be read or the card is empty it says so and returns.
// - The operator chooses a file of the card (every event acts on the file
//   the list shows: a selection is taken before the event that came with
//   it, as when keys were typed ahead), the first and last sample
//   (refused outside 1..last and first..the file's sample count, the control
//   then showing the kept value) and the first and last channel, then reads
//   out: a file chooser for the target (the card file's name with ".PRN",
//   made safe with LocalFileName; an existing file only after "Do you want to
//   replace ...?" is answered yes), a one-sample request for the layout, then
//   the whole range with a progress popup that ends at 100.
// - The read-out file, text with CR LF line ends:
//     1  line 2 of the reply's head, between double quotes
//     2  line 3 of the reply's head, between double quotes
//     3  the text of the reply's first line, between double quotes
//     4  the channel number of each position not skipped, each followed by ','
//     5  the six-character field of each such position, quoted, each with ','
//     6+ one line per sample: the value of each such position ("%f") and ','
//   Line 6 follows line 5 directly; the last line has no line end.  A '"'
//   inside a quoted field is doubled.
// - Every reply is read to its end line, or until a read waits its time-out
//   out, so the next request finds none of it (each request also drops what
//   was left unread, recorder_commands.h): a reply with more positions than
//   READOUT_POSITIONS keeps the first ones and reads the rest away; a
//   recorder that stops answering ends with the link's time-out and a
//   message.  The range's file holds the samples asked for and no more:
//   a reply that runs on past them (a sample beyond the last, or more than
//   one sample's channel lines more than they have) has nothing more
//   written, is read away and ends with "Error in reading IC Card Data".
//   A reply read away past 1000 lines counts as one without end: a recorder
//   that streams on is given up there.  A read that fails part way
//   leaves the file with what was written; a write that fails (a full disk)
//   cuts the file back to its last line end, so no value cut short is left,
//   and is the failure said when a read failed too; a file removed while it
//   is written is told as a write that failed.
// - The operator may stop a read-out (Esc or Ctrl-C, toolkit::Stoppable):
//   before the samples are asked for, or part way through them.  Nothing
//   more is written; the file keeps the samples whose channel lines all
//   came (it reads as a read-out of them: no value of a sample cut short,
//   no line end after the last), and the rest of the reply is read away as
//   above, the progress popup going on and saying so, so that the next
//   request gets its own reply.  The bottom line then says "Read-out
//   stopped after 350 of 2000 samples: DATA01.PRN keeps them"; no message.
// - Shows only the fixed messages below; panels 4 and 9 are closed on every
//   way out.
#pragma once

#include <cstdint>

// Positions (channel lines) of one sample that a read-out keeps.
inline constexpr int16_t READOUT_POSITIONS = 60;

void CardReadout();
