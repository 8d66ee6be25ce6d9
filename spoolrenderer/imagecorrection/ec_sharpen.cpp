// Sharpening kernels.
#include "spoolrenderer/imagecorrection/ec_sharpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The 5 by 5 window reaches two samples to either side, so this padding lets the loops read x - 2
// to x + 2 without edge tests. Each row therefore needs width + 4 bytes.
constexpr int32_t kPad = 2;

bool Usable(const ECFilterLine* v, const ECSharpenState* s) {
  if (!v || !s || !s->enabled || !s->tables || v->bits != 8 || v->width <= 0) return false;
  // A capacity of 0 or less means that no width limit is known, and the test is skipped.
  if (s->capacity > 0 && v->width > s->capacity) return false;
  int32_t bytes = 0;
  EC_GetPixelLayout(v->format, &bytes, nullptr);
  return bytes > 0 && s->tables->sharp_rows.rows && s->tables->sharp_rows.count == 5;
}

// Luminance of a line into a row with two samples of padding at each end.
void LumaRow(const ECFilterLine* v, const uint8_t* line, uint8_t* row) {
  int32_t bytes = 0, pos[3];
  EC_GetPixelLayout(v->format, &bytes, pos);
  uint8_t* at = row + kPad;
  for (int32_t i = 0; i < v->width; ++i, line += bytes) {
    // The weights add up to 128, so the shift by 7 keeps the scale: 255 in all three samples stays
    // 255. Format 6 already carries the luminance in its first byte.
    at[i] = v->format == 6 ? line[0] : static_cast<uint8_t>((76 * line[pos[1]] + 38 * line[pos[0]] + 14 * line[pos[2]]) >> 7);
  }
  // Repeats the edge samples outwards. This relies on a width of at least 1, which Usable ensures.
  row[0] = row[1] = at[0];
  at[v->width] = at[v->width + 1] = at[v->width - 1];
}

void CopyColours(const ECFilterLine* v, const uint8_t* in, uint8_t* out) {
  int32_t bytes = 0, pos[3];
  EC_GetPixelLayout(v->format, &bytes, pos);
  if (bytes == 0) return;
  for (int32_t i = 0; i < v->width; ++i, in += bytes, out += bytes)
    for (int k = 0; k < 3; ++k) out[v->format == 6 ? k : pos[k]] = in[v->format == 6 ? k : pos[k]];
}

}  // namespace

extern "C" {

// Clears the whole state first, so without tables the filter stays disabled. The softening weights
// are not computed here but in ECSharpen_Prepare.
void ECSharpen_InitState(ECCorrectionTables* tables, int32_t capacity, ECSharpenState* state) {
  if (!state) return;
  *state = ECSharpenState{};
  state->tables = tables;
  state->capacity = capacity;
  if (!tables) return;
  state->amount = tables->sharp_amount;
  state->threshold = tables->sharp_threshold;
  state->enabled = state->amount != 0 ? 1 : 0;
}

int ECSharpen_Prepare(const ECFilterLine* stage, ECSharpenState* state, const uint8_t* const* lines) {
  if (!Usable(stage, state) || !lines) return 0;
  uint8_t** rows = state->tables->sharp_rows.rows;
  // Fills the first four rows only; ECSharpen_Line adds the fifth from its window before
  // filtering.
  for (int i = 0; i < 4; ++i) LumaRow(stage, lines[i], rows[i]);
  if (state->amount < 0) {
    const double a2 = static_cast<double>(state->amount) * state->amount;
    state->weight_sum = 0;
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j) {
        // Gaussian weight in 1/256 units, falling with distance. For an amount of -10, a2 is 100:
        // the centre gets 256, a direct neighbour 155 and a diagonal one 94.
        const int32_t w = static_cast<int32_t>(256.0 * std::exp(-50.0 * (i * i + j * j) / a2));
        state->weights[(i + 2) * 5 + j + 2] = w;
        state->weight_sum += w;
      }
  }
  return 0;
}

// Filters the middle line of the window. Rows 0 to 3 come from ECSharpen_Prepare or from earlier
// calls, so windows must advance by exactly one line per call; a skipped or repeated line would
// mix luminance from the wrong places. An unusable state copies the colours unchanged and leaves
// the rows alone.
int ECSharpen_Line(const ECFilterLine* stage, const ECParamBlock* params, ECSharpenState* state,
                   const uint8_t* const* window, uint8_t* out) {
  if (!params || !out) return EC_CORR_BAD_ARGUMENT;
  if (!stage || !window) return EC_CORR_BAD_ARGUMENT;
  const uint8_t* centre = window[2];
  if (!Usable(stage, state)) {
    CopyColours(stage, centre, out);
    return 0;
  }
  int32_t bytes = 0, pos[3];
  EC_GetPixelLayout(stage->format, &bytes, pos);
  // The loop below writes three samples per pixel, so the fourth byte is carried over here.
  if (bytes == 4) std::memcpy(out, centre, static_cast<size_t>(stage->width) * 4);
  uint8_t** rows = state->tables->sharp_rows.rows;
  LumaRow(stage, window[4], rows[4]);
  const uint8_t* r0 = rows[0] + kPad;
  const uint8_t* r1 = rows[1] + kPad;
  const uint8_t* r2 = rows[2] + kPad;
  const uint8_t* r3 = rows[3] + kPad;
  const uint8_t* r4 = rows[4] + kPad;
  const int32_t t2 = state->threshold * state->threshold;
  // Tenths turned into 1/256 units: an amount of 10 gives 256, which adds the full difference from
  // the blur.
  const int32_t gain = (state->amount * 256) / 10;
  const bool soften = state->amount < 0 && state->weight_sum > 0;
  const bool ycc = stage->format == 6;
  for (int32_t x = 0; x < stage->width; ++x) {
    const int32_t m = r2[x];
    int32_t o = m;
    if (soften) {
      const uint8_t* rr[5] = {r0, r1, r2, r3, r4};
      int32_t sum = 0;
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) sum += state->weights[i * 5 + j] * rr[i][x + j - 2];
      o = (sum + state->weight_sum / 2) / state->weight_sum;
    } else {
      const int32_t dx = r2[x - 1] - r2[x + 1], dy = r1[x] - r3[x];
      // Compares squares to avoid a root. With a threshold of 5, dx = 10 and dy = 0 give 25 and
      // pass, while dx = 9 gives 20 and leaves the pixel as it is.
      if (((dx * dx + dy * dy) >> 2) >= t2) {
        // The weights add up to 16, so a flat area blurs to itself. With m = 120, blur = 110 and
        // gain 256 the result is 130.
        const int32_t blur =
            (4 * m + 2 * (r1[x - 1] + r1[x + 1] + r3[x - 1] + r3[x + 1]) + r0[x] + r4[x] + r2[x - 2] + r2[x + 2]) >> 4;
        o = std::clamp(m + ((gain * (m - blur)) >> 8), 0, 255);
      }
    }
    // Adding one luminance difference to all three samples keeps their distances from each other,
    // except where clamping cuts in.
    const int32_t delta = o - m;
    const uint8_t* in = centre + static_cast<size_t>(x) * bytes;
    uint8_t* px = out + static_cast<size_t>(x) * bytes;
    if (ycc) {
      px[0] = static_cast<uint8_t>(std::clamp(in[0] + delta, 0, 255));
      px[1] = in[1];
      px[2] = in[2];
    } else {
      for (int k = 0; k < 3; ++k) px[pos[k]] = static_cast<uint8_t>(std::clamp(in[pos[k]] + delta, 0, 255));
    }
  }
  // Rotates the pointers rather than the pixels: the oldest row becomes the buffer that the next
  // call overwrites.
  uint8_t* oldest = rows[0];
  std::memmove(rows, rows + 1, sizeof(uint8_t*) * 4);
  rows[4] = oldest;
  return 0;
}

}  // extern "C"
