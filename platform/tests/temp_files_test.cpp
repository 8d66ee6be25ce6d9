/*
 * Tests temporary file names, folder permissions, the process user's identity and the reported
 * system version. The file tests work under a temporary root and look at what is on disk as well
 * as at the returned values. The umask and the system version are process-wide, so the tests that
 * change them put them back.
 */
#include "platform/temp_files.h"

#include <sys/stat.h>

#include <set>

#include <gtest/gtest.h>

#include "platform/os_version.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/user_account.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// Keeps the permission, setuid, setgid and sticky bits and drops the file type. The zeroed struct
// makes a failed stat read as 0.
mode_t Mode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(TempFiles, UniqueEmptyFilesWithThePrefixInTheUsersTempFolder) {
  test::TempRoot root;
  fs::path dir = UserTempFolder();
  EXPECT_EQ(dir, root.path() / "Users" / ToUtf8(ProcessUserName()) / "AppData" / "Local" / "Temp");
  ASSERT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(Mode(dir) & 0007, 0u) << "never open to everybody";
  std::set<fs::path> seen;
  for (int i = 0; i < 50; ++i) {
    fs::path f;
    // Number 0 asks for a free name and creates the file. Only three characters of the prefix are
    // kept, so names look like ZEL, four hex digits and .tmp, 11 characters in all.
    ASSERT_TRUE(MakeTempFileName(dir, u"ZELJOB", 0, &f));
    EXPECT_TRUE(seen.insert(f).second);
    const std::string name = f.filename().string();
    ASSERT_EQ(name.size(), 3u + 4u + 4u) << name;
    EXPECT_EQ(name.substr(0, 3), "ZEL");
    EXPECT_EQ(name.substr(7), ".tmp");
    EXPECT_EQ(name.substr(3, 4).find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_TRUE(fs::exists(f));
    EXPECT_EQ(fs::file_size(f), 0u);
  }
  fs::path given;
  // Only the low 16 bits of the number are used, so 0x12345 gives 2345, and a short prefix is not
  // padded.
  ASSERT_TRUE(MakeTempFileName(dir, u"ab", 0x12345, &given));
  EXPECT_EQ(given.filename(), "ab2345.tmp");
  EXPECT_FALSE(fs::exists(given)) << "a given number makes only the name";
  fs::path none;
  EXPECT_FALSE(MakeTempFileName(root.path() / "missing", u"x", 0, &none));
  EXPECT_TRUE(none.empty());
}

TEST(TempFiles, SuiteFoldersAreNeverWorldWritable) {
  test::TempRoot root;
  // With no mask, the modes seen below are exactly those the code asked for. It is restored ahead
  // of the assertion, which may leave the test early.
  const mode_t old = ::umask(0);
  fs::path deep = root.path() / "ProgramData" / "NORVO" / "Model";
  bool made = CreateSuiteFolders(deep);
  ::umask(old);
  ASSERT_TRUE(made);
  for (fs::path p = deep; p != root.path(); p = p.parent_path()) EXPECT_EQ(Mode(p), 0770u) << p;
  EXPECT_TRUE(CreateSuiteFolder(deep, reinterpret_cast<const void*>(0x1)));  // exists; the descriptor is dropped
}

TEST(UserAccount, TheConsoleUserIsTheProcessUserAndImpersonationChangesNothing) {
  std::u16string sid;
  ASSERT_TRUE(SessionUserSid(ActiveConsoleSessionId(), &sid));
  EXPECT_EQ(sid, ProcessUserSid());
  // A failed lookup must also leave sid as it was, since it is compared again below.
  EXPECT_FALSE(SessionUserSid(kNoConsoleSession, &sid));
  EXPECT_TRUE(ImpersonateSessionUser(ActiveConsoleSessionId()));
  EXPECT_EQ(ProcessUserSid(), sid);
  EXPECT_TRUE(RevertToSelf());
  EXPECT_FALSE(ProcessUserName().empty());
}

TEST(OsVersion, FixedAtSixOneAndReplaceableForTests) {
  OsVersion v = GetOsVersion();
  EXPECT_EQ(v.major, 6u);
  EXPECT_EQ(v.minor, 1u);
  EXPECT_EQ(v.platform, kPlatformNt);
  SetOsVersion(OsVersion{5, 0, 2195, kPlatformNt});
  EXPECT_EQ(GetOsVersion().major, 5u);
  EXPECT_EQ(GetOsVersion().minor, 0u);
  ResetOsVersion();
  EXPECT_EQ(GetOsVersion().minor, 1u);
}

}  // namespace
}  // namespace zel
