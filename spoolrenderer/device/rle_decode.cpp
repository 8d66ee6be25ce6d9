// RLE4 and RLE8 bitmap decoding.
#include "spoolrenderer/device/rle_decode.h"

#include <algorithm>
#include <cstring>

namespace zel::dspl {

void DecodeRle(int bits, const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t rows,
               bool bottom_up, std::uint8_t* out, std::size_t stride) {
  DecodeRleRows(bits, data, size, width, rows, bottom_up, 0, rows, out, stride);
}

void DecodeRleRows(int bits, const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t rows,
                   bool bottom_up, std::int32_t first, std::int32_t count, std::uint8_t* out, std::size_t stride) {
  if (out == nullptr || rows <= 0 || width <= 0) return;
  first = std::clamp(first, 0, rows);
  count = std::clamp(count, 0, rows - first);
  if (count == 0) return;
  std::memset(out, 0, stride * static_cast<std::size_t>(count));
  if (data == nullptr || (bits != 4 && bits != 8)) return;
  // Pixels of a row that fit in the stride.
  const std::int64_t row_pixels =
      bits == 8 ? std::min<std::int64_t>(width, static_cast<std::int64_t>(stride))
                : std::min<std::int64_t>(width, static_cast<std::int64_t>(stride) * 2);
  std::int64_t x = 0, line = 0;
  std::size_t at = 0;
  // The row of the current line; null when it lies outside the kept rows.
  auto row = [&]() -> std::uint8_t* {
    const std::int64_t m = bottom_up ? line : rows - 1 - line;
    return m >= first && m < first + count ? out + stride * static_cast<std::size_t>(m - first) : nullptr;
  };
  // The lines from here on all lie past the kept rows.
  auto passed = [&]() { return bottom_up ? line >= first + count : rows - 1 - line < first; };
  // One four-bit pixel at column c, the other half of its byte kept.
  auto put4 = [](std::uint8_t* r, std::int64_t c, std::uint8_t v) {
    std::uint8_t& b = r[c / 2];
    b = c % 2 == 0 ? static_cast<std::uint8_t>((b & 0x0F) | (v << 4)) : static_cast<std::uint8_t>((b & 0xF0) | (v & 0x0F));
  };
  // n pixels alternately hi and lo (hi first) from column x on, which the
  // row holds: whole bytes of the pair are set at once.
  auto run4 = [&](std::uint8_t* r, std::int64_t n, std::uint8_t hi, std::uint8_t lo) {
    std::int64_t c = x, i = 0;
    if (n > 0 && c % 2 != 0) {
      put4(r, c++, hi), ++i;
      std::swap(hi, lo);
    }
    const std::int64_t pairs = (n - i) / 2;
    std::memset(r + c / 2, (hi << 4) | (lo & 0x0F), static_cast<std::size_t>(pairs));
    c += 2 * pairs, i += 2 * pairs;
    if (i < n) put4(r, c, hi);
  };
  while (at + 2 <= size && line < rows && !passed()) {
    const std::uint8_t run = data[at], value = data[at + 1];
    at += 2;
    if (run > 0) {
      // Encoded run; pixels past the row's end are dropped.
      const std::int64_t n = std::min<std::int64_t>(run, std::max<std::int64_t>(row_pixels - x, 0));
      if (std::uint8_t* r = row(); r != nullptr && n > 0) {
        if (bits == 8) std::memset(r + x, value, static_cast<std::size_t>(n));
        else run4(r, n, value >> 4, value & 0x0F);
      }
      x += run;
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
        // The pixels the data hold, cut at the row's end.
        const std::int64_t n = std::min<std::int64_t>(std::min<std::size_t>(value, bits == 8 ? have : 2 * have),
                                                      std::max<std::int64_t>(row_pixels - x, 0));
        std::uint8_t* r = row();
        const std::uint8_t* src = data + at;
        if (r == nullptr) {
          // Outside the kept rows: only the position moves.
        } else if (n > 0 && bits == 8) {
          std::memcpy(r + x, src, static_cast<std::size_t>(n));
        } else if (n > 0 && x % 2 == 0) {
          std::memcpy(r + x / 2, src, static_cast<std::size_t>(n / 2));
          if (n % 2 != 0) put4(r, x + n - 1, src[n / 2] >> 4);
        } else {
          for (std::int64_t i = 0; i < n; ++i)
            put4(r, x + i, i % 2 == 0 ? src[i / 2] >> 4 : src[i / 2] & 0x0F);
        }
        x += n;
        if (have < bytes) return;
        at += std::min(padded, size - at);
        break;
      }
    }
  }
}

}  // namespace zel::dspl
