// The dust-limit and the line-limit runs through the library's exports,
// against the stand-in scanner serving printed sheets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/dust_limit.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "scancorrect/chartscanner/tests/library_fixture.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/scan_page.h"

using namespace scancorrect;

namespace {

// The bed of the session's scanner: sheet n of the chart as the page of
// scan n, scanned as it lies.
void WriteSheetsBed(test::LibraryFixture& f, const DefData& d, const std::string& model) {
  // The bed folder already exists because the fixture's constructor wrote a first bed there. This
  // text replaces that scanbed.ini as a whole, so the bed limits have to be repeated here.
  std::string text = "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n";
  for (std::uint32_t n = 0; n < d.ScanCnt; ++n) {
    scansim::Chart chart;
    // A failed ASSERT leaves only this helper, not the calling test. The control file is written
    // last, so the earlier bed then stays in force.
    ASSERT_TRUE(scansim::DrawCorrectionSheet(d, n, d.X_RESOLUTION, &chart));
    const std::string name = "sheet" + std::to_string(n) + ".bmp";
    ASSERT_TRUE(scansim::SaveGrey((f.bed / name).string(), chart.page.width, chart.page.height, chart.page.pixels));
    text += "[Scan" + std::to_string(n) + "]\r\nPage=" + name + "\r\nPageDpi=" + std::to_string(d.X_RESOLUTION) +
            "\r\n" + model;
  }
  zel::test::WriteFile(f.bed / "scanbed.ini", text);
}

// The sheets as prepared scans in the log folder ("QIN%.2XSCN.BMP").
void WritePreparedScans(test::LibraryFixture& f, const DefData& d) {
  // Unlike the bed's pages, these pictures are already sampled at the scan resolution and cut to
  // the scan area.
  const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
  for (std::uint32_t n = 0; n < d.ScanCnt; ++n) {
    scansim::Chart chart;
    ASSERT_TRUE(scansim::DrawCorrectionSheet(d, n, d.X_RESOLUTION, &chart));
    std::unique_ptr<CBmpFile> bmp = test::Scan(chart, {}, dpi, scansim::ChartScanArea(chart, dpi));
    char name[32];
    // Two hex digits number the sheet: n = 1 gives QIN01SCN.BMP.
    std::snprintf(name, sizeof name, "QIN%.2XSCN.BMP", n);
    ASSERT_TRUE(bmp && bmp->Save((f.logs + name).c_str(), 1) == kBmpOk);
  }
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string OperationLog(const test::LibraryFixture& f) {
  std::string text;
  // Directory order is unspecified, so the joined text suits searches for a part but not checks of
  // order across files. Without a matching log the result is empty.
  for (const auto& e : std::filesystem::directory_iterator(f.logs))
    if (e.path().filename().string().rfind("QSCNCOR_", 0) == 0) text += zel::test::ReadFile(e.path());
  return text;
}

}  // namespace

TEST(LimitRuns, DustLimitRunHandsOutTheBlockInTheCallersBuffer) {
  // A second, independent load of configuration 1 supplies the expected values; the library reads
  // its own copy from the files OpenSession writes.
  test::ChartSession records(1);
  ASSERT_EQ(records.load_result, 0);
  const DefData& d = records.Def();
  test::LibraryFixture f;
  // Undoes the constructor's small scan areas, since whole sheets are measured here. It must come
  // before OpenSession, which writes the set to disk.
  f.set = scanparams::AuthoredParamSet();
  WriteSheetsBed(f, d, "");
  ASSERT_TRUE(f.OpenSession());
  const QSCN_DUSTLIMIT_PARAM dust{0, {3, 2, 4}, {6, 0, 40, 0, 152, 0, 5, 5, 0, 20}};
  ASSERT_EQ(f.CalcDustLimit(&dust), 0u);
  // Waiting for 255 as well lets a failed run end the wait at once, and the assertion on the state
  // then prints its error and log.
  ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 8 || s.state == 255; },
                        std::chrono::seconds(120)));
  const QSCN_STATUS st = f.Status();
  ASSERT_EQ(st.state, 8u) << st.error << "\n" << OperationLog(f);
  EXPECT_EQ(st.progress, 100u);
  EXPECT_EQ(st.done, d.InkCnt);
  QSCN_UINT32 size = 0;
  // A null buffer asks for the size: the call returns 1 and fills in the bytes needed for the
  // second call.
  ASSERT_EQ(f.GetDustLimit(nullptr, &size), 1u);
  ASSERT_EQ(size, DustLimitSize(d.InkCnt, 5ull * d.InkCnt));
  std::vector<unsigned char> buffer(size);
  ASSERT_EQ(f.GetDustLimit(buffer.data(), &size), 0u);
  const auto* data = reinterpret_cast<const QSCN_DUSTLIMIT_DATA*>(buffer.data());
  // The block holds pointers to its own parts. They must point into the caller's copy, so each is
  // checked before it is followed.
  const auto inside = [&](const void* p) {
    return p >= static_cast<const void*>(buffer.data()) && p < static_cast<const void*>(buffer.data() + size);
  };
  ASSERT_EQ(data->ink_count, d.InkCnt);
  ASSERT_TRUE(inside(data->inks));
  for (std::uint32_t ink = 0; ink < d.InkCnt; ++ink) {
    ASSERT_EQ(data->inks[ink].count, d.aPatternConcentCnt[ink]);
    ASSERT_TRUE(inside(data->inks[ink].entries));
    for (std::uint32_t i = 0; i < data->inks[ink].count; ++i) {
      // Flat noise-free bands: the spread is 0, so every limit is its
      // margin and the light and dark levels lie that far from the grey.
      const QSCN_DUSTLIMIT_ENTRY& e = data->inks[ink].entries[i];
      // Values 0 to 2 are the spread limits of the three bands, 3 to 5 the light levels, 6 to 8
      // the dark ones. With margin 3, a grey of 200 would give 3, 203 and 197.
      const std::uint32_t grey = 255 - d.PATTERN_CONCENT[ink][i];
      for (std::uint32_t b = 0; b < 3; ++b) {
        EXPECT_EQ(e.value[b], dust.margins[b]) << ink << " " << i << " " << b;
        EXPECT_EQ(e.value[3 + b], grey + dust.margins[b]) << ink << " " << i << " " << b;
        EXPECT_EQ(e.value[6 + b], grey - dust.margins[b]) << ink << " " << i << " " << b;
      }
    }
  }
  // The scans stay, whatever LEAVE_SCANIMAGE_SWITCH says.
  EXPECT_TRUE(std::filesystem::exists(f.logs + "QSCN_SCAN_00.BMP"));
  EXPECT_TRUE(std::filesystem::exists(f.logs + "QSCN_SCAN_01.BMP"));
  const std::string log = OperationLog(f);
  EXPECT_TRUE(Contains(log, "CalcDustLimitThread"));
  EXPECT_TRUE(Contains(log, "ScanCorrectThread Exit"));
  EXPECT_TRUE(Contains(log, "CalcDustLimitTestPattern0"));
}

TEST(LimitRuns, LineLimitRunGivesTheSimulatedLines) {
  test::ChartSession records(1);
  ASSERT_EQ(records.load_result, 0);
  const DefData& d = records.Def();
  test::LibraryFixture f;
  f.set = scanparams::AuthoredParamSet();
  // The bed keeps the fixture's plain test page, so the line values expected below have to come
  // from these prepared sheets.
  WritePreparedScans(f, d);
  ASSERT_TRUE(f.OpenSession());
  const QSCN_DEBUG_PARAM debug{0, 1};
  ASSERT_EQ(f.SetDebugParam(&debug), 0u);
  const std::uint32_t margin = 2;
  // The thickness limit is four times the drawn line in scan pixels, multiplied before dividing so
  // that the integer division loses less.
  const QSCN_LINELIMIT_PARAM line{0, {4 * scansim::kLineDots * d.SCAN_RES_X / d.X_RESOLUTION, margin}};
  ASSERT_EQ(f.CalcLineLimit(&line), 0u);
  ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 10 || s.state == 255; },
                        std::chrono::seconds(120)));
  const QSCN_STATUS st = f.Status();
  ASSERT_EQ(st.state, 10u) << st.error << "\n" << OperationLog(f);
  EXPECT_EQ(st.progress, 100u);
  QSCN_LINELIMIT_DATA v{};
  QSCN_UINT32 size = sizeof v;
  ASSERT_EQ(f.GetLineLimit(&v, &size), 0u);
  // Black lines on white paper, kLineDots print dots thick: noise-free scans
  // give (0 + 255) / 2 and the thickness plus the margin, in both passes
  // (the last sheet's values).
  const double thick = double(scansim::kLineDots) * d.SCAN_RES_X / d.X_RESOLUTION;
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 fills values 0 and 1, pass 1 values 2 and 3. The tolerance of 1 allows for
    // whole-number results.
    EXPECT_NEAR(double(v.value[2 * pass]), 127.0, 1.0) << pass;
    EXPECT_NEAR(double(v.value[2 * pass + 1]), thick + margin, 1.0) << pass;
  }
  EXPECT_TRUE(Contains(OperationLog(f), "CalcLineLimitThread"));
}

TEST(LimitRuns, TheLocationFileIsNeededWhateverItsCreation) {
  test::LibraryFixture f;
  f.set = scanparams::AuthoredParamSet();
  // Configuration 3 uses location data; the correction would make the file
  // itself with creation version 1, the limit runs need it.
  f.SetNumber(scanparams::DefFileName(3), "LOCATION", "LOCATION_CREATION_VER", 1);
  ASSERT_TRUE(f.OpenSession(3));
  const QSCN_DUSTLIMIT_PARAM dust{};
  // The start itself succeeds; the absent location file shows only later, as state 255 with error
  // 15.
  ASSERT_EQ(f.CalcDustLimit(&dust), 0u);
  ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 255; }));
  EXPECT_EQ(f.Status().error, 15u);
  // Failed: the block is not handed out.
  QSCN_UINT32 size = 0;
  EXPECT_EQ(f.GetDustLimit(nullptr, &size), 1302u);
  const QSCN_LINELIMIT_PARAM line{};
  // A failed run does not block the next: this start is accepted while the state is still that of
  // the failure.
  ASSERT_EQ(f.CalcLineLimit(&line), 0u);
  ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 255; }));
  EXPECT_EQ(f.Status().error, 15u);
  QSCN_LINELIMIT_DATA v{};
  size = sizeof v;
  EXPECT_EQ(f.GetLineLimit(&v, &size), 1502u);
}

TEST(LimitRuns, ACloseDuringTheRunStillEndsItsLog) {
  test::LibraryFixture f;
  // A scan that never finishes keeps the run from ending by itself, so Close is sure to meet it
  // midway.
  f.WriteBed("[Fail]\r\nNeverFinish=1\r\n");
  ASSERT_TRUE(f.OpenSession());
  const QSCN_LINELIMIT_PARAM line{};
  ASSERT_EQ(f.CalcLineLimit(&line), 0u);
  // Progress above 0 shows that the run is under way and not merely accepted.
  ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 9 && s.progress > 0; }));
  EXPECT_EQ(f.Close(), 0u);
  // The log is read without waiting, so the run's closing entries must be written by the time
  // Close returns.
  const std::string log = OperationLog(f);
  EXPECT_TRUE(Contains(log, "CalcLineLimitThread"));
  EXPECT_TRUE(Contains(log, "ScanCorrectThread Exit"));
  EXPECT_TRUE(Contains(log, "All Processing"));
}
