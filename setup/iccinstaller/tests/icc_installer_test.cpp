// IccInstaller run as a user runs it: exit code, standard output, the
// colour directory's files and the installed list.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/color/color_profile.h"
#include "platform/text.h"
#include "setup/iccinstaller/icc_installer.h"
#include "testsupport/child.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::iccinstaller {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = zel::test::BuildDir() / ZEL_ICC_FIXTURES;

struct Result {
  int code = -1;
  std::vector<std::string> lines;
};

Result RunProgram(const std::vector<std::string>& args, const std::string& input = "x") {
  std::vector<std::string> argv{(test::BinDir() / "IccInstaller").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  test::Child child(argv, true);
  EXPECT_TRUE(child.Started());
  if (!input.empty()) child.WriteLine(input);
  child.CloseInput();
  Result r;
  while (auto line = child.ReadLine(std::chrono::seconds(10))) r.lines.push_back(*line);
  r.code = child.Wait().value_or(-1);
  return r;
}

bool Listed(const std::string& name) {
  const auto list = color::RegisteredColorProfiles();
  return std::find(list.begin(), list.end(), ToUtf16(name)) != list.end();
}

// A machine root whose colour directory holds one profile that is not yet
// listed, as the staging leaves it, and a media folder with the profile.
struct Machine {
  test::TempRoot root;
  fs::path media = root.path() / "media";
  Machine() {
    fs::create_directories(media);
    fs::copy_file(kFixtures / "AdobeRGB1998.icc", media / "AdobeRGB1998.icc");
    fs::copy_file(kFixtures / "QM8200 Standard.icc", color::ColorDirectory() / "QM8200 Standard.icc");
  }
};

TEST(IccInstaller, InstallFromAbsolutePathCopiesAndLists) {
  Machine m;
  const Result r = RunProgram({"/INST", (m.media / "AdobeRGB1998.icc").string()});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_TRUE(fs::exists(color::ColorDirectory() / "AdobeRGB1998.icc"));
  EXPECT_TRUE(fs::exists(m.media / "AdobeRGB1998.icc"));
  EXPECT_TRUE(Listed("AdobeRGB1998.icc"));
}

TEST(IccInstaller, BareNameIsTakenFromTheColourDirectory) {
  Machine m;
  EXPECT_EQ(RunProgram({"/INST", "QM8200 Standard.icc"}).code, 0);
  EXPECT_TRUE(Listed("QM8200 Standard.icc"));
  // A bare name of a file only in the media folder is not found.
  EXPECT_EQ(RunProgram({"/INST", "AdobeRGB1998.icc"}).code, 1);
  EXPECT_FALSE(Listed("AdobeRGB1998.icc"));
}

TEST(IccInstaller, UninstallKeepsTheFileDeleteRemovesIt) {
  Machine m;
  ASSERT_EQ(RunProgram({"/INST", "QM8200 Standard.icc"}).code, 0);
  const fs::path file = color::ColorDirectory() / "QM8200 Standard.icc";
  EXPECT_EQ(RunProgram({"/UNINST", "QM8200 Standard.icc"}).code, 0);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(Listed("QM8200 Standard.icc"));
  // No longer listed: neither mode acts on it, the file stays.
  EXPECT_EQ(RunProgram({"/DELETE", "QM8200 Standard.icc"}).code, 1);
  EXPECT_TRUE(fs::exists(file));
  ASSERT_EQ(RunProgram({"/INST", "QM8200 Standard.icc"}).code, 0);
  EXPECT_EQ(RunProgram({"/DELETE", "QM8200 Standard.icc"}).code, 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(Listed("QM8200 Standard.icc"));
}

TEST(IccInstaller, RefusedCallsEndWithOneAndPrintNothing) {
  Machine m;
  test::WriteFile(m.media / "broken.icc", std::string(128, 'p') + "acsp" + std::string(64, 0));
  test::WriteFile(m.root.path() / "x.icc", test::ReadFile(kFixtures / "AdobeRGB1998.icc"));
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"/inst", "QM8200 Standard.icc"}},             // modes are case-sensitive
      {{"INST", "QM8200 Standard.icc"}},
      {{"/INST", (m.media / "broken.icc").string()}},  // no profile
      {{"/INST", (m.media / "none.icc").string()}},    // no file
      {{"/UNINST", "QM8200 Standard.icc"}},           // not listed
      {{"/DELETE", "../../x.icc"}},                   // outside, not listed
      {{"/INST", "\\\\server\\share\\AdobeRGB1998.icc"}},  // joined to the colour directory: absent
  };
  for (const auto& c : cases) {
    const Result r = RunProgram(c.args);
    EXPECT_EQ(r.code, 1) << c.args[0] << " " << c.args[1];
    EXPECT_TRUE(r.lines.empty()) << c.args[0] << " " << c.args[1];
  }
  EXPECT_TRUE(fs::exists(m.root.path() / "x.icc"));
  EXPECT_TRUE(fs::exists(color::ColorDirectory() / "QM8200 Standard.icc"));
  EXPECT_FALSE(fs::exists(color::ColorDirectory() / "broken.icc"));
  EXPECT_TRUE(color::RegisteredColorProfiles().empty());
}

TEST(IccInstaller, NetworkFormIsJoinedToTheColourDirectory) {
  Machine m;
  EXPECT_EQ(ProfilePath("\\\\server\\p.icc"), color::ColorDirectory().string() + "\\\\\\server\\p.icc");
  EXPECT_EQ(ProfilePath("/abs/p.icc"), "/abs/p.icc");
  EXPECT_EQ(ProfilePath("p.icc"), color::ColorDirectory().string() + "\\p.icc");
}

TEST(IccInstaller, WrongArgumentCountPrintsUsageAndWaitsForAKey) {
  Machine m;
  const std::vector<std::string> expected{
      "IccInstaller [Mode][ICC Profile Path]",
      "",
      "  /INST        Install ICC Profile.",
      "  /UNINST      Uninstall ICC Profile.",
      "  /DELETE      Uninstall & Delete ICC Profile.",
      "",
      "  color path : " + color::ColorDirectory().string(),
  };
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"/INST"}, {"/INST", "QM8200 Standard.icc", "more"}}) {
    const Result r = RunProgram(args);
    EXPECT_EQ(r.code, 1) << args.size();
    EXPECT_EQ(r.lines, expected) << args.size();
  }
  EXPECT_TRUE(color::RegisteredColorProfiles().empty());
}

TEST(IccInstaller, UsageWaitsUntilACharacterArrives) {
  Machine m;
  test::Child child({(test::BinDir() / "IccInstaller").string(), "/INST"}, true);
  ASSERT_TRUE(child.WaitFor("  color path : " + color::ColorDirectory().string()));
  EXPECT_FALSE(child.Wait(std::chrono::milliseconds(300)).has_value());  // still waiting
  child.WriteLine("y");
  EXPECT_EQ(child.Wait(), 1);
}

}  // namespace
}  // namespace zel::iccinstaller
