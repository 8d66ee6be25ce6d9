// Halftone's and HalftonePageEnd's checks on handles made by hand: every
// case here returns before an engine's band stages run.
#include <gtest/gtest.h>

#include "printdata/dotscreen/block/block_engine.h"
#include "printdata/dotscreen/interface/halftone_interface.h"
#include "printdata/dotscreen/mono/mono_engine.h"

namespace zel::dotscreen {
namespace {

// Holds one handle per engine kind, wired to engines and holders that are members of the fixture.
// Each test gets a new fixture, so it may break the wiring without affecting the next one.
class Checks : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    block_ = CreateHalftoneHandle(EngineKind::kBlock, &error);
    mono_ = CreateHalftoneHandle(EngineKind::kMono, &error);
    ASSERT_TRUE(block_ && mono_);
    // These addresses just have to be non-null. Nothing of the stage types lives there, so a case
    // that got past the checks and ran a stage would read unrelated memory.
    block_engine_.ink_plane_buffer = reinterpret_cast<InkPlaneBuffer*>(&parts_[0]);
    block_engine_.dither_generator = &block_generator_;
    block_engine_.separation_stage = reinterpret_cast<SeparationStage*>(&parts_[1]);
    block_engine_.screen_stage = reinterpret_cast<ScreenStage*>(&parts_[2]);
    block_engine_.post_pass = reinterpret_cast<PostPass*>(&parts_[3]);
    block_engine_.page_width = 100;
    mono_engine_.dither_generator = &mono_generator_;
    mono_engine_.column_kernels = reinterpret_cast<MonoColumnKernels*>(&parts_[4]);
    mono_engine_.table_record = reinterpret_cast<MonoTableRecord*>(&parts_[5]);
    mono_engine_.page_width = 100;
    block_holder_.engine = &block_engine_;
    mono_holder_.engine = &mono_engine_;
    block_->engine_holder = &block_holder_;
    mono_->engine_holder = &mono_holder_;
    // Both rows share one buffer, since the cases depend on which pointers are present and not on
    // pixel data.
    rows_in_.source[0] = rows_in_.source[1] = source_;
    rows_out_.rows[0] = rows_out_.rows[1] = output_;
  }
  // Also runs after tests that cleared an engine part or the mono handle's holder, so ending a
  // handle must succeed in that state too.
  void TearDown() override {
    EXPECT_EQ(EndHalftone(block_), 0);
    EXPECT_EQ(EndHalftone(mono_), 0);
  }

  HalftoneHandle* block_ = nullptr;
  HalftoneHandle* mono_ = nullptr;
  long parts_[6] = {};
  DitherGenerator block_generator_ = kDitherSeedState;
  DitherGenerator mono_generator_ = kDitherSeedState;
  BlockEngine block_engine_{};
  MonoEngine mono_engine_{};
  EngineHolder block_holder_{};
  EngineHolder mono_holder_{};
  std::uint8_t source_[400] = {};
  std::uint8_t output_[400] = {};
  HalftoneRowsIn rows_in_{};
  HalftoneRowsOut rows_out_{};
};

// Index 0 is the upper row and 1 the lower. One row needs the upper pointers; two rows need the
// lower ones as well. With a page width of 100, column 92 has room for 8 pixels, so 9 is the first
// width refused. For column faults the engines differ: block reports kNvhtMissing, mono
// kNvhtBadRows. The last case, 90 + 0x7FFFFFF0, exceeds the signed 32-bit range, so a plain 32-bit
// sum could wrap to a negative number and pass as inside the page.
TEST_F(Checks, RowsAndCounts) {
  HalftoneRowsOut lower_missing = rows_out_;
  lower_missing.rows[1] = nullptr;
  HalftoneRowsIn upper_missing = rows_in_;
  upper_missing.source[0] = nullptr;
  const struct {
    const char* what;
    const HalftoneRowsIn* in;
    const HalftoneRowsOut* out;
    std::int32_t rows;
    std::int32_t x;
    std::int32_t width;
    int block;
    int mono;
  } cases[] = {
      {"no input record", nullptr, &rows_out_, 1, 0, 8, kNvhtBadRows, kNvhtBadRows},
      {"no output record", &rows_in_, nullptr, 1, 0, 8, kNvhtBadRows, kNvhtBadRows},
      {"two rows, lower output row missing", &rows_in_, &lower_missing, 2, 0, 8, kNvhtBadRows, kNvhtBadRows},
      {"one row, upper source row missing", &upper_missing, &rows_out_, 1, 0, 8, kNvhtBadRows, kNvhtBadRows},
      {"row count 3", &rows_in_, &rows_out_, 3, 0, 8, kNvhtBadRows, kNvhtBadRows},
      {"row count 0", &rows_in_, &rows_out_, 0, 0, 8, kNvhtBadRows, kNvhtBadRows},
      {"one pixel beyond the page", &rows_in_, &rows_out_, 2, 92, 9, kNvhtMissing, kNvhtBadRows},
      {"negative column", &rows_in_, &rows_out_, 1, -1, 8, kNvhtMissing, kNvhtBadRows},
      {"width beyond the 32-bit range", &rows_in_, &rows_out_, 1, 90, 0x7FFFFFF0, kNvhtMissing, kNvhtBadRows},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HalftoneRows(block_, c.in, c.out, 50, 0, c.width, c.x, c.rows, 0), c.block) << c.what;
    EXPECT_EQ(HalftoneRows(mono_, c.in, c.out, 50, 0, c.width, c.x, c.rows, 0), c.mono) << c.what;
  }
}

// The steps build on each other: what one line breaks stays broken until a later line restores it.
// An unknown kind, an empty holder or a missing holder counts as no engine. A missing part counts
// as kNvhtMissing for rows, while the page end answers with its single no-engine code.
TEST_F(Checks, MissingHandlesEnginesAndParts) {
  EXPECT_EQ(HalftoneRows(nullptr, &rows_in_, &rows_out_, 50, 0, 8, 0, 1, 0), kNvhtNoEngine);
  block_->engine_kind = static_cast<EngineKind>(2);
  EXPECT_EQ(HalftoneRows(block_, &rows_in_, &rows_out_, 50, 0, 8, 0, 1, 0), kNvhtNoEngine);
  EXPECT_EQ(EndPage(block_), kNvhtPageEndNoEngine);
  // Restored before the next check, so that the empty holder alone causes the failure.
  block_->engine_kind = EngineKind::kBlock;
  block_holder_.engine = nullptr;
  EXPECT_EQ(HalftoneRows(block_, &rows_in_, &rows_out_, 50, 0, 8, 0, 1, 0), kNvhtNoEngine);
  EXPECT_EQ(EndPage(block_), kNvhtPageEndNoEngine);
  block_holder_.engine = &block_engine_;
  block_engine_.post_pass = nullptr;
  EXPECT_EQ(HalftoneRows(block_, &rows_in_, &rows_out_, 50, 0, 8, 0, 1, 0), kNvhtMissing);
  // `post_pass` is still null here, so the page end meets an engine that lacks two parts.
  block_engine_.screen_stage = nullptr;
  EXPECT_EQ(EndPage(block_), kNvhtPageEndNoEngine);
  mono_engine_.table_record = nullptr;
  EXPECT_EQ(HalftoneRows(mono_, &rows_in_, &rows_out_, 50, 0, 8, 0, 1, 0), kNvhtMissing);
  mono_->engine_holder = nullptr;
  EXPECT_EQ(EndPage(mono_), kNvhtPageEndNoEngine);
  EXPECT_EQ(EndPage(nullptr), kNvhtPageEndNoEngine);
}

TEST_F(Checks, PageEndPutsTheMonochromeGeneratorBackIntoItsSeedState) {
  // Five draws move the generator away from its seed; without them the comparison below would hold
  // even if the page end did nothing.
  for (int i = 0; i < 5; ++i) NextRandom(&mono_generator_);
  EXPECT_EQ(EndPage(mono_), 0);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(mono_generator_.s[w], kDitherSeedState.s[w]);
}

TEST_F(Checks, WorkSizeOfAHandle) {
  // A fresh handle: one slot table and the 12-byte handle record (typed,
  // so its size here is the record's own).
  EXPECT_EQ(WorkSizeOf(block_), kSlotTableSize + sizeof(HalftoneHandle));
  int error = 0;
  ASSERT_TRUE(WorkAllocate(block_->work_memory, 100, false, &error));
  // The size grows by exactly the bytes asked for, with no rounding or block header counted. The
  // block isn't given back here, so TearDown ends a handle that still has it allocated.
  EXPECT_EQ(WorkSizeOf(block_), kSlotTableSize + sizeof(HalftoneHandle) + 100);
  EXPECT_EQ(WorkSizeOf(nullptr), 0u);
}

}  // namespace
}  // namespace zel::dotscreen
