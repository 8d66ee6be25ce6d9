// Page placement on the sheet: cell tables, centring, margins, binding
// offset, crop marks, poster tile offsets.
#include <gtest/gtest.h>

#include "spoolrenderer/jobcontrol/records/placement.h"
#include "spoolrenderer/jobcontrol/records/tests/recording_device.h"

namespace zel::jc {
namespace {

// The inputs of one placement case. The tests fill it by position, so the field order is part of
// every case: {4000, 6000, 2000, 3000, 360, 0, 0x8, 3} is sheet, page, dpi, layout kind, layout
// flags and N-up kind. Trailing fields left out keep their defaults, such as no poster flags.
struct Layout {
  std::uint32_t sheet_w, sheet_h, page_w, page_h;
  std::uint16_t dpi = 360;
  std::int16_t layout_kind = 0;
  std::uint16_t layout_flags = 0;
  std::uint16_t nup_kind = 0;
  std::uint32_t poster_flags = 0;
};

// Writes the layout into the job records that placement reads. The single dpi goes to both axes,
// so no case here covers unequal resolutions, and the orientation is fixed at 1.
JobConContext MakeJob(const Layout& s) {
  JobConContext job;
  job.Set<std::uint32_t>(jr::kSheetWidth, s.sheet_w);
  job.Set<std::uint32_t>(jr::kSheetHeight, s.sheet_h);
  job.Set<std::uint32_t>(jr::kPageWidth, s.page_w);
  job.Set<std::uint32_t>(jr::kPageHeight, s.page_h);
  job.Set<std::uint16_t>(jr::kResolutionX, s.dpi);
  job.Set<std::uint16_t>(jr::kResolutionY, s.dpi);
  job.Set<std::int16_t>(jr::kOrientation, 1);
  job.Set<std::int16_t>(jr::kLayoutKind, s.layout_kind);
  job.Set<std::uint16_t>(jr::kLayoutFlags, s.layout_flags);
  job.Set<std::uint16_t>(jr::kNupKind, s.nup_kind);
  job.Set<std::uint32_t>(jr::kPosterFlags, s.poster_flags);
  return job;
}

// Places one cell per case and checks origin and margin together, so a case that expects no margin
// also proves that none leaked in.
TEST(PagePlacement, OriginsAndMargins) {
  struct Case {
    const char* name;
    Layout setup;
    unsigned cell;
    // The last argument of PlacePage, which decides the order in which cells fill the sheet.
    int type;
    std::int32_t origin[2];
    std::int32_t margin[2];
  };
  // With 2000 x 3000 cells, type 2 fills downwards first: cell 1 lies at 0,3000 and cell 2 at
  // 2000,0. Type 1 puts cell 1 at the left, and type 3 starts at the right. Centring halves the
  // spare room: (3600 - 3000) / 2 = 300. In the four-up centred cases only y moves, by (3000 -
  // 1500) / 2 = 750, while x stays on the cell edge.
  const Case cases[] = {
      {"four-up cell 2, type 2", {4000, 6000, 2000, 3000, 360, 0, 0x8, 3}, 2, 2, {2000, 0}, {0, 0}},
      {"four-up cell 1, type 2", {4000, 6000, 2000, 3000, 360, 0, 0x8, 3}, 1, 2, {0, 3000}, {0, 0}},
      {"four-up cell 1, type 1", {4000, 6000, 2000, 3000, 360, 0, 0x8, 3}, 1, 1, {0, 0}, {0, 0}},
      {"four-up cell 0, type 3", {4000, 6000, 2000, 3000, 360, 0, 0x8, 3}, 0, 3, {2000, 0}, {0, 0}},
      {"four-up cell 3, other type", {4000, 6000, 2000, 3000, 360, 0, 0x8, 3}, 3, 4, {2000, 3000}, {0, 0}},
      {"two-up type 5 cell 0: right half", {4000, 3000, 2000, 3000, 360, 0, 0x8, 1}, 0, 5, {2000, 0}, {0, 0}},
      {"two-up type 4 cell 1", {4000, 3000, 2000, 3000, 360, 0, 0x8, 1}, 1, 4, {2000, 0}, {0, 0}},
      {"two-up type 6 cell 1", {3000, 4000, 3000, 2000, 360, 0, 0x8, 1}, 1, 6, {0, 2000}, {0, 0}},
      {"centred, no N-up", {3600, 4200, 3000, 4000, 360, 0, 0x1001, 0}, 0, 4, {300, 0}, {0, 0}},
      {"centred vertically", {3000, 4600, 3000, 4000, 360, 0, 0x1001, 0}, 0, 4, {0, 300}, {0, 0}},
      {"not centred without bit 12", {3600, 4200, 3000, 4000, 360, 0, 0x1, 0}, 0, 4, {0, 0}, {0, 0}},
      {"bound layout without N-up: no margin", {3600, 4200, 3000, 4000, 360, 3, 0, 0}, 0, 4, {0, 0}, {0, 0}},
      {"crop marks at 720 dpi", {8000, 8000, 4000, 4000, 720, 0, 0x8, 3, 0x4}, 0, 2, {196, 196}, {0, 0}},
      {"four-up centred in its cell", {4000, 6000, 1000, 1500, 360, 0, 0x1009, 3}, 0, 2, {0, 750}, {0, 0}},
      {"four-up cell 3 centred", {4000, 6000, 1000, 1500, 360, 0, 0x1009, 3}, 3, 2, {2000, 3750}, {0, 0}},
      {"bound two-up centred in its half", {4000, 3000, 1800, 2800, 360, 3, 0x8, 1}, 0, 4, {27, 100}, {27, 27}},
  };
  for (const Case& c : cases) {
    JobConContext job = MakeJob(c.setup);
    SpoolPage page;
    PlacePage(job, c.cell, page, c.type);
    // Copied into vectors because comparing the arrays themselves would compare addresses, not
    // values.
    EXPECT_EQ(std::vector<std::int32_t>(page.origin, page.origin + 2),
              std::vector<std::int32_t>(c.origin, c.origin + 2))
        << c.name;
    EXPECT_EQ(std::vector<std::int32_t>(page.margin, page.margin + 2),
              std::vector<std::int32_t>(c.margin, c.margin + 2))
        << c.name;
    // Placement marks the page as having an origin even when that origin is 0,0; PlaceSheet relies
    // on the mark to leave a page alone.
    EXPECT_TRUE(page.page_flags & kPfOrigin) << c.name;
  }
}

TEST(PagePlacement, BoundLayoutMarginAndBindingOffset) {
  // Four-up bound layout: 42/360 inch margin scaled by the cell's share.
  Layout s{4000, 6000, 2000, 3000, 360, 3, 0x8, 3};
  JobConContext job = MakeJob(s);
  SpoolPage page;
  PlacePage(job, 0, page, 2);
  // Integer division cuts 48.95 to 48, and the margin is then 42 * 48 / 100 = 20. The order of
  // multiplying and dividing matters for the result.
  const std::int32_t K = (2000 - 42) * 100 / 4000;  // 48
  EXPECT_EQ(page.margin[0], 42 * K / 100);
  EXPECT_EQ(page.margin[1], 42 * K / 100);

  // Binding offset from the page head, on the x side.
  Layout b{4000, 6000, 3000, 4000, 360, 3, 0x4, 0};
  JobConContext bound = MakeJob(b);
  bound.Set<std::uint32_t>(jr::kFeatureFlags, 0x40);
  SpoolPage with;
  // The 120 stored in the page head is the value that must come back as the origin.
  with.data = PageBuilder{}.Head<std::int32_t>(740, 120).FillRect(false, {}, 0).Page();
  PlacePage(bound, 0, with, 4);
  EXPECT_EQ(with.origin[0], 120);
  EXPECT_EQ(with.origin[1], 0);
  // On the y side when the binding is on side 1.
  bound.Set<std::int16_t>(jr::kBindingSideB, 1);
  SpoolPage y;
  y.data = with.data;
  PlacePage(bound, 0, y, 4);
  EXPECT_EQ(y.origin[0], 0);
  EXPECT_EQ(y.origin[1], 120);
}

// The second argument picks the axis order: 2 swaps the margins, giving 60 * 50 / 100 = 30 and
// then 20, while 4 keeps them in place as 20 and 30. Type 1 writes a zero over the 20 left in
// out[0] by the call before.
TEST(PagePlacement, MarginScale) {
  const std::int32_t m[2] = {40, 60};
  std::int32_t out[2];
  MarginScale(m, 2, 50, out);
  EXPECT_EQ(out[0], 30);
  EXPECT_EQ(out[1], 20);
  MarginScale(m, 4, 50, out);
  EXPECT_EQ(out[0], 20);
  EXPECT_EQ(out[1], 30);
  MarginScale(m, 1, 50, out);
  EXPECT_EQ(out[0], 0);
  const std::int32_t big[2] = {100000, 0};
  MarginScale(big, 4, 100, out);
  // 100000 - 2 * 65536 = -31072, so a large margin comes out negative.
  EXPECT_EQ(out[0], static_cast<std::int16_t>(100000));  // cut to 16 bits
}

TEST(PagePlacement, PosterTileOffsets) {
  struct Case {
    unsigned tiles, tile;
    std::uint32_t w, h;
    std::int32_t expect[2];
  };
  // Nine tiles form three columns, so tile 5 is column 2, row 1: 2 * 3000 and 1 * 4000. Two tiles
  // are split along the shorter side: a wide page stacks them, a tall page sets them side by side.
  for (const Case c : {Case{9, 5, 3000, 4000, {6000, 4000}}, Case{2, 1, 5000, 3000, {0, 3000}},
                       Case{2, 1, 3000, 5000, {3000, 0}}, Case{4, 3, 3000, 4000, {3000, 4000}}}) {
    JobConContext job = MakeJob({c.w, c.h, c.w, c.h});
    job.job_flags |= kJfPoster;
    job.poster_tiles = c.tiles;
    std::int32_t out[2];
    PosterTileOffset(job, c.tile, out);
    EXPECT_EQ(std::vector<std::int32_t>(out, out + 2), std::vector<std::int32_t>(c.expect, c.expect + 2))
        << c.tiles << " " << c.tile;
  }
  // Overlap margins: 100/360 inch, plus 6/360 with poster flag bit 0.
  JobConContext job = MakeJob({3000, 4000, 3000, 4000, 360, 0, 0, 0, 0x3});
  job.job_flags |= kJfPoster;
  job.poster_tiles = 4;
  std::int32_t out[2];
  // Tile 1 is in the second column, so its x is one page width less one overlap: 3000 - (100 + 6)
  // = 2894.
  PosterTileOffset(job, 1, out);
  EXPECT_EQ(out[0], 3000 - 106);
}

TEST(PagePlacement, PlaceSheetKeepsFixedOrigins) {
  JobConContext job = MakeJob({4000, 6000, 2000, 3000, 360, 0, 0x8, 3});
  // The page slots hold pointers, so each needs a page before the sheet is placed.
  for (auto& p : job.pages) p = std::make_unique<SpoolPage>();
  // Page 1 is marked as placed with an origin of 7, which no cell of this layout would give; the
  // unmarked pages 2 and 3 must still get theirs.
  job.pages[1]->page_flags |= kPfOrigin;
  job.pages[1]->origin[0] = 7;
  PlaceSheet(job, 4, 0);
  EXPECT_EQ(job.pages[1]->origin[0], 7);
  EXPECT_EQ(job.pages[2]->origin[0], 2000);
  EXPECT_EQ(job.pages[3]->origin[1], 3000);
}

}  // namespace
}  // namespace zel::jc
