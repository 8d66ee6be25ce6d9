/*
 * Checks how the ink plane buffer and the dither generator lay out, change and restore their data.
 * The fixture gives each test a fresh WorkMemory, and objects created in it are released only by
 * destroying that memory. The buffer tests go from creation and size to clearing, merging and
 * marking single columns, where two neighbouring columns share one 32-bit word per plane and one
 * bitmap bit. The generator tests compare exact words, so a change to the recurrence or to the
 * seed state shows up at once.
 */
#include "printdata/dotscreen/block/ink_plane_buffer.h"

#include <gtest/gtest.h>

#include "printdata/dotscreen/block/dither_generator.h"
#include "printdata/dotscreen/interface/dotscreen.h"

namespace zel::dotscreen {
namespace {

// The assertion in SetUp is fatal, so no test body runs with a null memory_. The two aliases below
// only give the suites their names; both stand for this class.
class Memory : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    ASSERT_TRUE(memory_);
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }
  WorkMemory* memory_ = nullptr;
};

using InkPlanes = Memory;
using Dither = Memory;

// The bitmap has one bit per stride word, rounded up to whole 32-bit words, so a stride of 32
// needs 1 and 34 needs 2. The strides listed fit 2 x (width / 4) + 6 in whole division: 53 gives 2
// x 13 + 6 = 32, 56 gives 2 x 14 + 6 = 34.
TEST_F(InkPlanes, StrideAndBitmapFollowThePageWidth) {
  const struct {
    std::int32_t width;
    std::int32_t stride;
    std::int32_t bitmap_words;
  } cases[] = {{0, 6, 1}, {100, 56, 2}, {3, 6, 1}, {4, 8, 1}, {52, 32, 1}, {53, 32, 1}, {56, 34, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(InkPlaneStrideWords(c.width), c.stride) << c.width;
    EXPECT_EQ(DetailBitmapWords(c.stride), c.bitmap_words) << c.width;
    int status = -1;
    const std::uint64_t before = WorkSize(memory_);
    InkPlaneBuffer* buffer = CreateInkPlaneBuffer(c.width, 3, memory_, &status);
    ASSERT_TRUE(buffer) << c.width;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(buffer->stride_words, c.stride);
    EXPECT_EQ(PlaneCount(buffer), 3);
    EXPECT_FALSE(IsIncomplete(buffer));
    EXPECT_EQ(PlaneRow(buffer, 2), buffer->base + 2 * c.stride);
    // Only the record, the planes and the bitmap may be counted: at width 100 the planes take 3 x
    // 56 x 4 = 672 bytes and the bitmap 2 x 4 = 8.
    EXPECT_EQ(WorkSize(memory_) - before,
              sizeof(InkPlaneBuffer) + 3u * c.stride * 4u + static_cast<unsigned>(c.bitmap_words) * 4u);
  }
}

TEST_F(InkPlanes, PlaneCountsOutsideOneToTenAreRefused) {
  const struct {
    std::int32_t planes;
    int status;
  } cases[] = {{0, kNvhtBadCount}, {11, kNvhtBadCount}, {-1, kNvhtBadCount}, {1, 0}, {10, 0}};
  for (const auto& c : cases) {
    int status = -1;
    InkPlaneBuffer* buffer = CreateInkPlaneBuffer(16, c.planes, memory_, &status);
    EXPECT_EQ(status, c.status) << c.planes;
    EXPECT_EQ(buffer != nullptr, c.status == 0) << c.planes;
  }
  int status = -1;
  // Four planes are an accepted count, so this refusal can only come from the missing memory.
  EXPECT_EQ(CreateInkPlaneBuffer(16, 4, nullptr, &status), nullptr);
  EXPECT_EQ(status, kNvhtMissing);
}

TEST_F(InkPlanes, ClearAndMergeTouchOnlyTheirColumn) {
  int status = 0;
  InkPlaneBuffer* buffer = CreateInkPlaneBuffer(100, 2, memory_, &status);
  ASSERT_TRUE(buffer);
  for (int p = 0; p < 2; ++p) PlaneRow(buffer, p)[2] = 0x11223344u * (p + 1);
  // Marking column 5 adds a bit to the word instead of restarting it, so the word must start at 0
  // for the exact comparison below.
  buffer->detail_bitmap[0] = 0;
  // Column 5 is the right column of block 2: bytes 2 and 0.
  ASSERT_EQ(ClearColumn(buffer, 5), 0);
  EXPECT_EQ(PlaneRow(buffer, 0)[2], 0x11003300u);
  EXPECT_EQ(PlaneRow(buffer, 1)[2], 0x22006600u);
  EXPECT_EQ(buffer->detail_bitmap[0], 1u << 2);
  // Column 4 is its left column: bytes 3 and 1 come from the given words.
  const std::uint32_t words[2] = {0xAABBCCDDu, 0x01020304u};
  ASSERT_EQ(MergeColumn(buffer, words, 4), 0);
  // The bytes are replaced, not ORed: the top byte was 0x11, and 0x11 OR 0xAA would give 0xBB.
  // Bytes 2 and 0 are still 0 from the clearing.
  EXPECT_EQ(PlaneRow(buffer, 0)[2], 0xAA00CC00u);
  EXPECT_EQ(PlaneRow(buffer, 1)[2], 0x01000300u);
  const std::uint32_t right[2] = {0xAABBCCDDu, 0x01020304u};
  ASSERT_EQ(MergeColumn(buffer, right, 5), 0);
  EXPECT_EQ(PlaneRow(buffer, 0)[2], 0xAABBCCDDu);
  EXPECT_EQ(PlaneRow(buffer, 1)[2], 0x01020304u);
}

TEST_F(InkPlanes, IncompleteBuffersAreRefusedAndLeftAlone) {
  int status = 0;
  InkPlaneBuffer* buffer = CreateInkPlaneBuffer(100, 2, memory_, &status);
  ASSERT_TRUE(buffer);
  const std::uint32_t words[2] = {};
  InkPlaneBuffer no_bitmap = *buffer;
  no_bitmap.detail_bitmap = nullptr;
  InkPlaneBuffer eleven = *buffer;
  // words holds two entries, so a merge that went by a count of 11 would read past its end; the
  // count has to be refused first.
  eleven.plane_count = 11;
  EXPECT_EQ(ClearColumn(nullptr, 0), kNvhtMissing);
  EXPECT_EQ(ClearColumn(&no_bitmap, 0), kNvhtMissing);
  EXPECT_EQ(MergeColumn(&no_bitmap, words, 0), kNvhtMissing);
  EXPECT_EQ(ClearColumn(&eleven, 0), kNvhtBadCount);
  EXPECT_EQ(MergeColumn(&eleven, words, 0), kNvhtBadCount);
  EXPECT_TRUE(IsIncomplete(&no_bitmap));
  EXPECT_TRUE(IsIncomplete(nullptr));
}

// Column x belongs to bit (x / 2) mod 32 of word x / 64: 63 gives bit 31 of word 0, 65 gives bit 0
// of word 1. Columns 0 and 64 overwrite their word with 1, which drops stale bits, but marking
// them after later columns of the same word would lose those marks.
TEST_F(InkPlanes, MarkDetailRestartsAWordAtItsFirstBlock) {
  const struct {
    std::uint32_t before[2];
    std::int32_t x;
    std::uint32_t after[2];
  } cases[] = {
      {{0xF0F0F0F0u, 0}, 0, {1, 0}},
      {{0, 0xF0F0F0F0u}, 64, {0, 1}},
      {{0xF0F0F0F0u, 0}, 2, {0xF0F0F0F2u, 0}},
      {{0xF0F0F0F0u, 0}, 3, {0xF0F0F0F2u, 0}},
      {{0, 0}, 63, {0x80000000u, 0}},
      {{0, 0}, 65, {0, 1}},
  };
  for (const auto& c : cases) {
    std::uint32_t bitmap[2] = {c.before[0], c.before[1]};
    MarkDetail(bitmap, c.x);
    EXPECT_EQ(bitmap[0], c.after[0]) << c.x;
    EXPECT_EQ(bitmap[1], c.after[1]) << c.x;
  }
}

TEST_F(InkPlanes, MarkDetailUpToStaysInsideTheBitmap) {
  int status = 0;
  InkPlaneBuffer* buffer = CreateInkPlaneBuffer(100, 1, memory_, &status);  // 2 bitmap words
  ASSERT_TRUE(buffer);
  MarkDetailUpTo(buffer, 0);
  EXPECT_EQ(buffer->detail_bitmap[0], 0u);
  MarkDetailUpTo(buffer, 63);
  EXPECT_EQ(buffer->detail_bitmap[0], 0xFFFFFFFFu);
  EXPECT_EQ(buffer->detail_bitmap[1], 0u);
  // A column beyond the page sets the whole bitmap and nothing after it.
  const std::uint64_t size = WorkSize(memory_);
  // 100000 / 2 is 50000 blocks, far more than the 64 bits held here, so the fill has to be cut to
  // the bitmap's length.
  MarkDetailUpTo(buffer, 100000);
  EXPECT_EQ(buffer->detail_bitmap[1], 0xFFFFFFFFu);
  EXPECT_EQ(WorkSize(memory_), size);
}

TEST_F(Dither, FirstValuesFromTheSeedState) {
  int status = -1;
  DitherGenerator* g = CreateGenerator(memory_, &status);
  ASSERT_TRUE(g);
  EXPECT_EQ(status, 0);
  // n = ((s3 x 2) + (s2 >> 31)) XOR ((s1 x 8) + (s0 >> 29)), worked by hand:
  // (0x2F720C36 + 0) XOR (0x0C380D70 + 1) = 0x234A0147.
  const std::uint32_t expected[] = {0x234A0147u, 0x8799B659u, 0x595E0960u, 0x7C393A00u, 0x8C64498Cu, 0xEEFABCB6u};
  for (std::uint32_t e : expected) EXPECT_EQ(NextRandom(g), e);
  // Each draw shifts the state and puts the new word in s[0]. The fifth draw is the first made
  // wholly from drawn words: (0x234A0147 x 2 + 1) XOR (0x595E0960 x 8 + 3) = 0x4694028F XOR
  // 0xCAF04B03 = 0x8C64498C, modulo 2^32.
  EXPECT_EQ(g->s[0], 0xEEFABCB6u);
  EXPECT_EQ(g->s[1], 0x8C64498Cu);
}

// DrawSeed accepts 0x01000000 to 0xFF000000, both ends included, and otherwise repeats x 17 - 1
// modulo 2^32 until the value fits. The first state draws 0x007FFFFF x 2 + 1 = 0x00FFFFFF, just
// below the range, and one step makes it 0x10FFFFEE.
TEST_F(Dither, SeedsStayInsideTheirRange) {
  const struct {
    DitherGenerator state;
    std::uint32_t seed;
  } cases[] = {
      {{{0, 0, 0x80000000u, 0x007FFFFFu}}, 0x10FFFFEEu},  // 0x00FFFFFF x 17 - 1
      {{{0, 0, 0x80000000u, 0x7F800000u}}, 0xEF000010u},  // 0xFF000001 x 17 - 1
      {{{0, 0, 0, 0x7F800000u}}, 0xFF000000u},            // returned as it is
      {{{0, 0, 0, 0x00800000u}}, 0x01000000u},            // returned as it is
      {{{0, 0, 0, 0}}, 0xFE78ABA9u},                       // 0 takes seven steps
  };
  for (const auto& c : cases) {
    DitherGenerator g = c.state;
    EXPECT_EQ(DrawSeed(&g), c.seed);
  }
  DitherGenerator g = kDitherSeedState;
  EXPECT_EQ(DrawSeed(&g), 0x234A0147u);
  // StepSeed steps even a value already in range; the range test belongs to DrawSeed. The offset
  // 0x23 on the next line is the top byte of the seed.
  EXPECT_EQ(StepSeed(0x234A0147u), 0x234A0147u * 17u - 1u);
  EXPECT_EQ(DitherOffset(0x234A0147u), 0x23u);
}

TEST_F(Dither, PageEndPutsTheSeedStateBack) {
  int status = 0;
  DitherGenerator* g = CreateGenerator(memory_, &status);
  ASSERT_TRUE(g);
  for (int i = 0; i < 37; ++i) NextRandom(g);
  ReseedGenerator(g);
  EXPECT_EQ(NextRandom(g), 0x234A0147u);
  DitherGenerator copy{};
  EXPECT_EQ(CopyGenerator(&copy, g), 0);
  // The copy has its own state, so both draws give the same word in whichever order they are
  // evaluated; shared state would give two successive words.
  EXPECT_EQ(NextRandom(&copy), NextRandom(g));
  EXPECT_EQ(CopyGenerator(nullptr, g), 1);
  EXPECT_EQ(CopyGenerator(&copy, nullptr), 1);
  EXPECT_EQ(NextRandom(nullptr), 0u);
  EXPECT_EQ(DrawSeed(nullptr), 0u);
  ReseedGenerator(nullptr);
  EXPECT_EQ(CreateGenerator(nullptr, &status), nullptr);
  EXPECT_EQ(status, kNvhtMissing);
}

}  // namespace
}  // namespace zel::dotscreen
