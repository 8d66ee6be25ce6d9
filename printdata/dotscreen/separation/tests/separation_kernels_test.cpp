/*
 * Runs the separation and pass-through kernels on small synthetic rows and compares plane words,
 * detail bits, seed and cursor with expected values. The broad test takes these from
 * SeparationModel, started with the same table, rows and seed; the others work them out by hand
 * for edge limits, run limits, exact grid nodes and single columns. Kernels write into an
 * InkPlaneBuffer, two columns to a word, and move the cursor on, so each comparison needs a fresh
 * cursor. Tables and buffers belong to the fixture's work memory and go with it.
 */
#include "printdata/dotscreen/separation/separation_kernels.h"

#include <gtest/gtest.h>

#include "printdata/dotscreen/separation/tests/separation_model.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zel::dotscreen {
namespace {

using namespace testing;

constexpr int kWidth = 96;

// Builds a 32-node table for k inks. The source bytes sit in static vectors, one per ink count, so
// pointers to them stay valid after the return; a second call with the same k refills its vector.
SeparationTable* Table(WorkMemory* memory, int k) {
  // A colour table with ink i rising along channel i mod 3 and the rest
  // mixed in, so that every ink of every entry differs.
  static std::vector<std::uint8_t> nodes = {0, 64, 128, 192, 255};
  static std::vector<std::uint8_t> tables[11];
  const int n = 5;
  // A seven-ink table has eight bytes per node, so the output count is 8 while the ink count stays
  // 7.
  const int kt = k == 7 ? 8 : k;
  std::vector<std::uint8_t>& t = tables[k];
  t.clear();
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      for (int c = 0; c < n; ++c)
        for (int i = 0; i < kt; ++i) {
          const int node[3] = {nodes[a], nodes[b], nodes[c]};
          // Ink 1 at nodes 64, 128, 0 gets (128 x 9 + 0 x 1) / 10 = 115. Ink 0 follows channel 0
          // alone.
          t.push_back(static_cast<std::uint8_t>((node[i % 3] * (10 - i) + node[(i + 1) % 3] * i) / 10));
        }
  const SeparationSource src{{140, 100}, kt, n, nodes.data(), t.data(), nullptr};
  int error = 0;
  auto* table = static_cast<SeparationTable*>(WorkAllocate(memory, sizeof(SeparationTable), true, &error));
  static const std::uint32_t codes[10] = {1, 2, 3, 0, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(BuildSeparationTable(table, &src, k, codes, 32, memory), 0);
  return table;
}

// Rows with flat stretches, gentle ramps, and sharp edges.
void Image(int channels, std::size_t pixels, std::uint32_t seed, std::vector<std::uint8_t>* up,
           std::vector<std::uint8_t>* lo) {
  up->resize(pixels * channels);
  lo->resize(pixels * channels);
  for (std::size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < channels; ++c) {
      seed = seed * 1664525u + 1013904223u;
      // Regions are six pixels long and repeat every 24. In the noise region the lower row is the
      // inverse of the upper, which makes most blocks there detail; elsewhere the rows differ by
      // at most 8, so the edge limit is not reached between them.
      const int region = static_cast<int>(i / 6) % 4;
      int v;
      switch (region) {
        case 0: v = 120 + c * 30; break;                                       // flat
        case 1: v = static_cast<int>(40 + i * 3 + c * 7) % 256; break;        // ramp
        case 2: v = static_cast<int>(seed >> 24); break;                      // noise
        default: v = 200 - static_cast<int>(i % 6) * (c + 1) * 3; break;      // gentle slope
      }
      (*up)[i * channels + c] = static_cast<std::uint8_t>(v);
      (*lo)[i * channels + c] = static_cast<std::uint8_t>(region == 2 ? 255 - v : std::min(255, v + 4 * c));
    }
  }
}

class Kernels : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    ASSERT_TRUE(memory_);
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }
  InkPlaneBuffer* Buffer(int planes) {
    int status = 0;
    InkPlaneBuffer* b = CreateInkPlaneBuffer(kWidth, planes, memory_, &status);
    EXPECT_TRUE(b);
    return b;
  }
  // Block 0 is the lowest bit of word 0, block 32 the lowest of word 1.
  static bool Detail(InkPlaneBuffer* b, int block) { return (b->detail_bitmap[block / 32] >> (block % 32)) & 1; }
  WorkMemory* memory_ = nullptr;
};

TEST_F(Kernels, RowPairSeparationEqualsTheModel) {
  struct Case {
    int k;
    Pattern pattern;
    int x0, x1;
  };
  // The starts at 2 and 6 fall in the middle of a four-column group, where the first block must
  // draw an offset of its own and then take the shifted one.
  const Case cases[] = {
      {1, kOneToOne, 0, 96},     {4, kOneToOne, 2, 90},   {5, kOneToOne, 0, 64},   {6, kOneToOne, 4, 96},
      {7, kOneToOne, 0, 96},     {8, kThreeToOne, 0, 90}, {10, kOneToOne, 0, 96},  {6, kHalving, 0, 96},
      {1, kHalving, 6, 70},      {4, kFourToThree, 0, 96}, {10, kHalving, 2, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "k " << c.k << " scale " << c.pattern.scale << " x0 " << c.x0);
    const SeparationTable* table = Table(memory_, c.k);
    InkPlaneBuffer* planes = Buffer(c.k);
    const int ch = c.k == 1 ? 1 : 3;
    std::vector<std::uint8_t> up, lo;
    // Four pixels per column are more than enough: halving, which reads the most, takes two.
    Image(ch, 4 * kWidth, static_cast<std::uint32_t>(c.k * 7 + c.x0), &up, &lo);
    SeparationModel model{table, c.k, std::vector<std::vector<std::uint32_t>>(c.k, std::vector<std::uint32_t>(kWidth / 2)),
                std::vector<bool>(kWidth / 2), 0x8A31C5E7u};
    model.Run(up, lo, c.pattern, c.x0, c.x1);

    RowCursor cursor{up.data(), lo.data(), nullptr, nullptr};
    const ResamplingPattern pattern{c.pattern.scale, c.pattern.columns, c.pattern.advances, c.pattern.count};
    std::uint32_t seed = 0x8A31C5E7u;
    // Halving has a kernel of its own, chosen by the negative scale code; the other patterns share
    // one. The seed is passed by address and comes back advanced once per block, as the model's
    // does.
    SeparatingPairKernel(c.k, c.pattern.scale < 0)(planes, &seed, &cursor, &pattern, table, c.x0, c.x1);
    EXPECT_EQ(seed, model.seed);
    int flat = 0, detailed = 0;
    for (int block = c.x0 / 2; block < c.x1 / 2; ++block) {
      ASSERT_EQ(Detail(planes, block), model.detail[block]) << "block " << block;
      (model.detail[block] ? detailed : flat)++;
      for (int p = 0; p < c.k; ++p) {
        ASSERT_EQ(PlaneRow(planes, p)[block], model.planes[p][block]) << "plane " << p << " block " << block;
      }
    }
    // Guards the test itself: a row of only flat or only detail blocks would leave one branch
    // unchecked.
    EXPECT_GT(flat, 3);
    EXPECT_GT(detailed, 3);
  }
}

TEST_F(Kernels, EdgeAndRunLimits) {
  const SeparationTable* table = Table(memory_, 4);
  InkPlaneBuffer* planes = Buffer(4);
  const ResamplingPattern pattern{0, 0x22222222, 0x22222222, 8};
  struct Case {
    const char* what;
    std::array<std::uint8_t, 6> up0, up1;  // two pixels of the first block, upper row
    std::array<std::uint8_t, 6> up2;       // upper-left of the second block (and its other pixels)
    bool detail0, detail1;
  };
  // The lower row repeats the upper one; the second block is flat.
  const Case cases[] = {
      {"difference 25 is flat", {100, 100, 100, 125, 100, 100}, {}, {100, 100, 100, 0, 0, 0}, false, false},
      {"difference 26 is detail", {100, 100, 100, 126, 100, 100}, {}, {100, 100, 100, 0, 0, 0}, true, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> up(24), lo;
    std::copy(c.up0.begin(), c.up0.end(), up.begin());
    // Both pixels of the second block get the same colour, so it has no edge of its own and must
    // stay flat after either kind of first block.
    for (int i = 0; i < 2; ++i) std::copy(c.up2.begin(), c.up2.begin() + 3, up.begin() + 6 + 3 * i);
    lo = up;
    RowCursor cursor{up.data(), lo.data(), nullptr, nullptr};
    std::uint32_t seed = 0x40000000;
    // Columns 0 to 3 make two blocks. In the first, channel 0 goes from 100 to 125 or 126, one on
    // each side of the limit of 25.
    SeparatingPairKernel(4, false)(planes, &seed, &cursor, &pattern, table, 0, 4);
    EXPECT_EQ(Detail(planes, 0), c.detail0) << c.what;
    EXPECT_EQ(Detail(planes, 1), c.detail1) << c.what;
  }
}

// Flat blocks whose upper-left pixel moves by `step` from one block to the
// next: within the limit the second block is averaged with the first. The
// second block alone, in a call of its own with the same seed and offset,
// shows the amounts it has without the run.
TEST_F(Kernels, RunContinuesWithinTheLimitsOfEachChannel) {
  const SeparationTable* table = Table(memory_, 4);
  const ResamplingPattern pattern{0, 0x11111111, 0x11111111, 8};  // one pixel a block: no edges across
  // The second block starts a four-column group, so both calls take its
  // offset from the same seed.
  const std::uint32_t seed0 = 0x12345678;
  struct Case {
    int channel, step;
    bool run;
  };
  // The limit is 8 for channels 0 and 1 and 20 for channel 2, in both directions. Each step sits
  // on its limit or one past it.
  for (const Case& c : {Case{0, 8, true}, Case{0, 9, false}, Case{1, -8, true}, Case{1, 9, false},
                        Case{2, 20, true}, Case{2, -21, false}}) {
    InkPlaneBuffer* planes = Buffer(4);
    std::vector<std::uint8_t> up = {60, 90, 120, 60, 90, 120};
    up[3 + c.channel] = static_cast<std::uint8_t>(up[3 + c.channel] + c.step);
    std::vector<std::uint8_t> lo = up;
    RowCursor cursor{up.data(), lo.data(), nullptr, nullptr};
    std::uint32_t seed = seed0;
    // Columns 2 to 5 are blocks 1 and 2. Block 1 is the first of the call, so it has nothing to be
    // averaged with.
    SeparatingPairKernel(4, false)(planes, &seed, &cursor, &pattern, table, 2, 6);
    std::vector<std::uint32_t> together, alone;
    // Copied now, because the second call writes the same word of the same buffer.
    for (int p = 0; p < 4; ++p) together.push_back(PlaneRow(planes, p)[2]);
    RowCursor second{up.data() + 3, lo.data() + 3, nullptr, nullptr};
    // One step of the kernel's generator: the seed that block 2 had in the joint call.
    std::uint32_t seed1 = seed0 * 17u - 1u;
    SeparatingPairKernel(4, false)(planes, &seed1, &second, &pattern, table, 4, 6);
    for (int p = 0; p < 4; ++p) alone.push_back(PlaneRow(planes, p)[2]);
    EXPECT_FALSE(Detail(planes, 2));
    if (c.run) {
      EXPECT_NE(together, alone) << c.channel << " " << c.step;
    } else {
      EXPECT_EQ(together, alone) << c.channel << " " << c.step;
    }
  }
}

TEST_F(Kernels, EmptyRangeAndBitmapWordsKeptAcrossCalls) {
  const SeparationTable* table = Table(memory_, 1);
  InkPlaneBuffer* planes = Buffer(1);
  const ResamplingPattern pattern{0, 0x22222222, 0x22222222, 8};
  std::vector<std::uint8_t> up(kWidth, 0), lo(kWidth, 255);  // every block detail
  RowCursor cursor{up.data(), lo.data(), nullptr, nullptr};
  std::uint32_t seed = 0x55555555;
  PlaneRow(planes, 0)[3] = 0xDEADBEEF;
  // An empty range must leave the seed, the plane word at its start and the cursor as they were.
  SeparatingPairKernel(1, false)(planes, &seed, &cursor, &pattern, table, 6, 6);
  EXPECT_EQ(seed, 0x55555555u);
  EXPECT_EQ(PlaneRow(planes, 0)[3], 0xDEADBEEFu);
  EXPECT_EQ(cursor.upper, up.data());
  // Blocks 0 to 2, then 3 to 4 in a second call: bits 0 to 4 all set.
  SeparatingPairKernel(1, false)(planes, &seed, &cursor, &pattern, table, 0, 6);
  // This call starts at bit 3 of a word the call before has partly filled, so the kernel has to
  // keep bits 0 to 2 while adding its own.
  SeparatingPairKernel(1, false)(planes, &seed, &cursor, &pattern, table, 6, 10);
  EXPECT_EQ(planes->detail_bitmap[0] & 0x1F, 0x1Fu);
}

TEST_F(Kernels, GrayNodeValuesGiveTheDiagonalEntry) {
  const SeparationTable* table = Table(memory_, 1);
  InkPlaneBuffer* planes = Buffer(1);
  const ResamplingPattern pattern{0, 0x22222222, 0x22222222, 8};
  // 8, 17, 26 ... are nodes 1, 2, 3 ...: L[v] = 256 j.
  for (int j : {0, 1, 5, 27, 31}) {
    const std::uint8_t nodes[] = {0,   8,   17,  26,  35,  44,  53,  62,  71,  80,  89,  98,  107, 116, 125, 134,
                                  143, 152, 161, 170, 179, 188, 197, 206, 215, 224, 233, 239, 244, 248, 252, 255};
    ASSERT_EQ(table->coordinate[nodes[j]], 256u * j);
    // These seeds give offsets 0, 126 and 254, or their partners 128 apart, so both ends of the
    // range are tried.
    for (std::uint32_t seed0 : {0x01000000u, 0x7FFFFFFFu, 0xFF000000u}) {
      std::vector<std::uint8_t> up(16, nodes[j]), lo(16, nodes[j]);
      RowCursor cursor{up.data(), lo.data(), nullptr, nullptr};
      std::uint32_t seed = seed0;
      SeparatingPairKernel(1, false)(planes, &seed, &cursor, &pattern, table, 0, 16);
      for (int block = 0; block < 8; ++block) {
        // The entry of node j on all three axes is j x (32 x 32 + 32 + 1) = j x 1057. At an exact
        // node the halved offset is at most 127, and 127 + 128 = 255 stays below the next node, so
        // no second entry is mixed in. Averaging equal blocks, with or without the rounding bit,
        // changes nothing either, so the result is the plain entry.
        EXPECT_EQ(PlaneRow(planes, 0)[block], table->grid[j * 1057] >> 24) << j << " " << block;
      }
    }
  }
}

TEST_F(Kernels, PassThroughTakesPlanesInColourOrder) {
  for (int n : {1, 4, 6, 7, 10}) {
    InkPlaneBuffer* planes = Buffer(n);
    const int bpp = n == 7 ? 8 : n;
    // Eight pixels per row: the unscaled call reads four of them for its two blocks, halving reads
    // all eight.
    std::vector<std::uint8_t> up(static_cast<std::size_t>(bpp * 8)), lo(up.size());
    for (std::size_t i = 0; i < up.size(); ++i) {
      up[i] = static_cast<std::uint8_t>(i * 3 + 1);
      lo[i] = static_cast<std::uint8_t>(200 - i);
    }
    if (n == 7) up[7] = up[15] = lo[7] = lo[15] = 0xEE;  // the eighth byte of a pixel is never read
    const ResamplingPattern normal{0, 0x22222222, 0x22222222, 8};
    RowCursor cursor{up.data(), lo.data(), nullptr, nullptr};
    std::uint32_t seed = 99;
    PassThroughPairKernel(false)(planes, &seed, &cursor, &normal, nullptr, 0, 4);
    // Bytes are copied without an offset or a random bit, so the seed must not move.
    EXPECT_EQ(seed, 99u);
    // The whole first bitmap word is expected to be set, although the call covers two blocks.
    EXPECT_EQ(planes->detail_bitmap[0], 0xFFFFFFFFu);
    for (int p = 0; p < n; ++p) {
      const int c = InkOfPlane(p, n);
      for (int block = 0; block < 2; ++block) {
        // For six inks, plane 1 shows ink 2. In block 1 that is byte 1 x 2 x 6 + 2 = 14, so the
        // word holds up[14] = 43, up[20] = 61, lo[14] = 186 and lo[20] = 180, from the top byte
        // down.
        const std::size_t px = static_cast<std::size_t>(block * 2 * bpp + c);
        const std::uint32_t expected = static_cast<std::uint32_t>(up[px] << 24 | up[px + bpp] << 16 |
                                                                  lo[px] << 8 | lo[px + bpp]);
        EXPECT_EQ(PlaneRow(planes, p)[block], expected) << n << " plane " << p;
      }
    }
    const ResamplingPattern halving{-1, 0x44444444, 0x44444444, 8};
    RowCursor again{up.data(), lo.data(), nullptr, nullptr};
    PassThroughPairKernel(true)(planes, &seed, &again, &halving, nullptr, 0, 4);
    for (int p = 0; p < n; ++p) {
      const std::size_t c = static_cast<std::size_t>(InkOfPlane(p, n));
      // Each column is the mean of two neighbouring pixels, rounded down. Block 1 starts at pixel
      // 4; with one ink, up[4] = 13 and up[5] = 16 give 14.
      auto avg = [&](const std::vector<std::uint8_t>& row, std::size_t i) {
        return static_cast<std::uint32_t>((row[i * bpp + c] + row[(i + 1) * bpp + c]) >> 1);
      };
      EXPECT_EQ(PlaneRow(planes, p)[1], avg(up, 4) << 24 | avg(up, 6) << 16 | avg(lo, 4) << 8 | avg(lo, 6))
          << n << " plane " << p;
    }
  }
}

TEST_F(Kernels, SingleColumnsFillHalfABlock) {
  const SeparationTable* table = Table(memory_, 1);
  InkPlaneBuffer* planes = Buffer(1);
  const std::uint32_t seed = 0x33000000;
  // Gray halving: upper 10 and 40, lower 200 and 90 give (10, 10, 90, 90).
  {
    std::vector<std::uint8_t> up = {10, 40}, lo = {200, 90};
    RowCursor cursor{up.data(), lo.data(), nullptr, nullptr};
    const ResamplingPattern halving{-1, 0x44444444, 0x44444444, 8};
    PlaneRow(planes, 0)[2] = 0xAABBCCDD;
    // Column 5 is the right half of block 2, so only bytes 2 and 0 of word 2 may change. The
    // cursor moves on by the two pixels that were averaged into one column's place.
    ASSERT_EQ(SeparatingColumnKernel()(planes, &seed, &cursor, &halving, table, 5, 10, 0), 0);
    EXPECT_EQ(cursor.upper, up.data() + 2);
    // Seed byte 0x33 without its lowest bit is 50, used as it stands for this odd column.
    const std::uint32_t off = (seed >> 24) & 254;
    const std::uint32_t u = table->grid[((table->coordinate[10] + off) >> 8) * 1057] >> 24;
    const std::uint32_t l = table->grid[((table->coordinate[90] + off) >> 8) * 1057] >> 24;
    EXPECT_EQ(PlaneRow(planes, 0)[2], 0xAA00CC00u | u << 16 | l);  // odd column: bytes 2 and 0
    EXPECT_EQ(planes->detail_bitmap[0] & 4, 4u);
  }
  // Scale code 2 fills the column and the two after it while before the end.
  InkPlaneBuffer* colour = Buffer(4);
  const SeparationTable* table4 = Table(memory_, 4);
  for (auto [x, end, filled] : {std::tuple{3, 12, 3}, std::tuple{3, 5, 1}}) {
    // Counting relies on zeroed words: a column counts as filled once one of its two bytes is
    // non-zero. The 250 in channel 0 drives ink 0, which plane 0 shows.
    for (int i = 0; i < 8; ++i) PlaneRow(colour, 0)[i] = 0;
    std::vector<std::uint8_t> up = {250, 0, 0}, lo = {250, 0, 0};
    RowCursor cursor{up.data(), lo.data(), nullptr, nullptr};
    const ResamplingPattern three{2, 0x00121121, 0x00110110, 6};
    // The kernel receives end - 1 as its limit. From column 3, limit 11 leaves room for columns 3,
    // 4 and 5; limit 4 leaves only column 3.
    ASSERT_EQ(SeparatingColumnKernel()(colour, &seed, &cursor, &three, table4, x, end - 1, 1), 0);
    int written = 0;
    for (int col = 0; col < 16; ++col) {
      // Even columns own bytes 3 and 1 of a word, odd columns bytes 2 and 0.
      const std::uint32_t mask = col % 2 ? 0x00FF00FFu : 0xFF00FF00u;
      written += (PlaneRow(colour, 0)[col / 2] & mask) != 0;
    }
    EXPECT_EQ(written, filled) << x << " " << end;
  }
  // A lone end column at an even position changes bytes 3 and 1 only.
  {
    std::vector<std::uint8_t> up = {7, 8, 9, 10}, lo = {11, 12, 13, 14};
    InkPlaneBuffer* four = Buffer(4);
    PlaneRow(four, 2)[3] = 0x11223344;
    RowCursor cursor{up.data(), lo.data(), nullptr, nullptr};
    const ResamplingPattern normal{0, 0x22222222, 0x22222222, 8};
    // Plane 2 of four shows ink 2, so 9 and 13 go into bytes 3 and 1, while 0x22 and 0x44 survive.
    ASSERT_EQ(PassThroughColumnKernel()(four, &seed, &cursor, &normal, nullptr, 6, 7, 0), 0);
    EXPECT_EQ(PlaneRow(four, 2)[3], 0x09220D44u);
  }
  EXPECT_EQ(SeparatingColumnKernel()(nullptr, &seed, nullptr, nullptr, table, 1, 2, 0), 19);
}

}  // namespace
}  // namespace zel::dotscreen
