// The calibration check: CIEDE2000 against the published test pairs and
// LittleCMS, and the mean difference with and without paper-white adaptation.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <random>

#include "calibration/calibbuilder/calib_check.h"
#include "calibration/calibbuilder/tests/calib_work.h"

namespace {

// Sharma, Wu and Dalal (2005): L1 a1 b1 L2 a2 b2 dE00.
const double kPairs[][7] = {
    {50.0000, 2.6772, -79.7751, 50.0000, 0.0000, -82.7485, 2.0425},
    {50.0000, 3.1571, -77.2803, 50.0000, 0.0000, -82.7485, 2.8615},
    {50.0000, 2.8361, -74.0200, 50.0000, 0.0000, -82.7485, 3.4412},
    {50.0000, -1.3802, -84.2814, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, -1.1848, -84.8006, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, -0.9009, -85.5211, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, 0.0000, 0.0000, 50.0000, -1.0000, 2.0000, 2.3669},
    {50.0000, -1.0000, 2.0000, 50.0000, 0.0000, 0.0000, 2.3669},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0009, 7.1792},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0010, 7.1792},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0011, 7.2195},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0012, 7.2195},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0009, -2.4900, 4.8045},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0010, -2.4900, 4.8045},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0011, -2.4900, 4.7461},
    {50.0000, 2.5000, 0.0000, 50.0000, 0.0000, -2.5000, 4.3065},
    {50.0000, 2.5000, 0.0000, 73.0000, 25.0000, -18.0000, 27.1492},
    {50.0000, 2.5000, 0.0000, 61.0000, -5.0000, 29.0000, 22.8977},
    {50.0000, 2.5000, 0.0000, 56.0000, -27.0000, -3.0000, 31.9030},
    {50.0000, 2.5000, 0.0000, 58.0000, 24.0000, 15.0000, 19.4535},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.1736, 0.5854, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.2972, 0.0000, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 1.8634, 0.5757, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.2592, 0.3350, 1.0000},
    {60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387, 1.2644},
    {63.0109, -31.0961, -5.8663, 62.8187, -29.7946, -4.0864, 1.2630},
    {61.2901, 3.7196, -5.3901, 61.4292, 2.2480, -4.9620, 1.8731},
    {35.0831, -44.1164, 3.7933, 35.0232, -40.0716, 1.5901, 1.8645},
    {22.7233, 20.0904, -46.6940, 23.0331, 14.9730, -42.5619, 2.0373},
    {36.4612, 47.8580, 18.3852, 36.2715, 50.5065, 21.2231, 1.4146},
    {90.8027, -2.0831, 1.4410, 91.1528, -1.6435, 0.0447, 1.4441},
    {90.9257, -0.5406, -0.9208, 88.6381, -0.8985, -0.7239, 1.5381},
    {6.7747, -0.2908, -2.4247, 5.8714, -0.0985, -2.2286, 0.6377},
    {2.0776, 0.0795, -1.1350, 0.9033, -0.0636, -0.5514, 0.9082},
};

// Each pair is checked in both directions because the difference must not depend on which colour
// comes first. The tolerance matches the four decimals of the table.
TEST(CalibCheck, DeltaE2000MatchesThePublishedPairs) {
  int k = 0;
  for (const auto& p : kPairs) {
    EXPECT_NEAR(calib::DeltaE2000(p, p + 3), p[6], 1e-4) << "pair " << ++k;
    EXPECT_NEAR(calib::DeltaE2000(p + 3, p), p[6], 1e-4) << "reversed pair " << k;
  }
}

TEST(CalibCheck, DeltaE2000AgreesWithLittleCms) {
  // The fixed seed repeats the same colours on each run of a given standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(2005);
  std::uniform_real_distribution<double> L(0, 100), ab(-120, 120);
  int compared = 0;
  for (int n = 0; n < 20000; ++n) {
    // Braced initialisers are evaluated left to right, which fixes the order of the draws as L, a,
    // b.
    const double x[3] = {L(rng), ab(rng), ab(rng)}, y[3] = {L(rng), ab(rng), ab(rng)};
    cmsCIELab lx{x[0], x[1], x[2]}, ly{y[0], y[1], y[2]};
    const double ours = calib::DeltaE2000(x, y);
    // The library takes the mean hue near 0/360 degrees its own way.
    const double h1 = std::atan2(x[2], x[1]), h2 = std::atan2(y[2], y[1]);
    // Hues are in radians from -pi to pi. The first test drops pairs whose sum lies within 0.2 of
    // a multiple of 2 pi, the second those more than about 2.94 apart as plain numbers. Hues 3.0
    // and -1.0 pass the first (sum 2) but are dropped by the second (difference 4).
    if (std::fabs(std::remainder(h1 + h2, 2 * M_PI)) < 0.2 || std::fabs(h1 - h2) > M_PI - 0.2) continue;
    EXPECT_NEAR(ours, cmsCIE2000DeltaE(&lx, &ly, 1, 1, 1), 1e-4) << x[0] << " " << x[1] << " " << x[2] << " / "
                                                                  << y[0] << " " << y[1] << " " << y[2];
    ++compared;
  }
  // Guards the filter above: if it dropped half of the 20000 pairs or more, the comparison would
  // prove little.
  EXPECT_GT(compared, 10000);
}

// Paper patches first, then 8 levels per ink; measured = target shifted.
CBWorkRecord Work(double dL, int papers = 2) {
  // Target colours, linear in level from paper at 95, 0.5, -2.5. Ink 2 at level 100 gives L 95 -
  // 14 = 81, a 0.5 and b -2.5 + 5 = 2.5.
  auto lab = [](int ink, int level, double out[3]) {
    out[0] = 95 - (ink < 0 ? 0 : level * (0.1 + 0.02 * ink));
    out[1] = ink < 0 ? 0.5 : 0.5 + level * 0.1 * (ink - 2);
    out[2] = ink < 0 ? -2.5 : -2.5 + level * 0.05 * (3 - ink);
  };
  // The first function supplies the targets, the second the measurements, which differ from them
  // by dL in lightness alone, on paper too.
  return calibtest::MakeWork({32, 64, 96, 128, 160, 192, 224, 255}, lab,
                             [&](int ink, int level, double out[3]) {
                               lab(ink, level, out);
                               out[0] += dL;
                             },
                             papers);
}

// The first flag of CheckCalibration turns paper-white adaptation on, the second picks CIEDE2000
// over CIE76.
TEST(CalibCheck, MeanDifferenceCases) {
  double r = -1;
  const CBWorkRecord same = Work(0);
  ASSERT_EQ(calib::CheckCalibration(same, true, true, &r), 0);
  EXPECT_EQ(r, 0.0);

  // Lightness 3 lower everywhere: without adaptation the whole 3 (CIE76).
  const CBWorkRecord darker = Work(-3);
  ASSERT_EQ(calib::CheckCalibration(darker, false, false, &r), 0);
  EXPECT_NEAR(r, 3.0, 1e-9);
  // With it, patch p regains 1.5 x L_target / L_paper of it.
  ASSERT_EQ(calib::CheckCalibration(darker, true, false, &r), 0);
  // Repeats the adaptation by hand to get an independent expected mean. It agrees only while these
  // settings equal those CheckCalibration uses itself.
  CCalibPaperWhite pw;
  pw.SetAdaptation(110, 110, 51, 79);
  ASSERT_EQ(pw.Fill(darker), 0);
  ASSERT_EQ(pw.Adapt(), 0);
  double expected = 0;
  int coloured = 0;
  for (int p = 0; p < darker.patch_count; ++p) {
    const double tL = darker.target_lab[3 * p];
    // Row 0 of Measured() and Target() is the paper, so patch p sits in row p + 1.
    const double mL = pw.Measured()[p + 1][0];
    // Paper reads 92 against 95 and regains half of the gap, 1.5. A patch with target L 47.5
    // regains 0.75 and stays 2.25 too dark.
    EXPECT_NEAR(mL - (tL - 3), 1.5 * tL / 95.0, 1e-9) << p;
    // Patches 0 and 1 are paper and stay out of the mean.
    if (p >= 2) {
      ++coloured;
      expected += calib::DeltaE76(pw.Target()[p + 1].data(), pw.Measured()[p + 1].data());
    }
  }
  EXPECT_NEAR(pw.Measured()[0][0], 95 - 1.5, 1e-9);
  EXPECT_NEAR(r, expected / coloured, 1e-12);
  EXPECT_LT(r, 3.0);
  EXPECT_GT(r, 1.5);

  // Paper patches never count: a wrong paper reading alone leaves 0.
  CBWorkRecord paper_off = Work(0);
  // Three values per patch, so indexes 0 and 3 are the lightness of the two paper patches.
  paper_off.measured_lab[0] += 10;
  paper_off.measured_lab[3] -= 10;
  ASSERT_EQ(calib::CheckCalibration(paper_off, false, true, &r), 0);
  EXPECT_EQ(r, 0.0);
}

TEST(CalibCheck, Refusals) {
  // The 7 is a marker: the last check shows that a refused call leaves the result untouched.
  double r = 7;
  CBWorkRecord no_paper = Work(0, 0);
  EXPECT_EQ(calib::CheckCalibration(no_paper, true, true, &r), -3);
  CBWorkRecord only_paper = Work(0);
  // Cutting the count to the two paper patches leaves no coloured patch to average over.
  only_paper.patch_count = 2;
  EXPECT_EQ(calib::CheckCalibration(only_paper, true, true, &r), -3);
  CCalibPaperWhite pw;
  ASSERT_EQ(pw.Fill(Work(1)), 0);
  // Out-of-range settings show up as the result of Adapt. The record filled above serves both
  // attempts.
  pw.SetAdaptation(110, 110, 201, 79);
  EXPECT_EQ(pw.Adapt(), -3);
  pw.SetAdaptation(-1, 110, 51, 79);
  EXPECT_EQ(pw.Adapt(), -3);
  EXPECT_EQ(r, 7);
}

}  // namespace
