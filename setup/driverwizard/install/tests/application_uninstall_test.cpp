// An application read back from the registry and removed on a private
// root: its removal program runs, its files go unless another application
// lists them, a colour profile goes only with switch RCP, and its records
// are deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/color/color_profile.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/registry/registry_if.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
using zel::test::ReadFile;
using zel::test::WriteFile;

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

class ApplicationUninstall : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    options_.switch_flags = kSwR | (GetParam() ? kSwRcp : 0);
    options_.uninstall_key = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver";
    color_ = zel::color::ColorDirectory();
    fs::create_directories(color_);
    options_.color_folder = U(color_);
    folder_ = root_.path() / "Program Files" / "NORVO" / "QM-8200 Tool";
    fs::create_directories(folder_);
    WriteFile(folder_ / "tool.dat", "tool");
    WriteFile(folder_ / "shared.dat", "shared");
    WriteFile(root_.path() / "QM8200_Test.icc", ReadFile(fs::path(zel::test::SourceDir()) / "README.md"));
    ASSERT_TRUE(zel::color::InstallColorProfile(nullptr, U(root_.path() / "QM8200_Test.icc")));
    CRegistryIF reg(&options_, nullptr);
    AppRegInfo tool;
    tool.key_name = u"QM-8200 Tool";
    tool.caption = u"QM-8200 Tool";
    tool.path = U(folder_);
    tool.installed_files = {U(folder_ / "tool.dat"), U(folder_ / "shared.dat"), U(color_ / "QM8200_Test.icc")};
    // Its removal program, with options in single quotes.
    tool.uninstall_string = u"/usr/bin/touch,'" + U(root_.path() / "removal ran") + u"'";
    reg.EntryApplication(tool, options_.uninstall_key);
  }
  zel::test::TempRoot root_;
  CSetupOptions options_;
  fs::path color_, folder_;
};

TEST_P(ApplicationUninstall, RemovesWhatIsItsOwnAlone) {
  auto tool = std::make_shared<CApplication>(&options_, nullptr, nullptr, nullptr, u"QM-8200 Tool", 0, 0,
                                             kAppInstalled);
  ASSERT_TRUE(tool->installed_files);
  ASSERT_EQ(tool->installed_files->GetSize(), 3u);
  // Another application lists the shared file.
  auto other = std::make_shared<CApplication>(&options_, nullptr, nullptr, nullptr, u"QM-8200 Other", 1, 0,
                                              kAppInstalled);
  AddStringTo(U(folder_ / "shared.dat"), &other->installed_files);
  options_.applications = {tool, other};

  EXPECT_EQ(tool->Uninstall(), 0);
  EXPECT_TRUE(fs::exists(root_.path() / "removal ran"));
  EXPECT_FALSE(fs::exists(folder_ / "tool.dat"));
  EXPECT_TRUE(fs::exists(folder_ / "shared.dat"));
  EXPECT_EQ(fs::exists(color_ / "QM8200_Test.icc"), !GetParam());
  EXPECT_TRUE(options_.removed_files.FindString(U(folder_ / "tool.dat"), true));
  EXPECT_TRUE(tool->flags & kAppRemovedNow);
  CRegistryIF reg(&options_, nullptr);
  AppRegInfo info;
  EXPECT_FALSE(reg.GetApplicationInfo(options_.company, u"QM-8200 Tool", &info));
}

INSTANTIATE_TEST_SUITE_P(Rcp, ApplicationUninstall, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "with" : "without"; });

}  // namespace
}  // namespace driverwizard
