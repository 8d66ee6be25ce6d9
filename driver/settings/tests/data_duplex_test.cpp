// The settings object's print-setting selection with the keep flags, the
// duplex kind codes and the duplex kind availability over builder-made
// model data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Runs the duplex and print-setting logic over tiny model texts in which each flag word is written
// by hand. The current state comes from two record fields, the duplex value and the duplex flags;
// together they give the kind code and, for kind 3, a variant. The answers then depend on that
// state and on exclusion bits in the paper kind, source and paper records. Several methods take
// the position of a record in the model text and not its id, so reordering the lines of a model
// changes what a test asks.
std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

class DataDuplexTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test runs without its
  // package.
  void SetUp() override { ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_)); }

  std::unique_ptr<CData> Object(const std::string& model) {
    return zel::test::BuiltSettingsObject(package_, model, &records_);
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  // Each buffer has its own heap allocation, so adding another record does not move the bytes of
  // those already held.
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records_;
};

// The 128-byte print-setting block lies at 328 in the private record, so block bytes 80, 81 and 90
// are record bytes 408, 409 and 418. The header word 0x201 holds the keep flags 1 and 0x200, which
// protect the first and the last of these.
TEST_F(DataDuplexTest, SelectPrintSettingKeepsTheBytesOfTheKeepFlags) {
  auto data = Object("dat 72 u32 = 0x201\nA: 0:s16=1\nA: 0:s16=2 80:u8=0x55 81:u8=0x66 90:u8=0x77 96:u32=0xF\n");
  ASSERT_NE(data, nullptr);
  std::uint8_t* record = data->CDevMode::GetPrivateRecord();
  record[408] = 0x11;
  // No keep flag covers this byte. It serves as the control and must be overwritten with 0x66.
  record[409] = 0x33;
  record[418] = 0x22;
  ASSERT_EQ(data->SelectPrintSetting(1), 1);
  EXPECT_EQ(record[408], 0x11) << "flag 1";
  EXPECT_EQ(record[418], 0x22) << "flag 0x200";
  EXPECT_EQ(record[409], 0x66);
  EXPECT_EQ(data->Get328(), 2);
  EXPECT_EQ(data->Get424(), 0xFu);
  std::uint8_t block[128];
  // Takes the raw block and patches in the two kept bytes, so one comparison covers the whole
  // block, including bytes not checked singly.
  ASSERT_EQ(data->CopyCfg128Block0(1, block, 128), 1);
  block[80] = 0x11;
  block[90] = 0x22;
  EXPECT_EQ(data->EqualsDmPrintSetting(block), 1) << "every other byte from the print-setting record";
  // The model has two print-setting records, so position 9 is refused.
  EXPECT_EQ(data->SelectPrintSetting(9), 0);
}

TEST_F(DataDuplexTest, DuplexKindCodesAndTurn) {
  auto data = Object("A: 0:s16=1\ndat 20 u32 = 0x400\ndat 32 u32 = 0x8\n");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->ModelSupportsDuplexKind(1), 1);
  EXPECT_EQ(data->ModelSupportsDuplexKind(2), 0);
  EXPECT_EQ(data->ModelSupportsDuplexKind(3), 1);
  EXPECT_EQ(data->ModelSupportsDuplexKind(4), 0);
  // Duplex 1 gives code 0 even with flag 0x20 set. With duplex 2 the flag 0x20 makes it kind 3,
  // and adding 0x40 raises the variant from 1 to 2, as 0x24 and 0x60 show.
  const struct {
    std::int32_t duplex;
    std::uint32_t flags;
    int code, variant, kind3;
  } rows[] = {{1, 0x20, 0, 0, 0}, {2, 0, 1, 0, 0}, {3, 4, 2, 0, 0}, {2, 0x24, 3, 1, 1}, {2, 0x60, 3, 2, 1}};
  for (const auto& row : rows) {
    data->CDevMode::SetDmDuplex(row.duplex);
    data->SetDmDuplexFlags(row.flags);
    EXPECT_EQ(data->GetDuplexKindCode(), row.code) << row.duplex << " " << row.flags;
    EXPECT_EQ(data->GetDuplexKind3Variant(), row.variant) << row.duplex << " " << row.flags;
    EXPECT_EQ(data->IsDuplexKind3Current(), row.kind3) << row.duplex << " " << row.flags;
  }
  // The turn can be changed in both directions while flag 0x20 is set. Without the flag the setter
  // returns 0 and leaves the flags as they were.
  data->SetDmDuplexFlags(0x20);
  EXPECT_EQ(data->SetDuplexTurn(2), 1);
  EXPECT_EQ(data->GetDuplexTurn(), 2);
  EXPECT_EQ(data->SetDuplexTurn(1), 1);
  EXPECT_EQ(data->GetDuplexTurn(), 1);
  data->SetDmDuplexFlags(0);
  EXPECT_EQ(data->SetDuplexTurn(2), 0);
  EXPECT_EQ(data->GetDmDuplexFlags(), 0u);
}

TEST_F(DataDuplexTest, DuplexPaperKindAndItsExclusions) {
  // Kind 7 (record 0) is marked for no kind; 8 for kind 2; 9 for kind 1.
  auto data = Object(
      "A: 0:s16=1 2:s16=2 8:u32=9\n"
      "kind: 0:u32=7 12:u32=0x3\nkind: 0:u32=8 8:u32=0x400 12:u32=0x8\nkind: 0:u32=9 8:u32=0x200 12:u32=0x6\n");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->FindDuplexPaperKind(3), 7u) << "record 0 without looking at its flags";
  EXPECT_EQ(data->FindDuplexPaperKind(2), 8u);
  EXPECT_EQ(data->FindDuplexPaperKind(1), 9u);
  // Takes the paper kind's id, not its position. The bit asked for is 4: kind 9 has 0x6, which
  // contains it, while kind 7 has 0x3, which does not.
  EXPECT_EQ(data->GetPaperKindLevelBit(9), 4) << "level 2";
  EXPECT_EQ(data->GetPaperKindLevelBit(7), 0);

  // A mark for one of kinds 1 and 2 excludes the other. Record 1 carries 0x400, the mark for kind
  // 2, and so refuses kind 1; record 2 carries 0x200 and refuses kind 2.
  EXPECT_EQ(data->IsDuplexKindOkForPaperKind(1, 1), 0);
  EXPECT_EQ(data->IsDuplexKindOkForPaperKind(1, 2), 1);
  EXPECT_EQ(data->IsDuplexKindOkForPaperKind(2, 2), 0);
  EXPECT_EQ(data->IsDuplexKindOkForPaperKind(2, 5), 1);
  // Kind 3 by its variant: none while the variant is 0.
  const struct {
    std::int32_t duplex;
    std::uint32_t flags;
    int record0, record2;
  } rows[] = {{1, 0x60, 1, 1}, {2, 0x20, 0, 1}, {2, 0x60, 0, 0}};
  // Duplex 1 means variant 0 in spite of flags 0x60, so both records pass. Variant 1 is refused by
  // record 0 alone, and variant 2 by both.
  for (const auto& row : rows) {
    data->CDevMode::SetDmDuplex(row.duplex);
    data->SetDmDuplexFlags(row.flags);
    EXPECT_EQ(data->IsDuplexKindOkForPaperKind(0, 3), row.record0) << row.duplex << " " << row.flags;
    EXPECT_EQ(data->IsDuplexKindOkForPaperKind(2, 3), row.record2) << row.duplex << " " << row.flags;
  }
}

// A kind is available when neither the paper kind, the source nor a paper with the output id
// excludes it. The rows add one exclusion at a time to a model that allows both kinds.
TEST_F(DataDuplexTest, AvailabilityWithAndWithoutAPaperOfTheOutputId) {
  const std::string base = "A: 0:s16=1\nkind: 0:u32=1\n";
  struct Row {
    const char* name;
    std::string model;
    int kind1, kind2;
  };
  // Among several papers with the output id, one exclusion is enough: the first paper 99 has no
  // flags, yet the second one's 0x10000 rules out kind 1.
  const Row rows[] = {
      {"no paper with the id: the paper kind and the source decide", base + "source: 0:s16=1\n", 1, 1},
      {"the source excludes kind 1", base + "source: 0:s16=1 8:u32=" + Hex(0x8000000) + "\n", 0, 1},
      {"the paper kind excludes kind 2", "A: 0:s16=1\nkind: 0:u32=1 8:u32=0x200\nsource: 0:s16=1\n", 1, 0},
      {"one of two papers with the id excludes kind 1",
       base + "source: 0:s16=1\npaper: 0:s16=99\npaper: 0:s16=99 20:u32=0x10000\n", 0, 1},
      {"a paper of another id does not count", base + "source: 0:s16=1\npaper: 0:s16=98 20:u32=0x10010\n", 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto data = Object(row.model);
    ASSERT_NE(data, nullptr);
    // Selects paper kind 1 and output id 99, the ids that the rows are written around.
    data->Set336(1);
    data->SetDmOutputPaper(99);
    EXPECT_EQ(data->IsDuplexKindAvailable(1), row.kind1);
    EXPECT_EQ(data->IsDuplexKindAvailable(2), row.kind2);
  }
}

TEST_F(DataDuplexTest, SourcesForKind3AndTheAutoBinSubstitution) {
  // Index 0: no class; 1: class A; 2: second-word 0x1000; 3: class A with
  // second-word 64 (automatic bin); 4: class A with second-word 0x2000
  // and kind 1 excluded.
  auto data = Object("A: 0:s16=1\nkind: 0:u32=1\nkind: 0:u32=2 12:u32=16\n"
                     "paper: 0:s16=5 16:u32=0x3FF\npaper: 0:s16=9 4:s16=3 16:u32=0x3FF\n"
                     "source: 0:s16=1\nsource: 0:s16=2 8:u32=" + Hex(0x400000) +
                     "\nsource: 0:s16=3 12:u32=0x1000\nsource: 0:s16=4 8:u32=" + Hex(0x400000) +
                     " 12:u32=64\nsource: 0:s16=5 8:u32=" + Hex(0x8400000) + " 12:u32=0x2000\n");
  ASSERT_NE(data, nullptr);
  // Duplex 2 with flag 0x20 is kind 3, and the class A source passes only once 0x40 is added. The
  // source with 0x1000 is refused under both variants.
  data->CDevMode::SetDmDuplex(2);
  data->SetDmDuplexFlags(0x20);  // kind 3, variant 1
  EXPECT_EQ(data->IsDuplexKindOkForSource(0, 3), 1);
  EXPECT_EQ(data->IsDuplexKindOkForSource(1, 3), 0) << "class A needs variant 2";
  EXPECT_EQ(data->IsDuplexKindOkForSource(2, 3), 0);
  data->SetDmDuplexFlags(0x60);  // variant 2
  EXPECT_EQ(data->IsDuplexKindOkForSource(1, 3), 1);
  EXPECT_EQ(data->IsDuplexKindOkForSource(2, 3), 0);

  // Without stored values the automatic-bin default is the first paper
  // kind with flag 16 (index 1) and the default paper of the source
  // (paper 9, index 1, which carries both locale marks).
  data->CDevMode::SetDmDuplex(1);
  data->SetDmDuplexFlags(0);
  data->Set336(2);
  data->SetDmOutputPaper(9);
  EXPECT_EQ(data->IsAutoBinDefault(), 1);
  // Source 3 has no exclusion of its own. While the automatic-bin default is in force it is judged
  // by source 4, whose 0x8400000 contains the bit 0x8000000 that excludes kind 1 but not kind 2.
  EXPECT_EQ(data->IsDuplexKindOkForSource(3, 1), 0) << "replaced by the last 0x2000 source of its class";
  EXPECT_EQ(data->IsDuplexKindOkForSource(3, 2), 1);
  data->SetDmOutputPaper(5);
  EXPECT_EQ(data->IsAutoBinDefault(), 0);
  EXPECT_EQ(data->IsDuplexKindOkForSource(3, 1), 1) << "no substitution";
  // Paper 9 alone is not enough: the paper kind and the paper must both match the default.
  data->Set336(1);
  data->SetDmOutputPaper(9);
  EXPECT_EQ(data->IsAutoBinDefault(), 0) << "another paper kind";

  // A stored automatic-bin paper kind and paper are taken as they are.
  const std::uint32_t kind = 0, paper = 0;
  // The stored numbers are positions, not ids: 0 and 0 stand for paper kind 1 and paper 5. This
  // pair now counts as the default although the search above would not have chosen it.
  ASSERT_EQ(data->Reg().WriteStoredValue(276, &kind, 4, 4), 0u);
  ASSERT_EQ(data->Reg().WriteStoredValue(277, &paper, 4, 4), 0u);
  data->Set336(1);
  data->SetDmOutputPaper(5);
  EXPECT_EQ(data->IsAutoBinDefault(), 1);
}

TEST_F(DataDuplexTest, SourceTestsOfAutoDuplexAndBorderless) {
  // Both sources carry 0x800 in their second word and differ in the first, so the different
  // answers for them come from 0xC00000.
  auto data = Object("A: 0:s16=1\ndat 32 u32 = 0x1\nsource: 0:s16=1 8:u32=" + Hex(0xC00000) +
                     " 12:u32=0x800\nsource: 0:s16=2 12:u32=0x800\n");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->AnySourceWithoutAutoDuplex(), 1);
  data->SetDmSourceIndex(0);
  EXPECT_EQ(data->SourceBlocksAutoDuplex(), 0);
  data->CDevMode::SetDmDuplex(2);
  data->SetDmDuplexFlags(0x20);
  data->SetDmOrientation(2);
  EXPECT_EQ(data->SourceBlocksAutoDuplex(), 1) << "kind 3 in landscape";
  EXPECT_EQ(data->IsBorderlessSource(), 1);
  EXPECT_EQ(data->HasSourceFlag800Only(), 0);
  // The source stays the same here; the scaling flag 0x08 by itself ends the borderless state.
  data->SetDmScalingFlags(0x08);
  EXPECT_EQ(data->IsBorderlessSource(), 0);
  data->SetDmSourceIndex(1);
  EXPECT_EQ(data->SourceBlocksAutoDuplex(), 1);
  EXPECT_EQ(data->HasSourceFlag800Only(), 1);
  EXPECT_EQ(data->HasRollFeature(), 1);
}

}  // namespace
