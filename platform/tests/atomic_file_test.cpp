#include "platform/atomic_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::string s;
  EXPECT_TRUE(zel::ReadWholeFile(p, &s));
  return s;
}

int FilesIn(const fs::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(AtomicFile, CopyReplacesTheTarget) {
  zel::test::TempRoot root;
  const fs::path from = root.path() / "new.bin", to = root.path() / "backup.bin";
  ASSERT_TRUE(zel::WriteFileAtomic(from, "new content"));
  ASSERT_TRUE(zel::WriteFileAtomic(to, "old"));
  ASSERT_TRUE(zel::CopyFileAtomic(from, to));
  EXPECT_EQ(Read(to), "new content");
  EXPECT_EQ(Read(from), "new content");
}

TEST(AtomicFile, MissingSourceLeavesTheTarget) {
  zel::test::TempRoot root;
  const fs::path to = root.path() / "backup.bin";
  ASSERT_TRUE(zel::WriteFileAtomic(to, "old"));
  EXPECT_FALSE(zel::CopyFileAtomic(root.path() / "none.bin", to));
  EXPECT_EQ(Read(to), "old");
}

// A copy that cannot be written to its end (the process may write no more
// than 64 KiB) fails half-way: the previous file stays whole and no
// temporary file is left.
TEST(AtomicFile, CopyInterruptedHalfWayKeepsThePreviousFile) {
  zel::test::TempRoot root;
  const fs::path folder = root.path() / "backup";
  fs::create_directories(folder);
  const fs::path from = root.path() / "big.bin", to = folder / "table.da_";
  ASSERT_TRUE(zel::WriteFileAtomic(from, std::string(1 << 20, 'n')));
  const std::string previous(40000, 'p');
  ASSERT_TRUE(zel::WriteFileAtomic(to, previous));
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    ::_exit(zel::CopyFileAtomic(from, to) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Read(to), previous);
  EXPECT_EQ(FilesIn(folder), 1);
}

}  // namespace
