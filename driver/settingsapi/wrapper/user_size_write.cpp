// Writing the user-defined paper size with a size of the caller's.
#include "driver/settings/data.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/wrapper_guard.h"

namespace {

using zel::pic::Check;
using zel::pic::Guarded;

constexpr std::int32_t kUserDefinedSize = 256;
// dmFields' paper length and width bits.
constexpr std::uint32_t kLengthAndWidth = 0x0C;
// The user size unit of hundredths of an inch (else tenths of a millimetre).
constexpr std::uint32_t kInchUnit = 2;

}  // namespace

// The user-defined size's record is selected, then the size (tenths of a
// millimetre, width first) becomes the record's paper size and its user
// size in the user's unit, as the driver keeps a custom size it takes in.
std::int32_t CDataWrapperForPic::ApplyUserDefinedSize(const std::int32_t size[2]) {
  if (!settings_) return 8;
  if (size == nullptr || size[0] <= 0 || size[1] <= 0) return 5;
  return Guarded([&] {
    CData* d = settings_;
    Check(ApplyPaperSize(kUserDefinedSize));
#if ZEL_DRIVER_QUEUE
    // A size the record's fields cannot hold clears both and their bits.
    if (size[0] > 32767 || size[1] > 32767) {
      d->SetDmPaperWidth(0);
      d->SetDmPaperLength(0);
      d->SetDmFields(d->GetDmFields() & ~kLengthAndWidth);
    } else {
      d->SetDmPaperWidth(size[0]);
      d->SetDmPaperLength(size[1]);
      d->SetDmFields(d->GetDmFields() | kLengthAndWidth);
    }
#else
    d->SetDmPaperWidth(size[0]);
    d->SetDmPaperLength(size[1]);
    d->SetDmFields(d->GetDmFields() | kLengthAndWidth);
#endif
    const bool inch = d->GetDmUserPaperUnit() == kInchUnit;
    // In 64 bits: a positive size of any magnitude converts without overflow.
    auto unit = [&](std::int32_t tenths) {
      return inch ? static_cast<std::int32_t>((std::int64_t{tenths} * 100 + 127) / 254) : tenths;
    };
    d->SetDmUserPaperSize(unit(size[0]), unit(size[1]));
    d->RecomputeGeometry();
    return 0;
  });
}
