// The communication panel run under the scripted toolkit backend: what it
// shows, what it dims, what it refuses and what it stores in commConfig.
#include "app/comm_panel.h"
#include "app/panels.h"

#include <gtest/gtest.h>

#include <string>

#include "app/config.h"
#include "app/toolkit/resource.h"
#include "app/toolkit/scripted.h"
#include "link/comm_config.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs CommunicationPanel as the scripted program and judges it by two results: the transcript of
// what it did to its controls, and the global commConfig it leaves behind. RunPanel puts a
// starting configuration into commConfig, from which the panel fills its controls, and then plays
// the script. In a script, "set" gives a control a value, "event" reports a control to the panel
// and "expect" waits for a message; event 14 leaves the panel. Since commConfig is shared and not
// put back, each run must begin by assigning it.
struct PanelRun {
  int status = 0;
  std::string transcript;
};

// Runs the panel with commConfig = start and the operator's script; a
// script fault fails the test.
PanelRun RunPanel(const CommConfig& start, const std::string& script) {
  // This must come before the run, because the panel reads its first values from here. Afterwards
  // the same global holds the result, which the tests read directly.
  commConfig = start;
  toolkit::ScriptOutcome outcome = toolkit::RunScript(script, CommunicationPanel);
  EXPECT_EQ(outcome.error, "") << outcome.transcript;
  return {outcome.status, outcome.transcript};
}

// Address 4 is valid and is typed by none of the tests that start here, so finding it afterwards
// shows that a refused entry was not stored.
CommConfig Gpib() {
  CommConfig c = CommConfigDefaults();
  c.interface = INTERFACE_GPIB;
  c.gpibAddress = 4;
  return c;
}

// The line break is part of the search, so "set 1.7 = 5" is not found in "set 1.7 = 50".
bool Shown(const PanelRun& run, const std::string& line) {
  return run.transcript.find(line + "\n") != std::string::npos;
}

TEST(CommunicationPanel, FillsEveryControlByIndexAndDimsByInterface) {
  CommConfig c = CommConfigDefaults();
  c.gpibAddress = 3;
  // Rings count their items from 0, and not every field is an item number: port 3 shows item 2, 7
  // data bits item 0 and 2 stop bits item 1, while baudIndex and parity are used as they stand.
  c.port = 3;
  c.baudIndex = 4;
  c.dataBits = 7;
  c.parity = 1;
  c.stopBits = 2;
  c.sampleRate = 10;
  c.temperatureUnit = 0;
  c.internalRelayOption = 1;
  c.externalRelayOption = 2;
  c.chartFullScale = 500;
  c.partialOption = 1;
  PanelRun run = RunPanel(c, "event 14\n");
  EXPECT_EQ(run.status, 0);
  // Comparing the whole transcript also fixes the order: values first, then dimming, and only then
  // is the panel shown. The address is filled in although RS-232 dims it.
  EXPECT_EQ(run.transcript,
            "open 1\n"
            "set 1.0 = #0 \"RS-232\"\n"
            "set 1.1 = 3\n"
            "set 1.2 = #2 \"COM3\"\n"
            "set 1.3 = #4 \"4800\"\n"
            "set 1.4 = #0 \"7\"\n"
            "set 1.5 = #1 \"Odd\"\n"
            "set 1.6 = #1 \"2\"\n"
            "set 1.7 = 10\n"
            "set 1.8 = #0 \"Celsius\"\n"
            "set 1.10 = #1 \"Relays 1-2\"\n"
            "set 1.11 = #2 \"Relays 1-60\"\n"
            "set 1.12 = #2 \"500\"\n"
            "set 1.13 = 1\n"
            "undim 1.2\n"
            "undim 1.3\n"
            "undim 1.4\n"
            "undim 1.5\n"
            "undim 1.6\n"
            "dim 1.1\n"
            "show 1\n"
            "> event 1.14\n"
            "hide 1\n"
            "close 1\n");
  // Leaving without a change gives back what the panel was filled with.
  CommConfig after = commConfig;
  // The way back undoes each conversion: item 2 becomes port 3 again, item 0 becomes 7 data bits.
  EXPECT_EQ(after.port, 3);
  EXPECT_EQ(after.baudIndex, 4);
  EXPECT_EQ(after.dataBits, 7);
  EXPECT_EQ(after.parity, 1);
  EXPECT_EQ(after.stopBits, 2);
  EXPECT_EQ(after.gpibAddress, 3);
  EXPECT_EQ(after.sampleRate, 10.0);
  EXPECT_EQ(after.temperatureUnit, 0);
  EXPECT_EQ(after.internalRelayOption, 1);
  EXPECT_EQ(after.externalRelayOption, 2);
  EXPECT_EQ(after.chartFullScale, 500);
  EXPECT_EQ(after.partialOption, 1);
}

TEST(CommunicationPanel, StoresWholeSecondsAndRefusesRatesOutsideTheRange) {
  struct Case {
    const char* typed;
    const char* event;  // the event that checks it: 7 as entered, or 14 directly
    bool refused;
    // The rate in commConfig once the panel has closed; a refused row expects the starting 5.
    double stored;
  };
  // The limits apply to the number as typed, before it is cut to whole seconds: 36000.5 is refused
  // although 36000 would pass. The cut does not round, so 2.9 is stored as 2.
  const Case cases[] = {
      {"36000", "7", false, 36000}, {"36000", "14", false, 36000}, {"2.9", "7", false, 2},
      {"2.9", "14", false, 2},      {"2", "14", false, 2},         {"1.5", "7", true, 5},
      {"1.5", "14", true, 5},       {"36000.5", "7", true, 5},     {"36001", "14", true, 5},
      {"-3", "7", true, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.typed) + " on event " + k.event);
    CommConfig start = CommConfigDefaults();
    start.sampleRate = 5;
    std::string script = std::string("set 7 ") + k.typed + "\nevent " + k.event + "\n";
    // A refusal keeps the panel open, showing the stored rate again; the
    // second event 14 then leaves.
    if (k.refused) script += "expect Sample rate must be between 2 and 36000\n";
    // Only an accepted rate on event 14 has closed the panel already. After event 7 or a refusal
    // it is still open, and without this line the script would end too early.
    if (k.refused || std::string(k.event) == "7") script += "event 14\n";
    PanelRun run = RunPanel(start, script);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(commConfig.sampleRate, k.stored);
    // Compared with the flag, not just with true, so an accepted rate must also bring no message.
    EXPECT_EQ(Shown(run, "message \"Sample rate must be between 2 and 36000\""), k.refused);
    if (k.refused) {
      EXPECT_TRUE(Shown(run, "focus 1.7"));
      EXPECT_TRUE(Shown(run, "set 1.7 = 5")) << "the control shows the stored rate again";
    }
  }
}

TEST(CommunicationPanel, RefusesGpibAddressesOutsideZeroToFifteen) {
  struct Case {
    const char* typed;
    const char* event;
    bool refused;
    int16_t stored;
  };
  // 0 and 15 are the ends of the range, -1 and 16 the first values beyond them. The refused ones
  // are tried on both events, since leaving repeats the check.
  const Case cases[] = {
      {"16", "1", true, 4},  {"16", "14", true, 4},  {"-1", "1", true, 4},  {"-1", "14", true, 4},
      {"0", "1", false, 0},  {"15", "14", false, 15},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.typed) + " on event " + k.event);
    std::string script = std::string("set 1 ") + k.typed + "\nevent " + k.event + "\n";
    if (k.refused) script += "expect Address must be between 0 and 15\n";
    if (k.refused || std::string(k.event) == "1") script += "event 14\n";
    // The run starts with GPIB because the address control is dimmed under RS-232.
    PanelRun run = RunPanel(Gpib(), script);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(commConfig.gpibAddress, k.stored);
    EXPECT_EQ(Shown(run, "message \"Address must be between 0 and 15\""), k.refused);
    if (k.refused) {
      EXPECT_TRUE(Shown(run, "focus 1.1"));
      EXPECT_TRUE(Shown(run, "set 1.1 = 4"));
    }
  }
}

TEST(CommunicationPanel, RefusedAddressOnLeavingKeepsThePanelAndChecksTheRateAfterIt) {
  // Both values bad: only the address is reported on the first try; the
  // rate is reported on the second, and neither reaches commConfig.
  PanelRun run = RunPanel(Gpib(),
                          "set 1 16\n"
                          "set 7 1\n"
                          "event 14\n"
                          "expect Address must be between 0 and 15\n"
                          "event 14\n"
                          "expect Sample rate must be between 2 and 36000\n"
                          "set 7 12.7\n"
                          "event 14\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(commConfig.gpibAddress, 4);
  EXPECT_EQ(commConfig.sampleRate, 12.0);
  size_t address = run.transcript.find("Address must");
  size_t rate = run.transcript.find("Sample rate must");
  ASSERT_NE(address, std::string::npos);
  ASSERT_NE(rate, std::string::npos);
  EXPECT_LT(address, rate);
  // Searching on from just behind the first rate message shows that it came once, so 12.7 was
  // accepted.
  EXPECT_EQ(run.transcript.find("Sample rate must", rate + 1), std::string::npos);
}

TEST(CommunicationPanel, SerialValuesAreStoredWhileDimmedByGpib) {
  // The serial values are set while RS-232 is still chosen, and the address only after event 0 has
  // undimmed it. Leaving must store both groups, whichever is dimmed.
  PanelRun run = RunPanel(CommConfigDefaults(),
                          "set 2 COM4\n"
                          "set 3 1200\n"
                          "set 4 7\n"
                          "set 5 Even\n"
                          "set 6 2\n"
                          "set 0 GPIB\n"
                          "event 0\n"
                          "set 1 9\n"
                          "set 8 Celsius\n"
                          "set 10 \"Relays 1-12\"\n"
                          "set 11 \"Relays 1-30\"\n"
                          "set 12 1750\n"
                          "set 13 on\n"
                          "event 14\n");
  EXPECT_EQ(run.status, 0);
  // After event 0 the serial rings are dimmed and the address is not.
  size_t event0 = run.transcript.find("> event 1.0\n");
  ASSERT_NE(event0, std::string::npos);
  // Filling the panel writes dim and undim lines too, so only the part from event 0 on may count.
  std::string after = run.transcript.substr(event0);
  for (const char* line : {"dim 1.2\n", "dim 1.3\n", "dim 1.4\n", "dim 1.5\n", "dim 1.6\n", "undim 1.1\n"}) {
    EXPECT_NE(after.find(line), std::string::npos) << line;
  }
  const CommConfig& c = commConfig;
  EXPECT_EQ(c.interface, INTERFACE_GPIB);
  EXPECT_EQ(c.port, 4);
  // The ring's item number is stored here, not the rate: 1200 baud is item 2.
  EXPECT_EQ(c.baudIndex, 2);
  EXPECT_EQ(c.dataBits, 7);
  EXPECT_EQ(c.parity, 2);
  EXPECT_EQ(c.stopBits, 2);
  EXPECT_EQ(c.gpibAddress, 9);
  EXPECT_EQ(c.temperatureUnit, 0);
  EXPECT_EQ(c.internalRelayOption, 2);
  EXPECT_EQ(c.externalRelayOption, 1);
  EXPECT_EQ(c.chartFullScale, 1750);
  EXPECT_EQ(c.partialOption, 1);
}

TEST(CommunicationPanel, SwitchingBackToRs232UndimsTheSerialControls) {
  // COM1 is chosen after event 0, once the port ring can be used again.
  PanelRun run = RunPanel(Gpib(), "set 0 RS-232\nevent 0\nset 2 COM1\nevent 14\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(commConfig.interface, INTERFACE_RS232);
  EXPECT_EQ(commConfig.port, 1);
  std::string after = run.transcript.substr(run.transcript.find("> event 1.0\n"));
  EXPECT_NE(after.find("undim 1.2\n"), std::string::npos);
  EXPECT_NE(after.find("dim 1.1\n"), std::string::npos);
}

TEST(CommunicationPanel, ChartScaleRingIndexIsTheFullScaleDividedBy250) {
  // The resource file's items follow the rule the panel relies on.
  toolkit::ResourceError error;
  const auto resource = toolkit::LoadResourceFile("VUVOR.UIR", error);
  ASSERT_TRUE(resource) << error.message;
  const toolkit::PanelTemplate* panel = resource->FindPanel(commpanel::PANEL);
  ASSERT_NE(panel, nullptr);
  // Points into the loaded resource, so it is valid only as long as resource is.
  const toolkit::Control* ring = nullptr;
  for (const auto& control : panel->controls) {
    if (control.number == commpanel::CHART_SCALE) ring = &control;
  }
  ASSERT_NE(ring, nullptr);
  ASSERT_EQ(ring->items.size(), static_cast<size_t>(CHART_SCALE_ITEMS));
  // The first item is the exception: 150 is no multiple of 250, yet 150 / 250 is still 0, its own
  // index.
  EXPECT_EQ(ring->items[0].value, 150);
  for (size_t i = 0; i < ring->items.size(); ++i) {
    EXPECT_EQ(ring->items[i].value / CHART_SCALE_STEP, static_cast<int>(i)) << "item " << i;
    if (i > 0) {
      EXPECT_EQ(ring->items[i].value, CHART_SCALE_STEP * static_cast<int>(i));
    }
  }

  // A full scale between two items shows the item of its quotient and
  // leaves with that item's value.
  struct Case {
    int16_t fullScale;
    const char* shown;
    int16_t stored;
  };
  // Whole-number division picks the item: 2249 / 250 is 8, which shows 2000, and 300 / 250 is 1,
  // which shows 250. Leaving then stores the item's value, so 2249 becomes 2000 though the
  // operator changed nothing.
  const Case cases[] = {{150, "#0 \"150\"", 150}, {0, "#0 \"150\"", 150}, {300, "#1 \"250\"", 250},
                        {2000, "#8 \"2000\"", 2000}, {2249, "#8 \"2000\"", 2000}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fullScale);
    CommConfig start = CommConfigDefaults();
    start.chartFullScale = k.fullScale;
    PanelRun run = RunPanel(start, "event 14\n");
    EXPECT_TRUE(Shown(run, std::string("set 1.12 = ") + k.shown)) << run.transcript;
    EXPECT_EQ(commConfig.chartFullScale, k.stored);
  }
}

TEST(CommunicationPanel, UnreadablePanelIsReportedAndChangesNothing) {
  qmtest::WorkDir dir;
  ASSERT_TRUE(dir.Ok());
  // The current directory's resource file comes first; this one is broken.
  qmtest::WriteFile(dir.File("VUVOR.UIR"), "panel 1 \"Communication\" size 90x30\n");
  // GPIB and address 4 differ from the defaults, so a panel that reset the configuration would be
  // noticed.
  CommConfig start = Gpib();
  commConfig = start;
  // An empty script is enough, since the panel fails before it asks for an event. The error stays
  // empty and the panel's own -1 comes back as the status.
  toolkit::ScriptOutcome outcome = toolkit::RunScript("", CommunicationPanel);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.status, -1);
  EXPECT_NE(outcome.transcript.find("message \"Error in reading VUVOR.UIR\"\n"), std::string::npos)
      << outcome.transcript;
  EXPECT_EQ(commConfig.interface, start.interface);
  EXPECT_EQ(commConfig.gpibAddress, start.gpibAddress);
}

}  // namespace
