#include "memory/constants_writer.h"

#include <cstring>
#include <string>

#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "link/link_cause.h"
#include "link/recorder_commands.h"
#include "memory/panels.h"

int16_t constantsPeriod = CONSTANTS_PERIOD_MIN;

namespace memory {
namespace {

constexpr size_t PATH_SIZE = 1024;

// A file of the file layer, closed on every way out.
class InputFile {
 public:
  explicit InputFile(const char* path) : handle_(FileOpen(path, FILE_ACCESS_READ, FILE_ACTION_KEEP, FILE_MODE_TEXT)) {}
  ~InputFile() {
    if (handle_ >= 0) FileClose(handle_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int16_t Handle() const { return handle_; }

 private:
  int16_t handle_;
};

// The header line of a data file written by acquisition.
bool DataFileHeader(const char* line) { return std::strncmp(line, "\"Date\",\"Time\",", 14) == 0; }

bool Blank(const char* line) { return line[std::strspn(line, " \t\r\v\f")] == '\0'; }

// The next line that holds a set of constants, whole (blanks kept, the rest
// of a line past its room, or past a NUL in it, dropped).  False at the end of the file: a read
// that takes nothing from the file (an empty line still takes its line
// feed).
bool NextLine(int16_t file, std::span<char> line) {
  for (;;) {
    const int32_t before = FileSeek(file, 0, FILE_SEEK_CURRENT);
    line[0] = '\0';
    // The whole line up to its LF is one line: a NUL in it ends its text,
    // and what follows the NUL is no line of its own.
    if (ScanFromFile(file, "%s[t10]>%s[yt-]", line) < 1) return false;
    if (FileSeek(file, 0, FILE_SEEK_CURRENT) == before) return false;
    if (!Blank(line.data()) && !DataFileHeader(line.data())) return true;
  }
}

// The file to take the constants from: an existing one, or none.
bool ChooseFile(std::span<char> path) {
  for (;;) {
    const int16_t chosen = PopupChooseFile("", "*.PRN", "ASCII File to Write to Recorder", 0, 0, 1, path);
    if (chosen == CHOOSE_EXISTING_FILE) return true;
    if (chosen != CHOOSE_NEW_NAME) return false;
    PopupMessage(EXISTING_FILE_REQUIRED);
  }
}

// How the writing of constants ended, on the bottom line.
void SayConstantsSent(int16_t sets, const char* how) {
  char text[80];
  FormatToString(text, "Constants: %d %s sent, %s", sets, sets == 1 ? "set" : "sets", how);
  toolkit::Note(text);
}

}  // namespace
}  // namespace memory

void ConstantsWriter(int16_t period) {
  using namespace memory;
  using namespace memory::constantswritepanel;
  double values[CONSTANTS_COUNT];
  for (double& v : values) v = 1.0;

  char path[PATH_SIZE] = {};
  if (!ChooseFile(path)) return;
  InputFile file(path);
  if (file.Handle() < 0) {
    PopupMessage(FILE_OPEN_ERROR);
    return;
  }
  int16_t sent = 0;
  double reference = 0;
  const double seconds = period;

  // One set of constants when its period has come; the writer leaves when
  // the file is used up or the recorder could not be reached (said).
  auto sendDue = [&](const toolkit::Form& form) {
    const double now = ClockSeconds();
    if (now < reference) reference -= CLOCK_SECONDS_PER_DAY;  // midnight has passed
    if (reference + seconds > now) return toolkit::Handled();
    reference += seconds;  // from the last period, so the schedule does not drift

    char line[CONSTANTS_LINE_LENGTH + 1];
    if (!NextLine(file.Handle(), line)) {
      SayConstantsSent(sent, "the file has ended");
      return toolkit::Leave();
    }
    if (line[0] == '"') {
      ScanFromString(static_cast<const char*>(line), "%s[t0t10]>%s[t44d],%s[t44d],%30f[x]", values);
    } else {
      ScanFromString(static_cast<const char*>(line), "%s[t0t10]>%30f[x]", values);
    }
    for (int16_t k = 1; k <= CONSTANTS_COUNT; ++k) {
      if (SendConstant(k, values[k - 1]) != 0) {
        PopupLinkMessage(COMMUNICATING_ERROR);
        return toolkit::Leave();
      }
    }
    char done[48];
    FormatToString(done, "Sets of constants sent: %d", ++sent);
    ControlSet(form.panel, LINES_SENT, done);
    return toolkit::Handled();
  };
  // Stop is seen at once; every other turn looks at the clock.
  const toolkit::Rule rules[] = {
      toolkit::On(STOP,
                  [&] {
                    SayConstantsSent(sent, "stopped");
                    return toolkit::Leave();
                  }),
      toolkit::On(toolkit::NO_EVENT, sendDue),
  };
  toolkit::RunScreen({.panel = PANEL,
                      .popup = true,
                      .poll = true,
                      .rules = rules,
                      .shown =
                          [&](const toolkit::Form& form) {
                            ControlSet(form.panel, FILE_NAME, path);
                            reference = ClockSeconds();
                          }});
}

int16_t ConstantsRatePanel() {
  using namespace memory::constantsratepanel;
  const toolkit::Binding bindings[] = {
      toolkit::Bind(PERIOD, constantsPeriod)
          .Within(CONSTANTS_PERIOD_MIN, CONSTANTS_PERIOD_MAX, "Rate value must be between 2 and 60 seconds"),
  };
  const toolkit::Rule rules[] = {
      toolkit::Take(PERIOD),
      toolkit::On(START, [] { ConstantsWriter(constantsPeriod); }),
      toolkit::On(CLOSE, toolkit::Leave()),
  };
  const int16_t left =
      toolkit::RunScreen({.panel = PANEL, .popup = true, .poll = true, .bindings = bindings, .rules = rules});
  // The panel that cannot be opened gives PanelOpen's status; the toolkit's
  // end is a way out like Close.
  return left == TOOLKIT_ENDED ? 0 : left;
}
