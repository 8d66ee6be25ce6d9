// Page decorations composed through the page composition and logged as the
// output device receives them.
#include <gtest/gtest.h>

#include "spoolrenderer/jobcontrol/records/page_decorations.h"
#include "spoolrenderer/jobcontrol/records/page_work_steps.h"
#include "spoolrenderer/jobcontrol/records/tests/decoration_device.h"

namespace zel::jc {
namespace {

using test::DecoratedJob;
using Lines = std::vector<std::string>;

// Gives the page one drawing of its own, so the composed page is not empty. The fill does not
// appear among the Shape lines, so the exact Shape lists below hold the decorations alone.
PageBuilder OneFill() {
  PageBuilder b;
  b.FillRect(false, {10, 10, 20, 20}, 0x123456);
  return b;
}

// Three resolutions, three widths: the figures fit one pixel for 120 dpi with a floor of one. 360
// gives 3, 720 gives 6, and 100, which would come to 0, still gives 1.
TEST(PageDecorations, TileBorderWidthFollowsTheResolution) {
  struct Case {
    std::uint16_t dpi;
    const char* pen;
  };
  for (const Case c : {Case{360, "Pen s=8192 w=3 c=000000"}, Case{100, "Pen s=8192 w=1 c=000000"},
                       Case{720, "Pen s=8192 w=6 c=000000"}}) {
    DecoratedJob t(1000, 1400, c.dpi);
    auto& page = t.Page(OneFill());
    t.job.job_flags |= kJfPoster | kJfPosterBorders;
    t.job.poster_tiles = 4;
    // Tile 0 of four has neighbours to its right and below, so there is a border to draw.
    // Comparing with a one-element list also checks that a single pen serves both edges.
    page.tile = 0;
    ASSERT_EQ(ComposePage(t.job, page), 1);
    EXPECT_EQ(t.points->With("Pen"), Lines{c.pen}) << c.dpi;
  }
}

// The tiles form a grid of two by two, and a tile draws an edge only where another tile adjoins
// it. The 3-pixel line centred on 1 covers 0 to 2, and the one centred on 998 covers 997 to 999,
// so the border stays on its own tile.
TEST(PageDecorations, PosterTilesDrawTheirInnerEdges) {
  // Four tiles of 1000 x 1400 at 360 dpi: pen 3 wide, half 2.
  struct Case {
    unsigned tile;
    std::int32_t ox, oy;
    Lines shapes;
  };
  const Case cases[] = {
      {3, 1000, 1400, {"Shape 18 f=4 1,1 1,1398", "Shape 18 f=4 1,1 998,1"}},
      {0, 0, 0, {"Shape 18 f=4 998,1 998,1398", "Shape 18 f=4 1,1398 998,1398"}},
      {1, 1000, 0, {"Shape 18 f=4 1,1 1,1398", "Shape 18 f=4 1,1398 998,1398"}},
  };
  for (const Case& c : cases) {
    DecoratedJob t(1000, 1400);
    auto& page = t.Page(OneFill());
    t.job.job_flags |= kJfPoster | kJfPosterBorders;
    t.job.poster_tiles = 4;
    page.tile = c.tile;
    // The offset has to agree with the tile number: tile 1 lies one width to the right (1000, 0),
    // tile 3 one width right and one height down (1000, 1400).
    page.tile_offset[0] = c.ox, page.tile_offset[1] = c.oy;
    ASSERT_EQ(ComposePage(t.job, page), 1);
    EXPECT_EQ(t.points->With("Shape"), c.shapes) << "tile " << c.tile;
  }
  // Two tiles across a tall sheet: tile 0 draws its right edge only.
  DecoratedJob t(1000, 1400);
  auto& page = t.Page(OneFill());
  t.job.job_flags |= kJfPoster | kJfPosterBorders;
  // The tile number and offset keep their defaults here. With no second row the bottom edge at
  // 1398 disappears, and the right edge at 998 stays.
  t.job.poster_tiles = 2;
  ASSERT_EQ(ComposePage(t.job, page), 1);
  EXPECT_EQ(t.points->With("Shape"), Lines{"Shape 18 f=4 998,1 998,1398"});
}

// Option bit 0x40 puts a white frame round the sheet and the marks on top of it. The expected
// figures all follow from u = 100, so another resolution or sheet size changes every coordinate
// below.
TEST(PageDecorations, CutMarksInABlankFrame) {
  DecoratedJob t(1000, 1400);
  auto& page = t.Page(OneFill());
  t.job.job_options |= 0x40;
  ASSERT_EQ(ComposePage(t.job, page), 1);
  const Lines all = t.From("RasterOps");
  // Four white strips of 98 pixels (u = 100 at 360 dpi).
  const Lines shapes = t.points->With("Shape 18 f=128");
  // The size is asserted rather than expected because the lines after it index into the list; a
  // shorter list has to end the test here.
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[0], "Shape 18 f=128 97,0 0,0 0,1400 97,1400");
  EXPECT_EQ(shapes[1], "Shape 18 f=128 1000,0 0,0 0,97 1000,97");
  // Far strips are measured back from the sheet's edge: 1000 - 97 = 903 here, and 1400 - 97 = 1303
  // for the bottom strip.
  EXPECT_EQ(shapes[2], "Shape 18 f=128 1000,0 903,0 903,1400 1000,1400");
  EXPECT_EQ(shapes[3], "Shape 18 f=128 1000,1303 0,1303 0,1400 1000,1400");
  EXPECT_EQ(t.points->With("Brush").size(), 4u);
  // Mark 0 at (98, 0): a = 84, s = 58, c = 142.
  const Lines marks = t.points->With("Shape 6 f=132");
  ASSERT_EQ(marks.size(), 8u);
  // The box's last pixel is inclusive: 98 + 142 - 1 = 239 across and 84 - 1 = 83 down. Mark 1
  // likewise ends at 760 + 141 = 901.
  EXPECT_EQ(marks[0], "Shape 6 f=132 98,0 239,83");
  EXPECT_EQ(marks[1], "Shape 6 f=132 760,0 901,83");   // mark 1 at (1000 - 240, 0)
  EXPECT_EQ(marks[4], "Shape 6 f=132 0,98 83,239");    // the first vertical mark
  const Lines lines = t.points->With("Shape 18 f=132");
  // Two lines for each of the eight marks and two more for four of them, 24 in all.
  EXPECT_EQ(lines.size(), 8u * 2 + 4u * 2);
  // The cross spans the box from x + s to x + c, 98 + 58 = 156 to 98 + 142 = 240, and from 0 to a
  // = 84. Its ends are not reduced by one as the box's are.
  EXPECT_EQ(lines[0], "Shape 18 f=132 156,0 240,84");
  EXPECT_EQ(lines[1], "Shape 18 f=132 240,0 156,84");
  // Mark 1's red and blue lines at x + s and x + u.
  EXPECT_EQ(lines[4], "Shape 18 f=132 818,0 818,84");
  EXPECT_EQ(lines[5], "Shape 18 f=132 860,0 860,84");
  const Lines pens = t.points->With("Pen");
  EXPECT_EQ(pens[1], "Pen s=8192 w=1 c=000000");
  // Colours are logged with blue in the highest byte and red in the lowest, so 0000FF is the red
  // line and FF0000 the blue one.
  EXPECT_EQ(pens[2], "Pen s=8192 w=1 c=0000FF");
  EXPECT_EQ(pens[3], "Pen s=8192 w=1 c=FF0000");
  // The mode-1 switch draws them black.
  DecoratedJob mono(1000, 1400);
  auto& p2 = mono.Page(OneFill());
  mono.job.job_options |= 0x40;
  mono.job.Set<std::int16_t>(jr::kMode1Switch, 1);
  ASSERT_EQ(ComposePage(mono.job, p2), 1);
  for (const auto& pen : mono.points->With("Pen")) EXPECT_EQ(pen, "Pen s=8192 w=1 c=000000");
}

TEST(PageDecorations, DiscMaskClearsOutsideAndInsideTheDisc) {
  DecoratedJob t(4320, 4320);
  auto& page = t.Page(OneFill());
  // By the expected shapes the five values are the outer radius, the inner radius, the centre's x
  // and y, and the enabling flag. They are copied as 20 raw bytes, so their order and width must
  // match what the composition reads.
  const std::uint32_t reg[5] = {2160, 540, 2160, 2160, 1};
  std::memcpy(t.job.registration.data(), reg, sizeof reg);
  ASSERT_EQ(ComposePage(t.job, page), 1);
  EXPECT_EQ(t.From("Clip [0,0,4320,4320]").size() > 0, true);
  // Three paths, each closed by its own EndPath: the area outside the disc in a left and a right
  // half, then the hole. The hole's box is the centre plus and minus the inner radius, 2160 - 540
  // = 1620 to 2160 + 540 = 2700.
  EXPECT_EQ(t.points->With("Shape"),
            (Lines{"Shape 3 f=128 0,0 4320,4320 2160,0 2160,4320", "Shape 18 f=128 2160,4320 0,4320 0,0 2160,0",
                   "Shape 3 f=128 0,0 4320,4320 2160,4320 2160,0", "Shape 18 f=128 2160,0 4320,0 4320,4320 2160,4320",
                   "Shape 7 f=136 1620,1620 2700,2700"}));
  EXPECT_EQ(t.points->With("EndPath"), (Lines{"EndPath f=8", "EndPath f=8", "EndPath f=8"}));
  // Landscape, the page turned: the centre moves to (y, H - x).
  DecoratedJob land(4320, 3000);
  auto& p2 = land.Page(OneFill());
  // Centre (1000, 500) on a sheet 3000 high becomes (500, 3000 - 1000) = (500, 2000). With the
  // radius of 540 the hole runs from -40 to 1040 and from 1460 to 2540; a box reaching past the
  // sheet is passed on unclipped.
  const std::uint32_t reg2[5] = {2160, 540, 1000, 500, 1};
  std::memcpy(land.job.registration.data(), reg2, sizeof reg2);
  land.job.Set<std::int16_t>(jr::kOrientation, 2);
  ASSERT_EQ(ComposePage(land.job, p2), 1);
  EXPECT_EQ(land.points->With("Shape 7"), Lines{"Shape 7 f=136 -40,1460 1040,2540"});
  // Not enabled, or a radius of 0: nothing.
  DecoratedJob off(4320, 4320);
  auto& p3 = off.Page(OneFill());
  // The flag stays 1 and the inner radius is 0: this alone drops the outside halves as well as the
  // hole.
  const std::uint32_t reg3[5] = {2160, 0, 2160, 2160, 1};
  std::memcpy(off.job.registration.data(), reg3, sizeof reg3);
  ASSERT_EQ(ComposePage(off.job, p3), 1);
  EXPECT_TRUE(off.points->With("Shape").empty());
}

TEST(PageDecorations, RollCutDashesFollowTheResolution) {
  struct Case {
    std::uint16_t dpi;
    unsigned dash;
  };
  // The dash does not grow in proportion to the resolution: 100 dpi has the longest, 20, and 360
  // dpi the shortest, 12.
  for (const Case c : {Case{150, 15}, Case{100, 20}, Case{360, 12}}) {
    DecoratedJob t(1500, 2000, c.dpi);
    auto& page = t.Page(OneFill());
    // An origin other than 0,0 is needed to tell a restored origin from one left at the sheet's
    // corner.
    page.origin[0] = 30, page.origin[1] = 40;
    t.job.job_flags |= kJfRollCut;
    t.job.ui_margins[1] = 50;
    ASSERT_EQ(ComposePage(t.job, page), 1);
    const std::string d = std::to_string(c.dash) + "/" + std::to_string(c.dash);
    EXPECT_EQ(t.points->With("Pen"), (Lines{"Pen s=135 w=1 c=FFFFFF dash=" + d, "Pen s=7 w=1 c=000000 dash=" + d,
                                            "Pen s=135 w=1 c=FFFFFF dash=" + d, "Pen s=7 w=1 c=000000 dash=" + d}))
        << c.dpi;
    // Each cut line is drawn twice over the same points, first with the white pen and then with
    // the black one. The upper line lies at the margin of 50, the lower on the sheet's last row,
    // 2000 - 1 = 1999, and both end at column 1500 - 1 = 1499.
    EXPECT_EQ(t.points->With("Shape"), (Lines{"Shape 18 f=135 0,50 1499,50", "Shape 18 f=135 0,50 1499,50",
                                              "Shape 18 f=135 0,1999 1499,1999", "Shape 18 f=135 0,1999 1499,1999"}));
    // Drawn from the sheet's origin, the page's origin restored afterwards.
    EXPECT_EQ(t.points->With("MoveOrigin"), (Lines{"MoveOrigin 0,0", "MoveOrigin 30,40"}));
    EXPECT_EQ(page.origin[0], 30);
    EXPECT_EQ(page.clip[2], 1500);
  }
}

TEST(PageDecorations, CellFrameMarginsAndWhiteStrip) {
  {
    DecoratedJob t(2000, 3000);
    auto& page = t.Page(OneFill());
    page.page_rect[2] = 1000, page.page_rect[3] = 1500;
    t.job.job_flags |= kJfFrame;
    ASSERT_EQ(ComposePage(t.job, page), 1);
    EXPECT_EQ(t.points->With("Shape"), Lines{"Shape 6 f=4 0,0 1000,1500"});
    EXPECT_EQ(t.points->With("Pen"), Lines{"Pen s=8192 w=1 c=000000"});
  }
  {
    // Layout flags 0x1 | 0x4 blank the margins right of and below the page.
    DecoratedJob t(2000, 3000);
    auto& page = t.Page(OneFill());
    page.clip[2] = 1800, page.clip[3] = 2700;
    t.job.Set<std::uint16_t>(jr::kLayoutFlags, 0x5);
    ASSERT_EQ(ComposePage(t.job, page), 1);
    // One six-cornered outline covers both margins, from the clip's edge at 1800 and 2700 to 8
    // pixels past the sheet of 2000 x 3000. The clip is widened to the same 2008 x 3008, or the
    // band beyond the page's own clip would be cut away.
    EXPECT_EQ(t.points->With("Shape"), Lines{"Shape 18 f=128 2008,0 1800,0 1800,2700 0,2700 0,3008 2008,3008"});
    EXPECT_FALSE(t.points->With("Clip [0,0,2008,3008]").empty());
  }
  {
    // Binding offset from the page head with feature flag 0x40.
    DecoratedJob t(2000, 3000);
    PageBuilder b = OneFill();
    // The head value has to be in the builder before the page is made from it. The offset of 100
    // shortens the lower margin, 3008 - 100 = 2908, and leaves the right one at 2008.
    b.Head<std::uint32_t>(740, 100);
    auto& page = t.Page(b);
    page.clip[2] = 1800, page.clip[3] = 2700;
    t.job.Set<std::uint16_t>(jr::kLayoutFlags, 0x5);
    t.job.Set<std::uint32_t>(jr::kFeatureFlags, 0x40);
    t.job.Set<std::int16_t>(jr::kBindingSideB, 1);
    ASSERT_EQ(ComposePage(t.job, page), 1);
    EXPECT_EQ(t.points->With("Shape"), Lines{"Shape 18 f=128 2008,0 1800,0 1800,2700 0,2700 0,2908 2008,2908"});
  }
  {
    // White strip of 120 pixels at the trailing edge, portrait and landscape.
    for (std::int16_t orientation : {1, 2}) {
      DecoratedJob t(2000, 3000);
      auto& page = t.Page(OneFill());
      t.job.Set<std::uint32_t>(jr::kJobSwitches, 0x4000);
      t.job.Set<std::int32_t>(2384, 120);
      t.job.Set<std::int16_t>(jr::kOrientation, orientation);
      ASSERT_EQ(ComposePage(t.job, page), 1);
      // Portrait puts the strip along the bottom, from 3000 - 120 = 2880. Landscape puts it along
      // the right side, from 2000 - 120 = 1880.
      EXPECT_EQ(t.points->With("Shape"), orientation == 1 ? Lines{"Shape 18 f=128 0,2880 2000,2880 2000,3000 0,3000"}
                                                          : Lines{"Shape 18 f=128 1880,0 2000,0 2000,3000 1880,3000"});
      EXPECT_EQ(t.points->With("MoveOrigin"), Lines{"MoveOrigin 0,0"});
    }
  }
}

// Calls the frame routine directly, so the 0 it returns and the error bit come from that step and
// not from the rest of the composition.
TEST(PageDecorations, AFailedPlayReportsThePage) {
  DecoratedJob t(1000, 1400);
  auto& page = t.Page(OneFill());
  t.job.job_flags |= kJfFrame;
  page.page_rect[2] = 100, page.page_rect[3] = 100;
  // Set only after the page is built, so that the refusal meets the frame's drawing. The frame
  // must be switched on and have an extent, or there might be nothing to refuse.
  t.points->answer = 0;
  EXPECT_EQ(DrawCellFrame(t.job, page), 0);
  EXPECT_TRUE(t.job.error_bits & kErrPlayFailed);
}

}  // namespace
}  // namespace zel::jc
