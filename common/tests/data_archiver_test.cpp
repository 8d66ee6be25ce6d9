#include "common/data_archiver.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/data_archiver_ex.h"
#include "platform/process.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::test::ReadFile;
using zel::test::WriteFile;

namespace {

// An archiver with the engine named directly, in place of the installation's.
class Archiver : public CZELDataArchiver {
 public:
  explicit Archiver(std::string engine) : engine_(std::move(engine)) {}
  int GetArchiveEnginePath(std::u16string& out) override {
    out = zel::ToUtf16(engine_);
    return 0;
  }

 private:
  std::string engine_;
};

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }
fs::path P(const std::u16string& s) { return fs::path(zel::ToUtf8(s)); }

// Every file below a folder, by relative path, with its content.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> t;
  if (!fs::exists(dir)) return t;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) t[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
  return t;
}

// An installation whose module directories name the 7z engine.
class DataArchiverTest : public ::testing::Test {
 protected:
  zel::test::StagedRoot root_;
  fs::path dir_ = root_.path() / "work";
};

TEST_F(DataArchiverTest, EngineFoundThroughModuleDirectory) {
  std::u16string engine;
  CZELDataArchiver archiver;
  ASSERT_EQ(archiver.GetArchiveEnginePath(engine), 0);
  EXPECT_EQ(P(engine), root_.InstallFolder() / "Controller" / "7z");
  for (int side : {0, 1}) {
    CZELDataArchiverEx ex(side);
    ASSERT_EQ(ex.GetArchiveEnginePath(engine), 0);
    EXPECT_EQ(P(engine), root_.InstallFolder() / "Misc" / "Archiver" / "7z");
  }
}

TEST_F(DataArchiverTest, ArchiveThenExtractRestoresFolder) {
  fs::path src = dir_ / "Backup";
  WriteFile(src / "a.txt", "alpha");
  WriteFile(src / "sub" / "deep" / "b.bin", std::string("\0\x01\x02 binary", 10));
  WriteFile(src / "name with blanks ü.ini", "[x]\n");
  CZELDataArchiver archiver;
  fs::path zip = dir_ / "out" / "backup.zip";
  fs::create_directories(zip.parent_path());
  ASSERT_EQ(archiver.Archive(U(zip), U(src)), 0);
  ASSERT_TRUE(fs::is_regular_file(zip));

  fs::path dest = dir_ / "restore";
  ASSERT_EQ(archiver.Extract(U(zip), U(dest)), 0);
  EXPECT_EQ(Tree(dest / "Backup"), Tree(src));
  EXPECT_EQ(Tree(dest / "Backup").size(), 3u);
}

TEST_F(DataArchiverTest, MultiTargetArchiveLeavesImagesOutOnRequest) {
  WriteFile(dir_ / "Log" / "a.log", "log");
  WriteFile(dir_ / "Log" / "page.img", "pixels");
  WriteFile(dir_ / "Data" / "p1" / "deep" / "x.img", "pixels");
  WriteFile(dir_ / "Data" / "p1" / "deep" / "x.imf", "info");
  WriteFile(dir_ / "single.txt", "one");
  std::vector<std::u16string> targets = {U(dir_ / "Log"), U(dir_ / "Data"), U(dir_ / "single.txt")};

  for (bool exclude : {true, false}) {
    CZELDataArchiverEx archiver(exclude ? 1 : 0);
    fs::path zip = dir_ / (exclude ? "no_img.zip" : "all.zip");
    ASSERT_EQ(archiver.Archive(U(zip), targets, exclude), 0);
    fs::path dest = dir_ / (exclude ? "x1" : "x2");
    ASSERT_EQ(archiver.Extract(U(zip), U(dest)), 0);
    std::map<std::string, std::string> want = {
        {"Log/a.log", "log"}, {"Data/p1/deep/x.imf", "info"}, {"single.txt", "one"}};
    if (!exclude) {
      want["Log/page.img"] = "pixels";
      want["Data/p1/deep/x.img"] = "pixels";
    }
    EXPECT_EQ(Tree(dest), want) << exclude;
  }
}

TEST_F(DataArchiverTest, EncryptedArchiveOpensOnlyWithItsPassword) {
  WriteFile(dir_ / "Board" / "fw.bin", "firmware");
  fs::path zip = dir_ / "board.zip";
  // Made with the password on the engine's standard input.
  zel::SpawnOptions so;
  so.new_session = true;
  so.stdin_data = "s3cret pass\n";
  ASSERT_EQ(zel::RunProcess({"7z", "a", "-tzip", "-p", "--", zip.string(), (dir_ / "Board").string()},
                            nullptr, std::chrono::seconds(60), so),
            0);
  std::string listing;
  zel::RunProcess({"7z", "l", "-slt", zip.string()}, &listing, std::chrono::seconds(60));
  EXPECT_NE(listing.find("Encrypted = +"), std::string::npos);

  CZELDataArchiver archiver;
  EXPECT_NE(archiver.Extract(U(zip), U(dir_ / "none")), 0);
  EXPECT_NE(archiver.Extract(U(zip), U(dir_ / "wrong"), u"not it"), 0);
  EXPECT_NE(archiver.Extract(U(zip), U(dir_ / "bad"), u"s3cret pass\nx"), 0);
  ASSERT_EQ(archiver.Extract(U(zip), U(dir_ / "right"), u"s3cret pass"), 0);
  EXPECT_EQ(ReadFile(dir_ / "right" / "Board" / "fw.bin"), "firmware");
}

// A stand-in engine that records how it was started.
fs::path RecordingEngine(const fs::path& dir, int exit_code) {
  fs::path script = dir / "engine.sh";
  WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + (dir / "args").string() +
                        "\"\ncat >> \"" + (dir / "input").string() + "\"\nexit " +
                        std::to_string(exit_code) + "\n");
  chmod(script.c_str(), 0755);
  return script;
}

TEST_F(DataArchiverTest, PasswordGoesToStandardInputNotArguments) {
  fs::create_directories(dir_);
  Archiver archiver(RecordingEngine(dir_, 0).string());
  ASSERT_EQ(archiver.Extract(u"/x/board.zip", u"/x/out", u"TopSecret"), 0);
  std::string args = ReadFile(dir_ / "args");
  EXPECT_EQ(args.find("TopSecret"), std::string::npos);
  EXPECT_NE(args.find("x\n-y\n-o/x/out\n--\n/x/board.zip\n"), std::string::npos) << args;
  EXPECT_NE(ReadFile(dir_ / "input").find("TopSecret\n"), std::string::npos);
}

TEST_F(DataArchiverTest, NamesStartingWithDashOrAtAreNotSwitches) {
  fs::path src = dir_ / "-p1234";
  WriteFile(src / "@list", "data");
  CZELDataArchiver archiver;
  fs::path old = fs::current_path();
  fs::current_path(dir_);
  int rc = archiver.Archive(u"-sdel.zip", u"-p1234");
  fs::current_path(old);
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(fs::exists(src / "@list"));  // not deleted after packing
  ASSERT_EQ(archiver.Extract(U(dir_ / "-sdel.zip"), U(dir_ / "out")), 0);
  EXPECT_EQ(ReadFile(dir_ / "out" / "-p1234" / "@list"), "data");
}

TEST_F(DataArchiverTest, EngineFailureIsNoSuccess) {
  WriteFile(dir_ / "junk.zip", "this is not an archive");
  CZELDataArchiver archiver;
  EXPECT_NE(archiver.Extract(U(dir_ / "junk.zip"), U(dir_ / "out")), 0);
  EXPECT_NE(archiver.Extract(U(dir_ / "missing.zip"), U(dir_ / "out")), 0);
  EXPECT_NE(archiver.Archive(U(dir_ / "a.zip"), U(dir_ / "no such folder")), 0);
  CZELDataArchiverEx ex(0);
  EXPECT_NE(ex.Archive(U(dir_ / "b.zip"), {U(dir_ / "junk.zip"), U(dir_ / "gone")}, false), 0);

  // An engine that ends with an error code, whatever it wrote.
  Archiver failing(RecordingEngine(dir_, 2).string());
  EXPECT_EQ(failing.Archive(U(dir_ / "c.zip"), U(dir_ / "junk.zip")), -1999);
}

TEST_F(DataArchiverTest, EntriesLeavingTheFolderAreRefused) {
  CZELDataArchiver archiver;
  for (const char* name : {"dotdot.zip", "absolute.zip", "backslash.zip"}) {
    fs::path dest = dir_ / name / "out";
    fs::path zip = zel::test::SourceDir() / "common" / "tests" / "data" / name;
    ASSERT_TRUE(fs::exists(zip)) << zip;
    EXPECT_EQ(archiver.Extract(U(zip), U(dest)), -1004) << name;
    EXPECT_FALSE(fs::exists(dest)) << name;  // nothing unpacked at all
    EXPECT_FALSE(fs::exists(dir_ / name / "escaped.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "escaped.txt"));
  }
  EXPECT_FALSE(fs::exists("/tmp/zel_escaped.txt"));
}

TEST(DataArchiver, MissingEngine) {
  zel::test::TempRoot bare;  // no installation: no module directory
  CZELDataArchiver none;
  CZELDataArchiverEx none_ex(1);
  EXPECT_EQ(none.Archive(u"/x/a.zip", u"/x/b"), -8011);
  EXPECT_EQ(none.Extract(u"/x/a.zip", u"/x/b"), -8011);
  EXPECT_EQ(none.Extract(u"/x/a.zip", u"/x/b", u"pw"), -8011);
  EXPECT_EQ(none_ex.Archive(u"/x/a.zip", {u"/x/b"}, true), -1017);

  Archiver absent("/nonexistent/engine/7z");
  EXPECT_EQ(absent.Archive(u"/x/a.zip", u"/x/b"), -8011);
  EXPECT_EQ(absent.Extract(u"/x/a.zip", u"/x/b"), -8011);
}

TEST_F(DataArchiverTest, BadArguments) {
  CZELDataArchiver archiver;
  CZELDataArchiverEx ex(1);
  EXPECT_EQ(archiver.Archive(u"", u"/x/b"), -1004);
  EXPECT_EQ(archiver.Archive(u"/x/a.zip", u""), -1004);
  EXPECT_EQ(archiver.Extract(u"", u"/x/b"), -1004);
  EXPECT_EQ(archiver.Extract(u"/x/a.zip", u"", u"pw"), -1004);
  EXPECT_EQ(ex.Archive(u"/x/a.zip", {}, false), -1004);
  EXPECT_EQ(ex.Archive(u"", {u"/x/b"}, false), -1004);
  EXPECT_EQ(archiver.ExecuteCommandLine(ZELArchiveCommand{}), -1004);
}

}  // namespace
