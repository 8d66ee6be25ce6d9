// Driver module paths from the driver data file.
#include <string>

#include <gtest/gtest.h>

#include "spoolrenderer/jobcontrol/module_table.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class ModuleTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = root_.path() / "D" / "a.ini";
    test::WriteFile(ini_,
                    "[User Mode Printer Driver Information]\nNVAUDF0164=m.dll\nNXTPGEXT=next.ext\n"
                    "UIModuleI64=Error\nZELProduct=\nIMMDModule64=" + std::string(300, 'x') + "\n");
    path_ = U16(ini_.string());
  }
  test::MemoryRoot root_{test::kTestRootRoom};
  std::filesystem::path ini_;
  std::u16string path_;
};

TEST_F(ModuleTable, PathsJoinTheDataFilesFolderAndTheKeysValue) {
  char16_t out[260] = u"untouched";
  ASSERT_EQ(GetDriverModulePath(112, out, path_.c_str()), 1);
  EXPECT_EQ(std::u16string(out), U16((ini_.parent_path() / "m.dll").string()));
  ASSERT_EQ(GetDriverModulePath(113, out, path_.c_str()), 1);
  EXPECT_EQ(std::u16string(out), u"next.ext");
  ASSERT_EQ(GetDriverModulePath(118, out, path_.c_str()), 1);
  EXPECT_EQ(std::u16string(out), U16(ini_.parent_path().string() + "/"));
}

TEST_F(ModuleTable, MissingKeysLeaveTheBufferUntouched) {
  struct Case {
    std::uint16_t id;
    const char* why;
  };
  for (const Case& c : {Case{3, "no row"}, Case{35, "value Error"}, Case{27 + 1, "key absent"}, Case{200, "no row"}}) {
    char16_t out[260] = u"untouched";
    EXPECT_EQ(GetDriverModulePath(c.id, out, path_.c_str()), 0) << c.why;
    EXPECT_EQ(std::u16string(out), u"untouched") << c.why;
  }
  EXPECT_EQ(GetDriverModulePath(112, nullptr, path_.c_str()), 0);
}

TEST_F(ModuleTable, TooLongPathsGiveAnEmptyPath) {
  char16_t out[260] = u"untouched";
  EXPECT_EQ(GetDriverModulePath(27, out, path_.c_str()), 1);
  EXPECT_EQ(out[0], u'\0');
}

TEST(ModuleKeys, TableRows) {
  EXPECT_EQ(DriverModuleKeyName(1), u"SplResourceModule64");
  EXPECT_EQ(DriverModuleKeyName(112), u"NVAUDF0164");
  EXPECT_EQ(DriverModuleKeyName(118), u"ZELProduct");
  for (std::uint16_t id : {3, 4, 5, 8, 9, 15, 18, 23, 63, 64, 78, 84, 90, 91, 92, 99, 119, 0})
    EXPECT_TRUE(DriverModuleKeyName(id).empty()) << id;
}

}  // namespace
}  // namespace zel::jc
