// The pairs of the recorder's other reply lines (the status, the card's
// directory and file replies) and of what the card read-out does for every
// sample (its block and channel lines, the values written to the file).
#include <cstdio>
#include <span>

#include "bench/fmt_pairs.h"
#include "fmt/format_engine.h"

namespace qmbench {
namespace {

// Status replies as the link reads them (up to their CR).
const char* const STATUS_LINES[] = {"ER0", "ER2", "ER0", "ER16"};
// The names are padded to nine characters, and the libc format needs that padding: %95s stops only
// at white space, so with no blank before the comma it would run on into the date. The first line
// gives "DATA01", "26/12/01 08:00:00", 120, 10 and "1min"; %*c drops the letter before the date.
const char* const DIRECTORY_LINES[] = {
    "DATA01   ,D26/12/01 08:00:00,120,10,1min",
    "RUN02    ,D26/12/02 14:30:00,20,5,INTVL",
    "LONGRUN  ,D27/01/04 16:57:51,2000,30,10sec",
    "X        ,D99/12/31 23:59:59,1,1,1h",
};
const char* const FILE_REPLY_LINES[] = {
    "0001-0002,10,1min,DATA01",
    "0001-0120,10,1min,DATA01",
    "0005-0020,5,INTVL,RUN02",
    "0001-2000,30,10sec,LONGRUN",
};
const char* const BLOCK_LINES[] = {"*B00001", "*B00002", "*B00120", "*B02000"};
// The number has to start at the ninth character: two single characters and a six-character field
// come first, and %c counts blanks instead of skipping them. "T C     01,75.1" ends in 1 and 75.1.
// libc's %6c adds no terminator.
const char* const SAMPLE_LINES[] = {"T C     01,75.1", "V mV    06,1.457", "VEV     10,20.98", "R C     18,-128.6"};
const double CARD_VALUES[] = {75.1, 1.457, 20.98, -128.6};

}  // namespace

std::vector<Pair> ReplyPairs() {
  // Both sides of a scan pair fill the same members of r, so their results can be compared. The
  // argument lists stand in parentheses to keep their commas from splitting them into several
  // macro arguments.
  return {
      QM_SCAN_PAIR("Status", "link/transport.cpp", Per::ReplyLine, STATUS_LINES, "ER%d", (&r.h[0]), "ER%hd",
                   (&r.h[0])),
      QM_SCAN_PAIR("CardDirectoryLine", "link/recorder_commands.cpp", Per::ReplyLine, DIRECTORY_LINES,
                   "%s[t0]>%s,%c[d]%s[t44],%d,%d,%s", (r.s[0], r.s[1], &r.h[0], &r.h[1], r.s[2]),
                   "%95s ,%*c%95[^,],%hd,%hd,%95s", (r.s[0], r.s[1], &r.h[0], &r.h[1], r.s[2])),
      QM_SCAN_PAIR("CardFileReply", "link/recorder_commands.cpp", Per::ReplyLine, FILE_REPLY_LINES,
                   "%s[t0]>%d[d]-%d,%d,%s[dt44],%s", (&r.h[0], &r.h[1], r.s[0]), "%*d-%hd,%hd,%*[^,],%95s",
                   (&r.h[0], &r.h[1], r.s[0])),
      QM_SCAN_PAIR("CardBlockLine", "link/recorder_commands.cpp", Per::CardSample, BLOCK_LINES,
                   "%s[t0]>%c[d]%c[d]%d", (&r.h[0]), "%*c%*c%hd", (&r.h[0])),
      QM_SCAN_PAIR("CardChannelLine", "link/recorder_commands.cpp", Per::CardSample, SAMPLE_LINES,
                   "%s[t0]>%c%c%6c%d,%f", (r.c[0], r.c[1], std::span<char>(r.s[0], 6), &r.h[0], &r.d[0]),
                   "%c%c%6c%hd,%lf", (&r.c[0], &r.c[1], r.s[0], &r.h[0], &r.d[0])),
      Pair{"CardValue", "%s<%f,", "memory/card_readout.cpp", Per::CardSample, FileUse::Out,
           [](Result&, unsigned k) { FormatToFile(files.engineOut, "%s<%f,", CARD_VALUES[k]); },
           [](Result&, unsigned k) {
             char text[32];
             // One byte less than the buffer is offered, which keeps room for the comma: a text of
             // 30 characters puts it at index 30 and the new terminator at 31, the last byte.
             const int n = TrimmedReal(text, sizeof text - 1, CARD_VALUES[k]);
             text[n] = ',';
             text[n + 1] = '\0';
             std::fputs(text, files.libcOut);
           }},
      Pair{"CardLineEnd", "%s<\\n", "memory/card_readout.cpp", Per::CardSample, FileUse::Out,
           [](Result&, unsigned) { FormatToFile(files.engineOut, "%s<\n"); },
           [](Result&, unsigned) { std::fputs("\r\n", files.libcOut); }},
  };
}

}  // namespace qmbench
