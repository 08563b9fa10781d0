// The trigger panels (memory write and card read), the card settings panel
// and the memory menu, against the recorder emulator: what reaches the
// recorder, what is refused before anything is sent, and what is shown.
#include <gtest/gtest.h>

#include <string>

#include "memory/card_read_panel.h"
#include "memory/card_settings.h"
#include "memory/memory_menu.h"
#include "memory/trigger_rules.h"
#include "memory_fixture.h"
#include "link/transport_emulator.h"
#include "settings/model.h"

namespace qmtest {
namespace {

// Each test plays an operator's script against a panel or the memory menu, then checks the
// commands the emulated recorder logged and the lines the transcript shows. A script names a
// control by number alone, and the transcript adds the panel: 6 is memory write, 5 card read, 2
// the menu. The log grows until the recorder is started again, so a test that compares the whole
// log per case restarts it between cases. The relay options and the settings model are globals
// that decide what a panel offers or refuses. This prefix turns the WRDIRECT and RDDIRECT commands
// into WRTRIGGER and RDTRIGGER.
const std::string TRIGGER_MODE = "set 0 TRIGGER\nevent 0\n";
// The memory write panel's wording. Card settings report a failed transfer in other words, so that
// test spells out its own message.
const char* COMMUNICATION_FAILED = "message \"Error in communication with recorder\"";

class TriggerPanelsTest : public MemoryTest {
 protected:
  // Options are 0 for none fitted, or 1 or 2 for the size: internal 1 allows relays up to 2 and
  // internal 2 up to 12, external 1 up to 30 and external 2 up to 60. The values stay for later
  // runs in the same test, and only SetUp puts the defaults back.
  void Relays(int16_t internal, int16_t external) {
    commConfig.internalRelayOption = internal;
    commConfig.externalRelayOption = external;
  }
};

// ---------------------------------------------------------------- memory write

TEST_F(TriggerPanelsTest, TheWritePanelOpensOnAFittedRelayKind) {
  StartRecorder();
  struct Case {
    int16_t internal;
    const char* shownAtOpen;  // "" when the resource file's kind (I) is fitted
    const char* stop;
  } cases[] = {
      {0, "set 6.6 = #2 \"S\"", "WRSTOP,,INTVL,0.5K,0,ON,S01,OFF,OFF"},
      {1, "", "WRSTOP,,INTVL,0.5K,0,ON,I01,OFF,OFF"},
  };
  for (const Case& c : cases) {
    Relays(c.internal, 0);
    auto run = Run("event 11\nevent 12\n", MemoryWritePanel);
    const Lines kind = Shown(run.transcript, "set 6.6");
    EXPECT_EQ(kind, *c.shownAtOpen ? Lines{c.shownAtOpen} : Lines{}) << run.transcript;
    // Stop with the first values: they name a relay the recorder has.
    EXPECT_EQ(Commands(), (Lines{c.stop, ";LD0"}));
    EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
    // A fresh recorder has an empty log, so the next case's Commands() holds that case's run
    // alone.
    StartRecorder();
  }
}

TEST_F(TriggerPanelsTest, SendTakesThePanelAndStopRepeatsWhatSendTook) {
  StartRecorder();
  Relays(0, 1);
  // Relays(0, 1) comes first so that kind E is fitted when event 6 fires. The name goes out in
  // capitals, 5 in control 4 goes out as 50, and relay 7 is padded to E07.
  Run(TRIGGER_MODE +
          "set 1 run_1\nset 2 5min\nset 3 4K\nset 4 5\nset 6 E\nevent 6\nset 7 7\nset 8 on\nevent 8\nevent 10\n"
          // Changed on the panel but not sent: Stop keeps to what Send took.
          "set 7 9\nset 2 1min\nevent 11\nevent 12\n",
      MemoryWritePanel);
  // Stop would read 1min and E09 if it took the panel's present values.
  EXPECT_EQ(Commands(), (Lines{"WRTRIGGER,RUN_1,5min,4K,50,ON,E07,ON,OFF", ";LD0",
                                     "WRSTOP,RUN_1,5min,4K,50,ON,E07,ON,OFF", ";LD0"}));
}

TEST_F(TriggerPanelsTest, TheLastTriggerCannotBeSwitchedOff) {
  StartRecorder();
  // At least one of controls 5 and 8 must stay on. Of the three attempts to switch one off, only
  // the middle one passes, because the other trigger is on by then.
  auto run = Run(TRIGGER_MODE +
                     "set 5 off\nevent 5\n"                 // the only trigger on: undone at once
                     "set 8 on\nevent 8\nset 5 off\nevent 5\n"  // the second is on: the relay may go
                     "set 8 off\nevent 8\n"                 // and now the second may not
                     "event 10\nevent 12\n",
                 MemoryWritePanel);
  EXPECT_EQ(Shown(run.transcript, "message"),
            (Lines{"message \"All Triggers cannot be off\"", "message \"All Triggers cannot be off\""}));
  EXPECT_NE(run.transcript.find("> event 6.5\nmessage \"All Triggers cannot be off\"\nfocus 6.5\nset 6.5 = 1\n"),
            std::string::npos)
      << run.transcript;
  // The accepted switch-off dims the relay's kind and number, which mean nothing while the relay
  // trigger is off.
  EXPECT_NE(run.transcript.find("> event 6.5\ndim 6.6\ndim 6.7\n"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("> event 6.8\nmessage \"All Triggers cannot be off\"\nfocus 6.8\nset 6.8 = 1\n"),
            std::string::npos)
      << run.transcript;
  // With the relay trigger off, its field is three blanks, as wide as a relay such as S01.
  EXPECT_EQ(Commands(), (Lines{"WRTRIGGER,,INTVL,0.5K,0,OFF,   ,ON,OFF", ";LD0"}));
}

TEST_F(TriggerPanelsTest, RelayNumbersBeyondTheConfigurationAreRefusedBeforeSending) {
  StartRecorder();
  struct Case {
    int16_t internal, external;
    const char* kind;
    int number;
    // The rows sit on both sides of a limit: with internal option 2, I12 is sent and I13 is
    // refused. S has no option of its own and ends at 10.
    const char* sent;  // nullptr: "Illegal relay number", nothing sent
  } cases[] = {
      {1, 0, "I", 3, nullptr},
      {2, 0, "I", 12, "WRTRIGGER,,INTVL,0.5K,0,ON,I12,OFF,OFF"},
      {2, 0, "I", 13, nullptr},
      {0, 1, "E", 31, nullptr},
      {0, 2, "E", 60, "WRTRIGGER,,INTVL,0.5K,0,ON,E60,OFF,OFF"},
      {0, 2, "E", 61, nullptr},
      {0, 0, "S", 11, nullptr},
  };
  for (const Case& c : cases) {
    Relays(c.internal, c.external);
    auto run = Run(TRIGGER_MODE + "set 6 " + c.kind + "\nset 7 " + std::to_string(c.number) + "\nevent 10\nevent 12\n",
                   MemoryWritePanel);
    const std::string what = std::string(c.kind) + std::to_string(c.number);
    if (c.sent) {
      EXPECT_TRUE(Shown(run.transcript, "message").empty()) << what << run.transcript;
      EXPECT_EQ(Commands(), (Lines{c.sent, ";LD0"})) << what;
    } else {
      EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Illegal relay number\""}) << what;
      // The last line for control 6.7 is the one that counts: the refused number gives way to 1,
      // the value the panel opened with.
      EXPECT_EQ(Shown(run.transcript, "set 6.7").back(), "set 6.7 = 1") << what << ": the number taken before";
      EXPECT_TRUE(Commands().empty()) << what;
    }
    StartRecorder();
  }
  // Without internal relays the panel checks nothing: the command refuses
  // I13 itself, and the display command follows all the same.
  Relays(0, 0);
  auto run = Run(TRIGGER_MODE + "set 6 I\nset 7 13\nevent 10\nevent 12\n", MemoryWritePanel);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{COMMUNICATION_FAILED});
  EXPECT_EQ(Commands(), Lines{";LD0"});
}

TEST_F(TriggerPanelsTest, CardNamesTheDirectoryCannotListAreRefusedBeforeSending) {
  StartRecorder();
  // TOOLONG_9 has nine characters where eight are the limit, and a comma would also split the
  // command's fields.
  for (const char* name : {"A,B", "TOOLONG_9", "a.b", "A/B"}) {
    auto run = Run(std::string("set 1 \"") + name + "\"\nevent 10\nevent 12\n", MemoryWritePanel);
    EXPECT_EQ(Shown(run.transcript, "message"),
              Lines{std::string("message \"") + memory::CARD_NAME_REFUSED + "\""})
        << name;
    EXPECT_NE(run.transcript.find("focus 6.1\nset 6.1 = \"\"\n"), std::string::npos) << run.transcript;
  }
  // The recorder was not restarted between the four names, so one look at the log covers them all.
  EXPECT_TRUE(Commands().empty());
  // No name at all is taken: the recorder chooses one.
  auto run = Run("event 10\nevent 12\n", MemoryWritePanel);
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_EQ(Commands(), (Lines{"WRDIRECT,,INTVL,0.5K,0,ON,S01,OFF,OFF", ";LD0"}));
}

TEST_F(TriggerPanelsTest, ARefusedWriteIsToldAndTheDisplayCommandStillFollows) {
  StartRecorder({"--reject", "WR"});
  auto run = Run("event 10\nevent 12\n", MemoryWritePanel);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{COMMUNICATION_FAILED});
  // The emulator logs a command even when it rejects it, so the write shows here. A command
  // refused on this side, like I13 above, never reaches the log.
  EXPECT_EQ(Commands(), (Lines{"WRDIRECT,,INTVL,0.5K,0,ON,S01,OFF,OFF", ";LD0"}));
}

// ---------------------------------------------------------------- card read

TEST_F(TriggerPanelsTest, CardReadSendsTheSelectedFileAndStopKeepsTheValues) {
  StartRecorder();
  // The list counts from 0, so pick 1 is the second file, RUN02. Opening the panel reads the
  // card's directory, which accounts for ;TS3 and ;MF0 ahead of the read.
  auto run = Run("pick 1\nset 2 7\nevent 2\nevent 7\nevent 8\nevent 9\n", CardReadPanel);
  EXPECT_EQ(Commands(),
            (Lines{";TS3", ";MF0", "RDDIRECT,RUN02,7,OFF,   ,ON", ";LD0", "RDSTOP,RUN02,7,OFF,   ,ON", ";LD0"}));
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_NE(run.transcript.find("hide 5\nclose 5\n"), std::string::npos);
}

TEST_F(TriggerPanelsTest, CardReadSetsTheFirstSampleBackForAnotherFileAndRefusesSamplesBeyondIt) {
  StartRecorder();
  auto run = Run("set 2 50\nevent 2\npick 1\nset 2 0\nevent 2\nset 2 21\nevent 2\nevent 7\nevent 9\n", CardReadPanel);
  // The three resets come from picking another file, from sample 0 and from sample 21, one past
  // RUN02's last. Sample 50 passes without a message because DATA01 is still selected.
  EXPECT_EQ(Shown(run.transcript, "set 5.2"), (Lines{"set 5.2 = 1", "set 5.2 = 1", "set 5.2 = 1"}));
  EXPECT_EQ(Shown(run.transcript, "message"),
            (Lines{"message \"The First Sample must be > 0\"",
                   "message \"The First Sample must be < or = Last Sample (20)\""}));
  // Index 2 skips the two directory commands sent at opening.
  EXPECT_EQ(Commands()[2], "RDDIRECT,RUN02,1,OFF,   ,ON");
}

TEST_F(TriggerPanelsTest, CardReadKeepsATriggerOnAndStepsOverRelaysNotFitted) {
  StartRecorder();
  Relays(0, 1);
  // The number is set after the kind's event because that event puts it back to 1. With external
  // option 1, 31 is refused and 30 is sent.
  auto run = Run(TRIGGER_MODE +
                     "set 6 off\nevent 6\n"                   // the relay is off: the second stays on
                     "set 3 on\nevent 3\nset 6 off\nevent 6\n"  // with the relay on it may go
                     "set 3 off\nevent 3\n"                   // and then the relay may not
                     "set 4 I\nevent 4\n"                     // S -> I: no internal relays, so E
                     "set 5 31\nevent 7\nset 5 30\nevent 7\nevent 9\n",
                 CardReadPanel);
  EXPECT_EQ(Shown(run.transcript, "message"),
            (Lines{"message \"All triggers cannot be off\"", "message \"All triggers cannot be off\"",
                   "message \"Illegal relay number\""}));
  // Trigger mode enables both trigger switches, but the relay's kind and number stay dimmed
  // because the relay trigger starts off.
  EXPECT_NE(run.transcript.find("> event 5.0\nundim 5.3\ndim 5.4\ndim 5.5\nundim 5.6\n"), std::string::npos)
      << run.transcript;
  EXPECT_NE(run.transcript.find("> event 5.4\nset 5.4 = #1 \"E\"\nset 5.5 = 1\n"), std::string::npos)
      << run.transcript;
  EXPECT_EQ(Commands(), (Lines{";TS3", ";MF0", "RDTRIGGER,DATA01,1,ON,E30,OFF", ";LD0"}));
}

TEST_F(TriggerPanelsTest, CardReadOnAnEmptyCardSaysSoAndCloses) {
  StartRecorder({}, "title EMPTY\n");
  // The script is empty because the panel must close by itself, with no operator event.
  auto run = Run("", CardReadPanel);
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"No data present on the IC Card\""});
  EXPECT_NE(run.transcript.find("close 5\n"), std::string::npos) << run.transcript;
}

// ---------------------------------------------------------------- card settings

TEST_F(TriggerPanelsTest, CardSettingsSendTheNameInCapitalsAndTheModelIsNoLongerTheRecorders) {
  StartRecorder();
  MarkSettingsRead();
  auto run = Run("set 0 keep\nset 1 #1\nevent 2\nset 1 #0\nevent 2\nevent 3\n", CardSettingsPanel);
  EXPECT_TRUE(Shown(run.transcript, "message").empty()) << run.transcript;
  EXPECT_EQ(Commands(), (Lines{"LOKEEP", ";LD0", "LIKEEP", ";LD0"}));
  EXPECT_FALSE(SettingsRead());
}

TEST_F(TriggerPanelsTest, ARefusedCardSettingsTransferIsToldAndTheDisplayCommandFollows) {
  StartRecorder();
  MarkSettingsRead();
  auto run = Run("set 0 none\nevent 2\nevent 3\n", CardSettingsPanel);  // LI of a file the card lacks
  EXPECT_EQ(Shown(run.transcript, "message"), Lines{"message \"Error in communcating with recorder.\""});
  EXPECT_EQ(Commands(), (Lines{"LINONE", ";LD0"}));
  EXPECT_FALSE(SettingsRead());
}

TEST_F(TriggerPanelsTest, CardSettingsRefuseANameBeforeAnythingIsSent) {
  StartRecorder();
  MarkSettingsRead();
  auto run = Run("set 0 \"A,B\"\nevent 2\nset 0 \"\"\nevent 2\nevent 3\n", CardSettingsPanel);
  const std::string refused = std::string("message \"") + memory::CARD_NAME_REFUSED + "\"";
  EXPECT_EQ(Shown(run.transcript, "message"), (Lines{refused, refused}));
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(SettingsRead());
}

TEST_F(TriggerPanelsTest, AFailingLineCostsOneWaitPerPressAndTheNextPressTriesAgain) {
  // Two presses of Send, each failing and followed by the display command,
  // and the seconds they cost on the emulated line's clock.  The first
  // press waits the normal 2 s; the card settings command leaves the link
  // at 1 s for what follows.
  struct Case {
    const char* what;
    std::vector<std::string> options;
    double seconds;
  } cases[] = {
      // The status request's write waits its time-out out: the line is gone
      // for the press, and its display command is not sent.  The next press
      // tries again.
      {"a line held back", {"--xoff-after", "1"}, 2.0 + 1.0},
      // The status read waits its time-out out; the display command's own
      // status read then waits 1 s.
      {"a recorder that falls silent", {"--answer-lines", "1"}, (2.0 + 1.0) + (1.0 + 1.0)},
      // The status after LO never comes: the long wait once, and 1 s for
      // every wait after it.
      {"a status after LO that never comes", {"--answer-lines", "2"}, 30.0 + 1.0 + (1.0 + 1.0)},
  };
  const std::string failed = "message \"Error in communcating with recorder.\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartRecorder(c.options);
    double seconds = 0;
    auto run = Run("set 0 set1\nset 1 #1\nevent 2\nevent 2\nevent 3\n", [&seconds] {
      const double start = qmlink::EmulatorSeconds();
      CardSettingsPanel();
      seconds = qmlink::EmulatorSeconds() - start;
    });
    EXPECT_EQ(Shown(run.transcript, "message"), (Lines{failed, failed}));
    EXPECT_NEAR(seconds, c.seconds, 0.2);
  }
}

// ---------------------------------------------------------------- memory menu

TEST_F(TriggerPanelsTest, TheMemoryWriteChoiceNeedsAChannelThatWritesToMemory) {
  StartRecorder();
  struct Case {
    int16_t channelCount, computation;
    int channel;  // memory write on for this channel (0: none)
    // Channel 11 of 10 does not count although its switch is on, while channel 45 counts once
    // computation channels are present.
    bool opens;
  } cases[] = {
      {10, 0, 0, false}, {0, 0, 0, false}, {10, 0, 11, false},
      {10, 0, 10, true}, {10, 1, 45, true}, {30, 0, 1, true},
  };
  for (const Case& c : cases) {
    generalSettings.channelCount = c.channelCount;
    generalSettings.computationPresent = c.computation;
    // The model is cleared once per test, not per case, so the switch set by the case before must
    // go first.
    for (int16_t& on : recorderSettings.channelOptions->memoryWrite) on = 0;
    // For channel 0 this writes 0 to slot 0, which leaves every switch off without a separate
    // branch.
    recorderSettings.channelOptions->memoryWrite[c.channel] = static_cast<int16_t>(c.channel != 0);
    // A refused choice leaves popup 18 waiting, so its script answers there with event 18.1
    // instead of closing the write panel with event 12.
    auto run = Run(c.opens ? "event 3\nevent 12\nevent 4\n" : "event 3\nevent 18.1\nevent 4\n", MemoryMenu);
    const std::string what = "channel " + std::to_string(c.channel) + " of " + std::to_string(c.channelCount);
    if (c.opens) {
      EXPECT_NE(run.transcript.find("hide 2\nopen 6\n"), std::string::npos) << what << run.transcript;
    } else {
      EXPECT_NE(run.transcript.find("popup 18\nset 18.0 = \"You need to turn Memory Write ON\"\n"
                                    "set 18.2 = \"for at least on channel\"\n"),
                std::string::npos)
          << what << run.transcript;
      EXPECT_EQ(run.transcript.find("open 6\n"), std::string::npos) << what;
    }
  }
}

TEST_F(TriggerPanelsTest, TheMenuSendsTheDisplayCommandAfterTheCardSettings) {
  StartRecorder();
  auto run = Run("event 0\nevent 3\nevent 1\nevent 6\nevent 4\n", MemoryMenu);
  EXPECT_NE(run.transcript.find("hide 2\nopen 3\nshow 3\n> event 3.3\nhide 3\nclose 3\nshow 2\n"), std::string::npos)
      << run.transcript;
  EXPECT_NE(run.transcript.find("hide 2\nopen 4\n"), std::string::npos) << run.transcript;
  // No transfer was made on the card settings panel, so this ;LD0 is the menu's own, sent after
  // the panel closes and before the next choice reads the directory.
  EXPECT_EQ(Commands(), (Lines{";LD0", ";TS3", ";MF0"}));
}

}  // namespace
}  // namespace qmtest
