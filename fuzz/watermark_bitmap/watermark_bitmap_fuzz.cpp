// A watermark's bitmap file (users can name any file): the aspect comes
// from the first 54 bytes only, and a file that is no bitmap gives 0.
#include <cstdint>
#include <cstring>

#include "driver/settings/data.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t aspect = CData::BitmapAspect(data, size);
  if (size < 54 || data[0] != 'B' || data[1] != 'M') FUZZ_CHECK(aspect == 0);
  if (size >= 54) FUZZ_CHECK(CData::BitmapAspect(data, 54) == aspect);
  return 0;
}
