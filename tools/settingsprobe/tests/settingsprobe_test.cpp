// settingsprobe against a printer "QM-8200 Photos" of the staged QM-8200
// model: the driver-data verbs' answers as it prints them, and the written
// settings record read by zeldevmode.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "driver/tools/model_data_builder.h"
#include "testsupport/child.h"
#include "testsupport/devmode_fields.h"
#include "testsupport/temp_root.h"

namespace zel::test {
namespace {

class SettingsProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallDriverPackage(u"QM-8200 Photos", std::string(kModelDataLines) + kUiBundleLines, &package_));
    CopyIntoPackage(package_, {"DriverUiText64.res"});
    zel::drv::ModelDataFile file;
    std::string error;
    ASSERT_TRUE(zel::drv::BuildModelData(ReadFile(SourceDir() / "data/driver/QM8200.model"), &file, &error)) << error;
    WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
  }

  // The probe's output lines and its exit code.
  std::vector<std::string> Run(std::vector<std::string> args, int* code) {
    args.insert(args.begin(), {(BinDir() / "settingsprobe").string(), "--lib",
                               (LibDir() / "libStudioDriverUi64.so").string()});
    Child child(args);
    EXPECT_TRUE(child.Started());
    std::vector<std::string> lines;
    while (auto line = child.ReadLine()) lines.push_back(*line);
    const auto rc = child.Wait();
    *code = rc ? *rc : -1;
    return lines;
  }

  TempRoot root_;
  DriverPackage package_;
};

TEST_F(SettingsProbeTest, TheDriverDataVerbsPrintTheExportsAnswers) {
  const std::filesystem::path record = root_.path() / "record.bin";
  int code = 0;
  const std::vector<std::string> lines =
      Run({"nvdd", "--size", "1184", "--model", "QM-8200", "--printer", "QM-8200 Photos", "query", "org", "open",
           "set", "10", "3", "set", "10", "0", "set", "10", "10000", "set", "20", "3", "range", "20", "range", "40",
           "set", "40", "701", "get", "40", "set", "203", "0", "0", "280", "24", "get", "213", "2", "701", "get",
           "213", "7", "0", "get", "213", "6", "0", "set", "70", "1", "0", "257", "2", "set", "70", "0", "0", "0", "0",
           "level", "20", "level", "212", "level", "1024", "level", "211", "get", "11", "write", record.string(),
           "close"},
          &code);
  EXPECT_EQ(code, 0);
  const std::vector<std::string> expected = {
      "query: rc=1",
      "org: rc=1",
      "open: rc=0 handle=set",
      "set 10: rc=0",
      "set 10: rc=-2",
      "set 10: rc=-2",
      "set 20: rc=-2",
      "range 20: rc=-1 value=0",
      "range 40: rc=0 count=2 width=2 values=700,701",
      "set 40: rc=0",
      "get 40: rc=0 value=701",
      "set 203: rc=-2",
      "get 213: rc=0 size=128 text=\"Lower Roll\"",
      "get 213: rc=0 size=128 text=\"\"",
      "get 213: rc=-2 size=0 text=\"\"",
      "set 70: rc=-2",
      "set 70: rc=0",
      "level 20: 1",
      "level 212: 2",
      "level 1024: 3",
      "level 211: -1",
      "get 11: rc=-1 value=0",
      "write " + record.string() + ": done",
      "close: rc=1",
  };
  EXPECT_EQ(lines, expected);

  // The record as zeldevmode reads it.
  std::map<std::string, std::string> fields = zel::test::DevModeFieldsByName(record);
  EXPECT_EQ(fields["dmCopies"], "3");
  EXPECT_EQ(fields["dmDefaultSource"], "701");
}

TEST_F(SettingsProbeTest, AGeometryInBothOrientationsAndASmallRecord) {
  int code = 0;
  const std::vector<std::string> lines =
      Run({"nvdd", "--size", "1183", "org", "open", "set", "30", "0", "0", "280", "set", "20", "1", "get", "30",
           "set", "20", "2", "get", "30", "get", "1024", "2", "701", "info"},
          &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], "open: rc=0 handle=null");
  EXPECT_EQ(lines[2], "set 30: rc=0");
  EXPECT_EQ(lines[4].rfind("get 30: rc=0 width=1016 length=1524 ", 0), 0u) << lines[4];
  EXPECT_EQ(lines[6].rfind("get 30: rc=0 width=1524 length=1016 ", 0), 0u) << lines[6];
  EXPECT_EQ(lines[7], "get 1024: rc=0 size=256 text=\"Lower Roll\"");
  EXPECT_EQ(lines[8], "info: rc=34 size=48 model=\"QM-8200\"");
}

TEST_F(SettingsProbeTest, UsageErrorsExitWith2) {
  int code = 0;
  Run({"nvdd", "get"}, &code);
  EXPECT_EQ(code, 2);
  Run({"other"}, &code);
  EXPECT_EQ(code, 2);
  Run({"nvdd", "frobnicate"}, &code);
  EXPECT_EQ(code, 2);
}

}  // namespace
}  // namespace zel::test
