#pragma once
// The printer's inks on its papers: what a pattern of dots looks like once
// printed. One model serves the colour tables, the previews of printed pages
// and the colour profiles.
//
// A printer position holds at most one dot of each ink: small, medium or
// large. A dot darkens a share of its position (its spread on the paper,
// the mechanical dot gain) with an ink film whose thickness follows the
// drop's ink over that share. Inks mix as independent screens (Demichel
// weights) whose overlaps multiply their transmittances, and light
// scattered in the paper is taken into account with the Yule-Nielsen
// exponent (the optical dot gain). The channels are those of the Bradford
// cone space, relative to the bare paper, so the result is media-relative:
// the paper is the white of the colours the model gives (D65, sRGB white).
#include <array>
#include <cmath>
#include <string>

namespace zel::printmodel {

enum Ink { kCyan, kMagenta, kYellow, kBlack, kLightCyan, kLightMagenta };
inline constexpr int kInks = 6;
inline constexpr int kDotSizes = 3;  // small, medium, large

struct Lab {
  double L = 0, a = 0, b = 0;
};

struct Paper {
  std::string name;
  Lab white;                     // the bare paper (D50, 2 degrees)
  std::array<Lab, kInks> solid;  // every position with a large dot of the ink (D50)
  // Share of its position a dot darkens, and its ink in large-drop units.
  std::array<double, kDotSizes> dot_area;
  std::array<double, kDotSizes> drop_ink;
  double yule_nielsen;           // optical dot gain exponent n
  double ink_limit;              // most ink the paper takes, large drops per position
};

const Paper& GlossyPaper();
const Paper& LusterPaper();
const Paper& MattePaper();

// Of a patch of positions, the share that holds each ink's dot sizes.
struct DotShares {
  std::array<std::array<double, kDotSizes>, kInks> share{};
};

class PrintModel {
 public:
  explicit PrintModel(const Paper& paper);
  const Paper& paper() const { return paper_; }
  // Media-relative XYZ (D65, paper Y = 1) of the printed patch.
  std::array<double, 3> Xyz(const DotShares& dots) const;
  Lab PrintedLab(const DotShares& dots) const;  // CIELAB, D65 white
  // sRGB, 0 to 1 per channel (clipped).
  std::array<double, 3> Srgb(const DotShares& dots) const;
  // The model in two steps, for callers that meet the same dots often: one
  // ink's factor per channel from its shares of small, medium and large
  // dots, and the colour of the product of every ink's factors.
  std::array<double, 3> InkFactor(Ink ink, const std::array<double, kDotSizes>& share) const;
  std::array<double, 3> XyzOfFactors(const std::array<double, 3>& product) const;
  std::array<double, 3> SrgbOfFactors(const std::array<double, 3>& product) const;
  // Ink laid, in large drops per position.
  double TotalInk(const DotShares& dots) const;

 private:
  Paper paper_;
  std::array<std::array<double, 3>, kInks> log_transmittance_{};  // per cone channel, of the large solid
  std::array<double, kDotSizes> film_{};                         // film thickness of each size, large = 1
  // What a dot of each size takes from each channel where it lies: the
  // same for every patch, so worked out once.
  std::array<std::array<std::array<double, 3>, kDotSizes>, kInks> absorbed_{};
};

// Colour helpers shared by the model's users (IEC 61966-2-1, CIE 1976 with the
// D65 white of sRGB, CIEDE2000).
double SrgbToLinear(double v);
double LinearToSrgb(double v);
std::array<double, 3> LinearSrgbToXyz(const std::array<double, 3>& rgb);
std::array<double, 3> XyzToLinearSrgb(const std::array<double, 3>& xyz);
Lab XyzToLab(const std::array<double, 3>& xyz);
std::array<double, 3> LabToXyz(const Lab& lab);
double DeltaE2000(const Lab& a, const Lab& b);
inline double Chroma(const Lab& c) { return std::hypot(c.a, c.b); }

}  // namespace zel::printmodel
