// The settings model's storage, its allocation and the shared number rules.
#include "settings/model.h"

#include <cmath>
#include <limits>
#include <new>

// Holds the single global settings model, creates and frees its blocks, and supplies the range
// lookups and number conversions its users share. Allocation is all or nothing: a failure releases
// whatever was already made, so testing one block pointer is enough to know whether the model
// exists. The encoder's integers come from WireFromValue, and ValueFromWire goes the opposite way.
RecorderSettings recorderSettings;
GeneralSettings generalSettings;
int16_t settingsRead = 0;

namespace settings {
namespace {
int16_t failBlock = 0;

template <typename Block>
bool AllocateBlock(Block*& block, int16_t position) {
  // The simulated failure works once: failBlock is cleared as it fires, so the next allocation
  // attempt runs normally.
  if (failBlock == position) {
    failBlock = 0;
    return false;
  }
  block = new (std::nothrow) Block{};  // value-initialised: zero-filled
  return block != nullptr;
}

template <typename Block>
void ReleaseBlock(Block*& block) {
  // Deleting a null pointer does nothing, and the pointer is nulled afterwards, so releasing a
  // partly built or already released model is harmless.
  delete block;
  block = nullptr;
}

bool ValidRange(int code) { return code >= 0 && code < RANGE_CODES; }
int ValidUnit(int unit) { return unit == 1 ? 1 : 0; }
}  // namespace

void FailAllocationOfBlockForTest(int16_t block) { failBlock = block; }

void ClearChangedFlags() {
  RecorderSettings& m = recorderSettings;
  // The last block to be allocated is tested, so the dereferences below are valid whenever this
  // passes.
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
  using settings::AllocateBlock;
  RecorderSettings& m = recorderSettings;
  // Checking the first block is enough, because a failed attempt leaves it null again.
  if (m.computationChannels != nullptr) return 0;  // already allocated
  // Nothing has been allocated yet at this point, so there is nothing to release.
  if (!AllocateBlock(m.computationChannels, 1)) return 1;
  if (!AllocateBlock(m.channelRanges, 2)) {
    ReleaseSettingsModel();
    return 2;
  }
  if (!AllocateBlock(m.channelOptions, 3)) {
    ReleaseSettingsModel();
    return 3;
  }
  if (!AllocateBlock(m.messageTexts, 4)) {
    ReleaseSettingsModel();
    return 4;
  }
  if (!AllocateBlock(m.headerTexts, 5)) {
    ReleaseSettingsModel();
    return 5;
  }
  if (!AllocateBlock(m.userTablePoints, 6)) {
    ReleaseSettingsModel();
    return 6;
  }
  if (!AllocateBlock(m.userTables, 7)) {
    ReleaseSettingsModel();
    return 7;
  }
  return 0;
}

void ReleaseSettingsModel() {
  using settings::ReleaseBlock;
  RecorderSettings& m = recorderSettings;
  ReleaseBlock(m.userTables);
  ReleaseBlock(m.userTablePoints);
  ReleaseBlock(m.headerTexts);
  ReleaseBlock(m.messageTexts);
  ReleaseBlock(m.channelOptions);
  ReleaseBlock(m.channelRanges);
  ReleaseBlock(m.computationChannels);
}

const char* RangeName(int code) { return RANGE_TABLE[settings::ValidRange(code) ? code : 0].name; }

int16_t RangeMinimum(int code, int unit) {
  return RANGE_TABLE[settings::ValidRange(code) ? code : 0].minimum[settings::ValidUnit(unit)];
}

int16_t RangeMaximum(int code, int unit) {
  return RANGE_TABLE[settings::ValidRange(code) ? code : 0].maximum[settings::ValidUnit(unit)];
}

int16_t RangeDecimals(int code, int unit) {
  // "TYPE-R" (code 9) has 1 decimal in unit 0 and none in unit 1. Code 50 falls back to row 0 and
  // gives 0.
  return RANGE_TABLE[settings::ValidRange(code) ? code : 0].decimals[settings::ValidUnit(unit)];
}

// A scaled channel shows its scale decimals even if it is set to SKIP, which matches the count the
// encoder uses for alarm values. Channel 35 reads computation element 5. Without a model the
// result is 0.
int16_t ChannelDisplayDecimals(int channel) {
  if (recorderSettings.channelRanges == nullptr || recorderSettings.computationChannels == nullptr) return 0;
  if (channel >= 1 && channel <= MEASURING_CHANNELS) {
    const ChannelRanges& r = *recorderSettings.channelRanges;
    return r.scaleOn[channel] == 1 ? r.scaleDecimals[channel] : r.spanDecimals[channel];
  }
  if (channel > MEASURING_CHANNELS && channel <= ALL_CHANNELS)
    return recorderSettings.computationChannels->decimals[channel - MEASURING_CHANNELS];
  return 0;
}

int32_t WireFromValue(double value, int decimals) {
  // The product is rounded, not truncated: 1.15 with 2 decimals is 114.999...
  // in binary and must still go out as 115.
  const double product = std::round(value * std::pow(10.0, decimals));
  // NaN must be caught first: it fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(product)) return 0;
  // Values outside the 32-bit range are clamped before the cast for the same reason; 3000000000
  // becomes 2147483647.
  if (product >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (product <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(product);
}

// Divided rather than multiplied by 10^-decimals: the quotient is the double
// nearest the decimal value (2315 with 1 decimal is exactly 231.5).
double ValueFromWire(double number, int decimals) { return number / std::pow(10.0, decimals); }
