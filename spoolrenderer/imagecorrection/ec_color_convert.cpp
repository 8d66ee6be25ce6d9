/*
 * Converts pixels between colour spaces by decoding each one to doubles in 0..1, routing it
 * through RGB or XYZ, and encoding it with rounding and clamping. ECColor_Create checks the pair
 * of spaces and copies matrix, gamma and white into a converter, which the caller must hand to
 * ECColor_Destroy. A converter holds one matrix and one gamma, so set-up fixes whether they lead
 * to XYZ or away from it, and the pixel formulas use them as they stand. The gamma tables are the
 * only state shared between converters.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_color.h"
#include "spoolrenderer/imagecorrection/ec_math.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"

namespace {

// Rows are source spaces, columns target spaces.
constexpr int8_t kSetupMode[9][9] = {
    {0, 2, 2, 0, 0, 0, 2, 3, 2}, {2, 0, 0, 2, 2, 2, 1, 4, 1}, {2, 0, 1, 2, 2, 2, 1, 4, 1},
    {0, 2, 2, 0, 0, 0, 2, 3, 2}, {0, 2, 2, 0, 0, 0, 2, 3, 2}, {0, 2, 2, 0, 0, 0, 2, 3, 2},
    {2, 1, 0, 2, 2, 2, 0, 4, 1}, {3, 4, 4, 3, 3, 3, 4, 0, 4}, {2, 1, 1, 2, 2, 2, 1, 4, 0},
};

// XYZ whites with Y scaled to 1; XyzToLab divides by them and LabToXyz multiplies by them.
constexpr ECRational kD50[3] = {{96420, 100000}, {1, 1}, {82491, 100000}};
constexpr ECRational kD65[3] = {{95045, 100000}, {1, 1}, {108905, 100000}};

struct Preset {
  ECRational gamma;
  int32_t m[9];
};
// Matrix entries are in units of 1/100000. The rows add up to about the D50 white, for example
// 31111 + 62567 + 6322 = 100000 for Y, which matches the D50 white that ECColor_SetRgbModel sets
// with a preset.
constexpr Preset kPresets[3] = {
    {{18, 10}, {60974, 20528, 14919, 31111, 62567, 6322, 1947, 6087, 74457}},
    {{22, 10}, {43607, 38515, 14307, 22249, 71687, 6061, 1392, 9708, 71410}},
    {{22, 10}, {60974, 20528, 14919, 31111, 62567, 6322, 1947, 6087, 74457}},
};

// A zero denominator counts as 0, so a 0/0 rational gives neither infinity nor NaN.
double Ratio(const ECRational& r) {
  return r.den == 0 ? 0.0 : static_cast<double>(r.num) / static_cast<double>(r.den);
}

struct Triple {
  double v[3];
};

// v^2.2 at 256 points and v^(1/2.2) at 512 points of a three-segment index.
struct GammaTables {
  // Indexed by v * 255 cut to an integer; the entries are whole multiples of 1/65535.
  double up[256];
  double down[512];
  GammaTables() {
    for (int i = 0; i < 256; ++i) up[i] = std::trunc(65535.0 * std::pow(i / 255.0, 2.2)) / 65535.0;
    bool seen[512] = {};
    // Walks the whole input range upwards, and the first value that lands in a cell fills it. A
    // cell therefore holds the result for its lower bound: inputs 0 to 15 share cell 0, which
    // holds 0.
    for (int32_t c = 0; c <= 65536; ++c) {
      const int idx = DownIndex(c);
      if (seen[idx]) continue;
      seen[idx] = true;
      down[idx] = std::trunc(65535.0 * std::pow(c / 65536.0, 1.0 / 2.2)) / 65535.0;
    }
  }
  // Cells are finest near black, where the root curve is steepest: 16 inputs wide below 4096, 64
  // wide below 8192, then about 299 wide. The segments join without a hole: 4095 and 4096 both
  // give 255, 8191 gives 318, 8192 gives 319, and 65536 gives 511, the last cell.
  static int DownIndex(int32_t c) {
    if (c < 4096) return c >> 4;
    if (c < 8192) return (c >> 6) + 191;
    return static_cast<int>((static_cast<int64_t>(c) * 3510) >> 20) + 292;
  }
};

// Built on first use; C++ runs this initialisation once even if several threads arrive together.
const GammaTables& Tables() {
  static const GammaTables tables;
  return tables;
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Decoding and encoding by kind.
Triple Decode(int32_t kind, const unsigned char* p) {
  Triple t{};
  if (kind == EC_KIND_8) {
    for (int i = 0; i < 3; ++i) t.v[i] = p[i] / 255.0;
    return t;
  }
  uint16_t w[3];
  // Copied rather than read through a cast pointer, because the source bytes need not be aligned
  // for 16-bit access.
  std::memcpy(w, p, sizeof w);
  if (kind == EC_KIND_HUE255 || kind == EC_KIND_HUE100) {
    const double scale = kind == EC_KIND_HUE255 ? 255.0 : 100.0;
    // The hue word 359 becomes 1.0, a full turn, which HsbToRgb folds back onto hue 0.
    t.v[0] = w[0] / 359.0;
    t.v[1] = w[1] / scale;
    t.v[2] = w[2] / scale;
  } else {
    for (int i = 0; i < 3; ++i) t.v[i] = w[i] / 65535.0;
  }
  return t;
}

// Rounds to nearest and limits to 0..scale, so formulas may overshoot before this point. With
// scale 255, 0.5 gives 127.5 + 0.5 = 128, and 1.2 gives 255.
int32_t Encode1(double v, double scale) {
  double e = v * scale + 0.5;
  if (!(e > 0.0)) e = 0.0;  // also NaN
  if (e > scale) e = scale;
  return static_cast<int32_t>(e);
}

void Encode(int32_t kind, const Triple& t, unsigned char* p) {
  if (kind == EC_KIND_8) {
    for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(Encode1(t.v[i], 255.0));
    return;
  }
  uint16_t w[3];
  if (kind == EC_KIND_HUE255 || kind == EC_KIND_HUE100) {
    const double scale = kind == EC_KIND_HUE255 ? 255.0 : 100.0;
    w[0] = static_cast<uint16_t>(Encode1(t.v[0], 359.0));
    w[1] = static_cast<uint16_t>(Encode1(t.v[1], scale));
    w[2] = static_cast<uint16_t>(Encode1(t.v[2], scale));
  } else {
    for (int i = 0; i < 3; ++i) w[i] = static_cast<uint16_t>(Encode1(t.v[i], 65535.0));
  }
  std::memcpy(p, w, sizeof w);
}

// Any kind other than 8 counts as three 16-bit words, in step with Decode and Encode.
size_t PixelBytes(int32_t kind) { return kind == EC_KIND_8 ? 3 : 6; }

// --- formulas ---

Triple RgbToXyz(const ECColorConverter& c, const Triple& in) {
  double lin[3];
  // Gamma comes before the matrix because the matrix applies to linear light. This needs the
  // unreversed gamma and matrix, and the fourth matrix column is not used.
  for (int i = 0; i < 3; ++i) lin[i] = ECColor_Gamma(in.v[i], &c.gamma);
  Triple out{};
  for (int r = 0; r < 3; ++r) {
    out.v[r] = Ratio(c.matrix[r][0]) * lin[0] + Ratio(c.matrix[r][1]) * lin[1] + Ratio(c.matrix[r][2]) * lin[2];
  }
  return out;
}

Triple XyzToRgb(const ECColorConverter& c, const Triple& in) {
  Triple out{};
  for (int r = 0; r < 3; ++r) {
    // Here the same fields must already hold the XYZ-to-RGB matrix and the reciprocal gamma, which
    // is what Reverse produces at set-up.
    double v = Ratio(c.matrix[r][0]) * in.v[0] + Ratio(c.matrix[r][1]) * in.v[1] + Ratio(c.matrix[r][2]) * in.v[2];
    if (v < 0.0) v = 0.0;
    out.v[r] = ECColor_Gamma(v, &c.gamma);
  }
  return out;
}

// The straight part keeps the slope finite near zero. Both branches meet at about 0.2069 for t =
// 0.008856, so there is no visible step.
double LabF(double t) {
  if (t > 0.008856) return EC_CubeRoot(t);
  return 841.0 / 108.0 * t + 16.0 / 116.0;
}

Triple XyzToLab(const ECColorConverter& c, const Triple& in) {
  Triple out{};
  // Black leaves with all three values 0, not with a and b at the neutral 128/255. LabToXyz
  // ignores a and b when L is 0, so such a pixel returns to black.
  if (in.v[0] == 0.0 && in.v[1] == 0.0 && in.v[2] == 0.0) return out;
  const double xw = Ratio(c.white[0]), yw = Ratio(c.white[1]), zw = Ratio(c.white[2]);
  const double fx = LabF(xw != 0.0 ? in.v[0] / xw : 0.0);
  const double fy = LabF(yw != 0.0 ? in.v[1] / yw : 0.0);
  const double fz = LabF(zw != 0.0 ? in.v[2] / zw : 0.0);
  // L is stored over 100; a and b are shifted by 128 and stored over 255, so a neutral colour has
  // a and b of about 0.502. L is not clamped here but in Encode.
  out.v[0] = (116.0 * fy - 16.0) / 100.0;
  out.v[1] = Clamp01((500.0 * (fx - fy) + 128.0) / 255.0);
  out.v[2] = Clamp01((200.0 * (fy - fz) + 128.0) / 255.0);
  return out;
}

// Chooses the branch by the cube, using the threshold of LabF. For f = 0.2 the cube is 0.008, so
// the straight part applies and gives about 0.00797.
double LabFInverse(double f) {
  const double cube = EC_Cube(f);
  if (cube > 0.008856) return cube;
  return (f - 16.0 / 116.0) / (841.0 / 108.0);
}

Triple LabToXyz(const ECColorConverter& c, const Triple& in) {
  Triple out{};
  if (in.v[0] <= 0.0) return out;
  const double fy = (100.0 * in.v[0] + 16.0) / 116.0;
  // The factors 0.002 and 0.005 are 1/500 and 1/200, undoing the scaling in XyzToLab.
  const double fx = (255.0 * in.v[1] - 128.0) * 0.002 + fy;
  const double fz = fy - (255.0 * in.v[2] - 128.0) * 0.005;
  out.v[0] = Ratio(c.white[0]) * LabFInverse(fx);
  out.v[1] = Ratio(c.white[1]) * LabFInverse(fy);
  out.v[2] = Ratio(c.white[2]) * LabFInverse(fz);
  return out;
}

Triple RgbToYcc(const Triple& in) {
  const double r = in.v[0], g = in.v[1], b = in.v[2];
  // The luma weights add up to 1, and chroma is shifted by 0.5 so that signed differences fit into
  // 0..1.
  return {{0.299001 * r + 0.586998 * g + 0.114001 * b, 0.499999 * b - (0.33126 * g + 0.16874 * r) + 0.5,
           0.499999 * r - 0.41869 * g - 0.08131 * b + 0.5}};
}

Triple YccToRgb(const Triple& in) {
  const double y = in.v[0], cb = in.v[1], cr = in.v[2];
  // Results can leave 0..1: y = 1 with cr = 1 gives a red of 1.701. Encode limits them when RGB is
  // the target.
  return {{y + 1.402 * (cr - 0.5), y - 0.34414 * (cb - 0.5) - 0.71414 * (cr - 0.5), y + 1.772 * (cb - 0.5)}};
}

// Gives the hue as a fraction of a turn. Delta must not be 0, so both callers return early for
// greys. The halves cancel in the differences, leaving for a red maximum (g - b) / (6 * delta);
// pure green gives 1/3.
double HueOf(const Triple& in, double mx, double delta) {
  const double r = in.v[0], g = in.v[1], b = in.v[2];
  const double dr = ((mx - r) / 6.0 + delta / 2.0) / delta;
  const double dg = ((mx - g) / 6.0 + delta / 2.0) / delta;
  const double db = ((mx - b) / 6.0 + delta / 2.0) / delta;
  double h;
  if (r == mx) h = db - dg;
  else if (g == mx) h = 1.0 / 3.0 + dr - db;
  else h = 2.0 / 3.0 + dg - dr;
  if (h < 0.0) h += 1.0;
  if (h > 1.0) h -= 1.0;
  return h;
}

Triple RgbToHsb(const Triple& in) {
  const double mx = std::max({in.v[0], in.v[1], in.v[2]});
  const double mn = std::min({in.v[0], in.v[1], in.v[2]});
  // Grey has no hue, and black would otherwise divide 0 by 0 below.
  if (mx == mn) return {{0.0, 0.0, mx}};
  const double delta = mx - mn;
  return {{HueOf(in, mx, delta), delta / mx, mx}};
}

Triple RgbToHls(const Triple& in) {
  const double mx = std::max({in.v[0], in.v[1], in.v[2]});
  const double mn = std::min({in.v[0], in.v[1], in.v[2]});
  const double l = (mx + mn) / 2.0;
  if (mx == mn) return {{0.0, l, 0.0}};
  const double delta = mx - mn;
  // The divisor is the largest spread possible at this lightness, so saturation reaches 1 on
  // either side of 0.5. For (1, 0.5, 0.5), l is 0.75 and s = 0.5 / 0.5 = 1.
  const double s = l < 0.5 ? delta / (mx + mn) : delta / (2.0 - mx - mn);
  return {{HueOf(in, mx, delta), l, s}};
}

Triple HsbToRgb(const Triple& in) {
  const double hh = in.v[0], s = in.v[1], br = in.v[2];
  if (s == 0.0) return {{br, br, br}};
  double h = 6.0 * hh;
  // A full turn is hue 0 again. Without this, hue 1.0 would fall into the default sector with f =
  // 0 and turn red into magenta.
  if (h == 6.0) h = 0.0;
  const double i = std::floor(h);
  const double f = h - i;
  const double p = br * (1.0 - s), q = br * (1.0 - s * f), t = br * (1.0 - s * (1.0 - f));
  switch (static_cast<int>(i)) {
    case 0: return {{br, t, p}};
    case 1: return {{q, br, p}};
    case 2: return {{p, br, t}};
    case 3: return {{p, q, br}};
    case 4: return {{t, p, br}};
    default: return {{br, p, q}};
  }
}

// Level of one channel at hue offset t: a rise from a to c over the first sixth, c up to one half,
// a fall until two thirds, then a. One wrap each way suffices because the caller shifts a hue
// within 0..1 by a third at most.
double HlsHue(double a, double c, double t) {
  if (t < 0.0) t += 1.0;
  if (t > 1.0) t -= 1.0;
  if (6.0 * t < 1.0) return a + (c - a) * 6.0 * t;
  if (2.0 * t < 1.0) return c;
  if (3.0 * t < 2.0) return a + (c - a) * (2.0 / 3.0 - t) * 6.0;
  return a;
}

Triple HlsToRgb(const Triple& in) {
  const double h = in.v[0], l = in.v[1], s = in.v[2];
  if (s == 0.0) return {{l, l, l}};
  const double c = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double a = 2.0 * l - c;
  return {{HlsHue(a, c, h + 1.0 / 3.0), HlsHue(a, c, h), HlsHue(a, c, h - 1.0 / 3.0)}};
}

// The set-up table also accepts spaces 2, 6 and 7, so this is a separate gate: ECColor_Create
// applies it to the target and ECColor_ConvertPixel to the source.
bool HasFormulas(int32_t space) {
  return space == EC_SPACE_RGB || space == EC_SPACE_LAB || space == EC_SPACE_HSB || space == EC_SPACE_YCC ||
         space == EC_SPACE_HLS || space == EC_SPACE_XYZ;
}

Triple ToRgb(const ECColorConverter& c, int32_t space, const Triple& in) {
  switch (space) {
    case EC_SPACE_LAB: return XyzToRgb(c, LabToXyz(c, in));
    case EC_SPACE_HSB: return HsbToRgb(in);
    case EC_SPACE_YCC: return YccToRgb(in);
    case EC_SPACE_HLS: return HlsToRgb(in);
    case EC_SPACE_XYZ: return XyzToRgb(c, in);
    default: return in;
  }
}

Triple FromRgb(const ECColorConverter& c, int32_t space, const Triple& in) {
  switch (space) {
    case EC_SPACE_LAB: return XyzToLab(c, RgbToXyz(c, in));
    case EC_SPACE_HSB: return RgbToHsb(in);
    case EC_SPACE_YCC: return RgbToYcc(in);
    case EC_SPACE_HLS: return RgbToHls(in);
    case EC_SPACE_XYZ: return RgbToXyz(c, in);
    default: return in;
  }
}

// From space s to the converter's target, through RGB and XYZ.
Triple Route(const ECColorConverter& c, int32_t s, const Triple& in) {
  const int32_t d = c.dst_space;
  if (s == d) return in;
  // Lab and XYZ convert directly, using only the white. Set-up mode 1, which serves this pair,
  // sets no matrix or gamma, so a detour through RGB would read fields that were not filled, and
  // would also clip the colour.
  if (s == EC_SPACE_LAB && d == EC_SPACE_XYZ) return LabToXyz(c, in);
  if (s == EC_SPACE_XYZ && d == EC_SPACE_LAB) return XyzToLab(c, in);
  return FromRgb(c, d, ToRgb(c, s, in));
}

void RouteValues(const ECColorConverter* c, int32_t space, const double in[3], double out[3]) {
  if (!c || !in || !out) return;
  // The result is complete before out is written, so in and out may be the same array.
  const Triple t = Route(*c, space, Triple{{in[0], in[1], in[2]}});
  out[0] = t.v[0];
  out[1] = t.v[1];
  out[2] = t.v[2];
}

void SetWhite(ECColorConverter* c, int32_t choice, const ECRational* own) {
  // Any choice other than 1 or 2 takes the caller's white, which must point to three rationals, or
  // D50 when it is null. The values are copied.
  const ECRational* white = choice == 1 ? kD50 : (choice == 2 ? kD65 : (own ? own : kD50));
  std::memcpy(c->white, white, sizeof c->white);
}

// True when the path runs from the XYZ side to RGB or a space derived from it. HSB, YCC and HLS
// count as RGB here because they are reached through it.
bool ReversesByPair(int32_t src, int32_t dst) {
  const bool from = src == 1 || src == 2 || src == 6 || src == 7 || src == 8;
  const bool to = dst == 0 || dst == 3 || dst == 4 || dst == 5;
  return from && to;
}

void Reverse(ECColorConverter* c) {
  // Swapping the two parts gives the reciprocal exponent exactly: 22/10 becomes 10/22.
  std::swap(c->gamma.num, c->gamma.den);
  ECColor_InvertMatrix3(c->matrix, c->rows, c->cols);
}

}  // namespace

extern "C" {

int ECColor_SetupMode(int32_t src_space, int32_t dst_space) {
  if (src_space < 0 || src_space >= EC_SPACE_COUNT || dst_space < 0 || dst_space >= EC_SPACE_COUNT) return -1;
  return kSetupMode[src_space][dst_space];
}

double ECColor_Gamma(double v, const ECRational* p) {
  if (v > 1.0) v = 1.0;
  if (!(v > 0.0)) v = 0.0;  // the tables have no cells below 0
  const double power = p ? Ratio(*p) : 1.0;
  // Recognises the two tabulated exponents in 16.16 fixed point: 2.2 gives 144179 and 1/2.2 gives
  // 29789. Others, such as 1.8, go through pow. A null p means exponent 1.
  const double fixed = std::trunc(power * 65536.0);
  double r;
  if (fixed == 144179.0) {
    r = Tables().up[static_cast<int>(v * 255.0)];
  } else if (fixed == 29789.0) {
    r = Tables().down[GammaTables::DownIndex(static_cast<int32_t>(v * 65536.0))];
  } else {
    r = std::pow(v, power);
  }
  return Clamp01(r);
}

// Returns 1 after inverting, or 0 with the matrix untouched if it is not 3 x 3, has a zero
// denominator or is singular.
int ECColor_InvertMatrix3(ECRational (*m)[4], int32_t rows, int32_t cols) {
  if (!m || rows != 3 || cols != 3) return 0;
  double a[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (m[r][c].den == 0) return 0;
      a[r][c] = Ratio(m[r][c]);
    }
  }
  const double det = a[0][0] * a[1][1] * a[2][2] + a[0][1] * a[1][2] * a[2][0] + a[0][2] * a[1][0] * a[2][1] -
                     a[0][2] * a[1][1] * a[2][0] - a[0][0] * a[1][2] * a[2][1] - a[0][1] * a[1][0] * a[2][2];
  if (det == 0.0) return 0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Element (r, c) of the inverse is the cofactor of (c, r) over det.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      // The cyclic indices already carry the cofactor's sign, so no alternating sign is needed.
      const double cof = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
      double v = std::trunc(cof / det * 100000.0);
      // Keeps the value within the range of int32_t, since converting a double beyond it is
      // undefined.
      v = std::clamp(v, -2147483648.0, 2147483647.0);
      m[r][c] = {static_cast<int32_t>(v), 100000};
    }
  }
  return 1;
}

void ECColor_SetRgbModel(ECColorConverter* c, const ECColorModel* model) {
  if (!c || !model) return;
  // A preset replaces the model's own matrix, gamma and white; of the remaining settings only the
  // inverse flag still counts.
  if (model->preset >= 1 && model->preset <= 3) {
    const Preset& p = kPresets[model->preset - 1];
    SetWhite(c, 1, nullptr);
    std::memset(c->matrix, 0, sizeof c->matrix);
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) c->matrix[r][col] = {p.m[r * 3 + col], 100000};
    }
    c->rows = 3;
    c->cols = 3;
    c->gamma = p.gamma;
    // Presets are stored in the RGB-to-XYZ direction, so the pair of spaces can call for a
    // reversal. Both conditions together still reverse once.
    if (ReversesByPair(c->src_space, c->dst_space) || model->inverse == 1) Reverse(c);
    return;
  }
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 4; ++col) c->matrix[r][col] = model->matrix[r][col];
  }
  c->rows = model->rows;
  c->cols = model->cols;
  c->gamma = model->gamma;
  SetWhite(c, model->white_choice, model->white);
  // The caller's own matrix is turned round by the flag alone; for a path from XYZ to RGB it must
  // arrive inverted or with inverse set to 1.
  if (model->inverse == 1) Reverse(c);
}

ECColorConverter* ECColor_NewConverter(const ECColorModel* model, const ECColorDesc* desc) {
  if (!desc) return nullptr;
  auto* c = static_cast<ECColorConverter*>(ECMem_GlobalAlloc(sizeof(ECColorConverter), 1));
  if (!c) return nullptr;
  c->src_space = desc->src_space;
  c->src_kind = desc->src_kind;
  c->dst_space = desc->dst_space;
  c->dst_kind = desc->dst_kind;
  c->model = model;
  // Without a model, no matrix, gamma or white is set, which suits mode 0 pairs only.
  // ECColor_Create enforces that; a direct caller has to.
  if (!model) return c;
  switch (ECColor_SetupMode(desc->src_space, desc->dst_space)) {
    case 1: SetWhite(c, model->white_choice, model->white); break;
    case 2: ECColor_SetRgbModel(c, model); break;
    case 3:
      c->extra = model->extra;
      ECColor_SetRgbModel(c, model);
      break;
    // Model and extra are kept as borrowed pointers, and ECColor_Destroy does not free them.
    case 4: c->extra = model; break;
    default: break;
  }
  return c;
}

// Writes *out only on success, and reports a bad argument, an unusable space or lack of memory by
// separate codes.
int ECColor_Create(const ECColorModel* model, const ECColorDesc* desc, ECColorConverter** out) {
  if (!desc || !out) return EC_COLOR_BAD_ARGUMENT;
  const int mode = ECColor_SetupMode(desc->src_space, desc->dst_space);
  if (mode < 0) return EC_COLOR_BAD_SPACE;
  // Targets without formulas would leave the output undefined.
  if (!HasFormulas(desc->dst_space)) return EC_COLOR_BAD_SPACE;
  if (mode != 0 && !model) return EC_COLOR_BAD_ARGUMENT;
  ECColorConverter* c = ECColor_NewConverter(model, desc);
  if (!c) return EC_COLOR_NO_MEMORY;
  *out = c;
  return 0;
}

int ECColor_ConvertPixel(const ECColorConverter* c, const void* source, void* target) {
  if (!c || !source || !target) return EC_COLOR_BAD_ARGUMENT;
  if (!HasFormulas(c->src_space)) return EC_COLOR_NO_FORMULAS;
  // The pixel is decoded in full before the target is written, so a pixel may be converted in
  // place.
  const Triple in = Decode(c->src_kind, static_cast<const unsigned char*>(source));
  Triple out{};
  switch (c->src_space) {
    case EC_SPACE_RGB: ECColor_FromRgb(c, in.v, out.v); break;
    case EC_SPACE_LAB: ECColor_FromLab(c, in.v, out.v); break;
    case EC_SPACE_HSB: ECColor_FromHsb(c, in.v, out.v); break;
    case EC_SPACE_YCC: ECColor_FromYcc(c, in.v, out.v); break;
    case EC_SPACE_HLS: ECColor_FromHls(c, in.v, out.v); break;
    case EC_SPACE_XYZ: ECColor_FromXyz(c, in.v, out.v); break;
    default: return EC_COLOR_NO_FORMULAS;
  }
  Encode(c->dst_kind, out, static_cast<unsigned char*>(target));
  return 0;
}

void ECColor_FromRgb(const ECColorConverter* c, const double in[3], double out[3]) {
  RouteValues(c, EC_SPACE_RGB, in, out);
}
void ECColor_FromLab(const ECColorConverter* c, const double in[3], double out[3]) {
  RouteValues(c, EC_SPACE_LAB, in, out);
}
void ECColor_FromHsb(const ECColorConverter* c, const double in[3], double out[3]) {
  RouteValues(c, EC_SPACE_HSB, in, out);
}
void ECColor_FromYcc(const ECColorConverter* c, const double in[3], double out[3]) {
  RouteValues(c, EC_SPACE_YCC, in, out);
}
void ECColor_FromHls(const ECColorConverter* c, const double in[3], double out[3]) {
  RouteValues(c, EC_SPACE_HLS, in, out);
}
void ECColor_FromXyz(const ECColorConverter* c, const double in[3], double out[3]) {
  RouteValues(c, EC_SPACE_XYZ, in, out);
}

// Source and target may be the same buffer if a target pixel is no larger than a source pixel;
// going from 8 to 16 bits would overwrite pixels not yet read.
int ECColor_Convert(ECColorConverter* c, int32_t count, const void* source, void* target) {
  if (!c || count < 1 || !source || !target) return EC_COLOR_BAD_ARGUMENT;
  const auto* src = static_cast<const unsigned char*>(source);
  auto* dst = static_cast<unsigned char*>(target);
  const size_t src_step = PixelBytes(c->src_kind), dst_step = PixelBytes(c->dst_kind);
  for (int32_t i = 0; i < count; ++i) {
    const int rc = ECColor_ConvertPixel(c, src, dst);
    if (rc != 0) return rc;
    src += src_step;
    dst += dst_step;
  }
  return 0;
}

int ECColor_Destroy(ECColorConverter* c) {
  if (!c) return EC_COLOR_BAD_ARGUMENT;
  ECMem_GlobalFree(c);
  return 0;
}

int ECPix_YccToRgb(void* target, const void* source, int32_t count, int32_t bits) {
  // YCC to RGB is a mode 0 pair, so no model is needed. A converter is allocated and freed per
  // call, which favours long runs over single pixels.
  const ECColorDesc desc{EC_SPACE_YCC, bits, EC_SPACE_RGB, bits};
  ECColorConverter* c = nullptr;
  int rc = ECColor_Create(nullptr, &desc, &c);
  if (rc != 0) return rc;
  rc = ECColor_Convert(c, count, source, target);
  ECColor_Destroy(c);
  return rc;
}

}  // extern "C"
