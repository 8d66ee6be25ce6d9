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
