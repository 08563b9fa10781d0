// The emulated recorder as a transport: an RS-232 line or a GPIB bus with
// the emulator's engine at the far end, on the toolkit's clock.
#include "link/transport_emulator.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "app/toolkit/toolkit.h"
#include "link/comm_config.h"
#include "link/gpib.h"
#include "link/recorder_link.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "sim/recorder.h"

namespace qmlink {
namespace {

// The toolkit clock as one continuous time: ClockSeconds restarts at
// midnight, a script may set the clock back, and it moves in ticks.  The
// emulator's own pauses count in full at once (a pause shorter than a tick
// need not show on ClockSeconds yet), so its time is the later of the two.
class ContinuousClock {
 public:
  double Now() {
    double s = ClockSeconds();
    if (started_) {
      double step = s - last_;
      if (step < -CLOCK_SECONDS_PER_DAY / 2) step += CLOCK_SECONDS_PER_DAY;
      if (step > 0) fromClock_ += step;
    }
    started_ = true;
    last_ = s;
    return std::max(fromClock_, waited_);
  }
  // Lets the toolkit clock run until t.
  void WaitUntil(double t) {
    double now = Now();
    if (now >= t) return;
    ClockWait(t - now);
    waited_ = t;
  }

 private:
  bool started_ = false;
  double last_ = 0;
  double fromClock_ = 0;  // the time ClockSeconds has shown passing
  double waited_ = 0;     // the end of the emulator's last pause
};

// The bytes the recorder sent on their way to the program.  They go in
// bursts; byte i of a burst that goes on the line at t arrives at
// t + (i + 1) / bytesPerSecond.
class Wire {
 public:
  void Reset(double bytesPerSecond) {
    bytesPerSecond_ = bytesPerSecond;
    bursts_.clear();
    waiting_ = 0;
    free_ = 0;
  }
  // Bytes that go on the line no earlier than earliest, after those already
  // on it.
  void Send(std::string_view bytes, double earliest) {
    if (bytes.empty()) return;
    Burst b{std::string(bytes), 0, std::max(earliest, free_)};
    free_ = b.start + Seconds(bytes.size());
    waiting_ += bytes.size();
    bursts_.push_back(std::move(b));
  }
  size_t Waiting() const { return waiting_; }
  // How many of the waiting bytes have arrived by now.
  size_t Arrived(double now) const {
    size_t n = 0;
    for (const Burst& b : bursts_) {
      size_t sent = bytesPerSecond_ > 0 ? Count(now - b.start) : now >= b.start ? b.bytes.size() : 0;
      if (sent < b.bytes.size()) return n + (sent > b.taken ? sent - b.taken : 0);
      n += b.bytes.size() - b.taken;
    }
    return n;
  }
  // When the next waiting byte arrives.
  double NextDue() const {
    const Burst& b = bursts_.front();
    return b.start + Seconds(b.taken + 1);
  }
  char Take() {
    Burst& b = bursts_.front();
    char c = b.bytes[b.taken++];
    --waiting_;
    if (b.taken == b.bytes.size()) bursts_.pop_front();
    return c;
  }
  // Takes away every byte that has arrived by now; those still on the
  // line go on arriving.
  void DropArrived(double now) {
    for (size_t n = Arrived(now); n > 0; --n) Take();
  }

 private:
  struct Burst {
    std::string bytes;
    size_t taken = 0;
    double start = 0;
  };
  double Seconds(size_t bytes) const { return bytesPerSecond_ > 0 ? static_cast<double>(bytes) / bytesPerSecond_ : 0; }
  // Bytes on the line for this long (a hair of rounding allowed, so a byte
  // is there at the moment NextDue gives).
  size_t Count(double seconds) const {
    if (seconds <= 0) return 0;
    return static_cast<size_t>(seconds * bytesPerSecond_ + 1e-6);
  }

  double bytesPerSecond_ = 0;
  std::deque<Burst> bursts_;
  size_t waiting_ = 0;
  double free_ = 0;
};

struct Emulator {
  sim::Recorder* recorder = nullptr;
  EmulatorPlace place;
  ContinuousClock clock;

  bool open = false;
  bool gpib = false;         // the open link's kind
  double bytesPerSecond = 0;
  double timeout = LINK_TIMEOUT_NORMAL;
  int16_t lastError = 0;     // the service's number for the last call (SERIAL_ERR_*, GPIB_ERR_*)

  // RS-232
  Wire fromRecorder;
  double toRecorderFree = 0;  // when the line to the recorder is free

  // GPIB
  int deviceAddress = 0;     // the address the link talks to
  std::string talk;          // what the recorder has to say and no read took yet
  std::string leftover;      // the rest of a reply line longer than the last read
  int16_t held = -1;         // a byte read past a line's last piece (GpibReadLine)

  // The unplug fault: the line is out until then; the link that was open
  // when it went stays dead until it is opened again.
  double unpluggedUntil = -1;
  bool dead = false;
};

Emulator e;

double Now() { return e.clock.Now(); }

void WaitUntil(double t) { e.clock.WaitUntil(t); }

int16_t SerialFailure(int16_t error) {
  e.lastError = error;
  linkError = static_cast<int16_t>(LINK_ERR_SERIAL_BASE + error);
  return -3;
}

int16_t GpibFailure(int16_t error) {
  e.lastError = error;
  linkError = static_cast<int16_t>(LINK_ERR_GPIB_BASE + error);
  return -2;
}

bool Addressed() { return e.deviceAddress == e.place.gpibAddress; }

// Pulls the line out when the recorder's unplug fault falls due: what was
// on its way is lost, the open link is dead.  True while it is out.
bool Unplugged() {
  if (e.recorder->UnplugDue()) {
    e.recorder->Unplugged();
    e.unpluggedUntil = Now() + e.recorder->Config().faults.unplugSeconds;
    e.dead = e.open;
    e.fromRecorder.Reset(e.bytesPerSecond);
    e.talk.clear();
    e.leftover.clear();
    e.held = -1;
  }
  return e.unpluggedUntil >= 0 && Now() < e.unpluggedUntil;
}

// The recorder hung up and the program has taken its last bytes, or the
// line was pulled out under the open link: the line is gone.
bool Gone() {
  Unplugged();
  if (e.dead) return true;
  if (!e.recorder->HungUp()) return false;
  return e.gpib ? e.talk.empty() : e.fromRecorder.Waiting() == 0;
}

// ------------------------------------------------------------ RS-232

int16_t OpenSerial(const LinkParameters& p) {
  int16_t error = SerialSettingsError(p.port, p.baud, p.parity, p.dataBits, p.stopBits,
                                      LINK_INPUT_QUEUE_SIZE, LINK_OUTPUT_QUEUE_SIZE);
  if (error == SERIAL_OK && (e.place.gpib || p.port != e.place.port || e.recorder->HungUp() || Unplugged())) {
    error = SERIAL_ERR_NO_DEVICE;
  }
  if (error != SERIAL_OK) {
    SerialFailure(error);
    return -2;
  }
  e.open = true;
  e.dead = false;
  e.lastError = SERIAL_OK;
  e.timeout = LINK_TIMEOUT_NORMAL;
  e.bytesPerSecond = static_cast<double>(e.place.baud >= 0 ? e.place.baud : p.baud) / 10;
  // The input queue starts empty, as after a reset of the port.
  e.fromRecorder.Reset(e.bytesPerSecond);
  e.toRecorderFree = 0;
  recorderLink.handle = p.port;
  recorderLink.transport = p.interface;
  recorderLink.gpibAddress = p.gpibAddress;
  return 0;
}

int16_t WriteSerial(const char* bytes, int32_t length) {
  if (!e.open) return SerialFailure(SERIAL_ERR_PORT);
  if (length < 0 || (length > 0 && !bytes)) return SerialFailure(SERIAL_ERR_ARGUMENT);
  if (Gone()) return SerialFailure(SERIAL_ERR_HANGUP);
  if (e.recorder->HoldsLine()) {
    // The recorder sent XOFF: the line takes nothing until the time-out.
    WaitUntil(Now() + e.timeout);
    return SerialFailure(SERIAL_ERR_TIMEOUT);
  }
  // The recorder has the command once its last byte is over the line, and
  // answers from then on.
  double start = std::max(Now(), e.toRecorderFree);
  double arrival = e.bytesPerSecond > 0 ? start + length / e.bytesPerSecond : start;
  e.toRecorderFree = arrival;
  e.recorder->Feed(std::string_view(bytes, static_cast<size_t>(length)));
  std::string reply = e.recorder->TakeOutput();
  // A late reply (the recorder's fault) starts its seconds after the
  // command arrived.
  if (!reply.empty()) e.fromRecorder.Send(reply, arrival + e.recorder->TakeOutputDelay());
  e.lastError = SERIAL_OK;
  return 0;
}

// As SerialReadUntil: bytes up to the terminator (taken, not stored) or max
// bytes, waiting for them until the time-out runs out.
int32_t ReadUntil(char* buffer, int32_t max, int terminator, int16_t* error) {
  int32_t stored = 0;
  *error = SERIAL_OK;
  if (!e.open) {
    *error = SERIAL_ERR_PORT;
  } else {
    const double deadline = Now() + e.timeout;
    for (;;) {
      double now = Now();
      size_t arrived = e.fromRecorder.Arrived(now);
      bool ended = false;
      while (arrived > 0 && stored < max) {
        char c = e.fromRecorder.Take();
        --arrived;
        if (static_cast<unsigned char>(c) == terminator) {
          ended = true;
          break;
        }
        buffer[stored++] = c;
      }
      if (ended || stored == max) break;
      if (Gone()) {
        *error = SERIAL_ERR_HANGUP;
        break;
      }
      if (now >= deadline) {
        *error = SERIAL_ERR_TIMEOUT;
        break;
      }
      WaitUntil(e.fromRecorder.Waiting() > 0 ? std::min(e.fromRecorder.NextDue(), deadline) : deadline);
    }
  }
  e.lastError = *error;
  return stored;
}

// ------------------------------------------------------------ GPIB

// The serial poll: the recorder's status byte, or no answer within the
// time-out when it is not addressed or says nothing.
// The error number alone does not tell: GPIB_ERR_SYSTEM is 0.
bool Poll(char* statusByte, int16_t* error) {
  bool polled = false;
  if (!e.open) {
    *error = GPIB_ERR_HANDLE;
  } else if (Gone()) {
    *error = GPIB_ERR_SYSTEM;
  } else if (!Addressed() || e.recorder->Mute()) {
    WaitUntil(Now() + e.timeout);
    *error = GPIB_ERR_TIMEOUT;
  } else {
    int status = e.recorder->ReadStatus();
    polled = !e.recorder->Config().faults.garbleStatus;
    *error = polled ? 0 : GPIB_ERR_ADAPTER;
    if (polled) *statusByte = static_cast<char>(status);
  }
  e.lastError = *error;
  return polled;
}

int16_t OpenGpib(const LinkParameters& p) {
  if (!e.place.gpib || e.recorder->HungUp() || Unplugged()) return GpibFailure(GPIB_ERR_SYSTEM);
  e.open = true;
  e.dead = false;
  e.lastError = 0;
  e.bytesPerSecond = static_cast<double>(e.place.baud >= 0 ? e.place.baud : GPIB_ADAPTER_BAUD) / 10;
  e.leftover.clear();
  e.held = -1;
  // An address the bus does not have leaves the device on address 0.
  e.deviceAddress = p.gpibAddress >= 0 && p.gpibAddress <= GPIB_MAX_PRIMARY_ADDRESS ? p.gpibAddress : 0;
  e.timeout = TimeoutSeconds(GPIB_TIMEOUT_NORMAL);
  recorderLink.handle = 0;
  recorderLink.transport = INTERFACE_GPIB;
  recorderLink.gpibAddress = p.gpibAddress;
  char dropped = 0;
  int16_t error = 0;
  if (!Poll(&dropped, &error)) {
    e.open = false;
    recorderLink.handle = -1;
    return GpibFailure(error);
  }
  return 0;
}

int16_t WriteGpib(const char* bytes, int32_t length) {
  if (!e.open) return GpibFailure(GPIB_ERR_HANDLE);
  if (length < 0 || (length > 0 && !bytes)) return GpibFailure(GPIB_ERR_ARGUMENT);
  if (Gone()) return GpibFailure(GPIB_ERR_SYSTEM);
  // A message to another address reaches nobody.
  if (Addressed()) {
    e.recorder->Feed(std::string_view(bytes, static_cast<size_t>(length)));
    e.recorder->EndOfMessage();
    e.talk += e.recorder->TakeOutput();
  }
  e.lastError = 0;
  return 0;
}

// A read ends at LF; the rest of a line longer than max comes with the next.
int16_t ReadGpibBytes(char* buffer, int32_t max, int32_t* count) {
  if (!e.open) return GpibFailure(GPIB_ERR_HANDLE);
  if (e.leftover.empty()) {
    if (Gone()) return GpibFailure(GPIB_ERR_SYSTEM);
    if (!Addressed() || e.talk.empty()) {
      WaitUntil(Now() + e.timeout);
      return GpibFailure(GPIB_ERR_TIMEOUT);
    }
    size_t end = e.talk.find('\n');
    size_t n = end == std::string::npos ? e.talk.size() : end + 1;
    e.leftover.assign(e.talk, 0, n);
    e.talk.erase(0, n);
    // The line comes over the adapter's serial line.
    if (e.bytesPerSecond > 0) WaitUntil(Now() + static_cast<double>(n) / e.bytesPerSecond);
  }
  size_t n = std::min(e.leftover.size(), static_cast<size_t>(max));
  std::memcpy(buffer, e.leftover.data(), n);
  e.leftover.erase(0, n);
  e.lastError = 0;
  *count = static_cast<int32_t>(n);
  return 0;
}

// ------------------------------------------------------------ the table

// The link's kind is chosen here, also for a link that fails to open: the
// calls on it then fail as that kind's do.
int16_t Open(const LinkParameters& p) {
  e.gpib = p.interface == INTERFACE_GPIB;
  return e.gpib ? OpenGpib(p) : OpenSerial(p);
}

void Release() {
  e.open = false;
  e.leftover.clear();
  e.held = -1;
}

int16_t ProbeFailed() {
  int16_t result = e.gpib ? GpibFailure(e.lastError) : SerialFailure(e.lastError);
  Release();
  return result;
}

int16_t Write(const char* bytes, int32_t length) {
  return e.gpib ? WriteGpib(bytes, length) : WriteSerial(bytes, length);
}

int16_t ReadLine(char* buffer, int32_t max, int terminator) {
  if (e.gpib) return GpibReadLine(ReadGpibBytes, buffer, max, e.held);
  return Rs232ReadLine(ReadUntil, buffer, max, terminator);
}

int16_t Trigger() {
  if (!e.gpib) return Rs232Trigger();
  if (e.open && !Gone() && Addressed()) e.recorder->Trigger();
  return 0;
}

int16_t Status() { return e.gpib ? GpibPolledStatus(Poll) : Rs232Status(); }

void ChangeTimeout(double serialSeconds, int16_t gpibCode) {
  if (!e.open) return;
  double seconds = e.gpib ? TimeoutSeconds(gpibCode) : serialSeconds;
  if (seconds >= 0 && seconds <= CLOCK_SECONDS_PER_DAY) e.timeout = seconds;
}

int32_t CountInput() {
  if (!e.open || e.gpib || Gone()) return 0;
  return static_cast<int32_t>(e.fromRecorder.Arrived(Now()));
}

// RS-232: the input queue empties.  GPIB: the rest of a line the last read
// left at the adapter goes; what the recorder has to say stays with it
// until a read asks for it, as on the bus.
void DropInput() {
  if (!e.open) return;
  if (e.gpib) {
    e.leftover.clear();
    e.held = -1;
  } else {
    e.fromRecorder.DropArrived(Now());
  }
}

const Transport EMULATOR_TRANSPORT = {
    Open, ProbeFailed, Write, ReadLine, Trigger, Status, ChangeTimeout, CountInput, DropInput, Release,
};

}  // namespace

void ConnectEmulator(sim::Recorder* recorder, const EmulatorPlace& place) {
  UseTransport(nullptr);
  e.open = false;
  e = Emulator{};
  if (!recorder) return;
  e.recorder = recorder;
  e.place = place;
  Now();  // the emulator's time starts here
  UseTransport(&EMULATOR_TRANSPORT);
}

bool EmulatorLinkOpen() { return e.recorder && e.open; }

double EmulatorSeconds() { return e.recorder ? Now() : 0; }

}  // namespace qmlink
