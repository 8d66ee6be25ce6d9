/*
 * Checks which settings a separation stage is created for, and which buffer columns a row pair
 * fills. The fixture links the output description, a small colour table record and the merged
 * settings by pointer, so a test changes a field in place and the next CreateSeparationStage call
 * sees it. Stages, plane buffer and generator are created from one work memory, and the teardown
 * expects that memory to be destroyed with code 0.
 */
#include "printdata/dotscreen/separation/separation_stage.h"

#include <gtest/gtest.h>

#include <vector>

#include "printdata/dotscreen/block/block_stages.h"

namespace zel::dotscreen {
namespace {

class Stage : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    ASSERT_TRUE(memory_);
    // A colour table of two nodes a channel: ink i is channel i mod 3.
    nodes_ = {0, 255};
    // Axis a runs slowest and the ink fastest, so the node a, b, c = 1, 0, 1 adds 255, 0, 255, 255
    // for its four inks.
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b)
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < 4; ++i) table_.push_back(static_cast<std::uint8_t>(255 * (i % 3 == 0 ? a : i % 3 == 1 ? b : c)));
    record_.dot_gain[0] = record_.dot_gain[1] = 100;
    record_.output_count = 4;
    record_.dimensions = 3;
    for (int axis = 0; axis < 3; ++axis) {
      record_.nodes[axis] = 2;
      record_.node_values[axis][0] = 0;
      record_.node_values[axis][1] = 255;
    }
    record_.table = table_.data();
    output_.pageWidth = 64;
    triple_.output = &output_;
    merged_.output = &triple_;
    merged_.primary_profile = &record_;
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }

  WorkMemory* memory_ = nullptr;
  std::vector<std::uint8_t> nodes_, table_;
  ColourTableRecord record_{};
  OutputDescription output_{};
  OutputTriple triple_{};
  MergedSettings merged_{};
  std::uint32_t codes_[10] = {1, 2, 3, 0};
};

TEST_F(Stage, CreationChecks) {
  struct Case {
    const char* what;
    int input, scale, planes, rc;
  };
  const Case cases[] = {
      {"RGB, four inks", 0, 0, 4, 0},
      {"ink amounts, any plane count", 8, 1027, 3, 0},
      {"input kind 4", 4, 0, 4, kNvhtBadCount},
      {"input kind 5", 5, 0, 4, kNvhtBadCount},
      {"scale code 5", 0, 5, 4, kNvhtBadCount},
      {"eleven planes", 8, 0, 11, kNvhtMissing},
      {"RGB into three inks: no kernel", 0, 0, 3, kNvhtMissing},
  };
  for (const Case& c : cases) {
    output_.inputKind = c.input;
    output_.horizontalScale = c.scale;
    // The ink count of the record follows the planes for RGB only. The ink amount case asks for 3
    // planes while the record says 4, and must still succeed.
    record_.output_count = c.input == 0 ? c.planes : 4;
    // With a nonzero start, a good case passes only if the creation really writes 0.
    int status = -1;
    SeparationStage* stage = CreateSeparationStage(merged_, c.planes, codes_, memory_, &status);
    EXPECT_EQ(status, c.rc) << c.what;
    EXPECT_EQ(stage != nullptr, c.rc == 0) << c.what;
  }
  int status = 0;
  // The copy shares the output description with merged_, so the missing profile is the only thing
  // taken away.
  MergedSettings no_profile = merged_;
  no_profile.primary_profile = nullptr;
  EXPECT_EQ(CreateSeparationStage(no_profile, 4, codes_, memory_, &status), nullptr);
  EXPECT_EQ(status, kNvhtMissing);
}

TEST_F(Stage, OddPhaseAndEndGoToTheColumnKernel) {
  // Ink amounts pass through: plane p of pixel i holds 10 i + p, so every
  // buffer column shows which pixel filled it.
  output_.inputKind = 8;
  output_.horizontalScale = 0;
  int status = 0;
  SeparationStage* stage = CreateSeparationStage(merged_, 4, codes_, memory_, &status);
  ASSERT_TRUE(stage) << status;
  InkPlaneBuffer* planes = CreateInkPlaneBuffer(64, 4, memory_, &status);
  DitherGenerator* generator = CreateGenerator(memory_, &status);
  // The fill byte 238 is neither 0 nor an input amount, so cleared, written and untouched columns
  // can be told apart.
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < planes->stride_words; ++i) PlaneRow(planes, p)[i] = 0xEEEEEEEE;
  std::vector<std::uint8_t> up(4 * 16), lo(up.size());
  for (int i = 0; i < 16; ++i)
    for (int p = 0; p < 4; ++p) up[4 * i + p] = static_cast<std::uint8_t>(10 * i + p), lo[4 * i + p] = static_cast<std::uint8_t>(200 - i);
  const HalftoneRowsIn in{{up.data(), lo.data()}, {nullptr, nullptr}};
  std::uint8_t out_rows[2][64] = {};
  const HalftoneRowsOut out{{out_rows[0], out_rows[1]}};
  // Phase 3, width 10: columns 0 to 2 cleared, 3 alone, 4 to 11 in pairs,
  // 12 alone, 13 to 15 cleared.
  ASSERT_EQ(SeparateRowPair(stage, planes, generator, HalftoneBand{&in, &out, 16, 3, 10, 0, 2, 0}), 0);
  // A word holds two columns: the upper row's amount of the even column in bits 24 to 31, that of
  // the odd one in bits 16 to 23. Column 3 is therefore read from bits 16 to 23 of word 1.
  auto column = [&](int plane, int x) {
    const std::uint32_t w = PlaneRow(planes, plane)[x / 2];
    return x % 2 ? static_cast<int>((w >> 16) & 0xFF) : static_cast<int>(w >> 24);
  };
  for (int x = 0; x < 3; ++x) EXPECT_EQ(column(1, x), 0) << x;
  // Column 3 holds pixel 0 and column 12 pixel 9, so plane 1 runs from 1 to 91.
  for (int x = 3; x < 13; ++x) EXPECT_EQ(column(1, x), 10 * (x - 3) + 1) << x;
  for (int x = 13; x < 16; ++x) EXPECT_EQ(column(1, x), 0) << x;
  // The last pixel ends at column 13, which is rounded up to 16. Word 8 holds columns 16 and 17
  // and must keep the fill.
  EXPECT_EQ(PlaneRow(planes, 1)[8], 0xEEEEEEEEu);  // beyond the rounded end
  // Scale code 1 needs even widths; -1 takes any.
  output_.horizontalScale = 1;
  SeparationStage* doubling = CreateSeparationStage(merged_, 4, codes_, memory_, &status);
  ASSERT_TRUE(doubling);
  EXPECT_EQ(SeparateRowPair(doubling, planes, generator, HalftoneBand{&in, &out, 16, 0, 5, 0, 2, 0}), kNvhtBadRows);
  EXPECT_EQ(SeparateRowPair(doubling, planes, generator, HalftoneBand{&in, &out, 16, 0, 6, 0, 2, 0}), 0);
  output_.horizontalScale = -1;
  SeparationStage* halving = CreateSeparationStage(merged_, 4, codes_, memory_, &status);
  ASSERT_TRUE(halving);
  EXPECT_EQ(SeparateRowPair(halving, planes, generator, HalftoneBand{&in, &out, 16, 0, 3, 0, 2, 0}), 0);
  // Patterns and their periods.
  std::int32_t period = 0;
  ResamplingPattern p{};
  ASSERT_TRUE(PatternForScale(2051, &p, &period));
  EXPECT_EQ(period, 8);
  EXPECT_EQ(p.columns, 0x11211121u);
  ASSERT_TRUE(PatternForScale(1027, &p, &period));
  EXPECT_EQ(period, 4);
  // An unsupported code is reported by the return value.
  EXPECT_FALSE(PatternForScale(4, &p, &period));
}

}  // namespace
}  // namespace zel::dotscreen
