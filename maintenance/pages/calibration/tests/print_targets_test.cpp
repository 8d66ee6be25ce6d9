// The charts of a run as the media property file groups the media: one
// medium alone in its modes, a group whose media take the chart of their
// adjust-data medium, and a group too large for the correction record.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/carepanel/media_info.h"
#include "maintenance/pages/calibration/calibration_base.h"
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

}  // namespace
