// Noise reduction kernels of methods 1 and 2.
#include "spoolrenderer/imagecorrection/ec_noise.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A kernel is sixteen of these with equal weight, so a repeated offset counts more and {0, 0}
// entries add weight to the centre. The sixteen samples are why the sums are divided by 16.
struct Offset {
  int8_t row, col;  // relative to the centre
};
using Kernel = Offset[16];

// Method 1 kernels, positions relative to (4, 4) of a 9 x 9 window.
constexpr Kernel kKernels[8] = {
    {{-1, 0}, {0, -1}, {0, 1}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
     {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 0}, {-1, 0}, {0, -1}, {0, -1},
     {0, 1}, {0, 1}, {1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{-2, 0}, {0, -2}, {0, 2}, {2, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1},
     {-1, 0}, {0, -1}, {0, 1}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{-4, 0}, {-3, -3}, {-3, 3}, {-2, 0}, {-1, -2}, {-1, 2}, {0, -4}, {0, 4},
     {1, -2}, {1, 2}, {2, 0}, {3, -3}, {3, 3}, {4, 0}, {0, 0}, {0, 0}},
    {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 0}, {-1, 0}, {0, -1}, {0, -1},
     {0, 1}, {0, 1}, {1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{-2, 0}, {0, -2}, {0, 2}, {2, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1},
     {-1, 0}, {0, -1}, {0, 1}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1},
     {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}},
    {{-4, -4}, {-4, 0}, {-4, 4}, {-2, -2}, {-2, 2}, {-1, 0}, {0, -4}, {0, -1},
     {0, 1}, {0, 4}, {1, 0}, {2, -2}, {2, 2}, {4, -4}, {4, 0}, {4, 4}},
};

// t1 and t2 are limits for the first gradient measure of luminance, t3 for its second, and t4 for
// the second measure of the chroma planes. A wide level samples 4 rows and columns away instead of
// 1.
struct Method1 {
  int32_t t1, t2, t3, t4, wide, window;
};
// The window reaches twice the sampling distance to each side, because chroma has half the rows: 4
// chroma rows below the centre need 8 image lines.
constexpr Method1 kMethod1[5] = {
    {500, 250, 100, 500, 0, 5},       {5000, 1000, 500, 1500, 0, 5},    {30000, 3000, 1000, 500, 1, 17},
    {50000, 10000, 2000, 1500, 1, 17}, {80000, 15000, 10000, 2500, 1, 17},
};

// The window is centred on centre_row, and centre_col doubles as the luminance padding. The chroma
// ring has 2 * spacing + 1 rows, and above and below bound the brightness difference of samples
// that are averaged.
struct Method2 {
  int32_t window, chroma_rows, centre_row, centre_col, spacing, above, below;
};
constexpr Method2 kMethod2[5] = {
    {5, 3, 2, 2, 1, 16, 8},      {9, 5, 4, 4, 2, 16, 8},     {13, 7, 6, 6, 3, 16, 8},
    {21, 11, 10, 10, 5, 18, 9}, {21, 11, 10, 20, 5, 22, 16},
};

// Method 2 sample patterns as (row, column) in the level's window.
constexpr int8_t kPatterns[5][16][2] = {
    {{0, 0}, {0, 2}, {0, 4}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1},
     {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {4, 0}, {4, 2}, {4, 4}},
    {{0, 4}, {2, 2}, {2, 4}, {2, 6}, {3, 3}, {3, 5}, {4, 0}, {4, 2},
     {4, 6}, {4, 8}, {5, 3}, {5, 5}, {6, 2}, {6, 4}, {6, 6}, {8, 4}},
    {{0, 6}, {2, 2}, {2, 10}, {3, 6}, {4, 4}, {4, 8}, {6, 0}, {6, 3},
     {6, 9}, {6, 12}, {8, 4}, {8, 8}, {9, 6}, {10, 2}, {10, 10}, {12, 6}},
    {{0, 10}, {4, 10}, {6, 6}, {6, 14}, {3, 3}, {3, 17}, {10, 0}, {10, 4},
     {10, 16}, {10, 20}, {17, 3}, {17, 17}, {14, 6}, {14, 14}, {16, 10}, {20, 10}},
    {{0, 20}, {4, 20}, {5, 11}, {5, 29}, {8, 16}, {8, 24}, {10, 0}, {10, 6},
     {10, 34}, {10, 40}, {12, 16}, {12, 24}, {15, 11}, {15, 29}, {16, 20}, {20, 20}},
};

// Chroma pairs are aligned to even image columns. A line that starts at column 3 with 4 pixels has
// offset 1 and forms three blocks: pixel 0, pixels 1 and 2, pixel 3.
int32_t BlockOffset(const ECFilterLine* v) { return v->column & 1; }
int32_t Blocks(const ECFilterLine* v) { return (v->width + BlockOffset(v) + 1) >> 1; }

// Moves row pointers, not pixels: the oldest row becomes the last one, ready to be overwritten by
// the next line.
void Rotate(ECRowSet& set) {
  if (set.count < 2) return;
  uint8_t* oldest = set.rows[0];
  std::memmove(set.rows, set.rows + 1, sizeof(uint8_t*) * (set.count - 1));
  set.rows[set.count - 1] = oldest;
}

void Pad(uint8_t* row, int32_t samples, int32_t padding) {
  if (samples <= 0) return;
  // Repeating the edge samples lets the kernels read beyond both ends of a line without a test per
  // pixel.
  std::memset(row, row[padding], padding);
  std::memset(row + padding + samples, row[padding + samples - 1], padding);
}

template <typename T>
void Components(const T* px, const int32_t* pos, bool ycc, int32_t shift, int32_t& y, int32_t& cr, int32_t& cb) {
  if (ycc) {
    y = px[0] >> shift, cr = px[1] >> shift, cb = px[2] >> shift;
    return;
  }
  const int32_t r = px[pos[0]] >> shift, g = px[pos[1]] >> shift, b = px[pos[2]] >> shift;
  // The weights add up to 128 and 64 rounds. A grey of 100 gives a luminance of 100 and 127 for
  // both differences, the neutral value.
  y = (76 * g + 38 * r + 14 * b + 64) >> 7;
  cr = (r - y + 255) >> 1;
  cb = (b - y + 255) >> 1;
}

// Writes one luminance sample per pixel and one chroma pair per block of two columns. With parity
// set, the chroma is averaged into what the row already holds, so the block's first line must have
// been converted before.
template <typename T>
void ToPlanes(const ECFilterLine* v, const T* line, uint8_t* luma, uint8_t* cr, uint8_t* cb, int32_t parity,
              int32_t padding, int32_t chroma_pad) {
  int32_t bytes = 0, pos[3];
  EC_GetPixelLayout(v->format, &bytes, pos);
  const bool ycc = v->format == 6;
  // Of a 16-bit sample just the high byte goes into the planes.
  const int32_t shift = sizeof(T) == 2 ? 8 : 0;
  const int32_t n = v->width, off = BlockOffset(v), blocks = Blocks(v);
  for (int32_t c = 0; c < blocks; ++c) {
    int32_t first = 2 * c - off, last = first + 1;
    // The first and last block may have a single pixel inside the line; it is then taken unhalved.
    first = std::max(first, 0);
    last = std::min(last, n - 1);
    int32_t sy, scr = 0, scb = 0, count = 0;
    for (int32_t i = first; i <= last; ++i) {
      int32_t pcr, pcb;
      Components(line + static_cast<size_t>(i) * bytes, pos, ycc, shift, sy, pcr, pcb);
      luma[padding + i] = static_cast<uint8_t>(sy);
      scr += pcr, scb += pcb, ++count;
    }
    const int32_t hcr = count == 2 ? scr >> 1 : scr, hcb = count == 2 ? scb >> 1 : scb;
    uint8_t* pr = cr + chroma_pad + c;
    uint8_t* pb = cb + chroma_pad + c;
    if (parity) {
      *pr = static_cast<uint8_t>((*pr + hcr) >> 1);
      *pb = static_cast<uint8_t>((*pb + hcb) >> 1);
    } else {
      *pr = static_cast<uint8_t>(hcr);
      *pb = static_cast<uint8_t>(hcb);
    }
  }
  Pad(luma, n, padding);
  Pad(cr, blocks, chroma_pad);
  Pad(cb, blocks, chroma_pad);
}

inline int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// Reverses Components, spreading each chroma value over its block with the same column offset as
// ToPlanes. Bytes outside the three components are not written.
template <typename T>
void FromPlanes(const ECFilterLine* v, const int32_t* luma, const int32_t* cr, const int32_t* cb, T* out) {
  int32_t bytes = 0, pos[3];
  EC_GetPixelLayout(v->format, &bytes, pos);
  const bool ycc = v->format == 6;
  const bool wide = sizeof(T) == 2;
  const int32_t off = BlockOffset(v);
  for (int32_t i = 0; i < v->width; ++i) {
    T* px = out + static_cast<size_t>(i) * bytes;
    const int32_t c = (i + off) >> 1;
    const int32_t y = luma[i], r_ = cr[c], b_ = cb[c];
    int32_t comp[3];
    if (ycc) {
      comp[0] = y, comp[1] = r_, comp[2] = b_;
    } else {
      // Neutral differences of 127 cancel here: 2 * 127 - 254 is 0, so red and blue equal the
      // luminance.
      comp[0] = Clamp(2 * r_ + y - 254, 255);
      comp[2] = Clamp(2 * b_ + y - 254, 255);
      // Green is the luminance formula solved for g. With both differences at 127 the shifted term
      // is 127 as well, and green equals the luminance.
      comp[1] = Clamp(((22309 - 47 * b_) >> 7) + y - r_, 255);
    }
    for (int k = 0; k < 3; ++k) {
      // An 8-bit result returns to the high byte, leaving the low byte 0; 255 becomes 65280.
      const int32_t value = wide ? std::min(comp[k] << 8, 65280) : comp[k];
      px[ycc ? k : pos[k]] = static_cast<T>(value);
    }
  }
}

int32_t PixelBytes(const ECFilterLine* v) {
  int32_t bytes = 0;
  EC_GetPixelLayout(v->format, &bytes, nullptr);
  return bytes * (v->bits == 16 ? 2 : 1);
}

// Copies R, G and B of the centre line (other bytes of `out` untouched).
void CopyColours(const ECFilterLine* v, const uint8_t* in, uint8_t* out) {
  int32_t bytes = 0, pos[3];
  EC_GetPixelLayout(v->format, &bytes, pos);
  const int32_t size = v->bits == 16 ? 2 : 1;
  for (int32_t i = 0; i < v->width; ++i) {
    const size_t at = static_cast<size_t>(i) * bytes * size;
    for (int k = 0; k < 3; ++k) {
      const int32_t p = v->format == 6 ? k : pos[k];
      std::memcpy(out + at + p * size, in + at + p * size, size);
    }
  }
}

bool GoodView(const ECFilterLine* v, const ECNoiseState* s) {
  if (!v || !s || !s->tables || v->width <= 0 || (v->bits != 8 && v->bits != 16)) return false;
  // An odd starting column takes up one more position, so it counts against the capacity. A
  // capacity of 0 skips this test.
  if (s->capacity > 0 && v->width + (v->column & 1) > s->capacity) return false;
  int32_t bytes = 0;
  EC_GetPixelLayout(v->format, &bytes, nullptr);
  return bytes > 0;
}

// Converts a line of image row `row` into the planes, rotating the rings.
void Convert(const ECFilterLine* v, ECNoiseState* s, ECRowSet* sets, int32_t luma_pad, int32_t chroma_pad,
             const uint8_t* line, int32_t row) {
  Rotate(sets[0]);
  const int32_t block = row >> 1;
  int32_t parity = 0;
  // Luminance takes a new ring row per line, chroma one per two image rows. Row 4 opens block 2
  // and row 5 is averaged into it; an odd row that arrives first opens its block by itself.
  if ((row & 1) && s->chroma_block == block) {
    parity = 1;
  } else {
    Rotate(sets[1]);
    Rotate(sets[2]);
  }
  s->chroma_block = block;
  uint8_t* luma = sets[0].rows[sets[0].count - 1];
  uint8_t* cr = sets[1].rows[sets[1].count - 1];
  uint8_t* cb = sets[2].rows[sets[2].count - 1];
  if (v->bits == 16) {
    ToPlanes(v, reinterpret_cast<const uint16_t*>(line), luma, cr, cb, parity, luma_pad, chroma_pad);
  } else {
    ToPlanes(v, line, luma, cr, cb, parity, luma_pad, chroma_pad);
  }
}

struct Sums {
  int32_t g1, g2;
};

// Gradient measures at (x, centre) of a plane whose rows are `rows` (centre
// index `c`), with distances d and e.
inline Sums Gradients(uint8_t* const* rows, int32_t c, int32_t x, int32_t d, int32_t e) {
  const uint8_t* up = rows[c - d];
  const uint8_t* mid = rows[c];
  const uint8_t* dn = rows[c + d];
  const uint8_t* ue = rows[c - e];
  const uint8_t* de = rows[c + e];
  const int32_t lft = ue[x - d] + mid[x - d] + de[x - d];
  const int32_t rgt = ue[x + d] + mid[x + d] + de[x + d];
  const int32_t top = up[x - e] + up[x] + up[x + e];
  const int32_t bot = dn[x - e] + dn[x] + dn[x + e];
  const int32_t mh = mid[x - d] + mid[x] + mid[x + d];
  const int32_t mv = up[x] + mid[x] + dn[x];
  // The first measure compares opposite sides, the second compares sides with the centre lines. A
  // vertical line of 10 on a ground of 0 gives 0 for g1 but 30 * 30 + 30 * 30 = 1800 for g2, so a
  // thin line is still noticed.
  const int32_t a = lft - rgt, b = top - bot;
  const int32_t p = rgt - mv, q = bot - mh, r = lft - mv, t = top - mh;
  return {a * a + b * b, p * p + q * q + r * r + t * t};
}

inline int32_t KernelSum(uint8_t* const* rows, int32_t c, int32_t x, const Kernel& k) {
  int32_t sum = 0;
  for (const Offset& o : k) sum += rows[c + o.row][x + o.col];
  return sum;
}

}  // namespace

extern "C" {

// Gives the number of lines that the caller must pass to the matching filter; the prepare step
// reads one fewer. An unknown method or level gives 0.
int32_t ECNoise_WindowLines(int32_t method, int32_t level) {
  if (level < 1 || level > 5) return 0;
  if (method == 1) return kMethod1[level - 1].window;
  if (method == 2) return kMethod2[level - 1].window;
  return 0;
}

// Converts one line with the same padding for luminance and chroma, unlike method 2, whose planes
// are padded differently.
int ECNoise_ToPlanes(const ECFilterLine* stage, ECNoiseState*, const uint8_t* line, uint8_t* luma, uint8_t* cr,
                     uint8_t* cb, int32_t parity, int32_t padding) {
  if (!stage || !line || !luma || !cr || !cb || padding < 0) return EC_CORR_BAD_ARGUMENT;
  if (stage->bits == 16) {
    ToPlanes(stage, reinterpret_cast<const uint16_t*>(line), luma, cr, cb, parity, padding, padding);
  } else {
    ToPlanes(stage, line, luma, cr, cb, parity, padding, padding);
  }
  return 0;
}

int ECNoise_FromPlanes(const ECFilterLine* stage, ECNoiseState*, const int32_t* luma, const int32_t* cr,
                       const int32_t* cb, uint8_t* out) {
  if (!stage || !luma || !cr || !cb || !out) return EC_CORR_BAD_ARGUMENT;
  if (stage->bits == 16) {
    FromPlanes(stage, luma, cr, cb, reinterpret_cast<uint16_t*>(out));
  } else {
    FromPlanes(stage, luma, cr, cb, out);
  }
  return 0;
}

// Checks the buffers against the level and fills the rings with all but the last line of the first
// window; ECNoise_Filter1 adds that one. Must be called before the first row is filtered.
int ECNoise_Prepare1(const ECFilterLine* stage, ECNoiseState* state, const uint8_t* const* lines) {
  if (!state) return EC_CORR_BAD_ARGUMENT;
  // Cleared before the checks, so that after a failed prepare the filter passes lines through
  // unchanged in colour.
  state->prepared = 0;
  if (!GoodView(stage, state) || !lines) return EC_CORR_BAD_ARGUMENT;
  ECCorrectionTables* t = state->tables;
  const int32_t level = t->noise_level;
  if (level < 1 || level > 5) return EC_CORR_BAD_ARGUMENT;
  const Method1& m = kMethod1[level - 1];
  const int32_t d = m.wide ? 4 : 1, half = m.window / 2;
  // The luminance ring runs from d rows above the centre to half below it: 4 rows for a narrow
  // level, 13 for a wide one. The padding of 4 covers the widest kernel's reach.
  if (!t->nr_sets[0].rows || !t->nr_sets[1].rows || !t->nr_sets[2].rows || !t->nr_lines[0] || !t->nr_lines[1] ||
      !t->nr_lines[2] || t->nr_sets[0].count != d + half + 1 || t->nr_sets[1].count != 2 * d + 1 ||
      t->nr_sets[2].count != 2 * d + 1 || t->nr_geometry[4] < 4)
    return EC_CORR_BAD_ARGUMENT;
  state->method = 1;
  state->level = level;
  state->t1 = m.t1, state->t2 = m.t2, state->t3 = m.t3, state->t4 = m.t4, state->wide = m.wide;
  // No real row gives this value, so the first line converted opens a chroma block and the first
  // row filtered computes its chroma, even if that row is odd.
  state->chroma_block = INT_MIN;
  state->chroma_pair = INT_MIN;
  state->lines = 0;
  const int32_t pad = t->nr_geometry[4];
  // The window has more lines than the luminance ring; the earliest rotate out again but are
  // needed for the chroma rows above the centre.
  for (int32_t i = 0; i + 1 < m.window; ++i) Convert(stage, state, t->nr_sets, pad, pad, lines[i], stage->row - half + i);
  state->prepared = 1;
  t->filter_state[0] = 1;
  return 0;
}

// Same sequence as ECNoise_Prepare1, but the luminance ring holds the full window and the two
// kinds of plane have their own padding.
int ECNoise_Prepare2(const ECFilterLine* stage, ECNoiseState* state, const uint8_t* const* lines) {
  if (!state) return EC_CORR_BAD_ARGUMENT;
  state->prepared = 0;
  if (!GoodView(stage, state) || !lines) return EC_CORR_BAD_ARGUMENT;
  ECCorrectionTables* t = state->tables;
  const int32_t level = t->f2_level;
  if (level < 1 || level > 5) return EC_CORR_BAD_ARGUMENT;
  const Method2& m = kMethod2[level - 1];
  if (!t->f2_sets[0].rows || !t->f2_sets[1].rows || !t->f2_sets[2].rows || !t->f2_lines[0] || !t->f2_lines[1] ||
      !t->f2_lines[2] || t->f2_sets[0].count != m.window || t->f2_sets[1].count != m.chroma_rows ||
      t->f2_sets[2].count != m.chroma_rows)
    return EC_CORR_BAD_ARGUMENT;
  state->method = 2;
  state->level = level;
  state->wide = 0;
  state->chroma_block = INT_MIN;
  state->chroma_pair = INT_MIN;
  state->lines = 0;
  for (int32_t i = 0; i + 1 < m.window; ++i)
    Convert(stage, state, t->f2_sets, m.centre_col, m.spacing, lines[i], stage->row - m.centre_row + i);
  state->prepared = 1;
  t->filter_state[1] = 1;
  return 0;
}

}  // extern "C"

namespace {

// Decides whether a row is filtered. With go false and a return of 0, the row has been dealt with
// here and the caller just returns.
int FilterCommonStart(const ECFilterLine* v, ECNoiseState* s, const uint8_t* const* lines, uint8_t* out,
                      int32_t window, bool& go) {
  go = false;
  if (!v || !s || !lines || !out) return EC_CORR_BAD_ARGUMENT;
  const uint8_t* centre = lines[window / 2];
  if (!s->prepared || !GoodView(v, s)) {
    // Without a successful prepare the centre line's colours are copied, so the output still has a
    // picture.
    if (v->width > 0 && v->bits > 0) CopyColours(v, centre, out);
    return 0;
  }
  // Pixels of 4 or 8 bytes have a fourth component that FromPlanes does not write, so the whole
  // line is copied first.
  if (PixelBytes(v) % 4 == 0) std::memcpy(out, centre, static_cast<size_t>(v->width) * PixelBytes(v));
  go = true;
  return 0;
}

}  // namespace

extern "C" {

// Smooths luminance per pixel and chroma per block with kernels chosen by local gradients. One
// call advances the rings by one line, so rows must be filtered in order after the prepare step.
int ECNoise_Filter1(const ECFilterLine* stage, ECNoiseState* state, const uint8_t* const* lines, uint8_t* out) {
  if (!state) return EC_CORR_BAD_ARGUMENT;
  // The level indexes the table before the prepared flag is looked at, so it is brought into range
  // first.
  const int32_t level = std::clamp(state->level, 1, 5);
  const int32_t window = kMethod1[level - 1].window;
  bool go = false;
  const int rc = FilterCommonStart(stage, state, lines, out, window, go);
  if (!go) return rc;
  ECCorrectionTables* t = state->tables;
  const int32_t half = window / 2, pad = t->nr_geometry[4];
  const int32_t d = state->wide ? 4 : 1, e = state->wide ? 2 : 1;
  const int32_t row = stage->row;
  Convert(stage, state, t->nr_sets, pad, pad, lines[window - 1], row + half);

  // Luminance: the ring holds rows row - d .. row + half; the centre is d.
  uint8_t* yrows[13];
  // Shifting past the padding makes index 0 the first pixel and allows negative column offsets.
  for (int32_t k = 0; k < t->nr_sets[0].count; ++k) yrows[k] = t->nr_sets[0].rows[k] + pad;
  int32_t* fy = t->nr_lines[0];
  for (int32_t x = 0; x < stage->width; ++x) {
    const Sums g = Gradients(yrows, d, x, d, e);
    const int32_t a = g.g1 < state->t1, b = g.g1 < state->t2, c = g.g2 < state->t3;
    // As t2 is below t1, the wide choice runs from 0 to 3. At level 3, g1 = 2000 passes both
    // limits and g2 = 1500 fails t3, giving (1 << 1) + 0 = 2. Flatter surroundings select wider
    // kernels.
    const int32_t k = state->wide ? (a << b) + c : a;
    fy[x] = (KernelSum(yrows, d, x, kKernels[k]) + 8) >> 4;
  }

  // Colour differences once per block row (the first row of the pair).
  const int32_t pair = row >> 1;
  // The second row of a pair reuses the filtered chroma left in nr_lines by the first, so those
  // lines must survive between calls.
  if (!(row & 1) || state->chroma_pair != pair) {
    const int32_t blocks = Blocks(stage);
    for (int plane = 1; plane <= 2; ++plane) {
      uint8_t* crow[9];
      for (int32_t k = 0; k < t->nr_sets[plane].count; ++k) crow[k] = t->nr_sets[plane].rows[k] + pad;
      int32_t* fc = t->nr_lines[plane];
      for (int32_t x = 0; x < blocks; ++x) {
        const Sums g = Gradients(crow, d, x, d, e);
        // Chroma uses kernels 4 to 7: 4 or 6 for narrow levels, 5 or 7 for wide ones, the higher
        // one where the plane is flat.
        const int32_t k = 4 + state->wide + 2 * (g.g2 < state->t4);
        fc[x] = (KernelSum(crow, d, x, kKernels[k]) + 8) >> 4;
      }
    }
    state->chroma_pair = pair;
  }
  ECNoise_FromPlanes(stage, state, fy, t->nr_lines[1], t->nr_lines[2], out);
  state->lines += 1;
  return 0;
}

// Keeps, blends or averages each luminance sample according to its colour and edge strength, and
// smooths chroma with a fixed cross-shaped pattern. Like method 1 it takes rows in order, one new
// line per call.
int ECNoise_Filter2(const ECFilterLine* stage, ECNoiseState* state, const uint8_t* const* lines, uint8_t* out) {
  if (!state) return EC_CORR_BAD_ARGUMENT;
  const int32_t level = std::clamp(state->level, 1, 5);
  const Method2& m = kMethod2[level - 1];
  bool go = false;
  const int rc = FilterCommonStart(stage, state, lines, out, m.window, go);
  if (!go) return rc;
  ECCorrectionTables* t = state->tables;
  const int32_t row = stage->row, pad = m.centre_col, s = m.spacing, h = s / 2;
  Convert(stage, state, t->f2_sets, pad, s, lines[m.window - 1], row + m.centre_row);

  uint8_t* yrows[21];
  for (int32_t k = 0; k < m.window; ++k) yrows[k] = t->f2_sets[0].rows[k] + pad;
  uint8_t* crrows[11];
  uint8_t* cbrows[11];
  for (int32_t k = 0; k < m.chroma_rows; ++k) {
    crrows[k] = t->f2_sets[1].rows[k] + s;
    cbrows[k] = t->f2_sets[2].rows[k] + s;
  }
  const int32_t cr_c = m.centre_row, cc = s;  // centre rows of the luminance and chroma rings
  const uint8_t* up = yrows[cr_c - 1];
  const uint8_t* mid = yrows[cr_c];
  const uint8_t* dn = yrows[cr_c + 1];
  int32_t* fy = t->f2_lines[0];
  int32_t* fcr = t->f2_lines[1];
  int32_t* fcb = t->f2_lines[2];
  const int32_t off = BlockOffset(stage), blocks = Blocks(stage);
  const int32_t pair = row >> 1;
  const bool chroma = !(row & 1) || state->chroma_pair != pair;
  if (chroma) {
    // Starts from the unfiltered chroma, so a block whose pixels all skip the filter below still
    // has valid values.
    for (int32_t c = 0; c < blocks; ++c) fcr[c] = crrows[cc][c], fcb[c] = cbrows[cc][c];
    state->chroma_pair = pair;
  }
  const auto& pattern = kPatterns[level - 1];
  for (int32_t x = 0; x < stage->width; ++x) {
    const int32_t D = mid[x];
    const int32_t c = (x + off) >> 1;
    const int64_t E = cbrows[cc][c], F = crrows[cc][c];
    // A quadratic test on luminance D and the differences E and F picks the colours to filter.
    // Grey 128 with neutral differences gives -14312 and is filtered; black gives 583704 and is
    // kept. Skipping also bypasses the chroma step for this pixel.
    const int64_t test = 16 * (100 * E * (E - 224) + static_cast<int64_t>(D) * (D - 420)) + (1276 * F - 375000) * F +
                         47338500;
    if (test >= 0) {
      fy[x] = D;
      continue;
    }
    const int32_t gx = (up[x + 1] + 2 * mid[x + 1] + dn[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + dn[x - 1]);
    const int32_t gy = (dn[x - 1] + 2 * dn[x] + dn[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
    const int32_t j = gx * gx + gy * gy;
    // One entry per 32 brightness steps. Middle tones from 64 to 191 get a limit of 32768, the
    // darkest 256, so the same gradient counts as an edge sooner in dark areas.
    static constexpr int8_t kShift[8] = {0, 3, 7, 7, 7, 7, 4, 2};
    const int32_t sh = kShift[D >> 5];
    const int32_t limit = 256 << sh;
    if (j > limit) {
      // The weight of the original grows from 0 at the limit to 16 at twice the limit. With a
      // limit of 256 and j = 384 it is 8, half the pixel and half the mean of its eight
      // neighbours.
      const int32_t w = (std::min(j - limit, limit) * 16) >> (sh + 8);
      const int32_t s8 = up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x + 1] + dn[x - 1] + dn[x] + dn[x + 1];
      fy[x] = (((s8 * (16 - w)) >> 3) + D * w) >> 4;
    } else {
      const int32_t low = std::max(D - m.below, 0);
      int32_t high = std::min(D + m.above, 256);
      // Both bounds are exclusive, so 256 is needed for a sample of 255 to count. At level 1, a
      // pixel of 100 accepts samples from 93 to 115.
      if (high == 255) high = 256;
      int32_t sum = 0, count = 0;
      for (const auto& p : pattern) {
        // Pattern columns count from the window's left edge, which lies pad positions before x.
        const int32_t v = yrows[p[0]][x - pad + p[1]];
        if (v > low && v < high) sum += v, ++count;
      }
      // Rejected samples are replaced by the pixel itself, so the divisor stays 16 and an isolated
      // pixel keeps its value.
      fy[x] = (sum + (16 - count) * D) >> 4;
    }
    // A block is filtered if one of its pixels gets here. When both do, the second writes the same
    // result again, because the sources are the ring rows and not the output.
    if (chroma) {
      for (int plane = 0; plane < 2; ++plane) {
        uint8_t* const* rows = plane ? cbrows : crrows;
        int32_t* f = plane ? fcb : fcr;
        // The weights add up to 16. At spacing 1, h is 0 and the four diagonal terms fall on the
        // centre, which then weighs 12.
        const int32_t v = 8 * rows[cc][c] + rows[cc - s][c] + rows[cc + s][c] + rows[cc][c - s] + rows[cc][c + s] +
                          rows[cc - h][c - h] + rows[cc - h][c + h] + rows[cc + h][c - h] + rows[cc + h][c + h];
        f[c] = (v + 8) >> 4;
      }
    }
  }
  ECNoise_FromPlanes(stage, state, fy, fcr, fcb, out);
  state->lines += 1;
  return 0;
}

}  // extern "C"
