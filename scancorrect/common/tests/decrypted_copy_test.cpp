/*
 * Makes a plain copy of an encrypted parameter file in a folder of its own and checks that the
 * copy and its folder vanish with the object. Each test encrypts a small file, builds a
 * DecryptedCopy in an inner scope and then looks at the work folder, which must be empty again.
 * Refused names, path lengths at the limit, the loading wrapper and the helper that appends the
 * slash are covered too.
 */
#include "scancorrect/common/decrypted_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scancorrect/common/file_cipher.h"
#include "scancorrect/common/pass_phrase.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using namespace scancorrect;
using zel::test::ReadFile;
using zel::test::TempRoot;
using zel::test::WriteFile;

namespace {

constexpr char kPhrase[] = "ABC-defgh";

struct Folders {
  TempRoot root;
  // The closing slash is needed because file names are appended directly to these strings.
  std::string params = (root.path() / "params").string() + "/";
  std::string work = (root.path() / "work").string() + "/";
  Folders() {
    fs::create_directories(params);
    fs::create_directories(work);
  }
  // name in the parameter folder, encrypted with the phrase.
  void WriteEncrypted(const std::string& name, const std::string& text) {
    // The plain text is placed in the work folder for a moment and removed after encryption; left
    // there, it would spoil the checks that the folder is empty.
    const std::string plain = work + "plain";
    WriteFile(plain, text);
    ASSERT_TRUE(TransformWithPhrase(kPhrase, kCipherEncrypt, (params + name).c_str(), plain.c_str(),
                                    kFileCreateAlways, kFileOpenExisting));
    fs::remove(plain);
  }
};

TEST(DecryptedCopy, ThePlainCopyIsReadableWhileItLivesAndGoesWithItsFolder) {
  Folders f;
  f.WriteEncrypted("SETTINGS", "[FLG]\r\nLOG_SWITCH=1\r\n");
  std::string folder;
  {
    const DecryptedCopy copy(kPhrase, f.work.c_str(), f.params.c_str(), "SETTINGS", kNoPathLimit);
    ASSERT_TRUE(copy.Made());
    folder = copy.Folder();
    // Searching backwards from position 0 can match only at the start, so this tests that the copy
    // lies under the work folder.
    EXPECT_EQ(folder.rfind(f.work, 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(ReadFile(folder + "SETTINGS"), "[FLG]\r\nLOG_SWITCH=1\r\n");
    // The owner has full rights and nobody else has any, as the decrypted text lies in there.
    EXPECT_EQ((fs::status(folder).permissions() & fs::perms::all), fs::perms::owner_all);
    EXPECT_EQ(copy.Source(), f.params + "SETTINGS");
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(f.work));
}

// Names come from the parameter files: only a plain name within the
// parameter folder is decrypted, and nothing is left in the work folder.
TEST(DecryptedCopy, OnlyPlainNamesAreDecrypted) {
  Folders f;
  f.WriteEncrypted("SETTINGS", "x");
  fs::create_directories(f.root.path() / "other");
  const struct {
    const char* name;
    bool made;
  } cases[] = {
      {"SETTINGS", true}, {nullptr, false},          {"", false},       {".", false},
      {"..", false},      {"../other/SETTINGS", false}, {"a/b", false}, {"a\\b", false},
      {"MISSING", false},
  };
  for (const auto& c : cases) {
    {
      const DecryptedCopy copy(kPhrase, f.work.c_str(), f.params.c_str(), c.name, kNoPathLimit);
      EXPECT_EQ(copy.Made(), c.made) << (c.name != nullptr ? c.name : "(null)");
    }
    EXPECT_TRUE(fs::is_empty(f.work)) << (c.name != nullptr ? c.name : "(null)");
  }
}

// A source or copy path of path_limit characters or more is not made, one
// character below is.
TEST(DecryptedCopy, PathsAtTheLimitAreRefused) {
  Folders f;
  f.WriteEncrypted("SETTINGS", "x");
  std::size_t copy_path = 0;
  {
    const DecryptedCopy copy(kPhrase, f.work.c_str(), f.params.c_str(), "SETTINGS", kNoPathLimit);
    ASSERT_TRUE(copy.Made());
    copy_path = (copy.Folder() + "SETTINGS").size();
  }
  // The longer of the two paths decides. With a longest path of 40 characters a limit of 40 is
  // refused and 41 is accepted.
  const std::size_t longest = std::max(copy_path, (f.params + "SETTINGS").size());
  for (const auto& [limit, made] : {std::pair{longest, false}, std::pair{longest + 1, true}}) {
    {
      const DecryptedCopy copy(kPhrase, f.work.c_str(), f.params.c_str(), "SETTINGS", limit);
      EXPECT_EQ(copy.Made(), made) << limit;
    }
    EXPECT_TRUE(fs::is_empty(f.work));
  }
}

TEST(DecryptedCopy, LoadDecryptedReportsACopyThatCannotBeMade) {
  Folders f;
  f.WriteEncrypted("SETTINGS", "x");
  int runs = 0;
  // Counts its calls and returns 7, so the result tells the loader's own code from the 53 passed
  // in for a copy that was not made.
  const auto load = [&](const char*) { return ++runs, 7; };
  EXPECT_EQ(LoadDecrypted(kPhrase, f.work.c_str(), f.params.c_str(), "SETTINGS", kNoPathLimit, nullptr, "Load", 53,
                          load),
            7);
  EXPECT_EQ(LoadDecrypted(kPhrase, f.work.c_str(), f.params.c_str(), "../SETTINGS", kNoPathLimit, nullptr, "Load",
                          53, load),
            53);
  // The refused name must not reach the loader, so the count stays at 1.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(fs::is_empty(f.work));
}

TEST(CopyWorkFolder, TheFolderGetsItsSlashWhenItFits) {
  const struct {
    std::string src;
    std::string expected;
  } cases[] = {
      {"", "/"},
      {"/tmp", "/tmp/"},
      {"/tmp/", "/tmp/"},
      {std::string(8, 'a'), std::string(8, 'a') + "/"},  // 9 of 10 bytes and the NUL
      {std::string(9, 'a'), "untouched"},
  };
  for (const auto& c : cases) {
    // The destination has 10 bytes, and "untouched" fills it exactly. Nine characters would fit
    // alone, but with slash and NUL they need 11, so nothing is written.
    char dst[10] = "untouched";
    CopyWorkFolder(dst, sizeof dst, c.src.c_str());
    EXPECT_EQ(std::string(dst), c.expected) << c.src;
  }
}

}  // namespace
