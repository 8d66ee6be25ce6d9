// Edge-directed enlargement by 3: every source pixel becomes a 3 x 3 block,
// each block pixel chosen per channel between a separable cubic estimate and
// the edge pattern of the neighbourhood by the cubic estimate's brightness.
#include <cstring>

#include "spoolrenderer/imagecorrection/zoom/ec_zoom_kernels.h"

namespace {

inline int32_t Clamp(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// H0..H3 are the horizontal weights for the tap distances 4/3, 1/3, 2/3 and 5/3, the same order as
// the tables. The tables must be built from the same four values.
template <int32_t H0, int32_t H1, int32_t H2, int32_t H3>
int64_t Edge3x(int32_t x0, int32_t x1, const uint8_t* const* rows, const int32_t* offsets, uint8_t* const* out_rows,
               int32_t pixel_stride, int32_t ch2_offset, int32_t ch1_offset, int32_t ch0_offset,
               const int32_t* const* tables) {
  if (x1 < x0) return 0;
  const int32_t* t0 = tables[0];
  const int32_t* t1 = tables[1];
  const int32_t* t2 = tables[2];
  const int32_t* t3 = tables[3];
  const int32_t pos[3] = {ch0_offset, ch1_offset, ch2_offset};
  // Windows row after row (cell 5 i + j); w[channel], g grey.
  uint8_t w[3][25];
  uint8_t g[25];
  const uint8_t* run[5];
  // Columns x0 - 2 to x0 + 1 go into cells 1..4; the first shift moves them to 0..3, so the
  // current source pixel sits at cell 12.
  for (int i = 0; i < 5; ++i) {
    for (int j = 1; j < 5; ++j) {
      const uint8_t* px = rows[i] + offsets[j - 1];
      for (int ch = 0; ch < 3; ++ch) w[ch][5 * i + j] = px[ch];
      g[5 * i + j] = static_cast<uint8_t>((px[0] + px[1] + px[2]) / 3);
    }
    run[i] = rows[i] + offsets[4];
  }
  // Local copies advance through the output, so the caller's pointers stay as they are. Blocks
  // follow each other directly, which is why no block stride is needed.
  uint8_t* out[3] = {out_rows[0], out_rows[1], out_rows[2]};
  int32_t pattern[3][3][3];  // [row][channel][column]
  int32_t* pattern_rows[9];
  for (int r = 0; r < 3; ++r)
    for (int ch = 0; ch < 3; ++ch) pattern_rows[3 * r + ch] = pattern[r][ch];
  int32_t cubic[3][3][3];  // [channel][row][column]
  // Vertical sums of the window's columns for the rows at y - 1/3 and
  // y + 1/3, slid along with the window.
  int32_t up[3][5], low[3][5];
  for (int ch = 0; ch < 3; ++ch)
    for (int j = 1; j < 5; ++j) {
      const uint8_t* s = w[ch];
      // For the row at y - 1/3 the centre row is 1/3 away, the row above 2/3, the row below 4/3
      // and the second row above 5/3. The row at y + 1/3 mirrors this.
      up[ch][j] = t0[s[15 + j]] + t1[s[10 + j]] + t2[s[5 + j]] + t3[s[j]];
      low[ch][j] = t0[s[5 + j]] + t1[s[10 + j]] + t2[s[15 + j]] + t3[s[20 + j]];
    }

  for (int32_t x = x0; x <= x1; ++x) {
    // One step left: moving the 25 cells down by one moves every row's
    // columns 1..4 to 0..3; column 4 then takes the new source column.
    std::memmove(g, g + 1, 24);
    for (auto& wc : w) std::memmove(wc, wc + 1, 24);
    for (int i = 0; i < 5; ++i) {
      const uint8_t* px = run[i];
      for (int ch = 0; ch < 3; ++ch) w[ch][5 * i + 4] = px[ch];
      g[5 * i + 4] = static_cast<uint8_t>((px[0] + px[1] + px[2]) / 3);
      run[i] += 3;
    }
    // Needs the complete window, so it must follow the loading of the new column.
    ECZoom_ClassifyEdge3x(g, w[0], w[1], w[2], pattern_rows);

    for (int ch = 0; ch < 3; ++ch) {
      const uint8_t* s = w[ch];
      int32_t* u = up[ch];
      int32_t* l = low[ch];
      u[0] = u[1], u[1] = u[2], u[2] = u[3], u[3] = u[4];
      l[0] = l[1], l[1] = l[2], l[2] = l[3], l[3] = l[4];
      u[4] = t0[s[19]] + t1[s[14]] + t2[s[9]] + t3[s[4]];
      l[4] = t0[s[9]] + t1[s[14]] + t2[s[19]] + t3[s[24]];
      int32_t(*b)[3] = cubic[ch];
      // The left block pixel lies at x - 1/3, so the taps run from right to left: H1 on the centre
      // column, H2 on its left neighbour. The right pixel uses them mirrored.
      b[0][0] = Clamp((H0 * u[3] + H1 * u[2] + H2 * u[1] + H3 * u[0] + 524288) >> 20);
      b[0][1] = Clamp((u[2] + 512) >> 10);
      b[0][2] = Clamp((H0 * u[1] + H1 * u[2] + H2 * u[3] + H3 * u[4] + 524288) >> 20);
      b[2][0] = Clamp((H0 * l[3] + H1 * l[2] + H2 * l[1] + H3 * l[0] + 524288) >> 20);
      b[2][1] = Clamp((l[2] + 512) >> 10);
      b[2][2] = Clamp((H0 * l[1] + H1 * l[2] + H2 * l[3] + H3 * l[4] + 524288) >> 20);
      // The middle block row lies on the source row, so one horizontal pass through the tables is
      // enough and the scale is only 1024.
      b[1][0] = Clamp((t0[s[13]] + t1[s[12]] + t2[s[11]] + t3[s[10]] + 512) >> 10);
      // The source pixel enters unfiltered, but the selection below can still replace it with the
      // pattern value.
      b[1][1] = s[12];
      b[1][2] = Clamp((t0[s[11]] + t1[s[12]] + t2[s[13]] + t3[s[14]] + 512) >> 10);
    }

    for (int r = 0; r < 3; ++r) {
      uint8_t* o = out[r];
      if (!o) continue;
      for (int c = 0; c < 3; ++c) {
        // One sum per block pixel decides for all three channels, so they all take the larger
        // value or all the smaller one.
        const int32_t sum = cubic[0][r][c] + cubic[1][r][c] + cubic[2][r][c];
        for (int ch = 0; ch < 3; ++ch) {
          const int32_t e = cubic[ch][r][c];
          const int32_t p = pattern[r][ch][c];
          // A cubic sum of 385 takes the larger of estimate and pattern, 384 the smaller. With
          // estimate 128 and pattern 176, a bright pixel gives 176 and a dark one 128.
          o[pos[ch]] = static_cast<uint8_t>(sum > 384 ? (e > p ? e : p) : (e < p ? e : p));
        }
        o += pixel_stride;
      }
      out[r] = o;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

// These weights add up to 1023, not 1024, yet rounding keeps flat areas: (1023 * 255 + 512) >> 10
// is still 255.
int64_t ECZoom_EdgeA3x(EC_ZOOM_KERNEL_ARGS) {
  (void)count, (void)x0_copy, (void)x1_copy, (void)scale, (void)block_stride;
  return Edge3x<-152, 834, 417, -76>(x0, x1, rows, offsets, out_rows, pixel_stride, ch2_offset, ch1_offset,
                                     ch0_offset, tables);
}

int64_t ECZoom_EdgeB3x(EC_ZOOM_KERNEL_ARGS) {
  (void)count, (void)x0_copy, (void)x1_copy, (void)scale, (void)block_stride;
  return Edge3x<-228, 872, 493, -114>(x0, x1, rows, offsets, out_rows, pixel_stride, ch2_offset, ch1_offset,
                                      ch0_offset, tables);
}

int64_t ECZoom_EdgeC3x(EC_ZOOM_KERNEL_ARGS) {
  (void)count, (void)x0_copy, (void)x1_copy, (void)scale, (void)block_stride;
  return Edge3x<-303, 910, 569, -152>(x0, x1, rows, offsets, out_rows, pixel_stride, ch2_offset, ch1_offset,
                                      ch0_offset, tables);
}

ECZoomKernel ECZoom_EdgeKernel(int32_t interp_kind) {
  switch (interp_kind) {
    case 3: return ECZoom_EdgeB3x;
    case 4: return ECZoom_EdgeC3x;
    default: return ECZoom_EdgeA3x;
  }
}

}  // extern "C"
