/*
 * Does colour-matrix arithmetic in doubles and stores the results as fractions over a fixed
 * power-of-two denominator. The matrix functions read their whole input before they write, so a
 * zero denominator leaves the result untouched and the result may be the same object as an input.
 * ECLink_BuildRgbLink ties the parts together: it builds the curve tables, inverts matrices given
 * the other way round, then multiplies the two into the model.
 */
#include "spoolrenderer/imagecorrection/ec_color_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kD50[3] = {0.9642, 1.0, 0.82491};

bool ToDoubles(const ECMatrix3& in, double out[3][3]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (in.m[r][c].den == 0) return false;
      out[r][c] = static_cast<double>(in.m[r][c].num) / static_cast<double>(in.m[r][c].den);
    }
  }
  return true;
}

int32_t ToInt(double v) { return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); }

// Cuts toward zero after adding `add`, so 0.5 rounds non-negative values to the nearest step and
// 0.0 drops the fraction. ToInt limits the numerator; at the 2^28 scale that leaves room for
// coefficients from -8 to just under 8.
void Store(const double v[3][3], double scale, double add, int32_t den, ECMatrix3* out) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out->m[r][c] = {ToInt(std::trunc(v[r][c] * scale + add)), den};
  }
}

double Det(const double a[3][3]) {
  return a[0][0] * a[1][1] * a[2][2] + a[0][1] * a[1][2] * a[2][0] + a[0][2] * a[1][0] * a[2][1] -
         a[0][2] * a[1][1] * a[2][0] - a[0][0] * a[1][2] * a[2][1] - a[0][1] * a[1][0] * a[2][2];
}

bool Usable(const ECMatrix3& m) {
  for (const auto& row : m.m) {
    for (const ECRational& v : row) {
      if (v.den == 0) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

int ECMatrix_Invert16(const ECMatrix3* in, ECMatrix3* out) {
  if (!in || !out) return EC_MATRIX_ZERO_DENOMINATOR;
  double a[3][3];
  if (!ToDoubles(*in, a)) return EC_MATRIX_ZERO_DENOMINATOR;
  double det = Det(a);
  if (det == 0.0) {
    // Dividing by a zero determinant is avoided by putting the D50 diagonal in place of the
    // matrix; its determinant is 0.9642 * 1.0 * 0.82491 = 0.795378222.
    std::memset(a, 0, sizeof a);
    for (int i = 0; i < 3; ++i) a[i][i] = kD50[i];
    det = 0.795378222;
  }
  double inv[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Wrapping the indices gives each cofactor its sign without a separate step. Rows are picked
      // from c and columns from r, which does the transposing.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
    }
  }
  Store(inv, EC_MATRIX_INVERT_ONE, 0.0, EC_MATRIX_INVERT_ONE, out);
  return 0;
}

int ECMatrix_Link(const ECMatrix3* source, const ECMatrix3* destination, ECMatrix3* out) {
  if (!source || !destination || !out) return EC_MATRIX_ZERO_DENOMINATOR;
  double s[3][3], d[3][3];
  if (!ToDoubles(*source, s) || !ToDoubles(*destination, d)) return EC_MATRIX_ZERO_DENOMINATOR;
  int64_t v[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const double p = d[r][0] * s[0][c] + d[r][1] * s[1][c] + d[r][2] * s[2][c];
      v[r][c] = ToInt(std::trunc(p * EC_MATRIX_LINK_ONE));
    }
  }
  // Scales each row toward a sum of 16384, the second pass working on what rounding left. With
  // 8000, 4000, 4000 the sum is 16000, the steps are 192, 96, 96, and the row becomes 8192, 4096,
  // 4096.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto& row : v) {
      // Taken before the entries change, so that all three are scaled by the same ratio.
      const int64_t sum = row[0] + row[1] + row[2];
      if (sum == 0) continue;  // nothing to scale by
      for (int64_t& x : row) {
        if (sum < EC_MATRIX_LINK_ONE) {
          x += static_cast<int64_t>(std::trunc(static_cast<double>(x) * (16384 - sum) / sum + 0.5));
        } else {
          x -= static_cast<int64_t>(std::trunc(static_cast<double>(x) * (sum - 16384) / sum + 0.5));
        }
      }
    }
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out->m[r][c] = {ToInt(static_cast<double>(v[r][c])), EC_MATRIX_LINK_ONE};
  }
  return 0;
}

int ECMatrix_WhiteToD50Rows(const ECMatrix3* in, ECMatrix3* out) {
  if (!in || !out) return EC_MATRIX_ZERO_DENOMINATOR;
  double a[3][3];
  if (!ToDoubles(*in, a)) return EC_MATRIX_ZERO_DENOMINATOR;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 3; ++i) {
      // Spreads the shortfall evenly: a first row that sums to 0.9492 gets 0.005 on each entry to
      // reach 0.9642.
      const double add = (kD50[i] - (a[i][0] + a[i][1] + a[i][2])) / 3.0;
      for (double& x : a[i]) x += add;
    }
  }
  Store(a, 268435456.0, 0.5, EC_MATRIX_WHITE_ONE, out);
  return 0;
}

int ECMatrix_WhiteToD50Columns(const ECMatrix3* in, ECMatrix3* out) {
  if (!in || !out) return EC_MATRIX_ZERO_DENOMINATOR;
  double a[3][3];
  if (!ToDoubles(*in, a)) return EC_MATRIX_ZERO_DENOMINATOR;
  for (int pass = 0; pass < 2; ++pass) {
    for (auto& row : a) {
      const double b = kD50[0] * row[0] + row[1] + kD50[2] * row[2];
      const double e = row[0] + row[1] + row[2];
      if (e == 0.0) continue;
      // All entries share the factor 1 + (1 - b) / e, so their ratios stay as they were; a row
      // with e of 0 has been skipped because of this division.
      for (double& x : row) x = x + x * (1.0 - b) / e;
    }
  }
  Store(a, 268435456.0, 0.0, EC_MATRIX_WHITE_ONE, out);
  return 0;
}

void ECLink_XyzToLabFixed(int32_t in_bits, int32_t out_bits, const int32_t xyz[3], int32_t lab[3]) {
  if (!xyz || !lab) return;
  const double s = std::ldexp(1.0, in_bits);
  const double h = std::ldexp(1.0, out_bits);
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 841.0 / 108.0 * t + 16.0 / 116.0; };
  const double fx = f(xyz[0] / (s * kD50[0]));
  const double fy = f(xyz[1] / s);
  const double fz = f(xyz[2] / (s * kD50[2]));
  const double l = 116.0 * fy - 16.0;
  const double a = 500.0 * (fx - fy);
  const double b = 200.0 * (fy - fz);
  lab[0] = l < 0.0 ? 0 : (l > 100.0 ? ToInt(h) : ToInt(h / 100.0 * l));
  // Neutral lands on half scale: with 8 output bits h is 256 and 0 becomes 128. The upper limit is
  // h itself, not h - 1.
  auto ab = [h](double v) {
    if (v < -128.0) return 0;
    if (v > 127.0) return ToInt(h);
    return ToInt(std::trunc((v + 128.0) * h / 256.0 + 0.5));
  };
  lab[1] = ab(a);
  lab[2] = ab(b);
}

int ECLink_BuildRgbLink(const ECRgbLink* link, ECLinkModel* model, int32_t options, ECMatrix3* out) {
  if (!link || !model || !out) return EC_MATRIX_ZERO_DENOMINATOR;
  const int32_t two_way = (options & 2) ? 1 : 0;
  int rc = ECToneCurve_BuildTables(&model->input_curves, &link->source.curves, link->input_bits, two_way);
  if (rc != 0) return rc;
  rc = ECToneCurve_BuildTables(&model->output_curves, &link->destination.curves, 16, two_way);
  if (rc != 0) {
    // The input tables already exist here, so each later failure has to release them before it
    // returns.
    ECLink_ReleaseTables(&model->input_curves);
    return rc;
  }
  ECMatrix3 source = link->source.matrix;
  ECMatrix3 destination = link->destination.matrix;
  model->kind = EC_LINK_MODEL_MATRIX_CURVE;
  model->matrix_rows = 3;
  model->matrix_cols = 3;
  // A matrix with a zero denominator is left as given, and ECMatrix_Link below then reports it.
  if (link->source.reversed && Usable(source)) ECMatrix_Invert16(&link->source.matrix, &source);
  if (link->destination.reversed && Usable(destination)) ECMatrix_Invert16(&link->destination.matrix, &destination);
  rc = ECMatrix_Link(&source, &destination, &model->matrix);
  if (rc != 0) {
    ECLink_ReleaseTables(&model->input_curves);
    ECLink_ReleaseTables(&model->output_curves);
    return rc;
  }
  *out = model->matrix;
  return 0;
}

}  // extern "C"
