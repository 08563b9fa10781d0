// The settings tests' fixture: the model cleared before every test
// (tests/support/settings_model.h), and a byte copy of it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "settings/model.h"
#include "tests/support/settings_model.h"

// A byte copy of the seven blocks, to prove that a line changed nothing.
struct ModelSnapshot {
  ComputationChannels computation;
  ChannelRanges ranges;
  ChannelOptions options;
  MessageTexts messages;
  HeaderTexts headers;
  UserTablePoints points;
  UserTables tables;

  static ModelSnapshot Take() {
    const RecorderSettings& m = recorderSettings;
    ModelSnapshot s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);  // padding between the blocks too
    std::memcpy(&s.computation, m.computationChannels, sizeof s.computation);
    std::memcpy(&s.ranges, m.channelRanges, sizeof s.ranges);
    std::memcpy(&s.options, m.channelOptions, sizeof s.options);
    std::memcpy(&s.messages, m.messageTexts, sizeof s.messages);
    std::memcpy(&s.headers, m.headerTexts, sizeof s.headers);
    std::memcpy(&s.points, m.userTablePoints, sizeof s.points);
    std::memcpy(&s.tables, m.userTables, sizeof s.tables);
    return s;
  }

  bool operator==(const ModelSnapshot& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

class SettingsModelTest : public ::testing::Test {
 protected:
  void SetUp() override { qmtest::ClearSettingsModel(); }
};
