// The per-printer files of a printer unit: its settings, its operation
// counters and its magazine list, each under the printer's own file name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/file_utility.h"
#include "common/media_property.h"
#include "platform/text.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/tests/helper/test_media.h"
#include "printhub/tests/helper/test_printer.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// The tests start the file-backed managers of printer 4321 under a temporary root and compare what
// they return with the keys they leave on disk. IniInt and IniWrite reach those files without
// going through the manager under test, so a value that lives only in memory is noticed. A second
// manager built on the same file plays the part of a restart. The magazine tests also need a media
// property file, which their fixture writes first and keeps loaded for as long as the managers use
// it.
constexpr std::int32_t kPrinter = 4321;

PSPrinterBlock Printer() {
  PSPrinterBlock printer{};
  printer.nPrinterID = kPrinter;
  return printer;
}

fs::path ControllerFile(const std::string& name) { return printhub_test::DataFolder(2) / name; }

// The default -777 doubles as the sign of failure: no test expects it, so a missing key or a
// failed read cannot pass for a real 0 or -1.
int IniInt(const fs::path& path, const char16_t* section, const char16_t* key, int def = -777) {
  // Declared before the file object, so the pointer handed to it stays valid for the object's
  // whole life.
  std::u16string p = zel::ToUtf16(path.string());
  CZELFileUtility file(p.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
  int value = def;
  if (file.GetInt(section, key, def, value) != 0) return def;
  return value;
}

void IniWrite(const fs::path& path, const char16_t* section, const char16_t* key, int value) {
  std::u16string p = zel::ToUtf16(path.string());
  CZELFileUtility file(p.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
  // The result is dropped; a write that failed shows up when the test reads the value back.
  file.WriteInt(section, key, value);
}

TEST(PrinterSettingsFile, CreatedWithDefaultsThenReadBack) {
  zel::test::TempRoot root;
  PSPrinterBlock printer = Printer();
  fs::path path = ControllerFile("PrinterSettings_4321.dat");
  {
    // This object is gone before the file is removed and rewritten below, so the second one can
    // take its values only from the file or from the defaults.
    CPrinterSettingsFile settings;
    ASSERT_EQ(settings.Initialize(&printer), 0);
    ASSERT_TRUE(fs::exists(path));
    struct Key {
      const char16_t* key;
      int value;
    } keys[] = {{u"AIDMode", 1},  {u"BuzzerMode", 1},        {u"PrintQuality", 1},      {u"DoorOpenMode", 0},
                {u"HasMoistureControlUnit", 1}, {u"UseSorter", 1}, {u"UseBackPrintUnit", 1},
                {u"PrinterSettingMode", 33},    {u"HasFrontRoll", -1}, {u"HideLongPrintMessage", 0}};
    for (const Key& k : keys) EXPECT_EQ(IniInt(path, u"PrinterSettings", k.key), k.value) << zel::ToUtf8(k.key);
    EXPECT_EQ(settings.SetUseSorter(0), 0);
    // This mode goes away with the file. Reading 33 further down shows that the default came back
    // and not 0x12.
    EXPECT_EQ(settings.SetPrinterSettingMode(0x12), 0);
    // The setter has written through: the file holds the 0 while the object is still alive.
    EXPECT_EQ(IniInt(path, u"PrinterSettings", u"UseSorter"), 0);
  }
  // A key missing from the file takes its default.
  fs::remove(path);
  // Both values differ from the defaults (1 and 1), so reading them back proves that they came
  // from the file.
  IniWrite(path, u"PrinterSettings", u"UseSorter", 0);
  IniWrite(path, u"PrinterSettings", u"BuzzerMode", 2);
  CPrinterSettingsFile settings;
  ASSERT_EQ(settings.Initialize(&printer), 0);
  EXPECT_FALSE(settings.GetUseSorter());
  EXPECT_EQ(settings.GetBuzzerMode(), 2);
  EXPECT_EQ(settings.GetHasFrontRoll(), -1);
  EXPECT_EQ(settings.GetPrinterSettingMode(), 33);
  EXPECT_TRUE(settings.GetHasMoistureControlUnit());
  // The ID has to be in the file name before anything is created; a file for printer 0 would mean
  // it was taken too late.
  EXPECT_FALSE(fs::exists(ControllerFile("PrinterSettings_0.dat")));
}

TEST(OperationInfoManager, CountersLiveInTheFile) {
  zel::test::TempRoot root;
  PSPrinterBlock printer = Printer();
  fs::path path = ControllerFile("OperationInfo_4321.dat");
  {
    COperationInfoManager info;
    ASSERT_EQ(info.Initialize(&printer), 0);
    ASSERT_TRUE(fs::exists(path));
    // 262144 is 0x40000, the version the record reports after the reload.
    EXPECT_EQ(IniInt(path, u"PrinterOperationInfo", u"Version"), 262144);
    EXPECT_EQ(IniInt(path, u"PrinterOperationInfo", u"CutCount"), 0);
    EXPECT_EQ(info.ReadLastNotificationTime(), 0);
    info.IncrementPrintAccumCount();
    info.IncrementPrintAccumCount();
    info.IncrementCleaningAccumCount();
    // Roll 0 adds to the upper total. Roll 7 adds to the lower one, so the lower roll is not tied
    // to the number 1: 150 ends up above and 2 * 150 = 300 below.
    std::int32_t upper = 0, lower = 7, length = 150;
    info.AddRollUsedPaperLength(&upper, &length);
    info.AddRollUsedPaperLength(&lower, &length);
    info.AddRollUsedPaperLength(&lower, &length);
    info.AddCutCount(2599);
    SZELOperationInfo rec{};
    ASSERT_EQ(info.GetOperationInfo(&rec), 0);
    EXPECT_EQ(rec.CutCountRate, 99);
    // After the resets of kinds 5 and 2 the cleaning count is back at 0, while prints, roll
    // lengths and cuts keep their totals.
    std::int32_t kind = 5;
    info.ResetOperationCounter(&kind);
    kind = 2;
    info.ResetOperationCounter(&kind);
    // Does not fit in 32 bits: a time cut to an int anywhere on the way would come back as 17.
    const std::int64_t big = (std::int64_t{1} << 32) + 17;
    EXPECT_EQ(info.WriteLastNotificationTime(big), 0);
    EXPECT_EQ(info.ReadLastNotificationTime(), big);
  }
  COperationInfoManager info;
  ASSERT_EQ(info.Initialize(&printer), 0);
  SZELOperationInfo rec{};
  ASSERT_EQ(info.GetOperationInfo(&rec), 0);
  EXPECT_EQ(rec.Version, 0x40000u);
  EXPECT_EQ(rec.PrintAccumCount, 2);
  EXPECT_EQ(rec.CleaningAccumCount, 0);
  EXPECT_EQ(rec.UpperRollUsedPaperLength, 150);
  EXPECT_EQ(rec.LowerRollUsedPaperLength, 300);
  EXPECT_EQ(rec.CutCountRate, 99);
  // The file kept the count itself and not just the rate: 2599 + 1 reaches 2600, which is exactly
  // 100.
  info.AddCutCount(1);
  ASSERT_EQ(info.GetOperationInfo(&rec), 0);
  EXPECT_EQ(rec.CutCountRate, 100);
  info.AddCutCount(2600);
  ASSERT_EQ(info.GetOperationInfo(&rec), 0);
  EXPECT_EQ(rec.CutCountRate, 100);
}

TEST(OperationInfoManager, CutCountRate) {
  // One percent per 26 cuts, rounded down: 2599 / 26 is 99.96 and gives 99. 5200 / 26 would be 200
  // and is held at 100.
  for (auto [cuts, rate] : {std::pair{0, 0}, {26, 1}, {2599, 99}, {2600, 100}, {5200, 100}})
    EXPECT_EQ(COperationInfoManager::CutCountRate(cuts), rate) << cuts;
}

// The managers receive a plain pointer to media_, so the fixture owns it and outlives the
// managers, which are locals of the test bodies.
class MagazineList : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string path = zel::ToUtf16(printhub_test::WriteMediaProperty(root_.path() / "media" / "MediaProperty.xml").string());
    media_ = std::make_unique<CMediaProperty>(0, path.c_str());
  }
  // Has to stay the first member: file_ is resolved by its initializer and needs the root in
  // place, and the root must also be the last to go.
  zel::test::TempRoot root_;
  std::unique_ptr<CMediaProperty> media_;
  PSPrinterBlock printer_ = Printer();
  fs::path file_ = ControllerFile("MagazineList_4321.dat");
};

TEST_F(MagazineList, NewFileHoldsEveryMagazineWithAFullRoll) {
  CMagazineInfoManager magazines;
  ASSERT_EQ(magazines.Initialize(media_.get(), &printer_), 0);
  ASSERT_TRUE(fs::exists(file_));
  PSMagazineList list{};
  // Filled with a pattern so that entries the call leaves unwritten cannot pass the zero check at
  // the end.
  std::memset(&list, 0xAB, sizeof list);
  ASSERT_EQ(magazines.GetMagazineList(&list), 0);
  SZELMagazineInfo entries[128];
  std::memcpy(entries, &list, sizeof list);
  // 24 magazines of the upper roll come first, then 42 of the lower one, in steps of six papers
  // per width.
  for (int i = 0; i < 66; ++i) {
    const SZELMagazineInfo& m = entries[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(m.Version, 0x40000u);
    EXPECT_EQ(m.PaperSource, i < 24 ? 0 : 1);
    EXPECT_EQ(m.eID & 0xFF, m.ePaperKind);
    // A full roll is a base length plus the paper kind: 65016 for kind 0x10, and for 0x950, which
    // is 2100 wide, 50000 + 80 = 50080.
    int expect = 65000 + m.ePaperKind;
    if (m.nPaperWidth == 2100) expect = 50000 + m.ePaperKind;
    EXPECT_EQ(m.MaxPaperRemain, expect);
    EXPECT_EQ(m.PaperRemain, expect);
    EXPECT_EQ(m.nPaperMaxLength, 12190);
    // The section name includes the roll, so 0x200 above and 0x200 below keep separate values.
    std::u16string section = CMagazineInfoManager::MediaName(m.PaperSource, m.eID);
    ASSERT_FALSE(section.empty());
    EXPECT_EQ(IniInt(file_, section.c_str(), u"Version"), 262144);
    EXPECT_EQ(IniInt(file_, section.c_str(), u"ID"), m.eID);
    EXPECT_EQ(IniInt(file_, section.c_str(), u"PaperRemain"), expect);
    EXPECT_EQ(IniInt(file_, section.c_str(), u"PaperEndFlag"), 0);
  }
  EXPECT_EQ(entries[0].eID, 0x200);
  EXPECT_EQ(entries[23].eID, 0x550);
  EXPECT_EQ(entries[24].eID, 0x200);
  EXPECT_EQ(entries[24].PaperSource, 1);
  EXPECT_EQ(entries[65].eID, 0x950);
  const SZELMagazineInfo zero{};
  for (int i = 66; i < 128; ++i) EXPECT_EQ(std::memcmp(&entries[i], &zero, sizeof zero), 0) << i;
}

TEST_F(MagazineList, MediaNames) {
  EXPECT_EQ(CMagazineInfoManager::MediaName(0, 0x200), u"UPPER_MAGAZINE_1020_Glossy");
  EXPECT_EQ(CMagazineInfoManager::MediaName(1, 0x950), u"LOWER_MAGAZINE_2100_US_Matte");
  EXPECT_EQ(CMagazineInfoManager::MediaName(1, 0x810), u"LOWER_MAGAZINE_3050_Luster");
  // The high byte selects the width and the low byte the paper. An empty name means no such
  // magazine: 0x600 exists only below, 0x700 has no width, 0x260 no paper, and there is no source
  // 2.
  EXPECT_EQ(CMagazineInfoManager::MediaName(0, 0x600), u"");
  EXPECT_EQ(CMagazineInfoManager::MediaName(1, 0x700), u"");
  EXPECT_EQ(CMagazineInfoManager::MediaName(1, 0x260), u"");
  EXPECT_EQ(CMagazineInfoManager::MediaName(2, 0x200), u"");
}

TEST_F(MagazineList, ChangesSurviveARestart) {
  {
    CMagazineInfoManager magazines;
    ASSERT_EQ(magazines.Initialize(media_.get(), &printer_), 0);
    EXPECT_EQ(magazines.SetPaperRemain(0, 0x200, 1000), 0);
    EXPECT_EQ(magazines.ConsumePaper(0, 0x200, 800, nullptr, 1), 0);  // 1000 - 280 - 800: 0, not -80
    EXPECT_EQ(magazines.AddUsedPaperLength(1, 0x200, 80), 0);
    EXPECT_EQ(magazines.AddUsedPaperLength(0, 0x200, 5), 0);
    EXPECT_EQ(magazines.RecordPaperEnd(1, 0x810), 0);
    EXPECT_TRUE(magazines.GetPaperEndFlag(1, 0x810));
    EXPECT_EQ(magazines.RecordPaperEnd(0, 0x810), -1004);  // the upper roll holds no 3050
    // More than a full roll holds; the remainder stops at 0, as entry 30 shows after the restart.
    EXPECT_EQ(magazines.SubtractPaperRemain(1, 0x300, 100000), 0);
    // The sum runs over both rolls: 80 below and 5 above.
    EXPECT_EQ(magazines.GetUsedPaperLengthOfWidth(1020), 85);
    EXPECT_EQ(magazines.GetPaperEndCountOfWidth(3050), 1);
    SZELMagazineInfo found{};
    found.eID = 0x1234;
    // The result is 0 even without a match, so a caller has to look at the record to learn whether
    // one was found.
    EXPECT_EQ(magazines.FindMagazine(0, 0x10, 2540, &found), 0);
    EXPECT_EQ(found.eID, 0x1234);  // unchanged: no such magazine up there
    EXPECT_EQ(magazines.FindMagazine(1, 0x10, 2540, &found), 0);
    EXPECT_EQ(found.eID, 0x610);
  }
  // Changed between the two managers: the next start must take 4321 from the file and not refill
  // the roll.
  IniWrite(file_, u"UPPER_MAGAZINE_1270_Glossy", u"PaperRemain", 4321);
  CMagazineInfoManager magazines;
  ASSERT_EQ(magazines.Initialize(media_.get(), &printer_), 0);
  PSMagazineList list{};
  ASSERT_EQ(magazines.GetMagazineList(&list), 0);
  SZELMagazineInfo entries[128];
  std::memcpy(entries, &list, sizeof list);
  EXPECT_EQ(entries[0].PaperRemain, 0);
  EXPECT_EQ(entries[0].UsedPaperLength, 5);
  EXPECT_EQ(entries[6].eID, 0x300);
  EXPECT_EQ(entries[6].PaperRemain, 4321);
  EXPECT_EQ(entries[24].UsedPaperLength, 80);
  EXPECT_EQ(entries[24 + 6].PaperRemain, 0);  // lower 0x300
  // Lower entries start at 24; 3050 is the sixth width and 0x10 the second paper, so the index is
  // 24 + 30 + 1 = 55.
  const SZELMagazineInfo& lower3050 = entries[24 + 5 * 6 + 1];
  EXPECT_EQ(lower3050.eID, 0x810);
  EXPECT_EQ(lower3050.PaperRemain, 0);
  EXPECT_EQ(lower3050.PaperEndCount, 1);
  EXPECT_EQ(magazines.ClearPaperEndFlag(1, 0x810), 0);
  EXPECT_FALSE(magazines.GetPaperEndFlag(1, 0x810));
}

TEST_F(MagazineList, MissingMediaFailsTheStart) {
  CMagazineInfoManager magazines;
  EXPECT_EQ(magazines.Initialize(nullptr, &printer_), -1999);
  // Papers whose media IDs are not the paper kind codes.
  CMediaProperty other(0, zel::ToUtf16((zel::test::SourceDir() / "common/tests/data/media_property_fixture.xml").string()).c_str());
  EXPECT_NE(magazines.Initialize(&other, &printer_), 0);
  CMediaProperty shipped(0, zel::ToUtf16((zel::test::SourceDir() / "data/Controller/MediaProperty.xml").string()).c_str());
  // The same manager starts after two refusals, so a failed start must not leave it unusable.
  EXPECT_EQ(magazines.Initialize(&shipped, &printer_), 0);
}

// The soft-count record joins the counters with the magazine totals.
TEST_F(MagazineList, SoftCountRecord) {
  CMagazineInfoManager magazines;
  ASSERT_EQ(magazines.Initialize(media_.get(), &printer_), 0);
  COperationInfoManager info;
  ASSERT_EQ(info.Initialize(&printer_), 0);
  std::u16string empty = info.CreateSoftCountRecord(&printer_, &magazines);
  fs::path path = ControllerFile("WorkingRecord/SoftCountRecord_4321.ini");
  // The returned path may hold redundant parts, so it is normalized before the comparison.
  EXPECT_EQ(zel::ToUtf16(path.string()), fs::path(zel::ToUtf8(empty)).lexically_normal().u16string());
  EXPECT_EQ(IniInt(path, u"MAGAZINE_2100", u"UsedPaperLength"), 0);
  // Two papers of one width: the record adds them up per width, 30 + 12 = 42.
  magazines.AddUsedPaperLength(1, 0x900, 30);
  magazines.AddUsedPaperLength(1, 0x910, 12);
  info.IncrementPrintAccumCount();
  info.AddCutCount(9);
  // The second call writes the new totals to the same path.
  ASSERT_FALSE(info.CreateSoftCountRecord(&printer_, &magazines).empty());
  EXPECT_EQ(IniInt(path, u"MAGAZINE_2100", u"UsedPaperLength"), 42);
  EXPECT_EQ(IniInt(path, u"MAGAZINE_1020", u"PaperEndCount"), 0);
  EXPECT_EQ(IniInt(path, u"Counter", u"TotalPrintAccumCount"), 1);
  EXPECT_EQ(IniInt(path, u"Counter", u"CutCount"), 9);
}

}  // namespace
