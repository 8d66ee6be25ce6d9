// Integral and squared integral images of the detector's current region, at
// full resolution or resampled, and the dark-image tone table.
#include <cmath>

#include "spoolrenderer/imagecorrection/face/ec_face.h"

namespace {

// Builds the running sums of gray values and of their squares that window tests read, for a region
// copied pixel by pixel or resampled. Prepare lays out the row pointers in the detector's buffers,
// then AddRow fills the rows from top to bottom, each from the one above. A dark image passes
// through a brightening table first. Each build overwrites the previous one, so a scan must finish
// before the next region is built.
struct ToneTable {
  uint8_t v[256];
  ToneTable() {
    // Gamma 0.6 lifts dark tones and keeps both ends: 0 stays 0, 64 becomes 111, 255 stays 255.
    for (int g = 0; g < 256; ++g) v[g] = static_cast<uint8_t>(std::lround(255.0 * std::pow(g / 255.0, 0.6)));
  }
};

// Sets up the buffers for (w + 1) x (h + 1) positions; false when they do not fit.
bool Prepare(ECFaceDetector* c, int32_t w, int32_t h) {
  // One extra row and column hold zeros, so h + 1 rows must fit the pointer table and (w + 1) * (h
  // + 1) entries the buffers.
  if (!c || !c->integral || !c->squared || w < 1 || h < 1 || h + 1 > EC_FACE_MAX_ROWS) return false;
  if (static_cast<int64_t>(w + 1) * (h + 1) > c->integral_capacity) return false;
  c->integral_w = w + 1;
  c->integral_h = h + 1;
  for (int32_t r = 0; r <= h; ++r) {
    c->rows[r] = c->integral + static_cast<size_t>(r) * (w + 1);
    c->sq_rows[r] = c->squared + static_cast<size_t>(r) * (w + 1);
  }
  // Only row 0 is cleared here; AddRow writes the leading zero of the other rows.
  for (int32_t x = 0; x <= w; ++x) c->rows[0][x] = c->sq_rows[0][x] = 0;
  return true;
}

// Adds one row of gray values (already through the tone table) as row r + 1.
void AddRow(ECFaceDetector* c, int32_t r, const uint8_t* gray, int32_t w) {
  // Row r must already be complete, so rows are added in rising order from 0.
  uint32_t* above = c->rows[r];
  uint32_t* out = c->rows[r + 1];
  uint32_t* sq_above = c->sq_rows[r];
  uint32_t* sq_out = c->sq_rows[r + 1];
  uint32_t run = 0, sq_run = 0;
  out[0] = sq_out[0] = 0;
  for (int32_t x = 0; x < w; ++x) {
    run += gray[x];
    sq_run += static_cast<uint32_t>(gray[x]) * gray[x];
    // Pixels 10, 20 below sums 0, 5, 9 give 0, 15, 39. The unsigned sums may wrap, yet corner
    // differences stay right while the window's own sum fits 32 bits.
    out[x + 1] = run + above[x + 1];
    sq_out[x + 1] = sq_run + sq_above[x + 1];
  }
}

template <int Bpp>
int Full(ECFaceDetector* c, const uint8_t* pixels, int32_t bpr, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Only the lower bounds are tested here; the caller keeps x + w and y + h inside the image.
  if (!pixels || x < 0 || y < 0 || !Prepare(c, w, h)) return EC_FACE_BAD_ARG;
  const uint8_t* tone = c->dark ? ECFace_DarkToneTable() : nullptr;
  uint8_t gray[256];
  // The row buffer on the stack limits a region to 256 columns.
  if (w > 256) return EC_FACE_BAD_ARG;
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* p = pixels + static_cast<size_t>(y + r) * bpr + static_cast<size_t>(x) * Bpp;
    for (int32_t i = 0; i < w; ++i, p += Bpp) {
      const int32_t g = Bpp == 3 ? ECFace_Gray(p) : p[0];
      gray[i] = static_cast<uint8_t>(tone ? tone[g] : g);
    }
    AddRow(c, r, gray, w);
  }
  return 0;
}

// Source coordinate: clamped 12-bit fixed point, then pixel and 7-bit fraction.
inline void Coord(int32_t at, int32_t high, int32_t* pixel, int32_t* frac) {
  // The first sample lies before pixel 0 and is clamped to it. Position 5376 gives pixel 1 and
  // fraction 40, that is 1 + 40/128.
  if (at < 0) at = 0;
  if (at > high) at = high;
  *pixel = at >> 12;
  *frac = (at >> 5) & 0x7F;
}

template <int Bpp>
int Scaled(ECFaceDetector* c, const uint8_t* pixels, int32_t bpr, int32_t w, int32_t h, int32_t ow, int32_t oh) {
  // Bilinear sampling needs two pixels each way. Prepare also rejects an output side below 1,
  // which the divisions below rely on.
  if (!pixels || w < 2 || h < 2 || w > 4096 || h > 4096 || ow > 256 || !Prepare(c, ow, oh)) return EC_FACE_BAD_ARG;
  const uint8_t* tone = c->dark ? ECFace_DarkToneTable() : nullptr;
  const int32_t sx = (w << 12) / ow;
  const int32_t sy = (h << 12) / oh;
  // Equals (w - 2) << 12, so the right neighbour px + 1 never passes the last column; high_y does
  // the same for row1.
  const int32_t high_x = (w << 12) - 8192;
  const int32_t high_y = (h << 12) - 8192;
  uint8_t gray[256];
  // Sampling starts a quarter pixel before the edge. From 400 to 250 columns the step is 6553, so
  // the second sample is at 5529: pixel 1, fraction 44.
  int32_t at_y = -1024;
  for (int32_t r = 0; r < oh; ++r, at_y += sy) {
    int32_t py, fy;
    Coord(at_y, high_y, &py, &fy);
    const uint8_t* row0 = pixels + static_cast<size_t>(py) * bpr;
    const uint8_t* row1 = row0 + bpr;
    int32_t at_x = -1024;
    for (int32_t i = 0; i < ow; ++i, at_x += sx) {
      int32_t px, fx;
      Coord(at_x, high_x, &px, &fx);
      int32_t ch[3];
      // Channels are interpolated separately and turned to gray afterwards, and the tone table
      // comes last, as in the full-size path.
      for (int k = 0; k < Bpp; ++k) {
        const int32_t p00 = row0[px * Bpp + k], p01 = row0[(px + 1) * Bpp + k];
        const int32_t p10 = row1[px * Bpp + k], p11 = row1[(px + 1) * Bpp + k];
        const int32_t top = (p00 * (128 - fx) + p01 * fx) >> 7;
        const int32_t bottom = (p10 * (128 - fx) + p11 * fx) >> 7;
        ch[k] = (top * (128 - fy) + bottom * fy) >> 7;
      }
      int32_t g = ch[0];
      if (Bpp == 3) {
        const uint8_t b[3] = {static_cast<uint8_t>(ch[0]), static_cast<uint8_t>(ch[1]), static_cast<uint8_t>(ch[2])};
        g = ECFace_Gray(b);
      }
      gray[i] = static_cast<uint8_t>(tone ? tone[g] : g);
    }
    AddRow(c, r, gray, ow);
  }
  return 0;
}

}  // namespace

extern "C" {

const uint8_t* ECFace_DarkToneTable(void) {
  // Built on the first call and shared by all detectors afterwards; the returned pointer stays
  // valid.
  static const ToneTable table;
  return table.v;
}

int ECFace_IntegralGray(ECFaceDetector* c, const uint8_t* pixels, int32_t bpr, int32_t x, int32_t y, int32_t w,
                        int32_t h) {
  return Full<1>(c, pixels, bpr, x, y, w, h);
}

int ECFace_IntegralColor(ECFaceDetector* c, const uint8_t* pixels, int32_t bpr, int32_t x, int32_t y, int32_t w,
                         int32_t h) {
  return Full<3>(c, pixels, bpr, x, y, w, h);
}

int ECFace_IntegralColorScaled(ECFaceDetector* c, const uint8_t* pixels, int32_t bpr, int32_t w, int32_t h,
                               int32_t ow, int32_t oh) {
  return Scaled<3>(c, pixels, bpr, w, h, ow, oh);
}

int ECFace_IntegralGrayScaled(ECFaceDetector* c, const uint8_t* pixels, int32_t bpr, int32_t w, int32_t h,
                              int32_t ow, int32_t oh) {
  return Scaled<1>(c, pixels, bpr, w, h, ow, oh);
}

}  // extern "C"
