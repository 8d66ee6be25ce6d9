// The error recorder in ShadeMapper's build: its failure folders, file set
// and disk budget.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scancorrect/common/name_helpers.h"
#include "scancorrect/shademapper/error_operator.h"
#include "scancorrect/shademapper/tests/shm_fixture.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;
using namespace scancorrect::shademapper::test;
namespace fs = std::filesystem;

namespace {

// Lays out what a run leaves behind: logs and work as separate folders, a dated subfolder in work,
// and the settings that name them. The constructor body needs logs and work, which their
// initialisers have set by then.
struct Refuge {
  zel::test::TempRoot root;
  std::string logs = (root.path() / "logs").string() + "/";
  std::string work = (root.path() / "work").string() + "/";
  std::string date;
  ParamFile param{};

  Refuge() {
    fs::create_directories(logs);
    char text[16];
    GetLocalDateText(text, sizeof text);
    date = text;
    fs::create_directories(work + date);
    // Recording depends on this switch; at 0 no folder is made at all.
    param.Ini.ERROR_REFUGE_FILES_SWITCH = 1;
    param.Ini.ERROR_REFUGE_DISKFREECHECK_MARGIN = 10;
    std::snprintf(param.Ini.ERROR_REFUGE_FILES_DIR, kIniText, "%s", "ErrorRefuge");
    std::snprintf(param.Ini.OUTPUT_DENSITY_BASE_FILE, kIniText, "%s", "DensityBase");
    std::snprintf(param.Def.LOG_FILE_PREFIX, kParamText, "%s", "SHMOPE_");
    zel::test::WriteFile(logs + "SHMOPE_" + date + ".log", "operation log");
    zel::test::WriteFile(logs + "SHM_SCAN.BMP", "scan");
    zel::test::WriteFile(work + "SHM_BASE_SKEW01.BMP", "deskewed base");
    zel::test::WriteFile(work + "SHM_ID_SCAN.BMP", "id scan");
    zel::test::WriteFile(work + date + "/DensityBase_00101530.csv", "1.000\r\n");
    // A bystander in the log folder, to show that files are picked by name and the folder is not
    // copied whole.
    zel::test::WriteFile(logs + "other.txt", "not of the run");
  }
  fs::path DateFolder() const { return fs::path(logs) / "ErrorRefuge" / date; }
};

}  // namespace

TEST(ShmErrorOperator, AFailureGetsOneShmFolderWithItsFiles) {
  Refuge r;
  CErrorOperator errors(r.logs.c_str(), r.work.c_str());
  // Record hands back the code it was given, so a caller can record a failure and return it in one
  // step.
  EXPECT_EQ(errors.Record(19, "AB/12", &r.param), 19);
  const fs::path folder = errors.LastFolder();
  ASSERT_FALSE(folder.empty());
  // LastFolder is the folder with the files, one level below the one named after the printer ID,
  // which itself lies in the date folder.
  EXPECT_EQ(folder.parent_path().parent_path(), r.DateFolder());
  const std::string name = folder.parent_path().filename().string();
  // The slash in AB/12 becomes an underscore; left as it is, it would split the name into two
  // folders.
  EXPECT_EQ(name.rfind("SHM_AB_12_", 0), 0u) << name;
  for (const std::string& file : {"SHMOPE_" + r.date + ".log", std::string("SHM_SCAN.BMP"),
                                  std::string("SHM_BASE_SKEW01.BMP"), std::string("SHM_ID_SCAN.BMP")})
    EXPECT_TRUE(fs::exists(folder / file)) << file;
  // Lists from the dated work folder keep that subfolder in the copy.
  EXPECT_TRUE(fs::exists(folder / r.date / "DensityBase_00101530.csv"));
  EXPECT_FALSE(fs::exists(folder / "other.txt"));
}

TEST(ShmErrorOperator, NothingWithoutTheSwitchOrACode) {
  Refuge r;
  CErrorOperator errors(r.logs.c_str(), r.work.c_str());
  // Code 0 is success and leaves nothing behind, even with the switch on.
  EXPECT_EQ(errors.Record(0, "ID", &r.param), 0);
  r.param.Ini.ERROR_REFUGE_FILES_SWITCH = 0;
  EXPECT_EQ(errors.Record(7, "ID", &r.param), 7);
  // Without parameters there is no switch to read: the code comes back and nothing is written.
  EXPECT_EQ(errors.Record(7, "ID", nullptr), 7);
  EXPECT_FALSE(fs::exists(fs::path(r.logs) / "ErrorRefuge"));
}

TEST(ShmErrorOperator, TheBudgetRunsOnlyBelowFourGibibytes) {
  // 1 MiB and 5 GiB lie on either side of the limit of 4 GiB, which is 1 << 32 bytes.
  for (std::uint64_t free : {std::uint64_t(1) << 20, std::uint64_t(5) << 30}) {
    Refuge r;
    // Two earlier failures on an older date.
    const fs::path old = fs::path(r.logs) / "ErrorRefuge" / "20200101";
    fs::create_directories(old / "SHM_000000000000000000_101010");
    fs::create_directories(old / "SHM_000000000000000000_090909");
    CErrorOperator errors(r.logs.c_str(), r.work.c_str());
    // The free space is supplied here, as the real disk of the machine would otherwise decide
    // which branch runs. The lambda refers to free, which outlives errors within each pass.
    errors.SetFreeSpaceQuery([&](const std::string&, std::uint64_t* out) {
      *out = free;
      return true;
    });
    EXPECT_EQ(errors.Record(10, "000000000000000000", &r.param), 10);
    if (free < (std::uint64_t(1) << 32)) {
      // Not enough free space: the old failures go, their date folder too.
      EXPECT_FALSE(fs::exists(old));
    } else {
      EXPECT_TRUE(fs::exists(old / "SHM_000000000000000000_090909"));
      EXPECT_TRUE(fs::exists(old / "SHM_000000000000000000_101010"));
    }
    // In both cases the new failure gets its own folder, also when the old ones had to go.
    EXPECT_FALSE(errors.LastFolder().empty());
  }
}

TEST(ShmErrorOperator, AFailedExportLeavesARefugeFolderBesideTheLogs) {
  ShmLibrary f;
  // The switch has to be set before WriteParams, which puts the settings where the library will
  // read them.
  f.SetNumber("SHMINITLRS", "DEBUG", "ERROR_REFUGE_FILES_SWITCH", 1);
  const fs::path refuge = fs::path(f.logs) / "ErrorRefuge";
  // A refused opening records nothing.
  ASSERT_TRUE(f.WriteParams());
  ASSERT_TRUE(f.Load());
  ASSERT_EQ(ShmLibrary::SetFolderW(f.SetLogFolderW, f.logs), 0u);
  const SHM_OPEN_PARAM zero{0, 0};
  // Configuration number 0 is refused with 62, and the refuge folder must not appear although the
  // switch is on.
  EXPECT_EQ(f.Open(&zero), 62u);
  EXPECT_FALSE(fs::exists(refuge));
  ASSERT_TRUE(f.OpenSession());
  // Source index 4 is not accepted, which makes a scan fail in an open session without a scanner.
  const SHM_SCAN_PARAM bad{4};
  EXPECT_EQ(f.Scan(&bad), 201u);
  ASSERT_TRUE(fs::exists(refuge));
  bool found = false;
  // Each date folder is searched, so the test need not know the date. No printer ID was read in
  // this session, so 18 zeros stand in its place in the name.
  for (const auto& date : fs::directory_iterator(refuge))
    for (const auto& e : fs::directory_iterator(date.path()))
      found |= e.path().filename().string().rfind("SHM_000000000000000000_", 0) == 0;
  EXPECT_TRUE(found);
}
