/*
 * Compares ScreenRowPair pixel by pixel with a plain model and checks UpdateCurves with a provider
 * the test controls. The fixture fills in the stage by hand instead of calling CreateScreenStage,
 * so no job settings or table source are needed. The row test works out start cells and output
 * planes itself and draws the seeds from its own copy of the engine generator, taken before the
 * call.
 */
#include "printdata/dotscreen/screening/screen_stage.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "printdata/dotscreen/screening/tests/matrix_bytes.h"
#include "printdata/dotscreen/screening/tests/screening_model.h"

namespace zel::dotscreen {
namespace {

using testing::ScreeningModel;
using testing::PixelOf;

constexpr int kPageWidth = 64;
using Rows = std::vector<std::array<std::uint32_t, 6>>;

Rows RunningSums(int kinds) {
  Rows rows(256);
  for (std::uint32_t l = 0; l < 256; ++l)
    for (int k = 0; k < kinds; ++k) {
      const std::uint32_t start = 50u * static_cast<std::uint32_t>(k);
      // Level 120 gives 2280, 1330 and 380 for the first three kinds; a kind stays at 0 up to 50
      // times its index.
      rows[l][k] = l <= start ? 0 : std::min<std::uint32_t>(4080, (l - start) * 19);
    }
  return rows;
}

class Screening : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    ASSERT_TRUE(memory_);
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }

  // A stage of n planes: one 16 x 4 matrix (row shift `row_shift`), dot
  // rows of `type`, plane p's start offset (3p, 5p) and level curve
  // bending with p.
  ScreenStage* Stage(int n, int kind, std::uint32_t type, std::uint32_t row_shift) {
    int status = 0;
    auto* stage = WorkNew<ScreenStage>(memory_, &status);
    std::vector<std::uint16_t> groups(16 * 4);
    for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = static_cast<std::uint16_t>((i * 1733) % 4080);
    testing::CellMatrixSpec spec;
    spec.width = 16, spec.height = 4, spec.stagger_s = row_shift;
    const auto table = testing::CellMatrix(spec, groups);
    ScreenSet set{};
    EXPECT_EQ(ParseCellMatrix(kMatrixFileOrder, memory_, table.data(), table.size(), &set.slots[0]), 0);
    set.slot_count = 1;
    // Plane 0 starts at (0, 0) and plane 2 at (6, 10), so a mix-up of planes can show in the start
    // cell.
    for (int p = 0; p < n; ++p) set.start_offset[p] = StartOffset{3 * p, 5 * p};
    rows_ = RunningSums(static_cast<int>(type));
    rows3_ = RunningSums(3);
    PlaneDotValues planes[kMaxPlanes];
    for (int p = 0; p < n; ++p) {
      // In split kinds the inks from 2 on use the two-bit kernel and get the three-kind rows.
      // Their table number 1 gives them a compiled set of their own.
      const bool rest_of_split = (kind == 34 || kind == 66) && p >= 2;
      planes[p] = rest_of_split ? PlaneDotValues{rows3_[0].data(), 3, 1} : PlaneDotValues{rows_[0].data(), type, 0};
    }
    EXPECT_EQ(CompileScreens(&set, &stage->screens, planes, 255, n, memory_), 0);
    stage->output_kind = kind;
    stage->plane_count = n;
    for (int p = 0; p < n; ++p) {
      stage->kernel[p] = kind == 1 ? OneBitKernel() : (kind != 2 && p < 2) ? SplitKernel() : TwoBitKernel();
      // Plane 0 is the straight line i * 256 and later planes sag below it: for plane 2, amount
      // 100 gives 25600 - 100 * 155 * 2 / 4 = 17850.
      for (int i = 0; i < 256; ++i) stage->curves.levels[p][i] = static_cast<std::uint32_t>(i * 256 - (i * (255 - i) * p) / 4);
    }
    stage->curves.levels[0][200] = 65280;
    stage->generator = CreateGenerator(memory_, &status);
    return stage;
  }

  // Block words and detail bits: flat and detail blocks mixed.
  InkPlaneBuffer* Planes(int n) {
    int status = 0;
    InkPlaneBuffer* b = CreateInkPlaneBuffer(kPageWidth, n, memory_, &status);
    // Fixed arithmetic instead of a random source keeps a failure repeatable. Every fifth word has
    // its low byte raised to 200 or more.
    for (int p = 0; p < n; ++p)
      for (int i = 0; i < b->stride_words; ++i)
        PlaneRow(b, p)[i] = static_cast<std::uint32_t>(0x9E3779B9u * (i + 7 * p + 1)) | (i % 5 == 0 ? 200u : 0u);
    for (int w = 0; w < DetailBitmapWords(b->stride_words); ++w) b->detail_bitmap[w] = 0x5A3C96E1u ^ w;
    return b;
  }

  WorkMemory* memory_ = nullptr;
  Rows rows_, rows3_;
};

TEST_F(Screening, RowPairEqualsThePixelModel) {
  struct Case {
    int n, kind;
    std::uint32_t type, row_shift;
    int phase, width, x, y;
  };
  // Between them the cases cover one-bit, two-bit and both split kinds, with and without a phase
  // and a row shift; the last is a single pixel of a single ink.
  const Case cases[] = {
      {4, 1, 1, 0, 0, 12, 0, 0},   {4, 1, 1, 2, 5, 17, 16, 6},   {6, 2, 3, 0, 0, 40, 4, 2},
      {6, 2, 3, 2, 3, 29, 21, 9},  {5, 34, 5, 0, 1, 30, 8, 4},   {4, 66, 6, 2, 2, 21, 33, 12},
      {1, 2, 3, 0, 0, 1, 63, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " phase " << c.phase << " width " << c.width);
    ScreenStage* stage = Stage(c.n, c.kind, c.type, c.row_shift);
    InkPlaneBuffer* planes = Planes(c.n);
    int status = 0;
    DitherGenerator* engine = CreateGenerator(memory_, &status);
    // Moves the engine generator off its start, so a stage that did not take over its state would
    // draw other seeds.
    for (int i = 0; i < 5; ++i) NextRandom(engine);
    const bool split = c.kind == 34 || c.kind == 66;
    const int out_planes = c.n + (split ? 2 : 0);
    const int bits = c.kind == 1 ? 1 : 2;
    constexpr int kStride = 32;
    // Two different fills, so that kept edge bits can be told from kernel output and the upper row
    // from the lower.
    std::vector<std::uint8_t> upper(kStride * out_planes, 0xA5), lower(kStride * out_planes, 0x3C);
    const std::vector<std::uint8_t> upper0 = upper, lower0 = lower;
    const HalftoneRowsIn in{};
    const HalftoneRowsOut out{{upper.data(), lower.data()}};
    const HalftoneBand band{&in, &out, kStride, c.phase, c.width, c.x, 2, c.y};
    DitherGenerator seeded = *engine;
    ASSERT_EQ(ScreenRowPair(stage, engine, planes, band), 0);
    const int end = c.phase + c.width;
    for (int p = 0; p < c.n; ++p) {
      // Every plane's kernel draws the next seed of the screening generator.
      const std::uint32_t seed = DrawSeed(&seeded);
      const CompiledScreen& set = stage->screens.sets[stage->screens.plane_set[p]];
      const std::int64_t w = 4 * set.cells_across, h = 2 * set.cell_rows;
      const std::int64_t dx = 3 * p, dy = 5 * p;
      // Plain remainders will do here, since nothing is negative. For kind 66, ink 3: x is 33 + 9
      // = 42 and y is 12 + 15 = 27, so r = 2 * 2 + 27 = 31, matrix row 3, cell row 1; column 42
      // wraps to 10, cell 2; start = 1 * 4 + 2 = 6.
      const std::int64_t r = ((c.x + dx) / w) * set.row_shift + dy + c.y;
      const std::int64_t cell_row = ((r % h) & ~1) / 2;
      const std::int64_t col = ((dy + c.y) / h) * set.column_shift + dx + c.x;
      const auto start = static_cast<std::uint32_t>(cell_row * set.cells_across + (col % w) / 4);
      const int main_plane = split && p >= 4 ? p + 2 : p;
      for (int row = 0; row < 2; ++row) {
        std::vector<std::pair<int, bool>> targets = {{main_plane, false}};
        // With five inks, output planes 0 to 3 hold inks 0 to 3, planes 4 and 5 the extras of inks
        // 0 and 1, and plane 6 holds ink 4.
        if (split && p < 2) targets.push_back({(c.n < 4 ? c.n : 4) + p, true});
        for (auto [plane, extra] : targets) {
          const ScreeningModel model{&set, stage->curves.levels[p], PlaneRow(planes, p), planes->detail_bitmap, bits, extra,
                                      split && p < 2};
          const std::vector<int> expected = model.Pixels(seed, start, end, row);
          const std::uint8_t* got = (row ? lower : upper).data() + plane * kStride;
          const std::uint8_t* before = (row ? lower0 : upper0).data() + plane * kStride;
          for (int x = 0; x < ((end + 7) / 8) * (8 / bits); ++x) {
            // Outside the band the old fill must still be there. The model's pixels are counted
            // from the start of the first byte, phase included.
            const int want = x < c.phase || x >= end ? PixelOf(before, x, bits) : expected[x];
            ASSERT_EQ(PixelOf(got, x, bits), want) << "plane " << plane << " row " << row << " x " << x;
          }
        }
      }
    }
  }
}

TEST_F(Screening, PhaseLimitsAndMissingRows) {
  ScreenStage* one_bit = Stage(4, 1, 1, 0);
  ScreenStage* two_bit = Stage(4, 2, 3, 0);
  InkPlaneBuffer* planes = Planes(4);
  int status = 0;
  DitherGenerator* engine = CreateGenerator(memory_, &status);
  std::vector<std::uint8_t> upper(64 * 6), lower(64 * 6);
  const HalftoneRowsIn in{};
  const HalftoneRowsOut out{{upper.data(), lower.data()}};
  // The phase counts pixels into the first byte, so the last valid one is 7 at one bit per pixel
  // and 3 at two.
  EXPECT_EQ(ScreenRowPair(one_bit, engine, planes, HalftoneBand{&in, &out, 64, 7, 8, 0, 2, 0}), 0);
  EXPECT_EQ(ScreenRowPair(one_bit, engine, planes, HalftoneBand{&in, &out, 64, 8, 8, 0, 2, 0}), kNvhtBadRows);
  EXPECT_EQ(ScreenRowPair(two_bit, engine, planes, HalftoneBand{&in, &out, 64, 3, 8, 0, 2, 0}), 0);
  EXPECT_EQ(ScreenRowPair(two_bit, engine, planes, HalftoneBand{&in, &out, 64, 4, 8, 0, 2, 0}), kNvhtBadRows);
  // One row: the upper output row serves both.
  const HalftoneRowsOut upper_only{{upper.data(), nullptr}};
  EXPECT_EQ(ScreenRowPair(two_bit, engine, planes, HalftoneBand{&in, &upper_only, 64, 0, 8, 0, 1, 0}), 0);
  EXPECT_EQ(ScreenRowPair(two_bit, nullptr, planes, HalftoneBand{&in, &out, 64, 0, 8, 0, 2, 0}), kNvhtMissing);
}

// A provider that fills modulation tables from its context; empty first
// table: base curves stay.
struct Provider {
  std::vector<std::uint32_t> tables[2];
  int calls = 0;
  std::int32_t first_count = -1, later_count = -1;
  std::int32_t line = -1;
  bool fail = false;
  bool empty = false;
  // The context pointer leads back to the object. Plane counts of the first and the later calls
  // are kept apart, as only the first call should carry one.
  static std::int32_t Call(void* context, void* request) {
    auto* self = static_cast<Provider*>(context);
    auto* r = static_cast<CurveRequest*>(request);
    (self->calls == 0 ? self->first_count : self->later_count) = r->plane_count;
    ++self->calls;
    self->line = r->page_line;
    if (self->fail) return 5;
    r->modulation[0] = self->empty ? nullptr : self->tables[0].data();
    r->modulation[1] = self->empty ? nullptr : self->tables[1].data();
    return 0;
  }
};

TEST_F(Screening, CurveProviderModulatesTheBaseCurves) {
  CurveSet curves{};
  curves.plane_count = 2;
  // Squares, so the step between levels changes all along the curve and a wrong index shows.
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 256; ++i) curves.base[p][i] = static_cast<std::uint32_t>(i * i);
  Provider provider;
  provider.tables[0].assign(256, 0);
  provider.tables[1].assign(256, 0);
  for (int i = 0; i < 256; ++i) {
    provider.tables[0][i] = static_cast<std::uint32_t>(i * 16);    // level i exactly
    provider.tables[1][i] = static_cast<std::uint32_t>(i * 8 + 5);  // between levels
  }
  // 4095 * 16 = 65520 lies above the last full level, 65280, and has to end at base[255] without
  // interpolation.
  provider.tables[0][255] = 4095;
  curves.provider = Provider::Call;
  curves.context = &provider;
  ASSERT_EQ(UpdateCurves(&curves, 13), 0);
  EXPECT_EQ(provider.first_count, 2);
  EXPECT_EQ(provider.line, 12);
  for (int i = 0; i < 255; ++i) EXPECT_EQ(curves.levels[0][i], static_cast<std::uint32_t>(i * i)) << i;
  EXPECT_EQ(curves.levels[0][255], 255u * 255u);
  for (int i : {0, 1, 100, 255}) {
    const std::uint32_t v = static_cast<std::uint32_t>((i * 8 + 5) * 16);
    const std::uint32_t j = v >> 8;
    // For i = 255, v is 32720, so j = 127 and the fraction is 208: 16129 + (255 * 208 >> 8) =
    // 16336.
    const std::uint32_t expected = j * j + (((j + 1) * (j + 1) - j * j) * (v & 255) >> 8);
    EXPECT_EQ(curves.levels[1][i], expected) << i;
  }
  ASSERT_EQ(UpdateCurves(&curves, 20), 0);
  EXPECT_EQ(provider.later_count, 0);
  // With the first table null, the levels must return to the base curve and not keep the previous
  // band's modulation.
  provider.empty = true;
  ASSERT_EQ(UpdateCurves(&curves, 22), 0);
  EXPECT_EQ(curves.levels[1][100], 100u * 100u);
  // The provider's own code, 5, is not passed on; the caller sees 1.
  provider.fail = true;
  EXPECT_EQ(UpdateCurves(&curves, 24), 1);
  // Without a provider the base curves are copied.
  CurveSet plain{};
  plain.plane_count = 1;
  plain.base[0][7] = 1234;
  ASSERT_EQ(UpdateCurves(&plain, 0), 0);
  EXPECT_EQ(plain.levels[0][7], 1234u);
}

}  // namespace
}  // namespace zel::dotscreen
