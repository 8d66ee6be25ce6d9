// The colour table grid and the dot amount table from LUT resources: the
// builder's own colour tables and dot LUTs, ScreenTables' as its bundle
// stores them (packed, colour tables channel-planar), and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "calibration/calibbuilder/clut_resource.h"
#include "calibration/calibbuilder/ink_limit_inputs.h"
#include "calibration/calibbuilder/tests/ink_limit_fixtures.h"
#include "platform/text.h"
#include "printdata/dotscreen/tools/table_packer.h"
#include "printdata/screentables/screen_tables.h"
#include "testsupport/temp_root.h"

namespace {

using calib::DefaultResourceModules;
using calibtest::Bytes;
using calibtest::ClutSpec;
using calibtest::kBuilderInks;

int Grid(const Bytes& resource, CBColorGrid* grid) {
  return calib::FillColorGrid(resource, kBuilderInks, 6, grid);
}

int Expand(const Bytes& stored, Bytes* out) {
  return calib::ReadResourceBuffer(calibtest::BytesRef(stored), DefaultResourceModules(), out);
}

TEST(ClutResource, LoadsKindAndDimensions) {
  const Bytes bytes = calibtest::ClutResource({});
  ASSERT_FALSE(bytes.empty());
  CLUTResource lut;
  ASSERT_EQ(lut.Load(static_cast<int>(bytes.size()), bytes.data()), 1);
  EXPECT_EQ(lut.Kind(), 1);
  EXPECT_EQ(lut.TypeNumber(), 1);
  EXPECT_EQ(lut.InDim(), 3);
  EXPECT_EQ(lut.OutDim(), 6);
  ASSERT_NE(lut.Table(), nullptr);
  EXPECT_EQ(lut.Table()->GetGridPointCount(2), 17);
  EXPECT_EQ(lut.Load(0, bytes.data()), 0);
  EXPECT_EQ(lut.Load(static_cast<int>(bytes.size()), nullptr), 0);

  ClutSpec wide;
  wide.table = "wlut";
  const Bytes w = calibtest::ClutResource(wide);
  ASSERT_EQ(lut.Load(static_cast<int>(w.size()), w.data()), 1);
  EXPECT_EQ(lut.Kind(), 2);
}

TEST(ClutResource, ConsistencyAndKindRefusals) {
  struct Case {
    const char* what;
    ClutSpec spec;
  };
  std::vector<Case> cases;
  {
    ClutSpec s;
    s.twin = "wlut";
    cases.push_back({"clut with wlut", s});
  }
  {
    ClutSpec s;
    s.twin = "wmlt";
    cases.push_back({"clut with wmlt", s});
  }
  {
    ClutSpec s;
    s.table = "wlut";
    s.twin = "mlut";
    cases.push_back({"wlut with mlut", s});
  }
  {
    ClutSpec s;
    s.table = "gama";
    cases.push_back({"no colour table", s});
  }
  {
    ClutSpec s;
    s.rstp = false;
    cases.push_back({"no rstp", s});
  }
  for (const Case& c : cases) {
    const Bytes bytes = calibtest::ClutResource(c.spec);
    ASSERT_FALSE(bytes.empty()) << c.what;
    CLUTResource lut;
    EXPECT_EQ(lut.Load(static_cast<int>(bytes.size()), bytes.data()), 0) << c.what;
    EXPECT_EQ(lut.Kind(), 0) << c.what;
    EXPECT_EQ(lut.InDim(), -1) << c.what;
  }
}

// Entries that name a tag of another layout: an "rstp" entry whose tag has
// no value, a "clut" entry whose tag is no colour table.
TEST(ClutResource, EntriesNamingOtherTags) {
  using calibtest::Sig4;
  {
    VrdResource r;
    r.AddTag(Sig4("rstp"), Sig4("qqqq"));
    r.AddTag(Sig4("clut"), Sig4("clut"));
    const Bytes b = r.BuildBinary();
    CLUTResource lut;
    EXPECT_EQ(lut.Load(static_cast<int>(b.size()), b.data()), 0);
  }
  {
    VrdResource r;
    r.AddTag(Sig4("rstp"), Sig4("rstp"))->SetValue(1, 0, 1);
    r.AddTag(Sig4("clut"), Sig4("gama"));
    const Bytes b = r.BuildBinary();
    CLUTResource lut;
    ASSERT_EQ(lut.Load(static_cast<int>(b.size()), b.data()), 1);
    EXPECT_EQ(lut.InDim(), -1);
    EXPECT_EQ(lut.Table(), nullptr);
    CBColorGrid grid;
    EXPECT_NE(Grid(b, &grid), 0);
  }
}

// Outputs land in the builder's ink order whatever the table's channel
// order; grid points beyond the table's own counts stay 0.
TEST(ColorGrid, OutputsInTheBuildersInkOrder) {
  ClutSpec s;
  s.points = 5;
  s.codes = {1, 4, 2, 5, 3, 0};  // ScreenTables' channel order
  s.value = [](int i, int j, int k, int c) { return static_cast<std::uint32_t>(c * 40 + i + 2 * j + 3 * k); };
  CBColorGrid grid;
  ASSERT_EQ(Grid(calibtest::ClutResource(s), &grid), 0);
  EXPECT_EQ(grid.out_dim, 6);
  const int channel_of[6] = {0, 2, 4, 5, 1, 3};  // c m y k lc lm in the table
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 5; ++k)
        for (int l = 0; l < 6; ++l)
          ASSERT_EQ(grid.values[((17 * i + j) * 17 + k) * 16 + l], s.value(i, j, k, channel_of[l]));
  EXPECT_EQ(grid.values[((17 * 5 + 0) * 17 + 0) * 16], 0);
  EXPECT_EQ(grid.values[((17 * 16 + 16) * 17 + 16) * 16 + 5], 0);
}

TEST(ColorGrid, Refusals) {
  struct Case {
    const char* what;
    ClutSpec spec;
    int rc;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, int rc, auto edit) {
    ClutSpec s;
    edit(s);
    cases.push_back({what, s, rc});
  };
  add("four inputs", -3, [](ClutSpec& s) {
    s.in_dim = 4;
    s.points = 3;
  });
  add("16-bit table", -10, [](ClutSpec& s) { s.table = "wlut"; });
  add("18 points on an axis", -10, [](ClutSpec& s) { s.points = 18; });
  add("seven outputs for six inks", -10, [](ClutSpec& s) {
    s.out_dim = 7;
    s.points = 3;
    s.codes = {1, 2, 3, 0, 4, 5, 6};
  });
  add("clut with wmlt", -10, [](ClutSpec& s) { s.twin = "wmlt"; });
  for (const Case& c : cases) {
    CBColorGrid grid;
    EXPECT_EQ(Grid(calibtest::ClutResource(c.spec), &grid), c.rc) << c.what;
    EXPECT_TRUE(grid.values.empty()) << c.what;
  }
  CBColorGrid grid;
  EXPECT_EQ(Grid(Bytes{'N', 'V'}, &grid), -10);
}

// ScreenTables' glossy colour table, stored packed and channel-planar, is
// expanded and interleaved before it is read: the grid equals that of the
// same table packed plain.
TEST(ColorGrid, StoredPlanarTableIsInterleaved) {
  const Bytes stored = calibtest::StoredTable(zel::screentables::kColourGlossy);
  ASSERT_GT(stored.size(), 16u);
  int kind = -1;
  ASSERT_EQ(DefaultResourceModules().DetectContainer(stored.data(), stored.size(), &kind), 0);
  EXPECT_EQ(kind, 2);
  Bytes expanded;
  ASSERT_EQ(Expand(stored, &expanded), 0);
  std::uint32_t n = 0;
  DefaultResourceModules().GetExpandedSize(stored.data(), stored.size(), &n);
  EXPECT_EQ(expanded.size(), n);
  // The interleaved table packed plain expands to the same bytes.
  const Bytes plain = zel::dotscreen::PackTable(expanded);
  ASSERT_EQ(DefaultResourceModules().DetectContainer(plain.data(), plain.size(), &kind), 0);
  EXPECT_EQ(kind, 1);
  Bytes again;
  ASSERT_EQ(Expand(plain, &again), 0);
  EXPECT_EQ(again, expanded);

  CBColorGrid grid;
  ASSERT_EQ(Grid(expanded, &grid), 0);
  EXPECT_EQ(grid.out_dim, 6);
  // White asks for no ink, black for black ink.
  for (int l = 0; l < 6; ++l) EXPECT_EQ(grid.values[((17 * 16 + 16) * 17 + 16) * 16 + l], 0) << l;
  EXPECT_GT(grid.values[3], 200);
  // Red asks for magenta and yellow and no cyan.
  const std::uint8_t* red = grid.values.data() + ((17 * 16 + 0) * 17 + 0) * 16;
  EXPECT_EQ(red[0], 0);
  EXPECT_GT(red[1], 100);
  EXPECT_GT(red[2], 100);
  EXPECT_EQ(red[4], 0);
}

TEST(ResourceBuffer, ReferencesAndContainers) {
  zel::test::TempRoot root;
  const Bytes lut = calibtest::ClutResource({});
  const auto file = root.path() / "clut.bin";
  {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(lut.data()),
                                                static_cast<std::streamsize>(lut.size()));
  }
  const std::u16string path = zel::ToUtf16(file.string());
  Bytes out;
  ASSERT_EQ(calib::ReadResourceBuffer(NCBDataRef{1, 0, 0, path.c_str()}, DefaultResourceModules(), &out), 0);
  EXPECT_EQ(out, lut);
  const std::u16string missing = zel::ToUtf16((root.path() / "none.bin").string());
  EXPECT_EQ(calib::ReadResourceBuffer(NCBDataRef{1, 0, 0, missing.c_str()}, DefaultResourceModules(), &out), -10);
  EXPECT_EQ(calib::ReadResourceBuffer(NCBDataRef{0, 0, 0, lut.data()}, DefaultResourceModules(), &out), -3);
  EXPECT_EQ(calib::ReadResourceBuffer(NCBDataRef{0, 0, 4, nullptr}, DefaultResourceModules(), &out), -3);
  // A container cut short fails to expand.
  Bytes packed = zel::dotscreen::PackTable(lut);
  packed.resize(packed.size() / 2);
  EXPECT_EQ(Expand(packed, &out), -1);
  // A kind-2 container whose resource has no colour table fails.
  Bytes text(3000, 'x');
  text[0] = 'N';
  text[1] = 'V';
  Bytes planar = zel::dotscreen::PackTable(text);
  planar[7] = 0xBA;
  EXPECT_EQ(Expand(planar, &out), -1);
}

TEST(DotAmounts, WeightsOverTheDivisor) {
  const Bytes lut = calibtest::DotLut(calibtest::LinearRows(), calibtest::LinearRows());
  double weights[16][3] = {};
  for (int k = 0; k < 6; ++k) weights[k][0] = 0.25, weights[k][1] = 0.5, weights[k][2] = 1.0 + k;
  CBDotAmounts a;
  ASSERT_EQ(calib::FillDotAmounts(lut, 0.5, weights, kBuilderInks, 6, DefaultResourceModules(), &a), 0);
  EXPECT_EQ(a.ink_count, 6);
  EXPECT_EQ(a.level_count, 256);
  EXPECT_EQ(a.ink_codes[3], 0u);
  EXPECT_EQ(a.ink_codes[4], 4u);
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(a.rows[k][100], (1.0 + k) / 0.5 * 1600) << k;
  // Small and medium dots weigh in too.
  zel::screentables::DotRows mixed(256);
  for (int e = 0; e < 256; ++e) mixed[e] = {10u * e, 20u * e, 0};
  const Bytes mix = calibtest::DotLut(mixed, mixed);
  ASSERT_EQ(calib::FillDotAmounts(mix, 1.0, weights, kBuilderInks, 6, DefaultResourceModules(), &a), 0);
  EXPECT_DOUBLE_EQ(a.rows[0][10], 0.25 * 100 + 0.5 * 200);
}

TEST(DotAmounts, Refusals) {
  double weights[16][3] = {};
  const Bytes good = calibtest::DotLut(calibtest::LinearRows(), calibtest::LinearRows());
  CBDotAmounts a;
  EXPECT_EQ(calib::FillDotAmounts(good, 0.004, weights, kBuilderInks, 6, DefaultResourceModules(), &a), -3);
  EXPECT_EQ(calib::FillDotAmounts(good, 0.01, weights, kBuilderInks, 6, DefaultResourceModules(), &a), 0);
  EXPECT_EQ(calib::FillDotAmounts(good, -1.0, weights, kBuilderInks, 6, DefaultResourceModules(), &a), -3);
  EXPECT_EQ(calib::FillDotAmounts(good, std::nan(""), weights, kBuilderInks, 6, DefaultResourceModules(), &a), -3);

  Bytes levels255 = good;
  levels255[16] = 255;
  EXPECT_EQ(calib::FillDotAmounts(levels255, 1.0, weights, kBuilderInks, 6, DefaultResourceModules(), &a), -1);
  Bytes signature = good;
  signature[4] = 0;
  EXPECT_EQ(calib::FillDotAmounts(signature, 1.0, weights, kBuilderInks, 6, DefaultResourceModules(), &a), -1);
  Bytes version3 = good;
  version3[8] = 3;
  EXPECT_EQ(calib::FillDotAmounts(version3, 1.0, weights, kBuilderInks, 6, DefaultResourceModules(), &a), -1);
  const Bytes five = calibtest::DotLut(calibtest::LinearRows(), calibtest::LinearRows(), {1, 2, 3, 0, 4});
  EXPECT_EQ(calib::FillDotAmounts(five, 1.0, weights, kBuilderInks, 6, DefaultResourceModules(), &a), -10);
  // Every offset is checked: a resource cut anywhere is refused.
  for (std::size_t n = 0; n < good.size(); n += 97)
    EXPECT_NE(calib::FillDotAmounts(Bytes(good.begin(), good.begin() + n), 1.0, weights, kBuilderInks, 6,
                                    DefaultResourceModules(), &a),
              0)
        << n;
}

// A version-4 dot LUT of 8-bit quantities, written byte by byte: ink i's
// dot t at level e holds (e + i + t) & 0xFF.
TEST(DotAmounts, VersionFour) {
  const int inks = 6, dots = 3;
  Bytes b(96 + 200 + inks * dots * 256, 0);
  auto put16 = [&](std::size_t at, int v) { b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8); };
  const std::uint8_t sig[4] = {0xFB, 0x69, 0xF7, 0xDC};
  std::copy(sig, sig + 4, b.begin() + 4);
  b[8] = 4;
  put16(18, 256);
  put16(20, 8);
  put16(34, inks);
  put16(184, dots);
  const std::uint8_t codes[6] = {0, 1, 2, 3, 4, 5};
  for (int i = 0; i < inks; ++i) {
    b[48 + 8 * i] = codes[i];
    const std::uint32_t address = 200 + static_cast<std::uint32_t>(i * dots * 256);
    std::memcpy(b.data() + 49 + 8 * i, &address, 4);
    for (int t = 0; t < dots; ++t)
      for (int e = 0; e < 256; ++e) b[96 + address + t * 256 + e] = static_cast<std::uint8_t>((e + i + t) & 0xFF);
  }
  calib::DotLutData data;
  ASSERT_EQ(DefaultResourceModules().ParseDotLut(b.data(), b.size(), &data), 0);
  EXPECT_EQ(data.version, 4);
  ASSERT_EQ(data.inks.size(), 6u);
  EXPECT_EQ(data.inks[2].curves[1][10], 13);
  double weights[16][3] = {};
  for (int k = 0; k < 6; ++k) weights[k][2] = 1.0;
  CBDotAmounts a;
  ASSERT_EQ(calib::FillDotAmounts(b, 1.0, weights, kBuilderInks, 6, DefaultResourceModules(), &a), 0);
  // Builder ink 3 is black, code 0: the dot LUT's ink 0.
  EXPECT_DOUBLE_EQ(a.rows[3][10], 12);
  EXPECT_DOUBLE_EQ(a.rows[0][10], 13);
  // An ink address past the end is refused.
  const std::uint32_t far = 1u << 30;
  std::memcpy(b.data() + 49, &far, 4);
  EXPECT_NE(DefaultResourceModules().ParseDotLut(b.data(), b.size(), &data), 0);
}

// A version-3 dot LUT parses but lists no inks; the dot amounts take only
// versions 4 and 5.
TEST(DotAmounts, VersionThreeParsesButIsRefused) {
  const int dots = 3, grids = 256;
  Bytes b(36 + dots * grids + 2 * dots, 0);
  const std::uint8_t sig[4] = {0xFB, 0x69, 0xF7, 0xDC};
  std::copy(sig, sig + 4, b.begin() + 4);
  b[8] = 3;
  b[16] = dots;
  b[18] = 0, b[19] = 1;  // 256 levels
  b[20] = 8;
  calib::DotLutData data;
  ASSERT_EQ(DefaultResourceModules().ParseDotLut(b.data(), b.size(), &data), 0);
  EXPECT_EQ(data.version, 3);
  EXPECT_EQ(data.level_count, 256);
  EXPECT_TRUE(data.inks.empty());
  double weights[16][3] = {};
  CBDotAmounts a;
  EXPECT_EQ(calib::FillDotAmounts(b, 1.0, weights, kBuilderInks, 6, DefaultResourceModules(), &a), -1);
  // Cut short of its dot addresses it is malformed.
  EXPECT_EQ(DefaultResourceModules().ParseDotLut(b.data(), b.size() - 1, &data), 6);
}

// A container announcing gigabytes is refused before anything is allocated
// for it.
TEST(ResourceBuffer, HugeAnnouncedSizeIsRefused) {
  Bytes packed = zel::dotscreen::PackTable(calibtest::DotLut(calibtest::LinearRows(), calibtest::LinearRows()));
  ASSERT_GT(packed.size(), 16u);
  const std::uint32_t huge = 0xFFFFFFF0u;
  std::memcpy(packed.data() + 12, &huge, 4);
  std::uint32_t n = 0;
  ASSERT_EQ(DefaultResourceModules().GetExpandedSize(packed.data(), packed.size(), &n), 0);
  EXPECT_EQ(n, huge);
  Bytes out;
  EXPECT_EQ(Expand(packed, &out), -1);
}

// ScreenTables' version-5 dot LUTs, stored packed: six inks of three dot
// sizes whose weighted ink rises with the level.
TEST(DotAmounts, StoredScreenTablesDotLut) {
  const Bytes stored = calibtest::StoredTable(zel::screentables::kDotSize720);
  Bytes lut;
  ASSERT_EQ(Expand(stored, &lut), 0);
  calib::DotLutData data;
  ASSERT_EQ(DefaultResourceModules().ParseDotLut(lut.data(), lut.size(), &data), 0);
  EXPECT_EQ(data.version, 5);
  EXPECT_EQ(data.level_count, 256);
  ASSERT_EQ(data.inks.size(), 6u);
  const auto sets = zel::screentables::DotSizeSets();
  for (const auto& ink : data.inks) {
    ASSERT_EQ(ink.curves.size(), 3u);
    const auto& rows = sets.front().tables[ink.code >= 4 ? 1 : 0];
    for (int t = 0; t < 3; ++t)
      for (int e = 0; e < 256; ++e) ASSERT_EQ(ink.curves[t][e], rows[e][t]) << ink.code << " " << t << " " << e;
  }
  double weights[16][3];
  for (int k = 0; k < 16; ++k) weights[k][0] = 0.25, weights[k][1] = 0.5, weights[k][2] = 1;
  CBDotAmounts a;
  ASSERT_EQ(calib::FillDotAmounts(lut, 1.0, weights, kBuilderInks, 6, DefaultResourceModules(), &a), 0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(a.rows[k][0], 0);
    EXPECT_NEAR(a.rows[k][255], 4080, 1) << k;
    for (int e = 1; e < 256; ++e) ASSERT_GE(a.rows[k][e], a.rows[k][e - 1] - 1e-9) << k << " " << e;
  }
}

}  // namespace
