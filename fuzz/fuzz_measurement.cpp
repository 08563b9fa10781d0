// The measurement reply under any bytes, through the acquisition into the
// reading history and the data file.
//
// Input: [flags] then the replies to the readings, "\xff\xff" between them
// (at most MAX_READINGS).  Flags bits 0-1: 10, 20 or 30 measuring channels
// (3: 30); bit 2: computation channels fitted, so 60 are asked for.  Each
// request finds the link empty and its reply whole on it.  The data file is
// started after the first reading, so its header follows that reply.
//
// What must hold:
// - After each reading the newest history row is the reply: every channel
//   asked for holds the value read (the failed value for them all when the
//   reading failed); for a channel line of the recorder's form (kind, mark,
//   six two-character marks, unit, a comma, blanks and a plain number) that
//   number,
//   and -99999.0 for a skipped channel.
// - Every line of the data file has as many fields as its header, and every
//   value in it is a number (the failed value is one).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/acquisition_buffers.h"
#include "acquire/data_file.h"
#include "app/toolkit/script_clock.h"
#include "app/toolkit/scripted.h"
#include "app/toolkit/toolkit.h"
#include "fmt/file_layer.h"
#include "fuzz/fuzz_support.h"
#include "link/comm_config.h"
#include "link/link_cause.h"
#include "link/recorder_commands.h"
#include "tests/support/fake_line.h"
#include "tests/support/fresh_settings.h"

namespace {

namespace fakeline = qmtest::fakeline;

constexpr size_t MAX_READINGS = 12;

std::vector<std::string_view> replies;
size_t nextReply = 0;

void Answer(std::string_view command, std::string& pending) {
  if (command.substr(0, 4) != "FM0,") return;
  pending = nextReply < replies.size() ? std::string(replies[nextReply]) : std::string();
  ++nextReply;
}

// What the reply says of each channel it holds in the recorder's form: the
// value, when the reply as a whole is one the recorder could send (two
// header lines of any length, then at most `channels` channel lines up to
// the one marked 'E', each shorter than the read and ended).  nullopt for
// a channel whose line has another form.  A line's text ends at a NUL in it
// (its bytes all count for its length), as all the program's text does.
struct Said {
  bool wellFormed = false;
  std::vector<std::optional<double>> values;
};

Said WhatTheReplySays(std::string_view reply, size_t channels) {
  Said said;
  std::vector<std::string> lines = fakeline::ReplyLines(reply);
  if (lines.size() < 3) return said;
  lines.pop_back();  // what follows the last CR is no line
  if (lines[0].size() > 500 || lines[1].size() > 500) return said;
  for (size_t k = 2; k < lines.size(); ++k) {
    if (lines[k].size() >= static_cast<size_t>(MEASUREMENT_LINE_LENGTH)) return said;
    if (said.values.size() == channels) return said;
    const std::string l = lines[k].substr(0, lines[k].find('\0'));
    std::optional<double> value;
    if (!l.empty() && l[0] == 'S') {
      value = SKIPPED_VALUE;
    } else if (l.size() > 14 && l[0] > ' ' && l[0] < 0x7F) {  // a kind letter, not a blank
      const size_t comma = l.find(',', 14);
      double v = 0;
      // The recorder puts blanks before the number.
      std::string_view number = std::string_view(l).substr(comma == std::string::npos ? l.size() : comma + 1);
      while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
      if (comma != std::string::npos && fuzzsupport::PlainNumber(number, v)) value = v;
    }
    said.values.push_back(value);
    if (l.size() >= 2 && l[1] == 'E') {
      said.wellFormed = true;
      return said;
    }
  }
  return said;
}

void CheckReading(std::string_view reply, size_t channels) {
  const float* row = readingHistory[0];
  const bool good = acquire::FailedReadingsInARow() == 0;
  const double* values = acquire::LatestReplyValues();
  for (size_t i = 0; i < channels; ++i) {
    if (good) {
      FUZZ_CHECK(row[i] == static_cast<float>(values[i]) || (std::isnan(row[i]) && std::isnan(values[i])));
    } else {
      FUZZ_CHECK(row[i] == FAILED_READING_VALUE);
    }
  }
  const Said said = WhatTheReplySays(reply, channels);
  if (!said.wellFormed) return;
  FUZZ_CHECK(good);
  for (size_t i = 0; i < said.values.size(); ++i) {
    if (said.values[i]) FUZZ_CHECK(values[i] == *said.values[i]);
  }
}

// Takes one reading: its time comes, then the step reads the reply.  False
// when the run has ended (a message the script does not answer, after
// three failed readings, ends it).
bool TakeOneReading() {
  const uint32_t before = acquire::ReadingsThisRun();
  ClockWait(commConfig.sampleRate + 0.1);
  for (int step = 0; step < 1000 && acquire::ReadingsThisRun() == before && !ToolkitEnded(); ++step) {
    AcquisitionStep();
    if (acquisition.acquisitionState == 1) ClockWait(0.1);
  }
  if (ToolkitEnded()) return false;
  FUZZ_CHECK(acquire::ReadingsThisRun() == before + 1);
  return true;
}

int Acquire() {
  if (RecorderConnect() != 0) std::abort();
  acquire::BeginAcquisition();
  const size_t channels = static_cast<size_t>(acquisition.acquisitionChannels);
  for (size_t k = 0; k < replies.size() && TakeOneReading(); ++k) {
    CheckReading(replies[k], channels);
    if (k == 0) {
      dataFile.dataFileOpen = StartDataFile(0);
      FUZZ_CHECK(dataFile.dataFileOpen == 1);
    }
  }
  acquire::EndAcquisition();
  LinkClose();
  return 0;
}

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  for (std::string_view f : fakeline::Split(line, ",")) fields.emplace_back(f);
  return fields;
}

void CheckDataFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  FUZZ_CHECK(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string_view> lines = fakeline::Split(text, "\r\n");
  FUZZ_CHECK(lines.back().empty());  // every line ended
  lines.pop_back();
  FUZZ_CHECK(!lines.empty());
  const size_t fields = Fields(lines[0]).size();
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string> f = Fields(lines[k]);
    FUZZ_CHECK(f.size() == fields);
    for (size_t v = 2; v + 1 < f.size(); ++v) {
      double value = 0;
      FUZZ_CHECK(fuzzsupport::PlainNumber(f[v], value));
    }
    FUZZ_CHECK(f.back().empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fakeline::Use();
    toolkit::SetVirtualPollPause(false);  // no real line waits for the polls' time
    if (AllocateAcquisitionBuffers() != 0) std::abort();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  replies = fakeline::Split(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), "\xff\xff");
  if (replies.size() > MAX_READINGS) replies.resize(MAX_READINGS);
  nextReply = 0;

  if (qmtest::FreshSettingsModel() != 0 || AllocateAcquisitionBuffers() != 0) std::abort();
  commConfig = CommConfigDefaults();  // RS-232 at 9600 baud, a reading every 2 s
  static constexpr int16_t COUNTS[] = {10, 20, 30, 30};
  generalSettings.channelCount = COUNTS[flags & 3];
  generalSettings.computationPresent = (flags & 4) != 0 ? 1 : 0;
  const std::string directory = fuzzsupport::OwnDirectory() + "/";
  std::snprintf(dataFile.dataDirectory, sizeof dataFile.dataDirectory, "%s", directory.c_str());
  // The data file is named by the minute it starts in: none from before.
  for (const auto& entry : std::filesystem::directory_iterator(directory)) std::filesystem::remove(entry.path());
  fakeline::Reset();
  fakeline::line.answer = Answer;

  toolkit::RunScript("clock 01-02-2027 10:00:00\n", Acquire);
  LinkClose();
  for (int16_t handle = 3; handle < MAX_FILE_HANDLES; ++handle) {
    FUZZ_CHECK(FileSeek(handle, 0, FILE_SEEK_CURRENT) == -1);  // no file left open
  }
  for (const auto& entry : std::filesystem::directory_iterator(directory)) CheckDataFile(entry.path().string());
  return 0;
}
