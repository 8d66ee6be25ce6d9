// Vector forms of the bicubic 8-bit passes for processors with AVX2 (this
// file alone is compiled for AVX2; the caller checks the processor). They
// compute exactly the integer sums of the plain forms: the vertical pass
// multiplies zero-extended samples with the 16-bit weights in pairs into
// 32-bit sums, the horizontal pass works on one pixel's channels per lane
// group. The plain forms stay the reference; tests run both.
#include <cstring>

#include "printhub/imaging/resize_context.h"
#include "printhub/imaging/resize_simd.h"

#include <immintrin.h>

void VerticalPass8Avx2(
    const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2, const std::uint8_t* r3,
    const std::int16_t* k, std::int32_t* v, std::int32_t first, std::int32_t last) {
  const std::int32_t k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3];
  const __m256i w01 = _mm256_set1_epi32(static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(k1)) << 16) | static_cast<std::uint16_t>(k0)));
  const __m256i w23 = _mm256_set1_epi32(static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(k3)) << 16) | static_cast<std::uint16_t>(k2)));
  std::int32_t s = first;
  for (; s + 16 <= last; s += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + s));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r2 + s));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r3 + s));
    // Samples of rows 0 and 1 side by side, widened to 16 bits.
    const __m256i ab_lo = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b));
    const __m256i ab_hi = _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b));
    const __m256i cd_lo = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(c, d));
    const __m256i cd_hi = _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(c, d));
    const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(ab_lo, w01), _mm256_madd_epi16(cd_lo, w23));
    const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(ab_hi, w01), _mm256_madd_epi16(cd_hi, w23));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + s), lo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + s + 8), hi);
  }
  for (; s < last; ++s) v[s] = k0 * r0[s] + k1 * r1[s] + k2 * r2[s] + k3 * r3[s];
}

// C channels (3 or 4) per pixel, two pixels per step. Each pixel's four taps
// are loaded as four lanes (for C = 3 the fourth lane belongs to the next
// pixel and is dropped); the sums are shifted, packed with saturation (the
// limit to 0 .. 255) and stored as four bytes, the last of which the next
// pixel overwrites for C = 3. The last pixels go the plain way.
template <int C>
void HorizontalPass8Avx2(const std::int32_t* v,
                                                         const std::int32_t* column,
                                                         const std::int32_t* fraction,
                                                         const std::int16_t (*kernel)[4],
                                                         std::int32_t count, std::uint8_t* out) {
  const __m256i round = _mm256_set1_epi32(1 << 19);
  std::int32_t i = 0;
  for (; i + 3 <= count; i += 2) {
    const std::int32_t* pa = v + column[i];
    const std::int32_t* pb = v + column[i + 1];
    const __m128i ha = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kernel[fraction[i]])));
    const __m128i hb = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kernel[fraction[i + 1]])));
    const __m256i h = _mm256_set_m128i(hb, ha);
    __m256i sum = round;
    const __m256i t0 = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa)));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(t0, _mm256_shuffle_epi32(h, 0x00)));
    const __m256i t1 = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + C)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + C)));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(t1, _mm256_shuffle_epi32(h, 0x55)));
    const __m256i t2 = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 2 * C)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + 2 * C)));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(t2, _mm256_shuffle_epi32(h, 0xAA)));
    const __m256i t3 = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 3 * C)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + 3 * C)));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(t3, _mm256_shuffle_epi32(h, 0xFF)));
    sum = _mm256_srai_epi32(sum, 20);
    const __m256i words = _mm256_packs_epi32(sum, sum);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const std::int32_t a = _mm_cvtsi128_si32(_mm256_castsi256_si128(bytes));
    const std::int32_t b = _mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
    std::memcpy(out, &a, 4);
    std::memcpy(out + C, &b, 4);
    out += 2 * C;
  }
  for (; i < count; ++i) {
    const std::int32_t* p = v + column[i];
    const std::int16_t* h = kernel[fraction[i]];
    for (int c = 0; c < C; ++c) {
      std::int32_t s = h[0] * p[c] + h[1] * p[C + c] + h[2] * p[2 * C + c] + h[3] * p[3 * C + c] + (1 << 19);
      s >>= 20;
      out[c] = static_cast<std::uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
    }
    out += C;
  }
}

template void HorizontalPass8Avx2<3>(const std::int32_t*, const std::int32_t*, const std::int32_t*,
                                     const std::int16_t (*)[4], std::int32_t, std::uint8_t*);
template void HorizontalPass8Avx2<4>(const std::int32_t*, const std::int32_t*, const std::int32_t*,
                                     const std::int16_t (*)[4], std::int32_t, std::uint8_t*);

namespace {

// Four 3-byte pixels of a 16-byte load as four 32-bit lanes, and back.
inline __m128i Expand3(__m128i v, __m128i mask) { return _mm_shuffle_epi8(v, mask); }

inline void Store12(std::uint8_t* dst, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), v);
  const std::int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
  std::memcpy(dst + 8, &tail, 4);
}

inline __m128i Load16(const std::uint8_t* src) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
}

inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i ab_lo = _mm_unpacklo_epi32(a, b), ab_hi = _mm_unpackhi_epi32(a, b);
  const __m128i cd_lo = _mm_unpacklo_epi32(c, d), cd_hi = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(ab_lo, cd_lo);
  b = _mm_unpackhi_epi64(ab_lo, cd_lo);
  c = _mm_unpacklo_epi64(ab_hi, cd_hi);
  d = _mm_unpackhi_epi64(ab_hi, cd_hi);
}

}  // namespace

void RotateBlock3Avx2(const std::uint8_t* image, std::size_t stride, std::size_t w, std::size_t h,
                      std::int32_t angle, std::int32_t first, std::int32_t n, std::uint8_t* rows,
                      std::size_t row_bytes) {
  const __m128i expand = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i expand_reversed = _mm_setr_epi8(9, 10, 11, -1, 6, 7, 8, -1, 3, 4, 5, -1, 0, 1, 2, -1);
  const __m128i compact = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const std::size_t f = static_cast<std::size_t>(first);
  if (angle == 18000) {
    // Row b, pixel k: source row h - 1 - b, pixel w - 1 - k; groups of four
    // pixels are loaded ending at the group's last byte.
    const __m128i reverse = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, -1, -1, -1, -1);
    for (std::int32_t j = 0; j < n; ++j) {
      const std::uint8_t* src = image + (h - 1 - f - static_cast<std::size_t>(j)) * stride;
      std::uint8_t* dst = rows + static_cast<std::size_t>(j) * row_bytes;
      std::size_t k = 0;
      // Pixels w - 4 - k .. w - 1 - k, loaded from byte 3 (w - 4 - k) - 4.
      for (; k + 4 <= w && 3 * (w - 4 - k) >= 4; k += 4)
        Store12(dst + 3 * k, _mm_shuffle_epi8(Load16(src + 3 * (w - 4 - k) - 4), reverse));
      for (; k < w; ++k) std::memcpy(dst + 3 * k, src + 3 * (w - 1 - k), 3);
    }
    return;
  }
  const bool quarter = angle == 9000;
  // Groups of four rotated rows (source columns) by four pixels (source rows).
  std::int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const std::size_t b = f + static_cast<std::size_t>(j);
    // 9000: rows b .. b + 3 are source columns b .. b + 3, read upwards.
    // 27000: they are source columns h - 1 - b down to h - 4 - b, read down.
    const std::size_t column = quarter ? b : h - 4 - b;
    // The 16-byte loads must stay inside the source row.
    const bool vector = 3 * column + 16 <= 3 * h;
    std::uint8_t* dst0 = rows + static_cast<std::size_t>(j) * row_bytes;
    // Source rows are read top down in fours whatever the turn (the pixels
    // of a quarter turn land from the row end backwards), so that the reads
    // run forwards through memory.
    std::size_t r = 0;
    if (vector) {
      const __m128i mask = quarter ? expand : expand_reversed;
      for (; r + 4 <= w; r += 4) {
        const std::uint8_t* s0 = image + r * stride + 3 * column;
        const std::size_t k = quarter ? w - 4 - r : r;
        // Lanes in the order of k.
        __m128i a = Expand3(Load16(s0 + (quarter ? 3 : 0) * stride), mask);
        __m128i bb = Expand3(Load16(s0 + (quarter ? 2 : 1) * stride), mask);
        __m128i c = Expand3(Load16(s0 + (quarter ? 1 : 2) * stride), mask);
        __m128i d = Expand3(Load16(s0 + (quarter ? 0 : 3) * stride), mask);
        Transpose4(a, bb, c, d);
        Store12(dst0 + 3 * k, _mm_shuffle_epi8(a, compact));
        Store12(dst0 + row_bytes + 3 * k, _mm_shuffle_epi8(bb, compact));
        Store12(dst0 + 2 * row_bytes + 3 * k, _mm_shuffle_epi8(c, compact));
        Store12(dst0 + 3 * row_bytes + 3 * k, _mm_shuffle_epi8(d, compact));
      }
    }
    for (; r < w; ++r) {
      const std::size_t k = quarter ? w - 1 - r : r;
      for (int jj = 0; jj < 4; ++jj) {
        const std::size_t src_col = quarter ? b + jj : h - 1 - b - jj;
        std::memcpy(dst0 + jj * row_bytes + 3 * k, image + r * stride + 3 * src_col, 3);
      }
    }
  }
  for (; j < n; ++j) {
    const std::size_t b = f + static_cast<std::size_t>(j);
    std::uint8_t* dst = rows + static_cast<std::size_t>(j) * row_bytes;
    for (std::size_t k = 0; k < w; ++k) {
      const std::size_t src_row = quarter ? w - 1 - k : k;
      const std::size_t src_col = quarter ? b : h - 1 - b;
      std::memcpy(dst + 3 * k, image + src_row * stride + 3 * src_col, 3);
    }
  }
}
