#include "scancorrect/chartscanner/error_operator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "scancorrect/chartscanner/tests/library_fixture.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;
namespace fs = std::filesystem;

namespace {

struct RefugeFixture {
  zel::test::TempRoot root;
  std::string logs = (root.path() / "logs").string() + "/";
  std::string work = (root.path() / "work").string() + "/";
  ParamFile param{};

  RefugeFixture() {
    fs::create_directories(logs);
    fs::create_directories(work);
    param.Ini.ERROR_REFUGE_FILES_SWITCH = 1;
    std::strcpy(param.Ini.ERROR_REFUGE_FILES_DIR, "Refuge");
    std::strcpy(param.Ini.LOG_FILE_PREFIX, "QSCN_");
    std::strcpy(param.Def.LOG_FILE_PREFIX, "QSCNCOR_");
    std::strcpy(param.Ini.OUTPUT_DENSITY_BAND_FILE, "BAND_");
    zel::test::WriteFile(logs + "QSCN_20261219.log", "session");
    zel::test::WriteFile(logs + "QSCNCOR_20261219.log", "operation");
    zel::test::WriteFile(logs + "QSCN_SCAN_01.BMP", "scan in the log folder");
    zel::test::WriteFile(work + "QSCN_SCAN_01.BMP", "scan in the work folder");
    zel::test::WriteFile(work + "QUSBID.BMP", "id scan");
    zel::test::WriteFile(logs + "unrelated.txt", "not copied");
  }
  std::string Root() const { return logs + "Refuge/"; }
  // Names of the entries of a folder.
  static std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  }
};

}  // namespace

TEST(ErrorOperator, AFailureGetsOneFolderWithItsFiles) {
  RefugeFixture f;
  CErrorOperator op(f.logs.c_str(), f.work.c_str());
  EXPECT_EQ(op.Record(203, "12AB?/.x", &f.param), 203);
  const std::set<std::string> dates = RefugeFixture::Names(f.Root());
  ASSERT_EQ(dates.size(), 1u);
  const fs::path date = fs::path(f.Root()) / *dates.begin();
  const std::set<std::string> failures = RefugeFixture::Names(date);
  ASSERT_EQ(failures.size(), 1u);
  // The printer ID keeps only letters and digits.
  EXPECT_EQ(failures.begin()->substr(0, 13), "BRS_12AB___x_");
  const fs::path folder = date / *failures.begin();
  EXPECT_EQ(op.LastFolder(), folder.string() + "/");
  EXPECT_EQ(RefugeFixture::Names(folder),
            (std::set<std::string>{"QSCN_20261219.log", "QSCNCOR_20261219.log", "QSCN_SCAN_01.BMP", "QUSBID.BMP",
                                   *dates.begin()}));
  // A name in both folders comes from the log folder.
  EXPECT_EQ(zel::test::ReadFile(folder / "QSCN_SCAN_01.BMP"), "scan in the log folder");
}

TEST(ErrorOperator, NothingWithoutTheSwitchACodeOrParameters) {
  RefugeFixture f;
  CErrorOperator op(f.logs.c_str(), f.work.c_str());
  EXPECT_EQ(op.Record(0, "000000000000000000", &f.param), 0);
  EXPECT_EQ(op.Record(5, "000000000000000000", nullptr), 5);
  f.param.Ini.ERROR_REFUGE_FILES_SWITCH = 0;
  EXPECT_EQ(op.Record(5, "000000000000000000", &f.param), 5);
  EXPECT_FALSE(fs::exists(f.Root()));
}

TEST(ErrorOperator, TheBudgetDeletesTheOldestFailuresFirst) {
  RefugeFixture f;
  const std::string root = f.Root();
  const auto failure = [&](const std::string& date, const std::string& time) {
    const fs::path p = fs::path(root) / date / ("BRS_000000000000000000_" + time);
    fs::create_directories(p);
    zel::test::WriteFile(p / "QSCN_20200101.log", "old");
    return p;
  };
  const fs::path oldest = failure("20200101", "101010");
  const fs::path later_same_day = failure("20200101", "235959");
  const fs::path next_day = failure("20200102", "000001");
  fs::create_directories(fs::path(root) / "20191231");             // empty: deleted on the way
  zel::test::WriteFile(fs::path(root) / "20191230" / "note.txt", "");  // no failure inside: never chosen
  fs::create_directories(fs::path(root) / "notadate");

  CErrorOperator op(f.logs.c_str(), f.work.c_str());
  // Free space reported below the need until three failures are gone.
  int queries = 0;
  op.SetFreeSpaceQuery([&](const std::string& folder, std::uint64_t* free) {
    EXPECT_EQ(folder, root);
    *free = ++queries <= 2 ? 0 : std::uint64_t(1) << 40;
    return true;
  });
  f.param.Ini.ERROR_REFUGE_DISKFREECHECK_MARGIN = 1;
  op.Record(7, "000000000000000000", &f.param);
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_FALSE(fs::exists(later_same_day));
  // Its emptied date folder went with the second.
  EXPECT_FALSE(fs::exists(fs::path(root) / "20200101"));
  EXPECT_TRUE(fs::exists(next_day));
  EXPECT_FALSE(fs::exists(fs::path(root) / "20191231"));
  EXPECT_TRUE(fs::exists(fs::path(root) / "20191230" / "note.txt"));
  EXPECT_TRUE(fs::exists(fs::path(root) / "notadate"));
  EXPECT_TRUE(fs::exists(op.LastFolder()));
}

TEST(ErrorOperator, EnoughSpaceOrNoDateFoldersDeleteNothing) {
  RefugeFixture f;
  const fs::path old = fs::path(f.Root()) / "20200101" / "BRS_000000000000000000_101010";
  fs::create_directories(old);
  CErrorOperator op(f.logs.c_str(), f.work.c_str());
  op.Record(7, "000000000000000000", &f.param);
  EXPECT_TRUE(fs::exists(old));
  // Nothing to delete: the copy still runs.
  fs::remove_all(f.Root());
  op.SetFreeSpaceQuery([](const std::string&, std::uint64_t* free) {
    *free = 0;
    return true;
  });
  op.Record(7, "000000000000000000", &f.param);
  EXPECT_TRUE(fs::exists(fs::path(op.LastFolder()) / "QSCN_20261219.log"));
  EXPECT_EQ(CErrorOperator::DeleteOldest((f.root.path() / "none").string()), 0);
}

TEST(ErrorOperator, AFailedExportLeavesARefugeFolderBesideTheLogs) {
  scancorrect::test::LibraryFixture f;
  f.SetNumber("QSCNINITLRS", "FLG", "ERROR_REFUGE_FILES_SWITCH", 1);
  f.SetNumber("QSCNINITLRS", "FLG", "ERROR_REFUGE_DISKFREECHECK_MARGIN", 0);
  ASSERT_TRUE(f.OpenSession());
  zel::test::WriteFile(f.logs + "QSCN_SCAN_01.BMP", "scan");
  // A refused start passes through the finish step.
  EXPECT_EQ(f.StartImage(5), 1u);
  const fs::path refuge = fs::path(f.logs) / "ErrorRefuge";
  const auto dates = RefugeFixture::Names(refuge);
  ASSERT_EQ(dates.size(), 1u);
  const auto failures = RefugeFixture::Names(refuge / *dates.begin());
  ASSERT_EQ(failures.size(), 1u);
  const auto files = RefugeFixture::Names(refuge / *dates.begin() / *failures.begin());
  EXPECT_TRUE(files.count("QSCN_SCAN_01.BMP"));
  EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& n) { return n.rfind("QSCN_2", 0) == 0; }), 1);
}

TEST(ErrorOperator, AFailedExportWithTheSwitchOffLeavesNothing) {
  scancorrect::test::LibraryFixture f;
  ASSERT_TRUE(f.OpenSession());
  EXPECT_EQ(f.StartImage(5), 1u);
  EXPECT_FALSE(fs::exists(fs::path(f.logs) / "ErrorRefuge"));
}
