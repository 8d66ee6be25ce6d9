// Flags and the profile rendering value of the imaging-library info record.
#include "driver/support/imaging_info.h"

#include <string>

#include "driver/settings/data.h"
#include "platform/color/color_profile.h"
#include "platform/text.h"

namespace zel::drv {

// With options 0x805, duplex 2 and duplex_flags 0 the result is 1 | 0x2 | 0x8 | 0x1000 = 0x100B;
// with duplex 1 the two duplex bits drop out and 0x1001 is left.
std::uint32_t BryceFlags(std::uint32_t options, std::int32_t duplex, std::uint32_t duplex_flags) {
  std::uint32_t flags = 1;
  const bool duplex_on = duplex == 2 || duplex == 3;
  // 0x2 and 0x4 exclude each other, and neither is set when duplex_flags has 0x4 or 0x20; 0x8
  // below does not depend on duplex_flags.
  if (duplex_on && (duplex_flags & (0x4 | 0x20)) == 0) flags |= (options & 0x1) ? 0x2 : 0x4;
  if (duplex_on && (options & 0x4)) flags |= 0x8;
  flags |= options & (0x80 | 0x100 | 0x200 | 0x400);
  if (options & 0x20) flags |= 0x10;
  if (options & 0x800) flags |= 0x1000;
  return flags;
}

std::int32_t ProfileRenderingValue(CData& data, bool* has_value) {
  *has_value = false;
  if ((data.Get748() & 0x200) == 0) return 0;
  char16_t name[260] = {};
  data.GetOutputProfile4(name);
  const std::u16string_view plain(name, zel::U16Len(name, 260));
  // The name is joined to the colour directory: only a plain file name.
  if (!zel::color::IsPlainProfileName(plain)) return 0;
  std::unique_ptr<zel::color::ColorProfile> profile;
  try {
    const auto path = zel::color::ColorDirectory() / zel::ToUtf8(std::u16string(plain));
    if (path.native().size() > 259) return 0;
    profile = zel::color::ColorProfile::Open(path);
  } catch (...) {
    return 0;
  }
  if (!profile) return 0;
  // From here a profile was opened, so -1 stands until a value is found. A table value of 0 is
  // returned as 0 too, and only *has_value tells it from the early returns.
  std::int32_t value = -1;
  if (profile->Valid()) {
    std::uint16_t lut = 0;
    // The table tag wins; 99 is used only when it cannot be read and the profile has "drvn"
    // without "mdea".
    if (data.ReadProfileLutTag(profile.get(), nullptr, &lut) == 1) {
      value = lut;
      *has_value = true;
    } else if (profile->HasTag(zel::color::Sig("drvn")) && !profile->HasTag(zel::color::Sig("mdea"))) {
      value = 99;
      *has_value = true;
    }
  }
  return value;
}

}  // namespace zel::drv
