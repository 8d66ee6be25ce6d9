// The correction of a whole simulated sheet by the driver, and the rules of
// the drivers and the dispatcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "scancorrect/chartscanner/correct_data_name.h"
#include "scancorrect/chartscanner/correct_table.h"
#include "scancorrect/chartscanner/location.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "testsupport/scansim/chart.h"

using namespace scancorrect;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Configuration 1 (version-0 chart) with sheet 0 scanned into the work
// folder as "sheet0.bmp" and an empty table.
struct SheetSession : test::ChartSession {
  SheetSession() : test::ChartSession(1) {
    info->InitProgressInfo();
    scansim::Chart chart;
    const DefData& d = Def();
    const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
    scanned = scansim::DrawCorrectionSheet(d, 0, d.X_RESOLUTION, &chart);
    std::unique_ptr<CBmpFile> bmp = test::Scan(chart, {}, dpi, scansim::ChartScanArea(chart, dpi));
    scanned = scanned && bmp && bmp->Save((folders.work + "sheet0.bmp").c_str(), 1) == kBmpOk;
  }
  bool scanned = false;
  // A new table and the sheet corrected from ink index 0.
  std::uint32_t Run() {
    if (info->BuildCorrectTable() != 0) return 0xFFFF;
    info->SetCurrentInk(0);
    return engine->Correct(folders.work.c_str(), "sheet0.bmp", 0);
  }
  std::uint8_t Cell(int part, std::uint32_t row, std::uint32_t ink, std::uint32_t point) {
    const std::uint8_t* c = info->CorrectTable().Cell(part, row, ink, point);
    return c ? *c : 0xFF;
  }
};

}  // namespace

TEST(CorrectionDriver, AFlatVersionZeroSheetGivesNeutralValues) {
  SheetSession s;
  ASSERT_EQ(s.load_result, 0);
  ASSERT_TRUE(s.scanned);
  ASSERT_EQ(s.Run(), 0u) << s.OpeLog();
  const DefData& d = s.Def();
  // The sheet's two patterns, and only they, are analysed.
  EXPECT_EQ(s.info->CurrentInk(), d.SCAN_PATTERN_COUNT[0]);
  std::uint32_t done = 0;
  s.info->GetStatus(kStatusDone, &done);
  EXPECT_EQ(done, 2u);
  CCorrectTable& t = s.info->CorrectTable();
  for (int part = 0; part < 3; ++part)
    for (std::uint32_t k = 0; k < t.Rasters(part); ++k)
      for (std::uint32_t m = 0; m < d.SAMPLING_CNT; ++m) {
        EXPECT_EQ(s.Cell(part, k, 0, m), 128) << part << " " << k << " " << m;
        EXPECT_EQ(s.Cell(part, k, 2, m), 0) << "ink 3 lies on the next sheet";
      }
  const std::string log = s.OpeLog();
  for (const char* text : {"Correct Start->InkCnt : 2", "Get Pattern Image Start", "Skew Correction Start",
                           "Trimming Start", "Correction Data Make", "Correct Process - All",
                           "Correct Process - Checking Print Skew Error"})
    EXPECT_TRUE(Contains(log, text)) << text;
}

TEST(CorrectionDriver, RefusalsOfTheDispatcherAndTheDriver) {
  SheetSession s;
  ASSERT_TRUE(s.scanned);
  s.Def().PATTERN_VERSION = 2;
  EXPECT_EQ(s.Run(), kCorrInvalid);
  EXPECT_TRUE(Contains(s.OpeLog(), "Not suppourted test pattern version."));
  EXPECT_FALSE(Contains(s.OpeLog(), "Open Scan Image"));
  s.Def().PATTERN_VERSION = 0;
  s.info->SetCurrentInk(0);
  EXPECT_EQ(s.engine->Correct(s.folders.work.c_str(), "sheet0.bmp", s.Def().ScanCnt), kCorrInvalid);
  EXPECT_EQ(s.engine->Correct(nullptr, "sheet0.bmp", 0), kCorrInvalid);
  EXPECT_TRUE(Contains(s.OpeLog(), "if( !pszDirPath || !pszFileName || ScanIndex >= pDefData->ScanCnt )"));
  EXPECT_FALSE(Contains(s.OpeLog(), "Correct Process - All"));
  // A stop before the first step: 0, nothing analysed, no total line.
  s.info->ResetRunEvent();
  EXPECT_EQ(s.Run(), 0u);
  EXPECT_EQ(s.info->CurrentInk(), 0u);
  EXPECT_FALSE(Contains(s.OpeLog(), "Correct Process - All"));
}

TEST(CorrectionDriver, APatternWithoutPointsTakesOnlyItsOwnIndex) {
  SheetSession s;
  ASSERT_TRUE(s.scanned);
  s.Def().aPatternConcentCnt[0] = 0;
  ASSERT_EQ(s.Run(), 0u) << s.OpeLog();
  // The sheet still consumes exactly its two indexes: pattern 1 is analysed
  // from its own place, pattern 2 (on the next sheet) is not touched.
  EXPECT_EQ(s.info->CurrentInk(), 2u);
  EXPECT_EQ(s.Cell(1, 0, 0, 0), 0);
  EXPECT_EQ(s.Cell(1, 0, 1, 0), 128);
  EXPECT_EQ(s.Cell(1, 0, 2, 0), 0);
  EXPECT_TRUE(Contains(s.OpeLog(), "Performance(Correct Process - Write Correct Data Table)"));
}

TEST(CorrectionDriver, EntriesAreComputedByTheirOrderNumbers) {
  SheetSession s;
  ASSERT_TRUE(s.scanned);
  DefData& d = s.Def();
  // Entry 0 copies column 1: it must come after it.
  for (std::uint32_t ink = 0; ink < 2; ++ink) {
    d.CALC_PROC[ink][0][0] = 1;
    d.CALC_PROC[ink][0][1] = 1;
    d.CALC_PROC[ink][0][2] = d.SAMPLING[1];
    d.CALC_PROC[ink][1][1] = 0;
  }
  ASSERT_EQ(s.Run(), 0u) << s.OpeLog();
  EXPECT_EQ(s.Cell(1, 3, 0, 0), s.Cell(1, 3, 0, 1));
  // The copy first: its source is not computed yet.
  for (std::uint32_t ink = 0; ink < 2; ++ink) d.CALC_PROC[ink][0][1] = 0, d.CALC_PROC[ink][1][1] = 1;
  EXPECT_EQ(s.Run(), kCorrLookup);
  // An order number at SAMPLING_CNT or above is never computed.
  for (std::uint32_t ink = 0; ink < 2; ++ink) {
    d.CALC_PROC[ink][0][0] = 0;
    d.CALC_PROC[ink][1][1] = d.SAMPLING_CNT;
  }
  ASSERT_EQ(s.Run(), 0u) << s.OpeLog();
  EXPECT_EQ(s.Cell(1, 3, 0, 0), 128);
  EXPECT_EQ(s.Cell(1, 3, 0, 1), 0);
  EXPECT_EQ(s.Cell(1, 3, 0, 2), 128);
}

namespace {

CInfo* g_stopped_session = nullptr;

// Resets the run event once the first pattern image is written.
void StopAtThePatternImage(const char*, std::uint32_t kind) {
  if (kind == kImagePattern && g_stopped_session) g_stopped_session->ResetRunEvent();
}

}  // namespace

TEST(CorrectionDriver, AStopInsideThePatternPartEndsWithTheTotalLine) {
  SheetSession s;
  ASSERT_TRUE(s.scanned);
  s.Def().BMP_SWITCH = 1;
  g_stopped_session = s.info.get();
  const DebugParams debug{reinterpret_cast<std::uintptr_t>(&StopAtThePatternImage), 0};
  ASSERT_EQ(s.info->SetDebugParam(&debug), 0);
  EXPECT_EQ(s.Run(), 0u) << s.OpeLog();
  g_stopped_session = nullptr;
  // The first pattern is left at its next step: not counted, nothing
  // written, the total line still there.
  EXPECT_EQ(s.info->CurrentInk(), 0u);
  const std::string log = s.OpeLog();
  EXPECT_TRUE(Contains(log, "Get Pattern Image Start"));
  EXPECT_FALSE(Contains(log, "Locate Correction Start"));
  EXPECT_FALSE(Contains(log, "Correction Data Make"));
  EXPECT_TRUE(Contains(log, "Correct Process - All"));
  EXPECT_EQ(s.Cell(1, 3, 0, 0), 0);
}

TEST(CorrectionDriver, VersionZeroMakesItsLocationFileTheSecondWay) {
  SheetSession s;
  ASSERT_TRUE(s.scanned);
  DefData& d = s.Def();
  d.LOCATION_SWITCH = 1;
  d.LOCATION_CREATION_VER = 1;
  // The first way is not offered for this layout: two notes, then the scale
  // column is cut from the sheet's frame, which a version-0 sheet does not
  // have all round (its lower line is missing).
  const std::uint32_t rc = s.Run();
  EXPECT_EQ(rc, kCorrNoHorzLine) << s.OpeLog();
  const std::string log = s.OpeLog();
  EXPECT_TRUE(Contains(log, "EN_LOCATION_CREATION_VER_1 is not supported in TestPatternVer.0."));
  EXPECT_TRUE(Contains(log, "Instead, EN_LOCATION_CREATION_VER_2 is used."));
  EXPECT_TRUE(Contains(log, "LocationFile Creation Start"));
  EXPECT_TRUE(Contains(log, "Failed to detect lower horizontal line for trimming"));
  // Nothing analysed, no total line.
  EXPECT_EQ(s.info->CurrentInk(), 0u);
  EXPECT_FALSE(Contains(log, "Correct Process - All"));
}

TEST(CorrectDataName, OneIdConversionAtMost) {
  struct Case {
    const char* format;
    bool ok;
    const char* name;
  };
  const Case cases[] = {{"CorrectData_%s.dat", true, "CorrectData_AB12.dat"},
                        {"Fixed.dat", true, "Fixed.dat"},
                        {"100%%_%s", true, "100%_AB12"},
                        {"%s_%s.dat", false, ""},
                        {"%d.dat", false, ""},
                        {"%n", false, ""},
                        {"%", false, ""},
                        {"%.300s", false, ""},
                        {"", false, ""}};
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(CorrectDataFileName(c.format, "AB12", &name), c.ok) << c.format;
    if (c.ok) {
      EXPECT_EQ(name, c.name) << c.format;
    }
  }
  std::string name;
  EXPECT_TRUE(CorrectDataFileName(std::string(259, 'x').c_str(), "", &name));
  EXPECT_FALSE(CorrectDataFileName((std::string(255, 'x') + "%s").c_str(), "AB12345", &name));
}

TEST(ScaleLocation, LocationDataFromAScaleSheetForCorrectionAndCheck) {
  test::ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  ASSERT_EQ(s.info->InitProgressInfo(), 0);
  const DefData& d = s.Def();
  scansim::Chart scale;
  ASSERT_TRUE(scansim::DrawScaleSheet(d, d.X_RESOLUTION, &scale));
  const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
  std::unique_ptr<CBmpFile> bmp = test::Scan(scale, {}, dpi, scansim::ChartScanArea(scale, dpi));
  ASSERT_TRUE(bmp && bmp->Save((s.folders.work + "scale.bmp").c_str(), 1) == kBmpOk);
  ASSERT_EQ(s.engine->GetLocation(s.folders.work.c_str(), "scale.bmp", 0), 0u) << s.OpeLog();
  EXPECT_TRUE(std::filesystem::is_regular_file(s.folders.work + d.LOCATION_CORRECT_DATA_FILE));
  EXPECT_FALSE(std::filesystem::exists(s.folders.work + d.LOCATION_CHECK_DATA_FILE));
  // The check's scale sheet: its own file, at the check resolution.
  ASSERT_EQ(s.info->GetParamFilePnt()->Chk.ScanResY, d.SCAN_RES_Y);
  ASSERT_EQ(s.engine->GetLocation(s.folders.work.c_str(), "scale.bmp", 1), 0u) << s.OpeLog();
  EXPECT_TRUE(std::filesystem::is_regular_file(s.folders.work + d.LOCATION_CHECK_DATA_FILE));
  CLocation* location = nullptr;
  EXPECT_EQ(s.engine->OpenLocationData(&location), 0u);
  delete location;
  // Refusals.
  EXPECT_EQ(s.engine->GetLocation(s.folders.work.c_str(), "scale.bmp", 2), kCorrInvalid);
  EXPECT_TRUE(Contains(s.OpeLog(), "ScanIndex is invalid value."));
  EXPECT_EQ(s.engine->GetLocation(nullptr, "scale.bmp", 0), kCorrInvalid);
  EXPECT_NE(s.engine->GetLocation(s.folders.work.c_str(), "missing.bmp", 0), 0u);
  EXPECT_TRUE(Contains(s.OpeLog(), "pBmpScan->Open()"));
}
