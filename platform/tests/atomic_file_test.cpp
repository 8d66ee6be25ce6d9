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

// Every byte of a file comes back, whatever its length against the read's
// first size (the file's length) and its steps; a file without a length
// (a kernel file, a pipe) is read to its end as well.
TEST(AtomicFile, ReadWholeFileReturnsEveryByte) {
  zel::test::TempRoot root;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{8191}, std::size_t{8192},
                                 std::size_t{8193}, std::size_t{3} << 20}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    const fs::path file = root.path() / ("f" + std::to_string(size));
    ASSERT_TRUE(zel::WriteFileAtomic(file, bytes, false));
    std::string read = "left over";
    ASSERT_TRUE(zel::ReadWholeFile(file, &read));
    EXPECT_EQ(read.size(), size);
    EXPECT_TRUE(read == bytes);
  }
  std::string self;
  ASSERT_TRUE(zel::ReadWholeFile("/proc/self/status", &self));
  EXPECT_NE(self.find("Pid:"), std::string::npos);
  EXPECT_EQ(self.back(), '\n');

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string piped(100000, 'p');
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(fds[0]);
    std::size_t at = 0;
    while (at < piped.size()) {
      const ssize_t n = ::write(fds[1], piped.data() + at, piped.size() - at);
      if (n <= 0) ::_exit(1);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string from_pipe;
  EXPECT_TRUE(zel::ReadWholeFile("/proc/self/fd/" + std::to_string(fds[0]), &from_pipe));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_EQ(from_pipe, piped);

  std::string missing = "kept?";
  EXPECT_FALSE(zel::ReadWholeFile(root.path() / "none", &missing));
  EXPECT_TRUE(missing.empty());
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
