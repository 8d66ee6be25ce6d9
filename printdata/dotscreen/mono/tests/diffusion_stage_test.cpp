/*
 * Checks the setup of the error-diffusion stage: the 256-entry level tables, the kernel picked per
 * output depth, and the per-plane buffers that hold the error lines. A WorkMemory is created
 * first, CreateDiffusionStage places its record and buffers in it, and DestroyWorkMemory releases
 * them together, so the tests free no stage on its own. Refused arguments give a null stage, while
 * a method that needs no diffusion gives a valid but empty record.
 */
#include "printdata/dotscreen/mono/diffusion_stage.h"

#include <gtest/gtest.h>

#include "printdata/dotscreen/mono/diffusion_kernels.h"

namespace zel::dotscreen::mono {
namespace {

TEST(DiffusionStage, LevelTablesAreFourTimesTheCurve) {
  struct Point {
    int set;
    int level;
    std::uint32_t want;
  };
  // A table need not rise with its level: set 1 drops from 1016 at level 12 to 680 at level 13, so
  // code that uses it cannot assume a monotone curve.
  const Point points[] = {
      {1, 0, 356}, {1, 2, 474}, {1, 12, 1016}, {1, 13, 680}, {1, 255, 2568},
      {4, 0, 192}, {4, 255, 2580}, {2, 9, 600}, {3, 8, 968}, {3, 255, 2560},
  };
  for (const Point& p : points) {
    std::uint32_t table[256];
    ASSERT_TRUE(BuildDiffusionLevelTable(p.set, table));
    EXPECT_EQ(table[p.level], p.want) << "set " << p.set << " level " << p.level;
  }
  std::uint32_t table[256];
  EXPECT_FALSE(BuildDiffusionLevelTable(5, table));
}

TEST(DiffusionStage, KernelByDepthAlgorithmAndInput) {
  struct Case {
    int depth;
    int algorithm;
    int input_kind;
    PlaneKernel want;
    std::uint32_t level0;
  };
  // Input kinds 9 and 10 select the Wide variant of the same algorithm. level0 shows which table
  // was loaded: 356 and 192 are the level 0 entries of sets 1 and 4 in the test above.
  const Case cases[] = {
      {1, 7, 0, &DiffuseLine7, 356},      {1, 7, 9, &DiffuseLine7Wide, 356},
      {1, 8, 1, &DiffuseLine8, 280},      {1, 8, 10, &DiffuseLine8Wide, 280},
      {2, 1, 2, &DiffuseLine1, 356},      {2, 1, 9, &DiffuseLine1Wide, 356},
      {2, 3, 3, &DiffuseLine3, 280},      {2, 3, 10, &DiffuseLine3Wide, 280},
      {2, 5, 7, &DiffuseLine5, 192},      {2, 5, 9, &DiffuseLine5Wide, 192},
  };
  for (const Case& c : cases) {
    int error = -1;
    WorkMemory* memory = CreateWorkMemory(&error);
    DiffusionStage* stage = CreateDiffusionStage(1, 8, 100, c.depth, c.input_kind, c.algorithm, memory, &error);
    ASSERT_TRUE(stage) << c.algorithm;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(stage->kernel, c.want) << c.algorithm << " kind " << c.input_kind;
    EXPECT_EQ(stage->level_table[0], c.level0);
    EXPECT_EQ(DestroyWorkMemory(memory), 0);
  }
}

TEST(DiffusionStage, ErrorLinesLieInsideEachPlaneBlock) {
  int error = -1;
  WorkMemory* memory = CreateWorkMemory(&error);
  const std::uint32_t width = 100;
  DiffusionStage* stage = CreateDiffusionStage(1, 3, width, 1, 0, 7, memory, &error);
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->line_length, 2 * width + 120);
  for (int k = 0; k < 3; ++k) {
    auto* block = reinterpret_cast<std::uint8_t*>(stage->buffers[k]);
    ASSERT_TRUE(block);
    // With width 100 a block is 1280 bytes, two halves of 640. line2 starts at 120 and line1 at
    // 640 + 120 = 760; each leaves 120 spare bytes on both sides of its 400.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(stage->line2[k]), block + 120);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(stage->line1[k]), block + 4 * width + 360);
  }
  EXPECT_EQ(stage->buffers[3], nullptr);
  // Two planes' blocks of 2 x (4W + 240) bytes each, plus the record.
  EXPECT_EQ(WorkSize(memory), 376u + sizeof(DiffusionStage) + 3u * 2u * (4u * width + 240u));
  EXPECT_EQ(DestroyWorkMemory(memory), 0);
}

TEST(DiffusionStage, RefusalsAndOtherMethods) {
  int error = -1;
  WorkMemory* memory = CreateWorkMemory(&error);
  // Depth 2 with algorithm 7, depth 1 with algorithm 5: refused with 19.
  EXPECT_EQ(CreateDiffusionStage(1, 8, 64, 2, 0, 7, memory, &error), nullptr);
  EXPECT_EQ(error, 19);
  EXPECT_EQ(CreateDiffusionStage(1, 8, 64, 1, 0, 5, memory, &error), nullptr);
  EXPECT_EQ(error, 19);
  EXPECT_EQ(CreateDiffusionStage(1, 11, 64, 1, 0, 7, memory, &error), nullptr);
  EXPECT_EQ(error, 19);
  EXPECT_EQ(CreateDiffusionStage(1, 8, 64, 1, 0, 7, nullptr, &error), nullptr);
  EXPECT_EQ(error, 19);
  EXPECT_EQ(CreateDiffusionStage(1, 8, 64, 1, 0, 7, memory, nullptr), nullptr);
  // Another method: a record without buffers, table or kernel, no error.
  error = -1;
  DiffusionStage* plain = CreateDiffusionStage(3, 8, 64, 2, 0, 0, memory, &error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(plain->kernel, nullptr);
  EXPECT_EQ(plain->buffers[0], nullptr);
  EXPECT_EQ(plain->level_table[255], 0u);
  EXPECT_EQ(DestroyWorkMemory(memory), 0);
}

}  // namespace
}  // namespace zel::dotscreen::mono
