// The maker's private tags of profiles in the colour directory (any user
// can place one there): every reader stays within the tag, at most ten
// paper kinds are taken and the rest stay 0, a description fits the tag.
#include <string>
#include <vector>

#include "driver/settings/profile_tags.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const std::vector<std::uint8_t> tag(data, data + size);
  zel::drv::icc::DriverTagNames(tag, u"QM-8200");
  std::int32_t media[10] = {};
  const std::uint32_t n = zel::drv::icc::MediaTagKinds(tag, media);
  FUZZ_CHECK(n <= 10);
  for (std::uint32_t i = n; i < 10; ++i) FUZZ_CHECK(media[i] == 0);
  std::u16string text;
  const std::uint32_t length = zel::drv::icc::DescriptionText(tag, &text);
  FUZZ_CHECK(length == 0 || (size >= 12 && length <= size - 12 && text.size() <= length));
  std::uint16_t value = 0;
  FUZZ_CHECK(zel::drv::icc::LutTagValue(tag, &value) == (size >= 10));
  return 0;
}
