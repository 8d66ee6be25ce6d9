// Where a memory root is made and how build outputs are placed in a root.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/build_output_link.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

bool OnTmpfs(const fs::path& p) {
  struct statfs s {};
  return ::statfs(p.c_str(), &s) == 0 && s.f_type == 0x01021994;
}

// Gives 0 when the path cannot be examined, so an equality check means something only while the
// files exist. Symbolic links are followed.
ino_t Inode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(MemoryRoot, LivesInMemoryWhereThereIsRoomAndLeavesTmpdirAsItWas) {
  const char* before = std::getenv("TMPDIR");
  // Copied, since the pointer from getenv need not outlive a later change to the environment.
  // Unset and empty count as the same here.
  const std::string tmpdir = before ? before : "";
  // Declared outside the block so that the path can still be checked once the root's destructor
  // has run.
  fs::path made;
  {
    zel::test::MemoryRoot root(1u << 20);
    made = root.path();
    EXPECT_EQ(std::getenv("ZEL_ROOT"), made.string());
    // A /dev/shm that is missing or cannot be queried counts as no tmpfs, and the root is then
    // expected in the temporary folder.
    if (OnTmpfs("/dev/shm"))
      EXPECT_EQ(made.parent_path(), fs::path("/dev/shm"));
    else
      EXPECT_EQ(made.parent_path(), fs::temp_directory_path());
    zel::test::WriteFile(made / "a" / "b.txt", "x");
    EXPECT_TRUE(fs::exists(made / "a" / "b.txt"));
    const char* during = std::getenv("TMPDIR");
    EXPECT_EQ(during ? std::string(during) : "", tmpdir);
  }
  EXPECT_FALSE(fs::exists(made));
}

TEST(MemoryRoot, MoreRoomThanMemoryHasTakesTheTemporaryFolder) {
  // The largest value of its type, so that no memory folder can offer the room.
  zel::test::MemoryRoot root(UINTMAX_MAX);
  EXPECT_EQ(root.path().parent_path(), fs::temp_directory_path());
}

TEST(PlaceBuildOutput, TheFirstPlacementLinksAndLaterOnesCopy) {
  zel::test::TempRoot root;
  const fs::path built = root.path() / "built.so";
  zel::test::WriteFile(built, "library bytes");
  const fs::path first = root.path() / "first" / "lib.so", second = root.path() / "second" / "lib.so";
  fs::create_directories(first.parent_path());
  fs::create_directories(second.parent_path());
  // Whatever stood at the destination is replaced, never written into.
  zel::test::WriteFile(first, "older");
  // A second name for the old inode: had the placement written into the existing file, "older"
  // would read "library bytes" through this link.
  const fs::path older_link = root.path() / "older";
  fs::create_hard_link(first, older_link);
  zel::test::PlaceBuildOutput(built, first);
  EXPECT_EQ(Inode(first), Inode(built));
  EXPECT_EQ(zel::test::ReadFile(older_link), "older");

  zel::test::PlaceBuildOutput(built, second);
  // An inode of its own, so a change to this copy cannot reach the build's file.
  EXPECT_NE(Inode(second), Inode(built));
  EXPECT_EQ(zel::test::ReadFile(second), "library bytes");
  // Placed again over its own link: still the build's bytes, untouched.
  zel::test::PlaceBuildOutput(built, first);
  // Before this placement first and built were one inode; truncating the destination in place
  // would have emptied the build's file as well.
  EXPECT_EQ(zel::test::ReadFile(built), "library bytes");
  EXPECT_EQ(zel::test::ReadFile(first), "library bytes");
}

}  // namespace
