// The settings wrapper's items of the queue's own: red-eye correction
// (item 190).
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
