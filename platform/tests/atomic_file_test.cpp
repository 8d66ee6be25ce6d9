#include "platform/atomic_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// Hands `use` the name of a pipe's reading end while a child process
// writes the bytes into it; false when the pipe or the child cannot be made.
bool ThroughPipe(const std::string& bytes, const std::function<void(const std::string&)>& use) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const pid_t writer = ::fork();
  if (writer < 0) return false;
  if (writer == 0) {
    ::close(fds[0]);
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::write(fds[1], bytes.data() + at, bytes.size() - at);
      if (n <= 0) ::_exit(1);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  use("/proc/self/fd/" + std::to_string(fds[0]));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(writer, &status, 0);
  return true;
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

  const std::string piped(100000, 'p');
  std::string from_pipe;
  ASSERT_TRUE(ThroughPipe(piped, [&](const std::string& path) {
    EXPECT_TRUE(zel::ReadWholeFile(path, &from_pipe));
  }));
  EXPECT_EQ(from_pipe, piped);

  std::string missing = "kept?";
  EXPECT_FALSE(zel::ReadWholeFile(root.path() / "none", &missing));
  EXPECT_TRUE(missing.empty());
}

std::string ReadIndependently(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The copy holds every byte of its source, whatever the source's length
// against the copy's steps, for a file without a length (a kernel file, a
// pipe) and from another file system; it gets the mode a written file gets.
TEST(AtomicFile, CopyHoldsEverySourceByte) {
  zel::test::TempRoot root;
  const fs::path written = root.path() / "written.bin";
  ASSERT_TRUE(zel::WriteFileAtomic(written, "w"));
  const fs::perms mode = fs::status(written).permissions();
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{65537}, (std::size_t{3} << 20) + 7}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    const fs::path from = root.path() / ("f" + std::to_string(size)), to = root.path() / "copy.bin";
    ASSERT_TRUE(zel::WriteFileAtomic(from, bytes, false));
    ASSERT_TRUE(zel::WriteFileAtomic(to, "previous content, longer than some sources", false));
    ASSERT_TRUE(zel::CopyFileAtomic(from, to, size % 2 == 0));
    EXPECT_TRUE(ReadIndependently(to) == bytes);
    EXPECT_EQ(fs::status(to).permissions(), mode);
  }
  EXPECT_EQ(FilesIn(root.path()), 8);

  ASSERT_TRUE(zel::CopyFileAtomic("/proc/self/status", root.path() / "status"));
  const std::string status = ReadIndependently(root.path() / "status");
  EXPECT_NE(status.find("Pid:"), std::string::npos);
  EXPECT_EQ(status.back(), '\n');

  const std::string piped(200000, 'p');
  ASSERT_TRUE(ThroughPipe(piped, [&](const std::string& path) {
    EXPECT_TRUE(zel::CopyFileAtomic(path, root.path() / "piped"));
  }));
  EXPECT_TRUE(ReadIndependently(root.path() / "piped") == piped);

  // /dev/shm is another file system than the test root where it exists.
  struct stat shm {}, here {};
  if (::stat("/dev/shm", &shm) == 0 && ::stat(root.path().c_str(), &here) == 0 && shm.st_dev != here.st_dev) {
    const fs::path other = fs::path("/dev/shm") / ("atomic_copy_" + std::to_string(::getpid()));
    const std::string bytes((std::size_t{1} << 20) + 3, 'x');
    ASSERT_TRUE(zel::WriteFileAtomic(other, bytes, false));
    const bool copied = zel::CopyFileAtomic(other, root.path() / "from_shm");
    fs::remove(other);
    ASSERT_TRUE(copied);
    EXPECT_TRUE(ReadIndependently(root.path() / "from_shm") == bytes);
  }

  // A folder is no source: nothing is left behind.
  fs::create_directories(root.path() / "folder");
  const int before = FilesIn(root.path());
  EXPECT_FALSE(zel::CopyFileAtomic(root.path() / "folder", root.path() / "copy.bin"));
  EXPECT_EQ(FilesIn(root.path()), before);
  EXPECT_TRUE(ReadIndependently(root.path() / "copy.bin") == ReadIndependently(root.path() / "f3145735"));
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
