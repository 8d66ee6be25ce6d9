// Small operations of the settings object that the print-ticket provider
// and the settings API call besides the setting rules: the custom size as
// a pair, the colour-matching reset and the largest poster layout.
#include <cstdint>

#include "driver/settings/data.h"

namespace {

// dmICMMethod: the driver matches colours itself.
constexpr std::uint32_t kIcmMethodDriver = 3;

}  // namespace

int CData::SetCustomSize(const std::int32_t size[2]) {
  if (!size || size[0] <= 0 || size[1] <= 0) return 0;
  SetDmUserPaperWidth(size[0]);
  SetDmUserPaperHeight(size[1]);
  return 1;
}

void CData::ResetIcmMethod() {
  SetDmColorManagementMode(0);
  // The setter gives 1 instead while "None" does not apply (456 bit 0x4000).
  SetDmICMMethod(kIcmMethodDriver);
}

std::int32_t CData::GetLargestPosterLayout() {
  // Tenths of a millimetre to 1/360 inch; four, three and two tiles a side
  // must keep the page within the 32-bit range.
  const auto to360 = [](std::int64_t v) { return (v * 360 + 127) / 254; };
  const std::int64_t length = to360(GetDmPaperLength()), width = to360(GetDmPaperWidth());
  const auto within = [&](std::int64_t limit) { return length <= limit && width <= limit; };
  if (within(0x1FFFFFFF)) return -3;
  if (within(0x2AAAAAAA)) return -2;
  if (within(0x3FFFFFFF)) return -1;
  return 1;
}

