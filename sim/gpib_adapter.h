// The GPIB controller in front of the recorder: the '++' command protocol
// that USB and network GPIB adapters speak on their serial line, with the
// recorder as the one instrument on the bus.  Bytes in, bytes out; no I/O.
//
// Contract
// - A line from the host ends at an unescaped CR or LF; ESC makes the next
//   byte part of the line as it is (so CR, LF, ESC and '+' can be sent to
//   the instrument).  A line that begins with an unescaped "++" is a command
//   to the adapter; any other non-empty line is one message to the
//   instrument, followed by the end-of-string bytes that "++eos" selects
//   (0 CR LF, the default; 1 CR; 2 LF; 3 none) and end-or-identify.
// - The instrument is reached only while "++addr" names its address.  Its
//   output waits in the adapter until "++read" (or, with "++auto 1", the end
//   of each message) hands over the next line: up to and including LF, on
//   which the recorder asserts end-or-identify.
// - "++spoll" answers the instrument's status byte in decimal with CR LF
//   and clears its command-error bit; "++trg" is the device trigger;
//   "++clr" clears the instrument's buffers.  "++addr", "++auto", "++eos",
//   "++eoi", "++mode", "++read_tmo_ms" set and, without a value, report
//   their setting; "++ver" names the adapter; other known commands are
//   accepted and do nothing; unknown ones are ignored, as adapters do.
#pragma once

#include <string>
#include <string_view>

#include "sim/recorder.h"

namespace sim {

class GpibAdapter {
 public:
  GpibAdapter(Recorder& device, int address) : device_(device), deviceAddress_(address) {}

  void Feed(std::string_view bytes);
  std::string TakeOutput();
  // The instrument's output that no read has taken yet.
  const std::string& Unread() const { return talk_; }

 private:
  void EndOfLine();
  void AdapterCommand(const std::string& line);
  void Message(const std::string& data);
  void Collect();
  void ReadLine();
  bool Addressed() const { return address_ == deviceAddress_; }

  Recorder& device_;
  int deviceAddress_;
  int address_ = 0;
  int autoRead_ = 0;
  int eos_ = 0;
  int eoi_ = 1;
  int mode_ = 1;
  int readTimeout_ = 500;
  std::string line_;
  size_t plainPrefix_ = 0;  // leading bytes of the line that were not escaped
  bool escape_ = false;
  std::string talk_;
  std::string out_;
};

}  // namespace sim
