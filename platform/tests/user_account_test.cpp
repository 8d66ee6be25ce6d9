#include "platform/user_account.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/root.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

// The test in a child that runs as another user; -1 when it cannot switch.
int AsUser(uid_t uid) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(250);
    ::_exit(IsUserAdministrator() ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(UserAccount, AdministratorIsRootOrTheOwnerOfTheMachineRoot) {
  test::TempRoot root;
  if (::geteuid() != 0) {
    // The owner of the root it made.
    EXPECT_TRUE(IsUserAdministrator());
    GTEST_SKIP() << "switching users needs root";
  }
  EXPECT_TRUE(IsUserAdministrator());
  constexpr uid_t kOther = 65534;
  EXPECT_EQ(AsUser(kOther), 0);  // not the owner
  ASSERT_EQ(::chown(MachineRoot().c_str(), kOther, kOther), 0);
  EXPECT_EQ(AsUser(kOther), 1);
  EXPECT_EQ(AsUser(kOther + 1), 0);
  ASSERT_EQ(::chown(MachineRoot().c_str(), 0, 0), 0);
}

}  // namespace
}  // namespace zel
