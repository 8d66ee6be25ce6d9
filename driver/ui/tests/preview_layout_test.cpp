// Numbers of the sheet illustration, the paper-feed picture choice and the
// docking of the current-settings window.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/ui/dialogs/current_setting.h"
#include "driver/ui/draw/feed_picture.h"
#include "driver/ui/draw/preview_layout.h"
#include "platform/os_version.h"
#include "platform/ui/window/system_metrics.h"

namespace {

using preview::PreviewLayout;
using zel::ui::RECT;

// Zero-filling means any cell, content or image a layout call leaves alone compares equal to
// RECT{}, which the tests of unused cells depend on. The tests also leave unset inputs, such as
// margins, at zero.
PreviewLayout Fresh() {
  PreviewLayout r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  return r;
}

TEST(PreviewLayout, Poster3x3TilesIn90PixelSheet) {
  PreviewLayout r = Fresh();
  r.box = {0, 0, 90, 90};
  r.printSize[0] = 3600;  // wider than tall: the sheet spans the box width
  r.printSize[1] = 2520;
  preview::LayoutSheetAndTiles(r, preview::kPoster3x3, false);
  EXPECT_EQ(r.cells[0].left >= 0, true);
  // Neighbouring columns are 2 pixels apart (29 to 31, 61 to 63). The last tile ends at 93, so the
  // tiles run past the 90 pixel box instead of being shrunk to fit the gaps.
  const int lefts[3] = {0, 31, 63}, rights[3] = {29, 61, 93};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cells sit in a grid with a fixed stride of four, whatever the poster size. A 3x3 poster
      // therefore uses 0 to 2, 4 to 6 and 8 to 10.
      EXPECT_EQ(r.cells[i * 4 + j].left, lefts[j]) << i << "," << j;
      EXPECT_EQ(r.cells[i * 4 + j].right, rights[j]) << i << "," << j;
    }
  // Rows 2 pixels apart as well; the fourth column stays unused.
  EXPECT_EQ(r.cells[4].top - r.cells[0].bottom, r.cells[8].top - r.cells[4].bottom);
  EXPECT_EQ(r.cells[3], RECT{});
}

// With the stride of four, index 4 is the cell below the first and index 1 the one beside it, so
// the flag picks a stacked or a side-by-side pair. The caller's array needs room for 16 entries,
// the 4x4 count. A four-up layout still uses one cell, because its pages share one sheet.
TEST(PreviewLayout, Poster2x1UsesCellsByDirection) {
  int cells[16];
  ASSERT_EQ(preview::UsedCells(preview::kPoster2x1, true, cells), 2);
  EXPECT_EQ(cells[1], 4);
  ASSERT_EQ(preview::UsedCells(preview::kPoster2x1, false, cells), 2);
  EXPECT_EQ(cells[1], 1);
  EXPECT_EQ(preview::UsedCells(preview::kPoster4x4, false, cells), 16);
  EXPECT_EQ(preview::UsedCells(preview::kLayoutFourUp, false, cells), 1);
}

TEST(PreviewLayout, EqualMarginsAndClass3Bottom) {
  // The margins are in the order left, top, right, bottom. Left and right both take the larger
  // value, here 20. Class 1 does the same with top and bottom, while class 3 treats the bottom
  // separately: with 50 the top becomes 30 + (50 - 42) = 38.
  struct Case {
    int size_class;
    std::int32_t in[4];
    std::int32_t out[4];
  };
  const Case cases[] = {
      {3, {10, 30, 20, 41}, {20, 30, 20, 30}},  // bottom below 42: top = bottom = top
      {3, {10, 30, 20, 42}, {20, 30, 20, 42}},  // 42: bottom kept, top unchanged
      {3, {10, 30, 20, 50}, {20, 38, 20, 50}},  // top grows by what passes 42
      {1, {10, 30, 20, 50}, {20, 50, 20, 50}},
  };
  for (const auto& c : cases) {
    // AdjustMargins changes the array in place, so each case works on a copy.
    std::int32_t m[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    preview::AdjustMargins(m, c.size_class, true, false);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m[k], c.out[k]) << c.size_class << " " << c.in[3] << " " << k;
  }
  std::int32_t m[4] = {1, 2, 3, 4};
  // The last flag alone swaps opposite sides, as a half turn of the sheet does: left with right
  // and top with bottom.
  preview::AdjustMargins(m, 1, false, true);
  EXPECT_EQ(m[0], 3);
  EXPECT_EQ(m[1], 4);
  EXPECT_EQ(m[2], 1);
  EXPECT_EQ(m[3], 2);
}

// The cell is 100 by 140, so its tenths are 10 and 14 and the fold is 14 both ways. Point 5 is the
// fold's inner point: 10 + 14 and 20 + 14 upright, 110 - 14 and 160 - 14 turned.
TEST(PreviewLayout, TurnedPageFoldsOppositeCorner) {
  const RECT cell{10, 20, 110, 160};
  zel::ui::POINT upright[6], turned[6];
  preview::BuildFoldedPage(cell, preview::FoldCorner(1, true, false), upright);
  preview::BuildFoldedPage(cell, preview::FoldCorner(1, true, true), turned);
  // Fold of 14 pixels (the larger tenth): top left upright, bottom right turned.
  EXPECT_EQ(upright[5].x, 24);
  EXPECT_EQ(upright[5].y, 34);
  EXPECT_EQ(turned[5].x, 96);
  EXPECT_EQ(turned[5].y, 146);
  // Turning gives the diagonally opposite corner, so 2 becomes 1 for the same page. Negative codes
  // are accepted as well.
  EXPECT_EQ(preview::FoldCorner(1, false, false), 2);
  EXPECT_EQ(preview::FoldCorner(1, false, true), 1);
  EXPECT_EQ(preview::FoldCorner(2, true, false), 2);
  EXPECT_EQ(preview::FoldCorner(-4, false, true), 3);
}

TEST(PreviewLayout, TwoUpInPortraitLiesSideBySideWhenAreaIsWide) {
  // A4 in 1/360 inch: 2976 x 4209, margins of 3 mm (42).
  std::int32_t size[2] = {2976, 4209};
  std::int32_t margins[4] = {42, 42, 42, 42};
  // FrameTurn only decides; TurnFrame then changes size and margins in place. Both must come
  // before the copy into the layout, or the print frame would stay upright against the upright
  // document. The four margins are equal, so this case can't show how they are rearranged.
  ASSERT_EQ(preview::FrameTurn(preview::Frame::Print, 2, true, false, size[0], size[1]), 1);
  preview::TurnFrame(size, margins);
  PreviewLayout r = Fresh();
  r.box = {10, 20, 100, 110};
  r.printSize[0] = size[0];
  r.printSize[1] = size[1];
  std::memcpy(r.printMargins, margins, sizeof margins);
  r.documentSize[0] = 2976;
  r.documentSize[1] = 4209;
  preview::PreviewInputs in;
  in.code = 2;
  ASSERT_EQ(preview::LayoutFromFrames(r, in), 1);
  EXPECT_EQ(r.content[0].top, r.content[1].top);
  EXPECT_LT(r.content[0].right, r.content[1].left);
  // Each half holds an upright page: taller than wide after fitting.
  EXPECT_GT(r.content[0].bottom - r.content[0].top, r.content[0].right - r.content[0].left);
}

TEST(PreviewLayout, UnknownPaperLeavesBoxEmpty) {
  PreviewLayout r = Fresh();
  r.box = {10, 20, 100, 110};
  preview::PreviewInputs in;
  // A return of 0 means nothing was laid out, so callers have to check it before they use the
  // rectangles.
  in.code = -2;
  EXPECT_EQ(preview::LayoutFromFrames(r, in), 0);
  EXPECT_EQ(r.cells[0], RECT{});
}

TEST(PreviewLayout, CustomScaleWithEqualPapersAnchorsAtTopLeft) {
  PreviewLayout r = Fresh();
  r.box = {0, 0, 100, 100};
  r.printSize[0] = r.documentSize[0] = 2976;
  r.printSize[1] = r.documentSize[1] = 4209;
  preview::PreviewInputs in;
  // Both flags are set here along with the scale, which is a percentage: 50 gives an image half as
  // wide as the content, rounded down. The image keeps the content's top left corner and is not
  // centred.
  in.images.custom_scale = true;
  in.images.scaling = true;
  in.images.scale = 50;
  ASSERT_EQ(preview::LayoutFromFrames(r, in), 1);
  EXPECT_EQ(r.image[0].left, r.content[0].left);
  EXPECT_EQ(r.image[0].top, r.content[0].top);
  EXPECT_EQ(r.image[0].right - r.image[0].left, (r.content[0].right - r.content[0].left) / 2);
}

TEST(PreviewLayout, ListBoxMovesRowCounter) {
  PreviewLayout r = Fresh();
  r.area = {0, 0, 250, 500};
  // The counter goes in and out: it gives the row where the box starts and comes back advanced
  // past it. Row 18 puts the top at 17 * 12 + 36 = 240, and the box ends at 305.
  int row = 18;
  preview::LayoutListBox(r, 65, 12, 0, 0, &row);
  EXPECT_EQ(r.box.left, 10);
  EXPECT_EQ(r.box.top, 17 * 12 + 36);
  EXPECT_EQ(r.box.bottom - r.box.top, 65);
  EXPECT_EQ(row, 18 + 5);  // ceil(65 / 14)
  PreviewLayout b = Fresh();
  b.area = {0, 0, 100, 120};
  // The area is taller than wide, yet the box is an 80 pixel square, 12 pixels from the left and
  // top.
  preview::LayoutButtonBox(b);
  EXPECT_EQ(b.box.left, 12);
  EXPECT_EQ(b.box.right, 92);
  EXPECT_EQ(b.box.top, 12);
  EXPECT_EQ(b.box.bottom, 92);
}

TEST(SampleImages, OrdersAndColours) {
  // The code sets the number of images: 1, 2 and 3 give one, two and four. For four images the
  // order only permutes the same ids. Pages that are not upright use a separate set of ids.
  struct Case {
    bool upright, colour;
    int code, order, count;
    int ids[4];
  };
  const Case cases[] = {
      {true, true, 3, 3, 4, {2657, 2654, 2658, 2656}},
      {true, false, 1, 0, 1, {2655}},
      {false, false, 1, 0, 1, {2660}},
      {false, true, 2, 1, 2, {2661, 2659}},
      {true, true, 3, 1, 4, {2656, 2654, 2658, 2657}},
      {true, true, 3, 2, 4, {2654, 2657, 2656, 2658}},
      {true, true, 2, 2, 2, {2654, 2656}},
  };
  for (const auto& c : cases) {
    int ids[4] = {};
    ASSERT_EQ(preview::SampleImageIds(c.upright, c.colour, c.code, c.order, ids), c.count);
    for (int k = 0; k < c.count; ++k) EXPECT_EQ(ids[k], c.ids[k]) << c.code << "/" << c.order << " " << k;
  }
}

TEST(FeedPicture, DiscTrayHasNoOverlay) {
  feed::FeedInputs in;
  in.size_class = 1;
  // This source flag wins over the size class, which would otherwise give picture 3150. An overlay
  // of -1 means there is none to draw.
  in.source_flags12 = 2;
  EXPECT_EQ(feed::FeedPictureId(in), 4000);
  EXPECT_EQ(feed::FeedOverlayId(in), -1);
}

TEST(FeedPicture, Class1OverlaysByDirection) {
  struct Case {
    int orientation;
    bool rotated;
    int overlay;
  };
  // The picture stays 3150 and only the overlay varies: orientation 2 adds 10 and rotation adds 5,
  // so both together turn 3151 into 3166.
  const Case cases[] = {{1, false, 3151}, {2, false, 3161}, {1, true, 3156}, {2, true, 3166}};
  for (const auto& c : cases) {
    feed::FeedInputs in;
    in.size_class = 1;
    in.orientation = c.orientation;
    in.rotated = c.rotated;
    EXPECT_EQ(feed::FeedPictureId(in), 3150);
    EXPECT_EQ(feed::FeedOverlayId(in), c.overlay) << c.orientation << c.rotated;
  }
}

TEST(FeedPicture, PicturesByClassAndSource) {
  struct Case {
    int size_class;
    bool narrower;
    std::uint32_t flags8, flags12, model32;
    bool stored;
    int picture, overlay;
  };
  // Each overlay here is its picture's id plus one. Source flag 64 leads to 3550 only when the
  // model has flag 64 and the stored paper is current; otherwise class 1 falls back to 3150.
  // Source flag 8192 needs no stored paper.
  const Case cases[] = {
      {2, true, 0, 0, 0, false, 3200, 3201},   {4, false, 0, 0, 0, false, 3250, 3251},
      {3, false, 0, 0, 0, false, 3300, 3301},  {5, false, 0, 0, 0, false, 3350, 3351},
      {0, false, 0, 0, 0, false, 3100, 3101},  {1, false, 0x4000, 0, 0, false, 3400, 3401},
      {1, false, 0, 4, 0, false, 3450, 3451},  {1, false, 0, 128, 0, false, 4050, 4051},
      {1, false, 0, 64, 64, true, 3550, 3551}, {1, false, 0, 64, 64, false, 3150, 3151},
      {1, false, 0, 8192, 64, false, 3550, 3551},
  };
  for (const auto& c : cases) {
    feed::FeedInputs in;
    in.size_class = c.size_class;
    in.narrower = c.narrower;
    in.source_flags8 = c.flags8;
    in.source_flags12 = c.flags12;
    in.model_flags32 = c.model32;
    in.stored_paper_current = c.stored;
    EXPECT_EQ(feed::FeedPictureId(in), c.picture) << c.size_class << " " << c.flags12;
    EXPECT_EQ(feed::FeedOverlayId(in), c.overlay) << c.size_class << " " << c.flags12;
  }
}

TEST(FeedPicture, CustomOutputPaperDecidesClass) {
  feed::ClassInputs in;
  in.scaling = true;
  in.output_width = 300;
  in.output_height = 400;
  in.output_record_class = 3;
  // While the output paper is custom, its own size decides the class and the record's class 3 is
  // ignored. Clearing this flag below brings the 3 back.
  in.output_custom = true;
  in.custom_width = 400;
  in.custom_height = 300;
  EXPECT_EQ(feed::PaperClass(in), 1);
  in.custom_width = 300;
  in.custom_height = 400;
  EXPECT_EQ(feed::PaperClass(in), 0);
  in.output_custom = false;
  EXPECT_EQ(feed::PaperClass(in), 3);
  EXPECT_EQ(feed::FeedImageSide(65, 65, 250), 65);
  // A smaller last argument can cut the side, here from 65 to 25, while a side of 0 stays 0.
  EXPECT_EQ(feed::FeedImageSide(65, 65, 120), 25);
  EXPECT_EQ(feed::FeedImageSide(0, 65, 250), 0);
}

TEST(CurrentSettingDock, AllowanceFollowsSystemVersion) {
  zel::ui::ResetSystemMetrics();
  EXPECT_EQ(DockBorderAllowance(), 5);
  zel::OsVersion xp;
  xp.major = 5;
  zel::SetOsVersion(xp);
  EXPECT_EQ(DockBorderAllowance(), 0);
  // The version goes back first, so that the next 0 can come only from the padded border metric.
  // Both settings outlive a single call, hence the reset at the end too.
  zel::ResetOsVersion();
  zel::ui::SetSystemMetric(zel::ui::SM_CXPADDEDBORDER, 4);
  EXPECT_EQ(DockBorderAllowance(), 0);
  zel::ui::ResetSystemMetrics();
}

TEST(CurrentSettingDock, SidesAndKeptSide) {
  const RECT desktop{0, 0, 1920, 1040};
  const RECT window{0, 0, 200, 600};
  // Room on both sides: the kept side.
  DockPlacement p = ComputeDock(window, {600, 100, 1100, 800}, desktop, 5, 1);
  EXPECT_EQ(p.dockLeft, 1);
  // The offset is the window's width plus twice the allowance: 200 + 2 * 5 = 210. On the right the
  // same 10 pixels are added to the sheet's right edge. Top and height are taken from the sheet,
  // not from the window's own 600.
  EXPECT_EQ(p.x, 600 - 210);
  EXPECT_EQ(p.top, 100);
  EXPECT_EQ(p.height, 700);
  p = ComputeDock(window, {600, 100, 1100, 800}, desktop, 5, 0);
  EXPECT_EQ(p.dockLeft, 0);
  EXPECT_EQ(p.x, 1110);
  // At the desktop's left edge: the right side.
  p = ComputeDock(window, {0, 50, 500, 700}, desktop, 5, 1);
  // The kept side is only a preference: with no room on the left it gives way, and x is 500 + 10.
  EXPECT_EQ(p.dockLeft, 0);
  EXPECT_EQ(p.x, 510);
  // At the right edge: the left side, and that side is then kept.
  p = ComputeDock(window, {1500, 50, 1920, 700}, desktop, 5, 0);
  EXPECT_EQ(p.dockLeft, 1);
  EXPECT_EQ(p.x, 1290);
  // Exactly enough room on the left (c = s left - d left - a).
  p = ComputeDock(window, {215, 0, 600, 500}, desktop, 5, 1);
  EXPECT_EQ(p.dockLeft, 1);
  // One pixel less leaves 214 - 0 - 5 = 209, short of the 210 needed, so the window goes to the
  // right although the left was kept.
  p = ComputeDock(window, {214, 0, 600, 500}, desktop, 5, 1);
  EXPECT_EQ(p.dockLeft, 0);
}

}  // namespace
