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
  for (const int id : {0, 12, 26, 39, 47, 16407}) EXPECT_FALSE(zel::ShellFolderPath(id).has_value()) << id;
}

}  // namespace
