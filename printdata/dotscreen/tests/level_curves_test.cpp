#include "printdata/dotscreen/dots/level_curves.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "printdata/dotscreen/interface/colour_order.h"
#include "printdata/dotscreen/tests/dotscreen_test_util.h"

namespace zel::dotscreen {
namespace {

using testing::Bytes;
using testing::CurveSet;
using testing::TablesOf;

std::vector<std::uint16_t> Flat(std::uint16_t v) { return std::vector<std::uint16_t>(256, v); }

class Curves : public testing::WithMemory {
 protected:
  // Planes of the ink set, one dot table of one size whose rows rise by 16
  // per level (4080 at level 255), size value 1, identity curves.
  DotSizeRecord* Record(std::int32_t ink_set, std::uint32_t black = 0) {
    EXPECT_EQ(MakeColourOrder(ink_set, black, &order_), 0);
    int error = 0;
    auto* record = WorkNew<DotSizeRecord>(memory_, &error);
    auto* rows = static_cast<DotRow*>(WorkAllocate(memory_, sizeof(DotRow) * 256, true, &error));
    record->table_count = 1;
    record->plane_count = static_cast<std::uint32_t>(order_.count);
    for (std::int32_t p = 0; p < order_.count; ++p) {
      record->planes[p].colour_code = order_.codes[p];
      for (std::uint32_t i = 0; i < 256; ++i) record->planes[p].curve[i] = i * 256;
    }
    record->tables[0] = DotTable{4080, 1, rows, {1}};
    for (std::uint32_t r = 0; r < 256; ++r) rows[r].size[0] = r * 16;
    return record;
  }
  CurveAdjustInput Input(const std::uint8_t* curve_set, const std::uint8_t* switches, std::int32_t ink_table) {
    return CurveAdjustInput{ink_table, switches, curve_set, "7", sixth_, &order_, order_.count == 4 ? 1 : 3, 2};
  }
  ColourOrder order_{};
  const char* sixth_ = "M1";
};

TEST(Compose, EightBitFractionsOnAnIdentityCurve) {
  // Composing into the identity gives the composed curve itself.
  std::uint32_t plane[256], curve[256];
  for (std::uint32_t i = 0; i < 256; ++i) plane[i] = i * 256, curve[i] = 65280 - i * 256 + (i % 7);
  std::uint32_t expected[256];
  std::memcpy(expected, curve, sizeof curve);
  ASSERT_TRUE(ComposeCurve(plane, curve, 8));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(plane[i], expected[i]) << i;
}

TEST(Compose, ValuesWorkedByHand) {
  // Old curve: P[j] = j x j (rising). f = 4: j = C >> 4, g = (C mod 16) x 16.
  const struct {
    std::uint32_t c;
    int f;
    std::uint32_t value;
  } cases[] = {
      {0x808, 4, 128 * 128 + (129 * 129 - 128 * 128) * 128 / 256},  // j 128, g 128: 16384 + 128
      {4095, 4, 255 * 255},                                          // j 255: no interpolation
      {4096, 4, 255 * 255},                                          // j 256 becomes 255
      {0x0A3, 4, 100 + (121 - 100) * 48 / 256},                      // j 10, g 48: 103
      {0x0A40, 8, 100 + (121 - 100) * 64 / 256},                     // j 10, g 64: 105
      {0x14, 0, 400},                                                // f 0: j 20, no fraction
      {0xFFFF, 8, 255 * 255},
  };
  for (const auto& c : cases) {
    std::uint32_t plane[256], curve[256];
    for (std::uint32_t i = 0; i < 256; ++i) plane[i] = i * i, curve[i] = c.c;
    ASSERT_TRUE(ComposeCurve(plane, curve, c.f));
    EXPECT_EQ(plane[0], c.value) << c.c;
    EXPECT_EQ(plane[255], c.value) << c.c;
  }
  std::uint32_t plane[256] = {}, curve[256] = {};
  EXPECT_FALSE(ComposeCurve(plane, curve, 9));
  EXPECT_FALSE(ComposeCurve(plane, curve, -1));
}

TEST(Compose, FallingNeighboursInterpolateDown) {
  // Old values 1000 then 900: halfway lies 950 (the unsigned difference
  // would wrap far above both).
  std::uint32_t plane[256], curve[256];
  for (std::uint32_t i = 0; i < 256; ++i) plane[i] = 1000 - (i % 2) * 100, curve[i] = 0x80;
  ASSERT_TRUE(ComposeCurve(plane, curve, 8));
  EXPECT_EQ(plane[0], 950u);
}

TEST_F(Curves, CurveSetComposesIntoThePlanesOfItsColours) {
  DotSizeRecord* record = Record(1);  // codes 1 2 3 0
  // Cyan's curve halves every level with a 4-bit fraction; black's maps
  // level i to 255 - i; no curve for magenta and yellow.
  std::vector<std::uint16_t> half(256), invert(256);
  for (int i = 0; i < 256; ++i) half[i] = static_cast<std::uint16_t>(i * 8), invert[i] = static_cast<std::uint16_t>((255 - i) * 16);
  const std::vector<std::uint8_t> set = CurveSet({{1, half}, {0, invert}});
  ASSERT_EQ(AdjustLevelCurves(record, Input(set.data(), nullptr, -1), memory_, nullptr), 0);
  // Cyan at 101: C = 808, j = 50, g = 8 x 16 = 128: 50 x 256 + 256 x 128 / 256 = 12928.
  EXPECT_EQ(record->planes[0].curve[101], 12928u);
  EXPECT_EQ(record->planes[0].curve[100], 50u * 256);
  EXPECT_EQ(record->planes[3].curve[0], 255u * 256);
  EXPECT_EQ(record->planes[3].curve[255], 0u);
  for (int p : {1, 2})
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(record->planes[p].curve[i], i * 256) << p;
}

TEST_F(Curves, BlackSlotOfCodeTwelveTakesTheCurveOfCodeZero) {
  DotSizeRecord* record = Record(1, 12);  // codes 1 2 3 12, black slot 3
  const std::vector<std::uint8_t> set = CurveSet({{0, Flat(100 * 16)}, {254, Flat(7 * 16)}});
  ASSERT_EQ(AdjustLevelCurves(record, Input(set.data(), nullptr, -1), memory_, nullptr), 0);
  EXPECT_EQ(record->planes[3].curve[40], 100u * 256);
  EXPECT_EQ(record->planes[0].curve[40], 7u * 256);  // codes without a curve of their own take 254's
}

TEST_F(Curves, MalformedCurveSetChangesNothing) {
  const struct {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {
      {"marker not 400", 8, 401},
      {"256 points", 16, 255},
      {"12 value bits", 20, 16},
      {"thirteen curves", 24, 13},
      {"total below 512 n + 128", 0, 512 + 127},
      {"curve beyond the total", 32, 1000},
  };
  for (const auto& c : cases) {
    DotSizeRecord* record = Record(1);
    Bytes set;
    set.Data() = CurveSet({{1, Flat(0)}});
    set.Put32(c.at, c.value);
    ASSERT_EQ(AdjustLevelCurves(record, Input(set.Data().data(), nullptr, -1), memory_, nullptr), 0) << c.what;
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(record->planes[0].curve[i], i * 256) << c.what;
  }
  // A curve set also keeps the compensation from running: nothing else is read.
  DotSizeRecord* record = Record(1);
  Bytes broken;
  broken.Data() = CurveSet({{1, Flat(0)}});
  broken.Put32(8, 0);
  const std::uint8_t switches[4] = {0, 2, 0, 5};
  EXPECT_EQ(AdjustLevelCurves(record, Input(broken.Data().data(), switches, 300), memory_, nullptr), 0);
}

TEST_F(Curves, SetUpWithoutSwitchValuesOrInkTableChangesNothing) {
  DotSizeRecord* record = Record(1);
  const std::uint8_t zeros[5] = {0, 3, 0, 0, 0};
  const struct {
    const std::uint8_t* switches;
    std::int32_t ink_table;
  } cases[] = {{nullptr, 300}, {zeros, -1}, {zeros, 300}};
  for (const auto& c : cases) {
    // No table source: any table read would fail.
    EXPECT_EQ(AdjustLevelCurves(record, Input(nullptr, c.switches, c.ink_table), memory_, nullptr), 0);
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(record->planes[0].curve[i], i * 256);
  }
  const std::uint8_t one_value[3] = {0, 1, 0};
  EXPECT_EQ(AdjustLevelCurves(record, Input(nullptr, one_value, 300), memory_, nullptr), kNvhtBadParams);
  sixth_ = "";
  EXPECT_EQ(AdjustLevelCurves(record, Input(nullptr, zeros, 300), memory_, nullptr), kNvhtBadParams);
}

// Layer table of version 1: one switch value (a = b = c = 1); cyan's entry
// takes switch index 0; the sixth-column text "M1" selects row 0, layer 0.
std::vector<std::uint8_t> LayerTable(std::uint8_t ink_set, const char* ink_set_text, std::uint8_t selection) {
  Bytes b;
  b.U8('H').U8('L').U8('<').U8('c').Zeros(4).U16(1).U16(6);
  b.U16(7).U8(0).U8(1).U8(1).U8(1).U8(1);
  b.U16(6).U8(1).U8(2).U8(0).U8(1);
  b.U16(4).U8(2).U8(0);
  const std::size_t at = b.Size();
  b.U16(0).U8(3).U8(ink_set).Text(ink_set_text).U8(1).U8(1).U8(1).U8(0);
  b.Put16(at, static_cast<std::uint32_t>(b.Size() - at));
  const std::size_t at4 = b.Size();
  b.U16(0).U8(4).U16(1).Text("M1").U8(selection);
  b.Put16(at4, static_cast<std::uint32_t>(b.Size() - at4));
  b.U16(3).U8(0xFF);
  return b.Data();
}

// Ink weight table: one entry for cyan, one size.
std::vector<std::uint8_t> InkWeights(std::uint8_t mode, const std::vector<std::uint16_t>& values) {
  Bytes b;
  for (std::uint8_t x : {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A}) b.U8(x);
  b.U16(1).Zeros(4).U16(1).U16(2).U8(1).U8(1).U8(mode).Zeros(11);
  b.U16(1).U16(36);
  for (std::uint16_t v : values) b.U16(v);
  return b.Data();
}

TEST_F(Curves, WeightCompensationWorkedByHand) {
  // One size of rows 16 i, size value 1: reference amount r_i = 65536 x 16 i
  // / 256 = 4096 i. With ratio q the target amount of level t is q 16 t / 256.
  std::vector<std::uint16_t> weights(256, 128);
  weights[64] = 192;  // the switch value 64: ratio (192 + 128) x 256 = 81920, 5120 t
  const struct {
    const char* what;
    std::vector<std::uint8_t> ink_weights;
    std::int8_t switch_value;
    std::vector<std::pair<int, std::uint32_t>> levels;
  } cases[] = {
      // t = 1: 5120 lies in [4096, 8192]: 256 + (1024 x 256 + 2048) / 4096 = 320.
      // t = 4: 20480 = r_5: 1280. t = 204 reaches r_255: 65280, and so on up.
      {"mode 0", InkWeights(0, weights), 64, {{0, 0}, {1, 320}, {4, 1280}, {100, 32000}, {204, 65280}, {255, 65280}}},
      // Mode 1, {0, 0} to {128, 128}: ratio at 64 = 32768 + 32768 x 64 / 128 =
      // 49152, 3072 t: t = 4 gives r_3: 768; t = 1: (3072 x 256 + 2048) / 4096 = 192;
      // t = 255: 783360 = r_191 + 1024: 191 x 256 + 64.
      {"mode 1", InkWeights(1, {0, 0, 128, 128}), 64, {{1, 192}, {4, 768}, {255, 191 * 256 + 64}}},
      // Mode 1 beyond x1: 32768 + 65280 x 120 / 100 = 111104, clamped to
      // 98048: 6128 t. t = 100: 612800 = r_149 + 2496: 149 x 256 + 156;
      // t = 170: r_254 + 1376: 254 x 256 + 86; t = 171 passes r_255.
      {"mode 1 clamped", InkWeights(1, {0, 0, 100, 255}), 120, {{100, 38300}, {170, 65110}, {171, 65280}}},
  };
  for (const auto& c : cases) {
    DotSizeRecord* record = Record(1);
    TableSource* source = SourceOn(TablesOf({{kLayerTableId, LayerTable(1, "", 0x00)}, {300, c.ink_weights}}));
    const std::uint8_t switches[4] = {0, 2, 0, static_cast<std::uint8_t>(c.switch_value)};
    ASSERT_EQ(AdjustLevelCurves(record, Input(nullptr, switches, 300), memory_, source), 0) << c.what;
    for (const auto& [t, v] : c.levels) EXPECT_EQ(record->planes[0].curve[t], v) << c.what << " level " << t;
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(record->planes[1].curve[i], i * 256) << "magenta has no entry";
    EXPECT_EQ(record->planes[0].adjustment.width, 1u);
    EXPECT_EQ(CloseTableSource(source), 0);
  }
}

// Layer table of version 2 for ink set 1 with output bit code 2 (three
// levels per colour, twelve in all): the selection entry whose texts match
// "M1" (value 5) and "7" (value 9) gives cyan's first level switch index 0.
std::vector<std::uint8_t> LayerTableV2(std::uint8_t total) {
  Bytes b;
  b.U8('H').U8('L').U8('<').U8('c').Zeros(4).U16(2).Zeros(6);
  const std::size_t heads = b.Size();
  b.U32(0).U16(0).Zeros(2).U16(0).Zeros(6);
  b.Put32(heads, static_cast<std::uint32_t>(b.Size()));
  b.U8(2).U8(2).Text("M0", false).U8(4).U8(2).Text("M1", false).U8(5);
  b.Put16(heads + 4, static_cast<std::uint32_t>(b.Size()));
  b.U8(1).U8(1).Text("7", false).U8(9);
  b.Put16(heads + 8, static_cast<std::uint32_t>(b.Size()));
  const std::size_t selections = b.Size();
  b.U8(3).U8(1).U8(2).U8(6).U8(0xFF).U32(0);  // another sixth-column value
  b.U8(1).U8(1).U8(5).U8(0xFF).U32(0);        // another output bit code
  b.U8(1).U8(2).U8(5).U8(9).U32(0);
  b.Put32(selections + 1 + 16 + 4, static_cast<std::uint32_t>(b.Size()));
  b.U8(total).U8(1).U8(0).U8(255).U8(255);
  for (int i = 0; i < 9; ++i) b.U8(255);
  return b.Data();
}

TEST_F(Curves, LayerTableVersionTwo) {
  std::vector<std::uint16_t> weights(256, 128);
  weights[64] = 192;
  const struct {
    std::uint8_t total;
    int expected;
    std::uint32_t level1;
  } cases[] = {{12, 0, 320}, {11, kNvhtLayerTable, 256}};
  for (const auto& c : cases) {
    DotSizeRecord* record = Record(1);
    TableSource* source = SourceOn(TablesOf({{kLayerTableId, LayerTableV2(c.total)}, {300, InkWeights(0, weights)}}));
    const std::uint8_t switches[4] = {0, 2, 0, 64};
    EXPECT_EQ(AdjustLevelCurves(record, Input(nullptr, switches, 300), memory_, source), c.expected);
    EXPECT_EQ(record->planes[0].curve[1], c.level1);
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(record->planes[3].curve[i], i * 256);
    EXPECT_EQ(CloseTableSource(source), 0);
  }
}

TEST_F(Curves, FiveClassJobsShareOneWeightSetBetweenTwoSizes) {
  // Two sizes of rows 8 r each: reference amount 2 x 2048 r = 4096 r as
  // before. The ink weight table has one size (Z = 1); in a five-class job
  // size 1 takes size 0's weights and switch indexes, so both sizes carry
  // ratio 81920 and level 1 maps to 320 (size 1 alone at the reference would
  // give 2560 + 2048 = 4608: 288).
  std::vector<std::uint16_t> weights(256, 128);
  weights[64] = 192;
  for (std::uint32_t classes : {5u, 3u}) {
    DotSizeRecord* record = Record(1);
    record->class_count = classes;
    DotTable& table = record->tables[0];
    table.size_count = 2;
    table.size_values[1] = 1;
    for (std::uint32_t r = 0; r < 256; ++r) table.rows[r].size[0] = table.rows[r].size[1] = 8 * r;
    TableSource* source = SourceOn(TablesOf({{kLayerTableId, LayerTable(1, "", 0x00)}, {300, InkWeights(0, weights)}}));
    const std::uint8_t switches[4] = {0, 2, 0, 64};
    const int rc = AdjustLevelCurves(record, Input(nullptr, switches, 300), memory_, source);
    if (classes == 5) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(record->planes[0].curve[1], 320u);
      EXPECT_EQ(record->planes[0].curve[4], 1280u);
    } else {
      EXPECT_EQ(rc, kNvhtInkWeightTable);  // one weight size for two dot sizes
    }
    EXPECT_EQ(CloseTableSource(source), 0);
  }
}

TEST_F(Curves, FaultyCompensationTables) {
  std::vector<std::uint16_t> weights(256, 128);
  Bytes bad_signature;
  bad_signature.Data() = LayerTable(1, "", 0);
  bad_signature.Data()[3] = 'd';
  Bytes version3;
  version3.Data() = LayerTable(1, "", 0);
  version3.Put16(8, 3);
  Bytes bad_weights;
  bad_weights.Data() = InkWeights(0, weights);
  bad_weights.Data()[0] = 0;
  const std::vector<std::uint8_t> equal_x = InkWeights(1, {5, 0, 5, 10});
  // Packed tables that fail to unpack: a coded stream too short to hold its
  // output count, and a planar table whose unpacked bytes are not a table.
  auto packed = [](std::uint8_t variant, std::uint32_t length, std::uint32_t unpacked) {
    Bytes b;
    for (std::uint8_t x : {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C}) b.U8(x);
    b.U8(variant).U32(length).U32(unpacked);
    return b.Data();
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> layers;
    std::vector<std::uint8_t> ink;
    std::int32_t expected;
  } cases[] = {
      {"layer signature", bad_signature.Data(), InkWeights(0, weights), kNvhtLayerTable},
      {"layer version 3", version3.Data(), InkWeights(0, weights), kNvhtLayerTable},
      {"row index not below b", LayerTable(1, "", 0x01), InkWeights(0, weights), kNvhtLayerTable},
      {"ink weight signature", LayerTable(1, "", 0), bad_weights.Data(), kNvhtInkWeightTable},
      {"mode 1 with x0 = x1", LayerTable(1, "", 0), equal_x, kNvhtInkWeightTable},
      {"no compensation for this text (FF)", LayerTable(1, "", 0xFF), bad_weights.Data(), 0},
      {"no kind-3 record for this ink set", LayerTable(2, "", 0), bad_weights.Data(), 0},
      {"kind-3 record of another ink_set text", LayerTable(1, "9", 0), bad_weights.Data(), 0},
      {"kind-3 record of this ink_set text", LayerTable(1, "7", 0), bad_weights.Data(), kNvhtInkWeightTable},
      {"layer table failing to unpack", packed(0xB9, 3, 16), InkWeights(0, weights), kNvhtUnpackFailed},
      {"layer table failing its reorder", packed(0xBA, 4, 0), InkWeights(0, weights), kNvhtReorderFailed},
      {"ink weight table failing to unpack", LayerTable(1, "", 0), packed(0xB9, 3, 16), kNvhtUnpackFailed},
  };
  for (const auto& c : cases) {
    DotSizeRecord* record = Record(1);
    TableSource* source = SourceOn(TablesOf({{kLayerTableId, c.layers}, {300, c.ink}}));
    const std::uint8_t switches[4] = {0, 2, 0, 3};
    EXPECT_EQ(AdjustLevelCurves(record, Input(nullptr, switches, 300), memory_, source), c.expected) << c.what;
    EXPECT_EQ(CloseTableSource(source), 0);
  }
  // Two switch values where the layer table has room for one.
  DotSizeRecord* record = Record(1);
  TableSource* source = SourceOn(TablesOf({{kLayerTableId, LayerTable(1, "", 0)}, {300, InkWeights(0, weights)}}));
  const std::uint8_t two[5] = {0, 3, 0, 3, 3};
  EXPECT_EQ(AdjustLevelCurves(record, Input(nullptr, two, 300), memory_, source), kNvhtLayerTable);
  EXPECT_EQ(CloseTableSource(source), 0);
  TableSource* empty = SourceOn(TablesOf({}));
  EXPECT_EQ(AdjustLevelCurves(record, Input(nullptr, two, 300), memory_, empty), kNvhtTableMissing);
}

}  // namespace
}  // namespace zel::dotscreen
