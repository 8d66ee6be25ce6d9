/*
 * Tests the steps that turn a two-row band of cell levels into packed plane rows, from the small
 * lookups up to ScreenPlanes. Curves and dot rows give the level rows, PlaneStart finds where a
 * plane enters its matrix, and ChoosePlaneKernels assigns a matrix or diffusion kernel to each
 * plane. ScreenPlanes then runs those kernels, clears planes 8 and 9 and advances the shared
 * generator for diffused planes only. The kernels must therefore be chosen, with a stage if method
 * 1 is used, before a band is screened.
 */
#include "printdata/dotscreen/mono/mono_band.h"

#include <gtest/gtest.h>

#include <vector>

#include "printdata/dotscreen/mono/diffusion_kernels.h"
#include "printdata/dotscreen/mono/matrix_kernels.h"
#include "printdata/dotscreen/mono/tests/mono_test_support.h"

namespace zel::dotscreen::mono {
namespace {

TEST(MonoBand, KernelSetCodes) {
  struct Case {
    int h, v, bits, want;
  };
  // A resolution and depth pair without a kernel set gives 0. The nonzero codes are the same
  // numbers that CreateDiffusionStage takes as algorithm: 1, 3 and 5 at two bits, 7 and 8 at one
  // bit.
  const Case cases[] = {{720, 720, 2, 1},  {1440, 720, 2, 3}, {2880, 720, 2, 5}, {720, 720, 1, 7},
                        {1440, 720, 1, 8}, {720, 1440, 2, 0}, {720, 1440, 1, 0}, {2880, 720, 1, 0},
                        {720, 720, 34, 0}, {360, 720, 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(KernelSetCode(c.h, c.v, c.bits), c.want) << c.h << "x" << c.v << " " << c.bits;
}

TEST(MonoBand, CurveValues) {
  std::vector<std::uint32_t> identity(256), steep(256);
  for (std::uint32_t i = 0; i < 256; ++i) {
    identity[i] = 256 * i;
    steep[i] = std::min(512 * i, 65280u);
  }
  // The high byte picks the level and the low byte is the fraction towards the next one. 0x0140 on
  // the steep curve is level 1 plus 64/256: 512 + (1024 - 512) x 64 / 256 = 640.
  EXPECT_EQ(CurveValue(0x1280, identity.data()), 0x1280u);
  EXPECT_EQ(CurveValue(0xFF40, identity.data()), 65280u);  // level 255 takes the last entry
  EXPECT_EQ(CurveValue(0x0140, steep.data()), 512u + 128u);
  EXPECT_EQ(CurveValue(0, steep.data()), 0u);
}

TEST(MonoBand, LevelRowsInterpolateTheDotRows) {
  // Exactly 511 rows: the top curve values must stay inside them.
  std::vector<DotValue> rows(kDotRows);
  // Value 0 reaches 8 x 510 = 4080 on the last row. A curve value splits into a row (value / 128)
  // and a fraction (value mod 128), so 65535 would point at row 511, one past the end, unless it
  // is clamped.
  for (std::uint32_t r = 0; r < kDotRows; ++r) rows[r] = DotValue{{8 * r, 4 * r, r}};
  std::uint32_t curve[256];
  for (int g = 0; g < 256; ++g) curve[g] = 0;
  curve[1] = 0x0140;   // row 2, fraction 64: 16 + (8 x 64 + 64) / 128 = 20
  curve[2] = 65280;    // row 510, fraction 0
  curve[3] = 65535;    // beyond the rows: the last row
  curve[4] = 65279;    // row 509, fraction 127
  DotValue out[256];
  BuildLevelRows(curve, rows.data(), 1, 1, out);
  EXPECT_EQ(out[0].v[0], 0u);
  EXPECT_EQ(out[1].v[0], 20u);
  EXPECT_EQ(out[2].v[0], 4080u);
  EXPECT_EQ(out[3].v[0], 4080u);
  // The rounding term carries this one up to the last row's value: 4072 + (1016 + 64) / 128 = 4072
  // + 8 = 4080.
  EXPECT_EQ(out[4].v[0], 8 * 509u + (8 * 127 + 64) / 128);
  EXPECT_EQ(out[1].v[1], 0u);  // only the table's n values

  // Output kind 2: running sums from the largest size down.
  std::vector<DotValue> flat(kDotRows, DotValue{{10, 20, 30}});
  // All rows are equal here, so interpolation changes nothing and only the summing shows: 30, then
  // 30 + 20 = 50, then 50 + 10 = 60. This makes v[0] >= v[1] >= v[2], the falling order in which
  // the two-bit codes are read.
  BuildLevelRows(curve, flat.data(), 3, 2, out);
  EXPECT_EQ(out[2].v[2], 30u);
  EXPECT_EQ(out[2].v[1], 50u);
  EXPECT_EQ(out[2].v[0], 60u);
}

TEST(MonoBand, PlaneStartPositions) {
  std::vector<std::uint32_t> t(8 * 4 + 2);
  const MatrixView m{t.data(), 8, 4, 2};
  struct Case {
    std::int32_t e, f, dx, dy, x, y;
    std::uint32_t want;
  };
  // Each column takes two entries, one per row of the pair, so a row pair spans 8 x 2 = 16
  // entries. In the third case row 10 wraps to 2, which is pair 1, and column 15 wraps to 7: 16 +
  // 14 = 30. In the last case column 1 - 3 = -2 wraps to 6, giving 12.
  const Case cases[] = {
      {2, 2, 0, 0, 0, 0, 0},
      {2, 2, 0, 0, 3, 1, 6},    // row 1 belongs to row pair 0; column 3
      {2, 2, 1, 3, 10, 5, 30},  // r = 1 x 2 + 8 = 10, c = 2 x 2 + 11 = 15
      {0, 0, 0, 0, 8, 2, 16},   // next row pair, column wraps to 0
      {0, 0, -3, 0, 1, 0, 12},  // negative offsets wrap into the matrix
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlaneStart(m, c.e, c.f, c.dx, c.dy, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(MonoBand, KernelChoice) {
  int error = 0;
  WorkMemory* memory = CreateWorkMemory(&error);
  DiffusionStage* stage = CreateDiffusionStage(1, 8, 64, 2, 0, 1, memory, &error);
  ASSERT_TRUE(stage);
  PlaneKernel k[10];
  ASSERT_EQ(ChoosePlaneKernels(2, false, 1, 9, 8, stage, k), 0);
  // With method 1 only planes 4 to 6 are diffused; the others keep the matrix kernel of the same
  // output depth.
  for (int p = 0; p < 8; ++p) EXPECT_EQ(k[p], (p >= 4 && p <= 6) ? stage->kernel : &MatrixLine2Bit8) << p;
  ASSERT_EQ(ChoosePlaneKernels(2, false, 1, 16, 10, stage, k), 0);
  EXPECT_EQ(k[9], &MatrixLine2Bit8);
  EXPECT_EQ(k[6], &DiffuseLine1);
  // Ink set 12 is refused only together with method 1: the last call accepts it with method 3,
  // which also needs no stage. Output kind 34 is refused even with method 3.
  EXPECT_EQ(ChoosePlaneKernels(2, false, 1, 12, 8, stage, k), kKernelRefused);
  EXPECT_EQ(ChoosePlaneKernels(2, false, 1, 9, 8, nullptr, k), kKernelRefused);
  EXPECT_EQ(ChoosePlaneKernels(34, false, 3, 9, 8, nullptr, k), kKernelRefused);
  ASSERT_EQ(ChoosePlaneKernels(1, true, 3, 12, 10, nullptr, k), 0);
  for (int p = 0; p < 10; ++p) EXPECT_EQ(k[p], &MatrixLine1Bit16);
  DestroyWorkMemory(memory);
}

// Owns the buffers that planes and band point into. The vectors are declared first and so are
// filled before the constructor body takes their addresses; a copied fixture would still point at
// the buffers of the original. Each plane has 16 bytes of output, two rows of 8, and the 0xA5 fill
// reveals bytes that were left unwritten.
struct BandFixture {
  std::vector<DotValue> values = testing::LinearValues();
  testing::Matrix matrix = testing::CellLayout(std::vector<std::uint32_t>(64, 2000), 8, 8);
  std::vector<std::uint32_t> cells = std::vector<std::uint32_t>(32, testing::Cell8(255, 255, 255, 255));
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(10 * 16, 0xA5);
  PlaneScreen planes[10];
  MonoBand band{};
  DitherGenerator generator = kDitherSeedState;

  BandFixture(int plane_count, PlaneKernel kernel) {
    for (int k = 0; k < plane_count; ++k)
      planes[k] = PlaneScreen{kernel, values.data(), cells.data(), matrix.view, 0, 0, 0, 0, nullptr};
    band.rows[0] = out.data();
    band.rows[1] = out.data() + 8;
    band.plane_stride = 16;
    band.width = 12;
    band.row_count = 2;
    band.output_kind = 1;
  }
};

TEST(MonoBand, TenPlanesClearTheLastTwo) {
  BandFixture f(10, &MatrixLine1Bit8);
  f.band.phase = 3;
  f.band.width = 12;  // (3 + 12 + 7) / 8 = 2 bytes
  ASSERT_EQ(ScreenPlanes(f.band, f.planes, 10, &f.generator, nullptr), 0);
  // Clearing works on whole bytes, so the three dots before the phase are zeroed as well, unlike
  // in screened planes, which keep them.
  for (int k = 8; k < 10; ++k) {
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(f.out[16 * k + 8 * r], 0) << k;
      EXPECT_EQ(f.out[16 * k + 8 * r + 1], 0) << k;
      EXPECT_EQ(f.out[16 * k + 8 * r + 2], 0xA5) << k;
    }
  }
  // Screened planes: the first three dots kept (101), then all dots.
  EXPECT_EQ(f.out[0], 0xBF);
  EXPECT_EQ(f.out[16 * 7 + 8], 0xBF);
  // The generator is only drawn by diffused planes.
  EXPECT_EQ(f.generator.s[0], kDitherSeedState.s[0]);
}

TEST(MonoBand, RefusedBands) {
  BandFixture f(8, &MatrixLine1Bit8);
  // The phase counts dots inside the first byte, so it must stay below 8 at one bit per dot and
  // below 4 at two bits.
  f.band.phase = 8;
  EXPECT_EQ(ScreenPlanes(f.band, f.planes, 8, &f.generator, nullptr), kBandBadPhase);
  f.band.phase = 4;
  f.band.output_kind = 2;
  EXPECT_EQ(ScreenPlanes(f.band, f.planes, 8, &f.generator, nullptr), kBandBadPhase);
  f.band.phase = 0;
  f.planes[5].kernel = nullptr;
  EXPECT_EQ(ScreenPlanes(f.band, f.planes, 8, &f.generator, nullptr), kBandMissing);
  EXPECT_EQ(ScreenPlanes(f.band, f.planes, 8, nullptr, nullptr), kBandMissing);
}

TEST(MonoBand, DiffusedPlanesDrawTheGenerator) {
  int error = 0;
  WorkMemory* memory = CreateWorkMemory(&error);
  DiffusionStage* stage = CreateDiffusionStage(1, 8, 64, 1, 0, 7, memory, &error);
  ASSERT_TRUE(stage);
  BandFixture f(8, &MatrixLine1Bit8);
  PlaneKernel kernels[10];
  ASSERT_EQ(ChoosePlaneKernels(1, false, 1, 9, 8, stage, kernels), 0);
  for (int k = 0; k < 8; ++k) f.planes[k].kernel = kernels[k];
  ASSERT_EQ(ScreenPlanes(f.band, f.planes, 8, &f.generator, stage), 0);
  DitherGenerator expected = kDitherSeedState;
  // One draw for each of the three diffused planes (4 to 6), not one per row or pixel. Changing
  // the number of draws would change the dots of all later diffused planes.
  for (int i = 0; i < 3; ++i) NextRandom(&expected);
  EXPECT_EQ(f.generator.s[0], expected.s[0]);
  EXPECT_EQ(f.generator.s[3], expected.s[3]);
  // Full cells: every plane is all dots, diffused or not.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(f.out[16 * k], 0xFF) << k;
  DestroyWorkMemory(memory);
}

}  // namespace
}  // namespace zel::dotscreen::mono
