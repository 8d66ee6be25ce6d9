// Density dispersion of scaled check patterns and the two evaluations of
// the effect check, on pictures of known band profiles.
#include "scancorrect/chartscanner/dispersion.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/check_correct.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"

using namespace scancorrect;

namespace {

// A session whose profiles are the plain row means of the bands.
struct Evaluation : test::ChartSession {
  Evaluation() : test::ChartSession(1) {
    ChkData& c = Chk();
    c.AVERAGE_RASTER = c.AVERAGE_RASTER_CMP = 1;
    c.CHK_DENSITYSLANT_SWITCH = 0;
    c.CHK_DUSTDETECT_SWITCH = 0;
  }
  ChkData& Chk() { return info->GetParamFilePnt()->Chk; }

  // A scaled pattern: every band (the composite last) at grey 128 with the
  // rasters alternating by +-amplitude[b].
  std::unique_ptr<CBmpFile> Pattern(const std::vector<double>& amplitude) {
    const ChkData& c = Chk();
    auto bmp = std::make_unique<CBmpFile>();
    const std::uint32_t w = (180 * c.PRINT_RES_X * 10 + 127) / 254;
    EXPECT_EQ(bmp->Create(w, c.RASTER_ALL, 0), kBmpOk);
    for (std::uint32_t y = 0; y < c.RASTER_ALL; ++y) std::fill_n(bmp->GetPixelAddress(0, y), w, std::uint8_t(255));
    for (std::size_t b = 0; b < amplitude.size(); ++b) {
      const std::uint32_t* se = b + 1 == amplitude.size() ? c.OFFSET_CMP_START_END : c.OFFSET_START_END[b];
      const std::uint32_t x0 = (se[0] * c.PRINT_RES_X * 10 + 127) / 254, x1 = (se[1] * c.PRINT_RES_X * 10 + 127) / 254;
      for (std::uint32_t y = 0; y < c.RASTER_ALL; ++y)
        for (std::uint32_t x = x0; x <= x1 && x < w; ++x)
          *bmp->GetPixelAddress(x, y) = std::uint8_t(std::lround(128 + (y % 2 ? amplitude[b] : -amplitude[b])));
    }
    return bmp;
  }
  // Measured with inks single-ink bands.
  std::unique_ptr<CDispersion> Measure(const std::vector<double>& amplitude, std::uint32_t inks) {
    auto d = std::make_unique<CDispersion>(info.get(), folders.work.c_str(), folders.work.c_str());
    Chk().CHECK_INK_CNT = inks;
    auto image = Pattern(amplitude);
    EXPECT_EQ(d->CreateDispersionData(image.get(), 0), 0u) << OpeLog();
    return d;
  }
};

// 3 x the sample deviation of n alternating values +-a.
double Alternating(double a, std::size_t n) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = i % 2 ? a : -a;
  return Dispersion(v.data(), n);
}

}  // namespace

TEST(Dispersion, SampleDeviationAndItsEdges) {
  const double ones[] = {1, 2, 3, 4};
  EXPECT_NEAR(Dispersion(ones, 4), 3 * std::sqrt(5.0 / 3), 1e-12);
  EXPECT_EQ(Dispersion(ones, 0), 0);
  EXPECT_TRUE(std::isnan(Dispersion(ones, 1)));
  const double outside[] = {1, std::numeric_limits<double>::infinity()};
  EXPECT_TRUE(std::isnan(Dispersion(outside, 2)));
  // Printed values: truncated hundredths, INT_MIN for what no int holds.
  for (auto [v, want] : {std::pair{1.239, 123}, std::pair{-0.505, -50}, std::pair{std::nan(""), INT_MIN},
                         std::pair{DBL_MAX, INT_MIN}, std::pair{-DBL_MAX, INT_MIN}, std::pair{3e7, INT_MIN}})
    EXPECT_EQ(DispersionHundredths(v), want) << v;
}

TEST(Dispersion, PartsOfEachBandAndAOneRasterGroup) {
  Evaluation s;
  ASSERT_EQ(s.load_result, 0);
  auto d = s.Measure({1, 2, 3, 4, 5}, 4);
  ASSERT_EQ(d->BandCount(), 4u);
  const ChkData& c = s.Chk();
  const std::size_t parts[3] = {c.RASTER_UPPER - c.RASTER_NOTUSE, c.RASTER_ALL - c.RASTER_LOWER - c.RASTER_UPPER,
                                c.RASTER_LOWER - c.RASTER_NOTUSE};
  for (std::uint32_t b = 0; b < 4; ++b)
    for (int part = 0; part < 3; ++part)
      EXPECT_NEAR(d->BandDispersion(b, part), Alternating(b + 1.0, parts[part]), 1e-9) << b << " " << part;
  for (int part = 0; part < 3; ++part) EXPECT_NEAR(d->CompositeDispersion(part), Alternating(5, parts[part]), 1e-9);
  // An upper group of one raster: not a number, and still 0.
  s.Chk().RASTER_UPPER = s.Chk().RASTER_NOTUSE + 1;
  auto one = s.Measure({1, 2, 3, 4, 5}, 4);
  EXPECT_TRUE(std::isnan(one->BandDispersion(0, 0)));
  EXPECT_TRUE(std::isnan(one->CompositeDispersion(0)));
}

TEST(EffectEvaluation, LevelsImprovementsAndMissingBands) {
  // Limits of the authored set: levels 4.00, improvements 3.00, two errors
  // of a part fail it. Alternating +-a gives about 3a.
  struct Case {
    const char* name;
    std::vector<double> no_correct;
    std::uint32_t no_correct_inks;
    std::vector<double> corrected;
    std::uint32_t corrected_inks;
    int single;
    int composite;
  };
  const Case cases[] = {
      {"levels reached", {4, 4, 4, 4, 4}, 4, {1, 1, 1, 1, 1}, 4, 0, 0},
      {"improved though above the levels", {5, 5, 5, 5, 5}, 4, {1.6, 1.6, 1.6, 1.6, 1.6}, 4, 0, 0},
      {"neither", {2, 2, 2, 2, 2}, 4, {2, 2, 2, 2, 2}, 4, 19, 20},
      // One band above its level is one error (fewer than two), two are not.
      {"one band off", {2, 2, 2, 2, 2}, 4, {2, 1, 1, 1, 1}, 4, 0, 0},
      {"two bands off", {2, 2, 2, 2, 2}, 4, {2, 2, 1, 1, 1}, 4, 19, 0},
      // Bands the corrected scan lacks fail both checks.
      {"corrected scan short", {5, 5, 5, 5, 1}, 4, {1, 1, 1}, 2, 19, 0},
      // Bands the no-correct scan lacks show no improvement either.
      {"no-correct scan short", {5, 5, 5}, 2, {1.6, 1.6, 1.6, 1.6, 1.6}, 4, 19, 0},
  };
  for (const Case& k : cases) {
    Evaluation s;
    ASSERT_EQ(s.load_result, 0);
    auto n = s.Measure(k.no_correct, k.no_correct_inks);
    auto c = s.Measure(k.corrected, k.corrected_inks);
    s.Chk().CHECK_INK_CNT = 4;
    EXPECT_EQ(CheckNormalDispersion(s.info.get(), *n, *c), k.single) << k.name << "\n" << s.OpeLog();
    EXPECT_EQ(CheckCompositeDispersion(s.info.get(), *n, *c), k.composite) << k.name;
    if (k.corrected_inks < 4) {
      EXPECT_NE(s.OpeLog().find("ColorBand_004 Upper Dispersion100th  : -2147483648 - NG ..."), std::string::npos)
          << s.OpeLog();
    }
  }
}

TEST(EffectEvaluation, ALimitOfNoErrorsAlwaysFails) {
  Evaluation s;
  ASSERT_EQ(s.load_result, 0);
  auto n = s.Measure({1, 1, 1, 1, 1}, 4);
  auto c = s.Measure({1, 1, 1, 1, 1}, 4);
  ChkData& chk = s.Chk();
  chk.PERMIT_STDEV_ERR_NUM_N = 0;
  chk.PERMIT_STDEV_DIFF_ERR_NUM_N = 0;
  EXPECT_EQ(CheckNormalDispersion(s.info.get(), *n, *c), 19);
  EXPECT_NE(s.OpeLog().find("Normal ErrCount/ErrCountLimit : 0/0 - NG ..."), std::string::npos);
}
