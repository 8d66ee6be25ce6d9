// The driver's shortcuts in the install language: made from the data file's
// description with the language module's texts, found again at removal in
// the language they were made in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "driver/settings/tests/driver_package.h"
#include "driver/support/driver_install.h"
#include "driver/support/shortcuts.h"
#include "platform/pending_removal.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/shell_folders.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using zel::RegHive;

const std::u16string kDriverKey = u"SOFTWARE\\NORVO\\PRINTER\\QM-8200";

// The description: two items in nested folders, named in the language.
const char kDescription[] =
    "[ShortcutInfo]\n"
    "ProfileItems=Utility,Manual\n"
    "ProfilePath=%16407%\\%Maker%\n"
    "[Utility]\n"
    "SubDir=%Tools%\\Sub\n"
    "Name=%UtilityName%\n"
    "AppName=%40000%\\Util64\n"
    "CmdLine=/printer \"QM-8200\" 50%\n"
    "[Manual]\n"
    "SubDir=%Tools%\n"
    "Name=%ManualName%\n"
    "AppName=%10%\\notepad\n"
    "CmdLine=%40000%\\Manual.txt\n"
    "[ShortcutInfo.Strings]\n"
    "Maker=\nTools=\nUtilityName=\nManualName=\n";

const char kTexts[] =
    "[Text:ShortcutInfo.Strings.1041]\n"
    "Maker=Norvo JP\nTools=Tools JP\nUtilityName=Utility JP\nManualName=Manual JP\n"
    "[Text:ShortcutInfo.Strings]\n"
    "Maker=Norvo\nTools=Tools\nUtilityName=Utility\nManualName=Manual\n";

class ShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package_));
    Description(kDescription);
    fs::create_directories(root_.path() / "fixtures");
    zel::test::WriteFile(root_.path() / "fixtures" / "LanguageModule.ini", kTexts);
    programs_ = *zel::ShellFolderPath(zel::kFolderCommonPrograms);
    folder_ = zel::ToUtf8(package_.folder.u16string());
  }
  void Description(const std::string& text) {
    const std::string data = zel::test::ReadFile(package_.data_file);
    zel::test::WriteFile(package_.data_file, data.substr(0, data.find("[ShortcutInfo]")) + text);
  }
  void InstallLanguage(std::uint32_t language) {
    ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, kDriverKey), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(RegHive::LocalMachine, kDriverKey, u"InstallDefaultLang", zel::RegValue::DWord(language)),
              zel::RegResult::Ok);
  }
  std::int64_t ShortcutLanguage() {
    zel::RegValue v;
    if (zel::RegGetValue(RegHive::LocalMachine, kDriverKey, u"ShortcutLangID", &v) != zel::RegResult::Ok) return -1;
    return v.AsDWord().value_or(0xFFFFFFFFu);
  }
  zel::drv::HResult Install() { return zel::drvui::InstallShortcuts(u"QM-8200", package_.data_file.u16string()); }
  zel::drv::HResult Remove() { return zel::drvui::RemoveShortcuts(u"QM-8200", package_.data_file.u16string()); }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  fs::path programs_;
  std::string folder_;
};

TEST_F(ShortcutsTest, InstallationNamesThemInTheInstallLanguage) {
  InstallLanguage(1041);
  EXPECT_EQ(Install(), 0);
  const fs::path tools = programs_ / "Norvo JP" / "Tools JP";
  EXPECT_EQ(zel::test::ReadFile(tools / "Sub" / "Utility JP.lnk"),
            "Target=" + folder_ + "/Util64\nArguments=/printer \"QM-8200\" 50%\n");
  EXPECT_EQ(zel::test::ReadFile(tools / "Manual JP.lnk"),
            "Target=" + (zel::MachineRoot() / "Windows" / "notepad").string() + "\nArguments=" + folder_ +
                "\\Manual.txt\n");
  EXPECT_EQ(ShortcutLanguage(), 1041);

  // A second installation writes nothing.
  fs::remove(tools / "Manual JP.lnk");
  EXPECT_EQ(Install(), zel::drv::kSFalse);
  EXPECT_FALSE(fs::exists(tools / "Manual JP.lnk"));
}

TEST_F(ShortcutsTest, RemovalFindsThemInTheLanguageTheyWereMadeIn) {
  InstallLanguage(1041);
  ASSERT_EQ(Install(), 0);
  // The install language changed since: the names stay those of 1041.
  InstallLanguage(1033);
  EXPECT_EQ(Remove(), 0);
  EXPECT_FALSE(fs::exists(programs_ / "Norvo JP" / "Tools JP"));
  // Folders go up to, not including, the profile path.
  EXPECT_TRUE(fs::is_directory(programs_ / "Norvo JP"));
  EXPECT_TRUE(fs::is_directory(programs_));
}

TEST_F(ShortcutsTest, WithoutAnInstallLanguageTheModulesLanguageServes) {
  EXPECT_EQ(Install(), 0);
  EXPECT_TRUE(fs::exists(programs_ / "Norvo" / "Tools" / "Sub" / "Utility.lnk"));
  EXPECT_EQ(ShortcutLanguage(), 1033);
}

TEST_F(ShortcutsTest, AnItemWithoutCommandLineEndsTheList) {
  std::string text = kDescription;
  text.replace(text.find("ProfileItems=Utility,Manual"), 27, "ProfileItems=Utility,Broken,Manual");
  text += "[Broken]\nSubDir=x\nName=y\nAppName=z\n";
  Description(text);
  EXPECT_EQ(Install(), 0);
  EXPECT_TRUE(fs::exists(programs_ / "Norvo" / "Tools" / "Sub" / "Utility.lnk"));
  EXPECT_FALSE(fs::exists(programs_ / "Norvo" / "Tools" / "Manual.lnk"));
  EXPECT_FALSE(fs::exists(programs_ / "Norvo" / "x"));
}

TEST_F(ShortcutsTest, PlaceholdersExpand) {
  CNVMLManager manager;
  ASSERT_EQ(manager.Init(u"QM-8200", package_.data_file.u16string().c_str()), 0);
  struct Case {
    const char16_t* text;
    zel::drv::HResult result;
    std::string expected;
  };
  const std::string programs = programs_.string();
  const Case cases[] = {
      {u"%16407%", 0, programs},
      {u"%16406%\\x", 0, (zel::ProgramDataFolder() / "Microsoft" / "Windows" / "Start Menu").string() + "\\x"},
      {u"%40000%", 0, folder_},
      {u"%11%", 0, zel::SystemFolder().string()},
      {u"a%Maker%b", 0, "aNorvob"},
      {u"100% sure", 0, "100% sure"},
      {u"%12%", zel::drv::kEInvalidArg, ""},
      {u"%16384%", zel::drv::kEInvalidArg, ""},
      {u"%Unknown%", zel::drv::kEInvalidArg, ""},
  };
  for (const auto& c : cases) {
    std::u16string out;
    EXPECT_EQ(manager.Expand(c.text, &out), c.result) << zel::ToUtf8(c.text);
    if (c.result == 0) {
      EXPECT_EQ(zel::ToUtf8(out), c.expected) << zel::ToUtf8(c.text);
    }
  }
}

TEST_F(ShortcutsTest, ALinkOutsideTheProfilePathTakesNoFolderWithIt) {
  std::string text = kDescription;
  text.replace(text.find("SubDir=%Tools%\\Sub"), 18, "SubDir=..\\Elsewhere");
  Description(text);
  EXPECT_EQ(Install(), 0);
  const fs::path link = programs_ / "Elsewhere" / "Utility.lnk";
  ASSERT_TRUE(fs::exists(link));
  EXPECT_EQ(Remove(), 0);
  EXPECT_FALSE(fs::exists(link));
  EXPECT_TRUE(fs::is_directory(programs_ / "Elsewhere"));
  EXPECT_FALSE(fs::exists(programs_ / "Norvo" / "Tools"));
}

TEST_F(ShortcutsTest, ALinkThatCannotBeDeletedWaitsForTheNextStart) {
  ASSERT_EQ(Install(), 0);
  // Something else holds the link's place: it cannot go now.
  const fs::path link = programs_ / "Norvo" / "Tools" / "Manual.lnk";
  fs::remove(link);
  fs::create_directories(link / "held");
  zel::test::WriteFile(link.parent_path() / "notes.txt", "kept");
  EXPECT_EQ(Remove(), 0);
  EXPECT_TRUE(fs::exists(link));
  const std::string pending = zel::test::ReadFile(zel::PendingRemovalFile());
  EXPECT_NE(pending.find(link.string()), std::string::npos) << pending;
  // Its folder holds a file and stays; the other link's emptied folder went.
  EXPECT_TRUE(fs::is_directory(programs_ / "Norvo" / "Tools"));
  EXPECT_FALSE(fs::exists(programs_ / "Norvo" / "Tools" / "Sub"));
}

TEST_F(ShortcutsTest, ADescriptionWithoutItemsIsAFailure) {
  Description("[ShortcutInfo]\nProfilePath=%16407%\\x\n");
  CNVMLManager manager;
  ASSERT_EQ(manager.Init(u"QM-8200", package_.data_file.u16string().c_str()), 0);
  EXPECT_LT(manager.RemoveShortcuts(), 1) << "the wrapper loads; the list fails quietly";
  EXPECT_TRUE(manager.Entries().empty());
  std::uint16_t language = 0;
  EXPECT_EQ(manager.GetInstallDefaultLang(&language), zel::drv::kEFail);
  EXPECT_EQ(language, 0xFFFF);
}

TEST_F(ShortcutsTest, TheDriverEventsMakeAndRemoveThem) {
  InstallLanguage(1041);
  EXPECT_EQ(zel::drvui::DriverInstallStep(1, u"QM-8200", package_.data_file.u16string()), 1);
  EXPECT_TRUE(fs::exists(programs_ / "Norvo JP" / "Tools JP" / "Manual JP.lnk"));
  EXPECT_EQ(zel::drvui::DriverInstallStep(2, u"QM-8200", package_.data_file.u16string()), 1);
  EXPECT_FALSE(fs::exists(programs_ / "Norvo JP" / "Tools JP"));
  // The driver's key went with the removal.
  EXPECT_FALSE(zel::RegKeyExists(RegHive::LocalMachine, kDriverKey));
}

}  // namespace
