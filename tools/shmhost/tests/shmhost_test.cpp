// shmhost in the maintenance program's place: the library found through the
// module directory of a staged installation, its encrypted parameter set
// beside it, the stand-in scanner's bed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/root.h"
#include "testsupport/child.h"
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
  // The chart scan: its worker is not carried out yet and ends with state
  // 255; no table file is written and the session is closed.
  lines.clear();
  EXPECT_EQ(f.Run({"scan"}, &lines), 1);
  EXPECT_TRUE(Has(lines, "SHMScan: 0"));
  EXPECT_TRUE(Has(lines, "failed: 10001"));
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
