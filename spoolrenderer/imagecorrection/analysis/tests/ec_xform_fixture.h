#pragma once
// The engine's three-slot transform request (sRGB to XYZ, XYZ to an RGB
// space, the engine's own table) and LittleCMS matrix-shaper profiles of the
// same matrices, for the transform tests and the benchmark.
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "spoolrenderer/imagecorrection/analysis/ec_xform.h"

namespace ec_xform_fixture {

inline constexpr double kSRGBD50[9] = {0.43607, 0.38515, 0.14307, 0.22249, 0.71687, 0.06061, 0.01392, 0.09708, 0.7141};
inline constexpr double kAdobeD50[9] = {0.60974, 0.20528, 0.14919, 0.31111, 0.62567, 0.06322, 0.01947, 0.06087, 0.74457};

inline ECXformSlot MatrixSlot(int32_t in, int32_t out, const double m[9], int32_t inverse) {
  ECXformSlot s{};
  s.kind = 1;
  s.in_space = in;
  s.out_space = out;
  s.type = EC_SLOT_MATRIX_CURVE;
  s.curves.kind = 0;
  for (auto& g : s.curves.gamma) g = {22, 10};
  for (int i = 0; i < 9; ++i) s.matrix[i] = {static_cast<int32_t>(std::lround(m[i] * 100000)), 100000};
  s.inverse = inverse;
  return s;
}

// The engine's own table: identity over n points per input.
struct Table {
  int32_t counts[3];
  std::vector<uint8_t> entries;
  std::vector<uint8_t> positions;
  explicit Table(int n = 17, bool explicit_positions = false) : counts{n, n, n} {
    std::vector<int> pos(n);
    for (int i = 0; i < n; ++i) pos[i] = i == n - 1 ? 255 : (256 * i) / (n - 1);
    for (int r : pos) {
      for (int g : pos) {
        for (int b : pos) {
          entries.push_back(static_cast<uint8_t>(r));
          entries.push_back(static_cast<uint8_t>(g));
          entries.push_back(static_cast<uint8_t>(b));
        }
      }
    }
    if (explicit_positions) {
      for (int ch = 0; ch < 3; ++ch) {
        for (int p : pos) positions.push_back(static_cast<uint8_t>(p));
      }
    }
  }
  ECXformSlot Slot() const {
    ECXformSlot s{};
    s.kind = 1;
    s.in_space = 0;
    s.out_space = 0;
    s.type = EC_SLOT_TABLE;
    s.entry_kind = 0;
    s.inputs = 3;
    s.grid_counts = counts;
    s.out_bits = 8;
    s.outputs = 3;
    s.table = entries.data();
    s.positions = positions.empty() ? nullptr : positions.data();
    return s;
  }
};

struct Request {
  Table table;
  ECXformSlot slots[3];
  explicit Request(const double* source = kSRGBD50, const double* destination = kSRGBD50, Table t = Table())
      : table(std::move(t)) {
    slots[0] = MatrixSlot(EC_XSPACE_RGB, EC_XSPACE_XYZ, source, 0);
    slots[1] = MatrixSlot(EC_XSPACE_XYZ, EC_XSPACE_RGB, destination, 1);
    slots[2] = table.Slot();
  }
};

// A matrix-shaper profile with white D50 and gamma 2.2 curves.
inline cmsHPROFILE MatrixShaper(const double given[9]) {
  // The engine maps RGB white onto D50 exactly (each row's sum moved to the
  // D50 value, spread evenly over the row); the profile gets that matrix.
  const double d50[3] = {0.9642, 1.0, 0.82491};
  double m[9];
  std::memcpy(m, given, sizeof m);
  for (int pass = 0; pass < 2; ++pass) {
    for (int row = 0; row < 3; ++row) {
      const double add = (d50[row] - (m[3 * row] + m[3 * row + 1] + m[3 * row + 2])) / 3.0;
      for (int c = 0; c < 3; ++c) m[3 * row + c] += add;
    }
  }
  // Primaries from the columns, white D50, gamma 2.2; the colorants are then
  // written exactly.
  cmsCIExyY white;
  cmsXYZ2xyY(&white, cmsD50_XYZ());
  cmsCIExyYTRIPLE primaries;
  cmsCIExyY* p[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
  for (int c = 0; c < 3; ++c) {
    const cmsCIEXYZ xyz{m[c], m[3 + c], m[6 + c]};
    cmsXYZ2xyY(p[c], &xyz);
  }
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int c = 0; c < 3; ++c) {
    cmsCIEXYZ xyz{m[c], m[3 + c], m[6 + c]};
    cmsWriteTag(profile, tags[c], &xyz);
  }
  return profile;
}

}  // namespace ec_xform_fixture
