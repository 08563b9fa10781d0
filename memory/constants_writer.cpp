#include "memory/constants_writer.h"

#include <cstring>
#include <string>

#include "app/toolkit/form.h"
#include "app/toolkit/toolkit.h"
#include "fmt/format_engine.h"
#include "link/recorder_commands.h"
#include "memory/memory_panels.h"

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
// of a line past its room dropped).  False at the end of the file: a read
// that takes nothing from the file (an empty line still takes its line
// feed).
bool NextLine(int16_t file, std::span<char> line) {
  for (;;) {
    const int32_t before = FileSeek(file, 0, FILE_SEEK_CURRENT);
    line[0] = '\0';
    if (ScanFromFile(file, "%s[t0t10]>%s[yt0]", line) < 1) return false;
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
    PopupMessage("You must select an exising file");
  }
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
    PopupMessage("Error in opening file");
    return;
  }
  toolkit::ScopedPanel panel = toolkit::OpenOrSay(RESOURCE_FILE, PANEL, RESOURCE_READ_ERROR);
  if (!panel) return;
  panel.Popup();
  ControlSet(panel.Handle(), FILE_NAME, path);
  int16_t sent = 0;

  double reference = ClockSeconds();
  const double seconds = period;
  for (;;) {
    int16_t control = -1;
    if (PopupWaitEvent(0, &control) < -1 || control == STOP) return;
    const double now = ClockSeconds();
    if (now < reference) reference -= CLOCK_SECONDS_PER_DAY;  // midnight has passed
    if (reference + seconds > now) continue;
    reference += seconds;  // from the last period, so the schedule does not drift

    char line[CONSTANTS_LINE_LENGTH + 1];
    if (!NextLine(file.Handle(), line)) return;
    if (line[0] == '"') {
      ScanFromString(static_cast<const char*>(line), "%s[t0t10]>%s[t44d],%s[t44d],%30f[x]", values);
    } else {
      ScanFromString(static_cast<const char*>(line), "%s[t0t10]>%30f[x]", values);
    }
    for (int16_t k = 1; k <= CONSTANTS_COUNT; ++k) {
      if (SendConstant(k, values[k - 1]) != 0) {
        PopupMessage("Error in communicating with recorder");
        return;
      }
    }
    char done[48];
    FormatToString(done, "Sets of constants sent: %d", ++sent);
    ControlSet(panel.Handle(), LINES_SENT, done);
  }
}

int16_t ConstantsRatePanel() {
  using namespace memory::constantsratepanel;
  const int16_t opened = PanelOpen(RESOURCE_FILE, PANEL);
  if (opened < 0) {
    PopupMessage(RESOURCE_READ_ERROR);
    return opened;
  }
  toolkit::ScopedPanel panel(opened);
  const toolkit::Binding bindings[] = {
      toolkit::Bind(PERIOD, constantsPeriod)
          .Within(CONSTANTS_PERIOD_MIN, CONSTANTS_PERIOD_MAX, "Rate value must be between 2 and 60 seconds"),
  };
  const toolkit::Form form{panel.Handle(), bindings};
  panel.Popup();
  toolkit::Fill(form);
  for (;;) {
    int16_t control = -1;
    if (PopupWaitEvent(0, &control) < -1) return 0;
    if (control == PERIOD) toolkit::ReadBack(form, {PERIOD});
    if (control == START) ConstantsWriter(constantsPeriod);
    if (control == CLOSE) return 0;
  }
}
