// Source rows of a pull-mode scaler, read with the rotation: a quarter turn
// clockwise reads source columns from the last source row up, a half turn
// reads rows from the bottom right to the left, three quarters read source
// columns from the right, top down. Rotated rows are gathered a block at a
// time so that the source is read along its rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "printhub/imaging/resize_context.h"
#include "printhub/imaging/resize_simd.h"

namespace {

constexpr std::int32_t kBlockRows = 16;

ResizeRowCache* CacheFor(ResizeContext* c) {
  if (c->row_cache) return c->row_cache;
  auto* cache = static_cast<ResizeRowCache*>(std::calloc(1, sizeof(ResizeRowCache)));
  if (!cache) return nullptr;
  const std::int32_t px = ResizeFormatChannels(c->format) * ResizeFormatSampleBytes(c->format);
  cache->block_rows = kBlockRows;
  cache->row_bytes = c->given_source.width * px;
  cache->first_row[0] = cache->first_row[1] = -1;
  cache->rows = static_cast<std::uint8_t*>(
      std::malloc(2 * static_cast<std::size_t>(kBlockRows) * static_cast<std::size_t>(cache->row_bytes)));
  if (!cache->rows) {
    std::free(cache);
    return nullptr;
  }
  c->row_cache = cache;
  return cache;
}

template <int E>
void CopyPixel(std::uint8_t* dst, const std::uint8_t* src, std::size_t) {
  std::memcpy(dst, src, E);
}
void CopyPixelAny(std::uint8_t* dst, const std::uint8_t* src, std::size_t e) { std::memcpy(dst, src, e); }

// Fills rotated rows [first, first + n) into rows[0..n).
template <void (*Copy)(std::uint8_t*, const std::uint8_t*, std::size_t)>
void FillBlock(const ResizeContext* c, std::int32_t angle, std::int32_t first, std::int32_t n,
               std::uint8_t* rows, std::size_t row_bytes, std::size_t e) {
  const std::size_t w = static_cast<std::size_t>(c->given_source.width);
  const std::size_t h = static_cast<std::size_t>(c->given_source.height);
  const std::size_t d = static_cast<std::size_t>(c->given_source.stride);
  const std::uint8_t* image = c->image;
  if (angle == 18000) {
    for (std::int32_t j = 0; j < n; ++j) {
      const std::size_t b = static_cast<std::size_t>(first + j);
      const std::uint8_t* src = image + (h - b - 1) * d + (w - 1) * e;
      std::uint8_t* dst = rows + static_cast<std::size_t>(j) * row_bytes;
      for (std::size_t k = 0; k < w; ++k) Copy(dst + k * e, src - k * e, e);
    }
  } else if (angle == 9000) {
    // Row b, pixel k: source column b of source row w - 1 - k.
    for (std::size_t k = 0; k < w; ++k) {
      const std::uint8_t* src = image + (w - 1 - k) * d + static_cast<std::size_t>(first) * e;
      std::uint8_t* dst = rows + k * e;
      for (std::int32_t j = 0; j < n; ++j)
        Copy(dst + static_cast<std::size_t>(j) * row_bytes, src + static_cast<std::size_t>(j) * e, e);
    }
  } else {
    // Row b, pixel k: source column h - 1 - b of source row k.
    for (std::size_t k = 0; k < w; ++k) {
      const std::uint8_t* src = image + k * d + (h - 1 - static_cast<std::size_t>(first)) * e;
      std::uint8_t* dst = rows + k * e;
      for (std::int32_t j = 0; j < n; ++j)
        Copy(dst + static_cast<std::size_t>(j) * row_bytes, src - static_cast<std::size_t>(j) * e, e);
    }
  }
}

}  // namespace

const std::uint8_t* PullRow(ResizeContext* c, std::int32_t b, bool* stable) {
  *stable = true;
  if (c->angle == 0)
    return c->image + static_cast<std::size_t>(b) * static_cast<std::size_t>(c->given_source.stride);
  ResizeRowCache* cache = CacheFor(c);
  if (!cache) return nullptr;
  const std::int32_t first = b - b % cache->block_rows;
  const int half = (b / cache->block_rows) % 2;
  const std::size_t row_bytes = static_cast<std::size_t>(cache->row_bytes);
  std::uint8_t* rows = cache->rows + static_cast<std::size_t>(half) * cache->block_rows * row_bytes;
  if (cache->first_row[half] != first) {
    const std::int32_t n = std::min(cache->block_rows, c->given_source.height - first);
    const std::size_t e = static_cast<std::size_t>(ResizeFormatChannels(c->format) *
                                                   ResizeFormatSampleBytes(c->format));
#if defined(__x86_64__)
    if (e == 3 && ResizeSimdLevel() >= kResizeSimdAvx2)
      RotateBlock3Avx2(c->image, static_cast<std::size_t>(c->given_source.stride),
                       static_cast<std::size_t>(c->given_source.width),
                       static_cast<std::size_t>(c->given_source.height), c->angle, first, n, rows, row_bytes);
    else
#endif
    if (e == 3)
      FillBlock<&CopyPixel<3>>(c, c->angle, first, n, rows, row_bytes, e);
    else if (e == 4)
      FillBlock<&CopyPixel<4>>(c, c->angle, first, n, rows, row_bytes, e);
    else if (e == 1)
      FillBlock<&CopyPixel<1>>(c, c->angle, first, n, rows, row_bytes, e);
    else
      FillBlock<&CopyPixelAny>(c, c->angle, first, n, rows, row_bytes, e);
    cache->first_row[half] = first;
  }
  return rows + static_cast<std::size_t>(b - first) * row_bytes;
}

void RowCacheDestroy(ResizeRowCache* cache) {
  if (!cache) return;
  std::free(cache->rows);
  std::free(cache);
}
