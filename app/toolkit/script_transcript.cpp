// Writing the transcript and matching expects against it.
#include "app/toolkit/script_transcript.h"

namespace toolkit {

std::string Quote(std::string_view s) {
  std::string out = "\"";
  // Unsigned, so bytes from 0x80 up are not negative and do not pass the control test below; UTF-8
  // text goes through unchanged.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void Transcript::Write(const std::string& line) {
  if (keepText_) {
    text += line;
    text += '\n';
  }
  if (copy_) {
    std::fputs(line.c_str(), copy_);
    std::fputc('\n', copy_);
    std::fflush(copy_);
  }
}

void Transcript::Show(const std::string& line, const std::string& raw) {
  Write(line);
  // Dropping the oldest line before adding keeps the deque at its limit; forgotten_ stays set
  // until the next match.
  if (sinceExpect_.size() == EXPECT_LOOKBACK_LINES) {
    sinceExpect_.pop_front();
    forgotten_ = true;
  }
  sinceExpect_.push_back({line, raw});
  // An empty watch must be skipped, since find("") succeeds on every line.
  if (!watch_.empty() && (line.find(watch_) != std::string::npos || raw.find(watch_) != std::string::npos))
    seen_ = true;
}

bool Transcript::Expect(const std::string& wanted, std::string& recent) {
  for (auto shown = sinceExpect_.begin(); shown != sinceExpect_.end(); ++shown) {
    if (shown->line.find(wanted) != std::string::npos || shown->raw.find(wanted) != std::string::npos) {
      // The end is exclusive: with A, B, C kept and a match in B, only C remains.
      sinceExpect_.erase(sinceExpect_.begin(), shown + 1);
      forgotten_ = false;
      return true;
    }
  }
  recent.clear();
  // The size test keeps the unsigned subtraction from wrapping: 3 lines start at 0, 12 at 7.
  size_t from = sinceExpect_.size() > 5 ? sinceExpect_.size() - 5 : 0;
  for (size_t i = from; i < sinceExpect_.size(); ++i) recent += "\n  " + sinceExpect_[i].line;
  return false;
}

}  // namespace toolkit
