// The spooler harness program against a printer of the test driver package
// with the real driver plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/settings/tests/driver_package.h"
#include "platform/process.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

class SpoolHarnessProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package_));
    fs::copy_file(zel::test::LibDir() / "libStudioDriverUi64.so", package_.folder / "libStudioDriverUi64.so",
                  fs::copy_options::overwrite_existing);
  }
  int Run(const std::vector<std::string>& arguments, std::string* out) {
    out->clear();
    std::vector<std::string> argv{(zel::test::BinDir() / "spoolharness").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return zel::RunProcess(argv, out, std::chrono::seconds(30));
  }

  zel::test::TempRoot root_;
  zel::test::DriverPackage package_;
};

TEST_F(SpoolHarnessProgram, DcCreationAndDriverDefault) {
  std::string out;
  EXPECT_EQ(Run({"Queue", "dc"}, &out), 0) << out;
  EXPECT_EQ(out, "answer 1 size 1208 dmSize 220 dmDriverExtra 988\n");
  EXPECT_EQ(Run({"Queue", "default"}, &out), 0) << out;
  EXPECT_EQ(out, "answer 1 size 1208 dmSize 220 dmDriverExtra 988\n");
}

TEST_F(SpoolHarnessProgram, PrintsAJobThroughTheDocumentEvents) {
  const fs::path bytes = root_.path() / "job.bin";
  zel::test::WriteFile(bytes, "page data");
  std::string out;
  EXPECT_EQ(Run({"Queue", "print", "Order 7", bytes.string()}, &out), 0) << out;
  EXPECT_NE(out.find(" startdoc 1 startdocpost 1 enddoc 1\n"), std::string::npos) << out;
}

TEST_F(SpoolHarnessProgram, RefusesWhatItCannotPlay) {
  std::string out;
  EXPECT_EQ(Run({"Nobody", "dc"}, &out), 1);
  EXPECT_EQ(Run({"Queue"}, &out), 2);
  EXPECT_EQ(Run({"Queue", "dance"}, &out), 2);
  // A driver whose plug-in does not load.
  fs::remove(package_.folder / "libStudioDriverUi64.so");
  zel::test::WriteFile(package_.folder / "libStudioDriverUi64.so", "not a library");
  EXPECT_EQ(Run({"Queue", "dc"}, &out), 1);
}

}  // namespace
