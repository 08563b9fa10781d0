// The acquisition's state machine: the schedule, the measurement request,
// the reply wait, the reading history and the data file's lines.
#include "acquire/acquisition.h"

#include <algorithm>
#include <array>

#include "acquire/acquisition_buffers.h"
#include "acquire/data_file.h"
#include "acquire/live_popups.h"
#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"
#include "link/recorder_commands.h"
#include "settings/model.h"

Acquisition acquisition;

namespace acquire {
namespace {

// The reply being waited for.
struct ReplyWait {
  bool requestSent = false;  // the request went out whole
  double requestTime = 0;    // when it went out (ClockSeconds)
  double bound = 0;          // seconds after which the reply is read in any case
  int32_t sentCount = 0;     // input count when the request went out
  int32_t lastCount = 0;     // input count seen at the last step
  double lastGrowth = 0;     // when the input count last grew
};

ReplyWait wait;
std::array<double, READING_CHANNELS> replyValues{};
ChannelKinds replyKinds{};
std::array<ReadingMarksRow, READING_MARK_ROWS> replyMarks{};
bool kindsKnown = false;
uint32_t readingsThisRun = 0;
int16_t failedInARow = 0;
bool failureTold = false;
bool linkLost = false;

// Seconds from then to now on the clock that restarts at midnight.
double Elapsed(double then, double now) {
  double d = now - then;
  return d < 0 ? d + SECONDS_PER_DAY : d;
}

size_t Channels() {
  return static_cast<size_t>(std::clamp<int16_t>(acquisition.acquisitionChannels, 0, READING_CHANNELS));
}

// The newest reading becomes row 0; the oldest row is reused for it.
void RotateHistory() {
  if (!readingHistory[0]) return;
  std::rotate(readingHistory.rbegin(), readingHistory.rbegin() + 1, readingHistory.rend());
}

// Reads the reply (when the request went out) and stores the reading.
// Returns true when the reading is a good one.
bool ReadReply(size_t channels) {
  replyValues.fill(static_cast<double>(FAILED_READING_VALUE));
  replyKinds.fill(0);
  if (!wait.requestSent) return false;
  std::span<double> values(replyValues.data(), channels);
  auto marks = [&](size_t r) { return std::span<ReadingMark>(replyMarks[r].data(), channels); };
  int16_t r = ReadMeasurements(values, marks(0), marks(1), marks(2), marks(3), marks(4), marks(5),
                               std::span<int16_t>(replyKinds.data(), channels));
  if (r != 0) {
    if (LinkLineGone()) linkLost = true;
    replyValues.fill(static_cast<double>(FAILED_READING_VALUE));
    return false;
  }
  return true;
}

// Appends the reading to the data file, starting the next file after
// samplesPerFile readings.
void RecordReading(bool good) {
  if (!dataFile.dataFileOpen) return;
  ++dataFile.samplesInFile;
  if (dataFile.samplesInFile > commConfig.samplesPerFile) {
    CloseDataFile();
    dataFile.dataFileOpen = StartDataFile(0);
    if (!dataFile.dataFileOpen) return;
    dataFile.samplesInFile = 1;
  }
  // A failed reading knows no kinds: every channel of the file is written
  // as failed (its value already is).
  std::span<const int16_t> kinds = good ? std::span<const int16_t>(replyKinds) : std::span<const int16_t>();
  if (WriteReadingLine(replyValues, kinds) != 0) {
    PopupMessage(DATA_FILE_WRITE_ERROR);
    CloseDataFile();
  }
}

// The reading that the reply wait ended with.
void TakeReading() {
  const size_t channels = Channels();
  acquisition.acquisitionState = 0;
  acquisition.newReading = 1;
  ++readingsThisRun;
  RotateHistory();
  const bool good = ReadReply(channels);

  float* row = readingHistory[0];
  for (size_t i = 0; i < channels; ++i) {
    if (row) row[i] = good ? static_cast<float>(replyValues[i]) : FAILED_READING_VALUE;
    for (size_t m = 0; m < READING_MARK_ROWS; ++m) {
      if (readingMarks[m]) (*readingMarks[m])[i] = good ? replyMarks[m][i] : ReadingMark{' ', ' '};
    }
    if (good && channelKinds) (*channelKinds)[i] = replyKinds[i];
  }
  if (good) {
    kindsKnown = true;
    failedInARow = 0;
    failureTold = false;
  } else if (failedInARow < INT16_MAX) {
    ++failedInARow;
  }

  RecordReading(good);

  // Told once per spell of failures, after everything of this reading is
  // done: the message's own loop goes on taking readings.
  if (failedInARow >= FAILED_READINGS_NOTICE && !failureTold) {
    failureTold = true;
    PopupLinkMessageLive(COMMUNICATING_ERROR);
  }
}

void WaitForSampleTime() {
  const double now = ClockSeconds();
  if (!SampleDue(acquisition.lastSampleTime, now, commConfig.sampleRate)) return;
  const size_t channels = Channels();
  acquisition.acquisitionState = 1;
  wait = ReplyWait{};
  wait.requestTime = now;
  wait.lastGrowth = now;
  if (linkLost) {
    if (LinkOpenConfigured() != 0) return;  // the reading of this period fails at the next step
    linkLost = false;
  }
  // A reply that came after its reading gave up, or the rest of one, would
  // be read as this reading's and every later reading would stay one
  // behind: the request goes out on an empty input.
  LinkDropInput();
  // What still comes in (the late rest of a reply before, on its way) is no
  // part of this reply: only growth beyond it shows the reply coming.  It is
  // counted before the request goes out, so a reply that comes back at once
  // is growth too.
  wait.sentCount = LinkInputCount();
  wait.lastCount = wait.sentCount;
  wait.requestSent = RequestMeasurements(1, static_cast<int16_t>(channels)) == 0;
  if (!wait.requestSent) {
    if (LinkLineGone()) linkLost = true;
    return;
  }
  wait.bound = ReplyTimeBound(static_cast<int16_t>(channels));
}

void WaitForReply() {
  if (!wait.requestSent) {
    TakeReading();
    return;
  }
  const double now = ClockSeconds();
  const int32_t count = LinkInputCount();
  if (count != wait.lastCount) {
    wait.lastCount = count;
    wait.lastGrowth = now;
  }
  const bool whole = count >= acquisition.expectedReplyBytes;
  const bool stopped = count > wait.sentCount && Elapsed(wait.lastGrowth, now) >= REPLY_QUIET_SECONDS;
  if (!whole && !stopped && Elapsed(wait.requestTime, now) < wait.bound) return;
  TakeReading();
}

}  // namespace

bool SampleDue(double& lastSample, double now, double rate) {
  if (lastSample > now) lastSample -= SECONDS_PER_DAY;
  if (lastSample + rate > now) return false;
  if (lastSample + 2 * rate < now) {
    lastSample = now;
  } else {
    lastSample += rate;
  }
  return true;
}

double ReplyWireTime(int16_t channels) {
  const CommConfig& c = commConfig;
  if (c.interface == INTERFACE_GPIB) return 0;
  const bool baudKnown = c.baudIndex >= 0 && c.baudIndex < static_cast<int16_t>(BAUD_RATES.size());
  const double baud = baudKnown ? BAUD_RATES[static_cast<size_t>(c.baudIndex)] : BAUD_RATES[0];
  // Start bit, data bits, parity bit, stop bits.
  const double bits = 1 + std::clamp<int16_t>(c.dataBits, 7, 8) + (c.parity != 0 ? 1 : 0) +
                      std::clamp<int16_t>(c.stopBits, 1, 2);
  return ReplyBytes(channels) * bits / baud;
}

double ReplyTimeBound(int16_t channels) {
  if (commConfig.interface == INTERFACE_GPIB) return 0;
  return ReplyWireTime(channels) + REPLY_MARGIN_SECONDS;
}

void BeginAcquisition() {
  const int16_t channels = generalSettings.computationPresent ? READING_CHANNELS : generalSettings.channelCount;
  acquisition.acquisitionChannels = std::clamp<int16_t>(channels, 0, READING_CHANNELS);
  acquisition.expectedReplyBytes = ReplyBytes(acquisition.acquisitionChannels);
  acquisition.acquisitionActive = 1;
  acquisition.acquisitionState = 0;
  acquisition.lastSampleTime = ClockSeconds();
  kindsKnown = false;
  readingsThisRun = 0;
  failedInARow = 0;
  failureTold = false;
  linkLost = false;
}

void DrainReply() {
  while (acquisition.acquisitionActive && acquisition.acquisitionState == 1) {
    AcquisitionStep();
    if (acquisition.acquisitionState == 1) ClockWait(REPLY_DRAIN_PAUSE);
  }
}

void EndAcquisition() {
  // A run that failed (a script fault) takes no reading more: what is
  // written stays, the pending reply is dropped with the link.
  if (!ToolkitRunFailed()) DrainReply();
  if (dataFile.dataFileOpen) CloseDataFile();
  acquisition.acquisitionActive = 0;
}

bool ReplyKindsKnown() { return kindsKnown && channelKinds; }

bool ReplySkips(int channel) {
  return ReplyKindsKnown() && channel >= 1 && channel <= READING_CHANNELS &&
         (*channelKinds)[static_cast<size_t>(channel - 1)] == 'S';
}

uint32_t ReadingsThisRun() { return readingsThisRun; }

const double* LatestReplyValues() { return replyValues.data(); }

int16_t FailedReadingsInARow() { return failedInARow; }

}  // namespace acquire

void AcquisitionStep() {
  if (!acquisition.acquisitionActive) return;
  if (acquisition.acquisitionState == 0) {
    acquire::WaitForSampleTime();
  } else {
    acquire::WaitForReply();
  }
}
