// The settings object's layout restriction and the restriction bit 2 of
// the word at 884 over builder-made model data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Checks two rules over small model texts: when a page layout is forced back to 1, and when bit 2
// of the word at 884 is set, cleared or left alone. A case writes the source, the papers and the
// old state into an object, runs the rule and then compares the fields the rule may change.
class DataLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_)); }

  std::unique_ptr<CData> Object(const std::string& model) {
    return zel::test::BuiltSettingsObject(package_, model, &records_);
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records_;
};

// Source index 0 restricts layouts, 1 does not, 2 restricts but takes
// paper without borders (flag 0x800 only). Papers 5 and 6 are of the
// categories 2 and 3, paper 8 is square.
const char kLayoutModel[] =
    "source: 0:s16=1 8:u32=0x1000\n"
    "source: 0:s16=2\n"
    "source: 0:s16=3 8:u32=0x1000 12:u32=0x800\n"
    "paper: 0:s16=9 8:s32=100 12:s32=200 16:u32=0x3F\n"
    "paper: 0:s16=5 6:u16=2 8:s32=100 12:s32=200 16:u32=0x3F\n"
    "paper: 0:s16=6 6:u16=3 8:s32=100 12:s32=200 16:u32=0x3F\n"
    "paper: 0:s16=8 8:s32=100 12:s32=100 16:u32=0x3F\n";

TEST_F(DataLayoutTest, LayoutRestrictionBySourceAndPaperCategory) {
  auto data = Object(kLayoutModel);
  ASSERT_NE(data, nullptr);
  const struct {
    std::int32_t source, paper, output, layout;
    int restricted, applied;
  } cases[] = {
      {1, 9, 9, 2, 0, 0},  {0, 9, 9, 2, 1, 1},  {2, 9, 9, 2, 0, 1}, {2, 9, 9, -1, 0, 0},
      {1, 5, 9, 2, 1, 1},  {1, 9, 6, 2, 1, 1},  {1, 8, 8, 2, 0, 1}, {1, 8, 8, 1, 0, 0},
      {0, 9, 9, -1, 1, 1},
  };
  // One object serves all cases, so the fields a case depends on are written afresh. The source
  // here is an index, not an id: 1 is the second record, the one without flags.
  for (const auto& c : cases) {
    data->SetDmSourceIndex(c.source);
    data->SetDmPaperSize(c.paper);
    data->SetDmOutputPaper(static_cast<std::uint32_t>(c.output));
    data->SetDmLayout(c.layout);
    // Set beforehand so that clearing it shows. The bit must go together with the change of layout
    // to 1 and stay when nothing is applied.
    data->SetBits456(0x40, 1);
    const std::string name = "source " + std::to_string(c.source) + ", papers " + std::to_string(c.paper) + "/" +
                             std::to_string(c.output) + ", layout " + std::to_string(c.layout);
    EXPECT_EQ(data->IsLayoutRestricted(), c.restricted) << name;
    EXPECT_EQ(data->GetDmLayout(), c.layout) << name << ": the test changes nothing";
    // The two answers can differ. Source index 2 and the square paper 8 are not reported as
    // restricted, yet layout 2 is still put back to 1; layout -1 on source 2 and layout 1 on paper
    // 8 stay as they are.
    EXPECT_EQ(data->ApplyLayoutRestriction(), c.applied) << name;
    EXPECT_EQ(data->GetDmLayout(), c.applied ? 1 : c.layout) << name;
    EXPECT_EQ(data->TestBits456(0x40), c.applied ? 0 : 1) << name;
  }
}

TEST_F(DataLayoutTest, RestrictionBit2FromModelSourcePaperKindAndOutputPaper) {
  // Source 1 is plain; 2 has 0x100 in its second word; 3 has 0x20000 in
  // its first; 4 is a class-A source. Paper kind 7 has flag 0x200000.
  const std::string sources =
      "source: 0:s16=1\nsource: 0:s16=2 12:u32=0x100\nsource: 0:s16=3 8:u32=0x20000\n"
      "source: 0:s16=4 8:u32=0x400000\nkind: 0:u32=6\nkind: 0:u32=7 8:u32=0x200000\n";
  const struct {
    const char* name;
    std::string extra;
    std::int32_t source;
    std::uint32_t paper_kind;
    bool duplex_kind2;
    int before, after;
  } cases[] = {
      {"shared edges with duplex kind 2", "dat 32 u32 = 0x4000\ndat 20 u32 = 0x800000\n", 1, 6, true, 1, 0},
      {"shared edges, kind 1", "dat 32 u32 = 0x4000\ndat 20 u32 = 0x800000\n", 1, 6, false, 0, 1},
      {"source second word 0x100", "dat 20 u32 = 0x800000\n", 2, 6, false, 1, 0},
      {"model flag", "dat 20 u32 = 0x800000\n", 3, 6, false, 0, 1},
      {"source first word 0x20000", "", 3, 6, false, 1, 0},
      {"roll model, class-A source", "dat 28 u32 = 0x200\n", 4, 7, false, 0, 1},
      {"roll model, paper kind flag", "dat 28 u32 = 0x200\n", 1, 7, false, 1, 0},
      {"output paper says 1", "paper: 0:s16=9 16:u32=0x3 20:u32=0x400 46:u8=1\n", 1, 6, false, 0, 1},
      {"output paper says 2", "paper: 0:s16=9 16:u32=0x3 20:u32=0x400 46:u8=2\n", 1, 6, false, 1, 0},
      {"output paper without its flag", "paper: 0:s16=9 16:u32=0x3 46:u8=2\n", 1, 6, false, 1, 1},
      {"output paper not for the source: user size paper",
       "paper: 0:s16=9 16:u32=0x2 20:u32=0x400 46:u8=2\npaper: 0:s16=256 16:u32=0x3 20:u32=0x400 46:u8=1\n"
       "paper: 0:s16=4 16:u32=0x3 20:u32=0x400 46:u8=2\n",
       1, 6, false, 0, 1},
      {"output paper not for the source: last paper",
       "paper: 0:s16=9 16:u32=0x2 20:u32=0x400 46:u8=1\npaper: 0:s16=4 16:u32=0x3 20:u32=0x400 46:u8=2\n", 1,
       6, false, 1, 0},
      {"no papers", "", 1, 6, false, 1, 1},
  };
  // The model differs from case to case, so a new object is built. The source is an id here.
  // Source 3 clears the bit through its own 0x20000, but with 0x800000 in the model word at 20 the
  // bit is set instead.
  for (const auto& c : cases) {
    auto data = Object(sources + c.extra);
    ASSERT_NE(data, nullptr);
    data->SetDmDefaultSource(c.source);
    // Paper 9 is asked for throughout. With mask 0x2 it lacks the first bit for source index 0,
    // and then the record of paper 256 decides, or the last paper record when there is no 256.
    data->SetDmOutputPaper(9);
    data->Set336(c.paper_kind);
    if (c.duplex_kind2) {
      data->SetDmDuplex(2);
      data->SetBitsDmDuplexFlags(4, 1);
    }
    // The start value is the opposite of the result wherever the rule decides. In the two cases of
    // 1 and 1 it has nothing to go by, and the bit must survive.
    data->SetBits884(2, c.before);
    data->RefreshRestriction2();
    EXPECT_EQ(data->TestBits884(2), c.after) << c.name;
  }
}

}  // namespace
