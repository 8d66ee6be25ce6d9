// The driver data file's "UserDefineWidth" list (any text an installer or a
// user wrote): the width found lies within the limits, and with none the
// output is left as it was.
#include <cstdint>
#include <string>

#include "driver/settings/data.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int32_t low = data[0] * 20, high = low + data[1] * 40;
  std::u16string list;
  for (std::size_t i = 2; i < size && list.size() < 260; ++i) list.push_back(static_cast<char16_t>(data[i]));
  std::int32_t width = -12345;
  const bool found = CData::NearestListedWidth(list, low, high, 1500, &width);
  if (found)
    FUZZ_CHECK(width >= low && width <= high);
  else
    FUZZ_CHECK(width == -12345);
  return 0;
}
