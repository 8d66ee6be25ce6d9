/*
 * Runs the built scansim program through the shell and judges it by its exit status and by the
 * files it leaves in a temporary folder. The pixel checks scan without distortions, so the
 * expected picture is known exactly: the input page itself, or a chart the test draws with the
 * same library. Distorted scans are checked only against each other or for being there. The
 * refusals tell status 2, a bad command line, from status 1, a file or chart that cannot be had.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/info.h"
#include "scancorrect/paramsets/param_set.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/scan_page.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// std::system gives a wait status, not the exit code. A tool ended by a signal becomes -1, which
// matches no expected status. The arguments reach the shell unquoted, so paths in them must hold
// no spaces or shell characters.
int RunTool(const std::string& args) {
  const std::string cmd = (zel::test::BinDir() / "scansim").string() + " " + args + " 2>/dev/null";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ScanSimTool, IdentityReproducesThePageAndTheSeedFixesTheBytes) {
  zel::test::TempRoot root;
  const std::string dir = root.path().string() + "/";
  std::vector<std::uint8_t> px(64 * 48);
  // 241 is no multiple of the width 64, so neighbouring rows start with different greys (0, 64,
  // 128, 192, 15) and a shifted or flipped scan would not compare equal.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i % 241);
  ASSERT_TRUE(scansim::SaveGrey(dir + "page.bmp", 64, 48, px));

  ASSERT_EQ(RunTool("--page " + dir + "page.bmp --out " + dir + "id.bmp --truth " + dir + "id.txt"), 0);
  scansim::GreyPage scan;
  ASSERT_TRUE(scansim::LoadPage(dir + "id.bmp", 720, &scan));
  EXPECT_EQ(scan.width, 64u);
  EXPECT_EQ(scan.pixels, px);
  EXPECT_NE(zel::test::ReadFile(dir + "id.txt").find("skew_deg=0\n"), std::string::npos);

  const std::string distort = " --skew 0.4 --noise 2 --dust 3 --lamp 0.1 --head-gain 0,0.05 --feed 0.3 --seed 9";
  ASSERT_EQ(RunTool("--page " + dir + "page.bmp --out " + dir + "a.bmp --area 2,2,60,40" + distort), 0);
  ASSERT_EQ(RunTool("--page " + dir + "page.bmp --out " + dir + "b.bmp --area 2,2,60,40" + distort), 0);
  EXPECT_EQ(zel::test::ReadFile(dir + "a.bmp"), zel::test::ReadFile(dir + "b.bmp"));
  EXPECT_FALSE(fs::exists(dir + "a.bmp.part"));
}

TEST(ScanSimTool, BadCommandLinesAndFiles) {
  zel::test::TempRoot root;
  const std::string dir = root.path().string() + "/";
  zel::test::WriteFile(dir + "bad.bmp", "no picture");
  // These fail while the command line is checked, before a file is opened, so x.bmp need not
  // exist.
  for (const char* args : {"", "--page x.bmp", "--page x.bmp --out y.bmp --skew abc", "--page x.bmp --out y.bmp --area 5,5,1,1",
                           "--page x.bmp --out y.bmp --bogus 1", "--page x.bmp --out y.bmp --scale-x 0"})
    EXPECT_EQ(RunTool(args), 2) << args;
  EXPECT_EQ(RunTool("--page " + dir + "bad.bmp --out " + dir + "o.bmp"), 1);
  EXPECT_FALSE(fs::exists(dir + "o.bmp"));
}

TEST(ScanSimTool, DrawsAndScansTheChartsOfAParameterSet) {
  zel::test::TempRoot root;
  const std::string dir = root.path().string() + "/";
  std::string error;
  ASSERT_TRUE(scanparams::WriteParamSet(scanparams::AuthoredParamSet(), dir, scanparams::ParamForm::kStore, "", &error))
      << error;
  // The scale sheet of configuration 3 scanned with the identity is the
  // drawn sheet's scan area.
  ASSERT_EQ(RunTool("--chart scale --params " + dir + " --config 3 --out " + dir + "scale.bmp --truth " + dir + "t.txt"),
            0);
  // The tool loads the set through CEncryptedInfo, the test through CInfo; both must give the same
  // keys.
  scancorrect::CInfo info(dir.c_str(), dir.c_str());
  ASSERT_EQ(info.LoadParamFile(3, 3), 0);
  scansim::Chart chart;
  // 720 has to be the sheet's own print resolution, which the tool takes without --page-dpi; the
  // page_dpi line below confirms it.
  ASSERT_TRUE(scansim::DrawScaleSheet(info.GetParamFilePnt()->Def, 720, &chart));
  const scansim::ScanArea area = scansim::ChartScanArea(chart, 720);
  scansim::GreyPage scan;
  ASSERT_TRUE(scansim::LoadPage(dir + "scale.bmp", 720, &scan));
  ASSERT_EQ(scan.width, std::uint32_t(area.right - area.left));
  ASSERT_EQ(scan.height, std::uint32_t(area.bottom - area.top));
  for (std::uint32_t y = 0; y < scan.height; ++y)
    for (std::uint32_t x = 0; x < scan.width; ++x)
      ASSERT_EQ(scan.At(x, y), chart.page.At(x + std::uint32_t(area.left), y + std::uint32_t(area.top)));
  EXPECT_NE(zel::test::ReadFile(dir + "t.txt").find("page_dpi=720\n"), std::string::npos);
  // A 1440-dpi scan of the ID chart's first area, turned.
  ASSERT_EQ(RunTool("--chart id --id QM82 --params " + dir + " --config 6 --scan-dpi 1440 --area 560,560,3960,1700 "
                    "--skew 0.5 --out " + dir + "id.bmp"),
            0);
  EXPECT_TRUE(fs::exists(dir + "id.bmp"));
  // Refusals: no set, a configuration the set lacks, a sheet it lacks, both
  // a page and a chart.
  EXPECT_EQ(RunTool("--chart check --params " + dir + "none --out " + dir + "x.bmp"), 1);
  EXPECT_EQ(RunTool("--chart check --params " + dir + " --config 9 --out " + dir + "x.bmp"), 1);
  EXPECT_EQ(RunTool("--chart correction --params " + dir + " --sheet 5 --out " + dir + "x.bmp"), 1);
  EXPECT_EQ(RunTool("--chart scale --page p.bmp --params " + dir + " --out " + dir + "x.bmp"), 2);
  // The kind is checked while the options are read, hence 2; the sheet number above is refused
  // only when the chart is drawn, hence 1.
  EXPECT_EQ(RunTool("--chart bogus --params " + dir + " --out " + dir + "x.bmp"), 2);
  EXPECT_FALSE(fs::exists(dir + "x.bmp"));
}
