// The chart scan through the library against the stand-in scanner serving
// a chart with a known paper-feed error, compared with what the truth's
// line positions give; the ready-made input picture, the scan picture's
// keeping, a close during the run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "scancorrect/shademapper/info.h"
#include "scancorrect/shademapper/tests/shm_chart_run.h"
#include "testsupport/scansim/scan_model.h"

using namespace scancorrect::shademapper;
using namespace scancorrect::shademapper::test;

namespace {

std::vector<std::uint8_t> FetchTable(ShmChartRun& f, const SHM_STATUS& st) {
  std::vector<std::uint8_t> bytes(st.table_size);
  SHM_TABLE_PARAM table{bytes.data(), st.table_size};
  EXPECT_EQ(f.GetTable(&table), 0u);
  return bytes;
}

// The "Interval (micron)" values logged after each DC part's heading.
std::vector<double> DcIntervals(const std::string& log) {
  std::vector<double> out;
  for (std::size_t at = log.find("Interval of DC Line"); at != std::string::npos;
       at = log.find("Interval of DC Line", at + 1)) {
    const std::size_t line = log.find("Interval (micron) : ", at);
    if (line != std::string::npos) out.push_back(std::atof(log.c_str() + line + 20));
  }
  return out;
}

}  // namespace

TEST(ShmChartScan, TheTableOfAKnownFeedErrorAgainstTruth) {
  ShmChartRun f;
  ASSERT_TRUE(f.Prepare(2));
  ASSERT_TRUE(f.OpenSession(2));
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.Scan(&scan), 0u);
  const SHM_STATUS st = f.WaitEnd();
  ASSERT_EQ(st.state, kStateTableReady) << st.error << "\n" << f.OperationLog() << f.SessionLog();
  EXPECT_EQ(st.progress, 100u);
  const std::vector<std::int16_t> v = ShmChartRun::Values(FetchTable(f, st));
  const std::size_t divisions = f.expect.ac.size();
  ASSERT_EQ(v.size(), divisions + 4);
  // Header from the parameters: roller steps, divisions, AC_RES / step res.
  EXPECT_EQ(v[1], 8);
  EXPECT_EQ(v[2], std::int16_t(divisions));
  EXPECT_EQ(v[3], 2);
  int sum = 0, truth_sum = 0, zero_off = 0;
  for (std::size_t i = 0; i < divisions; ++i) {
    sum += v[4 + i];
    truth_sum += f.expect.ac[i];
    EXPECT_LE(std::abs(sum - truth_sum), 1) << i;
    zero_off = std::max(zero_off, std::abs(truth_sum));
  }
  EXPECT_EQ(std::int16_t(sum), 0);
  // A table of zeros would be off by more than a dot.
  EXPECT_GT(zero_off, 1);
  EXPECT_LE(std::abs(v[0] - f.expect.dc), 1) << f.expect.dc;
  const std::vector<double> dc = DcIntervals(f.OperationLog());
  ASSERT_EQ(dc.size(), 2u);
  const double pixel_um = 25400.0 / 600;
  EXPECT_NEAR((dc[0] + dc[1]) / 2, f.expect.dc_interval_mm * 1000, 0.15 * pixel_um);
  // No scan picture kept after success.
  EXPECT_FALSE(fs::exists(f.logs + "SHM_SCAN.BMP"));
}

TEST(ShmChartScan, AReadyMadeInputGivesTheSameTableWithoutAScan) {
  ShmChartRun f;
  f.SetNumber("SHMINITLRS", "DEBUG", "LEAVE_SCANIMAGE_SWITCH", 1);
  ASSERT_TRUE(f.Prepare(2));
  ASSERT_TRUE(f.OpenSession(2));
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.Scan(&scan), 0u);
  SHM_STATUS st = f.WaitEnd();
  ASSERT_EQ(st.state, kStateTableReady) << st.error;
  const std::vector<std::uint8_t> first = FetchTable(f, st);
  // The switch keeps the scan picture; it becomes the ready-made input and
  // the bed loses its page, so a scan could not succeed.
  ASSERT_TRUE(fs::exists(f.logs + "SHM_SCAN.BMP"));
  fs::rename(f.logs + "SHM_SCAN.BMP", f.logs + "SHM_INPUT.BMP");
  fs::remove(f.bed / "chart.bmp");
  ASSERT_EQ(f.Scan(&scan), 0u);
  st = f.WaitEnd();
  ASSERT_EQ(st.state, kStateTableReady) << st.error << "\n" << f.OperationLog();
  EXPECT_EQ(FetchTable(f, st), first);
  EXPECT_TRUE(fs::exists(f.logs + "SHM_INPUT.BMP"));
  EXPECT_FALSE(fs::exists(f.logs + "SHM_SCAN.BMP"));
}

namespace {

// The same picture with a 124-byte information header (as image editors
// write them): the V5 fields after the first 40 bytes, the palette and the
// rows moved along.
std::string WithV5Header(const std::string& bmp) {
  const auto get32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(bmp[at + i]);
    return v;
  };
  const auto put32 = [](std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
  };
  std::string extra(84, '\0');
  put32(extra, 56 - 40, 0x73524742);  // colour space "sRGB"
  put32(extra, 108 - 40, 4);          // rendering intent: perceptual
  std::string out = bmp.substr(0, 54) + extra + bmp.substr(54);
  put32(out, 2, std::uint32_t(out.size()));
  put32(out, 10, get32(10) + 84);
  put32(out, 14, 124);
  return out;
}

}  // namespace

TEST(ShmChartScan, AV5HeaderInputAndItsPlainCopyGiveTheSameTable) {
  ShmChartRun f;
  f.SetNumber("SHMINITLRS", "DEBUG", "LEAVE_SCANIMAGE_SWITCH", 1);
  ASSERT_TRUE(f.Prepare(2));
  ASSERT_TRUE(f.OpenSession(2));
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.Scan(&scan), 0u);
  SHM_STATUS st = f.WaitEnd();
  ASSERT_EQ(st.state, kStateTableReady) << st.error;
  const std::vector<std::uint8_t> plain = FetchTable(f, st);
  const std::string picture = zel::test::ReadFile(f.logs + "SHM_SCAN.BMP");
  ASSERT_EQ(picture.substr(0, 2), "BM");
  fs::remove(f.logs + "SHM_SCAN.BMP");
  zel::test::WriteFile(f.logs + "SHM_INPUT.BMP", WithV5Header(picture));
  fs::remove(f.bed / "chart.bmp");
  ASSERT_EQ(f.Scan(&scan), 0u);
  st = f.WaitEnd();
  ASSERT_EQ(st.state, kStateTableReady) << st.error << "\n" << f.OperationLog();
  EXPECT_EQ(FetchTable(f, st), plain);
}

namespace {

struct InProcess {
  std::unique_ptr<CSHMGenerator> session;
  explicit InProcess(ShmChartRun& f, std::uint32_t config = 2) {
    SessionFolders folders{};
    std::snprintf(folders.param, 260, "%s", f.params.c_str());
    std::snprintf(folders.log, 260, "%s", f.logs.c_str());
    std::snprintf(folders.work, 260, "%s", f.work.c_str());
    std::snprintf(folders.temp, 260, "%s", f.work.c_str());
    session = std::make_unique<CSHMGenerator>(folders);
    const SHM_OPEN_PARAM p{config, config};
    EXPECT_EQ(session->Open(&p), 0) << f.SessionLog();
  }
  SHM_STATUS Status() {
    SHM_STATUS st{};
    session->GetStatus(&st);
    return st;
  }
  // Waits until the state leaves from (or the limit passes).
  SHM_STATUS WaitLeave(std::uint32_t from) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    SHM_STATUS st = Status();
    while (st.state == from && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      st = Status();
    }
    return st;
  }
};

}  // namespace

TEST(ShmChartScan, ACloseDuringTheScanOrTheAnalysisWritesNoFinalState) {
  {
    // The scan never finishes: the close stops it, the state stays.
    ShmChartRun f;
    ASSERT_TRUE(f.Prepare(2));
    zel::test::WriteFile(f.bed / "scanbed.ini", zel::test::ReadFile(f.bed / "scanbed.ini") + "[Fail]\r\nNeverFinish=1\r\n");
    ASSERT_TRUE(f.WriteParams());
    InProcess p(f);
    const SHM_SCAN_PARAM scan{0};
    ASSERT_EQ(p.session->Scan(&scan), 0);
    EXPECT_EQ(p.Status().state, kStateScanning);
    p.session->Close();
    const SHM_STATUS st = p.Status();
    EXPECT_EQ(st.state, kStateScanning);
    EXPECT_EQ(st.error, 0u);
    EXPECT_FALSE(p.session->Info()->Table().Ready());
  }
  {
    // Closed once the analysis runs: it ends at its next step.
    ShmChartRun f;
    ASSERT_TRUE(f.Prepare(2));
    ASSERT_TRUE(f.WriteParams());
    InProcess p(f);
    const SHM_SCAN_PARAM scan{0};
    ASSERT_EQ(p.session->Scan(&scan), 0);
    ASSERT_EQ(p.WaitLeave(kStateScanning).state, kStateAnalysing);
    p.session->Close();
    const SHM_STATUS st = p.Status();
    EXPECT_EQ(st.state, kStateAnalysing);
    EXPECT_EQ(st.error, 0u);
    EXPECT_LT(st.progress, 100u);
    EXPECT_FALSE(p.session->Info()->Table().Ready());
    EXPECT_EQ(f.OperationLog().find("== Start Calcurating DC Correct Quantity."), std::string::npos);
  }
}

TEST(ShmChartScan, AnOperationLogNameTooLongEndsBeforeAnyScan) {
  ShmChartRun f;
  ASSERT_TRUE(f.Prepare(2));
  f.SetText(scanparams::ShmDefFileName(2), "DEBUG", "LOG_FILE_PREFIX", std::string(250, 'P'));
  ASSERT_TRUE(f.OpenSession(2));
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.Scan(&scan), 0u);
  const SHM_STATUS st = f.WaitEnd();
  EXPECT_EQ(st.state, kStateFailed);
  EXPECT_EQ(st.error, 64u);
  EXPECT_FALSE(fs::exists(f.logs + "SHM_SCAN.BMP"));
}

TEST(ShmChartScan, AScannerErrorFailsTheRunWithItsCode) {
  ShmChartRun f;
  ASSERT_TRUE(f.Prepare(2));
  zel::test::WriteFile(f.bed / "scanbed.ini",
                       zel::test::ReadFile(f.bed / "scanbed.ini") + "[Fail]\r\nErrorAtPercent=30\r\nErrorCode=0x5003\r\n");
  ASSERT_TRUE(f.OpenSession(2));
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.Scan(&scan), 0u);
  const SHM_STATUS st = f.WaitEnd();
  EXPECT_EQ(st.state, kStateFailed);
  EXPECT_EQ(st.error, 4u);
}

TEST(ShmChartScan, LineCountsOtherThanTheLogicalOnesFail) {
  // The chart has 8 x 2 + 1 lines per AC stack; 9 divisions ask for 19.
  ShmChartRun f;
  ASSERT_TRUE(f.Prepare(2));
  f.SetNumber(scanparams::ShmDefFileName(2), "CORRECT", "AC_DIVISION_CNT", 9);
  ASSERT_TRUE(f.OpenSession(2));
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.Scan(&scan), 0u);
  const SHM_STATUS st = f.WaitEnd();
  EXPECT_EQ(st.state, kStateFailed);
  EXPECT_EQ(st.error, 14u);
  EXPECT_NE(f.OperationLog().find("Found AC line number is not equal with logical line number."), std::string::npos);
}
