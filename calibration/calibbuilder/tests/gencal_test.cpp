/*
 * Checks how correction curves are found from target and measured Lab colours, and how they become
 * the six 256-entry output tables. Most tests describe the colours by a function of ink and level,
 * let MakeWork turn two such functions into a work record, and run CGencal on it. The curve search
 * is also driven directly on arrays and compared with a plain scan. Curves count sixteen positions
 * to a level, so an unchanged printer gives 16 x j at table entry j. Adaptation constants have to
 * be set before Run.
 */
#include "calibration/calibbuilder/gencal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "calibration/calibbuilder/correction_curves.h"
#include "calibration/calibbuilder/tests/calib_work.h"

namespace {

using calib::kCurvePositions;

// A smooth ramp from paper to a solid colour per ink.
void Ramp(int ink, int level, double lab[3], double gain) {
  // One L, a, b triple per ink index, the colour reached at level 255.
  static const double solid[6][3] = {{45, -31, -60}, {42, 80, 0}, {86, 8, 115},
                                     {4, 0, -4},     {86, -31, -60}, {80, 80, 0}};
  const double paper[3] = {95, 0.5, -2};
  double c = level / 255.0;
  // Bends the ramp but keeps its ends: at c = 0 and c = 1 the added term is 0. With gain 0.2 a c
  // of 0.5 becomes 0.55, so a higher gain means a darker printer.
  c = c + gain * c * (1 - c);
  // A negative ink stands for a paper patch and gives the paper colour whatever the level. The max
  // in the loop below only keeps the index inside the table; its value is multiplied by 0.
  if (ink < 0) c = 0;
  for (int k = 0; k < 3; ++k) lab[k] = paper[k] + (solid[std::max(ink, 0)][k] - paper[k]) * c;
}

// The two lowest positions are fixed whatever the colours are: 0 maps to 0 and 1 to 1. No position
// may go beyond kFullScale.
void ExpectCurveShape(const CGencal& g) {
  for (int ink = 0; ink < g.InkCount(); ++ink) {
    const std::int32_t* c = g.Curve(ink);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 1);
    for (int p = 0; p < kCurvePositions; ++p) ASSERT_LE(c[p], CGencal::kFullScale) << ink << " " << p;
  }
}

TEST(Gencal, IdenticalTargetAndMeasurementGiveTheIdentity) {
  auto lab = [](int ink, int level, double out[3]) { Ramp(ink, level, out, 0.2); };
  const CBWorkRecord w = calibtest::MakeWork(calibtest::HostLevels(), lab, lab);
  CGencal g;
  ASSERT_EQ(g.Run(w), GENCAL_OK);
  ExpectCurveShape(g);
  // Starts at 2 because ExpectCurveShape has already covered positions 0 and 1. The min holds
  // positions past full scale at full scale.
  for (int ink = 0; ink < 6; ++ink)
    for (int p = 2; p < kCurvePositions; ++p)
      ASSERT_EQ(g.Curve(ink)[p], std::min(p, CGencal::kFullScale)) << ink << " " << p;
}

// At level 128 the target has covered about 0.54 of the way to the solid. The printer with gain
// 0.30 gets there near level 118, so the curve must fall between 100 and 128 at that point.
TEST(Gencal, ADarkerPrinterGetsLowerLevels) {
  auto target = [](int ink, int level, double out[3]) { Ramp(ink, level, out, 0.15); };
  auto measured = [](int ink, int level, double out[3]) { Ramp(ink, level, out, 0.30); };
  CGencal g;
  ASSERT_EQ(g.Run(calibtest::MakeWork(calibtest::HostLevels(), target, measured)), GENCAL_OK);
  ExpectCurveShape(g);
  for (int ink = 0; ink < 6; ++ink) {
    const std::int32_t* c = g.Curve(ink);
    EXPECT_LT(c[16 * 128], 16 * 128) << ink;
    EXPECT_GT(c[16 * 128], 16 * 100) << ink;
    // Compares positions one whole level apart, so small steps back inside a level are allowed.
    for (int p = 32; p < 16 * 250; p += 16) ASSERT_LE(c[p], c[p + 16]) << ink << " " << p;
  }
}

TEST(Gencal, FarColoursMapToOne) {
  // The search takes its colours as three runs of kCurvePositions values: first L, then a, then b.
  std::vector<double> target(3 * kCurvePositions, 5000.0), measured(3 * kCurvePositions, 0.0);
  for (int p = 0; p < kCurvePositions; ++p) target[p] = 999.0 + (p % 2);  // L 999 or 1000 away
  std::vector<std::int32_t> curve(kCurvePositions);
  // Sets a and b to 0, so that the distance to the measured colours comes from L alone.
  std::fill(target.begin() + kCurvePositions, target.end(), 0.0);
  CGencal::SearchCurve(target.data(), measured.data(), curve.data());
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[1], 1);
  for (int p = 2; p < kCurvePositions; ++p) ASSERT_EQ(curve[p], 1) << p;  // ties keep position 1
  // 1000 or more away: nothing counts, also 1.
  std::fill(target.begin(), target.begin() + kCurvePositions, 1000.0);
  // 1000 - 0.5 is 999.5, just inside the reach of 1000. Position 7 becomes the only candidate and
  // wins over the fallback to 1.
  measured[7] = 0.5;  // nearer, still 999.5 away
  CGencal::SearchCurve(target.data(), measured.data(), curve.data());
  EXPECT_EQ(curve[2], 7);
}

// The tree search gives the plain scan's positions, ties and far
// colours included.
TEST(Gencal, SearchEqualsThePlainScan) {
  constexpr int P = kCurvePositions;
  // The fixed seed keeps a failure repeatable. The cases draw from this one generator in turn, so
  // a new case in the middle changes the numbers of those after it.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> any(-120.0, 120.0);
  using Fill = std::function<void(std::vector<double>&, std::vector<double>&)>;
  // Each fill must write both arrays completely, target first and measured second, since they
  // start out as zeros.
  const std::vector<std::pair<const char*, Fill>> cases = {
      {"ramps", [](auto& t, auto& m) {
         for (int p = 0; p < P; ++p) {
           double a[3], b[3];
           // p / 16 is a whole-number division, so sixteen neighbouring positions get the same
           // colour and tie exactly. The measured side keeps these plateaus, while the target is
           // shifted a little inside each level.
           Ramp(2, p / 16, a, 0.15);
           Ramp(2, p / 16, b, 0.35);
           for (int k = 0; k < 3; ++k) t[k * P + p] = a[k] + 0.01 * (p % 16), m[k * P + p] = b[k];
         }
       }},
      {"random", [&](auto& t, auto& m) {
         for (auto& v : t) v = any(rng);
         for (auto& v : m) v = any(rng);
       }},
      {"coarse values tie", [&](auto& t, auto& m) {
         // Rounding leaves seven possible values per coordinate, -12 to 12 in steps of 4. That
         // makes at most 343 different colours for far more positions, so exact ties are certain.
         for (auto& v : t) v = std::round(any(rng) / 40.0) * 4.0;
         for (auto& v : m) v = std::round(any(rng) / 40.0) * 4.0;
       }},
      {"far and near", [&](auto& t, auto& m) {
         // One target in three is out of reach. The others lie at 999.5 and the measured L within
         // 1.2 of 0, so distances fall on both sides of 1000: a measured L of 1 gives about 998.5,
         // one of -1 about 1000.5.
         for (int p = 0; p < P; ++p) t[p] = p % 3 ? 999.5 : 2000.0, t[P + p] = t[2 * P + p] = 0;
         for (auto& v : m) v = any(rng) / 100.0;
       }},
      {"not a number", [&](auto& t, auto& m) {
         for (auto& v : t) v = any(rng);
         for (auto& v : m) v = any(rng);
         // One bad coordinate is enough to make the whole distance not a number, and comparisons
         // with it are false. Both searches have to pass over such positions alike.
         m[100] = m[2 * P + 5] = std::nan("");
       }},
      {"infinite and not a number on both sides", [&](auto& t, auto& m) {
         for (auto& v : t) v = any(rng);
         for (auto& v : m) v = any(rng);
         const double inf = std::numeric_limits<double>::infinity();
         // Position 1, the one ties and far colours fall back to, is itself out of reach here.
         // Infinite targets against infinite measurements add the case of infinity minus infinity,
         // which is not a number.
         m[1] = m[P + 40] = inf;
         m[2 * P + 41] = -inf;
         m[300] = std::nan("");
         t[2] = t[P + 50] = inf;
         t[2 * P + 51] = std::nan("");
         t[52] = -inf;
         m[53] = t[53];  // the target's own colour, next to the ones that cannot be reached
         m[P + 53] = t[P + 53];
         m[2 * P + 53] = t[2 * P + 53];
       }},
      {"one colour everywhere", [&](auto& t, auto& m) {
         for (auto& v : t) v = any(rng);
         // All positions are equally far from a given target, so the order of the tree must not
         // decide which one is returned.
         std::fill(m.begin(), m.end(), 12.5);
       }},
      {"targets beside and at the centre of an arc", [&](auto& t, auto& m) {
         // Every point of the arc about as far from its centre: ties of
         // rounding; the others beside the arc, as a printer darker than
         // its target gives.
         for (int p = 0; p < P; ++p) {
           const double angle = 2.5 * p / P;
           m[p] = 50 + 40 * std::cos(angle), m[P + p] = 40 * std::sin(angle), m[2 * P + p] = 0.001 * p;
           // Every fifth target is meant for the centre and is moved there below. The rest lie 1
           // to about 27 outside the arc of radius 40.
           const double off = p % 5 == 0 ? 0.0 : 1.0 + 30.0 * (p % 7) / 7.0;
           t[p] = 50 + (40 + off) * std::cos(angle + 0.001), t[P + p] = (40 + off) * std::sin(angle + 0.001);
           t[2 * P + p] = p % 5 == 0 ? 0 : 0.001 * p;
           if (p % 5 == 0) t[p] = 50, t[P + p] = 0;
         }
       }},
      {"a curve that turns back on itself", [&](auto& t, auto& m) {
         for (int p = 0; p < P; ++p) {
           const double run = p < P / 2 ? p : P - p;  // out and back along one line
           // Positions p and P - p share the same run, so the way back passes the same points only
           // 1e-7 away. Bounds that are rounded carelessly would pick the wrong leg.
           for (int k = 0; k < 3; ++k) m[k * P + p] = 0.01 * run * (k + 1) + (p < P / 2 ? 0 : 1e-7);
           for (int k = 0; k < 3; ++k) t[k * P + p] = 0.01 * (p % 997) * (k + 1) + 0.5;
         }
       }},
      {"huge colours beside small ones", [&](auto& t, auto& m) {
         for (auto& v : t) v = any(rng);
         for (auto& v : m) v = any(rng);
         // The square of 1e200 or 1e300 overflows to infinity, although the values themselves are
         // finite.
         for (int p = 0; p < P; p += 3) m[p] = (p % 2 ? 1 : -1) * 1e300, m[P + p] = 1e200;
         for (int p = 1; p < P; p += 11) t[p] = -1e300, t[2 * P + p] = 1e300;
         m[P + 7] = std::numeric_limits<double>::max();
       }},
      {"a helix beside a slower one, far and near", [&](auto& t, auto& m) {
         // Targets that wander off the measured curve and back: long walks
         // kept out by earlier bounds, then halves close by read again.
         for (int p = 0; p < P; ++p) {
           const double u = 6.0 * p / P, off = 2.0 + 60.0 * std::fabs(std::sin(0.003 * p));
           m[p] = 50 + 40 * std::cos(u), m[P + p] = 40 * std::sin(u), m[2 * P + p] = 10 * u;
           t[p] = 50 + (40 + off) * std::cos(0.9 * u), t[P + p] = (40 + off) * std::sin(0.9 * u);
           t[2 * P + p] = 9 * u + (p % 9 == 0 ? 0.5 : 0.0);
         }
       }},
      {"zigzag through the range", [&](auto& t, auto& m) {
         for (int p = 0; p < P; ++p)
           for (int k = 0; k < 3; ++k) {
             t[k * P + p] = 100.0 * std::sin(0.013 * p * (k + 1));
             m[k * P + p] = 100.0 * std::sin(0.011 * p * (k + 2)) + (p % 7);
           }
       }},
  };
  for (const auto& [name, fill] : cases) {
    std::vector<double> t(3 * P), m(3 * P);
    fill(t, m);
    std::vector<std::int32_t> fast(P), plain(P);
    CGencal::SearchCurve(t.data(), m.data(), fast.data());
    CGencal::ScanCurve(t.data(), m.data(), plain.data());
    // Whole curves are compared, so the fixed positions 0 and 1 have to agree too.
    EXPECT_EQ(fast, plain) << name;
  }
}

TEST(Gencal, PaperPatchesAverageAndAdaptation) {
  auto target = [](int ink, int level, double out[3]) { Ramp(ink, level, out, 0.1); };
  int paper_seen = 0;
  // The function keeps count of its paper calls: the first patch is 92, later ones 94. Two patches
  // average to 93, which neither reading alone would give.
  auto measured = [&](int ink, int level, double out[3]) {
    Ramp(ink, level, out, 0.1);
    if (ink < 0) out[0] = paper_seen++ == 0 ? 92.0 : 94.0;  // two paper patches
  };
  CBWorkRecord w = calibtest::MakeWork(calibtest::HostLevels(), target, measured, 2);
  {
    CGencal g;
    ASSERT_EQ(g.Run(w), GENCAL_OK);
    for (int ink = 0; ink < 6; ++ink) {
      EXPECT_DOUBLE_EQ(g.MeasuredSamples(ink)[0].lab[0], 93.0);
      EXPECT_DOUBLE_EQ(g.TargetSamples(ink)[0].lab[0], 95.0);
      ASSERT_EQ(g.MeasuredSamples(ink).size(), 33u);
      // As read: the solid entry keeps its measured value.
      double solid[3];
      Ramp(ink, 255, solid, 0.1);
      EXPECT_DOUBLE_EQ(g.MeasuredSamples(ink)[32].lab[0], solid[0]);
    }
  }
  CGencal g;
  // Must come before Run, which reads the constants while it prepares the samples.
  g.SetAdaptation(110, 110, 51, 79);
  ASSERT_EQ(g.Run(w), GENCAL_OK);
  for (int ink = 0; ink < 6; ++ink) {
    const auto& m = g.MeasuredSamples(ink);
    EXPECT_DOUBLE_EQ(m[0].lab[0], 95.0);  // paper lightness moved to the target's
    double solid[3];
    Ramp(ink, 255, solid, 0.1);
    // The paper is lifted by 95 - 93 = 2, and other samples by a share of that in proportion to
    // their lightness. The solid of ink 0 at L 45 moves by 45 / 95 x 2, about 0.95.
    EXPECT_NEAR(m[32].lab[0], solid[0] + solid[0] / 95.0 * 2.0, 1e-9);
  }
  ExpectCurveShape(g);
}

TEST(Gencal, GeneratorCodes) {
  auto lab = [](int ink, int level, double out[3]) { Ramp(ink, level, out, 0.2); };
  const CBWorkRecord good = calibtest::MakeWork(calibtest::HostLevels(), lab, lab);
  {
    CBWorkRecord w = good;
    for (int i = 0; i < 6; ++i) w.gradation[i] = 1;  // the paper patch prints
    w.gradation[0] = 8;
    CGencal g;
    EXPECT_EQ(g.Run(w), GENCAL_ERR_NO_PAPER);
  }
  {
    CBWorkRecord w = good;
    w.step_counts[3] = 32;  // one level more than the list holds
    CGencal g;
    EXPECT_EQ(g.Run(w), GENCAL_ERR_SAMPLES);
  }
  {
    CBWorkRecord w = good;
    // One value short of full Lab triples: the record contradicts itself and is refused as an
    // argument.
    w.measured_lab.pop_back();
    CGencal g;
    EXPECT_EQ(g.Run(w), GENCAL_ERR_ARGUMENT);
  }
  // The four values go to SetAdaptation in this order. Zero is accepted for the first two and a
  // negative first value is refused, unless p0 is 0, which switches the adaptation off together
  // with its checks.
  struct Constants {
    double a, b, p0, q0;
    int rc;
  } constants[] = {
      {110, 110, 51, 79, GENCAL_OK}, {-1, 110, 51, 79, GENCAL_ERR_ADAPTATION},
      {110, 110, 201, 79, GENCAL_ERR_ADAPTATION}, {110, 110, 51, -2, GENCAL_ERR_ADAPTATION},
      {0, 0, 51, 79, GENCAL_OK}, {-1, -1, 0, 79, GENCAL_OK},  // P0 0: no adaptation at all
  };
  for (const auto& c : constants) {
    CGencal g;
    g.SetAdaptation(c.a, c.b, c.p0, c.q0);
    EXPECT_EQ(g.Run(good), c.rc) << c.a << " " << c.p0 << " " << c.q0;
  }
}

TEST(Gencal, TheCallingStepMapsTheCodes) {
  auto lab = [](int ink, int level, double out[3]) { Ramp(ink, level, out, 0.2); };
  CBWorkRecord w = calibtest::MakeWork(calibtest::HostLevels(), lab, lab);
  // 0xFFFF is no multiple of 16, so an entry that was never written cannot pass for the identity.
  std::vector<std::uint16_t> tables(6 * 256, 0xFFFF);
  const std::int32_t ids[6] = {1, 2, 3, 0, 4, 5};
  // The output size is given in bytes: 6 x 256 entries of two bytes are 3072.
  ASSERT_EQ(BuildCorrectionTables(w, ids, tables.data(), tables.size() * 2), 0);
  for (int ink = 0; ink < 6; ++ink)
    for (int j = 0; j < 256; ++j) ASSERT_EQ(tables[ink * 256 + j], 16 * j) << ink << " " << j;
  // ColorimetryMethod 1 runs the adaptation: the same identical sets stay identical.
  w.colorimetry_method = 1;
  ASSERT_EQ(BuildCorrectionTables(w, ids, tables.data(), tables.size() * 2), 0);
  EXPECT_EQ(tables[128], 16 * 128);
  // The generator's own codes do not reach the caller; a run without paper comes back as -1.
  w.gradation[0] = 8;  // no paper
  EXPECT_EQ(BuildCorrectionTables(w, ids, tables.data(), tables.size() * 2), -1);
  w.gradation[0] = 0;
  EXPECT_EQ(BuildCorrectionTables(w, ids, tables.data(), 6 * 512 - 1), -1);  // too small an output
  // The ink limit runs last, only when asked and not extended.
  int calls = 0;
  // Stands in for the ink limit. Entry 0 of the identity is 0, so a 7 there shows that nothing
  // overwrote the tables after the hook.
  auto hook = [&](const CBWorkRecord&, std::uint16_t* t, int count) {
    ++calls;
    EXPECT_EQ(count, 6);
    t[0] = 7;
    return 0;
  };
  w.ink_limit_enabled = 1;
  ASSERT_EQ(BuildCorrectionTables(w, ids, tables.data(), tables.size() * 2, hook), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(tables[0], 7);
  // With the extended option on the hook must stay out, although the limit is still enabled; the
  // count therefore remains 1.
  w.extended_enabled = 1;
  ASSERT_EQ(BuildCorrectionTables(w, ids, tables.data(), tables.size() * 2, hook), 0);
  EXPECT_EQ(calls, 1);
  auto failing = [](const CBWorkRecord&, std::uint16_t*, int) { return 3; };
  // The extended option has to be off again, otherwise the failing hook would not be called at
  // all. Its own code 3 is turned into -1.
  w.extended_enabled = 0;
  EXPECT_EQ(BuildCorrectionTables(w, ids, tables.data(), tables.size() * 2, failing), -1);
}

}  // namespace
