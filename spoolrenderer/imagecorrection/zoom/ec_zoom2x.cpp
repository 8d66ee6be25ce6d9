// Separable enlargement by 2: every source pixel becomes a 2 x 2 block, the
// source pixel at its top left, vertical pass through the weight tables,
// horizontal pass through the kernel's fixed weights.
#include <cstring>

#include "spoolrenderer/imagecorrection/zoom/ec_zoom_kernels.h"

namespace {

inline uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Outer and inner horizontal weight; Linear: the inner taps only for (0, 1)
// and a plain mean for (1, 1).
template <int32_t Outer, int32_t Inner, bool Linear>
int64_t Separable2x(int32_t x0, int32_t x1, const uint8_t* const* rows, const int32_t* offsets,
                    uint8_t* const* out_rows, int32_t block_stride, int32_t pixel_stride, int32_t ch2_offset,
                    int32_t ch1_offset, int32_t ch0_offset, const int32_t* const* tables) {
  // An empty run returns here, before a row, an offset or a weight table is read.
  if (x1 < x0) return 0;
  const int32_t* t0 = tables[0];
  const int32_t* t1 = tables[1];
  const int32_t pos[3] = {ch0_offset, ch1_offset, ch2_offset};
  // s[channel][row][column]; v[channel][column]: the vertical sums of the
  // window's columns, slid along with it.
  uint8_t s[3][4][4];
  int32_t v[3][4];
  const uint8_t* run[4];
  for (int r = 0; r < 4; ++r) {
    // Loads columns x0 - 1, x0 and x0 + 1 into cells 1..3. Cell 0 stays unset because the main
    // loop shifts before it reads, which puts x0 - 1 in cell 0 and x0 in cell 1.
    for (int c = 1; c < 4; ++c)
      for (int ch = 0; ch < 3; ++ch) s[ch][r][c] = rows[r][offsets[c - 1] + ch];
    // From the fourth column on, pixels are read one after another up to column x1 + 2, so each
    // row must hold two more pixels after the run. The offsets can repeat edge pixels only within
    // the first four columns.
    run[r] = rows[r] + offsets[3];
  }
  for (int ch = 0; ch < 3; ++ch)
    for (int c = 1; c < 4; ++c)
      v[ch][c] = t0[s[ch][0][c]] + t1[s[ch][1][c]] + t1[s[ch][2][c]] + t0[s[ch][3][c]];
  uint8_t* out0 = out_rows[0];
  uint8_t* out1 = out_rows[1];
  for (int32_t x = x0; x <= x1; ++x) {
    for (int r = 0; r < 4; ++r) {
      for (int ch = 0; ch < 3; ++ch) {
        s[ch][r][0] = s[ch][r][1];
        s[ch][r][1] = s[ch][r][2];
        s[ch][r][2] = s[ch][r][3];
        s[ch][r][3] = run[r][ch];
      }
      run[r] += 3;
    }
    for (int ch = 0; ch < 3; ++ch) {
      const uint8_t(*w)[4] = s[ch];
      int32_t* vs = v[ch];
      vs[0] = vs[1], vs[1] = vs[2], vs[2] = vs[3];
      // Only the entering column needs table look-ups; the other three sums are reused from the
      // previous step.
      vs[3] = t0[w[0][3]] + t1[w[1][3]] + t1[w[2][3]] + t0[w[3][3]];
      int32_t right;
      int32_t centre;
      if constexpr (Linear) {
        right = (t1[w[1][1]] + t1[w[1][2]] + 512) >> 10;
        // Each vertical sum carries a scale of 1024, so two of them added carry 2048: hence the
        // shift by 11 and the rounding half of 1024.
        centre = (vs[1] + vs[2] + 1024) >> 11;
      } else {
        right = (t0[w[1][0]] + t1[w[1][1]] + t1[w[1][2]] + t0[w[1][3]] + 512) >> 10;
        // Vertical and horizontal weights each carry 1024, so the product has a scale of 2^20 and
        // 524288 is its half. The sums come in unrounded and unclamped, so rounding happens once.
        centre = (Inner * (vs[1] + vs[2]) + Outer * (vs[0] + vs[3]) + 524288) >> 20;
      }
      const int32_t p = pos[ch];
      out0[p] = w[1][1];
      out0[pixel_stride + p] = Clamp(right);
      out1[p] = Clamp((vs[1] + 512) >> 10);
      out1[pixel_stride + p] = Clamp(centre);
    }
    out0 += block_stride;
    out1 += block_stride;
  }
  return 0;
}

}  // namespace

extern "C" {

// The linear branch ignores both template weights, but the vertical sums still read tables[0]; it
// must hold zeros for a plain mean of two rows.
int64_t ECZoom_Linear2x(EC_ZOOM_KERNEL_ARGS) {
  (void)count, (void)x0_copy, (void)x1_copy, (void)scale;
  return Separable2x<0, 512, true>(x0, x1, rows, offsets, out_rows, block_stride, pixel_stride, ch2_offset,
                                   ch1_offset, ch0_offset, tables);
}

// The four taps add up to 2 * (704 - 192) = 1024, so flat areas keep their value. The tables must
// come from the same pair, or the two passes would filter differently.
int64_t ECZoom_CubicA2x(EC_ZOOM_KERNEL_ARGS) {
  (void)count, (void)x0_copy, (void)x1_copy, (void)scale;
  return Separable2x<-192, 704, false>(x0, x1, rows, offsets, out_rows, block_stride, pixel_stride, ch2_offset,
                                       ch1_offset, ch0_offset, tables);
}

int64_t ECZoom_CubicB2x(EC_ZOOM_KERNEL_ARGS) {
  (void)count, (void)x0_copy, (void)x1_copy, (void)scale;
  return Separable2x<-256, 768, false>(x0, x1, rows, offsets, out_rows, block_stride, pixel_stride, ch2_offset,
                                       ch1_offset, ch0_offset, tables);
}

int64_t ECZoom_CubicC2x(EC_ZOOM_KERNEL_ARGS) {
  (void)count, (void)x0_copy, (void)x1_copy, (void)scale;
  return Separable2x<-384, 896, false>(x0, x1, rows, offsets, out_rows, block_stride, pixel_stride, ch2_offset,
                                       ch1_offset, ch0_offset, tables);
}

ECZoomKernel ECZoom_SeparableKernel(int32_t interp_kind) {
  switch (interp_kind) {
    case 2: return ECZoom_CubicA2x;
    case 3: return ECZoom_CubicB2x;
    case 4: return ECZoom_CubicC2x;
    default: return ECZoom_Linear2x;
  }
}

// Looks only at the low 16 bits of the kind; an unknown kind gets the layout of kind 2. Each
// output pointer may be null, and the result is 0 in every case.
int ECZoom_GetChannelOffsets(uint32_t kind, int32_t* off2, int32_t* off1, int32_t* off0, int32_t* bytes) {
  int32_t o2 = 0, o1 = 1, o0 = 2, n = 3;
  switch (kind & 0xFFFFu) {
    case 1: o2 = 2; o0 = 0; break;
    case 2: break;
    case 4: o2 = 3; o1 = 2; o0 = 1; n = 4; break;
    case 8: n = 4; break;
    default: break;
  }
  if (off2) *off2 = o2;
  if (off1) *off1 = o1;
  if (off0) *off0 = o0;
  if (bytes) *bytes = n;
  return 0;
}

}  // extern "C"
