// ShadeMapper's session state on its parameter set: the loads in every form,
// the configuration ID, the checks of the correction file, the progress
// step and the empty table.
#include <gtest/gtest.h>

#include <string>

#include "scancorrect/common/config_file.h"
#include "scancorrect/common/log.h"
#include "scancorrect/shademapper/encrypted_info.h"
#include "scancorrect/shademapper/tests/shm_fixture.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;
using namespace scancorrect::shademapper::test;

namespace {

struct Loaded {
  int rc;
  std::string log;
};

// The whole load of configuration id on the folders' set, as the opening
// runs it.
Loaded Load(ShmFolders& f, std::uint32_t id, CEncryptedInfo** keep = nullptr) {
  auto* info = new CEncryptedInfo(f.params.c_str(), f.logs.c_str(), f.work.c_str());
  info->GetLog()->OpenLog("load.log", true);
  int rc = info->LoadLogSetting();
  if (rc == 0) rc = info->LoadParamFile(id);
  Loaded out{rc, zel::test::ReadFile(f.logs + "load.log")};
  if (keep != nullptr) {
    *keep = info;
  } else {
    delete info;
  }
  return out;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::string kDef1 = scanparams::ShmDefFileName(1);

}  // namespace

TEST(ShmInfo, TheAuthoredSetLoadsInEveryForm) {
  for (auto form : {scanparams::ParamForm::kProfile, scanparams::ParamForm::kStore}) {
    for (bool encrypted : {false, true}) {
      ShmFolders f;
      ASSERT_TRUE(f.WriteParams(form, encrypted));
      CEncryptedInfo* info = nullptr;
      const Loaded r = Load(f, 1, &info);
      EXPECT_EQ(r.rc, 0) << r.log;
      EXPECT_EQ(info->Encrypted(), encrypted);
      const ParamFile& p = *info->GetParamFilePnt();
      EXPECT_EQ(p.Ini.CONFIG_CNT_PATTERN, 2u);
      EXPECT_STREQ(p.Ini.API_LOG_FILE_PREFIX, "SHM_");
      EXPECT_STREQ(p.Inf.DEVICE_NAME, "FlatScan 720");
      EXPECT_EQ(p.Inf.Media, kMediaPhoto);
      EXPECT_EQ(p.Def.WIDTH_HEIGHT[1], 1400u);
      EXPECT_EQ(p.Def.AC_AVERAGE_LEFT[1], 110u);
      EXPECT_EQ(p.Def.DC_AVERAGE_TOP[1], 210u);
      EXPECT_EQ(p.Def.TARGET_THRESHOLD[2], 200u);
      EXPECT_EQ(p.Def.CORRECT_LIMIT_RANGE_DC[1], 200u);
      EXPECT_STREQ(p.Def.ACTUAL_MEASURE_FILE, "SHMSCALE.txt");
      EXPECT_EQ(p.Rid.TRIM_WIDTH_HEIGHT[0], 560u);
      EXPECT_TRUE(Has(r.log, "Loading Def file name (Correction) : " + kDef1));
      EXPECT_TRUE(Has(r.log, "Loading Rid file name (Recognition Printer ID)"));
      // No plain copy is left behind.
      EXPECT_TRUE(std::filesystem::is_empty(f.work));
      info->InitProgressInfo();
      EXPECT_EQ(info->AnalysisStep(), 50u / (3 * 4 + 5 * 2 + 4));
      EXPECT_EQ(info->IdRecognitionStep(), 4u);
      delete info;
    }
  }
}

TEST(ShmInfo, ConfigurationIds) {
  ShmFolders f;
  ASSERT_TRUE(f.WriteParams());
  Loaded r = Load(f, 0);
  EXPECT_EQ(r.rc, 62);
  EXPECT_TRUE(Has(r.log, "Config ID is too small ..."));
  r = Load(f, 3);
  EXPECT_EQ(r.rc, 62);
  EXPECT_TRUE(Has(r.log, "Config ID is too large ..."));
  EXPECT_EQ(Load(f, 2).rc, 0);
  // Within the scanner count but above the pattern count.
  f.SetNumber("SHMINITLRS", "CONFIG", "CONFIG_CNT_SCANNER", 3);
  f.set.Find("SHMINITLRS")->Find("SCANNER_FILE", "INF_FILE_%d")->texts.push_back(scanparams::ShmInfFileName(1));
  ASSERT_TRUE(f.WriteParams());
  r = Load(f, 3);
  EXPECT_EQ(r.rc, 62);
  EXPECT_TRUE(Has(r.log, "Config ID is too large ..."));
}

TEST(ShmInfo, MissingFilesAndBadKeys) {
  {
    ShmFolders f;
    EXPECT_EQ(Load(f, 1).rc, 61);
  }
  {
    ShmFolders f;
    ASSERT_TRUE(f.WriteParams());
    std::filesystem::remove(f.params + scanparams::ShmRidFileName(1));
    EXPECT_EQ(Load(f, 1).rc, 63);
  }
  struct Row {
    std::string file, section, key;
    std::uint32_t value;
    int rc;
  };
  for (const Row& r : {Row{"SHMINITLRS", "DEBUG", "API_LOG_SWITCH", 2, 62},
                       Row{"SHMINITLRS", "DEBUG", "ERROR_REFUGE_DISKFREECHECK_MARGIN", 4001, 62},
                       Row{kDef1, "PATTERN", "BASESCALE_COUNT", 3, 64}, Row{kDef1, "SKEW", "ANGLE_LIMIT", 9001, 64},
                       Row{kDef1, "LINEDETECT", "AC_PART_CNT", 101, 64},
                       Row{kDef1, "DUSTDETECT", "BASE_PERMIT_RATE", 101, 64},
                       Row{scanparams::ShmRidFileName(1), "SKEW", "CONCENT_LIMIT", 256, 64}}) {
    ShmFolders f;
    f.SetNumber(r.file, r.section, r.key, r.value);
    ASSERT_TRUE(f.WriteParams());
    EXPECT_EQ(Load(f, 1).rc, r.rc) << r.key;
  }
  ShmFolders f;
  f.SetText(scanparams::ShmInfFileName(1), "SETUP", "MEDIA", "GLOSSY");
  ASSERT_TRUE(f.WriteParams());
  const Loaded r = Load(f, 1);
  EXPECT_EQ(r.rc, 64);
  EXPECT_TRUE(Has(r.log, "SETUP : MEDIA"));
}

TEST(ShmInfo, CorrectionFileChecks) {
  struct Row {
    const char* section;
    const char* key;
    std::uint32_t value;
    std::size_t member;  // of a family
    const char* text;    // null: passes
  };
  const Row rows[] = {
      {"SKEW", "BASE_1_DETECT_X2_LEFT", 1580, 0, nullptr},  // 20 + 1580 = W
      {"SKEW", "BASE_1_DETECT_X2_LEFT", 1581, 0, "skew correct for Base scale 1 is out"},
      {"SKEW", "BASE_1_DETECT_CENTER_TOP", 1321, 0, "skew correct for Base scale 1 is out"},  // + 80 > H
      {"SKEW", "BASE_2_DETECT_CENTER_LEFT", 1581, 0, "skew correct for Base scale 2 is out"},
      {"SKEW", "TARGET_DETECT_X1_LEFT", 1581, 0, "skew correct for Target pattern is out"},
      {"PRINTSKEW", "DETECT_Y2_TOP", 1230, 0, nullptr},  // 1230 + 170 = H
      {"PRINTSKEW", "DETECT_Y2_TOP", 1231, 0, "checking Print Skew is out"},
      {"LINEDETECT", "BASE_1_AVERAGE_LEFT", 1541, 0, "average concent for Base scale 1 is out"},
      {"LINEDETECT", "BASE_2_AVERAGE_LEFT", 1541, 0, "average concent for Base scale 2 is out"},
      {"LINEDETECT", "AC_AVERAGE_HEIGHT", 1401, 0, "Vertical coordinate parameter for calculating average concent for AC"},
      {"LINEDETECT", "DC_AVERAGE_HEIGHT", 1401, 0, "Vertical coordinate parameter for calculating average concent for DC"},
      {"LINEDETECT", "AC_%d_AVERAGE_LEFT", 1520, 1, nullptr},  // 1520 + 80 = W
      {"LINEDETECT", "AC_%d_AVERAGE_LEFT", 1521, 1, "Horizontal coordinate parameter for calculating average concent for AC"},
      {"LINEDETECT", "DC_%d_AVERAGE_LEFT", 1521, 0, "Horizontal coordinate parameter for calculating average concent for DC"},
      {"CORRECT", "AC_MOVING_AVERAGE_RANGE", 3, 0, nullptr},  // (8 - 1) / 2 = 3
      {"CORRECT", "AC_MOVING_AVERAGE_RANGE", 4, 0, "Moving Average Range for AC pattern is incorrect."},
  };
  for (const Row& r : rows) {
    ShmFolders f;
    scanparams::ParamItem* item = f.Item(kDef1, r.section, r.key);
    ASSERT_NE(item, nullptr) << r.key;
    item->values[r.member] = r.value;
    ASSERT_TRUE(f.WriteParams());
    const Loaded l = Load(f, 1);
    if (r.text == nullptr) {
      EXPECT_EQ(l.rc, 0) << r.key << " " << r.value << "\n" << l.log;
    } else {
      EXPECT_EQ(l.rc, 64) << r.key << " " << r.value;
      EXPECT_TRUE(Has(l.log, r.text)) << r.key << "\n" << l.log;
    }
  }
  // With one base scale the base-2 keys meet only their limits.
  ShmFolders f;
  f.SetNumber(kDef1, "PATTERN", "BASESCALE_COUNT", 1);
  f.SetNumber(kDef1, "SKEW", "BASE_2_DETECT_CENTER_LEFT", 5000);
  f.SetNumber(kDef1, "LINEDETECT", "BASE_2_AVERAGE_LEFT", 5000);
  ASSERT_TRUE(f.WriteParams());
  EXPECT_EQ(Load(f, 1).rc, 0);
  f.SetNumber(kDef1, "SKEW", "BASE_2_DETECT_COMMON_WIDTH", 0);
  ASSERT_TRUE(f.WriteParams());
  EXPECT_EQ(Load(f, 1).rc, 64);
  // Nine divisions allow a range of 4, not 5.
  ShmFolders g;
  g.SetNumber(kDef1, "CORRECT", "AC_DIVISION_CNT", 9);
  g.SetNumber(kDef1, "CORRECT", "AC_MOVING_AVERAGE_RANGE", 4);
  ASSERT_TRUE(g.WriteParams());
  EXPECT_EQ(Load(g, 1).rc, 0);
  g.SetNumber(kDef1, "CORRECT", "AC_MOVING_AVERAGE_RANGE", 5);
  ASSERT_TRUE(g.WriteParams());
  EXPECT_EQ(Load(g, 1).rc, 64);
}

TEST(ShmInfo, ProgressStepAndEmptyTable) {
  ShmFolders f;
  f.SetNumber(kDef1, "PATTERN", "BASESCALE_COUNT", 1);
  f.SetNumber(kDef1, "CORRECT", "AC_RES", 720);
  f.SetNumber(kDef1, "CORRECT", "PF_ROLLER_STEP_RES", 1440);
  ASSERT_TRUE(f.WriteParams());
  CEncryptedInfo* info = nullptr;
  ASSERT_EQ(Load(f, 1, &info).rc, 0);
  info->InitProgressInfo();
  EXPECT_EQ(info->AnalysisStep(), 2u);  // 50 / (3 * (2 + 2) + 5 + 4)
  // A ratio of 0 refuses the table.
  EXPECT_EQ(info->AllocateTableBuffer(), 21);
  EXPECT_TRUE(Has(zel::test::ReadFile(f.logs + "load.log"), "Faile to create empty correct table."));
  EXPECT_FALSE(info->Table().Exists());
  info->GetParamFilePnt()->Def.AC_RES = 2880;
  EXPECT_EQ(info->AllocateTableBuffer(), 0);
  EXPECT_EQ(info->Table().Size(), 2u * 8 + 8);
  EXPECT_EQ(info->Table().Value(3), 2);
  // Status items; item 5 is none.
  std::uint32_t v = 7;
  info->LockStatus();
  EXPECT_EQ(info->SetStatus(2, &v), 1);
  EXPECT_EQ(info->SetStatus(5, &v), 0);
  char id[kPrinterIdSize];
  EXPECT_EQ(info->GetStatus(4, id), 1);
  info->UnlockStatus();
  EXPECT_STREQ(id, "000000000000000000");
  delete info;
}
