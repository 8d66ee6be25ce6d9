// The dust limit and the line limit of whole simulated sheets by the
// drivers, against values recomputed from the same images and from the
// simulator's own line and paper grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <memory>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/tests/sheet_fixture.h"

using namespace scancorrect;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct LimitSession : test::SheetScan {
  explicit LimitSession(int config, const scansim::ScanModel& model = {}) : test::SheetScan(config, model) {
    InsetBands();
  }
};

// The band limits recomputed: per row the spread over
// the columns, then the mean, plus the margin, at most 255.
std::uint32_t RecomputedLimit(const CBmpFile& img, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                              std::uint32_t y1, std::uint32_t margin) {
  if (y1 <= y0) return std::min<std::uint32_t>(margin, 255);
  std::uint64_t sum = 0;
  for (std::uint32_t y = y0; y < y1; ++y) {
    const std::uint8_t* row = img.GetPixelAddress(0, y);
    const auto [lo, hi] = std::minmax_element(row + x0, row + x1);
    sum += std::uint64_t(*hi - *lo);
  }
  return std::min<std::uint32_t>(std::uint32_t(sum / (y1 - y0)) + margin, 255);
}

// The scaled pattern of ink as the version-0 chain makes it.
std::unique_ptr<CBmpFile> ScaledPattern(test::ChartSession& s, const CBmpFile& scan, std::uint32_t ink) {
  const DefData& d = s.Def();
  CCorrection& e = *s.engine;
  CBmpFile* raw = nullptr;
  if (e.CutInkPattern(ink, &scan, d.SCAN_RES_X, d.SCAN_RES_Y, &raw) != 0) return nullptr;
  std::unique_ptr<CBmpFile> img(raw);
  double angle = 0;
  std::uint32_t shift = 0;
  if (e.CalcSkew(img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift) != 0) return nullptr;
  if (angle != 0) {
    if (e.CreateDeskewedImage(ink, img.get(), &raw, angle, s.Ini().SKEW) != 0) return nullptr;
    img.reset(raw);
  } else {
    shift = 0;
  }
  if (e.CreateRuledLineTrimImage(ink, img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &raw, shift) != 0)
    return nullptr;
  img.reset(raw);
  if (e.CreatePrintScaledImage(ink, img.get(), d.PATTERN_VERSION, &raw) != 0) return nullptr;
  img.reset(raw);
  return img;
}

constexpr std::uint32_t kMargins[3] = {3, 2, 4};
// First raster of each band, light and dark share in percent, rasters per
// band.
constexpr std::uint32_t kMeasure[10] = {6, 0, 40, 0, 152, 0, 5, 5, 0, 20};

}  // namespace

TEST(DustLimitDriver, LimitsOfAVersionZeroSheetEqualTheRecomputation) {
  scansim::ScanModel model;
  model.noise_sigma = 2;
  LimitSession s(1, model);
  ASSERT_EQ(s.load_result, 0);
  ASSERT_TRUE(s.scanned);
  ASSERT_EQ(s.info->AllocDustLimit(), 0);
  s.info->SetDustLimitInputs(kMargins, kMeasure);
  s.info->SetCurrentInk(0);
  ASSERT_EQ(s.engine->CalcDustLimit(s.Work(), "sheet0.bmp", 0), 0u) << s.OpeLog();
  const DefData& d = s.Def();
  EXPECT_EQ(s.info->CurrentInk(), 2u);
  std::uint32_t done = 0;
  s.info->GetStatus(kStatusDone, &done);
  EXPECT_EQ(done, 2u);
  // Every step of the two patterns weighs one ink step.
  EXPECT_EQ(s.Progress(), 2 * 6 * s.info->ProgressWeight(kWeightInkStep));

  std::vector<unsigned char> block(s.info->DustLimitSize());
  ASSERT_EQ(s.info->CopyDustLimit(block.data(), block.size()), 0);
  const auto* data = reinterpret_cast<const QSCN_DUSTLIMIT_DATA*>(block.data());
  CBmpFile scan;
  ASSERT_EQ(scan.Open(s.Work(), "sheet0.bmp"), kBmpOk);
  const std::uint32_t rows[3][2] = {{d.DUSTDETECT_RASTER_NOTUSE, d.UPPER_RASTER},
                                    {d.UPPER_RASTER, d.PATTERN_RASTER - d.LOWER_RASTER},
                                    {d.PATTERN_RASTER - d.LOWER_RASTER, d.PATTERN_RASTER - d.DUSTDETECT_RASTER_NOTUSE}};
  for (std::uint32_t ink = 0; ink < 2; ++ink) {
    std::unique_ptr<CBmpFile> scaled = ScaledPattern(s, scan, ink);
    ASSERT_TRUE(scaled) << ink;
    ASSERT_EQ(data->inks[ink].count, d.aPatternConcentCnt[ink]);
    for (std::uint32_t i = 0; i < d.aPatternConcentCnt[ink]; ++i) {
      const std::uint32_t x0 = CCorrection::Px(d.CONCENTRATION_START_OFFSET[i], d.X_RESOLUTION);
      const std::uint32_t x1 = CCorrection::Px(d.CONCENTRATION_END_OFFSET[i], d.X_RESOLUTION);
      const QSCN_DUSTLIMIT_ENTRY& e = data->inks[ink].entries[i];
      for (std::uint32_t b = 0; b < 3; ++b) {
        const std::uint32_t limit = RecomputedLimit(*scaled, x0, x1, rows[b][0], rows[b][1], kMargins[b]);
        EXPECT_EQ(e.value[b], limit) << ink << " " << i << " " << b;
        // Noise of sigma 2 over a band 20 mm wide: a spread well above the
        // margin.
        EXPECT_GT(e.value[b], kMargins[b] + 3) << ink << " " << i << " " << b;
        // The light level lies above the band's grey, the dark one below.
        const std::uint32_t grey = 255 - d.PATTERN_CONCENT[ink][i];
        EXPECT_GT(e.value[3 + b] + 2, grey) << ink << " " << i << " " << b;
        EXPECT_LT(e.value[6 + b], grey + 2) << ink << " " << i << " " << b;
      }
    }
  }
  // Patterns of the next sheet are untouched.
  EXPECT_EQ(data->inks[2].entries[0].value[1], 0u);
  const std::string log = s.OpeLog();
  for (const char* text : {"CalcDustLimitTestPattern0", "Correct Start->InkCnt : 2", "Collect Concentration Start",
                           "Correct Process - All", "Correct Process - Checking Print Skew Error"})
    EXPECT_TRUE(Contains(log, text)) << text;
}

TEST(DustLimitDriver, RefusalsAndFailuresOfTheSteps) {
  LimitSession s(1);
  ASSERT_TRUE(s.scanned);
  ASSERT_EQ(s.info->AllocDustLimit(), 0);
  s.info->SetDustLimitInputs(kMargins, kMeasure);
  s.Def().PATTERN_VERSION = 2;
  EXPECT_EQ(s.engine->CalcDustLimit(s.Work(), "sheet0.bmp", 0), kCorrInvalid);
  EXPECT_TRUE(Contains(s.OpeLog(), "CalcDustLimit") && Contains(s.OpeLog(), "Not suppourted test pattern version."));
  s.Def().PATTERN_VERSION = 0;
  EXPECT_EQ(s.engine->CalcDustLimit(s.Work(), "sheet0.bmp", s.Def().ScanCnt), kCorrInvalid);
  EXPECT_FALSE(Contains(s.OpeLog(), "Correct Process - All"));
  // The density measure refuses a band reaching past the pattern: the
  // driver names the step, the limits written before it stay.
  std::uint32_t bad[10];
  std::copy_n(kMeasure, 10, bad);
  bad[6] = 200;
  s.info->SetDustLimitInputs(kMargins, bad);
  s.info->SetCurrentInk(0);
  EXPECT_EQ(s.engine->CalcDustLimit(s.Work(), "sheet0.bmp", 0), kCorrInvalid);
  const std::string log = s.OpeLog();
  EXPECT_TRUE(Contains(log, "Failed at GetPatternDustDensity(pBmpScale, UPPER))"));
  EXPECT_TRUE(Contains(log, "Failed at GetPatternDustDensity()."));
  EXPECT_TRUE(Contains(log, "Correct Process - All"));
  EXPECT_EQ(s.info->GetDustLimit(0, 0, 0), kMargins[0]);
  EXPECT_EQ(s.info->CurrentInk(), 0u);
  // A stop before the first step: 0, nothing measured.
  s.info->SetDustLimitInputs(kMargins, kMeasure);
  s.info->ResetRunEvent();
  EXPECT_EQ(s.engine->CalcDustLimit(s.Work(), "sheet0.bmp", 0), 0u);
  EXPECT_EQ(s.info->CurrentInk(), 0u);
}

TEST(LineLimitDriver, VersionZeroLimitsFollowTheSimulatedLines) {
  LimitSession s(1);
  ASSERT_EQ(s.load_result, 0);
  ASSERT_TRUE(s.scanned);
  DefData& d = s.Def();
  ASSERT_EQ(s.info->AllocLineLimit(), 0);
  const std::uint32_t margin = 3;
  s.info->SetLineLimitInputs(4 * scansim::kLineDots * d.SCAN_RES_X / d.X_RESOLUTION, margin);
  s.info->SetCurrentInk(0);
  const std::uint32_t loaded_tone = d.LINE_TONE;
  ASSERT_EQ(s.engine->CalcLineLimit(s.Work(), "sheet0.bmp", 0), 0u) << s.OpeLog();
  EXPECT_EQ(d.LINE_TONE, loaded_tone);
  EXPECT_EQ(s.info->CurrentInk(), 2u);
  // The simulator draws the lines black on white paper: with a noise-free
  // scan, levels 0 and 255, lines kLineDots print dots thick.
  const QSCN_LINELIMIT_DATA v = s.Lines();
  const double thick = double(scansim::kLineDots) * d.SCAN_RES_X / d.X_RESOLUTION;
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_NEAR(double(v.value[2 * pass]), (0 + 255) / 2.0, 1.0) << pass;
    EXPECT_NEAR(double(v.value[2 * pass + 1]), thick + margin, 1.0) << pass;
  }
  const std::string log = s.OpeLog();
  EXPECT_EQ(Count(log, "Start calcurating line and paper concent"), 2u);
  EXPECT_EQ(Count(log, "Start calcurating line width (thickness)"), 2u);
  EXPECT_EQ(Count(log, "Performance(Correct Process - All)"), 2u);
  EXPECT_EQ(Count(log, "Performance(Correct Process - Calcurate line tone limit)"), 2u);
}

TEST(LineLimitDriver, PassOneSeesTheToneOfPassZero) {
  LimitSession s(1);
  ASSERT_TRUE(s.scanned);
  DefData& d = s.Def();
  ASSERT_EQ(s.info->AllocLineLimit(), 0);
  s.info->SetLineLimitInputs(4 * scansim::kLineDots * d.SCAN_RES_X / d.X_RESOLUTION, 2);
  // No pattern measured: tone (0 + 255) / 2, width the margin alone.
  d.aPatternConcentCnt[0] = d.aPatternConcentCnt[1] = 0;
  s.info->SetCurrentInk(0);
  ASSERT_EQ(s.engine->CalcLineLimitTestPattern0(s.Work(), "sheet0.bmp", 0, 0), 0u) << s.OpeLog();
  EXPECT_EQ(s.Lines().value[0], 127u);
  EXPECT_EQ(s.Lines().value[1], 2u);
  EXPECT_EQ(s.info->CurrentInk(), 2u);
  // The second sheet (no print-skew check) with a loaded tone that finds no
  // line at all: pass 0 does not look for lines, pass 1 finds them with the
  // tone of pass 0; the loaded tone comes back.
  d.aPatternConcentCnt[0] = d.aPatternConcentCnt[1] = 5;
  d.LINE_TONE = 0;
  s.info->SetCurrentInk(2);
  ASSERT_EQ(s.engine->CalcLineLimit(s.Work(), "sheet0.bmp", 1), 0u) << s.OpeLog();
  EXPECT_EQ(d.LINE_TONE, 0u);
  EXPECT_EQ(s.info->CurrentInk(), 4u);
  EXPECT_NEAR(double(s.Lines().value[2]), 127.0, 1.0);
  // Pass 1 failing (every line too thick): the loaded tone still comes back,
  // value 2 stays unwritten.
  d.LINE_TONE = 128;
  d.LINE_SCAN_THICK_LIMIT = 1;
  s.info->SetLineLimit(2, 0);
  s.info->SetCurrentInk(2);
  EXPECT_NE(s.engine->CalcLineLimit(s.Work(), "sheet0.bmp", 1), 0u);
  EXPECT_EQ(d.LINE_TONE, 128u);
  EXPECT_EQ(s.Lines().value[2], 0u);
  EXPECT_NEAR(double(s.Lines().value[0]), 127.0, 1.0);
  // Version 2 is refused by the dispatcher.
  d.PATTERN_VERSION = 2;
  EXPECT_EQ(s.engine->CalcLineLimit(s.Work(), "sheet0.bmp", 0), kCorrInvalid);
}

TEST(CorrectionDriver, ASkewAtTheLimitIsTurnedBackOneAboveFails) {
  scansim::ScanModel model;
  model.skew_deg = 0.15;
  test::SheetScan s(1, model);
  ASSERT_TRUE(s.scanned);
  DefData& d = s.Def();
  // The first pattern's skew as the deskew step measures it (the scan is
  // closed again before the driver opens it).
  double angle = 0;
  {
    CBmpFile scan;
    ASSERT_EQ(scan.Open(s.Work(), "sheet0.bmp"), kBmpOk);
    CBmpFile* raw = nullptr;
    s.info->SetCurrentInk(2);
    ASSERT_EQ(s.engine->CutInkPattern(2, &scan, d.SCAN_RES_X, d.SCAN_RES_Y, &raw), 0u);
    std::unique_ptr<CBmpFile> pattern(raw);
    std::uint32_t shift = 0;
    ASSERT_EQ(s.engine->CalcSkew(pattern.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift), 0u);
  }
  const double hundredths = std::fabs(angle * 100 * 180 / std::numbers::pi);
  ASSERT_GT(hundredths, 5.0);
  ASSERT_NE(hundredths, std::floor(hundredths));
  struct Case {
    std::uint32_t limit;
    std::uint32_t rc;
  };
  for (const Case c : {Case{std::uint32_t(std::ceil(hundredths)), 0u}, Case{std::uint32_t(std::floor(hundredths)), 8u}}) {
    s.Ini().SKEW_ANGLE_MAX_100TH = c.limit;
    ASSERT_EQ(s.info->BuildCorrectTable(), 0);
    // As the second sheet (its patterns lie where the first sheet's do): no
    // print-skew check, which has a slope limit of its own.
    s.info->SetCurrentInk(2);
    EXPECT_EQ(s.engine->Correct(s.Work(), "sheet0.bmp", 1), c.rc) << c.limit << "\n" << s.OpeLog();
  }
  // The pattern's turn failed, not the sheet's print-skew check.
  const std::string log = s.OpeLog();
  EXPECT_FALSE(Contains(log, "Slope skew is bigger than limit"));
  EXPECT_TRUE(Contains(log, "ErrorCode :    8")) << log;
}
