// Pacing of the recorder's output to the wire time of its serial line.
//
// A byte is handed to the line when its last bit would have left the wire:
// at 10 bits a byte (start, 8 data, stop) the n-th byte of a burst that
// starts at t0 is due at t0 + n * 10 / baud.  A rate of 0 means unpaced.
// Times are seconds on any steady clock; the caller reads the clock, so the
// arithmetic tests without sleeping.
//
// Contract
// - A Pacer belongs to one line and is used by its host's one loop: ask
//   Allowance how many of the queued bytes may go now, hand them over and
//   report them with Sent; NextDue says when to look again.  No statuses and
//   no I/O; it owns nothing but its own arithmetic.
#pragma once

#include <cmath>
#include <cstddef>

namespace sim {

class Pacer {
 public:
  explicit Pacer(double baud) : bytesPerSecond_(baud / 10.0) {}

  bool Unpaced() const { return bytesPerSecond_ <= 0; }

  // Bytes that may be handed over at time now.
  size_t Allowance(double now, size_t queued) {
    if (Unpaced()) return queued;
    if (lineFree_ < now && !busy_) lineFree_ = now;  // an idle line starts afresh
    busy_ = queued > 0;
    if (now <= lineFree_) return 0;
    double due = std::floor((now - lineFree_) * bytesPerSecond_ + 1e-9);
    return due < static_cast<double>(queued) ? static_cast<size_t>(due) : queued;
  }

  // n bytes were handed over; the line is busy for their wire time.
  void Sent(size_t n, size_t stillQueued) {
    if (Unpaced()) return;
    lineFree_ += static_cast<double>(n) / bytesPerSecond_;
    busy_ = stillQueued > 0;
  }

  // When the next byte falls due (for the host's wait).
  double NextDue() const { return Unpaced() ? 0 : lineFree_ + 1.0 / bytesPerSecond_; }

 private:
  double bytesPerSecond_;
  double lineFree_ = 0;  // the moment the wire is free for the next byte
  bool busy_ = false;
};

}  // namespace sim
