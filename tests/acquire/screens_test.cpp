// The acquisition's screens and popups under the scripted backend: the
// readings table, the chart and its set-up, the acquisition set-up and stop
// popups, the channel display; against the emulated recorder where they
// need one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/acquisition_buffers.h"
#include "acquire/acquisition_setup.h"
#include "acquire/channel_display.h"
#include "acquire/chart_scales.h"
#include "acquire/data_file.h"
#include "acquire/readings_table.h"
#include "app/toolkit/scripted.h"
#include "link/comm_config.h"
#include "link/link_cause.h"
#include "link/recorder_link.h"
#include "settings/download.h"
#include "settings/model.h"
#include "tests/acquire/fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace acquiretest;

bool Shown(const std::string& transcript, const std::string& line) {
  return transcript.find(line + "\n") != std::string::npos;
}

// The last line of the transcript that begins with prefix.
std::string Last(const std::string& transcript, const std::string& prefix) {
  std::istringstream in(transcript);
  std::string found;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) found = line;
  }
  return found;
}

class Screens : public AcquisitionFixture {
 protected:
  std::string Run(const std::string& script, const std::function<int()>& routine) {
    return AcquisitionFixture::Run(script, routine).transcript;
  }
  std::string Acquire(const std::string& script) { return AcquisitionFixture::Acquire(script).transcript; }
};

TEST_F(Screens, TheTableShowsTheRunsChannelsAndRedrawsOnlyForANewReading) {
  StartRecorder({"--channels", "10", "--baud", "0"});
  std::string t = Acquire("clock 10:00:00\nwait 5\nevent 122\n");
  // Two readings in 5 s, each drawn once: channels 1 to 10, channel 9
  // skipped (no value beside it), nothing for the channels the run does
  // not acquire.
  EXPECT_EQ(Count(t, "set 20.0 = "), 2u);
  EXPECT_EQ(Count(t, "set 20.68 = \"Skip\""), 2u);
  EXPECT_EQ(Count(t, "set 20.8 = \"\""), 2u);
  EXPECT_EQ(Count(t, "set 20.9 = "), 2u);
  for (int control : {10, 59, 70, 119}) EXPECT_EQ(Count(t, "set 20." + std::to_string(control) + " = "), 0u) << control;
  // The value with the channel's display decimals, the marks beside it.
  char value[16];
  acquire::ReadingText(1, readingHistory[0][0], value);
  EXPECT_TRUE(Shown(t, "set 20.0 = \"" + std::string(value) + "\"")) << value;
  EXPECT_NE(Last(t, "set 20.60 = ").size(), 0u);
  EXPECT_EQ(Last(t, "set 20.60 = ").size(), std::string("set 20.60 = \"123456789012\"").size());
}

// A reading that failed shows "Failed" where the number stands (the file
// and the history keep the failed value), a skipped channel "Skip" beside
// no value; every cell is drawn whole again, so nothing of a failed reading
// stays once readings come back.
TEST_F(Screens, AFailedReadingLooksFailedAndTheNextOneTakesItsPlaceWhole) {
  StartRecorder({"--channels", "10", "--baud", "0", "--late-reply", "2", "--late-by", "6"});
  std::string t = Acquire("clock 10:00:00\nwait 12\nevent 122\n");
  auto cells = [&](int control) {
    std::vector<std::string> shown;
    std::istringstream in(t);
    const std::string prefix = "set 20." + std::to_string(control) + " = ";
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) shown.push_back(line.substr(prefix.size()));
    return shown;
  };
  // Readings at 2 s, at 4 s (its reply held back: failed), then two more
  // once the schedule has caught up.
  const std::vector<std::string> values = cells(0), marks = cells(60);
  ASSERT_EQ(values.size(), 4u) << t;
  EXPECT_EQ(std::count(values.begin(), values.end(), "\"Failed\""), 1);
  EXPECT_EQ(values[1], "\"Failed\"");
  EXPECT_EQ(marks[1], "\"\"");
  EXPECT_EQ(marks[2].size(), std::string("\"123456789012\"").size());
  EXPECT_EQ(cells(8), std::vector<std::string>(4, "\"\""));
  EXPECT_EQ(cells(68), std::vector<std::string>(4, "\"Skip\""));
  // The history keeps the failed value.
  EXPECT_EQ(readingHistory[2][0], FAILED_READING_VALUE);
}

// The recording popup names the data file and the readings written to it,
// kept up to date while it is up.
TEST_F(Screens, TheRecordingPopupNamesTheFileAndTheReadingsWritten) {
  StartRecorder({"--channels", "10", "--baud", "0"});
  std::string t = Acquire(
      "clock 12-21-1993 10:35:00\n"
      "event 121\nevent 0\nchoose 12211035.PRN\n"
      "wait 5\nevent 121\nwait 2\nevent 1\n"
      "event 121\nevent 0\nevent 17.1\nevent 122\n");
  EXPECT_EQ(Count(t, "set 21.101 = \"" + dir_.File("12211035.PRN") + "\"\n"), 2u) << Tail(t);
  EXPECT_NE(t.find("set 21.102 = \"2 of 200 readings written to it\"\n> wait 2\n"), std::string::npos) << Tail(t);
  EXPECT_TRUE(Shown(t, "set 21.102 = \"3 of 200 readings written to it\""));
}

// A rate shorter than the reply's wire time is said on the set-up popup,
// with how often readings will come; a rate the line keeps, and GPIB, say
// nothing.
TEST_F(Screens, ARateTheLineCannotKeepIsSaidAtSetUp) {
  struct Case {
    std::vector<std::string> options;
    int16_t interface, baudIndex;
    double rate;
    const char* said;  // label 4 and label 5
  } cases[] = {
      {{"--computation"}, INTERFACE_RS232, 5, 2,
       "set 22.4 = \"Readings will come every 2.3 s, not every 2 s:\"\n"
       "set 22.5 = \"a reply of 60 channels takes 2.3 s at 9600 baud.\"\n"},
      {{"--computation"}, INTERFACE_RS232, 2, 10,
       "set 22.4 = \"Readings will come every 18.3 s, not every 10 s:\"\n"
       "set 22.5 = \"a reply of 60 channels takes 18.3 s at 1200 baud.\"\n"},
      {{"--channels", "10"}, INTERFACE_RS232, 5, 2, "set 22.4 = \"\"\nset 22.5 = \"\"\n"},
      {{"--computation", "--gpib"}, INTERFACE_GPIB, 5, 2, "set 22.4 = \"\"\nset 22.5 = \"\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--baud", "0"});
    recorder_.reset();  // one recorder at a time
    StartRecorder(options);
    commConfig.interface = c.interface;
    commConfig.baudIndex = c.baudIndex;
    commConfig.sampleRate = c.rate;
    const std::string t = Acquire("clock 10:00:00\nevent 121\nevent 3\nevent 122\n");
    EXPECT_NE(t.find(c.said), std::string::npos) << Tail(t);
  }
  // Typing a rate the line keeps takes the lines away; the operator may go
  // on with one it cannot keep.
  recorder_.reset();
  StartRecorder({"--computation", "--baud", "0"});
  commConfig = CommConfigDefaults();
  const std::string t = Acquire("clock 10:00:00\nevent 121\nset 2 3\nevent 2\nset 2 2\nevent 2\nevent 3\nevent 122\n");
  EXPECT_NE(t.find("> set 22.2 = 3\n> event 22.2\nset 22.4 = \"\"\nset 22.5 = \"\"\n"), std::string::npos) << Tail(t);
  EXPECT_EQ(Count(t, "set 22.4 = \"Readings will come every 2.3 s"), 2u);
  EXPECT_EQ(commConfig.sampleRate, 2);
}

TEST_F(Screens, LeavingIsDimmedWhileAFileIsWritten) {
  // Esc is Leave acquisition on both screens, and takes nothing while the
  // button is dimmed.
  StartRecorder({"--channels", "10", "--baud", "0"});
  std::string t = Acquire(
      "clock 12-21-1993 10:35:00\n"
      "event 121\nevent 0\nchoose 12211035.PRN\n"
      "expect dim 20.122\n"
      "key esc\n"
      "wait 3\n"
      "event 120\n"            // the chart: leaving is dimmed there too
      "expect dim 8.12\n"
      "key esc\n"
      "event 10\nevent 0\n"    // acquisition set-up there: stop?
      "event 2\n"              // no: still recording
      "event 10\nevent 0\nevent 1\n"
      "expect undim 8.12\n"
      "key esc\n");
  EXPECT_EQ(Count(t, "> key esc -> nothing\n"), 2u) << t;
  EXPECT_TRUE(Shown(t, "> key esc -> event 8.12")) << t;
  EXPECT_TRUE(Shown(Acquire("wait 3\nkey esc\n"), "> key esc -> event 20.122"));
  EXPECT_EQ(Count(t, "set 17.0 = \"Are you sure you want to stop?\""), 2u);
  EXPECT_EQ(dataFile.dataFileOpen, 0);
  EXPECT_GE(qmtest::ReadFile(dir_.File("12211035.PRN")).size(), 100u);
}

TEST_F(Screens, TheChartDrawsTheSlotsOnTheirZonesWithTheScalingChannelsLabels) {
  // Slot 2 holds channel 9, which the recorder skips, and slot 3 channel
  // 45, which a run of 10 channels does not acquire: both hidden on this
  // screen, kept in the configuration.  Slots 4 to 7 are empty; the labels
  // are those of the scaling channel 1.
  StartRecorder({"--channels", "10", "--baud", "0", "--hold-values"});
  commConfig.graphedChannels = {1, 9, 45, 0, 0, 0, 0, 4};
  commConfig.scalingChannel = 1;
  std::string t = Acquire("clock 10:00:00\nwait 2.5\nevent 120\nwait 2.5\nevent 11\nevent 122\n");
  EXPECT_TRUE(Shown(t, "chart 8.0 range x 0..199 y 0..150"));
  EXPECT_TRUE(Shown(t, "set 8.1 = \"01\""));
  EXPECT_TRUE(Shown(t, "set 8.2 = \"--\""));
  EXPECT_TRUE(Shown(t, "set 8.3 = \"--\""));
  EXPECT_TRUE(Shown(t, "set 8.26 = \"01\""));
  EXPECT_EQ(commConfig.graphedChannels[1], 9);
  EXPECT_EQ(commConfig.graphedChannels[2], 45);
  // The newest point: channel 1 and channel 4 laid onto their zones.
  GraphSlots slots{1, 0, 0, 0, 0, 0, 0, 4};
  double factor[8], offset[8], base[8];
  ComputeTraceScales(slots, factor, offset, base);
  auto height = [&](int s, int channel) { return (readingHistory[0][channel - 1] - offset[s]) * factor[s] + base[s]; };
  const std::string plot = Last(t, "chart 8.0 plot ");
  EXPECT_NEAR(std::stod(plot.substr(15)), height(0, 1), 1e-9) << plot;
  EXPECT_NE(plot.find(" nan nan nan nan nan nan "), std::string::npos) << plot;
  EXPECT_NEAR(std::stod(plot.substr(plot.rfind(' ') + 1)), height(7, 4), 1e-9) << plot;
  // The redraw at open plots 200 points (those without a reading of the
  // run as gaps), each new reading one more.
  EXPECT_EQ(Count(t, "chart 8.0 plot "), 201u);
  // The scaling channel's labels, right-aligned in their nine characters.
  ComputeScaleLabels(1);
  for (int k : {0, 10}) {
    const std::string label = scaleLabels[k];
    ASSERT_FALSE(label.empty());
    EXPECT_TRUE(Shown(t, "set 8." + std::to_string(15 + k) + " = \"" + std::string(9 - label.size(), ' ') + label + "\""))
        << label;
  }
  char newest[16], oldest[16];
  ChartTimeTexts(newest, oldest);
  EXPECT_TRUE(Shown(t, "set 8.14 = \"" + std::string(newest) + "\""));
  EXPECT_TRUE(Shown(t, "set 8.13 = \"" + std::string(oldest) + "\""));
  auto seconds = [](const char* t) { return std::stoi(t) * 3600 + std::stoi(t + 3) * 60 + std::stoi(t + 6); };
  EXPECT_EQ(seconds(newest) - seconds(oldest), 400);
}

TEST_F(Screens, TheGraphSetUpRefusesWhatCannotBeGraphed) {
  StartRecorder({"--channels", "10", "--baud", "0"});
  std::string t = Acquire(
      "clock 10:00:00\nwait 2.5\nevent 120\n"
      "event 9\n"
      "set 0 61\nevent 0\nevent 1\n"   // the two-line message, answered
      "set 1 9\nevent 1\nevent 1\n"    // channel 9 is skipped
      "set 9 12\nevent 9\nevent 1\n"   // 12 is in no slot
      "set 2 12\nevent 2\n"
      "set 9 12\nevent 9\n"
      "set 7 0\nevent 7\n"
      "event 10\n"
      "event 12\n");
  EXPECT_TRUE(Shown(t, "set 18.0 = \"Channel number must be between 1-60\""));
  EXPECT_TRUE(Shown(t, "set 18.2 = \"or 0 for no channel\""));
  EXPECT_TRUE(Shown(t, "set 19.0 = \"Skipped channels cannot be graphed\""));
  EXPECT_TRUE(Shown(t, "set 19.0 = \"You can only scale for graphed channels\""));
  // Filled when the popup opens, and again after each refusal.
  EXPECT_EQ(Count(t, "set 7.0 = 1\n"), 2u);
  EXPECT_EQ(Count(t, "set 7.1 = 2\n"), 2u);
  EXPECT_EQ(commConfig.graphedChannels, (std::array<int16_t, 8>{1, 2, 12, 4, 5, 6, 7, 0}));
  EXPECT_EQ(commConfig.scalingChannel, 12);
}

TEST(AcquisitionSetUp, SamplesAndRateAreCheckedAsTypedAndOnLeaving) {
  struct Case {
    const char* script;
    int16_t samples;
    double rate;
    const char* refused;  // the message, or nullptr
  };
  const Case cases[] = {
      {"set 1 59\nevent 1\nevent 1\nevent 3\n", 200, 2, "Number of samples must be between 60 - 8000"},
      {"set 1 8001\nevent 1\nevent 1\nevent 3\n", 200, 2, "Number of samples must be between 60 - 8000"},
      {"set 1 60\nevent 1\nevent 3\n", 60, 2, nullptr},
      {"set 1 8000\nevent 3\n", 8000, 2, nullptr},
      {"set 2 2.7\nevent 2\nevent 3\n", 200, 2.7, nullptr},  // 2 on entry, 2.7 as typed on leaving
      {"set 2 2.7\nevent 2\nset 2 3\nevent 3\n", 200, 3, nullptr},
      {"set 2 1.9\nevent 3\nevent 1\nexpect focus 22.2\nset 2 2\nevent 3\n", 200, 2,
       "Sampling rate must be between 2 - 36000 Seconds"},
      {"set 2 36000.5\nevent 3\nevent 1\nset 2 36000\nevent 3\n", 200, 36000,
       "Sampling rate must be between 2 - 36000 Seconds"},
      {"set 2 1.5\nevent 2\nevent 1\nevent 3\n", 200, 2, "Sampling rate must be between 2 - 36000 Seconds"},
      {"set 1 70\nevent 1\nkey esc\n", 70, 2, nullptr},  // Esc is Accept
      {"set 1 59\nevent 1\nkey esc\nkey esc\n", 200, 2, "Number of samples must be between 60 - 8000"},
  };
  for (const Case& c : cases) {
    commConfig = CommConfigDefaults();
    dataFile.dataFileOpen = 0;
    auto outcome = toolkit::RunScript(c.script, [&] {
      AcquisitionSetup();
      return 0;
    });
    EXPECT_EQ(outcome.error, "") << c.script << outcome.transcript;
    EXPECT_EQ(commConfig.samplesPerFile, c.samples) << c.script;
    EXPECT_EQ(commConfig.sampleRate, c.rate) << c.script;
    EXPECT_EQ(Shown(outcome.transcript, "set 19.0 = \"" + std::string(c.refused ? c.refused : "") + "\""),
              c.refused != nullptr)
        << c.script << outcome.transcript;
  }
}

TEST(AcquisitionSetUp, TheRateEnteredKeepsWholeSecondsAndStartOpensAFile) {
  qmtest::WorkDir dir("qm-acquire-setup");
  commConfig = CommConfigDefaults();
  dataFile.dataFileOpen = 0;
  dataFile.dataDirectory[0] = '\0';
  double onEntry = 0;
  auto outcome = toolkit::RunScript("clock 12-21-1993 10:35:00\nset 2 2.7\nevent 2\nevent 0\nchoose 12211035.PRN\n", [&] {
    AcquisitionSetup();
    onEntry = commConfig.sampleRate;
    return 0;
  });
  EXPECT_EQ(outcome.error, "") << outcome.transcript;
  EXPECT_EQ(onEntry, 2.7);  // start takes the rate as typed
  EXPECT_EQ(dataFile.dataFileOpen, 1);
  acquire::CloseDataFile();
  EXPECT_EQ(qmtest::ReadFile(dir.File("12211035.PRN")).rfind("\"Date\",\"Time\",", 0), 0u);
}

TEST_F(Screens, TheChannelDisplayRefusesChannelsBeforeSendingAndSaysWhatFailed) {
  StartRecorder({"--channels", "10", "--baud", "0"});
  // A reply left pending by a run that is over does not hold the commands.
  acquisition.acquisitionActive = 0;
  acquisition.acquisitionState = 1;
  std::string t = Run(
      "event 0\n"
      "event 1\nset 1 61\nevent 1\nevent 1\n"   // refused before sending
      "event 1\nset 1 0\nevent 1\nevent 1\n"
      "event 4\nset 1 25\nevent 1\nevent 1\n"   // refused by a 10-channel recorder
      "event 4\nset 1 \" 7 \"\nevent 1\n"
      "event 10\n"
      "event 1\nevent 5\nevent 22\n"
      "event 2\n",
      [] {
        if (RecorderConnect() != 0) return 1;
        ChannelDisplayMenu();
        LinkClose();
        return 0;
      });
  acquisition.acquisitionState = 0;
  EXPECT_EQ(Count(t, "set 19.0 = \"Invallid channel number selected\""), 3u);
  std::vector<std::string> commands;
  for (const std::string& line : recorder_->Log()) {
    if (line != "STATUS") commands.push_back(line);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{";LD1,25", ";LD1,07", ";MP1"}));
}

// The popups that send on their way out (the channel entry of UD1 and LD1,
// the numbers of LD5 and LD6) can be left without sending: Esc or Ctrl-C
// presses their Cancel.  An empty entry still means the channel entered
// last.
TEST_F(Screens, EveryDisplayPopupCanBeLeftWithoutSending) {
  StartRecorder({"--channels", "10", "--baud", "0"});
  std::string t = Run(
      "event 0\n"
      "event 1\nkey esc\n"                 // UD1 left
      "event 4\nset 1 7\nevent 1\n"         // LD1,07
      "event 8\nkey esc\n"                 // LD5 left
      "event 9\nset 1 3\nkey ctrl-c\n"      // LD6 left, the number typed not taken
      "event 1\nset 1 \"\"\nevent 1\n"      // UD1 with the channel entered last
      "event 10\n"
      "event 2\n",
      [] {
        if (RecorderConnect() != 0) return 1;
        ChannelDisplayMenu();
        LinkClose();
        return 0;
      });
  std::vector<std::string> commands;
  for (const std::string& line : recorder_->Log()) {
    if (line != "STATUS") commands.push_back(line);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{";LD1,07", ";UD1,07"}));
  EXPECT_EQ(displayChannel, 7);
  for (const char* left : {"> key esc -> event 16.2", "> key esc -> event 13.2", "> key ctrl-c -> event 12.2"})
    EXPECT_TRUE(Shown(t, left)) << left << "\n" << t;
  EXPECT_EQ(t.find("set 19.0"), std::string::npos) << t;  // no message
}

TEST_F(Screens, EachPlainDisplayButtonSendsItsOwnCommand) {
  StartRecorder({"--channels", "10", "--baud", "0"});
  Run("event 0\nevent 0\nevent 2\nevent 3\nevent 5\nevent 6\nevent 7\nevent 10\nevent 2\n", [] {
    if (RecorderConnect() != 0) return 1;
    ChannelDisplayMenu();
    LinkClose();
    return 0;
  });
  std::vector<std::string> commands;
  for (const std::string& line : recorder_->Log()) {
    if (line != "STATUS") commands.push_back(line);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{";UD0", ";UD2", ";LD0", ";LD2", ";LD3", ";LD4"}));
}

TEST_F(Screens, ACommandThatFailsOnTheLinkSaysSo) {
  StartRecorder({"--channels", "10", "--baud", "0", "--unplug-after", "1", "--unplug-for", "60"});
  std::string t = Run("event 1\nevent 0\nevent 1\nevent 22\nevent 2\n", [] {
    if (RecorderConnect() != 0) return 1;  // its status reply is the one line
    ChannelDisplayMenu();
    LinkClose();
    return 0;
  });
  EXPECT_TRUE(Shown(t, "set 19.0 = \"Error in communicating with recorder\"")) << t;
}

}  // namespace
