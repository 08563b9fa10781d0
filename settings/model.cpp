// The settings model's storage, its allocation and the shared number rules.
#include "settings/model.h"

#include <cmath>
#include <limits>
#include <new>

#include "link/comm_config.h"

// Owns the program's settings blocks and converts setting values to and from wire integers.
// Allocation is all or nothing: either seven zero-filled blocks exist or every pointer is null
// again, and several functions here test a single pointer on the strength of that. ProgramSettings
// and ModelStorage both hand out a SettingsModel of plain pointers, which CopySettingsModel uses
// to copy one model's contents into another. The range and decimals lookups absorb bad codes,
// units and channel numbers instead of reporting them.
RecorderSettings recorderSettings;
GeneralSettings generalSettings;

namespace settings {
namespace {
int16_t settingsRead = 0;
// Position of the block that is to fail, 0 for none; AllocateSettingsModel resets it once that
// failure has happened.
int16_t failBlock = 0;

template <typename Block>
bool AllocateBlock(Block*& block, int16_t position, int16_t failAt) {
  // Leaves the pointer as it was, so it must already be null for AllocateBlocks to find the failed
  // position.
  if (failAt == position) return false;
  block = new (std::nothrow) Block{};  // value-initialised: zero-filled
  return block != nullptr;
}

template <typename Block>
void ReleaseBlock(Block*& block) {
  delete block;
  // Nulling makes a second release harmless and lets a later allocation start afresh.
  block = nullptr;
}

void ReleaseBlocks(RecorderSettings& m) {
  ReleaseBlock(m.userTables);
  ReleaseBlock(m.userTablePoints);
  ReleaseBlock(m.headerTexts);
  ReleaseBlock(m.messageTexts);
  ReleaseBlock(m.channelOptions);
  ReleaseBlock(m.channelRanges);
  ReleaseBlock(m.computationChannels);
}

// Allocates the seven blocks in their order; 0, or the position of the
// block that failed after the ones before it were released.  Block failAt
// fails as though memory were exhausted (0: none).
int16_t AllocateBlocks(RecorderSettings& m, int16_t failAt) {
  if (!AllocateBlock(m.computationChannels, 1, failAt)) return 1;
  // The && chain stops at the first failure, so later blocks stay null. With failAt 4, ranges and
  // options exist, messageTexts is null, and the chain of tests below yields 4.
  const bool ok = AllocateBlock(m.channelRanges, 2, failAt) && AllocateBlock(m.channelOptions, 3, failAt) &&
                  AllocateBlock(m.messageTexts, 4, failAt) && AllocateBlock(m.headerTexts, 5, failAt) &&
                  AllocateBlock(m.userTablePoints, 6, failAt) && AllocateBlock(m.userTables, 7, failAt);
  if (ok) return 0;
  // The first block still missing is the one that failed.
  const int16_t failed = m.channelRanges == nullptr     ? 2
                         : m.channelOptions == nullptr  ? 3
                         : m.messageTexts == nullptr    ? 4
                         : m.headerTexts == nullptr     ? 5
                         : m.userTablePoints == nullptr ? 6
                                                        : 7;
  ReleaseBlocks(m);
  return failed;
}

bool ValidRange(int code) { return code >= 0 && code < RANGE_CODES; }
int ValidUnit(int unit) { return unit == 1 ? 1 : 0; }
}  // namespace

void FailAllocationOfBlockForTest(int16_t block) { failBlock = block; }

void ClearChangedFlags() {
  RecorderSettings& m = recorderSettings;
  // userTables is allocated last and released first, so when it is non-null the other six blocks
  // exist too.
  if (m.userTables == nullptr) return;
  auto clear = [](auto& flags) {
    for (int16_t& f : flags) f = 0;
  };
  clear(m.channelRanges->changed);
  clear(m.computationChannels->changed);
  clear(m.computationChannels->constantChanged);
  clear(m.messageTexts->changed);
  clear(m.headerTexts->changed);
  clear(m.userTables->changed);
  m.messageTexts->titleSupplied = 0;
}
}  // namespace settings

int16_t AllocateSettingsModel() {
  RecorderSettings& m = recorderSettings;
  if (m.computationChannels != nullptr) return 0;  // already allocated
  const int16_t failed = settings::AllocateBlocks(m, settings::failBlock);
  // An earlier block that really runs out of memory gives a different position and leaves the seam
  // armed.
  if (failed != 0 && failed == settings::failBlock) settings::failBlock = 0;  // the seam is used up
  return failed;
}

void ReleaseSettingsModel() { settings::ReleaseBlocks(recorderSettings); }

bool SettingsRead() { return settings::settingsRead != 0; }
void MarkSettingsRead() { settings::settingsRead = 1; }
void ForgetSettingsRead() { settings::settingsRead = 0; }

bool SettingsModel::Allocated() const {
  if (blocks == nullptr || general == nullptr || partialOption == nullptr) return false;
  const RecorderSettings& m = *blocks;
  return m.computationChannels && m.channelRanges && m.channelOptions && m.messageTexts && m.headerTexts &&
         m.userTablePoints && m.userTables;
}

// Points at the static records, not at the blocks themselves, so a handle taken before allocation
// sees the blocks once they exist.
SettingsModel ProgramSettings() { return {&recorderSettings, &generalSettings, &commConfig.partialOption}; }

namespace settings {
// The result can be dropped: a failure leaves every pointer null, which Ok() reports. Passing 0
// keeps the test seam out of these models.
ModelStorage::ModelStorage() { AllocateBlocks(blocks_, 0); }
ModelStorage::~ModelStorage() { ReleaseBlocks(blocks_); }

void CopySettingsModel(const SettingsModel& from, const SettingsModel& to) {
  if (!from.Allocated() || !to.Allocated()) return;
  const RecorderSettings& a = *from.blocks;
  // The assignments below copy contents into the target's own blocks, changed flags included. The
  // pointers stay put, so each model still releases only its own memory.
  RecorderSettings& b = *to.blocks;
  *b.computationChannels = *a.computationChannels;
  *b.channelRanges = *a.channelRanges;
  *b.channelOptions = *a.channelOptions;
  *b.messageTexts = *a.messageTexts;
  *b.headerTexts = *a.headerTexts;
  *b.userTablePoints = *a.userTablePoints;
  *b.userTables = *a.userTables;
  *to.general = *from.general;
  *to.partialOption = *from.partialOption;
}
}  // namespace settings

const char* RangeName(int code) { return RANGE_TABLE[settings::ValidRange(code) ? code : 0].name; }

int16_t RangeMinimum(int code, int unit) {
  return RANGE_TABLE[settings::ValidRange(code) ? code : 0].minimum[settings::ValidUnit(unit)];
}

int16_t RangeMaximum(int code, int unit) {
  return RANGE_TABLE[settings::ValidRange(code) ? code : 0].maximum[settings::ValidUnit(unit)];
}

// Code 12 (TYPE-K) gives 1 decimal in Celsius and 0 in Fahrenheit.
int16_t RangeDecimals(int code, int unit) {
  return RANGE_TABLE[settings::ValidRange(code) ? code : 0].decimals[settings::ValidUnit(unit)];
}

int16_t ChannelDisplayDecimals(int channel) {
  if (recorderSettings.channelRanges == nullptr || recorderSettings.computationChannels == nullptr) return 0;
  return ChannelDisplayDecimals(recorderSettings, channel);
}

int16_t ChannelDisplayDecimals(const RecorderSettings& blocks, int channel) {
  if (channel >= 1 && channel <= MEASURING_CHANNELS) {
    const ChannelRanges& r = *blocks.channelRanges;
    return r.scaleOn[channel] == 1 ? r.scaleDecimals[channel] : r.spanDecimals[channel];
  }
  // Channel 31 reads element 1 and channel 60 element 30.
  if (channel > MEASURING_CHANNELS && channel <= ALL_CHANNELS)
    return blocks.computationChannels->decimals[channel - MEASURING_CHANNELS];
  return 0;
}

int32_t WireFromValue(double value, int decimals) {
  // The product is rounded, not truncated: 1.15 with 2 decimals is 114.999...
  // in binary and must still go out as 115.
  const double product = std::round(value * std::pow(10.0, decimals));
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(product)) return 0;
  // Clamped before the cast, since converting an out-of-range double is undefined; 3e9 with 0
  // decimals gives 2147483647.
  if (product >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (product <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(product);
}

// Divided rather than multiplied by 10^-decimals: the quotient is the double
// nearest the decimal value (2315 with 1 decimal is exactly 231.5).
double ValueFromWire(double number, int decimals) { return number / std::pow(10.0, decimals); }
