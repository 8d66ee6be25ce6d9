// The driver ini keys of a pointer width: the 64-bit names end in "64"; the
// 32-bit build asks for the same names without it and never falls back on
// the 64-bit ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/settings/flnx.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/registry_module.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

class QueueKeysTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDriverIniKeyWidth(0); }
  // A package whose language module is gone, so the data file decides.
  void Install(const std::string& lines) {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", lines, &package_));
    fs::remove(package_.folder / "NVLMW64.so");
    ASSERT_EQ(flnx_.Init(u"Queue", u"QM-8200", package_.printer), 1);
  }
  std::u16string Placed(const char16_t* name) { return zel::ToUtf16(package_.folder.string()) + u"/" + name; }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  CFlnx flnx_;
};

TEST_F(QueueKeysTest, TheBuildsOwnWidthUnlessSet) {
  EXPECT_EQ(DriverIniKeyWidth(), static_cast<int>(sizeof(void*) * 8));
  SetDriverIniKeyWidth(32);
  EXPECT_EQ(DriverIniKeyWidth(), 32);
  EXPECT_EQ(std::u16string(RegistryModuleKeyName()), u"NVAUDF01");
  SetDriverIniKeyWidth(17);
  EXPECT_EQ(DriverIniKeyWidth(), static_cast<int>(sizeof(void*) * 8));
  EXPECT_EQ(std::u16string(RegistryModuleKeyName()), u"NVAUDF0164");
}

TEST_F(QueueKeysTest, ResourceModulesByWidth) {
  const struct {
    int width;
    const char* lines;
    const char16_t* want;  // null: no module
  } rows[] = {
      // Without "LangIDI" the second key of the pair is read first.
      {64, "UIRESModuleI64=res64.so\nUIRES2ModuleI64=res64b.so\n", u"res64b.so"},
      {64, "UIRESModuleI64=res64.so\n", u"res64.so"},
      {32, "UIRESModuleI64=res64.so\nUIRES2ModuleI64=res64b.so\n", nullptr},
      {32, "UIRESModuleI=res32.so\nUIRESModuleI64=res64.so\n", u"res32.so"},
      {32, "UIRES2ModuleI=res32b.so\n", u"res32b.so"},
      {64, "UIRESModuleI=res32.so\nUIRES2ModuleI=res32b.so\n", nullptr},
  };
  for (const auto& row : rows) {
    Install(row.lines);
    SetDriverIniKeyWidth(row.width);
    CFlnx flnx;
    ASSERT_EQ(flnx.Init(u"Queue", u"QM-8200", package_.printer), 1);
    char16_t buffer[260] = {};
    const std::string what = std::to_string(row.width) + " " + row.lines;
    EXPECT_EQ(flnx.GetUiResourceModule(buffer, 260), row.want ? 1 : 0) << what;
    EXPECT_EQ(flnx.FindUiResourceModule(buffer, 260), row.want ? 1 : 0) << what;
    if (row.want) EXPECT_EQ(std::u16string(buffer), Placed(row.want)) << what;
    ASSERT_TRUE(zel::spooler::DeletePrinter(u"Queue"));
  }
}

TEST_F(QueueKeysTest, PrintTicketResourceModuleByWidth) {
  Install("UIRESPTModuleI64=pt64.so\nUIRESPTModuleI=pt32.so\n");
  char16_t buffer[260] = {};
  SetDriverIniKeyWidth(32);
  ASSERT_EQ(flnx_.GetPrintTicketResourceModule(buffer), 1);
  EXPECT_EQ(std::u16string(buffer), Placed(u"pt32.so"));
  SetDriverIniKeyWidth(64);
  ASSERT_EQ(flnx_.GetPrintTicketResourceModule(buffer), 1);
  EXPECT_EQ(std::u16string(buffer), Placed(u"pt64.so"));
}

TEST_F(QueueKeysTest, RegistryModuleByWidth) {
  // The package names the registry access module under "NVAUDF0164" only.
  Install("");
  const std::u16string data = package_.data_file.u16string();
  {
    CAUDFWrapper module;
    EXPECT_GE(module.Load(data.c_str()), 0);
  }
  SetDriverIniKeyWidth(32);
  CAUDFWrapper module;
  EXPECT_LT(module.Load(data.c_str()), 0);
}

}  // namespace
