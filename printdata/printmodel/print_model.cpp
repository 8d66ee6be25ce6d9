#include "printdata/printmodel/print_model.h"

#include <algorithm>
#include <cmath>

#include <lcms2.h>

namespace zel::printmodel {
namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

// Bradford cone space and its inverse.
constexpr Mat kBradford = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
constexpr Mat kBradfordInverse = {
    {{0.9869929, -0.1470543, 0.1599627}, {0.4323053, 0.5183603, 0.0492912}, {-0.0085287, 0.0400428, 0.9684867}}};
// sRGB primaries with the D65 white.
constexpr Mat kSrgbToXyz = {
    {{0.4124564, 0.3575761, 0.1804375}, {0.2126729, 0.7151522, 0.0721750}, {0.0193339, 0.1191920, 0.9503041}}};
constexpr Mat kXyzToSrgb = {
    {{3.2404542, -1.5371385, -0.4985314}, {-0.9692660, 1.8760108, 0.0415560}, {0.0556434, -0.2040259, 1.0572252}}};
constexpr Vec kD65 = {0.95047, 1.0, 1.08883};

Vec Apply(const Mat& m, const Vec& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Vec D50Xyz(const Lab& lab) {
  cmsCIELab in{lab.L, lab.a, lab.b};
  cmsCIEXYZ out;
  cmsLab2XYZ(cmsD50_XYZ(), &out, &in);
  return {out.X, out.Y, out.Z};
}

// The papers' figures: the solid colours are typical of dye-based six-ink
// photo printers on resin-coated papers as printer reviews and paper makers'
// ICC profile data report them (D50, 2 degrees), rounded: a glossy paper
// with brightener (b* about -3) and a dye black near L* 4; luster a little
// flatter; matte paper much lower in black and chroma. The light inks are
// the dark dyes at about a third to a quarter of their load. Drops of 4, 9
// and 18 ng (the dot-size tables' drop weights) at 720 dpi: a large drop
// floods its 35-micron position, a medium one darkens four fifths of it, a
// small one under half. Yule-Nielsen n of 1.6 on glossy and 1.9 on matte
// (a fibre paper scatters more), total ink limits as papers state them for
// such inks: 260 %, 250 % and 200 % of one ink's full load.
constexpr std::array<double, kDotSizes> kDropInk = {4.0 / 18, 9.0 / 18, 1.0};

Paper MakeGlossy() {
  return {"Glossy",
          {95.5, 0.5, -3.0},
          {{{56, -32, -52}, {48, 76, -6}, {89, -3, 92}, {4, 0.5, 0.0}, {76, -22, -28}, {72, 38, -12}}},
          {0.45, 0.8, 1.0},
          kDropInk,
          1.6,
          2.6};
}
Paper MakeLuster() {
  return {"Luster",
          {94.5, 0.4, -2.5},
          {{{57, -31, -49}, {49, 72, -5}, {88, -3, 88}, {7, 0.5, 0.5}, {77, -21, -26}, {73, 36, -11}}},
          {0.47, 0.82, 1.0},
          kDropInk,
          1.7,
          2.5};
}
Paper MakeMatte() {
  return {"Matte",
          {93.0, 0.0, -1.0},
          {{{60, -28, -42}, {54, 60, -4}, {87, -2, 78}, {16, 0.5, 1.0}, {78, -18, -22}, {75, 30, -9}}},
          {0.55, 0.88, 1.0},
          kDropInk,
          1.9,
          2.0};
}

}  // namespace

const Paper& GlossyPaper() {
  static const Paper paper = MakeGlossy();
  return paper;
}
const Paper& LusterPaper() {
  static const Paper paper = MakeLuster();
  return paper;
}
const Paper& MattePaper() {
  static const Paper paper = MakeMatte();
  return paper;
}

PrintModel::PrintModel(const Paper& paper) : paper_(paper) {
  const Vec white = Apply(kBradford, D50Xyz(paper.white));
  for (int i = 0; i < kInks; ++i) {
    const Vec ink = Apply(kBradford, D50Xyz(paper.solid[static_cast<std::size_t>(i)]));
    for (int c = 0; c < 3; ++c)
      log_transmittance_[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] =
          std::log(std::clamp(ink[static_cast<std::size_t>(c)] / white[static_cast<std::size_t>(c)], 1e-4, 2.0));
  }
  const double large = paper.drop_ink[2] / paper.dot_area[2];
  for (int d = 0; d < kDotSizes; ++d)
    film_[static_cast<std::size_t>(d)] =
        paper.drop_ink[static_cast<std::size_t>(d)] / paper.dot_area[static_cast<std::size_t>(d)] / large;
  const double n = paper.yule_nielsen;
  for (std::size_t i = 0; i < absorbed_.size(); ++i)
    for (std::size_t d = 0; d < film_.size(); ++d)
      for (std::size_t c = 0; c < 3; ++c) absorbed_[i][d][c] = 1 - std::exp(log_transmittance_[i][c] * film_[d] / n);
}

std::array<double, 3> PrintModel::InkFactor(Ink ink, const std::array<double, kDotSizes>& share) const {
  const auto i = static_cast<std::size_t>(ink);
  double area[kDotSizes], sum = 0;
  for (std::size_t d = 0; d < kDotSizes; ++d) {
    area[d] = std::clamp(share[d], 0.0, 1.0) * paper_.dot_area[d];
    sum += area[d];
  }
  const double scale = sum > 1 ? 1 / sum : 1;  // the dots cannot darken more than the position
  Vec f;
  for (std::size_t c = 0; c < 3; ++c) {
    f[c] = 1;
    for (std::size_t d = 0; d < kDotSizes; ++d)
      f[c] -= scale * area[d] * absorbed_[i][d][c];
  }
  return f;
}

std::array<double, 3> PrintModel::XyzOfFactors(const std::array<double, 3>& product) const {
  static const Vec white = Apply(kBradford, kD65);
  Vec cone;
  for (std::size_t c = 0; c < 3; ++c) cone[c] = white[c] * std::pow(std::max(product[c], 0.0), paper_.yule_nielsen);
  return Apply(kBradfordInverse, cone);
}

std::array<double, 3> PrintModel::SrgbOfFactors(const std::array<double, 3>& product) const {
  Vec rgb = XyzToLinearSrgb(XyzOfFactors(product));
  for (double& v : rgb) v = LinearToSrgb(std::clamp(v, 0.0, 1.0));
  return rgb;
}

std::array<double, 3> PrintModel::Xyz(const DotShares& dots) const {
  Vec product = {1, 1, 1};
  for (int i = 0; i < kInks; ++i) {
    const Vec f = InkFactor(static_cast<Ink>(i), dots.share[static_cast<std::size_t>(i)]);
    for (std::size_t c = 0; c < 3; ++c) product[c] *= f[c];
  }
  return XyzOfFactors(product);
}

Lab PrintModel::PrintedLab(const DotShares& dots) const { return XyzToLab(Xyz(dots)); }

std::array<double, 3> PrintModel::Srgb(const DotShares& dots) const {
  Vec rgb = XyzToLinearSrgb(Xyz(dots));
  for (double& v : rgb) v = LinearToSrgb(std::clamp(v, 0.0, 1.0));
  return rgb;
}

double PrintModel::TotalInk(const DotShares& dots) const {
  double total = 0;
  for (const auto& ink : dots.share)
    for (std::size_t d = 0; d < kDotSizes; ++d) total += ink[d] * paper_.drop_ink[d];
  return total;
}

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
std::array<double, 3> LinearSrgbToXyz(const std::array<double, 3>& rgb) { return Apply(kSrgbToXyz, rgb); }
std::array<double, 3> XyzToLinearSrgb(const std::array<double, 3>& xyz) { return Apply(kXyzToSrgb, xyz); }

Lab XyzToLab(const std::array<double, 3>& xyz) {
  const cmsCIEXYZ white{kD65[0], kD65[1], kD65[2]};
  const cmsCIEXYZ in{xyz[0], xyz[1], xyz[2]};
  cmsCIELab out;
  cmsXYZ2Lab(&white, &out, &in);
  return {out.L, out.a, out.b};
}

std::array<double, 3> LabToXyz(const Lab& lab) {
  const cmsCIEXYZ white{kD65[0], kD65[1], kD65[2]};
  const cmsCIELab in{lab.L, lab.a, lab.b};
  cmsCIEXYZ out;
  cmsLab2XYZ(&white, &out, &in);
  return {out.X, out.Y, out.Z};
}

double DeltaE2000(const Lab& a, const Lab& b) {
  const cmsCIELab x{a.L, a.a, a.b}, y{b.L, b.a, b.b};
  return cmsCIE2000DeltaE(&x, &y, 1, 1, 1);
}

}  // namespace zel::printmodel
