#include "printdata/dotscreen/mono/column_kernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace zel::dotscreen::mono {
namespace {

TEST(ColumnKernels, GrayWeights) {
  struct Case {
    std::uint8_t pixel[3];
    std::uint32_t gray;
  };
  const Case cases[] = {{{255, 0, 0}, 76}, {{0, 255, 0}, 150}, {{0, 0, 255}, 28}, {{255, 255, 255}, 255}, {{0, 0, 0}, 0}};
  for (const Case& c : cases) EXPECT_EQ(Gray(c.pixel), c.gray);
}

TEST(ColumnKernels, GrayPairAndLoneColumns) {
  // Pixels of gray 10, 20, 30, ... (equal channels) on the top row, 100,
  // 110, ... on the bottom row.
  std::vector<std::uint8_t> top, bottom;
  for (int i = 0; i < 8; ++i) {
    top.insert(top.end(), 3, static_cast<std::uint8_t>(10 * (i + 1)));
    bottom.insert(bottom.end(), 3, static_cast<std::uint8_t>(100 + 10 * i));
  }
  ColumnPattern pattern;
  ASSERT_TRUE(MonoColumnPattern(0, &pattern));
  std::vector<std::uint32_t> blocks(6, 0xDEADBEEF);
  GrayCursors cursors{top.data(), bottom.data()};
  // Phase 3, width 4: column 3 alone, pair blocks at 4, then column 6 alone.
  GrayColumnKernel(blocks.data(), cursors, pattern, 3);
  GrayPairKernel(blocks.data(), cursors, pattern, 4, 6);
  GrayColumnKernel(blocks.data(), cursors, pattern, 6);
  EXPECT_EQ(blocks[0], 0xDEADBEEFu);  // not cleared
  EXPECT_EQ(blocks[1], 0x0A0A6464u);
  EXPECT_EQ(blocks[2], 0x141E6E78u);
  EXPECT_EQ(blocks[3], 0x28288282u);
  EXPECT_EQ(cursors.top, top.data() + 12);

  // Scale code 1: every block repeats one pixel, one pixel per block.
  ASSERT_TRUE(MonoColumnPattern(1, &pattern));
  cursors = {top.data(), bottom.data()};
  GrayPairKernel(blocks.data(), cursors, pattern, 0, 4);
  EXPECT_EQ(blocks[0], 0x0A0A6464u);
  EXPECT_EQ(blocks[1], 0x14146E6Eu);
  // A lone column moves the cursors only for scale code 0.
  GrayColumnKernel(blocks.data(), cursors, pattern, 5);
  EXPECT_EQ(cursors.top, top.data() + 6);
}

TEST(ColumnKernels, ScaleCodesOfTheMonochromeEngine) {
  for (int code : {0, 1, 3, 7, 15}) {
    ColumnPattern p;
    EXPECT_TRUE(MonoColumnPattern(code, &p)) << code;
    EXPECT_EQ(p.scale_code, code);
  }
  for (int code : {-1, 2, 4, 1027, 2051}) {
    ColumnPattern p;
    EXPECT_FALSE(MonoColumnPattern(code, &p)) << code;
  }
}

// Ten channels per pixel: channel c of pixel i holds 1000 i + c (top) and
// 5000 + 1000 i + c (bottom).
struct WideRows {
  std::vector<std::uint16_t> top, bottom;
  explicit WideRows(int n, int pixels = 8) {
    for (int i = 0; i < pixels; ++i)
      for (int c = 0; c < n; ++c) {
        top.push_back(static_cast<std::uint16_t>(1000 * i + c));
        bottom.push_back(static_cast<std::uint16_t>(5000 + 1000 * i + c));
      }
  }
};

TEST(ColumnKernels, WidePairCellsAndPlaneOrder) {
  WideRows rows(10);
  std::vector<std::vector<std::uint32_t>> planes(10, std::vector<std::uint32_t>(8, 0));
  std::uint32_t* rows_of[10];
  for (int q = 0; q < 10; ++q) rows_of[q] = planes[q].data();
  ColumnPattern pattern;
  ASSERT_TRUE(MonoColumnPattern(0, &pattern));
  WideCursors cursors{rows.top.data(), rows.bottom.data()};
  // x0 = 1, x1 = 4: two cells, at columns 0 and 2.
  WidePairKernel(rows_of, cursors, pattern, 10, 1, 4);
  EXPECT_EQ(planes[0][0], (0u << 16) | 1000u);
  EXPECT_EQ(planes[0][1], (5000u << 16) | 6000u);
  EXPECT_EQ(planes[1][0], (2u << 16) | 1002u);     // plane 1 takes channel 2
  EXPECT_EQ(planes[4][2], (2001u << 16) | 3001u);  // plane 4 takes channel 1
  EXPECT_EQ(planes[8][2], (2008u << 16) | 3008u);
  EXPECT_EQ(planes[9][3], (7009u << 16) | 8009u);
  EXPECT_EQ(planes[0][4], 0u);
  EXPECT_EQ(cursors.top, rows.top.data() + 40);
}

TEST(ColumnKernels, WideOnePixelCellsReloadThePattern) {
  WideRows rows(8);
  std::vector<std::vector<std::uint32_t>> planes(8, std::vector<std::uint32_t>(8, 0));
  std::uint32_t* rows_of[8];
  for (int q = 0; q < 8; ++q) rows_of[q] = planes[q].data();
  // Column nibbles 0x11 and advance nibbles 0x11: two one-pixel cells, one
  // pixel each, then the words reload.
  const ColumnPattern pattern{9, 0x11, 0x11};
  WideCursors cursors{rows.top.data(), rows.bottom.data()};
  WidePairKernel(rows_of, cursors, pattern, 8, 0, 6);
  EXPECT_EQ(planes[0][0], (0u << 16) | 0u);
  EXPECT_EQ(planes[0][2], (1000u << 16) | 1000u);
  EXPECT_EQ(planes[0][4], (2000u << 16) | 2000u);
  EXPECT_EQ(cursors.top, rows.top.data() + 24);
  // A lone column keeps the cursors for a scale code other than 0.
  WideColumnKernel(rows_of, cursors, pattern, 8, 7, 0);
  EXPECT_EQ(planes[3][6], (3005u << 16) | 3005u);  // plane 3 takes channel 5
  EXPECT_EQ(cursors.top, rows.top.data() + 24);
}

TEST(ColumnKernels, WideKernelsWriteNothingForOtherPlaneCounts) {
  WideRows rows(9);
  std::vector<std::vector<std::uint32_t>> planes(9, std::vector<std::uint32_t>(8, 7));
  std::uint32_t* rows_of[9];
  for (int q = 0; q < 9; ++q) rows_of[q] = planes[q].data();
  ColumnPattern pattern;
  ASSERT_TRUE(MonoColumnPattern(0, &pattern));
  WideCursors cursors{rows.top.data(), rows.bottom.data()};
  WidePairKernel(rows_of, cursors, pattern, 9, 0, 4);
  WideColumnKernel(rows_of, cursors, pattern, 9, 4, 0);
  for (const auto& plane : planes) EXPECT_EQ(plane[0], 7u);
  EXPECT_EQ(cursors.top, rows.top.data() + 45);
}

}  // namespace
}  // namespace zel::dotscreen::mono
