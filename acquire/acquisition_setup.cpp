#include "acquire/acquisition_setup.h"

#include <cmath>
#include <string>

#include "acquire/acquisition.h"
#include "acquire/data_file.h"
#include "acquire/live_popups.h"
#include "acquire/panels.h"
#include "app/toolkit/form.h"
#include "app/toolkit/runner.h"
#include "fmt/format_engine.h"
#include "link/comm_config.h"

namespace acquire {
namespace {

using namespace setuppanel;

constexpr const char* SAMPLES_REFUSED = "Number of samples must be between 60 - 8000";
constexpr const char* RATE_REFUSED = "Sampling rate must be between 2 - 36000 Seconds";

const toolkit::Binding BINDINGS[] = {
    toolkit::Bind(SAMPLES, commConfig.samplesPerFile).Within(SAMPLES_PER_FILE_MIN, SAMPLES_PER_FILE_MAX, SAMPLES_REFUSED),
    toolkit::Bind(RATE, commConfig.sampleRate).Within(SAMPLE_RATE_MIN, SAMPLE_RATE_MAX, RATE_REFUSED),
};

// A rate shorter than a reply takes on the line: the two lines under the
// rate say how often readings will really come (a reading is asked for
// only once the one before is in), and why; empty otherwise, and on GPIB.
// The operator may still go on with the rate.
void ShowLineRate(const toolkit::Form& form) {
  const double wire = ReplyWireTime(acquisition.acquisitionChannels);
  if (!(wire > commConfig.sampleRate)) {
    ControlSet(form.panel, LINE_RATE, "");
    ControlSet(form.panel, LINE_RATE_WHY, "");
    return;
  }
  // To the tenth of a second above, so that readings never come more often
  // than said.
  const double every = std::ceil(wire * 10 - 1e-9) / 10;
  char rate[24], text[96];
  if (commConfig.sampleRate == std::trunc(commConfig.sampleRate)) {
    FormatToString(rate, "%d", static_cast<int32_t>(commConfig.sampleRate));
  } else {
    FormatToString(rate, "%f[p1]", commConfig.sampleRate);
  }
  FormatToString(text, "Readings will come every %f[p1] s, not every %s s:", every, static_cast<const char*>(rate));
  ControlSet(form.panel, LINE_RATE, text);
  const int32_t baud = commConfig.baudIndex >= 0 && commConfig.baudIndex < static_cast<int16_t>(BAUD_RATES.size())
                           ? BAUD_RATES[static_cast<size_t>(commConfig.baudIndex)]
                           : BAUD_RATES[0];
  FormatToString(text, "a reply of %d channels takes %f[p1] s at %d baud.", acquisition.acquisitionChannels, every, baud);
  ControlSet(form.panel, LINE_RATE_WHY, text);
}

// The rate as entered keeps whole seconds only.
void RateEntered(const toolkit::Form& form) {
  double typed = 0;
  ControlGet(form.panel, RATE, &typed);
  const double whole = std::trunc(typed);
  if (!(whole >= SAMPLE_RATE_MIN && whole <= SAMPLE_RATE_MAX)) {
    toolkit::Refuse(form, RATE, RATE_REFUSED);
    return;
  }
  commConfig.sampleRate = whole;
  ShowLineRate(form);
}

void SetupPopup() {
  const toolkit::Rule rules[] = {
      toolkit::Take(SAMPLES),
      toolkit::On(RATE, RateEntered),
      toolkit::On(START,
                  [](const toolkit::Form& form) {
                    // The rate as typed, then the samples; the first refused stays.
                    if (!toolkit::ReadBack(form, {RATE, SAMPLES})) return toolkit::Refused();
                    dataFile.dataFileOpen = StartDataFile(1);
                    return toolkit::Leave();
                  }),
      toolkit::On(ACCEPT,
                  [](const toolkit::Form& form) {
                    return toolkit::ReadBack(form, {RATE, SAMPLES}) ? toolkit::Leave() : toolkit::Refused();
                  }),
  };
  toolkit::Screen screen = LiveScreen(PANEL);
  screen.bindings = BINDINGS;
  screen.rules = rules;
  // Filled once it is up; the step comes before the poll here, so the
  // event a poll takes is acted on at once.
  screen.fill = false;
  screen.shown = [](const toolkit::Form& form) {
    toolkit::Fill(form);
    ShowLineRate(form);
  };
  screen.beforeWait = AcquisitionStep;
  screen.afterWait = {};
  toolkit::RunScreen(screen);
}

// The data file and how many readings it holds so far, kept up to date
// while the popup is up (a reading may start the next file).
class RecordingShown {
 public:
  void Show(int16_t panel) {
    if (panel < 0 || (DataFilePath() == path_ && dataFile.samplesInFile == samples_)) return;
    if (DataFilePath() != path_) {
      path_ = DataFilePath();
      ControlSet(panel, stoppanel::FILE_NAME, Fitted(path_).c_str());
    }
    samples_ = dataFile.samplesInFile;
    char text[64];
    FormatToString(text, "%d of %d readings written to it", samples_, commConfig.samplesPerFile);
    ControlSet(panel, stoppanel::LINES_WRITTEN, text);
  }

 private:
  // A path longer than the label keeps its end, where the file's name is.
  static std::string Fitted(const std::string& path) {
    constexpr size_t WIDTH = 46;
    return path.size() <= WIDTH ? path : "..." + path.substr(path.size() - (WIDTH - 3));
  }
  std::string path_ = "\n";  // none shown yet
  int16_t samples_ = -1;
};

void StopPopup() {
  RecordingShown recording;
  int16_t shownOn = -1;
  const toolkit::Rule rules[] = {
      toolkit::On(stoppanel::STOP,
                  [] {
                    if (PopupConfirmLive("Are you sure you want to stop?") && dataFile.dataFileOpen) CloseDataFile();
                    return toolkit::Leave();
                  }),
      toolkit::On(stoppanel::CONTINUE, toolkit::Leave()),
  };
  toolkit::Screen screen = LiveScreen(stoppanel::PANEL);
  screen.rules = rules;
  screen.shown = [&](const toolkit::Form& form) {
    shownOn = form.panel;
    recording.Show(shownOn);
  };
  screen.beforeWait = [&] { recording.Show(shownOn); };
  toolkit::RunScreen(screen);
}

}  // namespace

toolkit::Dim LeaveWhileRecording(int16_t leaveControl) {
  return toolkit::Dimmed(leaveControl, [] { return dataFile.dataFileOpen != 0; },
                         "Stop the recording first: a data file is being written")
      .EveryTurn();
}

}  // namespace acquire

void AcquisitionSetup() {
  if (dataFile.dataFileOpen) {
    acquire::StopPopup();
  } else {
    acquire::SetupPopup();
  }
}
