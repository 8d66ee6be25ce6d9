// The settings wrapper's rules of the queue's own: red-eye correction
// (item 190) and the names of the quality levels.
#include <algorithm>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/wrapper_guard.h"

using zel::pic::Check;

namespace {

// The private word of red-eye correction (0 off, 1 on).
constexpr std::size_t kRedEyeAt = 422;

}  // namespace

std::int32_t CDataWrapperForPic::ReadRedEye(std::int32_t* value) {
  *value = zel::drv::ReadField<std::int16_t>(settings_->CDevMode::GetRecord(), kRedEyeAt) != 0 ? 2 : 1;
  return 0;
}

std::int32_t CDataWrapperForPic::ApplyRedEye(std::int32_t value) {
  CData* d = settings_;
  if (value != 1 && value != 2) return 5;
  std::int32_t twelve = -1;
  Check(GetItem(12, &twelve, nullptr, 0, 0));
  if (twelve == 2) return 5;
  const std::int16_t word = value == 2 ? 1 : 0;
  std::uint8_t* record = d->CDevMode::GetRecord();
  if (zel::drv::ReadField<std::int16_t>(record, kRedEyeAt) == word) return 0;
  zel::drv::WriteField<std::int16_t>(record, kRedEyeAt, word);
  // The media-and-quality selection chooses again under the new setting.
  if (d->GetDmSelectionMethod() == 1) d->ApplyPaperSelection(-1, -1, -1, -1, 1, -1, nullptr);
  d->RefreshDependentSettings();
  return 0;
}

namespace {

// A mode record's flag (flags dword at 24) that gives its levels the
// default names, the first of those names and the step to the next.
constexpr std::uint32_t kModeDefaultLevelNames = 0x8000;
constexpr std::int32_t kLevelNameFirst = 1431, kLevelNameStep = 3, kLevelNamesMax = 5;
constexpr std::int32_t kQualityTextBase = 1400;

}  // namespace

std::int32_t CDataWrapperForPic::QueueModelLevelCount(std::size_t* count) {
  CData* d = settings_;
  std::uint32_t n = 0;
  if (!d->GetModeCount(&n)) return 10;
  IntList levels;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t caps = 0;
    if (!d->GetMode320Word48(static_cast<std::uint16_t>(i), &caps)) return 10;
    if (d->IsModeExcluded(i)) continue;
    std::int32_t level = -1;
    if (GetModeLevel(i, (caps & 2) ? 1 : (caps & 1) ? 0 : 2, &level) != 0) return 10;
    if (level > 0 && std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
  }
  *count = levels.size();
  return 0;
}

std::int32_t CDataWrapperForPic::QueueLevelTextId(std::uint32_t mode_index, std::int32_t level, std::int32_t* id) {
  CData* d = settings_;
  const auto m = static_cast<std::uint16_t>(mode_index);
  std::uint32_t flags = 0;
  if (!d->GetMode320Dword24(m, &flags)) return 10;
  if (flags & kModeDefaultLevelNames) {
    std::size_t count = 0;
    Check(QueueModelLevelCount(&count));
    const auto named = static_cast<std::int32_t>(std::min<std::size_t>(count, kLevelNamesMax));
    if (level >= 1 && level <= named) {
      *id = kLevelNameFirst + kLevelNameStep * (level - 1);
      return 0;
    }
  }
  // The quality number of the mode's level record.
  std::int32_t level_record = -1;
  std::uint32_t number = 0;
  if (!d->GetMode320Word4(m, &level_record) || level_record < 0 ||
      !d->GetLevel8Byte4(static_cast<std::uint16_t>(level_record), &number))
    return 10;
  *id = kQualityTextBase + static_cast<std::int32_t>(number);
  return 0;
}

std::int32_t CDataWrapperForPic::GetQualityLevelTextId(int model_wide, std::int32_t level, std::int32_t* id) {
  if (!settings_) return 8;
  return zel::pic::Guarded([&] {
    std::size_t count = 0;
    Check(QueueModelLevelCount(&count));
    if (level < 1 || static_cast<std::size_t>(level) > count) return 5;
    Check(QualityWalk(model_wide, 1, level));
    if (walk_text_id_ == -1) return 5;
    *id = walk_text_id_;
    return 0;
  });
}

namespace {

// Bits of the mode flags at 428 a quality change keeps.
constexpr std::uint32_t kKeptModeFlags[] = {4, 8};

}  // namespace

std::int32_t CDataWrapperForPic::ReadQualityCode(std::int32_t* value) {
  CData* d = settings_;
  if (!media_codes_) return QualityLevelItem(value);
  // The quality code of the current mode record for colour modes 0 and 1.
  const std::int32_t colour = d->Get340();
  if (colour != 0 && colour != 1) return 0;
  std::int32_t code = -1;
  Check(GetModeLevel(static_cast<std::uint32_t>(d->GetModeIndex()), colour, &code));
  *value = code;
  return 0;
}

std::int32_t CDataWrapperForPic::ApplyQualityCode(std::int32_t value) {
  CData* d = settings_;
  if (d->GetDmSelectionMethod() == 1) {
    int kept[2] = {};
    for (int i = 0; i < 2; ++i) kept[i] = d->TestBits428(kKeptModeFlags[i]);
    // The first of the media's entries for the colour mode with this code.
    if (!d->ResolveModeForKind(value)) return 10;
    for (int i = 0; i < 2; ++i) d->SetBits428(kKeptModeFlags[i], kept[i]);
    d->RefreshDependentSettings();
  } else if (!d->ResolveModeForQualityKind(value)) {
    return 10;
  }
  d->Fields()->f330 = 0;
  return 0;
}
