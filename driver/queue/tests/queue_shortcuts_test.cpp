// Driver removal in the queue's build: the emptied shortcut folders go, and
// a folder that still holds a sub-folder ends the walk at once instead of
// being scanned again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "driver/settings/tests/driver_package.h"
#include "driver/support/driver_install.h"
#include "driver/support/shortcuts.h"
#include "platform/shell_folders.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

const char kDescription[] =
    "[ShortcutInfo]\n"
    "ProfileItems=Utility,Manual\n"
    "ProfilePath=%16407%\\%Maker%\n"
    "[Utility]\n"
    "SubDir=%Tools%\\Sub\n"
    "Name=%UtilityName%\n"
    "AppName=%40000%\\Util64\n"
    "CmdLine=/printer\n"
    "[Manual]\n"
    "SubDir=%Tools%\n"
    "Name=%ManualName%\n"
    "AppName=%10%\\notepad\n"
    "CmdLine=%40000%\\Manual.txt\n"
    "[ShortcutInfo.Strings]\n"
    "Maker=\nTools=\nUtilityName=\nManualName=\n";

const char kTexts[] =
    "[Text:ShortcutInfo.Strings]\n"
    "Maker=Norvo\nTools=Tools\nUtilityName=Utility\nManualName=Manual\n";

class QueueShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package_));
    const std::string data = zel::test::ReadFile(package_.data_file);
    zel::test::WriteFile(package_.data_file, data + kDescription);
    fs::create_directories(root_.path() / "fixtures");
    zel::test::WriteFile(root_.path() / "fixtures" / "LanguageModule.ini", kTexts);
    programs_ = *zel::ShellFolderPath(zel::kFolderCommonPrograms);
  }
  zel::drv::HResult Install() { return zel::drvui::InstallShortcuts(u"QM-8200", package_.data_file.u16string()); }
  zel::drv::HResult Remove() { return zel::drvui::RemoveShortcuts(u"QM-8200", package_.data_file.u16string()); }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  fs::path programs_;
};

TEST_F(QueueShortcuts, AFolderHoldingASubFolderStaysAtOnce) {
  ASSERT_EQ(Install(), 0);
  const fs::path tools = programs_ / "Norvo" / "Tools";
  ASSERT_TRUE(fs::exists(tools / "Manual.lnk"));
  ASSERT_TRUE(fs::exists(tools / "Sub" / "Utility.lnk"));
  fs::create_directories(tools / "Other");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Remove(), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_FALSE(fs::exists(tools / "Manual.lnk"));
  EXPECT_FALSE(fs::exists(tools / "Sub")) << "the emptied folder goes";
  EXPECT_TRUE(fs::is_directory(tools / "Other"));
  EXPECT_TRUE(fs::is_directory(programs_ / "Norvo"));
}

TEST_F(QueueShortcuts, EmptiedFoldersGoUpToTheProfilePath) {
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(Remove(), 0);
  EXPECT_FALSE(fs::exists(programs_ / "Norvo" / "Tools"));
  EXPECT_TRUE(fs::is_directory(programs_ / "Norvo"));
}

}  // namespace
