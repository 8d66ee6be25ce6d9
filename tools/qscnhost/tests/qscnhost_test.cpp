// qscnhost in the maintenance program's place: the library found through
// the module directory of a staged installation, its parameter set beside
// it, the stand-in scanner's bed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/tests/library_fixture.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using namespace scancorrect::test;

namespace {

struct HostFixture {
  zel::test::StagedRoot root;
  fs::path maintenance = root.InstallFolder() / "Maintenance";
  fs::path logs = root.path() / "logs";
  fs::path work = root.path() / "work";

  HostFixture(const std::string& bed_extra = "") {
    fs::create_directories(logs);
    fs::create_directories(work);
    scanparams::ParamSet set = scanparams::AuthoredParamSet();
    SmallScanAreas(set);
    // The staged set is encrypted; so is this one.
    scancorrect::PassPhrases phrases;
    scancorrect::LoadPassPhrases((maintenance.string() + "/").c_str(), &phrases);
    std::string error;
    EXPECT_TRUE(scanparams::WriteParamSet(set, maintenance.string() + "/", scanparams::ParamForm::kStore,
                                          phrases.parameter, &error))
        << error;
    WriteScanBed(zel::ProgramDataFolder() / "ScanBeds" / "FlatScan 720", bed_extra);
  }

  // Runs qscnhost with the arguments; its output lines and exit code.
  int Run(const std::vector<std::string>& args, std::vector<std::string>* lines) {
    std::vector<std::string> argv{(zel::test::BinDir() / "qscnhost").string(), "--log", logs.string(), "--work",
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

TEST(QscnHost, ImageScanReachesIdleWithThePageOfTheArea) {
  HostFixture f;
  std::vector<std::string> lines;
  ASSERT_EQ(f.Run({"--scan-index", "1", "--output", "AREA2.BMP", "image"}, &lines), 0);
  EXPECT_TRUE(Has(lines, "QSCN_SetLogFolderW: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_SetTempFolderW: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_Open: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_ParamSet: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_ScanImage: 0"));
  EXPECT_TRUE(Has(lines, "state 0 total 4 done 4 progress 100 size 0 error 0"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
  scansim::GreyPage image;
  ASSERT_TRUE(scansim::LoadPage((f.work / "AREA2.BMP").string(), kScanDpi, &image));
  ASSERT_EQ(image.width, 568u);
  ASSERT_EQ(image.height, 426u);
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) wrong += image.At(x, y) != PagePixel(142 + x, 142 + y);
  EXPECT_EQ(wrong, 0u);
}

TEST(QscnHost, FailuresAreReportedWithTheirCodes) {
  HostFixture f("[Fail]\r\nScan=0x5007\r\n");
  std::vector<std::string> lines;
  // The worker fails: state 255 with the scanner's busy code.
  EXPECT_EQ(f.Run({"--scan-index", "1", "--narrow", "image"}, &lines), 1);
  EXPECT_TRUE(Has(lines, "QSCN_SetLogFolderA: 0"));
  EXPECT_TRUE(Has(lines, "state 255 total 4 done 0 progress 0 size 0 error 202"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
  // The caller's correction run: its worker is not carried out yet and ends
  // with state 255.
  lines.clear();
  EXPECT_EQ(f.Run({"scan"}, &lines), 1);
  EXPECT_TRUE(Has(lines, "QSCN_Scan: 0"));
  EXPECT_TRUE(Has(lines, "state 255 total 4 done 0 progress 0 size 0 error 10001"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
  // A refused start; the session is closed after it.
  lines.clear();
  EXPECT_EQ(f.Run({"--id-area", "2", "id"}, &lines), 1);
  EXPECT_TRUE(Has(lines, "QSCN_ScanID: 1001"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
  // Bad command lines.
  lines.clear();
  EXPECT_EQ(f.Run({"fly"}, &lines), 2);
  EXPECT_EQ(f.Run({"--config", "x", "open"}, &lines), 2);
}
