#include "platform/root.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/named_objects.h"
#include "platform/private_profile.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

TEST(Root, RunFoldersBelongToTheSuitesGroup) {
  test::TempRoot root;
  ASSERT_TRUE(EnsureFolder(PipeFolder() / "deeper/"));
  ASSERT_TRUE(EnsureFolder(root.path() / "data"));
  for (const fs::path& p : {RunFolder(), PipeFolder(), PipeFolder() / "deeper"}) {
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_mode & 07777, kRunFolderMode) << p;
    EXPECT_EQ(st.st_gid, ::getegid()) << p;
  }
  // Other folders keep the usual mode; no stray temporary folders remain.
  struct stat st;
  ASSERT_EQ(::stat((root.path() / "data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 02020, 0u);
  for (const auto& e : fs::directory_iterator(RunFolder())) EXPECT_EQ(e.path().filename(), "pipe");
}

// A second user whose group is the suite's makes named objects and
// endpoints in run folders the first one made, and takes the lock of an ini
// file the first one wrote.
TEST(Root, SecondUserOfTheGroupMakesObjectsAndEndpoints) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  test::TempRoot root;
  ::chmod(root.path().c_str(), 0755);
  auto first = NamedEvent::Create("Global\\First", true, false);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(EnsureFolder(PipeFolder()));
  // An ini file both users change, in a folder of the group.
  const fs::path shared = root.path() / "shared";
  ASSERT_TRUE(EnsureFolder(shared));
  ::chmod(shared.c_str(), 0770);
  const std::u16string key = u"K", mine = u"first", theirs = u"second";
  ASSERT_TRUE(ProfileWrite(shared / "a.ini", u"S", &key, &mine));
  const gid_t group = ::getegid();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(65534) != 0) _exit(200);
    if (!NamedEvent::Create("Global\\Second", true, false)) _exit(1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::string path = (PipeFolder() / "Second").string();
    if (fd < 0 || path.size() >= sizeof sa.sun_path) _exit(100);
    std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) _exit(2);
    if (!ProfileWrite(shared / "a.ini", u"S", &key, &theirs)) _exit(3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st;
  ASSERT_EQ(::stat((PipeFolder() / "Second").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(ProfileGet(shared / "a.ini", u"S", u"K"), u"second");
}

}  // namespace
}  // namespace zel
