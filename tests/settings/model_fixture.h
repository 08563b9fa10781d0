// A settings model for one test: allocated once per process, cleared before
// every test so cases never see each other's settings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "link/comm_config.h"
#include "settings/model.h"

inline void ClearSettingsModel() {
  ASSERT_EQ(AllocateSettingsModel(), 0);
  RecorderSettings& m = recorderSettings;
  std::memset(m.computationChannels, 0, sizeof *m.computationChannels);
  std::memset(m.channelRanges, 0, sizeof *m.channelRanges);
  std::memset(m.channelOptions, 0, sizeof *m.channelOptions);
  std::memset(m.messageTexts, 0, sizeof *m.messageTexts);
  std::memset(m.headerTexts, 0, sizeof *m.headerTexts);
  std::memset(m.userTablePoints, 0, sizeof *m.userTablePoints);
  std::memset(m.userTables, 0, sizeof *m.userTables);
  generalSettings = GeneralSettings{};
  commConfig = CommConfig{};
}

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
  void SetUp() override { ClearSettingsModel(); }
};
