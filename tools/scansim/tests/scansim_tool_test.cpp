#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/scansim/scan_page.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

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
  for (const char* args : {"", "--page x.bmp", "--page x.bmp --out y.bmp --skew abc", "--page x.bmp --out y.bmp --area 5,5,1,1",
                           "--page x.bmp --out y.bmp --bogus 1", "--page x.bmp --out y.bmp --scale-x 0"})
    EXPECT_EQ(RunTool(args), 2) << args;
  EXPECT_EQ(RunTool("--page " + dir + "bad.bmp --out " + dir + "o.bmp"), 1);
  EXPECT_FALSE(fs::exists(dir + "o.bmp"));
}
