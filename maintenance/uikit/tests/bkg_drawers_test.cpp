// Nine-slice resize, the nine-slice drawer and the quadrant drawer, each
// checked against the slice arithmetic pixel by pixel.
#include "maintenance/uikit/bkg_drawers.h"

#include <gtest/gtest.h>

#include <memory>

#include "maintenance/uikit/tests/image_fixture.h"

namespace zel::uikit::test {
namespace {

// Source coordinate of destination coordinate d on one side: the first
// part 1:1, the last part from the far end, the middle repeated.
int SliceSource(int d, int dest_size, int size, int middle, int far) {
  const int first = size - middle - far;
  if (d >= dest_size - far) return first + middle + (d - (dest_size - far));
  if (d < first) return d;
  return first + (d - first) % middle;
}

constexpr int kW = 7, kH = 6;

TEST(NineSlice, LargerSizeRepeatsTheMiddleBandsAndClipsTheLast) {
  Dib d = MakeDib(kW, kH, Picture);
  ASSERT_TRUE(d.NineSlice(17, 15, 2, 2, 2, 1));
  ASSERT_EQ(d.Width(), 17);
  ASSERT_EQ(d.Height(), 15);
  ExpectPicture(SurfaceOf(d),
                [](int x, int y) {
                  return Picture(SliceSource(x, 17, kW, 2, 2), SliceSource(y, 15, kH, 2, 1));
                },
                "nine_slice_larger");
}

TEST(NineSlice, OwnSizeIsUnchanged) {
  Dib d = MakeDib(kW, kH, Picture);
  ASSERT_TRUE(d.NineSlice(kW, kH, 3, 1, 2, 2));
  ExpectPicture(SurfaceOf(d), Picture, "nine_slice_same");
}

TEST(NineSlice, SlicesBeyondThePictureAreCutToIt) {
  struct Case {
    int mw, rw, mh, bh;
    int cut_mw, cut_rw, cut_mh, cut_bh;
  } cases[] = {
      {5, 4, 1, 1, 3, 4, 1, 1},     // middle plus right wider than the picture
      {2, 9, 4, 3, 0, 7, 3, 3},     // the right part alone wider; middle plus bottom higher
      {-3, 2, 1, -1, 0, 2, 1, 0},   // negative sizes count as 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mw << "," << c.rw << "," << c.mh << "," << c.bh);
    Dib d = MakeDib(kW, kH, Picture);
    ASSERT_TRUE(d.NineSlice(12, 10, c.mw, c.rw, c.mh, c.bh));
    Dib want = MakeDib(kW, kH, Picture);
    ASSERT_TRUE(want.NineSlice(12, 10, c.cut_mw, c.cut_rw, c.cut_mh, c.cut_bh));
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) ASSERT_EQ(DibPixel(d, x, y), DibPixel(want, x, y)) << x << "," << y;
  }
}

TEST(NineSlice, EightBitPlaneKeepsItsTable) {
  Dib alpha;
  alpha.Create(3, 3, 8);
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 3; ++x) alpha.GetRow(r)[x] = static_cast<std::uint8_t>(r * 3 + x);
  ASSERT_TRUE(alpha.NineSlice(5, 4, 1, 1, 1, 1));
  EXPECT_EQ(alpha.BitCount(), 8);
  EXPECT_EQ(alpha.GetRow(0)[4], 2);  // bottom-right corner
  EXPECT_EQ(alpha.GetRow(3)[0], 6);  // top-left corner
  EXPECT_EQ(alpha.GetPixel(2, 1), ui::RGB(4, 4, 4));
}

// The drawers paint on a grey 20 x 16 destination from a memory DC that
// holds the 7 x 6 picture.
struct DrawerCanvas {
  CMemDC source{nullptr, kW, kH};
  CMemDC dest{nullptr, 20, 16};
  DrawerCanvas() {
    Fill(source, Picture);
    Fill(dest, [](int, int) { return 0x404040u; });
  }
  void Draw(BkgDrawer& d, const ui::RECT& r) { d.Draw(&dest, r, &source, ui::RECT{0, 0, kW, kH}); }
};

constexpr ui::RECT kArea{1, 1, 19, 15};

bool In(int x, int y, const ui::RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// One side of the nine-slice drawer; -1 where nothing is drawn.
int DrawnSource(int d, int dest_size, int size, int middle, int far) {
  const int first = size - middle - far;
  if (d >= dest_size - far) return first + middle + (d - (dest_size - far));
  if (d < first) return d;
  if (middle == 0) return -1;
  return first + (d - first) % middle;
}

struct SplitCase {
  const char* golden;
  int mw, rw, mh, bh;
};

TEST(SplitBltDrawer, DrawsTheNineSlicesOverTheRectangle) {
  const SplitCase cases[] = {
      {"split_blt_all", 2, 2, 2, 1},
      {"split_blt_no_middle_width", 0, 3, 2, 1},
      {"split_blt_no_middle_height", 2, 2, 0, 2},
  };
  for (const auto& c : cases) {
    DrawerCanvas canvas;
    SplitBltDrawer drawer(c.mw, c.rw, c.mh, c.bh);
    std::unique_ptr<BkgDrawer> clone(drawer.Clone());
    EXPECT_TRUE(clone->NeedsErase());
    canvas.Draw(*clone, kArea);
    ExpectPicture(PixelsOf(canvas.dest),
                  [&](int x, int y) {
                    if (!In(x, y, kArea)) return 0x404040u;
                    const int sx = DrawnSource(x - kArea.left, 18, kW, c.mw, c.rw);
                    const int sy = DrawnSource(y - kArea.top, 14, kH, c.mh, c.bh);
                    return sx < 0 || sy < 0 ? 0x404040u : Picture(sx, sy);
                  },
                  c.golden);
  }
}

TEST(SplitBltDrawer, OversizedSlicesStayInsideBothBitmaps) {
  DrawerCanvas canvas;
  SplitBltDrawer drawer(6, 5, 9, 9);
  canvas.Draw(drawer, kArea);
  // Cut to right 5, middle 2 (left 0), bottom 6, middle height 0 (top 0):
  // the whole picture height is the bottom row, at the rectangle's bottom.
  EXPECT_EQ(PixelsOf(canvas.dest).At(18, 14), Picture(6, 5));
  EXPECT_EQ(PixelsOf(canvas.dest).At(1, 9), Picture(0, 0));
  EXPECT_EQ(PixelsOf(canvas.dest).At(0, 0), 0x404040u);
}

TEST(SplitShift, SourceSizeIsUnchanged) {
  DrawerCanvas canvas;
  SplitShift drawer;
  EXPECT_FALSE(drawer.NeedsErase());
  canvas.Draw(drawer, ui::RECT{2, 3, 2 + kW, 3 + kH});
  ExpectPicture(PixelsOf(canvas.dest),
                [](int x, int y) {
                  return In(x, y, ui::RECT{2, 3, 2 + kW, 3 + kH}) ? Picture(x - 2, y - 3) : 0x404040u;
                },
                "split_shift_same");
}

TEST(SplitShift, OddSizesGiveTheRightAndBottomPartsOnePixelMore) {
  // 7 x 5: left 3, right 4, top 2, bottom 3.
  CMemDC source(nullptr, 7, 5);
  Fill(source, Picture);
  CMemDC dest(nullptr, 20, 16);
  Fill(dest, [](int, int) { return 0x404040u; });
  std::unique_ptr<BkgDrawer> drawer(SplitShift().Clone());
  drawer->Draw(&dest, kArea, &source, ui::RECT{0, 0, 7, 5});
  auto side = [](int d, int dest_size, int size) {
    const int half = size / 2;
    if (d < half) return d;
    if (d >= dest_size - (size - half)) return d - (dest_size - size);
    return half - 1;
  };
  ExpectPicture(PixelsOf(dest),
                [&](int x, int y) {
                  if (!In(x, y, kArea)) return 0x404040u;
                  return Picture(side(x - 1, 18, 7), side(y - 1, 14, 5));
                },
                "split_shift_odd");
  EXPECT_EQ(PixelsOf(dest).At(18 - 3, 1), Picture(3, 0));  // the right part starts at source x 3
}

}  // namespace
}  // namespace zel::uikit::test
