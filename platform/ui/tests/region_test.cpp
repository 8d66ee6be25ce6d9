// Regions as sorted rectangle lists, and clipping with them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"

namespace zel::ui {
namespace {

std::vector<RECT> Rects(HRGN r) { return AsRegion(r)->data.rects(); }

TEST(Region, CombineTable) {
  struct Case {
    int mode;
    std::vector<RECT> expected;
    int kind;
  } cases[] = {
      {RGN_AND, {{5, 5, 10, 10}}, SIMPLEREGION},
      {RGN_OR, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}, COMPLEXREGION},
      {RGN_DIFF, {{0, 0, 10, 5}, {0, 5, 5, 10}}, COMPLEXREGION},
      {RGN_XOR, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}, COMPLEXREGION},
      {RGN_COPY, {{0, 0, 10, 10}}, SIMPLEREGION},
  };
  for (const auto& c : cases) {
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    EXPECT_EQ(Rects(d).size(), c.expected.size()) << c.mode;
    for (std::size_t i = 0; i < c.expected.size() && i < Rects(d).size(); ++i) EXPECT_EQ(Rects(d)[i], c.expected[i]);
    for (HRGN r : {a, b, d}) DeleteObject(r);
  }
}

TEST(Region, OrOfTouchingRectanglesCoalesces) {
  HRGN a = CreateRectRgn(0, 0, 4, 2), b = CreateRectRgn(0, 2, 4, 5), c = CreateRectRgn(4, 0, 6, 5);
  ASSERT_EQ(CombineRgn(a, a, b, RGN_OR), SIMPLEREGION);
  ASSERT_EQ(CombineRgn(a, a, c, RGN_OR), SIMPLEREGION);
  EXPECT_EQ(Rects(a)[0], (RECT{0, 0, 6, 5}));
  HRGN empty = CreateRectRgn(3, 3, 3, 9);
  EXPECT_EQ(CombineRgn(b, a, empty, RGN_AND), NULLREGION);
  RECT box;
  EXPECT_EQ(GetRgnBox(b, &box), NULLREGION);
  for (HRGN r : {a, b, c, empty}) DeleteObject(r);
}

TEST(Region, PolygonRegionMatchesThePolygonFill) {
  const POINT diamond[] = {{4, 0}, {8, 4}, {4, 8}, {0, 4}};
  HRGN rgn = CreatePolygonRgn(diamond, 4, ALTERNATE);
  ASSERT_NE(rgn, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(9, 9, 1, 32, nullptr);
  SelectObject(dc, bm);
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Polygon(dc, diamond, 4);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(PtInRegion(rgn, x, y) != 0, bm->surface.At(x, y) == kWhitePixel) << x << "," << y;
  EXPECT_TRUE(PtInRegion(rgn, 4, 4));
  EXPECT_FALSE(PtInRegion(rgn, 0, 0));
  // Row 0 samples y = 0.5: crossings 3.5 and 4.5; the centre 3.5 is in,
  // 4.5 is out (left edges belong to the inside).
  EXPECT_EQ(Rects(rgn)[0], (RECT{3, 0, 4, 1}));
  DeleteDC(dc);
  DeleteObject(bm);
  DeleteObject(rgn);
}

TEST(Region, PolygonClipIntersectedWithRectangle) {
  // A sheet outline as a clip, cut by a content rectangle: only pixels in
  // both are drawn.
  const POINT outline[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
  HRGN clip = CreatePolygonRgn(outline, 4, ALTERNATE);
  HRGN content = CreateRectRgn(3, 2, 10, 10);
  ASSERT_EQ(CombineRgn(clip, clip, content, RGN_AND), SIMPLEREGION);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(8, 8, 1, 32, nullptr);
  SelectObject(dc, bm);
  ASSERT_EQ(SelectClipRgn(dc, clip), SIMPLEREGION);
  DeleteObject(clip);  // the DC keeps its own copy
  ASSERT_TRUE(PatBlt(dc, 0, 0, 8, 8, WHITENESS));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(bm->surface.At(x, y), (x >= 3 && x < 6 && y >= 2 && y < 6) ? kWhitePixel : 0u) << x << "," << y;
  ASSERT_EQ(IntersectClipRect(dc, 4, 0, 8, 3), SIMPLEREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{4, 2, 6, 3}));
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 8, 8}));
  DeleteDC(dc);
  DeleteObject(bm);
  DeleteObject(content);
}

TEST(Region, BuiltFromPixelRunsInOnePass) {
  RegionBuilder b;
  // Two rows of the same runs coalesce into one band; a third differs.
  for (int y = 0; y < 2; ++y) {
    b.AddRun(y, 0, 2);
    b.AddRun(y, 4, 6);
  }
  b.AddRun(2, 1, 3);
  b.AddRun(2, 3, 5);  // touching runs merge
  const RegionData d = b.Finish();
  const std::vector<RECT> expected = {{0, 0, 2, 2}, {4, 0, 6, 2}, {1, 2, 5, 3}};
  EXPECT_EQ(d.rects(), expected);
  EXPECT_EQ(d.Kind(), COMPLEXREGION);
  EXPECT_EQ(d.Box(), (RECT{0, 0, 6, 3}));
  // The same set by OR of single-pixel-high rectangles.
  RegionData e;
  for (const RECT& r : std::vector<RECT>{{0, 0, 2, 1}, {4, 0, 6, 1}, {0, 1, 2, 2}, {4, 1, 6, 2}, {1, 2, 5, 3}})
    e = RegionData::Combine(e, RegionData::FromRect(r), RGN_OR);
  EXPECT_EQ(d, e);
}

// The runs a row of a clip hands out, cut to a window of columns, are the
// pixels the region holds there, each run whole and apart from the next.
TEST(Region, RowRunsInAWindowAreThePixelsItHolds) {
  auto region = [](std::vector<RECT> rects, int mode) {
    RegionData d;
    for (const RECT& r : rects) d = RegionData::Combine(d, RegionData::FromRect(r), mode);
    return d;
  };
  // A comb of many rectangles in a band, a frame with a hole, a staircase.
  std::vector<RECT> teeth;
  for (int x = 0; x < 40; x += 3) teeth.push_back({x, 2, x + 2, 9});
  const struct {
    const char* name;
    RegionData data;
  } cases[] = {
      {"comb", region(teeth, RGN_OR)},
      {"frame", RegionData::Combine(RegionData::FromRect({0, 0, 30, 12}), RegionData::FromRect({5, 3, 25, 9}), RGN_DIFF)},
      {"stairs", region({{0, 0, 4, 3}, {3, 2, 9, 6}, {8, 5, 20, 11}, {30, 1, 33, 12}}, RGN_OR)},
      {"empty", RegionData{}},
  };
  const std::pair<int, int> windows[] = {{-5, 50}, {0, 1}, {4, 5}, {7, 19}, {13, 14}, {21, 40}, {38, 60}, {10, 10}};
  for (const auto& c : cases) {
    for (int y = -2; y < 14; ++y) {
      for (auto [lo, hi] : windows) {
        std::vector<std::pair<int, int>> runs, expected;
        c.data.ForEachRun(y, lo, hi, [&](int a, int b) { runs.emplace_back(a, b); });
        for (int x = lo; x < hi; ++x) {
          if (!c.data.Contains(x, y)) continue;
          if (!expected.empty() && expected.back().second == x) ++expected.back().second;
          else expected.emplace_back(x, x + 1);
        }
        // Rectangles of a band are apart, so runs never touch.
        EXPECT_EQ(runs, expected) << c.name << " row " << y << " columns " << lo << "-" << hi;
      }
    }
  }
}

}  // namespace
}  // namespace zel::ui
