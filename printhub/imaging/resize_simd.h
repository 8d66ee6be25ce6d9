#pragma once
// Vector forms of the scaler's inner loops and the choice between them.
#include <cstddef>
#include <cstdint>

enum : int { kResizeSimdNone = 0, kResizeSimdAvx2 = 1 };

// The best form this processor runs (detected once).
int ResizeSimdLevel();
// Tests: use at most `level` (never more than the processor has).
void ResizeForceSimdLevel(int level);

#if defined(__x86_64__)
void VerticalPass8Avx2(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2,
                       const std::uint8_t* r3, const std::int16_t* k, std::int32_t* v,
                       std::int32_t first, std::int32_t last);
// Reads up to one 32-bit value past the last tap of the last pixel.
template <int C>
void HorizontalPass8Avx2(const std::int32_t* v, const std::int32_t* column,
                         const std::int32_t* fraction, const std::int16_t (*kernel)[4],
                         std::int32_t count, std::uint8_t* out);
// Rotated rows [first, first + n) of a 3-byte-pixel image (angle 9000,
// 18000 or 27000, as the scaler's pull mode reads them) into rows.
void RotateBlock3Avx2(const std::uint8_t* image, std::size_t stride, std::size_t w, std::size_t h,
                      std::int32_t angle, std::int32_t first, std::int32_t n, std::uint8_t* rows,
                      std::size_t row_bytes);
#endif
