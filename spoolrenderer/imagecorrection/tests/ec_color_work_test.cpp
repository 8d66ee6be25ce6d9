// Colour work: preparation through the corrected grid, line conversion,
// luminance lines; LittleCMS is the oracle for the output space.
#include "spoolrenderer/imagecorrection/ec_color_work.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "spoolrenderer/imagecorrection/analysis/tests/ec_xform_fixture.h"

namespace {

// Ten-thousandths, row-major. Its rows sum to 9643, 9999 and 8251, nearly the same white as
// kAdobe, so greys should stay grey between the two spaces.
constexpr int32_t kSrgb[9] = {4361, 3851, 1431, 2224, 7169, 606, 139, 971, 7141};
constexpr int32_t kAdobe[9] = {6098, 2053, 1492, 3111, 6257, 632, 194, 609, 7448};

// Owns one colour work with everything it refers to. info holds pointers to in and out of the same
// object, so a copied Work would still point into the original.
struct Work {
  ECColorSpace in{22, 22, 0, {}};
  ECColorSpace out{22, 22, 0, {}};
  ECImageInfo info{};
  ECGridOptions options{};
  ECManualParams manual{};
  ECColorWork work{};
  // The default width of 33 * 33 = 1089 pixels is one red plane of Cube(), which makes the whole
  // cube 33 lines.
  explicit Work(const int32_t* out_matrix = kSrgb, int32_t width = 33 * 33) {
    std::memcpy(in.matrix, kSrgb, sizeof in.matrix);
    std::memcpy(out.matrix, out_matrix, sizeof out.matrix);
    info.bits_per_channel = 8;
    info.width = width;
    info.height = 33;
    info.input_space = &in;
    info.output_space = &out;
  }
  ~Work() { ECColor_ReleaseWork(&work); }
  int Make() { return ECColor_MakeWork(&info, &options, &manual, &work); }
};

std::vector<uint8_t> Cube() {
  std::vector<uint8_t> v;
  for (int r = 0; r < 33; ++r)
    for (int g = 0; g < 33; ++g)
      for (int b = 0; b < 33; ++b) {
        // Channel values are 0, 8, ... 248, 255. The last needs its own case because 32 * 8 = 256
        // would wrap to 0 in a byte. Red varies slowest, so each run of 1089 colours has one red
        // value.
        for (int c : {r, g, b}) v.push_back(static_cast<uint8_t>(c == 32 ? 255 : c * 8));
      }
  return v;
}

TEST(ColorWork, SameSpaceKeepsEveryColour) {
  Work w;
  ASSERT_EQ(w.Make(), 0);
  // The preparation reports back through the caller's options by setting this flag.
  EXPECT_TRUE(w.options.flags & EC_GRID_BUILD);
  ASSERT_NE(w.work.tables.lookup, nullptr);
  // only the look-up object and the filter buffers outlive the preparation
  EXPECT_EQ(w.work.tables.grid, nullptr);
  EXPECT_EQ(w.work.tables.tables[0], nullptr);
  EXPECT_EQ(w.work.tables.profile, nullptr);
  const std::vector<uint8_t> cube = Cube();
  std::vector<uint8_t> out(cube.size());
  for (int row = 0; row < 33; ++row) {
    // Byte offset of one red plane: 33 * 33 * 3 = 3267 per row.
    const size_t at = static_cast<size_t>(row) * 33 * 33 * 3;
    ASSERT_EQ(ECColor_ConvertLine(&w.info, &w.options, &w.work, cube.data() + at, out.data() + at), 0);
  }
  for (size_t i = 0; i < cube.size(); ++i) ASSERT_NEAR(out[i], cube[i], 1) << i;
  // Preparing again over a live look-up is refused instead of replacing it.
  EXPECT_EQ(w.Make(), EC_CORR_LOOKUP_EXISTS);
}

// sRGB to Adobe RGB (1998) by LittleCMS, exact (no precalculation).
std::vector<uint8_t> LittleCmsAdobe(const std::vector<uint8_t>& rgb) {
  double m_in[9], m_out[9];
  for (int i = 0; i < 9; ++i) {
    m_in[i] = kSrgb[i] / 10000.0;
    m_out[i] = kAdobe[i] / 10000.0;
  }
  // The profiles get the same matrices as the colour work, turned back from ten-thousandths to
  // fractions.
  cmsHPROFILE a = ec_xform_fixture::MatrixShaper(m_in);
  cmsHPROFILE b = ec_xform_fixture::MatrixShaper(m_out);
  cmsHTRANSFORM x = cmsCreateTransform(a, TYPE_RGB_8, b, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  std::vector<uint8_t> out(rgb.size());
  // LittleCMS counts pixels, not bytes. If no transform could be made, the result stays all zero
  // and the comparisons in the callers fail.
  if (x) cmsDoTransform(x, rgb.data(), out.data(), static_cast<cmsUInt32Number>(rgb.size() / 3));
  if (x) cmsDeleteTransform(x);
  cmsCloseProfile(a);
  cmsCloseProfile(b);
  return out;
}

TEST(ColorWork, AdobeOutputAgreesWithLittleCms) {
  Work w(kAdobe);
  ASSERT_EQ(w.Make(), 0);
  const std::vector<uint8_t> cube = Cube();
  std::vector<uint8_t> ours(cube.size());
  for (int row = 0; row < 33; ++row) {
    const size_t at = static_cast<size_t>(row) * 33 * 33 * 3;
    ASSERT_EQ(ECColor_ConvertLine(&w.info, &w.options, &w.work, cube.data() + at, ours.data() + at), 0);
  }
  const std::vector<uint8_t> theirs = LittleCmsAdobe(cube);
  int worst = 0;
  int over = 0;
  double sum = 0;
  for (size_t i = 0; i < cube.size(); ++i) {
    const int d = std::abs(ours[i] - theirs[i]);
    // Counts channel values, not colours: the cube has 35937 colours and so 107811 values, of
    // which fewer than 100 may differ by more than 2.
    over += d > 2;
    sum += d;
    worst = std::max(worst, d);
  }
  // The 17-node table is exact at its nodes (next test); between them a dark
  // channel beside a strong one follows the steep 1/2.2 curve near 0 less
  // closely: (8, 8, 160) interpolates to 10.6 where the curve gives 8.2.
  EXPECT_LE(worst, 3);
  EXPECT_LT(over, 100);
  EXPECT_LT(sum / static_cast<double>(cube.size()), 0.5);
  RecordProperty("worst", worst);
  RecordProperty("over2", over);
  std::printf("worst %d, over 2: %d, mean %.3f\n", worst, over, sum / static_cast<double>(cube.size()));
}

TEST(ColorWork, AdobeTableNodesAgreeWithLittleCms) {
  Work w(kAdobe);
  ASSERT_EQ(w.Make(), 0);
  const ECLinkClut* table = w.work.tables.lookup->table;
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->positions, nullptr);
  ASSERT_EQ(table->entry_kind, 0);
  // The first axis count serves for all three axes, here and in the entry index below.
  const int32_t n = table->grid_counts[0];
  std::vector<uint8_t> nodes;
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g)
      for (int b = 0; b < n; ++b) {
        // positions holds the three axes one after another, n values each. With n = 17, green node
        // 3 is positions[1 * 17 + 3], element 20.
        for (int c = 0; c < 3; ++c) nodes.push_back(table->positions[c * n + (c == 0 ? r : (c == 1 ? g : b))]);
      }
  const std::vector<uint8_t> theirs = LittleCmsAdobe(nodes);
  const auto* entries = static_cast<const uint8_t*>(table->entries);
  // Each entry is what the device link answers for its node's colour.
  std::vector<uint8_t> ours(nodes.size());
  for (int r = 0; r < n; ++r) {
    const size_t at = static_cast<size_t>(r) * n * n * 3;
    // Each line now carries one red plane of nodes, n * n colours, instead of the width the work
    // was prepared for.
    ECImageInfo line = w.info;
    line.width = n * n;
    ASSERT_EQ(ECColor_ConvertLine(&line, &w.options, &w.work, nodes.data() + at, ours.data() + at), 0);
  }
  // Corners of the cells on the grey diagonal are moved by the grey balance.
  int worst[2][2] = {};  // [balanced corner][entry, line]
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g)
      for (int b = 0; b < n; ++b) {
        // A node touches a diagonal cell when its indices differ by at most one: (3, 4, 4) does,
        // (3, 5, 4) does not. Those nodes get a tolerance of 2 instead of 1.
        const bool balanced = std::max({r, g, b}) - std::min({r, g, b}) <= 1;
        for (int c = 0; c < 3; ++c) {
          // Red is the slowest index and the three output channels lie side by side. With n = 17,
          // node (1, 2, 3) starts at ((17 + 2) * 17 + 3) * 3 = 978.
          const size_t i = ((static_cast<size_t>(r) * n + g) * n + b) * 3 + c;
          int* wv = worst[balanced ? 1 : 0];
          wv[0] = std::max(wv[0], std::abs(entries[i] - theirs[i]));
          wv[1] = std::max(wv[1], std::abs(ours[i] - theirs[i]));
        }
      }
  EXPECT_LE(worst[0][0], 1);
  EXPECT_LE(worst[0][1], 1);
  EXPECT_LE(worst[1][0], 2);
  EXPECT_LE(worst[1][1], 2);
}

TEST(ColorWork, NarrowerLineReconfiguresAndFormats) {
  Work w(kAdobe, 64);
  ASSERT_EQ(w.Make(), 0);
  std::vector<uint8_t> line(64 * 3);
  // Wraps modulo 256 on purpose of spread, so neighbouring pixels get unrelated colours.
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> wide(line.size());
  ASSERT_EQ(ECColor_ConvertLine(&w.info, nullptr, &w.work, line.data(), wide.data()), 0);
  ECImageInfo narrow = w.info;
  narrow.width = 10;
  std::vector<uint8_t> part(30, 0xEE), tail(line.size());
  std::vector<uint8_t> guard(line.size(), 0xEE);
  // The work was prepared for 64 pixels; a line of 10 makes it lay itself out again, which
  // layout.width then shows. The 0xEE fill reveals any write past byte 30.
  ASSERT_EQ(ECColor_ConvertLine(&narrow, nullptr, &w.work, line.data(), guard.data()), 0);
  EXPECT_EQ(w.work.layout.width, 10);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(guard[i], wide[i]) << i;
  EXPECT_EQ(guard[30], 0xEE);  // nothing past the narrower line
  // BGR in and out gives the same colours swapped
  ECImageInfo bgr = w.info;
  bgr.format = bgr.output_format = 1;
  std::vector<uint8_t> swapped(line.size()), back(line.size());
  for (int i = 0; i < 64; ++i) {
    swapped[3 * i] = line[3 * i + 2];
    swapped[3 * i + 1] = line[3 * i + 1];
    swapped[3 * i + 2] = line[3 * i];
  }
  // Back to 64 pixels after the narrow line, so this also covers the layout growing again.
  ASSERT_EQ(ECColor_ConvertLine(&bgr, nullptr, &w.work, swapped.data(), back.data()), 0);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(back[3 * i], wide[3 * i + 2]);
    EXPECT_EQ(back[3 * i + 2], wide[3 * i]);
  }
  // in place
  ASSERT_EQ(ECColor_ConvertLine(&w.info, nullptr, &w.work, line.data(), line.data()), 0);
  // Comes last because the in-place conversion overwrites the input the earlier steps share.
  EXPECT_EQ(line, wide);
}

TEST(ColorWork, RefusalsAndRelease) {
  Work w;
  w.info.format = 7;
  // The refused format must leave neither a look-up nor filter buffers behind.
  EXPECT_EQ(w.Make(), 1204);
  EXPECT_EQ(w.work.tables.lookup, nullptr);
  EXPECT_EQ(w.work.tables.sharp_rows.block, nullptr);
  EXPECT_EQ(ECColor_MakeWork(nullptr, &w.options, &w.manual, &w.work), 1201);
  uint8_t px[3] = {1, 2, 3};
  // info still carries format 7, yet the answer is 1298, so the missing preparation is reported
  // ahead of the format.
  EXPECT_EQ(ECColor_ConvertLine(&w.info, nullptr, &w.work, px, px), 1298);
  EXPECT_EQ(ECColor_ConvertLine(nullptr, nullptr, &w.work, px, px), 1201);
  EXPECT_EQ(ECColor_ReleaseWork(&w.work), 0);
  // Release may be repeated and accepts null, which lets destructors and teardown call it
  // unconditionally.
  EXPECT_EQ(ECColor_ReleaseWork(&w.work), 0);
  EXPECT_EQ(ECColor_ReleaseWork(nullptr), 0);
  int32_t code = -1, bytes = -1;
  // Format 3 has four samples per pixel, so 10 pixels at 2 bytes each take 10 * 4 * 2 = 80 bytes.
  EXPECT_EQ(ECColor_LayoutCode(3, 16, 10, &code, &bytes), 0);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(bytes, 80);
  EXPECT_EQ(ECColor_LayoutCode(7, 8, 10, &code, &bytes), 1204);
}

TEST(ColorWork, EmptySpaceRecordsTakeDefaults) {
  ECXformSlot in{}, out{};
  // With no record the second argument picks the default: 0 gives the input's sRGB matrix, 1 the
  // output's Adobe RGB matrix, marked as inverse.
  ECColor_SpaceSlot(nullptr, 0, &in);
  ECColor_SpaceSlot(nullptr, 1, &out);
  EXPECT_EQ(in.matrix[0].num, 4361);
  EXPECT_EQ(out.matrix[0].num, 6098);
  EXPECT_EQ(out.inverse, 1);
  EXPECT_EQ(in.curves.kind, 1);
  EXPECT_EQ(in.curves.second[2].num, 22);
  // The second field is 0 here, and the slot gets curve kind 0 with 18 as its gamma numerator,
  // where the defaults gave kind 1 and 22. Reusing in also shows that the earlier defaults are
  // replaced.
  ECColorSpace own{18, 0, 0, {}};
  own.matrix[0] = 5000;
  ECColor_SpaceSlot(&own, 0, &in);
  EXPECT_EQ(in.matrix[0].num, 5000);
  EXPECT_EQ(in.curves.kind, 0);
  EXPECT_EQ(in.curves.gamma[1].num, 18);
}

TEST(LineTransforms, LuminanceAndDifferences) {
  ECImageInfo info{};
  info.bits_per_channel = 8;
  info.width = 2;
  const uint8_t rgb[6] = {255, 255, 255, 255, 0, 0};
  uint8_t y[2];
  ASSERT_EQ(ECLine_ToLuminance(&info, rgb, y), 0);
  EXPECT_EQ(y[0], 255);
  // The red weight is 38 out of 128: 38 * 255 = 9690, and shifted right by 7 that is 75.
  EXPECT_EQ(y[1], 75);
  int32_t d[6];
  ASSERT_EQ(ECLine_ToLumaDiff(&info, rgb, d), 0);
  EXPECT_EQ(d[0], 255);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(d[2], 0);
  // Each pixel becomes luminance, red minus luminance, blue minus luminance: 75, 255 - 75 = 180
  // and 0 - 75 = -75. The RB variant below swaps the last two.
  EXPECT_EQ(d[3], 75);
  EXPECT_EQ(d[4], 180);
  EXPECT_EQ(d[5], -75);
  ASSERT_EQ(ECLine_ToLumaDiffRB(&info, rgb, d), 0);
  EXPECT_EQ(d[4], -75);
  EXPECT_EQ(d[5], 180);
  // BGRX at 16 bits: positions count samples
  info.format = 3;
  info.bits_per_channel = 16;
  info.width = 1;
  // Red is the third sample, and the 7 in the fourth must not enter the result, which is 2490330
  // >> 7 = 19455.
  const uint16_t bgrx[4] = {0, 0, 65535, 7};
  uint16_t y16;
  ASSERT_EQ(ECLine_ToLuminance(&info, bgrx, &y16), 0);
  EXPECT_EQ(y16, (38 * 65535) >> 7);
  // YCC copies the first component; B-first differences subtract 128
  info.format = 6;
  info.bits_per_channel = 8;
  const uint8_t ycc[3] = {90, 100, 200};
  uint8_t y8;
  ASSERT_EQ(ECLine_ToLuminance(&info, ycc, &y8), 0);
  EXPECT_EQ(y8, 90);
  ASSERT_EQ(ECLine_ToLumaDiffRB(&info, ycc, d), 0);
  EXPECT_EQ(d[0], 90);
  // The chroma bytes are centred on 128: 100 - 128 = -28 and 200 - 128 = 72.
  EXPECT_EQ(d[1], -28);
  EXPECT_EQ(d[2], 72);
  EXPECT_EQ(ECLine_ToLuminance(nullptr, ycc, &y8), 1201);
}

}  // namespace

namespace {

// One output channel of the colour work's table at an 8-bit colour, from the
// table's positions and entries: trilinear as the device link runs it, or
// tetrahedral as LittleCMS interpolates its tables.
double TableAt(const ECLinkClut& t, const uint8_t* rgb, int c, bool tetrahedral) {
  const int32_t n = t.grid_counts[0];
  const auto* e = static_cast<const uint8_t*>(t.entries);
  int cell[3];
  double f[3];
  for (int k = 0; k < 3; ++k) {
    // Finds the cell whose lower node is at or below the value. Stopping at n - 2 keeps node j + 1
    // valid, so a value on the last node falls in the last cell with a fraction of 1.
    int j = 0;
    while (j < n - 2 && rgb[k] >= t.positions[k * n + j + 1]) ++j;
    cell[k] = j;
    f[k] = double(rgb[k] - t.positions[k * n + j]) / (t.positions[k * n + j + 1] - t.positions[k * n + j]);
  }
  auto at = [&](const int* v) { return double(e[((v[0] * n + v[1]) * n + v[2]) * 3 + c]); };
  if (!tetrahedral) {
    double sum = 0;
    // Each bit of a chooses the upper node on one axis. For a = 5 that is red and blue up, green
    // down, with weight f[0] * (1 - f[1]) * f[2]; the eight weights sum to 1.
    for (int a = 0; a < 8; ++a) {
      int v[3];
      double w = 1;
      for (int k = 0; k < 3; ++k) {
        const int up = (a >> k) & 1;
        v[k] = cell[k] + up;
        w *= up ? f[k] : 1 - f[k];
      }
      sum += w * at(v);
    }
    return sum;
  }
  int order[3] = {0, 1, 2};
  // Sorting the fractions picks the tetrahedron: the walk goes from the lower to the upper corner,
  // largest fraction first. Fractions 0.5, 0.25, 0.75 step blue, red, green, and each of the four
  // corners weighs 0.25. Equal fractions give the corner between them weight 0, so their order
  // does not matter.
  std::sort(order, order + 3, [&](int x, int y) { return f[x] > f[y]; });
  int v[3] = {cell[0], cell[1], cell[2]};
  double sum = (1 - f[order[0]]) * at(v);
  for (int k = 0; k < 3; ++k) {
    ++v[order[k]];
    // The last step has no smaller fraction to subtract, so the upper corner gets the smallest one
    // whole.
    sum += (f[order[k]] - (k < 2 ? f[order[k + 1]] : 0.0)) * at(v);
  }
  return sum;
}

// Where the Adobe RGB output is 3 levels from LittleCMS, the cause is the
// table's trilinear interpolation: the colour work gives exactly that
// interpolation of its table, and the same table interpolated tetrahedrally
// stays within 2 of LittleCMS everywhere. At (8, 8, B) the cell's corners
// along R and G are 2, 10, 16, 18 for R out: trilinear 10.6, tetrahedral 9.1
// (the diagonal only), the profiles 8.2.
TEST(ColorWork, AdobeOutputDifferenceIsTheTableInterpolation) {
  Work w(kAdobe);
  ASSERT_EQ(w.Make(), 0);
  const ECLinkClut* table = w.work.tables.lookup->table;
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->entry_kind, 0);
  const std::vector<uint8_t> cube = Cube();
  std::vector<uint8_t> ours(cube.size());
  for (int row = 0; row < 33; ++row) {
    const size_t at = static_cast<size_t>(row) * 33 * 33 * 3;
    ASSERT_EQ(ECColor_ConvertLine(&w.info, &w.options, &w.work, cube.data() + at, ours.data() + at), 0);
  }
  const std::vector<uint8_t> theirs = LittleCmsAdobe(cube);
  int worst_ours = 0, worst_tetra = 0, worst_tri = 0;
  for (size_t i = 0; i < cube.size(); i += 3) {
    for (int c = 0; c < 3; ++c) {
      // Rounded to whole levels first, because the values compared with are bytes.
      const auto tri = static_cast<int>(std::lround(TableAt(*table, &cube[i], c, false)));
      const auto tetra = static_cast<int>(std::lround(TableAt(*table, &cube[i], c, true)));
      worst_ours = std::max(worst_ours, std::abs(ours[i + c] - tri));
      worst_tri = std::max(worst_tri, std::abs(theirs[i + c] - tri));
      worst_tetra = std::max(worst_tetra, std::abs(theirs[i + c] - tetra));
    }
  }
  EXPECT_LE(worst_ours, 1) << "the line is the table's trilinear interpolation (and its dither)";
  // An exact value, not a limit: it ties the 3 levels allowed in AdobeOutputAgreesWithLittleCms to
  // the trilinear method, so a change of table or grid shows up here.
  EXPECT_EQ(worst_tri, 3);
  EXPECT_LE(worst_tetra, 2);
  const uint8_t dark[3] = {8, 8, 160};
  EXPECT_NEAR(TableAt(*table, dark, 0, false), 10.6, 0.05);
  EXPECT_NEAR(TableAt(*table, dark, 0, true), 9.1, 0.05);
}

}  // namespace
