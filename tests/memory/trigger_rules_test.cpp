// The rules the trigger and card panels share, and recorder text made safe
// for the terminal, a file name and a quoted field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/comm_config.h"
#include "memory/recorder_text.h"
#include "memory/trigger_rules.h"

namespace {

using memory::RELAY_EXTERNAL;
using memory::RELAY_INTERNAL;
using memory::RELAY_S;

struct Options {
  int16_t internal, external;
};

void Fit(Options o) {
  commConfig = CommConfigDefaults();
  commConfig.internalRelayOption = o.internal;
  commConfig.externalRelayOption = o.external;
}

TEST(NextRelayKind, StepsOverKindsTheConfigurationLacks) {
  struct Case {
    Options fitted;
    int16_t selected, previous, expected;
  } cases[] = {
      // Forward moves go on to the next fitted kind.
      {{0, 0}, RELAY_INTERNAL, RELAY_S, RELAY_S},           // S -> I, nothing fitted: stays S
      {{0, 1}, RELAY_INTERNAL, RELAY_S, RELAY_EXTERNAL},    // S -> I without internal relays: E
      {{1, 0}, RELAY_INTERNAL, RELAY_S, RELAY_INTERNAL},
      {{1, 0}, RELAY_EXTERNAL, RELAY_INTERNAL, RELAY_S},    // I -> E without external relays: S
      {{2, 2}, RELAY_EXTERNAL, RELAY_INTERNAL, RELAY_EXTERNAL},
      {{2, 2}, RELAY_S, RELAY_EXTERNAL, RELAY_S},
      // Backward moves and no move fall back.
      {{0, 1}, RELAY_INTERNAL, RELAY_EXTERNAL, RELAY_S},    // E -> I without internal relays: S
      {{1, 0}, RELAY_EXTERNAL, RELAY_S, RELAY_INTERNAL},    // S -> E without external relays: I
      {{0, 0}, RELAY_EXTERNAL, RELAY_S, RELAY_S},
      {{0, 2}, RELAY_EXTERNAL, RELAY_EXTERNAL, RELAY_EXTERNAL},
      {{0, 0}, RELAY_INTERNAL, RELAY_INTERNAL, RELAY_S},    // the memory-write panel's first kind
      {{2, 0}, RELAY_INTERNAL, RELAY_INTERNAL, RELAY_INTERNAL},
      {{0, 0}, RELAY_S, RELAY_INTERNAL, RELAY_S},
      // Values outside the ring come back as they are.
      {{2, 2}, 3, RELAY_S, 3},
      {{2, 2}, -1, RELAY_INTERNAL, -1},
  };
  for (const Case& c : cases) {
    Fit(c.fitted);
    EXPECT_EQ(NextRelayKind(c.selected, c.previous), c.expected)
        << "options " << c.fitted.internal << "/" << c.fitted.external << ", " << c.previous << " -> " << c.selected;
  }
}

TEST(RelayNumberTooHigh, FollowsTheConfiguredOptions) {
  struct Case {
    Options fitted;
    int16_t kind, number;
    bool tooHigh;
  } cases[] = {
      {{1, 0}, RELAY_INTERNAL, 2, false},  {{1, 0}, RELAY_INTERNAL, 3, true},
      {{2, 0}, RELAY_INTERNAL, 12, false}, {{2, 0}, RELAY_INTERNAL, 13, true},
      {{0, 0}, RELAY_INTERNAL, 13, false},  // no option: the command itself refuses
      {{0, 1}, RELAY_EXTERNAL, 30, false}, {{0, 1}, RELAY_EXTERNAL, 31, true},
      {{0, 2}, RELAY_EXTERNAL, 60, false}, {{0, 2}, RELAY_EXTERNAL, 61, true},
      {{0, 0}, RELAY_S, 10, false},        {{0, 0}, RELAY_S, 11, true},
  };
  for (const Case& c : cases) {
    Fit(c.fitted);
    EXPECT_EQ(memory::RelayNumberTooHigh(c.kind, c.number), c.tooHigh)
        << "kind " << c.kind << " number " << c.number << " options " << c.fitted.internal << "/" << c.fitted.external;
  }
}

TEST(CardNameAccepted, TakesWhatTheDirectoryCanList) {
  struct Case {
    const char* typed;
    bool emptyAllowed;
    const char* accepted;  // nullptr: refused
  } cases[] = {
      {"keep_1", false, "KEEP_1"}, {"ABCDEFGH", false, "ABCDEFGH"}, {"", true, ""},
      {"", false, nullptr},        {"ABCDEFGHI", true, nullptr},    {"A,B", true, nullptr},
      {"a/b", true, nullptr},      {"..", true, nullptr},           {"A B", true, nullptr},
      {"A\x1b", true, nullptr},
  };
  for (const Case& c : cases) {
    char name[12] = {};
    std::strncpy(name, c.typed, sizeof name - 1);
    const bool taken = memory::CardNameAccepted(name, c.emptyAllowed);
    EXPECT_EQ(taken, c.accepted != nullptr) << "'" << c.typed << "'";
    if (taken) {
      EXPECT_STREQ(name, c.accepted);
    }
  }
  char full[4] = {'A', 'B', 'C', 'D'};  // no terminator inside the field
  EXPECT_FALSE(memory::CardNameAccepted(full, true));
}

TEST(RecorderText, IsMadeSafeForWhereItGoes) {
  struct Case {
    std::string cardName, fileName;
  } names[] = {
      {"DATA01", "DATA01"}, {"../EVIL", "EVIL"},  {"A/B\\C", "ABC"}, {"....X", "X"},
      {".../", "CARDFILE"}, {"..", "CARDFILE"},   {"", "CARDFILE"},  {"A\x07*?B", "AB"},
      {"/etc", "etc"},      {"A..B", "AB"},
  };
  for (const Case& c : names) EXPECT_EQ(memory::LocalFileName(c.cardName), c.fileName) << c.cardName;

  EXPECT_EQ(memory::ShownText("T\x1b[2J\x7f\xc3\xa9 ok"), "T?[2J??? ok");
  EXPECT_EQ(memory::QuotesDoubled("a\"b\"\""), "a\"\"b\"\"\"\"");
}

}  // namespace
