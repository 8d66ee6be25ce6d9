// The monochrome rows of the bundle: every row is found by the selectors of
// a gray job, names tables that exist, and its gray-to-ink table reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/resource_bundle.h"
#include "printdata/dotscreen/mono/mono_ink.h"
#include "printdata/dotscreen/tables/parameter_table.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/screentables/mono_ink_tables.h"
#include "printdata/screentables/parameter_rows.h"

namespace zel::screentables {
namespace {

namespace ds = zel::dotscreen;

// Opens the built bundle afresh for each test and reads it through DotScreen's own table source,
// so the rows are looked up with the reader's code, not the generator's.
class MonoBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("ZEL_LIB_DIR");
    bundle_ = ResourceBundle::Open(std::filesystem::path(dir ? dir : "lib") / "libScreenTables.so");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use source_
    // without checking it.
    ASSERT_TRUE(bundle_);
    int error = 0;
    memory_ = ds::CreateWorkMemory(&error);
    source_ = ds::OpenTableSource(memory_, bundle_.get(), &error);
    ASSERT_TRUE(source_);
  }
  void TearDown() override { EXPECT_EQ(ds::DestroyWorkMemory(memory_), 0); }

  // Owns the bundle; the table source is given only a plain pointer to it, and the member outlives
  // TearDown.
  std::unique_ptr<ResourceBundle> bundle_;
  ds::WorkMemory* memory_ = nullptr;
  ds::TableSource* source_ = nullptr;
};

// Builds the selectors a gray job would use from each authored row, then checks that the row found
// names the same ink table, dot sizes and screen.
TEST_F(MonoBundle, EveryGrayRowFindsItsTables) {
  for (const MonoParameterRow& r : kMonoParameterRows) {
    SCOPED_TRACE(std::string(r.halftone) + " " + r.media_name + " " + std::to_string(r.horizontal_resolution) + "x" + std::to_string(r.vertical_resolution) + " " +
                 std::to_string(r.inks) + " inks");
    // The row names its halftone as text while the selectors take a number: "ED" is 1, any other
    // name 3.
    const std::int32_t method = std::string(r.halftone) == "ED" ? 1 : 3;
    const std::int32_t ink_set = r.inks == 8 ? kMonoInkSet8 : kMonoInkSet10;
    const ds::ParameterSelectors s{r.inks, r.media_index, kMonoDocumentType, method, ink_set,
                                   r.horizontal_resolution, r.vertical_resolution, kOutputBitCode};
    ds::ParameterBlock block;
    // Fatal, because the checks below read the block this call fills.
    ASSERT_EQ(ds::ReadParameterRow(source_, s, &block), 0);
    EXPECT_EQ(block.row_key, static_cast<std::int32_t>(r.ink_table));
    EXPECT_EQ(block.smb_table, static_cast<std::int32_t>(kMonoDotSize));
    EXPECT_EQ(block.screen_selection, static_cast<std::int32_t>(r.screen));
    EXPECT_EQ(ds::BlackCode(block), 0u);

    auto ink = std::make_unique<ds::mono::MonoInkRecord>();
    ds::mono::MonoInkSetup setup{};
    ASSERT_EQ(ds::mono::ReadInkResource(ink.get(), &setup, r.ink_table, source_), 0);
    EXPECT_EQ(ink->ink_count, static_cast<std::uint32_t>(r.inks));
    EXPECT_EQ(ink->level_count, 256u);
    // 65280 is 255 * 256, the same ceiling the amounts are held to in the test below.
    EXPECT_EQ(setup.amount_max, 65280u);
    // A neutral job leaves the authored amounts as they are (no row reaches
    // the ink limit); a toned one is accepted.
    const auto authored = GrayInkAmounts(r.inks);
    ASSERT_EQ(ds::mono::BuildToneCurve(ink.get(), setup, {0, 0, 100, 0, 0, 0, 0, 0, 0}), 0);
    // Steps of 51 sample six grays, 0, 51 and so on up to 255, so both ends are compared.
    for (int g = 0; g < 256; g += 51)
      for (int c = 0; c < r.inks; ++c) EXPECT_EQ(ink->table[g][c], authored[g][c]) << g << " " << c;
    // Only the return code is checked here; the comparison with the authored amounts has to come
    // before this call, which works on the same record.
    EXPECT_EQ(ds::mono::BuildToneCurve(ink.get(), setup, {20, -30, 120, 5, 0, 0, 0, 0, 0}), 0);
  }
}

// Walks from white (255) down to black (0), so each sum is compared with that of the next lighter
// gray. Equal sums pass: the total ink may level off but never drop.
TEST(MonoInkTables, WhiteLaysNoInkAndDarkerLaysMore) {
  for (int inks : {8, 10}) {
    const auto rows = GrayInkAmounts(inks);
    std::uint64_t previous = 0;
    for (int g = 255; g >= 0; --g) {
      std::uint64_t sum = 0;
      for (std::uint32_t a : rows[g]) {
        EXPECT_LE(a, 65280u);
        sum += a;
      }
      if (g == 255) {
        EXPECT_EQ(sum, 0u);
      }
      EXPECT_GE(sum, previous) << "gray " << g;
      // The limit is multiplied by 256 to bring it to the scale of the amounts.
      EXPECT_LE(sum, kMonoInkLimit * 256u);
      previous = sum;
    }
  }
}

}  // namespace
}  // namespace zel::screentables
