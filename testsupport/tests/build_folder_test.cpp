// The folders the tests resolve their compiled relative paths against: the
// source root and the build folder, found from any working directory and
// without ctest's environment (a program a test started by hand or with an
// environment of its own).
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// An environment variable unset (or set) for the test's length.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* p = std::getenv(name)) previous_ = p;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (previous_) setenv(name_, previous_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// The working directory moved for the test's length.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& to) : previous_(fs::current_path()) { fs::current_path(to); }
  ~WorkingDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(BuildFolder, TheSourceRootAndTheBuildFolderAreFoundFromAnyFolderWithoutTheEnvironment) {
  zel::test::TempRoot root;
  EnvVar source("ZEL_SOURCE_DIR", nullptr), build("ZEL_BUILD_DIR", nullptr);
  WorkingDirectory cwd(root.path());
  EXPECT_TRUE(zel::test::SourceDir().is_absolute());
  EXPECT_TRUE(zel::test::BuildDir().is_absolute());
  EXPECT_TRUE(fs::exists(zel::test::SourceDir() / "cmake" / "zel.cmake"));
  EXPECT_TRUE(fs::exists(zel::test::BuildDir() / "CMakeCache.txt"));
  // A build-relative path as the tests are compiled with one.
  EXPECT_TRUE(fs::is_directory(zel::test::BuildDir() / "lib"));
}

TEST(BuildFolder, TheEnvironmentNamesAnotherBuildFolder) {
  zel::test::TempRoot root;
  EnvVar build("ZEL_BUILD_DIR", root.path().c_str());
  EXPECT_EQ(zel::test::BuildDir(), root.path());
  EnvVar empty("ZEL_BUILD_DIR", "");
  EXPECT_TRUE(fs::exists(zel::test::BuildDir() / "CMakeCache.txt"));
}

}  // namespace
