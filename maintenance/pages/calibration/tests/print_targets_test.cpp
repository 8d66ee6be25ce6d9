// The charts of a run as the media property file groups the media: one
// medium alone in its modes, a group whose media take the chart of their
// adjust-data medium, and a group too large for the correction record.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/pages/calibration/calibration_base.h"
#include "maintenance/pages/calibration/color_calibration_dlg.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using namespace carepanel;

namespace {

// Rewrites the staged media property file: the text replaced once.
void EditMediaFile(const zel::test::StagedRoot& root, const std::string& from, const std::string& to) {
  const fs::path file = root.InstallFolder() / "Operator" / "MediaProperty.xml";
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  std::string xml = text.str();
  const auto at = xml.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  xml.replace(at, from.size(), to);
  fs::remove(file);
  std::ofstream(file) << xml;
}

std::vector<std::string> Targets(const CCalibrationBase& base) {
  std::vector<std::string> out;
  for (const PrintTargetInfo& t : base.m_lstPrintTarget)
    out.push_back(std::to_string(t.media) + "/" + std::to_string(t.mode) + (t.shared ? " shared" : ""));
  return out;
}

struct CalibRun {
  int level = 3;
  CMediaInfo media{nullptr};
  CCalibrationBase base{PageArguments{&level, nullptr, &media, 1, nullptr, 0}, 118};
};

TEST(PrintTargets, OneMediumInEachOfItsModesPrintedInTurn) {
  zel::test::StagedRoot root;
  CalibRun run;
  ASSERT_TRUE(run.media.IsHighQualityPrint(16));
  run.base.m_nChosenMedia = 16;
  run.base.m_nChartKind = kChartCreation;
  ASSERT_EQ(run.base.SetPrintTargetList(), 0);
  EXPECT_EQ(Targets(run.base), (std::vector<std::string>{"16/1", "16/2"}));
  ASSERT_EQ(run.base.SetPrintTarget(), 0);
  EXPECT_EQ(run.base.m_nCurrentTarget, 0u);
  EXPECT_EQ(run.base.m_bLastTarget, 0);
  run.base.m_lstPrintTarget[0].printed = 1;
  ASSERT_EQ(run.base.SetPrintTarget(), 0);
  EXPECT_EQ(run.base.m_nCurrentTarget, 1u);
  EXPECT_EQ(run.base.m_bLastTarget, 1);
  run.base.m_lstPrintTarget[1].printed = 1;
  EXPECT_NE(run.base.SetPrintTarget(), 0);
  // The verification run keeps the list and prints it again.
  run.base.m_nChartKind = kChartVerification;
  ASSERT_EQ(run.base.SetPrintTargetList(), 0);
  EXPECT_EQ(Targets(run.base), (std::vector<std::string>{"16/1", "16/2"}));
  EXPECT_EQ(run.base.m_lstPrintTarget[0].printed, 0);
}

TEST(PrintTargets, AGroupMediumWithAnotherAdjustDataMediumSharesItsChart) {
  zel::test::StagedRoot root;
  // Medium 16's correction values serve 16 and 0; medium 0 takes the
  // correction data of 16.
  ASSERT_NO_FATAL_FAILURE(EditMediaFile(root, "<adjustment id=\"1028\">",
                                        "<adjustment id=\"1028\"><media_id><value sys_id=\"16\"/>"
                                        "<value sys_id=\"0\"/></media_id>"));
  ASSERT_NO_FATAL_FAILURE(EditMediaFile(root, "<adjustment id=\"1004\">",
                                        "<adjustment id=\"1028\"><use_media><base_data sys_id=\"0\"/>"
                                        "<adjust_data sys_id=\"16\"/></use_media></adjustment>\n"
                                        "      <adjustment id=\"1004\">"));
  CalibRun run;
  std::vector<std::int32_t> group;
  ASSERT_EQ(run.media.GetGroupeMedia(4, group, 16), 0);
  ASSERT_EQ(group, (std::vector<std::int32_t>{16, 0}));
  ASSERT_EQ(run.media.GetMediaID(0, 0), 16);
  ASSERT_TRUE(run.media.IsHighQualityPrint(0));
  run.base.m_nChosenMedia = 16;
  run.base.m_bGroupMode = 1;
  run.base.m_nChartKind = kChartCreation;
  ASSERT_EQ(run.base.SetPrintTargetList(), 0);
  EXPECT_EQ(Targets(run.base), (std::vector<std::string>{"16/1", "16/2", "0/1 shared", "0/2 shared"}));
  EXPECT_EQ(run.base.m_lstPrintTarget[2].adjust_media, 16);
  // Only the unshared ones are printed: 16 in its two modes, the second last.
  ASSERT_EQ(run.base.SetPrintTarget(), 0);
  EXPECT_EQ(run.base.m_nCurrentTarget, 0u);
  EXPECT_EQ(run.base.m_bLastTarget, 0);
  run.base.m_lstPrintTarget[0].printed = 1;
  ASSERT_EQ(run.base.SetPrintTarget(), 0);
  EXPECT_EQ(run.base.m_nCurrentTarget, 1u);
  EXPECT_EQ(run.base.m_bLastTarget, 1);
}

TEST(PrintTargets, AGroupOfMoreThanTenUnsharedChartsIsRefused) {
  zel::test::StagedRoot root;
  std::string values;
  for (int m = 100; m <= 110; ++m) values += "<value sys_id=\"" + std::to_string(m) + "\"/>";
  ASSERT_NO_FATAL_FAILURE(EditMediaFile(root, "<adjustment id=\"1028\">",
                                        "<adjustment id=\"1028\"><media_id>" + values + "</media_id>"));
  CalibRun run;
  std::vector<std::int32_t> group;
  ASSERT_EQ(run.media.GetGroupeMedia(4, group, 16), 0);
  ASSERT_EQ(group.size(), 11u);
  run.base.m_nChosenMedia = 16;
  run.base.m_bGroupMode = 1;
  run.base.m_nChartKind = kChartCreation;
  EXPECT_NE(run.base.SetPrintTargetList(), 0);
  EXPECT_TRUE(run.base.m_lstPrintTarget.empty());
  // Ten are run.
  ASSERT_NO_FATAL_FAILURE(EditMediaFile(root, "<value sys_id=\"110\"/>", ""));
  CalibRun ten;
  ten.base.m_nChosenMedia = 16;
  ten.base.m_bGroupMode = 1;
  ten.base.m_nChartKind = kChartCreation;
  EXPECT_EQ(ten.base.SetPrintTargetList(), 0);
  EXPECT_EQ(ten.base.m_lstPrintTarget.size(), 10u);
}

// The correction values written under a name: each target's own
// correction, a shared target's the one of its adjust-data medium in its
// mode; a shared target without one ends the write before any copy.
TEST(PrintTargets, ASharedTargetTakesItsAdjustDataMediumsCorrectionOrEndsTheWriteWithMissingFile) {
  zel::test::StagedRoot root;
  int level = 3;
  CMediaInfo media(nullptr);
  CColorCalibrationDlg page(PageArguments{&level, nullptr, &media, 1, nullptr, 0});
  const fs::path work = root.path() / "work";
  fs::create_directories(work);
  const auto target = [&](std::int32_t m, std::int32_t mode, std::int32_t adjust, const char* bytes) {
    PrintTargetInfo t;
    t.media = m;
    t.mode = mode;
    t.adjust_media = adjust;
    t.base_media = m;
    t.shared = m != adjust ? 1 : 0;
    if (bytes) {
      const fs::path file = work / (std::to_string(m) + "-" + std::to_string(mode) + ".clb");
      std::ofstream(file) << bytes;
      t.correction_file = zel::ToUtf16(file.string());
    }
    return t;
  };
  char16_t folder[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(27, folder), 0);
  const fs::path calib(zel::ToUtf8(zel::U16Field(folder, kZELPathChars)));

  // 0 in mode 2 has no target of 16 in mode 2: nothing is copied.
  page.m_lstPrintTarget = {target(16, 1, 16, "standard"), target(0, 1, 16, nullptr), target(0, 2, 16, nullptr)};
  EXPECT_EQ(page.SetCorrectionValue(u"run1"), kCalibFileMissing);
  EXPECT_TRUE(page.m_lstCibFileInfo.empty());
  std::size_t files = 0;
  if (fs::exists(calib))
    for (const auto& e : fs::recursive_directory_iterator(calib)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 0u);

  // With both modes of 16, every target gets its copy under the name.
  page.m_lstPrintTarget = {target(16, 1, 16, "standard"), target(16, 2, 16, "quality"), target(0, 1, 16, nullptr),
                           target(0, 2, 16, nullptr)};
  ASSERT_EQ(page.SetCorrectionValue(u"run1"), 0);
  ASSERT_EQ(page.m_lstCibFileInfo.size(), 4u);
  const char* expected[] = {"standard", "quality", "standard", "quality"};
  for (std::size_t n = 0; n < 4; ++n) {
    const CorrectionValueInfo& v = page.m_lstCibFileInfo[n];
    EXPECT_EQ(v.media, page.m_lstPrintTarget[n].media);
    EXPECT_EQ(v.mode, page.m_lstPrintTarget[n].mode);
    EXPECT_EQ(v.marked, 1);
    EXPECT_EQ(fs::path(zel::ToUtf8(v.path)).filename(), "run1.clb");
    EXPECT_EQ(zel::test::ReadFile(zel::ToUtf8(v.path)), expected[n]) << zel::ToUtf8(v.path);
  }
  EXPECT_NE(page.m_lstCibFileInfo[2].path, page.m_lstCibFileInfo[0].path) << "medium 0 has its own folder";
}

}  // namespace
