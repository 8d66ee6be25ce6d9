// Media information from the staged media property file, and from one
// whose paper lists the media its quality correction influences.
#include "maintenance/carepanel/media_info.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using carepanel::CMediaInfo;

namespace {

// The two ID tables are free functions that need no CMediaInfo object; only the media cases use
// the staged property file.
TEST(MediaInfo, HighQualityAndTheKindTables) {
  zel::test::StagedRoot root;
  CMediaInfo info(nullptr);
  ASSERT_NE(info.m_pProperty, nullptr);
  struct Case {
    std::int32_t media;
    bool high;
  };
  // Zero is an ordinary media ID here and prints in high quality like 16. For 999 and -2 the
  // answer is a plain false, so a caller cannot tell an unusable ID from a paper without high
  // quality.
  for (const Case c : {Case{0, true}, Case{16, true}, Case{999, false}, Case{-2, false}})
    EXPECT_EQ(info.IsHighQualityPrint(c.media), c.high) << c.media;
  // The array index is the kind. Kinds 1 to 9 have a maintenance ID, and both neighbours of that
  // range, 0 and 10, must give 0.
  const std::int32_t pattern[] = {0, 1004, 1006, 1011, 1025, 1030, 1057, 1040, 1043, 1048, 0};
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(carepanel::GetAdjustPatternMaintenanceID(k), pattern[k]) << k;
  // This table differs from the pattern one even for the same kind: kind 3 gives 1011 there and
  // 1012 here. Kind 10 has an ID only here and kind 1 only there, while kind 5 gives 1030 in both.
  for (const auto& [kind, id] : std::vector<std::pair<int, int>>{{3, 1012}, {4, 1028}, {5, 1030}, {10, 1101}, {1, 0}, {0, 0}})
    EXPECT_EQ(carepanel::GetAdjustDataMaintenanceID(kind), id) << kind;
}

TEST(MediaInfo, GroupedMediaInTheFilesOrder) {
  zel::test::StagedRoot root;
  // Paper 16 lists the media its quality correction values hold for, in
  // place of the lists of the shipped file, and no paper lists those of the
  // deterioration correction.
  const fs::path file = root.InstallFolder() / "Operator" / "MediaProperty.xml";
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  // The lazy quantifier ends each match at the nearest closing tag; a greedy one would swallow
  // everything up to the last adjustment in the file. The class [\s\S] is there because a dot does
  // not match line breaks.
  std::string xml =
      std::regex_replace(text.str(), std::regex(R"re(<adjustment id="(1012|1101)">[\s\S]*?</adjustment>)re"), "");
  // The first 1028 block marks the place, so the new list becomes its neighbour inside the same
  // paper's maintenance section.
  const auto at = xml.find("<adjustment id=\"1028\">");
  ASSERT_NE(at, std::string::npos);
  // 48 stands before 16 on purpose: a result sorted by ID would come out as 16, 48 and fail the
  // comparison below.
  xml.insert(at, "<adjustment id=\"1012\"><media_id><value sys_id=\"48\"/><value sys_id=\"16\"/></media_id>"
                 "</adjustment>\n      ");
  // With the old entry removed, the write creates a new file, so a file that shared its content
  // through a link keeps its text.
  fs::remove(file);
  // The temporary stream is closed at the end of this statement, so the whole text is written
  // before the CMediaInfo below is made.
  std::ofstream(file) << xml;
  CMediaInfo info(nullptr);
  // The leftover 7 shows that the call replaces the list instead of appending to it. It is put
  // back before each failing call to prove that those empty the list too.
  std::vector<std::int32_t> list = {7};
  EXPECT_EQ(info.GetGroupeMedia(3, list, 16), 0);
  EXPECT_EQ(list, (std::vector<std::int32_t>{48, 16}));
  EXPECT_EQ(info.GetGroupeMedia(10, list, 16), 0);  // a kind the file does not list
  EXPECT_TRUE(list.empty());
  list = {7};
  // Kind 0 has no data maintenance ID, which is an error, unlike kind 10 above: that one has the
  // ID 1101, finds no list and still succeeds with an empty result.
  EXPECT_EQ(info.GetGroupeMedia(0, list, 16), -1004);
  EXPECT_TRUE(list.empty());
  list = {7};
  EXPECT_EQ(info.GetGroupeMedia(3, list, 999), -1004);
  EXPECT_TRUE(list.empty());
}

}  // namespace

namespace {

// A small file: paper 1 (both modes, back print, widths 1270 and 2540 for
// the tilt pattern, calibration data from 2 and 3, duty values in mode 1
// only), paper 2 (mode 1, no back print, an adjustment of ID 0).
constexpr char kSmallFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<media_property>
  <head><model>QM-8200</model><version>7</version></head>
  <media sys_id="1" id="16" index="1" prt_correct_id="1" localize="0">
    <bpu>1</bpu>
    <quality>
      <mode id="1" support="1">
        <duty_info>
          <DG0>12</DG0><DG255>4080</DG255>
          <DutyLowerLimit><value color="C">20</value><value color="M">21</value><value color="Y">22</value>
            <value color="K">16</value><value color="Lc">24</value><value color="Lm">25</value></DutyLowerLimit>
          <DutyLimit><value color="C">280</value><value color="M">281</value><value color="Y">260</value>
            <value color="K">240</value><value color="Lc">300</value><value color="Lm">301</value></DutyLimit>
          <DutyThreshold><value color="C">200</value><value color="M">201</value><value color="Y">190</value>
            <value color="K">180</value><value color="Lc">220</value><value color="Lm">65535</value></DutyThreshold>
        </duty_info>
      </mode>
      <mode id="2" support="1"/>
    </quality>
    <maintenance>
      <adjustment id="1004"><paper_width><value width="1270"/><value width="2540"/></paper_width></adjustment>
      <adjustment id="1028"><use_media><base_data sys_id="2"/><adjust_data sys_id="3"/></use_media></adjustment>
    </maintenance>
  </media>
  <media sys_id="2" id="17" index="1" prt_correct_id="2" localize="1">
    <bpu>0</bpu>
    <quality><mode id="1" support="1"/></quality>
    <maintenance>
      <adjustment id="0"><paper_width><value width="1520"/></paper_width></adjustment>
    </maintenance>
  </media>
</media_property>
)";

// Swaps the staged property file for the small one before the object under test is made, so each
// test knows every value in the file.
class SmallMediaFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path file = root_.InstallFolder() / "Operator" / "MediaProperty.xml";
    fs::remove(file);
    std::ofstream(file) << kSmallFile;
    // Made here and not as a plain member, because a member would be constructed before SetUp has
    // replaced the file.
    info_ = std::make_unique<CMediaInfo>(nullptr);
    ASSERT_NE(info_->m_pProperty, nullptr);
  }
  // Declared before info_, so the staged folder is destroyed after the object that was loaded from
  // it.
  zel::test::StagedRoot root_;
  std::unique_ptr<CMediaInfo> info_;
};

TEST_F(SmallMediaFile, BackPrintAndQuality) {
  struct Case {
    std::int32_t media;
    bool back, high;
  };
  for (const Case c : {Case{1, true, true}, Case{2, false, false}, Case{999, false, false}, Case{-2, false, false}}) {
    SCOPED_TRACE(c.media);
    EXPECT_EQ(info_->IsBackPrint(c.media), c.back);
    EXPECT_EQ(info_->IsHighQualityPrint(c.media), c.high);
  }
}

TEST_F(SmallMediaFile, WidthsAreComparedExactlyPerAdjustmentKind) {
  struct Case {
    std::int32_t kind, width, media;
    bool adjustable;
  };
  // Kind 1 stands for maintenance ID 1004, so paper 1 accepts exactly 1270 and 2540, and 1271
  // fails by one unit. Kinds 0 and 12 both become ID 0: width 1520 matches on paper 2, while paper
  // 1 has no adjustment 0 and refuses.
  for (const Case c : {Case{1, 1270, 1, true}, Case{1, 2540, 1, true}, Case{1, 1271, 1, false},
                       Case{2, 1270, 1, false},   // the file lists no print timing widths
                       Case{1, 1270, 999, false}, Case{1, 1270, -2, false},
                       Case{0, 1520, 2, true},    // outside 1 to 9: maintenance ID 0, which paper 2 lists
                       Case{12, 1520, 2, true}, Case{12, 1270, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.width << " " << c.media);
    EXPECT_EQ(info_->IsAdjustable(c.kind, c.width, c.media), c.adjustable);
  }
  // This call takes the maintenance ID itself, where IsAdjustable takes the kind: 1004 here
  // corresponds to kind 1 above.
  EXPECT_TRUE(info_->IsSupportPaperWidth(1004, 2540, 1));
  EXPECT_FALSE(info_->IsSupportPaperWidth(1004, 2540, 2));
}

TEST_F(SmallMediaFile, CalibrationMediaAndTheirFallbacks) {
  struct Case {
    std::int32_t media, mode, expected;
  };
  // For paper 1, mode 0 gives the adjust_data medium 3 and mode 1 the base_data medium 2. Another
  // mode, or an unknown paper, gives back the media ID passed in, so the result alone does not
  // show that a lookup failed. Medium 3 has no entry of its own in the file and is returned all
  // the same.
  for (const Case c : {Case{1, 0, 3}, Case{1, 1, 2}, Case{1, 2, 1}, Case{1, -1, 1}, Case{999, 0, 999},
                       Case{-2, 1, -2}}) {
    SCOPED_TRACE(testing::Message() << c.media << " " << c.mode);
    EXPECT_EQ(info_->GetMediaID(c.media, c.mode), c.expected);
  }
  std::vector<std::int32_t> list = {5};
  EXPECT_EQ(info_->GetGroupeMedia(4, list, -2), -1004);
  EXPECT_TRUE(list.empty());
}

TEST_F(SmallMediaFile, DutyValuesInTheirOrderAndTheFailures) {
  std::uint32_t duty[20];
  ASSERT_EQ(info_->GetDutyInfo(duty, 1, 1), 0);
  // The order is DG0, DG255, then lower limit, limit and threshold, each as C, M, Y, K, Lc, Lm: 2
  // + 3 * 6 = 20 values. So duty[5] is the lower limit of K, 16, and duty[19] the threshold of Lm,
  // 65535.
  const std::uint32_t expected[20] = {12, 4080, 20, 21, 22, 16, 24, 25, 280, 281, 260, 240, 300, 301,
                                      200, 201, 190, 180, 220, 65535};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(duty[i], expected[i]) << i;
  struct Case {
    std::int32_t media, quality;
    int code;
  };
  // Mode 2 of paper 1 exists but has no duty_info, which gives -1007. A missing mode and a missing
  // paper share -1004.
  for (const Case c : {Case{1, 2, -1007}, Case{1, 3, -1004}, Case{999, 1, -1004}}) {
    SCOPED_TRACE(testing::Message() << c.media << " " << c.quality);
    std::uint32_t untouched[20];
    // A fill value that is not in the file makes even a partly written array show up: a failing
    // call must leave the caller's buffer alone.
    std::fill(std::begin(untouched), std::end(untouched), 0xA5A5A5A5u);
    EXPECT_EQ(info_->GetDutyInfo(untouched, c.media, c.quality), c.code);
    for (std::uint32_t v : untouched) EXPECT_EQ(v, 0xA5A5A5A5u);
  }
}

}  // namespace
