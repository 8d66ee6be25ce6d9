/*
 * Checks how a media property XML file is read and queried through CMediaProperty; one test drives
 * CMediaPropertyReader directly. The MediaFixture tests load a shared fixture file on the operator
 * side and compare lookups with tables of expected return codes and values. The MediaEdge tests
 * write small XML files into a temporary root, build the model from them and pin down how odd or
 * broken input is treated. Output variables are often preset to sentinels, so that a call that
 * wrote can be told from one that did not. For lists, the count is fetched first and must be
 * passed back unchanged to the matching list call.
 */
#include "common/media_property.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "common/media_property_reader.h"
#include "common/tests/media_root.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// What ConvertMediaID stores when nothing matches. The call still returns 0 in that case, so a
// caller has to compare the output with this value rather than rely on the return code.
constexpr std::uint64_t kNoMatch = 0xFFFFFFFFFFFFFFFEull;
// The widths expected for maintenance 1001 on media 1 and 4. Vectors are compared element by
// element, so a changed order fails as well as a missing width.
const std::vector<std::int32_t> kAllWidths = {89, 102, 127, 152, 203, 210};

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

fs::path Fixture() { return zel::test::MediaFixture(); }

// Zeroes the whole record, path buffer included, so that a test can plant a value in one field and
// see afterwards whether a call wrote it. The memset is valid only while MediaFileProperty stays
// trivially copyable.
MediaFileProperty Cleared() {
  MediaFileProperty p;
  std::memset(&p, 0, sizeof p);
  return p;
}

// The shipped media property file, read on the operator side.
class MediaFixture : public ::testing::Test {
 protected:
  // Members are built in declaration order, so path_ has to stay declared before media_: media_ is
  // constructed from a pointer into path_.
  MediaFixture() : path_(U(Fixture())), media_(kMediaSideOperator, path_.c_str()) {}
  std::u16string path_;
  CMediaProperty media_;
};

TEST_F(MediaFixture, MediaProperty) {
  struct Case {
    std::int32_t media;
    int rc;
    std::int32_t localize;
    // Needs 64 bits: 0x100000003 is bit 32 plus bits 0 and 1, while media 3 has just the two low
    // bits.
    std::uint64_t caps;
  } cases[] = {
      {1, 0, 0, 0x100000003ull}, {2, 0, 0, 0x100000003ull}, {3, 0, 0, 3}, {4, 0, 1, 0x100000003ull}, {99, -1004, 0, 0},
  };
  for (const auto& c : cases) {
    // The -7 values cannot come from the fixture rows below, so version still being -7 after a
    // refusal proves that the call did not write it.
    MediaPropertyInfo info{-7, -7, -7, 7};
    EXPECT_EQ(media_.GetMediaProperty(c.media, info), c.rc) << c.media;
    if (c.rc != 0) {
      EXPECT_EQ(info.version, -7);  // untouched
      continue;
    }
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(info.media_id, c.media);
    EXPECT_EQ(info.localize, c.localize);
    EXPECT_EQ(info.capability, c.caps) << c.media;
  }
  EXPECT_EQ(media_.Version(), 3);
}

// The mode depends on media, width and quality together: media 1 at quality 1 gives mode 1 at
// width 152 but 2 at width 203, and at quality 2 width 127 already gives 2. An unknown media or a
// quality that is not offered is refused with -1004.
TEST_F(MediaFixture, HeaterMode) {
  struct Case {
    std::int32_t media, width, quality;
    int rc;
    std::uint32_t mode;
  } cases[] = {
      {1, 89, 1, 0, 1},  {1, 152, 1, 0, 1}, {1, 203, 1, 0, 2}, {1, 210, 2, 0, 3},     {1, 127, 2, 0, 2},
      {3, 127, 1, 0, 0}, {3, 210, 2, 0, 1}, {4, 203, 1, 0, 2}, {1, 89, 3, -1004, 0},  // draft is not offered
      {3, 89, 5, -1004, 0}, {42, 89, 1, -1004, 0},
  };
  for (const auto& c : cases) {
    std::uint32_t mode = 77;
    EXPECT_EQ(media_.GetHeaterMode(c.media, c.width, c.quality, mode), c.rc) << c.media << "/" << c.width;
    // On refusal the output must keep the 77 it was preset to, unlike the count calls further
    // down, which reset their output to 0.
    EXPECT_EQ(mode, c.rc == 0 ? c.mode : 77u) << c.media << "/" << c.width << "/" << c.quality;
  }
}

TEST_F(MediaFixture, FilePropertyOnOperatorSide) {
  struct Case {
    std::int32_t media, quality, kind;
    // The index runs through the files of all kinds in one sequence. For kind 0, media 1 quality 1
    // is file 0 and media 2 quality 2 is file 3; kind 1 starts at 8 for media 1 quality 1 and
    // reaches 15 for media 4 quality 2.
    std::uint32_t index, auto_calc;
    std::uint64_t option;
    // The media and quality pairs that share the file, in stored order. File 17 serves quality 2
    // of all four media, and file 26 serves both qualities of media 3.
    std::vector<MediaFileUseEntry> uses;
  } cases[] = {
      {1, 1, 0, 0, 0, 2, {{1, 1}}},
      {2, 2, 0, 3, 0, 2, {{2, 2}}},
      {1, 1, 1, 8, 1, 1, {{1, 1}}},
      {4, 2, 1, 15, 1, 1, {{4, 2}}},
      {1, 2, 2, 17, 0, 0, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      {1, 2, 3, 19, 0, 0, {{1, 2}}},
      {2, 2, 4, 23, 0, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      {3, 1, 5, 26, 1, 1, {{3, 1}, {3, 2}}},
  };
  for (const auto& c : cases) {
    MediaFileProperty p = Cleared();
    ASSERT_EQ(media_.GetFileProperty(c.media, c.quality, c.kind, u"QM82A0001", p), 0);
    EXPECT_EQ(p.file_index, c.index) << c.media << "/" << c.quality << "/" << c.kind;
    EXPECT_EQ(p.kind, static_cast<std::uint32_t>(c.kind));
    EXPECT_EQ(p.auto_calculation, c.auto_calc);
    EXPECT_EQ(p.option, c.option);
    // An ASSERT, because the loop below indexes uses by the expected size and should not run when
    // the counts differ.
    ASSERT_EQ(p.use_count, c.uses.size());
    for (std::size_t i = 0; i < c.uses.size(); ++i) {
      EXPECT_EQ(p.uses[i].media_id, c.uses[i].media_id);
      EXPECT_EQ(p.uses[i].quality_id, c.uses[i].quality_id);
    }
    EXPECT_EQ(p.path[0], u'\0');  // no paths on the operator side
  }
}

TEST_F(MediaFixture, FileKindWithoutFileLeavesRecordUntouched) {
  MediaFileProperty p = Cleared();
  // The return code is 0 both with and without a file, so a planted index that survives the call
  // is what shows that there was none.
  p.file_index = 1234;
  EXPECT_EQ(media_.GetFileProperty(3, 1, 3, u"S", p), 0);  // matte keeps no calibration backup
  EXPECT_EQ(p.file_index, 1234u);
  EXPECT_EQ(p.use_count, 0u);
}

// Media, quality and kind are each checked: kinds run from 0 to 5, so 6 and -1 are refused with
// -1004. A lookup by index fails with a different code, -1999. Index 27 is the last file and 28 is
// one past the end.
TEST_F(MediaFixture, FilePropertyRefusals) {
  MediaFileProperty p = Cleared();
  EXPECT_EQ(media_.GetFileProperty(9, 1, 0, u"S", p), -1004);
  EXPECT_EQ(media_.GetFileProperty(1, 3, 0, u"S", p), -1004);
  EXPECT_EQ(media_.GetFileProperty(1, 1, 6, u"S", p), -1004);
  EXPECT_EQ(media_.GetFileProperty(1, 1, -1, u"S", p), -1004);
  EXPECT_EQ(media_.GetFilePropertyByIndex(28, u"S", p), -1999);
  EXPECT_EQ(media_.GetFilePropertyByIndex(27, u"S", p), 0);
  EXPECT_EQ(p.kind, 5u);
}

TEST_F(MediaFixture, ConvertMediaID) {
  struct Case {
    std::uint64_t in;
    bool to_media;
    std::uint64_t out;
  } cases[] = {
      {1, false, (1ull << 32) | 16},
      {3, false, (1ull << 32) | 18},
      {4, false, (2ull << 32) | 16},
      {0xABCD00000002ull, false, (1ull << 32) | 17},  // high half ignored
      {99, false, kNoMatch},
      {16, true, 1},  // first paper with printer ID 16; the index is not compared
      {(2ull << 32) | 16, true, 1},
      {17, true, 2},
      {18, true, 3},
      {5, true, kNoMatch},
  };
  for (const auto& c : cases) {
    std::uint64_t out = 0;
    EXPECT_EQ(media_.ConvertMediaID(c.in, out, c.to_media), 0);
    EXPECT_EQ(out, c.out) << std::hex << c.in << " " << c.to_media;
  }
}

TEST_F(MediaFixture, InfluenceMedia) {
  struct Case {
    std::int32_t maintenance, media;
    int rc;
    std::vector<std::int32_t> ids;
  } cases[] = {
      {1001, 1, 0, {1, 4}}, {1002, 1, 0, {1, 2, 3, 4}}, {1001, 2, 0, {2}}, {1002, 2, 0, {1, 2, 3, 4}},
      {1001, 3, 0, {3}},    {1001, 4, 0, {1, 4}},       {4, 1, 0, {}},     {1028, 2, 0, {}},
      {1001, 8, -1004, {}},
  };
  for (const auto& c : cases) {
    // The preset 99 must be replaced in each row: a maintenance ID the media does not list gives 0
    // with a return code of 0, and an unknown media gives 0 with -1004.
    std::uint32_t n = 99;
    EXPECT_EQ(media_.GetInfluenceMediaNum(c.maintenance, c.media, n), c.rc);
    EXPECT_EQ(n, c.ids.size());
    if (c.rc != 0) continue;
    // The extra element gives the vector storage even when n is 0, so the call gets a real
    // pointer. It is dropped again before the comparison.
    std::vector<std::int32_t> got(n + 1, -5);
    EXPECT_EQ(media_.GetInfluenceMedia(c.maintenance, c.media, n, got.data()), 0);
    got.pop_back();
    EXPECT_EQ(got, c.ids) << c.maintenance << "/" << c.media;
    // A count that differs from the stored one is refused before anything is written. The vector
    // has room for the n + 1 entries asked for, so a stray write would show up as a changed -5.
    std::vector<std::int32_t> wrong(n + 2, -5);
    EXPECT_EQ(media_.GetInfluenceMedia(c.maintenance, c.media, n + 1, wrong.data()), -1004);
    EXPECT_EQ(wrong, std::vector<std::int32_t>(n + 2, -5));
  }
}

TEST_F(MediaFixture, AdjustablePaperWidths) {
  struct Case {
    std::int32_t maintenance, media;
    int rc;
    std::vector<std::int32_t> widths;
  } cases[] = {
      {1001, 1, 0, kAllWidths}, {1002, 1, 0, {152, 203, 210}}, {1002, 2, 0, {152, 203, 210}},
      {1001, 3, 0, {102, 127, 152, 203}}, {1001, 4, 0, kAllWidths}, {1003, 1, 0, {}}, {1001, 0, -1004, {}},
  };
  for (const auto& c : cases) {
    std::uint32_t n = 99;
    EXPECT_EQ(media_.GetAdjustablePaperWidthNum(c.maintenance, c.media, n), c.rc);
    EXPECT_EQ(n, c.widths.size());
    if (c.rc != 0) continue;
    std::vector<std::int32_t> got(n);
    EXPECT_EQ(media_.GetAdjustablePaperWidth(c.maintenance, c.media, n, got.data()), 0);
    EXPECT_EQ(got, c.widths);
    // The buffer holds just n entries here, so the call has to reject the wrong count before it
    // writes.
    EXPECT_EQ(media_.GetAdjustablePaperWidth(c.maintenance, c.media, n + 1, got.data()), -1004);
  }
}

TEST_F(MediaFixture, MaintenanceMediaProperty) {
  struct Case {
    std::int32_t media;
    // Values left out of the braces are 0, so {3} means 3 followed by zeros. The fill with -9
    // below makes sure that the call writes those zeros itself.
    MaintenanceMediaProperty block;
  } cases[] = {
      {1, {3, 1, 0, 0, 100}},
      {2, {3, 2, 1, 2, 95}},
      {3, {3}},
      {4, {3}},
  };
  for (const auto& c : cases) {
    MaintenanceMediaProperty got{};
    got.fill(-9);
    EXPECT_EQ(media_.GetMaintenanceMediaProperty(c.media, got), 0);
    EXPECT_EQ(got, c.block) << c.media;
  }
  MaintenanceMediaProperty got{};
  EXPECT_EQ(media_.GetMaintenanceMediaProperty(77, got), -1004);
}

TEST_F(MediaFixture, SupportedQualities) {
  for (std::int32_t m : {1, 2, 3, 4}) {
    std::uint32_t n = 0;
    ASSERT_EQ(media_.GetSupportQualityNum(m, n), 0);
    ASSERT_EQ(n, 2u);
    // One slot more than the two qualities. Asking for 3 must fail and leave the first slot at -1;
    // asking for 2 must fill two slots and leave the third alone.
    std::int32_t list[3] = {-1, -1, -1};
    EXPECT_EQ(media_.GetSupportQuality(m, 3, list), -1004);
    EXPECT_EQ(list[0], -1);
    EXPECT_EQ(media_.GetSupportQuality(m, n, list), 0);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(list[2], -1);
  }
  std::uint32_t n = 5;
  // A refused count call also clears its output, here from 5 to 0.
  EXPECT_EQ(media_.GetSupportQualityNum(50, n), -1004);
  EXPECT_EQ(n, 0u);
}

TEST_F(MediaFixture, GenericMaxPaperRemain) {
  struct Case {
    std::int32_t media, width;
    int rc;
    std::int32_t value;
  } cases[] = {
      {1, 89, 0, 65000}, {1, 152, 0, 65000}, {1, 203, 0, 50000}, {2, 210, 0, 50000},
      {3, 127, 0, 50000}, {3, 210, 0, 40000}, {12, 89, -1004, 0},
  };
  for (const auto& c : cases) {
    std::int32_t v = -1;
    // Type 0 looks up by media and width and ignores the quality, which may therefore be null. On
    // refusal the value becomes 0 instead of keeping its preset -1.
    EXPECT_EQ(media_.GetGenericMediaProperty(0, &c.media, nullptr, &c.width, v), c.rc);
    EXPECT_EQ(v, c.value) << c.media << "/" << c.width;
  }
  std::int32_t v = -1, m = 1, w = 89;
  // For type 0 both media and width are required; leaving out either one gives -1004. Types 999
  // and 1020 lie just outside the duty range 1000 to 1019 and are refused too.
  EXPECT_EQ(media_.GetGenericMediaProperty(0, &m, nullptr, nullptr, v), -1004);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(media_.GetGenericMediaProperty(0, nullptr, nullptr, &w, v), -1004);
  EXPECT_EQ(media_.GetGenericMediaProperty(999, &m, nullptr, &w, v), -1004);
  EXPECT_EQ(media_.GetGenericMediaProperty(1020, &m, nullptr, &w, v), -1004);
}

TEST_F(MediaFixture, GenericDutyValues) {
  struct Case {
    std::int32_t media, quality;
    std::vector<std::int32_t> values;  // types 1000 .. 1019
  } cases[] = {
      {1, 1, {12, 4080, 20, 20, 20, 16, 24, 24, 280, 280, 260, 240, 300, 300, 200, 200, 190, 180, 220, 220}},
      {2, 2, {10, 4095, 24, 24, 22, 18, 28, 28, 300, 300, 280, 260, 320, 320, 220, 220, 210, 200, 240, 240}},
  };
  for (const auto& c : cases) {
    for (std::int32_t t = 1000; t <= 1019; ++t) {
      std::int32_t v = -1;
      EXPECT_EQ(media_.GetGenericMediaProperty(t, &c.media, &c.quality, nullptr, v), 0);
      // Types map to the table by offset: type 1001 is values[1], which is 4080 for media 1
      // quality 1.
      EXPECT_EQ(v, c.values[static_cast<std::size_t>(t - 1000)]) << "type " << t;
    }
  }
  std::int32_t v = -1, matte = 3, hq = 2, draft = 3, glossy = 1;
  // The mode exists but has no duty information, which gives -1007. A mode that is not offered, or
  // a missing media or quality pointer, gives -1004.
  EXPECT_EQ(media_.GetGenericMediaProperty(1000, &matte, &hq, nullptr, v), -1007);  // no duty information
  EXPECT_EQ(v, 0);
  EXPECT_EQ(media_.GetGenericMediaProperty(1000, &glossy, &draft, nullptr, v), -1004);
  EXPECT_EQ(media_.GetGenericMediaProperty(1000, &glossy, nullptr, nullptr, v), -1004);
  EXPECT_EQ(media_.GetGenericMediaProperty(1000, nullptr, &hq, nullptr, v), -1004);
}

// Small files that show one rule each.
class MediaEdge : public ::testing::Test {
 protected:
  // Wraps the body in a document whose head carries version 5 and returns the path of the new
  // file. The counter gives each file of a test its own name; the reader cases that need a broken
  // or missing head write their files themselves.
  std::u16string Write(const std::string& body) {
    fs::path p = root_.path() / ("m" + std::to_string(n_++) + ".xml");
    zel::test::WriteFile(p, "<?xml version='1.0'?><mp><head><version>5</version></head>" + body + "</mp>");
    return U(p);
  }
  zel::test::TempRoot root_;
  int n_ = 0;
};

// Four files, at overall indexes 0 and 1 (cb_chart), 2 (shm) and 3 (print_correct). Their id
// attributes deliberately differ from those positions, so a lookup that used an id would be
// noticed.
const char* kTwoCharts =
    "<file_table><cb_chart><file id='70'/><file id='71' auto_calculation='3' save_printer='256'/></cb_chart>"
    "<shm><file id='9'/></shm><print_correct><file id='12345' save_printer='1'/></print_correct></file_table>";

// A file_id in a mode is a position counted from 1 within its own kind: cb_chart file_id 2 is
// overall index 1. Kinds the mode does not name have no file, and neither has print_correct, whose
// support is 0. The media is found by sys_id 1, not by its id 5.
TEST_F(MediaEdge, KindWithoutNameHasNoFileAndFileIdIsTheOrdinal) {
  auto path = Write(std::string(kTwoCharts) +
                    "<media sys_id='1' id='5'><quality><mode id='1' support='1'><file_support_info>"
                    "<cb_chart file_id='2'/><print_correct support='0' file_id='1'/>"
                    "</file_support_info></mode></quality></media>");
  CMediaProperty m(kMediaSideOperator, path.c_str());
  MediaFileProperty p = Cleared();
  ASSERT_EQ(m.GetFileProperty(1, 1, kMediaFileCbChart, u"S", p), 0);
  EXPECT_EQ(p.file_index, 1u);  // the second cb_chart file, whatever its id says
  EXPECT_EQ(p.auto_calculation, 3u);
  EXPECT_EQ(p.option, 1u);  // save_printer 256 keeps only its low 8 bits: 0
  for (int kind : {0, 1, 3, 4, 5}) {
    p = Cleared();
    p.file_index = 99;
    EXPECT_EQ(m.GetFileProperty(1, 1, kind, u"S", p), 0) << kind;
    EXPECT_EQ(p.file_index, 99u) << "kind " << kind << " must not borrow another kind's file";
  }
}

// The position must be checked against the size of its own kind. Without that, cb_chart file_id 3
// would land on index 2, the shm file, and shm file_id 0 on index 1, the second chart.
// print_correct file_id 1 is in range and gives index 3.
TEST_F(MediaEdge, FileIdOutsideItsKindSelectsNoFile) {
  auto path = Write(std::string(kTwoCharts) +
                    "<media sys_id='1'><quality><mode id='1' support='1'><file_support_info>"
                    "<cb_chart file_id='3'/><shm file_id='0'/><print_correct file_id='1'/>"
                    "</file_support_info></mode></quality></media>");
  CMediaProperty m(kMediaSideOperator, path.c_str());
  MediaFileProperty p = Cleared();
  p.file_index = 99;
  EXPECT_EQ(m.GetFileProperty(1, 1, kMediaFileCbChart, u"S", p), 0);
  EXPECT_EQ(m.GetFileProperty(1, 1, kMediaFileShm, u"S", p), 0);
  EXPECT_EQ(p.file_index, 99u);
  EXPECT_EQ(m.GetFileProperty(1, 1, kMediaFilePrintCorrect, u"S", p), 0);
  EXPECT_EQ(p.file_index, 3u);
}

// A mode with support 0 is neither counted as a quality nor recorded as a user of its file. The
// shm file itself stays in the model at index 2, with no uses.
TEST_F(MediaEdge, UnsupportedModeAddsNothing) {
  auto path = Write(std::string(kTwoCharts) +
                    "<media sys_id='1'><quality><mode id='2' support='0'><file_support_info>"
                    "<shm file_id='1'/></file_support_info></mode></quality></media>");
  CMediaProperty m(kMediaSideOperator, path.c_str());
  std::uint32_t n = 9;
  EXPECT_EQ(m.GetSupportQualityNum(1, n), 0);
  EXPECT_EQ(n, 0u);
  MediaFileProperty p = Cleared();
  EXPECT_EQ(m.GetFilePropertyByIndex(2, u"S", p), 0);
  EXPECT_EQ(p.use_count, 0u);
}

// Width 89 is listed twice and the first value wins: 7 for the heater mode, 1 for the paper
// remainder. Width 90 is not listed and takes the default 4. The influence list keeps both entries
// for media 3, although the file defines no such media.
TEST_F(MediaEdge, FirstValueOfAWidthCountsAndDuplicateInfluencesStay) {
  auto path = Write(
      "<media sys_id='1'><max_paper_remain default='10'><value width='89'>1</value><value width='89'>2</value>"
      "</max_paper_remain><quality><mode id='1' support='1'><heater_mode default='4'><value width='89'>7</value>"
      "<value width='89'>8</value></heater_mode></mode></quality><maintenance><adjustment id='9'><media_id>"
      "<value sys_id='3'/><value sys_id='3'/></media_id></adjustment></maintenance></media>");
  CMediaProperty m(kMediaSideOperator, path.c_str());
  std::uint32_t mode = 0;
  EXPECT_EQ(m.GetHeaterMode(1, 89, 1, mode), 0);
  EXPECT_EQ(mode, 7u);
  EXPECT_EQ(m.GetHeaterMode(1, 90, 1, mode), 0);
  EXPECT_EQ(mode, 4u);
  std::int32_t v = 0, id = 1, w = 89;
  EXPECT_EQ(m.GetGenericMediaProperty(0, &id, nullptr, &w, v), 0);
  EXPECT_EQ(v, 1);
  std::uint32_t n = 0;
  EXPECT_EQ(m.GetInfluenceMediaNum(9, 1, n), 0);
  EXPECT_EQ(n, 2u);
}

// Once a mode has a duty_info element, whatever is missing inside it reads as 0 with a return code
// of 0; -1007 is kept for modes without the element. The unknown color X is skipped without
// failing the read.
TEST_F(MediaEdge, PartialDutyInformation) {
  auto path = Write(
      "<media sys_id='1'><quality>"
      "<mode id='1' support='1'><duty_info><DG0>77</DG0></duty_info></mode>"
      "<mode id='2' support='1'><duty_info><DutyLowerLimit><value color='C'>5</value><value color='X'>6</value>"
      "<value color='C'>65541</value></DutyLowerLimit></duty_info></mode></quality></media>");
  CMediaProperty m(kMediaSideOperator, path.c_str());
  std::int32_t v = -1, id = 1, q1 = 1, q2 = 2;
  EXPECT_EQ(m.GetGenericMediaProperty(1000, &id, &q1, nullptr, v), 0);
  EXPECT_EQ(v, 77);
  EXPECT_EQ(m.GetGenericMediaProperty(1001, &id, &q1, nullptr, v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(m.GetGenericMediaProperty(1002, &id, &q2, nullptr, v), 0);
  EXPECT_EQ(v, 5);  // 65541 keeps its low 16 bits
  EXPECT_EQ(m.GetGenericMediaProperty(1005, &id, &q2, nullptr, v), 0);
  EXPECT_EQ(v, 0);  // the K lower limit was never set
}

// An empty microweave element stops the reading, while a mode without that element is fine. Papers
// 1 and 2 stay, paper 3 keeps the mode read before the failure, and paper 4 is never reached, so
// it is unknown.
TEST_F(MediaEdge, FailureInThirdPaperKeepsWhatWasRead) {
  auto path = Write(
      "<media sys_id='1'><quality><mode id='1' support='1'/></quality></media>"
      "<media sys_id='2'><quality><mode id='1' support='1'/></quality></media>"
      "<media sys_id='3'><quality><mode id='1' support='1'><microweave>1</microweave></mode>"
      "<mode id='2' support='1'><microweave></microweave></mode></quality></media>"
      "<media sys_id='4'/>");
  CMediaProperty m(kMediaSideOperator, path.c_str());
  std::uint32_t n = 0;
  EXPECT_EQ(m.GetSupportQualityNum(1, n), 0);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(m.GetSupportQualityNum(3, n), 0);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(m.GetSupportQualityNum(4, n), -1004);
}

TEST_F(MediaEdge, PaperListedTwiceAnswersFromTheFirst) {
  auto path = Write("<media sys_id='1' localize='7'/><media sys_id='1' localize='8'/>");
  CMediaProperty m(kMediaSideOperator, path.c_str());
  MediaPropertyInfo info{};
  EXPECT_EQ(m.GetMediaProperty(1, info), 0);
  EXPECT_EQ(info.localize, 7);
  EXPECT_EQ(info.version, 5);
}

// A missing head gives -1, an unreadable or malformed file -1999. In the malformed case version
// stays 0 although a complete version element comes before the break, so no value is handed out
// from a document that fails to parse.
TEST_F(MediaEdge, ReaderResults) {
  struct Case {
    std::string body;
    bool raw;  // written as given, without head
    int rc;
    std::int32_t version;
  } cases[] = {
      {"<mp><media sys_id='1'/></mp>", true, -1, 0},                        // no head
      {"<mp><head><version>0</version></head></mp>", true, 0, 0},           // 0 keeps the version
      {"<mp><head><version> -12x</version></head></mp>", true, 0, -12},     // stream-style number
      {"<mp><head/><media sys_id='1'/></mp>", true, 0, 0},
      {"<mp><head><version>1</version><", true, -1999, 0},                  // not well-formed
  };
  for (const auto& c : cases) {
    fs::path p = root_.path() / ("r" + std::to_string(n_++) + ".xml");
    zel::test::WriteFile(p, c.body);
    CMediaPropertyReader reader(U(p));
    std::int32_t version = 0;
    MediaList media;
    MediaFileList files;
    EXPECT_EQ(reader.ReadAll(version, media, files), c.rc) << c.body;
    EXPECT_EQ(version, c.version) << c.body;
  }
  CMediaPropertyReader missing(U(root_.path() / "none.xml"));
  std::int32_t version = 0;
  MediaList media;
  MediaFileList files;
  EXPECT_EQ(missing.ReadAll(version, media, files), -1999);
}

TEST_F(MediaEdge, UnreadableFileGivesAnEmptyModel) {
  // The constructor has no return value, so a failed read shows up later as unknown media. The
  // temporary path string lives until the end of this declaration, which limits its pointer to use
  // during construction.
  CMediaProperty missing(kMediaSideOperator, U(root_.path() / "none.xml").c_str());
  MediaPropertyInfo info{};
  EXPECT_EQ(missing.GetMediaProperty(1, info), -1004);
  // A path of 1024 characters that names no file ends in the same empty model as a short one.
  std::u16string longPath(1024, u'a');
  CMediaProperty tooLong(kMediaSideOperator, longPath.c_str());
  EXPECT_EQ(tooLong.GetMediaProperty(1, info), -1004);
}

}  // namespace
