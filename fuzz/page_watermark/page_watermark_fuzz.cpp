// A page's watermark BMP (a user's file or a resource): whatever the bytes,
// the picture built from them fits its record, and loading and tinting it
// stay inside it.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "spoolrenderer/jobcontrol/records/picture.h"
#include "spoolrenderer/jobcontrol/records/watermark.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 22)) return 0;
  const std::span<const std::uint8_t> bytes(data, size);
  for (bool resource : {false, true}) {
    std::vector<std::uint8_t> buffer;
    std::int64_t source[2] = {0, 0};
    if (zel::jc::BuildWatermarkPicture(bytes, resource, &buffer, source) != 1) continue;
    if (buffer.size() < 40 + zel::jc::kPictureHead || source[0] <= 0 || source[1] <= 0) std::abort();
    zel::jc::Picture pic;
    zel::jc::LoadPictureFromRecord(pic, buffer.data() + 40, buffer.size() - 40, zel::jc::kLoadExpandPalette);
    zel::jc::DensityAndTint(pic, 50, 0x0000FF, true);
  }
  return 0;
}
