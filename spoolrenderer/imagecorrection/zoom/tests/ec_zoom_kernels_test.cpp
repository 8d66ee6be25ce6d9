/*
 * Compares the enlargement kernels, the edge classifier and the pattern blocks with the zoomref
 * reference, and pins selected results to literal values. The helpers build what a kernel call
 * needs: padded rows, weight tables, a pixel layout and output buffers with a known fill. Check2x
 * and Check3x then run a kernel once per source row and compare both the written pixels and the
 * bytes that must stay as they were. The tests choose images, runs and pixel kinds that reach the
 * edges, the clamp, the thresholds and the edge classes. Random data comes from fixed seeds, so a
 * failure can be repeated.
 */
#include "spoolrenderer/imagecorrection/zoom/ec_zoom_kernels.h"

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/zoom/tests/zoom_reference.h"

namespace {

using zoomref::Image;

// With fewer than 256 levels the values are spread evenly from 0 upwards: 3 levels give 0, 127 and
// 254, 2 levels give 0 and 255. At least 2 levels are needed, since levels - 1 is a divisor.
Image RandomImage(int32_t w, int32_t h, uint32_t seed, int levels = 256) {
  std::mt19937 rng(seed);
  Image img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (auto& v : img.px) {
    if (levels == 256)
      v = static_cast<uint8_t>(rng() & 255);
    else
      v = static_cast<uint8_t>((rng() % levels) * (255 / (levels - 1)));
  }
  return img;
}

// Rows of the image with `pad` pixels repeated at the right, as the reader
// delivers them.
std::vector<std::vector<uint8_t>> PaddedRows(const Image& img, int pad) {
  std::vector<std::vector<uint8_t>> rows(img.height);
  for (int32_t y = 0; y < img.height; ++y)
    for (int32_t x = 0; x < img.width + pad; ++x)
      for (int ch = 0; ch < 3; ++ch) rows[y].push_back(img.at(x, y, ch));
  return rows;
}

// Multiplication tables, 256 entries per weight, in the order the kernel expects. The pointers
// refer into data, so data gets its full size before they are taken and must not be resized later;
// a copied object would still point into the original.
struct Tables {
  std::vector<int32_t> data;
  std::vector<const int32_t*> ptrs;
  explicit Tables(std::initializer_list<int32_t> weights) {
    data.resize(weights.size() * 256);
    size_t t = 0;
    for (int32_t w : weights) {
      // For the weights {-192, 704}, ptrs[1][10] is 7040. A kernel adds such products and removes
      // the scale of 1024 afterwards.
      for (int32_t v = 0; v < 256; ++v) data[t * 256 + v] = v * w;
      ++t;
    }
    for (size_t i = 0; i < weights.size(); ++i) ptrs.push_back(data.data() + i * 256);
  }
};

// The order matters: the kernel takes its first table for the two outer taps and its second for
// the two inner ones.
Tables Tables2x(int kind) {
  int32_t a, c;
  zoomref::Weights2x(kind, a, c);
  return Tables{a, c};
}

// Keeps the order of the reference weights, which has to be that of the tap distances 4/3, 1/3,
// 2/3 and 5/3.
Tables Tables3x(int kind) {
  int32_t h[4];
  zoomref::Weights3x(kind, h);
  return Tables{h[0], h[1], h[2], h[3]};
}

struct Layout {
  uint32_t kind;
  int32_t off0, off1, off2, bytes;
};

// The offsets come from the library itself, so the pixel checks rely on them;
// ChannelOffsetsOfEveryPixelKind compares them with literal values.
Layout LayoutOf(uint32_t kind) {
  Layout l{kind, 0, 0, 0, 0};
  ECZoom_GetChannelOffsets(kind, &l.off2, &l.off1, &l.off0, &l.bytes);
  return l;
}

constexpr uint8_t kUntouched = 0xAB;

// Enlarges rows [first, last] of `img` by 2 with the run x0..x1 and checks
// every written pixel against the reference; unwritten bytes keep their fill.
void Check2x(const Image& img, int kind, uint32_t pixel_kind, int32_t x0, int32_t x1) {
  const ECZoomKernel kernel = ECZoom_SeparableKernel(kind);
  const Tables tables = Tables2x(kind);
  const Layout l = LayoutOf(pixel_kind);
  // A kernel reads up to column x1 + 2, so a run that ends at the last column needs two repeated
  // pixels after it.
  const auto rows = PaddedRows(img, 2);
  const int32_t last = img.width - 1;
  for (int32_t y = 0; y < img.height; ++y) {
    const uint8_t* window[4];
    // The window covers rows y - 1 to y + 2, with the border rows repeated. For y = 0 it is 0, 0,
    // 1, 2; for the last of 13 rows it is 11, 12, 12, 12.
    for (int r = 0; r < 4; ++r) window[r] = rows[std::clamp(y - 1 + r, 0, img.height - 1)].data();
    int32_t offsets[4];
    // Covers columns x0 - 1 to x0 + 2. For x0 = 0 the offsets are 0, 0, 3, 6; for x0 = 28 in a row
    // of 29 pixels the clamp gives 81, 84, 84, 84, and the line below moves the last one to 90,
    // into the padding.
    for (int i = 0; i < 4; ++i) offsets[i] = std::clamp(x0 - 1 + i, 0, last) * 3;
    // A run at the right edge reads on sequentially from the fourth column.
    if (x0 + 2 > last) offsets[3] = (x0 + 2) * 3;
    // The eight spare pixels after the widest possible output show whether a kernel writes past
    // its run.
    std::vector<uint8_t> out0((img.width * 2 + 8) * l.bytes, kUntouched), out1(out0);
    uint8_t* out[2] = {out0.data(), out1.data()};
    EXPECT_EQ(0, kernel(0, x0, x1, window, offsets, x0, x1, out, 2, 2 * l.bytes, l.bytes, l.off2, l.off1, l.off0,
                        tables.ptrs.data()));
    for (int32_t x = x0; x <= x1; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        int32_t b[2][2];
        zoomref::Block2x(img, kind, x, y, ch, b);
        const int32_t off[3] = {l.off0, l.off1, l.off2};
        for (int r = 0; r < 2; ++r)
          for (int c = 0; c < 2; ++c) {
            // Output starts at the buffer's first byte whatever x0 is, so positions count from x0.
            // The second pixel of the run's second block, in 4-byte pixels at channel offset 3, is
            // byte (2 + 1) * 4 + 3 = 15.
            const size_t at = static_cast<size_t>((x - x0) * 2 + c) * l.bytes + off[ch];
            // A failed ASSERT leaves only this helper; the calling test goes on with its next
            // check.
            ASSERT_EQ(b[r][c], (r ? out1 : out0)[at])
                << "kind " << kind << " pixel kind " << pixel_kind << " x " << x << " y " << y << " block " << r << c;
          }
      }
    const size_t written = static_cast<size_t>(x1 - x0 + 1) * 2 * l.bytes;
    // Second pass over the whole buffer: everything after the run must keep the fill, and so must
    // the byte of a 4-byte pixel that belongs to no channel, byte 0 for kind 4 and byte 3 for kind
    // 8.
    for (size_t i = 0; i < out0.size(); ++i) {
      const bool pixel_byte = i < written;
      const size_t in_pixel = i % l.bytes;
      const bool colour = in_pixel == static_cast<size_t>(l.off0) || in_pixel == static_cast<size_t>(l.off1) ||
                          in_pixel == static_cast<size_t>(l.off2);
      if (!pixel_byte || !colour) {
        ASSERT_EQ(kUntouched, out0[i]) << i;
        ASSERT_EQ(kUntouched, out1[i]) << i;
      }
    }
  }
}

// Same for the edge-directed kernels; `wanted` selects the output rows.
void Check3x(const Image& img, int kind, uint32_t pixel_kind, int32_t x0, int32_t x1, const bool wanted[3]) {
  const ECZoomKernel kernel = ECZoom_EdgeKernel(kind);
  const Tables tables = Tables3x(kind);
  const Layout l = LayoutOf(pixel_kind);
  const auto rows = PaddedRows(img, 2);
  for (int32_t y = 0; y < img.height; ++y) {
    const uint8_t* window[5];
    // Five rows centred on y, with the border rows repeated at the top and bottom.
    for (int r = 0; r < 5; ++r) window[r] = rows[std::clamp(y - 2 + r, 0, img.height - 1)].data();
    int32_t offsets[5];
    // Only the left side needs clamping: the highest column, x0 + 2, is at most two past the image
    // and so falls into the padding.
    for (int i = 0; i < 5; ++i) offsets[i] = std::max(x0 - 2 + i, 0) * 3;
    std::vector<std::vector<uint8_t>> buffers(3, std::vector<uint8_t>((img.width * 3 + 8) * l.bytes, kUntouched));
    uint8_t* out[3];
    for (int r = 0; r < 3; ++r) out[r] = wanted[r] ? buffers[r].data() : nullptr;
    // Taken before the call, to show that the kernel advances its own pointers and not this array.
    uint8_t* const copy[3] = {out[0], out[1], out[2]};
    EXPECT_EQ(0, kernel(0, x0, x1, window, offsets, x0, x1, out, 3, 3 * l.bytes, l.bytes, l.off2, l.off1, l.off0,
                        tables.ptrs.data()));
    for (int r = 0; r < 3; ++r) ASSERT_EQ(copy[r], out[r]) << "the caller's row pointers stay";
    for (int32_t x = x0; x <= x1; ++x) {
      int32_t b[3][3][3];
      zoomref::Block3x(img, kind, x, y, b);
      const int32_t off[3] = {l.off0, l.off1, l.off2};
      for (int r = 0; r < 3; ++r) {
        // A skipped row has no result to compare; the pass below requires its whole buffer to keep
        // the fill.
        if (!wanted[r]) continue;
        for (int c = 0; c < 3; ++c)
          for (int ch = 0; ch < 3; ++ch) {
            const size_t at = static_cast<size_t>((x - x0) * 3 + c) * l.bytes + off[ch];
            ASSERT_EQ(b[ch][r][c], buffers[r][at])
                << "kind " << kind << " pixel kind " << pixel_kind << " x " << x << " y " << y << " block " << r << c;
          }
      }
    }
    const size_t written = static_cast<size_t>(x1 - x0 + 1) * 3 * l.bytes;
    for (int r = 0; r < 3; ++r)
      for (size_t i = 0; i < buffers[r].size(); ++i) {
        const size_t in_pixel = i % l.bytes;
        const bool colour = in_pixel == static_cast<size_t>(l.off0) || in_pixel == static_cast<size_t>(l.off1) ||
                            in_pixel == static_cast<size_t>(l.off2);
        if (!wanted[r] || i >= written || !colour) {
          ASSERT_EQ(kUntouched, buffers[r][i]) << r << " " << i;
        }
      }
  }
}

constexpr uint32_t kPixelKinds[] = {1, 2, 4, 8};
// Kind 0 reaches the default of both selectors: the linear kernel for factor 2 and the first edge
// kernel for factor 3.
constexpr int kKinds[] = {0, 2, 3, 4};

// Kind 7 is not a listed one and must get the layout of kind 2. The starting values of -1 show
// that each output is really set.
TEST(EcZoomKernels, ChannelOffsetsOfEveryPixelKind) {
  struct Case {
    uint32_t kind;
    int32_t off2, off1, off0, bytes;
  } cases[] = {{1, 2, 1, 0, 3}, {2, 0, 1, 2, 3}, {4, 3, 2, 1, 4}, {8, 0, 1, 2, 4}, {7, 0, 1, 2, 3}};
  for (const Case& c : cases) {
    int32_t o2 = -1, o1 = -1, o0 = -1, n = -1;
    EXPECT_EQ(0, ECZoom_GetChannelOffsets(c.kind, &o2, &o1, &o0, &n));
    EXPECT_EQ(c.off2, o2) << c.kind;
    EXPECT_EQ(c.off1, o1) << c.kind;
    EXPECT_EQ(c.off0, o0) << c.kind;
    EXPECT_EQ(c.bytes, n) << c.kind;
  }
}

// Compares function addresses, so a selector that returned another kernel with similar results
// would still fail. Kinds 0 and 1 stand for unlisted values of the separable selector, 0 and 2 for
// those of the edge selector.
TEST(EcZoomKernels, KernelsByInterpolationKind) {
  EXPECT_EQ(ECZoom_Linear2x, ECZoom_SeparableKernel(0));
  EXPECT_EQ(ECZoom_CubicA2x, ECZoom_SeparableKernel(2));
  EXPECT_EQ(ECZoom_CubicB2x, ECZoom_SeparableKernel(3));
  EXPECT_EQ(ECZoom_CubicC2x, ECZoom_SeparableKernel(4));
  EXPECT_EQ(ECZoom_Linear2x, ECZoom_SeparableKernel(1));
  EXPECT_EQ(ECZoom_EdgeA3x, ECZoom_EdgeKernel(0));
  EXPECT_EQ(ECZoom_EdgeA3x, ECZoom_EdgeKernel(2));
  EXPECT_EQ(ECZoom_EdgeB3x, ECZoom_EdgeKernel(3));
  EXPECT_EQ(ECZoom_EdgeC3x, ECZoom_EdgeKernel(4));
}

// The runs cover the whole row, a start inside it, a stretch with real pixels on both sides and
// the last column alone, where both right-hand taps come from the padding.
TEST(EcZoomKernels, SeparableKernelsEqualTheReferenceOnRandomImages) {
  for (int kind : kKinds)
    for (uint32_t pk : kPixelKinds) {
      const Image img = RandomImage(29, 13, 100 + kind * 10 + pk);
      Check2x(img, kind, pk, 0, img.width - 1);
      Check2x(img, kind, pk, 7, img.width - 1);
      Check2x(img, kind, pk, 3, 11);
      Check2x(img, kind, pk, img.width - 1, img.width - 1);
    }
}

TEST(EcZoomKernels, EdgeKernelsEqualTheReferenceOnRandomImages) {
  const bool all[3] = {true, true, true};
  // Kind 2 is left out because the edge selector gives it the same kernel as kind 0.
  for (int kind : {0, 3, 4})
    for (uint32_t pk : kPixelKinds) {
      // Few levels make edges common; full range exercises the cubic part.
      for (int levels : {256, 3, 2}) {
        const Image img = RandomImage(23, 11, 300 + kind * 10 + pk + levels, levels);
        Check3x(img, kind, pk, 0, img.width - 1, all);
        Check3x(img, kind, pk, 5, 16, all);
        // A single pixel at column 1 has its leftmost tap at column -1, which the offsets repeat
        // from column 0.
        Check3x(img, kind, pk, 1, 1, all);
      }
    }
}

TEST(EcZoomKernels, EdgeKernelsSkipNullOutputRows) {
  // Three levels make edges frequent, so the remaining rows also depend on pattern values and not
  // just on the cubic estimate.
  const Image img = RandomImage(17, 7, 77, 3);
  const bool patterns[][3] = {{false, true, true}, {false, false, true}, {true, false, false}, {true, true, false}};
  for (const auto& wanted : patterns) Check3x(img, 0, 1, 0, img.width - 1, wanted);
}

TEST(EcZoomKernels, EmptyRunWritesNothing) {
  const Image img = RandomImage(8, 8, 5);
  const auto rows = PaddedRows(img, 2);
  const uint8_t* window[5] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), rows[4].data()};
  const int32_t offsets[5] = {0, 0, 0, 3, 6};
  std::vector<uint8_t> a(64, kUntouched), b(a), c(a);
  uint8_t* out[3] = {a.data(), b.data(), c.data()};
  const Tables t2 = Tables2x(2), t3 = Tables3x(0);
  // x0 = 4 and x1 = 3 describe an empty run: the call must return 0 and leave all buffers alone,
  // though valid rows and tables are passed.
  EXPECT_EQ(0, ECZoom_CubicA2x(0, 4, 3, window, offsets, 4, 3, out, 2, 6, 3, 2, 1, 0, t2.ptrs.data()));
  EXPECT_EQ(0, ECZoom_EdgeA3x(0, 4, 3, window, offsets, 4, 3, out, 3, 9, 3, 2, 1, 0, t3.ptrs.data()));
  for (const auto* v : {&a, &b, &c})
    for (uint8_t x : *v) ASSERT_EQ(kUntouched, x);
}

TEST(EcZoomKernels, FlatImagesStayFlatInEveryKernel) {
  const bool all[3] = {true, true, true};
  for (int v : {0, 1, 77, 128, 254, 255}) {
    Image img{9, 7, std::vector<uint8_t>(9 * 7 * 3, static_cast<uint8_t>(v))};
    for (int kind : kKinds) {
      Check2x(img, kind, 1, 0, 8);
      Check3x(img, kind, 1, 0, 8, all);
      // And against the value itself, not only the reference.
      const Image big2 = zoomref::Enlarge(img, 2, kind);
      const Image big3 = zoomref::Enlarge(img, 3, kind);
      for (uint8_t x : big2.px) ASSERT_EQ(v, x);
      for (uint8_t x : big3.px) ASSERT_EQ(v, x);
    }
  }
}

TEST(EcZoomKernels, HardStepOvershootsOnlyIntoTheClamp) {
  // Columns 0..5 black, 6..11 white: the cubic taps beside the step reach
  // beyond 0..255 before the clamp.
  Image img{12, 6, std::vector<uint8_t>(12 * 6 * 3)};
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 6; x < 12; ++x)
      for (int ch = 0; ch < 3; ++ch) img.px[(y * 12 + x) * 3 + ch] = 255;
  const bool all[3] = {true, true, true};
  for (int kind : kKinds) {
    Check2x(img, kind, 1, 0, 11);
    Check3x(img, kind, 1, 0, 11, all);
  }
  // Kind 4 between columns 4 and 5 (outer taps 0 and 255): -384 * 255 + 512
  // gives a value below 0 that is clamped, and between 6 and 7 one above 255.
  int32_t b[2][2];
  // The four taps are columns 3 to 6, of which only the last is white. The unclamped result is
  // -96.
  zoomref::Block2x(img, 4, 4, 2, 0, b);
  EXPECT_EQ(0, b[0][1]);
  EXPECT_LT((-384 * 255 + 512) >> 10, 0);
  // Here the taps are columns 5 to 8 with only the first one black: (456960 - 97920 + 512) >> 10 =
  // 351 before the clamp.
  zoomref::Block2x(img, 4, 6, 2, 0, b);
  EXPECT_EQ(255, b[0][1]);
  EXPECT_GT((896 * 510 - 384 * 255 + 512) >> 10, 255);
  // The linear kernel never leaves the range of its neighbours.
  zoomref::Block2x(img, 0, 5, 2, 0, b);
  // The mean of 0 and 255 rounds up: (512 * 255 + 512) >> 10 = 128.
  EXPECT_EQ(128, b[0][1]);
}

// Grey windows built from a pattern of bright (X) and dark (.) cells.
std::array<uint8_t, 25> Window(const char* rows, uint8_t bright = 200, uint8_t dark = 20) {
  std::array<uint8_t, 25> w{};
  int i = 0;
  for (const char* s = rows; *s; ++s) {
    // Slashes and spaces only make the pattern readable; they take up no cell.
    if (*s == '/' || *s == ' ') continue;
    w[i++] = *s == 'X' ? bright : dark;
  }
  EXPECT_EQ(25, i) << rows;
  return w;
}

// Classifies with both the reference and the library and records a mismatch, so every test that
// calls it also compares the two. The class returned is the library's.
int32_t ClassOf(const std::array<uint8_t, 25>& w) {
  uint8_t g[5][5];
  std::memcpy(g, w.data(), 25);
  const int32_t ref = zoomref::EdgeClass(g);
  const int32_t lib = ECZoom_EdgeClass3x(w.data());
  EXPECT_EQ(ref, lib);
  return lib;
}

// Dropping the slashes lets a template be indexed by row times width plus column.
std::string Cells(const char* rows) {
  std::string cells;
  for (const char* s = rows; *s; ++s)
    if (*s != '/') cells += *s;
  return cells;
}

// A window for a class: its template with the free cells set one way or
// the other until the class comes out; the ring outside the centre dark.
std::array<uint8_t, 25> Crafted(int32_t k) {
  // The seed depends on the class only, so each class gets the same window on every run.
  std::mt19937 rng(static_cast<uint32_t>(k + 5));
  for (int attempt = 0; attempt < 4096; ++attempt) {
    std::array<uint8_t, 25> w{};
    // Classes 0..27 have a 3 x 3 centre template, classes 28..31 one for the full 5 x 5 window.
    const std::string tmpl = Cells(k < 28 ? zoomref::kCentreTemplates[k] : zoomref::kOuterTemplates[k - 28]);
    for (int i = 0; i < 25; ++i) {
      const int r = i / 5, c = i % 5;
      char t = '.';
      if (k < 28) {
        if (r >= 1 && r <= 3 && c >= 1 && c <= 3) t = tmpl[3 * (r - 1) + (c - 1)];
      } else {
        t = tmpl[i];
      }
      // X is bright, a dash is a free cell decided by a random bit, and anything else is dark.
      const bool bright = t == 'X' || (t == '-' && (rng() & 1));
      w[i] = bright ? 200 : 20;
    }
    uint8_t g[5][5];
    std::memcpy(g, w.data(), 25);
    // Fitting its own template is not enough, since another class may win for some settings of the
    // free cells. Such a window is dropped and the next attempt draws new bits.
    if (zoomref::EdgeClass(g) == k) return w;
  }
  // Records the failure without stopping, then returns an all-dark window so that the caller can
  // go on with the next class.
  ADD_FAILURE() << "no window for class " << k;
  return {};
}

TEST(EcZoomKernels, EveryEdgeClassComesFromACraftedWindow) {
  for (int32_t k = 0; k < 32; ++k) EXPECT_EQ(k, ClassOf(Crafted(k))) << "class " << k;
  EXPECT_EQ(-1, ClassOf(Window("...../...../...../...../.....")));
  EXPECT_EQ(-1, ClassOf(Window("XXXXX/XXXXX/XXXXX/XXXXX/XXXXX")));
  // Four separate bright corners of the centre are contrast without a line, and must not count as
  // an edge.
  EXPECT_EQ(-1, ClassOf(Window("...../.X.X./...../.X.X./.....")));
}

TEST(EcZoomKernels, OverlappingTemplatesAndTheirRules) {
  // Each overlapping pair shares one centre pattern, which is the higher class.
  struct Pair {
    const char* rows;
    int32_t expected;
  } pairs[] = {
      {"...../...X./..X../.X.../.....", 1},  {"...../.X.../..X../...X./.....", 3},
      {"...../.X.../..XX./.X.../.....", 6},  {"...../...X./.XX../...X./.....", 7},
      {"...../.X.X./..X../..X../.....", 10}, {"...../..X../..X../.X.X./.....", 11},
      {"...../..XX./.X.../..XX./.....", 14}, {"...../.XX../...X./.XX../.....", 15},
      {"...../..X../.X.X./.X.X./.....", 18}, {"...../.X.X./.X.X./..X../.....", 19},
  };
  for (const Pair& p : pairs) EXPECT_EQ(p.expected, ClassOf(Window(p.rows))) << p.rows;
  // The bent line fits 28 and 29: the later one wins.
  EXPECT_EQ(29, ClassOf(Window(".X.X./..X../..X../..X../.X.X.")));
  // A window that fits both 30 and 31 is class 31.
  EXPECT_EQ(31, ClassOf(Window("...../X...X/.XXX./X...X/.....")));
  // Class 20's centre with g03 bright is not class 20.
  EXPECT_EQ(20, ClassOf(Window("...../...X./...X./.XXX./.....")));
  // Differs from the window above only in cell g03, so the change of class is due to that cell
  // alone.
  EXPECT_NE(20, ClassOf(Window("...X./...X./...X./.XXX./.....")));
}

TEST(EcZoomKernels, EqualToTheThresholdIsBright) {
  std::array<uint8_t, 25> w{};
  // The cells differ by one grey level. Halving 100 + 101 in integers gives 100, a value every
  // cell reaches, so all count as bright and no edge is expected.
  for (int i = 0; i < 25; ++i) w[i] = (i % 3 == 0) ? 101 : 100;
  EXPECT_EQ(-1, ClassOf(w));
  // The anti-diagonal at exactly T (0 and 200 give T = 100) stays bright:
  // counted dark, only the centre would be left and no template would fit.
  auto diagonal = Window("...../...X./..X../.X.../.....", 100, 0);
  // Raising the centre to 200 sets the maximum; the two other diagonal cells stay at exactly 100.
  diagonal[12] = 200;
  EXPECT_EQ(1, ClassOf(diagonal));
  // A single dark centre below T is an edge-free ring only if no template
  // fits: here the centre pattern is all bright but the middle.
  std::array<uint8_t, 25> flat{};
  flat.fill(42);
  EXPECT_EQ(-1, ClassOf(flat));
}

TEST(EcZoomKernels, RandomWindowsClassifyLikeTheTemplates) {
  std::mt19937 rng(9);
  // One counter for each result from -1 to 31, shifted by one so that -1 lands at index 0.
  int seen[33] = {};
  for (int n = 0; n < 200000; ++n) {
    std::array<uint8_t, 25> w{};
    // Two narrow groups far apart, 30..32 and 180..182, make each cell clearly dark or bright,
    // while the small spread keeps the windows from having just two values.
    for (auto& v : w) v = static_cast<uint8_t>((rng() & 1) ? 180 + (rng() % 3) : 30 + (rng() % 3));
    const int32_t k = ClassOf(w);
    ASSERT_GE(k, -1);
    ASSERT_LE(k, 31);
    ++seen[k + 1];
    // ClassOf records a mismatch without stopping, so this ends the loop at the first one instead
    // of repeating the message up to 200000 times.
    if (HasFailure()) return;
  }
  // Without this the comparison could pass while some class never came up in the random windows.
  for (int k = 0; k < 33; ++k) EXPECT_GT(seen[k], 0) << "class " << k - 1;
}

TEST(EcZoomKernels, PatternBlocksEqualTheTable) {
  std::mt19937 rng(21);
  // Runs past both ends of the range 0..31, because classes outside it must give the block for no
  // edge. The window need not fit the class: the block function is handed the class and does not
  // depend on a real edge.
  for (int32_t k = -2; k <= 32; ++k)
    for (int n = 0; n < 50; ++n) {
      uint8_t w[5][5];
      for (auto& row : w)
        for (auto& v : row) v = static_cast<uint8_t>(rng() & 255);
      int32_t expected[3][3];
      zoomref::PatternBlock(k, w, expected);
      int32_t r0[3], r1[3], r2[3];
      ECZoom_EdgeBlock3x(k, &w[0][0], r0, r1, r2);
      const int32_t* got[3] = {r0, r1, r2};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(expected[r][c], got[r][c]) << "class " << k << " " << r << c;
    }
  // No edge: nine copies of the centre whatever the rest.
  uint8_t w[25];
  // Gives 25 different values, 84 in the centre, so a copy of any other cell would be noticed.
  for (int i = 0; i < 25; ++i) w[i] = static_cast<uint8_t>(i * 7);
  int32_t r0[3], r1[3], r2[3];
  ECZoom_EdgeBlock3x(-1, w, r0, r1, r2);
  for (const int32_t* r : {r0, r1, r2})
    for (int c = 0; c < 3; ++c) EXPECT_EQ(w[12], r[c]);
}

TEST(EcZoomKernels, ClassifyFillsTheNineRowsInChannelOrder) {
  const auto grey = Window("...../...X./..XX./.X.../.....");
  uint8_t ch[3][25];
  // Shifting each channel by 10 makes their blocks differ, so swapped channels cannot pass.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 25; ++i) ch[c][i] = static_cast<uint8_t>(grey[i] + c * 10);
  int32_t rows[9][3];
  int32_t* ptrs[9];
  for (int i = 0; i < 9; ++i) ptrs[i] = rows[i];
  ECZoom_ClassifyEdge3x(grey.data(), ch[0], ch[1], ch[2], ptrs);
  for (int c = 0; c < 3; ++c) {
    int32_t r0[3], r1[3], r2[3];
    // The grey window above is a class 0 pattern, so the blocks expected for the channels are
    // built with that class directly.
    ECZoom_EdgeBlock3x(0, ch[c], r0, r1, r2);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r0[i], rows[c][i]);
      EXPECT_EQ(r1[i], rows[3 + c][i]);
      EXPECT_EQ(r2[i], rows[6 + c][i]);
    }
  }
}

// The block centre takes min or max of the source pixel and its pattern
// value by the sum of the source pixel's channels: 384 is dark, 385 bright.
TEST(EcZoomKernels, BlendThresholdBetween384And385) {
  // The extra unit goes into the centre's first channel only and moves the channel sum from 384 to
  // 385.
  for (int extra : {0, 1}) {
    Image img{5, 5, std::vector<uint8_t>(75, 20)};
    auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
      uint8_t* p = &img.px[(y * 5 + x) * 3];
      p[0] = r, p[1] = g, p[2] = b;
    };
    // Centre ..X / .XX / X.. : class 0, whose centre block pixel is
    // q = (w13 + w22 + w31) / 3.
    set(3, 1, 200, 200, 200);
    set(3, 2, 200, 200, 200);
    set(1, 3, 200, 200, 200);
    set(2, 2, static_cast<uint8_t>(128 + extra), 128, 128);
    uint8_t g[5][5];
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) g[i][j] = static_cast<uint8_t>((img.at(j, i, 0) + img.at(j, i, 1) + img.at(j, i, 2)) / 3);
    // Makes sure of the class first; with another one the expected centre value would not be the
    // mean of the three diagonal cells.
    ASSERT_EQ(0, zoomref::EdgeClass(g));
    const auto rows = PaddedRows(img, 2);
    const uint8_t* window[5] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), rows[4].data()};
    // The five columns 0..4 centre the window on the one source pixel of the run, x = 2.
    const int32_t offsets[5] = {0, 3, 6, 9, 12};
    std::vector<uint8_t> a(64), b(64), c(64);
    uint8_t* out[3] = {a.data(), b.data(), c.data()};
    const Tables t = Tables3x(0);
    ECZoom_EdgeA3x(0, 2, 2, window, offsets, 2, 2, out, 3, 9, 3, 2, 1, 0, t.ptrs.data());
    // Middle output row, second pixel: 3 bytes per pixel put the block centre at byte 3.
    const uint8_t* centre = b.data() + 3;
    // At 384 the smaller value wins, so the source's 128 stays although the pattern gives 528 / 3
    // = 176. At 385 the larger wins and both checked channels become 176, from 529 / 3 and 528 /
    // 3.
    if (extra == 0) {
      EXPECT_EQ(128, centre[0]);
      EXPECT_EQ(128, centre[1]);
    } else {
      EXPECT_EQ((200 + 129 + 200) / 3, centre[0]);
      EXPECT_EQ((200 + 128 + 200) / 3, centre[1]);
    }
  }
}

}  // namespace
