// RLE4 and RLE8 bitmap decoding.
#include "spoolrenderer/device/rle_decode.h"

#include <algorithm>
#include <cstring>

namespace zel::dspl {

void DecodeRle(int bits, const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t rows,
               bool bottom_up, std::uint8_t* out, std::size_t stride) {
  if (out == nullptr || rows <= 0 || width <= 0) return;
  std::memset(out, 0, stride * static_cast<std::size_t>(rows));
  if (data == nullptr || (bits != 4 && bits != 8)) return;
  // Pixels of a row that fit in the stride.
  const std::int64_t row_pixels =
      bits == 8 ? std::min<std::int64_t>(width, static_cast<std::int64_t>(stride))
                : std::min<std::int64_t>(width, static_cast<std::int64_t>(stride) * 2);
  std::int64_t x = 0, line = 0;
  std::size_t at = 0;
  auto put = [&](std::uint8_t v) {
    if (x < row_pixels) {
      std::uint8_t* row = out + stride * static_cast<std::size_t>(bottom_up ? line : rows - 1 - line);
      if (bits == 8) {
        row[x] = v;
      } else if (x % 2 == 0) {
        row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & 0x0F) | (v << 4));
      } else {
        row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & 0xF0) | (v & 0x0F));
      }
    }
    ++x;
  };
  while (at + 2 <= size && line < rows) {
    const std::uint8_t count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      // Encoded run; pixels past the row's end are dropped.
      const std::int64_t n = std::min<std::int64_t>(count, std::max<std::int64_t>(row_pixels - x, 0));
      for (std::int64_t i = 0; i < n; ++i)
        put(bits == 8 ? value : static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F));
      x += count - n;
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++line;
        break;
      case 1:  // end of bitmap
        return;
      case 2: {  // delta
        if (at + 2 > size) return;
        x += data[at];
        line += data[at + 1];
        at += 2;
        if (x > row_pixels) x = row_pixels;
        break;
      }
      default: {  // absolute run of `value` pixels
        const std::size_t bytes = bits == 8 ? value : (value + 1u) / 2;
        const std::size_t padded = (bytes + 1) & ~std::size_t{1};
        const std::size_t have = std::min(bytes, size - at);
        for (std::size_t i = 0; i < value; ++i) {
          const std::size_t b = bits == 8 ? i : i / 2;
          if (b >= have) break;
          if (x >= row_pixels) break;
          put(bits == 8 ? data[at + b] : static_cast<std::uint8_t>(i % 2 == 0 ? data[at + b] >> 4 : data[at + b] & 0x0F));
        }
        if (have < bytes) return;
        at += std::min(padded, size - at);
        break;
      }
    }
  }
}

}  // namespace zel::dspl
