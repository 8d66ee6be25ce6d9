// A root copied from the staging template is the root the script stages:
// the same names, kinds, modes, groups, contents and symbolic links, and
// hard links to the build outputs exactly where the script makes them.
#include "testsupport/staged_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::test::ReadFile;
using zel::test::StageByScript;
using zel::test::StageInto;
using zel::test::StagingKey;
using zel::test::TempRoot;

namespace {

struct Entry {
  mode_t mode = 0;  // kind and permission bits
  gid_t group = 0;
  nlink_t links = 0;
  ino_t inode = 0;
  std::string content;  // a copied file's bytes, a link's target
};

std::map<std::string, Entry> Tree(const fs::path& root) {
  std::map<std::string, Entry> tree;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    struct stat st;
    EXPECT_EQ(::lstat(it->path().c_str(), &st), 0) << it->path();
    Entry e;
    e.mode = st.st_mode;
    e.group = st.st_gid;
    e.links = st.st_nlink;
    e.inode = st.st_ino;
    // A hard link's bytes are its inode's: compared by inode.
    if (S_ISREG(st.st_mode) && st.st_nlink == 1)
      e.content = ReadFile(it->path());
    else if (S_ISLNK(st.st_mode))
      e.content = fs::read_symlink(it->path()).string();
    tree[it->path().lexically_relative(root).string()] = e;
  }
  return tree;
}

// The files of a tree that share their inode with a file of the build.
std::size_t LinkedFiles(const std::map<std::string, Entry>& tree) {
  std::size_t n = 0;
  for (const auto& [name, e] : tree) n += S_ISREG(e.mode) && e.links > 1;
  return n;
}

void ExpectSameTree(const fs::path& expected_root, const fs::path& actual_root) {
  const auto expected = Tree(expected_root), actual = Tree(actual_root);
  for (const auto& [name, e] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      ADD_FAILURE() << "missing: " << name;
      continue;
    }
    const Entry& a = found->second;
    EXPECT_EQ(a.mode, e.mode) << name;
    EXPECT_EQ(a.group, e.group) << name;
    EXPECT_TRUE(a.content == e.content) << name;
    if (S_ISREG(e.mode)) {
      // Linked where the script links, to the same build output.
      EXPECT_EQ(a.links > 1, e.links > 1) << name;
      if (e.links > 1) {
        EXPECT_EQ(a.inode, e.inode) << name;
      } else {
        EXPECT_NE(a.inode, e.inode) << name;
      }
    }
  }
  for (const auto& [name, a] : actual)
    if (!expected.count(name)) ADD_FAILURE() << "extra: " << name;
}

// Nothing in a staged tree names the folder it was staged into.
void ExpectNoOwnPath(const fs::path& root) {
  for (const auto& [name, e] : Tree(root))
    EXPECT_EQ(e.content.find(root.string()), std::string::npos) << name;
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StagedRootTemplate, ACopiedRootIsTheRootTheScriptStages) {
  TempRoot base;
  const fs::path by_script = base.path() / "script", copied = base.path() / "copied";
  ASSERT_TRUE(StageByScript(by_script));
  ASSERT_TRUE(StageInto(copied));
  ExpectSameTree(by_script, copied);
  ExpectNoOwnPath(by_script);
  // The programs the build has made are linked, not copied.
  if (fs::exists(zel::test::BinDir() / "TraceCollector")) {
    EXPECT_GT(LinkedFiles(Tree(copied)), 0u);
    struct stat built, staged;
    ASSERT_EQ(::stat((zel::test::BinDir() / "TraceCollector").c_str(), &built), 0);
    ASSERT_EQ(::stat((copied / "Norvo/Norvo QM-8200/Misc/Updater/TraceCollector").c_str(), &staged), 0);
    EXPECT_EQ(built.st_ino, staged.st_ino);
  }
  // The run folders: the root's group, kept by their entries.
  struct stat run;
  ASSERT_EQ(::stat((copied / "run/ui/blocks").c_str(), &run), 0);
  EXPECT_EQ(run.st_mode & 07777, 02770u);
}

TEST(StagedRootTemplate, TheBandOutputStandInHasATemplateOfItsOwn) {
  TempRoot base;
  const std::string built_key = StagingKey();
  ScopedEnv standin("ZEL_BAND_OUTPUT", "standin");
  EXPECT_NE(StagingKey(), built_key);
  const fs::path by_script = base.path() / "script", copied = base.path() / "copied";
  ASSERT_TRUE(StageByScript(by_script));
  ASSERT_TRUE(StageInto(copied));
  ExpectSameTree(by_script, copied);
}

TEST(StagedRootTemplate, ARootWithFilesInItIsStagedInPlace) {
  TempRoot base;
  zel::test::WriteFile(base.path() / "root/Norvo/Norvo QM-8200/Operator/ZELModules.ini", "mine");
  zel::test::WriteFile(base.path() / "root/mine.txt", "kept");
  ASSERT_TRUE(StageInto(base.path() / "root"));
  EXPECT_EQ(ReadFile(base.path() / "root/mine.txt"), "kept");
  EXPECT_NE(ReadFile(base.path() / "root/Norvo/Norvo QM-8200/Operator/ZELModules.ini"), "mine");
}

// Stagings that find no template at once: each gets a complete root, one
// template stays and no half-made one is left.
TEST(StagedRootTemplate, StagingsAtOnceShareTheFirstTemplate) {
  TempRoot base;
  const fs::path cache = base.path() / "cache";
  constexpr int kStagings = 3;
  bool staged[kStagings] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < kStagings; ++i)
    threads.emplace_back([&, i] { staged[i] = StageInto(base.path() / ("root" + std::to_string(i)), cache); });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(fs::is_directory(cache));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(cache)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"root-" + StagingKey()});
  ASSERT_TRUE(StageByScript(base.path() / "script"));
  for (int i = 0; i < kStagings; ++i) {
    EXPECT_TRUE(staged[i]) << i;
    ExpectSameTree(base.path() / "script", base.path() / ("root" + std::to_string(i)));
  }
}

// A relinked program gets a new inode: the key changes and a new staging
// links the new program, never the old one.
TEST(StagedRootTemplate, ARebuiltProgramGivesANewTemplate) {
  TempRoot base;
  const fs::path build = base.path() / "build";
  fs::create_directories(build / "bin");
  fs::create_directories(build / "lib");
  fs::create_hard_link(zel::test::BinDir() / "zelreg", build / "bin" / "zelreg");
  zel::test::WriteFile(build / "bin" / "TraceCollector", "#!/bin/sh\necho old\n");
  fs::permissions(build / "bin" / "TraceCollector", fs::perms::owner_all);
  ScopedEnv bin("ZEL_BIN_DIR", (build / "bin").c_str());
  const fs::path cache = base.path() / "cache";
  const fs::path staged = "Norvo/Norvo QM-8200/Misc/Updater/TraceCollector";

  const std::string old_key = StagingKey();
  ASSERT_TRUE(StageInto(base.path() / "before", cache));
  EXPECT_EQ(ReadFile(base.path() / "before" / staged), "#!/bin/sh\necho old\n");

  // Written anew beside and renamed over, as a linker does.
  zel::test::WriteFile(build / "bin" / "TraceCollector.new", "#!/bin/sh\necho new\n");
  fs::permissions(build / "bin" / "TraceCollector.new", fs::perms::owner_all);
  fs::rename(build / "bin" / "TraceCollector.new", build / "bin" / "TraceCollector");
  EXPECT_NE(StagingKey(), old_key);
  ASSERT_TRUE(StageInto(base.path() / "after", cache));
  struct stat built, linked;
  ASSERT_EQ(::stat((build / "bin" / "TraceCollector").c_str(), &built), 0);
  ASSERT_EQ(::stat((base.path() / "after" / staged).c_str(), &linked), 0);
  EXPECT_EQ(built.st_ino, linked.st_ino);
  EXPECT_EQ(ReadFile(base.path() / "before" / staged), "#!/bin/sh\necho old\n");
  ASSERT_TRUE(StageByScript(base.path() / "script"));
  ExpectSameTree(base.path() / "script", base.path() / "after");
}

}  // namespace
