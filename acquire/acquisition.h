// Live acquisition: a reading of every channel at a fixed rate, kept in the
// reading history, shown on the readings table and the chart, and appended
// to the open data file.
//
// Contract
// - AcquisitionRun is the main menu's acquisition choice; the main menu opens
//   the link before it and closes it after.  It sets acquisitionActive for
//   the whole run, shows the readings table and the chart screen in turn
//   until the operator leaves, reads a reply that is still pending, and
//   closes a data file that is still open (synced to disk).
// - AcquisitionStep is one poll of the acquisition; every wait loop of the
//   acquisition screens, of the live popups (live_popups.h), of the channel
//   display and of the memory screens calls it once per turn.  It does
//   nothing while acquisitionActive is 0, so those loops may call it outside
//   a run.  It never blocks for longer than one reply read: while a reply
//   arrives it returns at once, and the reply is read when all of it has come
//   (or the input has stopped growing, or the reply's time bound has passed).
// - Each reading is asked for on an empty input (LinkDropInput), so a reply
//   that comes after its reading gave up is dropped, not read as the next
//   reading's.  A reading that cannot be read gives FAILED_READING_VALUE for
//   every channel.  After FAILED_READINGS_NOTICE readings in a row have failed the
//   operator is told once ("Error in communicating with recorder", a live
//   popup); the next good reading makes a later failure tell again.  A link
//   that went away (the line hung up, the device is gone) is opened again
//   with the configured settings, without a message, each time a reading is
//   due; the readings of the gap are failed readings.
// - Owns the acquisition state below (the program-wide record acquisition).  Single-threaded;
//   not to be called from inside a format engine call.
#pragma once

#include <cstdint>

// The value of a reading that could not be taken: -99999.9 in single
// precision, widened to double exactly as the history holds it (written to
// data files as -99999.898438).
inline constexpr float FAILED_READING_VALUE = -99999.9f;
inline constexpr double SECONDS_PER_DAY = 86400.0;
// Failed readings in a row after which the operator is told.
inline constexpr int16_t FAILED_READINGS_NOTICE = 3;

// The reply wait: the wire time of the whole reply plus this margin (the
// recorder's own time to answer).
inline constexpr double REPLY_MARGIN_SECONDS = 2.0;
// A reply whose input has not grown for this long is read as it is.
inline constexpr double REPLY_QUIET_SECONDS = 0.5;
// The pause between steps of a loop that waits for a pending reply.
inline constexpr double REPLY_DRAIN_PAUSE = 0.01;

// The acquisition state: one record, acquisition, program-wide.
struct Acquisition {
  int16_t acquisitionActive = 0;    // 1 for the whole of AcquisitionRun
  int16_t acquisitionState = 0;     // 0 waiting for the sample time, 1 for the reply
  int16_t acquisitionChannels = 0;  // channels requested per reading
  int16_t expectedReplyBytes = 0;   // the size of a whole reply: 36 x channels + 28
  double lastSampleTime = 0;        // scheduled time of the last reading (ClockSeconds units)
  int16_t newReading = 0;           // set when a reading was stored; the chart clears it
};

extern Acquisition acquisition;

// The reply size of a reading of that many channels: two 14-byte header
// lines and a 36-byte line per channel.
constexpr int16_t ReplyBytes(int16_t channels) { return static_cast<int16_t>(36 * channels + 28); }

void AcquisitionRun();
void AcquisitionStep();

namespace acquire {

// The schedule of the readings.  now and lastSampleTime are seconds since
// midnight; a lastSampleTime above now means midnight has passed, and it is
// taken back by a day.  Returns true when a reading is due, after moving
// lastSampleTime on: by one rate, or to now when the schedule is more than
// one period behind (a reading held up restarts the schedule from now).
bool SampleDue(double& lastSample, double now, double rate);

// The time bound of the reply wait of a reading of that many channels:
// its wire time at the configured serial settings plus REPLY_MARGIN_SECONDS;
// on GPIB (no input count to watch) 0, so the reply is read at the next step.
double ReplyTimeBound(int16_t channels);

// The wire time of the reply of a reading of that many channels at the
// configured serial settings: its bytes times the bits of a character
// (start, data, parity and stop bits) over the baud rate; 0 on GPIB.
double ReplyWireTime(int16_t channels);

// Sets up the state of a run as AcquisitionRun does (channels, reply size,
// schedule, failure count) without showing anything; AcquisitionRun and the
// tests that drive AcquisitionStep directly use it.
void BeginAcquisition();
// Runs AcquisitionStep, with short pauses, until no reply is pending, so a
// command can go out on the link; returns at once when acquisition is not
// active.
void DrainReply();
// Ends a run: reads a pending reply (unless the toolkit ended because the
// run failed), closes an open data file, clears acquisitionActive.
void EndAcquisition();

// True once a reply has been read in this run, so channelKinds holds the
// recorder's own view of which channels are skipped.
bool ReplyKindsKnown();

// True when the latest reply of this run skips the channel (1..60): its
// line began with 'S'.  False before the run has read a reply.
bool ReplySkips(int channel);

// The values of the latest reply as the recorder sent them (double), by
// channel n at element n - 1; FAILED_READING_VALUE (widened) where the reply
// had none.
const double* LatestReplyValues();

// Readings taken (good or failed) since the run began.
uint32_t ReadingsThisRun();

// Consecutive failed readings so far.
int16_t FailedReadingsInARow();

}  // namespace acquire
