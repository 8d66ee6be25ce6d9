// The file services of a maintenance object and the AID evaluation of the
// printer unit, on real files of a staged installation.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text.h"
#include "printhub/maintenance/maintenance_body.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class MaintenanceServices : public ::testing::Test {
 protected:
  zel::test::StagedRoot root_;
  fs::path dir_ = root_.path() / "files";
  void SetUp() override { fs::create_directories(dir_); }
};

TEST_F(MaintenanceServices, CopyKeepsTheOldTargetUntilTheCopyIsDone) {
  Write(dir_ / "src", "new");
  Write(dir_ / "dst", "old");
  EXPECT_EQ(CMaintenanceObj::CopyFileUtil(U(dir_ / "src").c_str(), U(dir_ / "dst").c_str()), 0);
  EXPECT_EQ(Read(dir_ / "dst"), "new");
  EXPECT_FALSE(fs::exists(dir_ / "dst.tmp"));
  // A missing source: -1002, the target untouched.
  EXPECT_EQ(CMaintenanceObj::CopyFileUtil(U(dir_ / "none").c_str(), U(dir_ / "dst").c_str()), -1002);
  EXPECT_EQ(Read(dir_ / "dst"), "new");
  // A copy that fails (the target's folder is missing): -1001.
  EXPECT_EQ(CMaintenanceObj::CopyFileUtil(U(dir_ / "src").c_str(), U(dir_ / "no" / "dst").c_str()), -1001);
  EXPECT_EQ(CMaintenanceObj::CopyFileUtil(u"", U(dir_ / "dst").c_str()), -1004);
  EXPECT_EQ(CMaintenanceObj::CopyFileUtil(nullptr, U(dir_ / "dst").c_str()), -1004);
}

TEST_F(MaintenanceServices, MoveRemoveAndTheirMissingFiles) {
  Write(dir_ / "a", "a");
  Write(dir_ / "b", "b");
  EXPECT_EQ(CMaintenanceObj::MoveFileUtil(U(dir_ / "a").c_str(), U(dir_ / "b").c_str()), -1001);  // target exists
  EXPECT_EQ(CMaintenanceObj::MoveFileUtil(U(dir_ / "a").c_str(), U(dir_ / "c").c_str()), 0);
  EXPECT_EQ(Read(dir_ / "c"), "a");
  EXPECT_EQ(CMaintenanceObj::RemoveFileUtil(U(dir_ / "c").c_str()), 0);
  EXPECT_EQ(CMaintenanceObj::RemoveFileUtil(U(dir_ / "c").c_str()), 0);  // missing: no error
  EXPECT_FALSE(CMaintenanceObj::IsRegularFile(U(dir_ / "c").c_str()));
  EXPECT_TRUE(CMaintenanceObj::IsRegularFile(U(dir_ / "b").c_str()));
  EXPECT_FALSE(CMaintenanceObj::IsRegularFile(U(dir_).c_str()));
  EXPECT_FALSE(CMaintenanceObj::IsRegularFile(u""));
  fs::create_directories(dir_ / "tree" / "sub");
  Write(dir_ / "tree" / "sub" / "f", "f");
  EXPECT_EQ(CMaintenanceObj::RemoveFolderAll(U(dir_ / "tree").c_str()), 0);
  EXPECT_FALSE(fs::exists(dir_ / "tree"));
  EXPECT_EQ(CMaintenanceObj::RemoveFolderAll(U(dir_ / "tree").c_str()), 0);
}

TEST_F(MaintenanceServices, BackPrintCopyWritesEachLineAtItsOffset) {
  const std::string source(200, '.');
  Write(dir_ / "pattern.prn", source);
  CMaintenanceBody body;
  std::u16string copy;
  ASSERT_EQ(body.WriteBackPrintPrnFile(U(dir_ / "pattern.prn").c_str(), "LINE1", 10, "L2", 150, &copy), 0);
  const fs::path made = zel::ToUtf8(copy);
  EXPECT_EQ(made.parent_path(), printhub_test::DataFolder(3));
  std::string expected = source;
  expected.replace(10, 5, "LINE1");
  expected.replace(150, 2, "L2");
  EXPECT_EQ(Read(made), expected);
  EXPECT_EQ(Read(dir_ / "pattern.prn"), source);
  // Two copies never share a name.
  std::u16string second;
  ASSERT_EQ(body.WriteBackPrintPrnFile(U(dir_ / "pattern.prn").c_str(), "A", 0, "B", 1, &second), 0);
  EXPECT_NE(second, copy);
  EXPECT_EQ(body.WriteBackPrintPrnFile(U(dir_ / "pattern.prn").c_str(), nullptr, 0, "B", 1, &second), -1004);
}

TEST(AidEvaluation, WarningCodesOfTheStatusRecord) {
  struct Case {
    const char* what;
    std::uint8_t valid, count;
    std::vector<std::uint8_t> codes;
    bool warning, omission;
  };
  const Case cases[] = {
      {"no warnings", 0, 2, {0x21, 0x31}, false, false},
      {"fail warning", 1, 1, {0x25}, true, false},
      {"below the range", 1, 1, {0x1F}, false, false},
      {"nozzle omission", 1, 2, {0x10, 0x31}, false, true},
      {"both", 1, 3, {0x20, 0x00, 0x31}, true, true},
      {"beyond the count", 1, 1, {0x00, 0x31}, false, false},
      {"count above 50", 1, 200, {0x00}, false, false},
  };
  for (const Case& c : cases) {
    std::uint8_t record[116] = {};
    record[54] = c.valid;
    record[55] = c.count;
    std::memcpy(record + 56, c.codes.data(), c.codes.size());
    bool warning = true, omission = true;
    EXPECT_EQ(CPrinterUnitCtrl::EvaluateAIDResult(record, &warning, &omission), 0) << c.what;
    EXPECT_EQ(warning, c.warning) << c.what;
    EXPECT_EQ(omission, c.omission) << c.what;
  }
}

}  // namespace
