/*
 * Plays the adapter between a host's byte stream and the emulated device. Feed gathers bytes into
 * a line, and EndOfLine hands it to AdapterCommand when it starts with an unescaped "++",
 * otherwise to Message for the device. The device's output waits in talk_ until a read moves it,
 * one line at a time, into out_, which TakeOutput gives to the host.
 */
#include "sim/gpib_adapter.h"

#include "sim/text.h"

namespace sim {

void GpibAdapter::Feed(std::string_view bytes) {
  for (char c : bytes) {
    // The byte after an ESC is data whatever it is, even CR, LF or another ESC. The flag is a
    // member, so the pair may be split between two Feed calls.
    if (escape_) {
      escape_ = false;
      line_ += c;
      continue;
    }
    if (c == '\x1B') {
      escape_ = true;
    } else if (c == '\r' || c == '\n') {
      EndOfLine();
    } else {
      // Counts the unescaped bytes at the line's start: "++" gives 2, but ESC '+' leaves it at 0
      // with one byte in line_, so it stays 0 and the line is data.
      if (plainPrefix_ == line_.size()) ++plainPrefix_;
      line_ += c;
    }
  }
}

void GpibAdapter::EndOfLine() {
  std::string line;
  line.swap(line_);
  bool command = plainPrefix_ >= 2 && StartsWith(line, "++");
  plainPrefix_ = 0;
  // The LF of a CR LF pair ends an empty line, which is dropped here.
  if (line.empty()) return;
  if (command)
    AdapterCommand(line.substr(2));
  else
    Message(line);
}

void GpibAdapter::Collect() { talk_ += device_.TakeOutput(); }

void GpibAdapter::Message(const std::string& data) {
  if (!Addressed()) return;
  static const char* const EOS[] = {"\r\n", "\r", "\n", ""};
  // eos_ stays a valid index because "++eos" accepts only 0 to 3.
  device_.Feed(data + EOS[eos_]);
  device_.EndOfMessage();
  Collect();
  if (autoRead_) ReadLine();
}

void GpibAdapter::ReadLine() {
  if (!Addressed() || talk_.empty()) return;  // the host's read times out
  size_t end = talk_.find('\n');
  // Without a '\n' everything waiting is taken.
  size_t n = end == std::string::npos ? talk_.size() : end + 1;
  out_.append(talk_, 0, n);
  talk_.erase(0, n);
}

void GpibAdapter::AdapterCommand(const std::string& line) {
  auto words = Split(line, ' ');
  std::string name = words[0];
  std::string arg = words.size() > 1 ? words[1] : "";
  long n = 0;
  bool hasValue = !arg.empty() && ParseInteger(arg, n);
  // No argument reports the value; one that is no number or out of range changes nothing and gets
  // no reply.
  auto setting = [&](int& value, long lo, long hi) {
    if (arg.empty())
      out_ += std::to_string(value) + "\r\n";
    else if (hasValue && n >= lo && n <= hi)
      value = static_cast<int>(n);
  };
  if (name == "addr") {
    setting(address_, 0, 30);
  } else if (name == "auto") {
    setting(autoRead_, 0, 1);
  } else if (name == "eos") {
    setting(eos_, 0, 3);
  } else if (name == "eoi") {
    setting(eoi_, 0, 1);
  } else if (name == "mode") {
    setting(mode_, 0, 1);
  } else if (name == "read_tmo_ms") {
    setting(readTimeout_, 1, 3000);
  } else if (name == "ver") {
    out_ += "recorder-sim GPIB adapter 1.0\r\n";
  } else if (name == "read") {
    Collect();
    ReadLine();
  } else if (name == "spoll") {
    int address = hasValue ? static_cast<int>(n) : address_;
    if (address != deviceAddress_ || device_.Mute()) return;
    int status = device_.ReadStatus();
    out_ += (device_.Config().faults.garbleStatus ? "?" : "") + std::to_string(status) + "\r\n";
  } else if (name == "trg") {
    if (Addressed()) device_.Trigger();
  } else if (name == "clr") {
    if (Addressed()) {
      // The device's output is taken and dropped too, or the next Collect would bring it back into
      // talk_.
      device_.EndOfMessage();
      device_.TakeOutput();
      talk_.clear();
    }
  }
  // ++ifc, ++loc, ++llo, ++rst, ++savecfg, ++eot_enable, ++eot_char, ++lon,
  // ++status, ++srq and unknown commands change nothing here.
}

std::string GpibAdapter::TakeOutput() {
  Collect();
  std::string out;
  out.swap(out_);
  return out;
}

}  // namespace sim
