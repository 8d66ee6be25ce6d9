// The printer model: bare paper, each ink's solid, dot sizes, mixing, the
// ink it counts and the colour helpers against their published values.
#include "printdata/printmodel/print_model.h"

#include <cmath>

#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

using namespace zel::printmodel;

// Gives the listed inks the same share in one dot size and leaves the other entries at zero. The
// defaults put a large dot (size 2) on every position; Solid({kYellow}, 1, 0.5) puts a medium
// yellow dot on half of them.
DotShares Solid(std::initializer_list<Ink> inks, int size = 2, double share = 1.0) {
  DotShares dots;
  for (Ink ink : inks) dots.share[static_cast<std::size_t>(ink)][static_cast<std::size_t>(size)] = share;
  return dots;
}

TEST(PrintModel, BarePaperIsTheWhite) {
  for (const Paper* paper : {&GlossyPaper(), &LusterPaper(), &MattePaper()}) {
    SCOPED_TRACE(paper->name);
    const PrintModel model(*paper);
    const Lab white = model.PrintedLab(DotShares{});
    EXPECT_NEAR(white.L, 100, 1e-4);
    EXPECT_NEAR(white.a, 0, 1e-4);
    EXPECT_NEAR(white.b, 0, 1e-4);
    for (double v : model.Srgb(DotShares{})) EXPECT_NEAR(v, 1.0, 1e-4);
    EXPECT_EQ(model.TotalInk(DotShares{}), 0.0);
  }
}

// A solid of large dots prints the paper's stated solid colour, seen
// relative to the paper: adapted from the paper's white to D65 by
// LittleCMS's Bradford transform.
TEST(PrintModel, LargeDotSolidsAreTheStatedInkColours) {
  for (const Paper* paper : {&GlossyPaper(), &MattePaper()}) {
    const PrintModel model(*paper);
    cmsCIEXYZ white;
    const cmsCIELab paper_lab{paper->white.L, paper->white.a, paper->white.b};
    cmsLab2XYZ(cmsD50_XYZ(), &white, &paper_lab);
    for (int i = 0; i < kInks; ++i) {
      SCOPED_TRACE(paper->name + " ink " + std::to_string(i));
      const Lab& stated = paper->solid[static_cast<std::size_t>(i)];
      const cmsCIELab in{stated.L, stated.a, stated.b};
      cmsCIEXYZ xyz;
      cmsLab2XYZ(cmsD50_XYZ(), &xyz, &in);
      cmsCIEXYZ adapted;
      const cmsCIEXYZ d65{0.95047, 1.0, 1.08883};
      // The source white goes before the target white, so the paper itself would land on Lab 100,
      // 0, 0, the same reference the model's PrintedLab uses. Without this step the stated D50
      // colours would still carry the paper's tint and could not be compared.
      ASSERT_TRUE(cmsAdaptToIlluminant(&adapted, &white, &d65, &xyz));
      cmsCIELab relative;
      cmsXYZ2Lab(&d65, &relative, &adapted);
      const Lab printed = model.PrintedLab(Solid({static_cast<Ink>(i)}));
      EXPECT_LT(DeltaE2000(printed, {relative.L, relative.a, relative.b}), 0.1);
    }
  }
}

TEST(PrintModel, MoreAndLargerDotsPrintDarker) {
  const PrintModel model(GlossyPaper());
  for (int i = 0; i < kInks; ++i) {
    SCOPED_TRACE(i);
    for (int size = 0; size < kDotSizes; ++size) {
      // Starts at the Y of bare paper, so even the lightest patch, a tenth of the positions with a
      // small dot, has to be darker than the paper.
      double last = 1.0;
      for (int step = 1; step <= 10; ++step) {
        // The share runs from 0.1 to 1.0. The comparison below is strict, so a curve that goes
        // flat before full coverage fails as well as one that turns back.
        const double y = model.Xyz(Solid({static_cast<Ink>(i)}, size, step / 10.0))[1];
        EXPECT_LT(y, last);
        last = y;
      }
    }
    // Every position with a small, a medium or a large dot.
    const double small = model.Xyz(Solid({static_cast<Ink>(i)}, 0))[1];
    const double medium = model.Xyz(Solid({static_cast<Ink>(i)}, 1))[1];
    const double large = model.Xyz(Solid({static_cast<Ink>(i)}, 2))[1];
    EXPECT_GT(small, medium);
    EXPECT_GT(medium, large);
  }
}

TEST(PrintModel, InksMixAsOverprints) {
  const PrintModel model(GlossyPaper());
  struct Case {
    const char* what;
    std::initializer_list<Ink> inks;
    double min_hue, max_hue;  // degrees
  };
  const Case cases[] = {
      {"cyan and yellow: green", {kCyan, kYellow}, 130, 200},
      {"magenta and yellow: red", {kMagenta, kYellow}, 10, 60},
      {"cyan and magenta: blue to violet", {kCyan, kMagenta}, 250, 330},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Lab lab = model.PrintedLab(Solid(c.inks));
    // atan2 gives -180 to 180 degrees, while the cases are written as 0 to 360: a violet at -60
    // has to become 300 to fall between 250 and 330.
    double hue = std::atan2(lab.b, lab.a) * 180 / M_PI;
    if (hue < 0) hue += 360;
    EXPECT_GT(hue, c.min_hue);
    EXPECT_LT(hue, c.max_hue);
    // Near grey the hue angle means little, so the overprint must also be clearly coloured for the
    // hue check to count.
    EXPECT_GT(Chroma(lab), 40);
  }
  const double black = model.Xyz(Solid({kBlack}))[1];
  // Colour inks laid over a full black still have to take light away.
  EXPECT_LT(model.Xyz(Solid({kBlack, kCyan, kMagenta, kYellow}))[1], black);
  EXPECT_LT(model.PrintedLab(Solid({kBlack})).L, 8);
}

TEST(PrintModel, TotalInkCountsDropsInLargeDropUnits) {
  const PrintModel model(GlossyPaper());
  EXPECT_DOUBLE_EQ(model.TotalInk(Solid({kCyan, kMagenta, kYellow, kBlack, kLightCyan, kLightMagenta})), 6.0);
  // Two inks with a small dot on every position: a small drop holds 4/18 of a large one, so the
  // sum is about 0.444.
  EXPECT_NEAR(model.TotalInk(Solid({kCyan, kMagenta}, 0)), 2 * 4.0 / 18, 1e-12);
  // A medium drop counts as half a large one, and half the positions hold one: 0.5 * 0.5 = 0.25.
  EXPECT_NEAR(model.TotalInk(Solid({kYellow}, 1, 0.5)), 0.25, 1e-12);
  EXPECT_GT(GlossyPaper().ink_limit, MattePaper().ink_limit);
}

TEST(PrintModel, TwoStepsGiveTheSameColour) {
  const PrintModel model(GlossyPaper());
  DotShares dots;
  dots.share[kCyan] = {0.2, 0.3, 0.1};
  dots.share[kLightMagenta] = {0.5, 0.0, 0.0};
  dots.share[kBlack] = {0.0, 0.0, 0.05};
  std::array<double, 3> product = {1, 1, 1};
  for (int i = 0; i < kInks; ++i) {
    // Inks without dots go through InkFactor too, so their factor has to be neutral for the
    // product to match Xyz.
    const auto f = model.InkFactor(static_cast<Ink>(i), dots.share[static_cast<std::size_t>(i)]);
    for (std::size_t c = 0; c < 3; ++c) product[c] *= f[c];
  }
  const auto a = model.Xyz(dots), b = model.XyzOfFactors(product);
  for (std::size_t c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(a[c], b[c]);
}

TEST(PrintModelColour, SrgbAndLabOfKnownColours) {
  EXPECT_NEAR(SrgbToLinear(LinearToSrgb(0.18)), 0.18, 1e-12);
  EXPECT_NEAR(LinearToSrgb(0.5), 0.7354, 1e-4);
  const Lab red = XyzToLab(LinearSrgbToXyz({1, 0, 0}));  // sRGB red in CIELAB D65
  EXPECT_NEAR(red.L, 53.24, 0.02);
  EXPECT_NEAR(red.a, 80.09, 0.05);
  EXPECT_NEAR(red.b, 67.20, 0.05);
  const auto back = XyzToLinearSrgb(LabToXyz(red));
  EXPECT_NEAR(back[0], 1, 1e-4);
  EXPECT_NEAR(back[1], 0, 1e-4);
  // CIEDE2000 test pairs (Sharma, Wu and Dalal 2005).
  EXPECT_NEAR(DeltaE2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-4);
  // This pair differs strongly in lightness, chroma and hue at once, while the pair before shares
  // its lightness and tests the blue region.
  EXPECT_NEAR(DeltaE2000({50, 2.5, 0}, {73, 25, -18}), 27.1492, 1e-4);
}

}  // namespace
