// shmhost in the maintenance program's place: the library found through the
// module directory of a staged installation, its encrypted parameter set
// beside it, the stand-in scanner's bed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/root.h"
#include "scancorrect/paramsets/param_set.h"
#include "testsupport/child.h"
#include "testsupport/scansim/scan_page.h"
#include "testsupport/scansim/shm_chart.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

struct HostFixture {
  zel::test::StagedRoot root;
  fs::path logs = root.path() / "data" / "Element";
  fs::path work = root.path() / "data" / "SHM1";

  HostFixture() {
    const fs::path bed = zel::ProgramDataFolder() / "ScanBeds" / "FlatScan 720";
    fs::create_directories(bed);
    zel::test::WriteFile(bed / "scanbed.ini",
                         "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n");
  }

  int Run(const std::vector<std::string>& args, std::vector<std::string>* lines) {
    std::vector<std::string> argv{(zel::test::BinDir() / "shmhost").string(), "--log", logs.string(), "--work",
                                  work.string(), "--poll", "20"};
    argv.insert(argv.end(), args.begin(), args.end());
    zel::test::Child child(argv);
    while (auto line = child.ReadLine(std::chrono::seconds(60))) lines->push_back(*line);
    return child.Wait().value_or(-1);
  }
};

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(ShmHost, TheCallersContractAgainstTheStagedLibrary) {
  HostFixture f;
  std::vector<std::string> lines;
  // Opening alone: folders made, the encrypted set read, the session log
  // written to the log folder.
  ASSERT_EQ(f.Run({"open"}, &lines), 0);
  EXPECT_TRUE(Has(lines, "SHMSetLogFolderW: 0"));
  EXPECT_TRUE(Has(lines, "SHMSetTempFolderW: 0"));
  EXPECT_TRUE(Has(lines, "SHMOpen: 0"));
  EXPECT_EQ(lines.back(), "SHMClose: 0");
  bool session_log = false;
  for (const auto& e : fs::directory_iterator(f.logs)) session_log |= e.path().filename().string().rfind("SHM_", 0) == 0;
  EXPECT_TRUE(session_log);
  // The chart scan on a bed without a page: the scanner's file error ends
  // it with state 255; no table file is written and the session is closed.
  lines.clear();
  EXPECT_EQ(f.Run({"scan"}, &lines), 1);
  EXPECT_TRUE(Has(lines, "SHMScan: 0"));
  EXPECT_TRUE(Has(lines, "failed: 3"));
  EXPECT_EQ(lines.back(), "SHMClose: 0");
  EXPECT_FALSE(fs::exists(f.work / "SHMAdjust.dat"));
  // Refusals: a configuration the set does not hold, a scan source out of
  // range (the session is closed after it), bad command lines.
  lines.clear();
  EXPECT_EQ(f.Run({"--config", "0", "scan"}, &lines), 1);
  EXPECT_TRUE(Has(lines, "SHMOpen: 62"));
  lines.clear();
  EXPECT_EQ(f.Run({"--source", "4", "scan"}, &lines), 1);
  EXPECT_TRUE(Has(lines, "SHMScan: 201"));
  EXPECT_EQ(lines.back(), "SHMClose: 0");
  lines.clear();
  EXPECT_EQ(f.Run({"fly"}, &lines), 2);
  EXPECT_EQ(f.Run({"--dc-adjust", "40000", "scan"}, &lines), 2);
  EXPECT_EQ(f.Run({"--library", (f.root.path() / "none.so").string(), "open"}, &lines), 2);
}

TEST(ShmHost, AdjustDataOfASimulatedFeedErrorAgainstTruth) {
  HostFixture f;
  // Configuration 1 (two base scales, 720 dpi): its chart printed with a
  // feed error per 5 mm division of 0.3 rasters more each and a sine of 3
  // rasters (6 dots at AC_RES) over 8 divisions, scanned skewed with lamp
  // shading and noise.
  scanparams::ParamSet set = scanparams::ShmAuthoredParamSet();
  const scanparams::ParamSetFile* def = set.Find(scanparams::ShmDefFileName(1));
  ASSERT_NE(def, nullptr);
  scansim::ShmChartOptions options;
  options.page_dpi = 720;
  options.print = scansim::ShmFeedError(std::uint32_t(5 * 720 / 25.4), 0.3, 3.0, 8, 40);
  scansim::GreyPage page;
  scansim::ShmChartTruth truth;
  std::string error;
  ASSERT_TRUE(scansim::DrawShmChart(*def, options, &page, &truth, &error)) << error;
  scansim::ShmTruthTable expect;
  ASSERT_TRUE(scansim::ShmTruthValues(*def, truth, &expect));
  const fs::path bed = zel::ProgramDataFolder() / "ScanBeds" / "FlatScan 720";
  ASSERT_TRUE(scansim::SaveGrey((bed / "chart.bmp").string(), page.width, page.height, page.pixels));
  zel::test::WriteFile(bed / "scanbed.ini",
                       "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n"
                       "[Scan1]\r\nPage=chart.bmp\r\nPageDpi=720\r\nSkew=-0.25\r\nLamp=0.15\r\nBedWidth=120\r\n"
                       "Noise=1.5\r\nSeed=5\r\n");
  ASSERT_TRUE(scansim::WriteActualMeasureFile((f.root.InstallFolder() / "Maintenance" / "SHMSCALE.txt").string(),
                                              truth.base_lines_mm));

  std::vector<std::string> lines;
  ASSERT_EQ(f.Run({"scan"}, &lines), 0) << (lines.empty() ? "" : lines.back());
  EXPECT_TRUE(Has(lines, "SHMGetTable: 0"));
  EXPECT_EQ(lines.back(), "SHMClose: 0");
  const std::string bytes = zel::test::ReadFile(f.work / "SHMAdjust.dat");
  const std::size_t divisions = expect.ac.size();
  ASSERT_EQ(bytes.size(), 2 * divisions + 8);
  const auto value = [&](std::size_t i) {
    return std::int16_t(std::uint16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8)));
  };
  // Header: PF_ROLLER_STEP_CNT, AC_DIVISION_CNT, AC_RES / PF_ROLLER_STEP_RES.
  EXPECT_EQ(value(1), 8);
  EXPECT_EQ(value(2), 8);
  EXPECT_EQ(value(3), 1440 / 720);
  std::uint16_t sum16 = 0;
  int sum = 0, truth_sum = 0, zero_off = 0;
  for (std::size_t i = 0; i < divisions; ++i) {
    sum16 = std::uint16_t(sum16 + std::uint16_t(value(4 + i)));
    sum += value(4 + i);
    truth_sum += expect.ac[i];
    EXPECT_LE(std::abs(sum - truth_sum), 1) << "division " << i;
    zero_off = std::max(zero_off, std::abs(truth_sum));
  }
  EXPECT_EQ(sum16, 0);
  EXPECT_GT(zero_off, 1);  // a table of zeros fails
  EXPECT_LE(std::abs(value(0) - expect.dc), 1) << expect.dc;

  // The logged mean DC interval within 0.15 scan pixel of the truth.
  std::string ope;
  for (const auto& e : fs::directory_iterator(f.logs))
    if (e.path().filename().string().rfind("SHMOPE_", 0) == 0) ope += zel::test::ReadFile(e.path());
  std::vector<double> dc;
  for (std::size_t at = ope.find("Interval of DC Line"); at != std::string::npos; at = ope.find("Interval of DC Line", at + 1)) {
    const std::size_t line = ope.find("Interval (micron) : ", at);
    if (line != std::string::npos) dc.push_back(std::atof(ope.c_str() + line + 20));
  }
  ASSERT_EQ(dc.size(), 2u);
  EXPECT_NEAR((dc[0] + dc[1]) / 2, expect.dc_interval_mm * 1000, 0.15 * 25400.0 / 720);
}
