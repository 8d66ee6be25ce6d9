#include "platform/pending_removal.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/root.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

TEST(PendingRemoval, ListedPathsInsideTheRootGoAtTheNextStart) {
  test::TempRoot root;
  const fs::path folder = root.path() / "Update" / "Tools";
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "sub" / "a.bin") << "a";
  const fs::path file = root.path() / "old.bin";
  std::ofstream(file) << "b";
  // Outside the root, and the root itself: left alone.
  const fs::path outside = root.path().parent_path() / (root.path().filename().string() + "-outside");
  fs::create_directories(outside);
  ASSERT_TRUE(ScheduleRemovalAtRestart(folder));
  ASSERT_TRUE(ScheduleRemovalAtRestart(file));
  ASSERT_TRUE(ScheduleRemovalAtRestart(outside));
  ASSERT_TRUE(ScheduleRemovalAtRestart(root.path()));
  ASSERT_TRUE(ScheduleRemovalAtRestart(root.path() / "missing"));
  EXPECT_FALSE(ScheduleRemovalAtRestart("bad\nname"));
  EXPECT_TRUE(fs::exists(folder));
  EXPECT_EQ(RunPendingRemovals(), 2);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(root.path()));
  EXPECT_FALSE(fs::exists(PendingRemovalFile()));
  EXPECT_EQ(RunPendingRemovals(), 0);  // the list was worked off
  fs::remove_all(outside);
}

}  // namespace
}  // namespace zel
