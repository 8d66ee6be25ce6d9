// Media information from the staged media property file, and from one
// whose paper lists the media its quality correction influences.
#include "maintenance/carepanel/media_info.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using carepanel::CMediaInfo;

namespace {

TEST(MediaInfo, HighQualityAndTheKindTables) {
  zel::test::StagedRoot root;
  CMediaInfo info(nullptr);
  ASSERT_NE(info.m_pProperty, nullptr);
  struct Case {
    std::int32_t media;
    bool high;
  };
  for (const Case c : {Case{0, true}, Case{16, true}, Case{999, false}, Case{-2, false}})
    EXPECT_EQ(info.IsHighQualityPrint(c.media), c.high) << c.media;
  const std::int32_t pattern[] = {0, 1004, 1006, 1011, 1025, 1030, 1057, 1040, 1043, 1048, 0};
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(carepanel::GetAdjustPatternMaintenanceID(k), pattern[k]) << k;
  for (const auto& [kind, id] : std::vector<std::pair<int, int>>{{3, 1012}, {4, 1028}, {5, 1030}, {10, 1101}, {1, 0}, {0, 0}})
    EXPECT_EQ(carepanel::GetAdjustDataMaintenanceID(kind), id) << kind;
}

TEST(MediaInfo, GroupedMediaInTheFilesOrder) {
  zel::test::StagedRoot root;
  // Paper 16 lists the media its quality correction values hold for.
  const fs::path file = root.InstallFolder() / "Operator" / "MediaProperty.xml";
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  std::string xml = text.str();
  const auto at = xml.find("<adjustment id=\"1028\">");
  ASSERT_NE(at, std::string::npos);
  xml.insert(at, "<adjustment id=\"1012\"><media_id><value sys_id=\"48\"/><value sys_id=\"16\"/></media_id>"
                 "</adjustment>\n      ");
  fs::remove(file);
  std::ofstream(file) << xml;
  CMediaInfo info(nullptr);
  std::vector<std::int32_t> list = {7};
  EXPECT_EQ(info.GetGroupeMedia(3, list, 16), 0);
  EXPECT_EQ(list, (std::vector<std::int32_t>{48, 16}));
  EXPECT_EQ(info.GetGroupeMedia(10, list, 16), 0);  // a kind the file does not list
  EXPECT_TRUE(list.empty());
  list = {7};
  EXPECT_EQ(info.GetGroupeMedia(0, list, 16), -1004);
  EXPECT_TRUE(list.empty());
  list = {7};
  EXPECT_EQ(info.GetGroupeMedia(3, list, 999), -1004);
  EXPECT_TRUE(list.empty());
}

}  // namespace
