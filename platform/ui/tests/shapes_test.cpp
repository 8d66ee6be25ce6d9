// Lines, rectangles and polygons drawn with pens and brushes.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/tests/canvas.h"

namespace zel::ui {
namespace {

using test::Picture;

// Shapes are drawn on a small white bitmap, then Picture turns its surface into rows of text, #
// for black and . for white, for an exact comparison. Pens and brushes take effect through
// SelectObject and stay selected until replaced, so their order matters.
struct White : test::Canvas {
  White(int w, int h) : Canvas(w, h, kWhitePixel) {}
};

TEST(Shapes, LineLeavesOutItsEndPointAndDotsAlternate) {
  White w(6, 2);
  MoveToEx(w.dc, 0, 0, nullptr);
  LineTo(w.dc, 5, 0);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(w.dc, dot);
  SetBkMode(w.dc, TRANSPARENT);
  MoveToEx(w.dc, 0, 1, nullptr);
  // Ending at 6 covers x 0 to 5: the last dot lands on x 4 and the last gap on x 5.
  LineTo(w.dc, 6, 1);
  EXPECT_EQ(Picture(w.bm->surface), "#####.\n#.#.#.\n");
  SelectObject(w.dc, old);
  DeleteObject(dot);
}

TEST(Shapes, RectangleWithPenAndWithNullPen) {
  White w(6, 5);
  SelectObject(w.dc, GetStockObject(WHITE_BRUSH));
  Rectangle(w.dc, 0, 0, 5, 4);
  EXPECT_EQ(Picture(w.bm->surface), "#####.\n#...#.\n#...#.\n#####.\n......\n");
  w.bm->surface.Fill(kWhitePixel);
  SelectObject(w.dc, GetStockObject(NULL_PEN));
  SelectObject(w.dc, GetStockObject(BLACK_BRUSH));
  // Without a pen the same coordinates fill 4 by 3 pixels, one column and one row less than the
  // outlined 5 by 4.
  Rectangle(w.dc, 0, 0, 5, 4);
  EXPECT_EQ(Picture(w.bm->surface), "####..\n####..\n####..\n......\n......\n");
}

TEST(Shapes, PolygonFillFollowsTheScanRule) {
  White w(7, 5);
  SelectObject(w.dc, GetStockObject(NULL_PEN));
  SelectObject(w.dc, GetStockObject(BLACK_BRUSH));
  // Row 2 crosses at 2.25, so pixel 2, with its centre at 2.5, stays out and two pixels are
  // filled.
  const POINT tri[] = {{0, 0}, {6, 0}, {0, 4}};
  Polygon(w.dc, tri, 3);
  // Row y samples y + 0.5; the hypotenuse crosses at x = 6 - 1.5 (y + 0.5).
  EXPECT_EQ(Picture(w.bm->surface), "#####..\n####...\n##.....\n#......\n.......\n");
}

TEST(Shapes, FillRectUsesTheGivenBrushNotTheSelectedOne) {
  White w(3, 2);
  SelectObject(w.dc, GetStockObject(WHITE_BRUSH));
  RECT r{1, 0, 3, 1};
  ASSERT_TRUE(FillRect(w.dc, &r, AsBrush(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(Picture(w.bm->surface), ".##\n...\n");
  EXPECT_EQ(GetCurrentObject(w.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
}

}  // namespace
}  // namespace zel::ui
