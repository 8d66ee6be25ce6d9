// SdkPrint's work folder: what it leaves behind when it ends early.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

struct Ended {
  int rc = -1;
  std::string out;
};

// SdkPrint in a machine root without the operator PC's client: it stops at
// the SDK's start.
Ended SdkPrint(const zel::test::TempRoot& root, std::vector<std::string> args) {
  args.insert(args.begin(), (zel::test::BinDir() / "SdkPrint").string());
  args.push_back((root.path() / "photo.png").string());
  zel::SpawnOptions options;
  options.extra_env["TMPDIR"] = (root.path() / "tmp").string();
  options.stderr_to_stdout = true;
  Ended r;
  r.rc = zel::RunProcess(args, &r.out, std::chrono::seconds(60), options);
  return r;
}

// The folder it makes lies in the user's temporary folder below the
// machine root, not in the process's temporary folder, and goes.
TEST(SdkPrintWork, AFolderItMadeGoesWhenItEndsEarly) {
  zel::test::TempRoot root;
  fs::create_directories(root.path() / "tmp");
  const Ended r = SdkPrint(root, {"--limit", "2"});
  EXPECT_EQ(r.rc, 1) << r.out;
  EXPECT_NE(r.out.find("call ZELAPI_Initialize"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_empty(root.path() / "tmp"));
  const fs::path users = root.path() / "Users";
  ASSERT_TRUE(fs::is_directory(users)) << "the work folder was made outside the root";
  for (const auto& user : fs::directory_iterator(users)) {
    const fs::path temp = user.path() / "AppData" / "Local" / "Temp";
    EXPECT_TRUE(fs::is_directory(temp)) << temp;
    EXPECT_TRUE(fs::is_empty(temp)) << temp;
  }
}

TEST(SdkPrintWork, AFolderTheCallerNamedKeepsWhatWasInIt) {
  zel::test::TempRoot root;
  fs::create_directories(root.path() / "tmp");
  const fs::path work = root.path() / "mine";
  zel::test::WriteFile(work / "notes.txt", "the operator's own file");
  const Ended r = SdkPrint(root, {"--limit", "2", "--work", work.string()});
  EXPECT_EQ(r.rc, 1) << r.out;
  EXPECT_EQ(zel::test::ReadFile(work / "notes.txt"), "the operator's own file");
}

}  // namespace
