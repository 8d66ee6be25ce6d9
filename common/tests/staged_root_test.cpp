/*
 * Checks the staged installation that other tests build on: its folders, module settings, programs
 * and registry values. `StagedRoot` lays everything out in its constructor, and the tests then
 * read the result back from disk and through the registry functions. Staging a second time must
 * restore what is gone and keep what was added. A last test checks the folder variables handed
 * over by ctest.
 */
#include "testsupport/staged_root.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using zel::test::ReadFile;
using zel::test::StagedRoot;

namespace {

constexpr std::u16string_view kInstaller = u"Software\\Norvo\\Norvo QM-8200\\Installer";

// Skips the two bytes of the byte order mark and joins each pair with the low byte first. The
// casts to `unsigned char` matter: a byte such as 0xE4 could otherwise be sign-extended and fill
// the high half with ones. An odd last byte is ignored.
std::u16string FromUtf16Bytes(const std::string& raw) {
  std::u16string text;
  for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                         (static_cast<unsigned char>(raw[i + 1]) << 8)));
  return text;
}

// The staged file has Windows line ends, so `a\n` in the source must be compared as `a\r\n`. Text
// that already holds `\r\n` would get a second `\r`.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// Uses marker texts for a missing value and for one of another type, so that a failed comparison
// tells which of them occurred.
std::u16string Value(std::u16string_view name) {
  zel::RegValue v;
  if (zel::RegGetValue(zel::RegHive::LocalMachine, kInstaller, name, &v) != zel::RegResult::Ok)
    return u"<missing>";
  return v.AsString().value_or(u"<not a string>");
}

TEST(Staging, LaysOutACompleteInstallation) {
  StagedRoot root;
  const std::string template_text = WithCrLf(ReadFile(zel::test::SourceDir() / "data" / "ZELModules.ini"));
  for (const char* side : {"Operator", "Controller"}) {
    std::string raw = ReadFile(root.InstallFolder() / side / "ZELModules.ini");
    ASSERT_GE(raw.size(), 2u) << side;
    EXPECT_EQ(raw.substr(0, 2), "\xFF\xFE") << side;
    EXPECT_EQ(zel::ToUtf8(FromUtf16Bytes(raw)), template_text) << side;
  }
  for (const char* folder : {"Operator", "Controller", "Controller/CorrectData", "Maintenance",
                             "Maintenance/Help", "Misc", "Misc/Updater", "Misc/Archiver", "Firm", "Tools"})
    EXPECT_TRUE(fs::is_directory(root.InstallFolder() / folder)) << folder;
  for (const char* folder : {"Log", "WorkingRecord", "Temporary", "Maintenance/Temporary",
                             "Controller/Temporary", "Backup/Controller", "Store", "Update", "OutPrn"})
    EXPECT_TRUE(fs::is_directory(root.DataFolder() / folder)) << folder;
  EXPECT_TRUE(fs::is_directory(root.path() / "Windows" / "System32"));
  for (const char* program : {"Misc/Updater/TraceCollector", "Misc/Updater/LogPruner"})
    EXPECT_EQ(::access((root.InstallFolder() / program).c_str(), X_OK), 0) << program;
  EXPECT_EQ(Value(u"InstallOption"), u"11");
  EXPECT_EQ(Value(u"WorkDrive"), u"");
}

TEST(Staging, StagingAgainKeepsWhatElseIsThere) {
  StagedRoot root;
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kInstaller, u"Other", zel::RegValue::DWord(5)),
            zel::RegResult::Ok);
  zel::test::WriteFile(root.DataFolder() / "Log" / "keep.log", "x");
  fs::remove(root.InstallFolder() / "Operator" / "ZELModules.ini");
  // The constructor has staged once already, so this is the second run over the same root. The
  // deleted file must return, while the added registry value and log file must survive.
  ASSERT_TRUE(zel::test::StageInto(root.path()));
  EXPECT_TRUE(fs::exists(root.InstallFolder() / "Operator" / "ZELModules.ini"));
  EXPECT_TRUE(fs::exists(root.DataFolder() / "Log" / "keep.log"));
  zel::RegValue v;
  ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, kInstaller, u"Other", &v), zel::RegResult::Ok);
  EXPECT_EQ(v.AsDWord(), 5u);
}

// Tests run through ctest get every folder variable of zel_add_tests.
TEST(TestEnvironment, CtestGivesEveryFolder) {
  const char* names[] = {"ZEL_BIN_DIR", "ZEL_LIB_DIR", "ZEL_SOURCE_DIR"};
  int given = 0;
  // Counts the variables that are set. With none the test is skipped; with one or two it goes on
  // and fails at the missing name, so a partial setup is noticed.
  for (const char* name : names) given += std::getenv(name) != nullptr;
  if (given == 0) GTEST_SKIP() << "run outside ctest";
  for (const char* name : names) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_TRUE(fs::is_directory(value)) << name << "=" << value;
  }
  EXPECT_TRUE(fs::exists(fs::path(std::getenv("ZEL_SOURCE_DIR")) / "cmake" / "zel.cmake"));
}

}  // namespace
