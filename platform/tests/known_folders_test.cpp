/*
 * Checks two path helpers against tables of cases: one replaces %NAME% variables in a text, the
 * other decides whether a path lies strictly below a folder.
 */
#include "platform/known_folders.h"

#include <stdlib.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/path_contain.h"
#include "platform/root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

TEST(KnownFolders, VariablesNameFoldersBelowTheRoot) {
  zel::test::TempRoot root;
  const std::string r = root.path().string();
  setenv("ZEL_TEST_VAR", "/env/value", 1);
  // Windows folder names lead below the root and other names come from the environment. An unset
  // name keeps its percent signs, and backslashes pass through unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%SystemRoot%\\System32\\spool", r + "/Windows\\System32\\spool"},
      {"%WINDIR%/x", r + "/Windows/x"},
      {"%SystemDrive%/Norvo", r + "/Norvo"},
      {"%ProgramData%|%ALLUSERSPROFILE%", r + "/ProgramData|" + r + "/ProgramData"},
      {"%ZEL_TEST_VAR%/a", "/env/value/a"},
      {"%NOT_SET_ANYWHERE_42%/a", "%NOT_SET_ANYWHERE_42%/a"},
      {"100% sure %", "100% sure %"},
      {"%%", "%%"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(zel::ExpandPathVariables(in), out) << in;
  unsetenv("ZEL_TEST_VAR");
}

TEST(PathContainment, RequiresRealContainment) {
  zel::test::TempRoot root;
  const fs::path base = root.path() / "base";
  fs::create_directories(base / "sub");
  fs::create_directories(root.path() / "outside");
  fs::create_symlink(root.path() / "outside", base / "link");
  // Paths need not exist. The base itself does not count, "base2" merely shares its first letters,
  // and "link/x" leaves the base through the symlink.
  const std::vector<std::pair<fs::path, bool>> cases = {
      {base / "sub" / "x", true},
      {base / "new" / "deeper" / "x", true},
      {base / "x", true},
      {base, false},
      {base / "", false},
      {base / "sub" / ".." / ".." / "outside" / "x", false},
      {base / "link" / "x", false},
      {root.path() / "base2" / "x", false},
      {root.path() / "outside", false},
  };
  for (const auto& [p, inside] : cases) EXPECT_EQ(zel::IsStrictlyInside(p, base), inside) << p;
  // The base may be written with a dot and a trailing slash.
  EXPECT_TRUE(zel::IsStrictlyInside(base / "sub" / "x", base / "sub" / "." / ""));
}

}  // namespace
