// The three analyses of a whole simulated sheet of the side-by-side chart
// layout (version 1): the sheet is located, deskewed, trimmed and scaled
// once, the patterns are cut from the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/tests/sheet_fixture.h"

using namespace scancorrect;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr int kVersionOne = 3;  // 720 dpi, 4 inks on two sheets, location data on

}  // namespace

TEST(LayoutOne, AFlatSheetGivesNeutralCorrectionValues) {
  test::SheetScan s(kVersionOne);
  ASSERT_EQ(s.load_result, 0);
  ASSERT_TRUE(s.scanned) << s.OpeLog();
  const DefData& d = s.Def();
  ASSERT_EQ(d.PATTERN_VERSION, 1u);
  ASSERT_EQ(d.LOCATION_SWITCH, 1u);
  ASSERT_EQ(s.info->BuildCorrectTable(), 0);
  s.info->SetCurrentInk(0);
  ASSERT_EQ(s.engine->Correct(s.Work(), "sheet0.bmp", 0), 0u) << s.OpeLog();
  EXPECT_EQ(s.info->CurrentInk(), 2u);
  CCorrectTable& t = s.info->CorrectTable();
  for (int part = 0; part < 3; ++part)
    for (std::uint32_t k = 0; k < t.Rasters(part); ++k)
      for (std::uint32_t m = 0; m < d.SAMPLING_CNT; ++m)
        for (std::uint32_t ink = 0; ink < 3; ++ink) {
          const std::uint8_t* c = t.Cell(part, k, ink, m);
          ASSERT_TRUE(c);
          EXPECT_EQ(*c, ink < 2 ? 128 : 0) << part << " " << k << " " << ink << " " << m;
        }
  const std::string log = s.OpeLog();
  for (const char* text : {"CorrectTestPattern1", "Locate Correction Start", "Correct Start->InkCnt : 2",
                           "Correct Process - All"})
    EXPECT_TRUE(Contains(log, text)) << text;
}

TEST(LayoutOne, DustLimitsOfTheCutPatterns) {
  scansim::ScanModel model;
  model.noise_sigma = 2;
  test::SheetScan s(kVersionOne, model);
  ASSERT_TRUE(s.scanned) << s.OpeLog();
  s.InsetBands();
  DefData& d = s.Def();
  // The pattern images the driver cuts, written beside the scans.
  d.BMP_SWITCH = 1;
  ASSERT_EQ(s.info->AllocDustLimit(), 0);
  const std::uint32_t margins[3] = {3, 2, 4};
  const std::uint32_t measure[10] = {6, 0, 40, 0, 152, 0, 5, 5, 0, 20};
  s.info->SetDustLimitInputs(margins, measure);
  s.info->SetCurrentInk(0);
  const std::uint32_t zero = 0;
  s.info->SetStatus(kStatusProgress, &zero);
  ASSERT_EQ(s.engine->CalcDustLimit(s.Work(), "sheet0.bmp", 0), 0u) << s.OpeLog();
  EXPECT_EQ(s.info->CurrentInk(), 2u);
  // Four whole-sheet steps of N ink steps each, two steps per pattern.
  EXPECT_EQ(s.Progress(), (4 * 2 + 2 * 2) * s.info->ProgressWeight(kWeightInkStep));
  EXPECT_TRUE(Contains(s.OpeLog(), "CalcDustLimitTestPattern1"));
  for (std::uint32_t ink = 0; ink < 2; ++ink) {
    CBmpFile pattern;
    const std::string name = "QRG0" + std::to_string(ink) + "PAT.BMP";
    ASSERT_EQ(pattern.Open(s.Work(), name.c_str()), kBmpOk) << name;
    ASSERT_EQ(std::uint32_t(pattern.GetHeight()), d.PATTERN_RASTER);
    for (std::uint32_t i = 0; i < d.aPatternConcentCnt[ink]; ++i) {
      const std::uint32_t x0 = CCorrection::Px(d.CONCENTRATION_START_OFFSET[i], d.X_RESOLUTION);
      const std::uint32_t x1 = CCorrection::Px(d.CONCENTRATION_END_OFFSET[i], d.X_RESOLUTION);
      // The normal band: the mean row spread plus its margin.
      std::uint64_t sum = 0;
      const std::uint32_t y0 = d.UPPER_RASTER, y1 = d.PATTERN_RASTER - d.LOWER_RASTER;
      for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = pattern.GetPixelAddress(0, y);
        const auto [lo, hi] = std::minmax_element(row + x0, row + x1);
        sum += std::uint64_t(*hi - *lo);
      }
      EXPECT_EQ(s.info->GetDustLimit(ink, i, 1), std::uint32_t(sum / (y1 - y0)) + margins[1]) << ink << " " << i;
      // Only noise within the window: no paper, no neighbouring band.
      EXPECT_LT(s.info->GetDustLimit(ink, i, 1), 30u) << ink << " " << i;
    }
  }
}

TEST(LayoutOne, LineLimitsOfTheWholeSheet) {
  test::SheetScan s(kVersionOne);
  ASSERT_TRUE(s.scanned) << s.OpeLog();
  DefData& d = s.Def();
  ASSERT_EQ(s.info->AllocLineLimit(), 0);
  const std::uint32_t zero = 0;
  s.info->SetStatus(kStatusProgress, &zero);
  const std::uint32_t margin = 2;
  s.info->SetLineLimitInputs(4 * scansim::kLineDots * d.SCAN_RES_X / d.X_RESOLUTION, margin);
  s.info->SetCurrentInk(0);
  ASSERT_EQ(s.engine->CalcLineLimit(s.Work(), "sheet0.bmp", 0), 0u) << s.OpeLog();
  EXPECT_EQ(d.LINE_TONE, 128u);
  // The whole sheet is measured once per pass; the ink index stays.
  EXPECT_EQ(s.info->CurrentInk(), 0u);
  QSCN_LINELIMIT_DATA v = s.Lines();
  const double thick = double(scansim::kLineDots) * d.SCAN_RES_X / d.X_RESOLUTION;
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_NEAR(double(v.value[2 * pass]), 127.0, 1.0) << pass;
    EXPECT_NEAR(double(v.value[2 * pass + 1]), thick + margin, 1.0) << pass;
  }
  const std::string log = s.OpeLog();
  EXPECT_TRUE(Contains(log, "CalcLineLimitTestPattern1"));
  EXPECT_FALSE(Contains(log, "Correct Start->InkCnt"));
  // Seven steps of one line weight in each pass.
  EXPECT_EQ(s.Progress(), 2 * 7 * s.info->ProgressWeight(kWeightLineStep));
}

TEST(LayoutOne, TheSheetsOwnScaleMakesTheLocationFile) {
  test::SheetScan s(kVersionOne);
  ASSERT_TRUE(s.scanned) << s.OpeLog();
  DefData& d = s.Def();
  // A scale column on the sheet, 6 to 13 mm right of the frame's left line
  // (clear of the line searches and the patterns): ticks ten per inch, 3
  // rows thick, the frame lines broken off across it.
  d.LOCATION_SCAN_X = 60;
  d.LOCATION_SCAN_W = 70;
  d.LOCATION_DIST_CHK_OB_L = d.LOCATION_DIST_CHK_OB_R = 0;
  {
    CBmpFile sheet;
    ASSERT_EQ(sheet.Open(s.Work(), "sheet0.bmp"), kBmpOk);
    const std::uint32_t band_v = CCorrection::Px(d.VERTICAL_LINE_SCAN_AREA, d.SCAN_RES_X);
    const std::uint32_t band_h = CCorrection::Px(d.SIDE_LINE_SCAN_AREA, d.SCAN_RES_Y);
    const std::uint32_t left = band_v / 2, top = band_h / 2, bottom = std::uint32_t(sheet.GetHeight()) - 1 - band_h / 2;
    const std::uint32_t c1 = left + CCorrection::Px(d.LOCATION_SCAN_X, d.SCAN_RES_X);
    const std::uint32_t c2 = left + CCorrection::Px(d.LOCATION_SCAN_X + d.LOCATION_SCAN_W, d.SCAN_RES_X);
    const std::uint32_t pitch = d.SCAN_RES_Y / d.LOCATION_SCALE_RES;
    for (std::uint32_t y = 0; y < std::uint32_t(sheet.GetHeight()); ++y) {
      const std::uint32_t from_top = y >= top ? y - top : pitch;  // the rows of each tick: k * pitch +- 1
      const bool tick = y > top + pitch / 2 && y + pitch / 2 < bottom &&
                        ((from_top + 1) % pitch <= 2);
      std::fill(sheet.GetPixelAddress(c1, y), sheet.GetPixelAddress(c2 + 1, y), std::uint8_t(tick ? 0 : 255));
    }
    ASSERT_EQ(sheet.Save((s.folders.work + "sheet0_scale.bmp").c_str(), 1), kBmpOk);
  }
  const std::string file = s.folders.work + d.LOCATION_CORRECT_DATA_FILE;
  for (const std::uint32_t way : {2u, 1u}) {
    d.LOCATION_CREATION_VER = way;
    std::filesystem::remove(file);
    ASSERT_EQ(s.info->BuildCorrectTable(), 0);
    s.info->SetCurrentInk(0);
    ASSERT_EQ(s.engine->Correct(s.Work(), "sheet0_scale.bmp", 0), 0u) << way << "\n" << s.OpeLog();
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << way;
    // The sheet's own scale of an even scan: the flat sheet stays neutral.
    CCorrectTable& t = s.info->CorrectTable();
    std::size_t off = 0;
    for (int part = 0; part < 3; ++part)
      for (std::uint32_t k = 0; k < t.Rasters(part); ++k)
        for (std::uint32_t m = 0; m < d.SAMPLING_CNT; ++m)
          off += *t.Cell(part, k, 0, m) != 128 || *t.Cell(part, k, 1, m) != 128;
    EXPECT_EQ(off, 0u) << way;
  }
  EXPECT_TRUE(Contains(s.OpeLog(), "Old TrimLeft :"));  // the second way
  EXPECT_TRUE(Contains(s.OpeLog(), "GravCenter :"));    // the first way
}
