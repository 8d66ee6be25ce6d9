#include "printhub/unit/print_quality_mode.h"

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/tests/media_root.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

// The printer unit's side: names a paper mode's file through the media
// property object, kinds 0..3 being print correction, calibration print,
// chart and head shading.
class FakeUnit : public IPrinterUnitFlashRomFiles {
 public:
  // Keeps a reference only, so the media object has to outlive the unit.
  explicit FakeUnit(CMediaProperty& media) : media_(media) {}
  bool GetFlashRomFileInfo(const ZELFlashRomFileProperty& in, ZELFlashRomFileInfo& out) override {
    // Indexed by kind, giving the file type that GetFileProperty takes. The two numberings part at
    // the end: kind 3 asks for type 4.
    static constexpr std::int32_t kTypes[] = {0, 1, 2, 4};
    // The range test must come before kTypes is indexed with the kind.
    if (fail || in.kind < 0 || in.kind > 3) return false;
    MediaFileProperty p;
    std::memset(&p, 0, sizeof p);
    if (media_.GetFileProperty(in.media_id, in.quality, kTypes[in.kind], u"QM82A0001", p) != 0) return false;
    out = {in.kind, in.media_id, in.quality, zel::U16Field(p.path, kMediaFilePathChars)};
    // Reached only after a successful lookup, so refused calls leave no entry and the list holds
    // just the kinds that were answered.
    asked.push_back(in.kind);
    return true;
  }
  bool fail = false;
  std::vector<std::int32_t> asked;

 private:
  CMediaProperty& media_;
};

// A zeroed print structure already linked to its own ML_INFOSTRUCT, so any nonzero field after a
// call was written by that call. The destructor releases the correction data that GetPrintSetting
// attached, and also runs when none was attached. Don't copy a Job: the copy would point at the
// first one's ml, and both would release the same lpBRSData.
struct Job {
  Job() {
    std::memset(&prt, 0, sizeof prt);
    std::memset(&ml, 0, sizeof ml);
    prt.lpML_InfoStruct = &ml;
  }
  ~Job() { ReleaseBrsData(prt.lpBRSData); }
  PRTSTRUCT3 prt;
  ML_INFOSTRUCT ml;
};

class QualityMode : public ::testing::Test {
 protected:
  zel::test::StagedRoot root_;
};

// Resolutions and mw bits follow the quality here, while media_type follows the paper: 0x20 gives
// 3, 0x00 and 0x30 give 1.
TEST_F(QualityMode, PrintSettingsFromTheShippedFile) {
  PrintQualityMode mode;
  ASSERT_EQ(mode.SetFilePath("/opt/qm/Controller/HeadQuality.bin"), 0);
  ASSERT_EQ(mode.SetCalibFilePath("/data/PrinterCorrect_0101_QM82A0001.dat"), 0);
  struct Case {
    std::int32_t quality, media, media_type;
    BandPoint src, prt;
    std::uint32_t mw;
  } cases[] = {
      {1, 0x00, 1, {360, 360}, {720, 720}, 0x105},
      {2, 0x00, 1, {720, 720}, {1440, 720}, 0x103},
      {1, 0x20, 3, {360, 360}, {720, 720}, 0x105},
      {2, 0x30, 1, {720, 720}, {1440, 720}, 0x103},
  };
  for (const auto& c : cases) {
    Job job;
    job.prt.mw_type = 0x8000;  // bits of the caller stay
    ASSERT_EQ(mode.GetPrintSetting(c.quality, c.media, 0, 0, 0, 0, job.prt), 0);
    EXPECT_EQ(job.ml.dtc_param_version, 1);
    EXPECT_EQ(job.ml.mc1_param_version, 1);
    EXPECT_EQ(job.ml.mc2_param_version, 1);
    EXPECT_EQ(job.prt.media_type, c.media_type);
    EXPECT_EQ(job.prt.src_resolution.x, c.src.x);
    EXPECT_EQ(job.prt.src_resolution.y, c.src.y);
    EXPECT_EQ(job.prt.prt_resolution.x, c.prt.x);
    EXPECT_EQ(job.prt.prt_resolution.y, c.prt.y);
    // The mode's bits are ORed into what the caller had: 0x105 with 0x8000 becomes 0x8105.
    EXPECT_EQ(job.prt.mw_type, c.mw | 0x8000);
    ASSERT_NE(job.prt.lpBRSData, nullptr);
    EXPECT_EQ(job.prt.lpBRSData->version, 1);
    EXPECT_STREQ(job.prt.lpBRSData->lpszBRS_File, "/opt/qm/Controller/HeadQuality.bin");
    EXPECT_STREQ(job.prt.lpBRSData->lpszCalibFile, "/data/PrinterCorrect_0101_QM82A0001.dat");
  }
}

TEST_F(QualityMode, UnknownPaperOrModeFillsOnlyTheVersions) {
  PrintQualityMode mode;
  Job job;
  // The versions are filled in although the paper lookup fails, so a caller must go by the return
  // value and not by a nonzero version.
  EXPECT_EQ(mode.GetPrintSetting(1, 77, 0, 0, 0, 0, job.prt), -1004);
  EXPECT_EQ(job.ml.dtc_param_version, 1);
  EXPECT_EQ(job.prt.media_type, 0);
  EXPECT_EQ(job.prt.lpBRSData, nullptr);
  EXPECT_EQ(mode.GetPrintSetting(3, 0x00, 0, 0, 0, 0, job.prt), -1004);  // draft is not offered
  EXPECT_EQ(job.prt.src_resolution.x, 0);
  Job none;
  // Quality 1 on paper 0x00 succeeds in the test above, so the missing ML_INFOSTRUCT alone causes
  // this error.
  none.prt.lpML_InfoStruct = nullptr;
  EXPECT_EQ(mode.GetPrintSetting(1, 0x00, 0, 0, 0, 0, none.prt), -1004);
}

// Mode 1 switches every head option and the correction off explicitly, while mode 2 leaves the
// elements out. Both have to give the same result: success, mw_type untouched at 0x40 and no
// correction data. The media type 4 is the paper's prt_correct_id.
TEST_F(QualityMode, ModeWithoutCorrectionOrHeadOptions) {
  const fs::path file = root_.path() / "plain.xml";
  zel::test::WriteFile(file,
                       "<mp><head><version>1</version></head><file_table><print_correct><file id='1'/>"
                       "</print_correct></file_table><media sys_id='9' prt_correct_id='4'><quality>"
                       "<mode id='1' support='1'><bidirectionally>0</bidirectionally><microweave>0</microweave>"
                       "<microweave_h>0</microweave_h><file_support_info><print_correct support='0'/>"
                       "</file_support_info></mode>"
                       "<mode id='2' support='1'><file_support_info/></mode></quality></media></mp>");
  // Done before the PrintQualityMode is constructed, so that it cannot have read the shipped file.
  zel::test::ReplaceMediaProperty(root_, file);
  PrintQualityMode mode;
  for (std::int32_t q : {1, 2}) {
    Job job;
    job.prt.mw_type = 0x40;
    ASSERT_EQ(mode.GetPrintSetting(q, 9, 0, 0, 0, 0, job.prt), 0);
    EXPECT_EQ(job.prt.mw_type, 0x40u) << q;
    EXPECT_EQ(job.prt.lpBRSData, nullptr) << q;
    EXPECT_EQ(job.prt.media_type, 4);
  }
}

TEST_F(QualityMode, CalibrationTableOfThePage) {
  PrintQualityMode mode;
  // The mode plays both parts: GetCalibrateTable calls the unit, which calls back into
  // GetFileProperty of the same object.
  FakeUnit unit(mode);
  const fs::path data = root_.DataFolder() / "Controller";
  HTSTRUCT3 page;
  std::memset(&page, 0, sizeof page);

  // Printing: the calibration print file, whether it exists or not.
  ASSERT_EQ(mode.GetCalibrateTable(2, 0x10, page, &unit, 0, u"QM82A0001"), 0);
  ASSERT_NE(page.lpszCalibrationFile, nullptr);
  EXPECT_EQ(std::string(page.lpszCalibrationFile), (data / "ColorInfo_0202_QM82A0001.dat").string());
  ReleaseBandText(page.lpszCalibrationFile);

  // Maintenance: the chart file, only when it is there.
  ASSERT_EQ(mode.GetCalibrateTable(2, 0x10, page, &unit, 0x40000001u, u"QM82A0001"), 0);
  // A missing chart is no error: the call returns 0 and the page simply carries no file. The flags
  // here and in the next call differ in bit 0, yet both select the chart, so 0x40000000 is the bit
  // that matters.
  EXPECT_EQ(page.lpszCalibrationFile, nullptr);
  zel::test::WriteFile(data / "ColorInfoFL_0002_QM82A0001.dat", "chart");
  ASSERT_EQ(mode.GetCalibrateTable(2, 0x10, page, &unit, 0x40000000u, u"QM82A0001"), 0);
  ASSERT_NE(page.lpszCalibrationFile, nullptr);
  EXPECT_EQ(std::string(page.lpszCalibrationFile), (data / "ColorInfoFL_0002_QM82A0001.dat").string());
  ReleaseBandText(page.lpszCalibrationFile);
  // Kind 1 for printing, then kind 2 twice: the unit is asked for the chart's name even when the
  // file turns out to be absent.
  EXPECT_EQ(unit.asked, (std::vector<std::int32_t>{1, 2, 2}));

  unit.fail = true;
  EXPECT_EQ(mode.GetCalibrateTable(2, 0x10, page, &unit, 0, u"QM82A0001"), -1999);
  EXPECT_EQ(mode.GetCalibrateTable(2, 0x10, page, nullptr, 0, u"QM82A0001"), -1999);
}

// The range runs from a - b to c + d: 100 - 10 = 90 up to 200 + 5 = 205, with 89 and 206 just
// outside.
TEST_F(QualityMode, RangeIncludesItsEnds) {
  PrintQualityMode mode;
  const std::int32_t a = 100, b = 10, c = 200, d = 5;
  struct Case {
    std::int32_t v;
    bool in;
  } cases[] = {{90, true}, {205, true}, {89, false}, {206, false}, {150, true}};
  for (const auto& k : cases) EXPECT_EQ(mode.IsInRange(&k.v, &a, &b, &c, &d), k.in) << k.v;
  // The upper end is now 2147483647 + 2147483647, which does not fit in 32 bits. A sum that
  // wrapped to a negative number would wrongly shut v out.
  const std::int32_t big = 2147483647, v = 2147483647;
  EXPECT_TRUE(mode.IsInRange(&v, &a, &b, &big, &big));
  EXPECT_FALSE(mode.IsInRange(nullptr, &a, &b, &c, &d));
}

}  // namespace
