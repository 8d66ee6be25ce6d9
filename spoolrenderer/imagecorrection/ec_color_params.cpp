/*
 * Fills the parameter block of a colour converter with 16.16 fractions, from the caller's matrix
 * and gamma or from built-in sRGB values. Arguments are checked before the block is cleared, so a
 * refused call leaves it as it was.
 */
#include <cmath>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_color.h"

namespace {

constexpr double kSRGBD50[9] = {0.43607, 0.38515, 0.14307, 0.22249, 0.71687,
                                0.06061, 0.01392, 0.09708, 0.7141};
constexpr double kGamma = 2.2;

int32_t Fixed16(double v) {
  const double t = std::trunc(v * 65536.0);
  // Written as a negated comparison so that NaN also ends here and never reaches the cast. In
  // range, 2.2 gives 144179.
  if (!(t > -2147483648.0)) return INT32_MIN;
  if (t > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(t);
}

}  // namespace

extern "C" {

int EC_SetSRGBD50(double* matrix9, double* gamma) {
  if (!gamma || !matrix9) return 1001;
  std::memcpy(matrix9, kSRGBD50, sizeof kSRGBD50);
  *gamma = kGamma;
  return 0;
}

int EC_InitConverterParams(const ECMatrixDesc* desc, double gamma, int32_t inverse, ECConverterParams* out) {
  if (!out) return 1001;
  if (desc && (desc->rows > 4 || desc->cols > 4)) return 1001;
  // Null values are accepted only when the description has no elements to read.
  if (desc && desc->rows > 0 && desc->cols > 0 && !desc->values) return 1001;
  std::memset(out, 0, sizeof *out);
  if (desc) {
    out->rows = desc->rows;
    out->cols = desc->cols;
    for (int32_t r = 0; r < desc->rows; ++r) {
      for (int32_t c = 0; c < desc->cols; ++c) {
        out->matrix[r][c] = {Fixed16(desc->values[r * desc->cols + c]), 65536};
      }
    }
    out->gamma = {Fixed16(gamma), 65536};
  } else {
    // Without a description the `gamma` argument is ignored and 2.2 is used.
    double m[9];
    double g = 0;
    EC_SetSRGBD50(m, &g);
    out->rows = 3;
    out->cols = 3;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) out->matrix[r][c] = {Fixed16(m[r * 3 + c]), 65536};
    }
    out->gamma = {Fixed16(g), 65536};
  }
  out->white_choice = 1;
  out->inverse = inverse != 0 ? 1 : 0;
  out->preset = 0;
  return 0;
}

}  // extern "C"
