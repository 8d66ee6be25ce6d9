// The shell's special folders lie below the machine root and are not made.
#include "platform/shell_folders.h"

#include <gtest/gtest.h>

#include "platform/path_contain.h"
#include "platform/root.h"
#include "testsupport/temp_root.h"

namespace {

TEST(ShellFolders, EveryKnownFolderLiesBelowTheRoot) {
  zel::test::TempRoot root;
  const int known[] = {0x24, 0x25, 22, 23, 24, 25, 31, 35, 38, 41, 42, 43, 44, 45, 46};
  for (const int id : known) {
    const auto folder = zel::ShellFolderPath(id);
    ASSERT_TRUE(folder.has_value()) << id;
    EXPECT_TRUE(zel::IsStrictlyInside(*folder, zel::MachineRoot())) << id;
    // Named only: a folder nobody made is not there.
    if (id != 0x24 && id != 0x25 && id != 35) {
      EXPECT_FALSE(std::filesystem::exists(*folder)) << id;
    }
  }
  EXPECT_EQ(*zel::ShellFolderPath(zel::kFolderCommonPrograms),
            *zel::ShellFolderPath(zel::kFolderCommonStartMenu) / "Programs");
  EXPECT_EQ(*zel::ShellFolderPath(zel::kFolderCommonAppData), zel::ProgramDataFolder());
  EXPECT_EQ(*zel::ShellFolderPath(zel::kFolderSystem), zel::SystemFolder());
  for (const int id : {1, 12, 26, 39, 47, 16407}) EXPECT_FALSE(zel::ShellFolderPath(id).has_value()) << id;
}

TEST(ShellFolders, TheUsersOwnFoldersLieInTheProfile) {
  zel::test::TempRoot root;
  const auto profile = zel::ShellFolderPath(zel::kFolderProfile);
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ(profile->parent_path(), zel::MachineRoot() / "Users");
  const auto roaming = *profile / "AppData" / "Roaming" / "Microsoft" / "Windows";
  const struct {
    int id;
    std::filesystem::path want;
  } cases[] = {
      {zel::kFolderDesktop, *profile / "Desktop"},
      {zel::kFolderDesktopDirectory, *profile / "Desktop"},
      {zel::kFolderStartMenu, roaming / "Start Menu"},
      {zel::kFolderPrograms, roaming / "Start Menu" / "Programs"},
      {zel::kFolderStartup, roaming / "Start Menu" / "Programs" / "Startup"},
      {zel::kFolderTemplates, roaming / "Templates"},
  };
  for (const auto& c : cases) {
    const auto folder = zel::ShellFolderPath(c.id);
    ASSERT_TRUE(folder.has_value()) << c.id;
    EXPECT_EQ(*folder, c.want) << c.id;
    EXPECT_FALSE(std::filesystem::exists(*folder)) << c.id;
  }
}

}  // namespace
