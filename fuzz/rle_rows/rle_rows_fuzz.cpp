// Run-length encoded bitmap rows from a page file: byte 0 picks 4 or 8
// bits, bytes 1-2 the width, 3-4 the signed height, the rest is the data.
// Decoding writes only the output rows, whatever the bytes. The whole
// input is also taken as a picture (header, palette, pixels) turned into
// pattern pixels.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "spoolrenderer/device/draw_internal.h"
#include "spoolrenderer/device/rle_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const int bits = (data[0] & 1) ? 4 : 8;
  std::uint16_t w16;
  std::int16_t h16;
  std::memcpy(&w16, data + 1, 2);
  std::memcpy(&h16, data + 3, 2);
  const std::int32_t width = 1 + w16 % 1024;
  const std::int32_t height = h16 % 257 == 0 ? 1 : h16 % 257;
  const std::int32_t rows = height < 0 ? -height : height;
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(rows));
  zel::dspl::DecodeRle(bits, data + 5, size - 5, width, rows, height > 0, out.data(), stride);

  std::vector<std::uint8_t> words;
  int w = 0, h = 0;
  if (zel::dspl::PictureToWords(data, size, words, w, h))
    FUZZ_CHECK(w > 0 && h > 0 && words.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  return 0;
}
