// An .npy array of crops as facemosaic reads it: read or refused; a read
// array gives images of the header's shape, one byte a pixel, and lays
// into a mosaic of 320 x 240.
#include "fuzz/fuzz_support.h"
#include "tools/facemosaic/face_mosaic.h"

namespace {
constexpr std::size_t kMaxInput = 64 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const auto file = zel::fuzz::WriteInput("crops.npy", data, size);
  std::vector<facemosaic::Image> crops;
  if (!facemosaic::ReadNpyGray(file.string(), &crops)) return 0;
  for (const facemosaic::Image& c : crops) {
    FUZZ_CHECK(c.channels == 1);
    FUZZ_CHECK(c.data.size() == static_cast<std::size_t>(c.width) * c.height);
  }
  const facemosaic::Image m = facemosaic::Mosaic(crops, 0, 15);
  FUZZ_CHECK(m.width == 320 && m.height == 240 && m.data.size() == 320u * 240u * 3u);
  return 0;
}
