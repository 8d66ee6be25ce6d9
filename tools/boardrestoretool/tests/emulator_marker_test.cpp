// The emulator marker: a file in the machine root's top folder, nowhere else.
#include <filesystem>

#include <gtest/gtest.h>

#include "testsupport/temp_root.h"
#include "tools/servicetools/emulator/emulator_marker.h"

namespace {

TEST(EmulatorMarker, TheFileInTheRootFolderSwitchesItOn) {
  zel::test::TempRoot root;
  EXPECT_EQ(EmulatorMarkerPath(), root.path() / "Heron_PrinterEmulatorMode.dbg");
  EXPECT_FALSE(EmulatorMarkerPresent());
  std::filesystem::create_directories(root.path() / "Windows");
  zel::test::WriteFile(root.path() / "Windows" / "Heron_PrinterEmulatorMode.dbg", "");
  EXPECT_FALSE(EmulatorMarkerPresent());
  zel::test::WriteFile(root.path() / "Heron_PrinterEmulatorMode.dbg", "");
  EXPECT_TRUE(EmulatorMarkerPresent());
}

}  // namespace
