// Chart page composition: patch placement orders, bars, frames and texts.
#include "calibration/chartmaker/chart_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace zel::chart {
namespace {

// Grid cells of the filled rectangles of a list (cell = row * NumX + column).
std::vector<int> Cells(const ItemList& items, const TiffChartGrid& g) {
  // Reverses the placement, so a test can compare cell numbers instead of coordinates. On the
  // first test's grid a patch at x 15, y 67 is row (67 - 7) / 20 = 3, column (15 - 5) / 10 = 1,
  // cell 31. Every item must be a CInfoRect, as the cast is unchecked.
  std::vector<int> cells;
  for (const auto& item : items) {
    const auto& r = static_cast<const CInfoRect&>(*item);
    cells.push_back(int((r.y - g.PosY) / g.Height) * g.NumX + int((r.x - g.PosX) / g.Width));
  }
  return cells;
}

TEST(ChartLayout, PlacementOrders) {
  struct Case {
    const char* name;
    TiffPatchPlacement placement;  // Num, Offset, OrderX, OrderY, Direction
    int n;
    std::vector<int> cells;
  };
  // Offset is the cell of the first patch. Direction 1 fills a row before moving to the next, 0 a
  // column. OrderX 1 runs leftwards and OrderY 1 upwards, so from cell 9 the row ends at 0 and
  // goes on at 19. The 10 x 4 grid ends at cell 39, but placement simply continues with 40 and 41.
  const Case cases[] = {
      {"along the rows", {0, 0, 0, 0, 1}, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"down the columns", {0, 0, 0, 0, 0}, 6, {0, 10, 20, 30, 1, 11}},
      {"right to left", {0, 9, 1, 0, 1}, 12, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 19, 18}},
      {"bottom to top", {0, 30, 0, 1, 0}, 6, {30, 20, 10, 0, 31, 21}},
      {"past the grid", {0, 38, 0, 0, 1}, 4, {38, 39, 40, 41}},
  };
  const TiffChartGrid grid{0, 10, 20, 5, 7, 10, 4};
  // Sized once up front, because rows keeps pointers into it that a reallocation would break.
  std::vector<int32_t> store(64 * 6);
  std::vector<const int32_t*> rows;
  for (int k = 0; k < 64; ++k) {
    for (int i = 0; i < 6; ++i) store[k * 6 + i] = k * 10 + i;
    rows.push_back(&store[k * 6]);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemList items;
    // The number of patches comes from the argument; Num is 0 in each placement here.
    ASSERT_EQ(AddGridPatches(rows.data(), grid, c.placement, 6, c.n, false, items), 0);
    EXPECT_EQ(Cells(items, grid), c.cells);
    const auto& first = static_cast<const CInfoRect&>(*items[1]);
    EXPECT_EQ(first.width, 10);
    EXPECT_EQ(first.height, 20);
    EXPECT_EQ(first.filled, 1);
    EXPECT_EQ(first.values, (std::vector<int32_t>{10, 11, 12, 13, 14, 15}));
  }
  // A first patch left of the page.
  ItemList items;
  // With PosX -5 the first patch starts left of the page, and a refusal must leave the list empty.
  const TiffChartGrid left{0, 10, 20, -5, 7, 10, 4};
  EXPECT_EQ(AddGridPatches(rows.data(), left, {0, 0, 0, 0, 1}, 6, 3, false, items), -8);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(AddGridPatches(rows.data(), grid, {0, -1, 0, 0, 1}, 6, 3, false, items), -8);
}

TEST(ChartLayout, BarsFramesAndTexts) {
  const TiffChartGrid grid{1, 10, 20, 5, 7, 10, 4};
  const int32_t values[6] = {1, 2, 3, 4, 5, 6};
  const int32_t* rows[1] = {values};
  ItemList items;
  // With bars a patch yields three items: itself, a bar at its top and one at its bottom. The
  // patch spans y 7 to 27; the top bar is 7 high and the bottom one starts at 20, 7 above the
  // lower edge.
  ASSERT_EQ(AddGridPatches(rows, grid, {0, 0, 0, 0, 1}, 6, 1, true, items), 0);
  ASSERT_EQ(items.size(), 3u);
  const auto& top = static_cast<const CInfoRect&>(*items[1]);
  const auto& bottom = static_cast<const CInfoRect&>(*items[2]);
  EXPECT_EQ(top.unit, 1);
  EXPECT_EQ(top.y, 7);
  EXPECT_EQ(top.height, 7);
  EXPECT_EQ(top.values, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(bottom.y, 20);
  EXPECT_EQ(bottom.values, (std::vector<int32_t>{0, 0, 0, 255}));

  items.clear();
  // The colour is cut to whole numbers, 10.7 to 10, and its four values are filled up with 0 to
  // the six samples. The frame with the flag set supplies no values, which the renderer takes as
  // complementary.
  ASSERT_EQ(AddFrame({100, 50, 3, 4, 2, false, {10.7, 20, 30, 40}}, 0, 6, items), 0);
  ASSERT_EQ(AddFrame({100, 50, 3, 4, 2, true, {10, 20, 30, 40}}, 0, 6, items), 0);
  const auto& coloured = static_cast<const CInfoRect&>(*items[0]);
  EXPECT_EQ(coloured.filled, 0);
  EXPECT_EQ(coloured.thickness, 2);
  EXPECT_EQ(coloured.supplied_count, 6u);
  EXPECT_EQ(coloured.values, (std::vector<int32_t>{10, 20, 30, 40, 0, 0}));
  EXPECT_EQ(static_cast<const CInfoRect&>(*items[1]).supplied_count, 0u);

  items.clear();
  const TiffTextBox box{300, 40, 10, 20, 8, 1, 1, 0};
  ASSERT_EQ(AddText(u"Title", &box, 2, 6, items), 0);
  const auto& t = static_cast<const CInfoText&>(*items[0]);
  EXPECT_EQ(t.text, u"Title");
  EXPECT_EQ(t.unit, 2);
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.width, 300);
  EXPECT_EQ(t.size, 8);
  EXPECT_EQ(t.rotation, 1);
  EXPECT_EQ(t.alignment, 1);
  EXPECT_EQ(t.value_count, 6);
  EXPECT_EQ(t.values[3], 255);
  EXPECT_EQ(AddText(nullptr, &box, 0, 6, items), -3);
  EXPECT_EQ(AddText(u"x", nullptr, 0, 6, items), -3);

  // Sizes from 0 to 72 points make a text; others are bad settings.
  const struct {
    int32_t size;
    int code;
  } sizes[] = {{0, 0}, {72, 0}, {73, -8}, {-1, -8}, {65535, -8}, {INT32_MIN, -8}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.size);
    items.clear();
    TiffTextBox sized = box;
    sized.Size = c.size;
    EXPECT_EQ(AddText(u"x", &sized, 0, 6, items), c.code);
    // A refused text must not be left in the list.
    EXPECT_EQ(items.size(), c.code == 0 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace zel::chart
