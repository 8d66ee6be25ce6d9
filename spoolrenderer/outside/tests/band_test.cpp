// Bands and units: the same page in page mode 3 and in page mode 2 with
// bands of 1, 2 and 4 units, unit order and drawn areas, blank and aborted
// pages, failures, and the binding of all 65 ordinals.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "spoolrenderer/outside/tests/raster_calls.h"

namespace zel::raster::test {
namespace {

// Red goes in the low byte and blue in bits 16 to 23, so Rgb(200, 0, 0) is 0xC8. The picture keeps
// red at the other end: pure red passed to color reads back from At as 0x00FF0000.
constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Render draws the one Scene with or without bands and hands back the picture and the units, and
// the tests compare such results. The remaining tests drive a Page directly through the same table
// of calls. A failed bind in SetUp ends the test before its body runs.
class Bands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Bind(c_)) << LastModuleError(); }

  // Draws into rows 0-127 and 192-299 of a 200 x 300 page only (unit 2
  // stays blank), with an exclusive-or fill that would show a band drawn
  // twice.
  void Scene(RasterInstance in) {
    // The first pair goes to move_to and the other four to line_to, whose count is in points, not
    // numbers. The star spans rows 4 to 120 and so crosses the unit border at row 64.
    const std::int32_t star[] = {100, 4, 150, 120, 20, 40, 180, 40, 50, 120};
    ASSERT_EQ(c_.color(Rgb(0, 120, 0), 0, in), 0);
    ASSERT_EQ(c_.move_to(star[0], star[1], in), 0);
    ASSERT_EQ(c_.line_to(star + 2, 4, in), 0);
    ASSERT_EQ(c_.close(in), 0);
    ASSERT_EQ(c_.fill(1, in), 0);
    ASSERT_EQ(c_.color(Rgb(0, 255, 255), 0, in), 0);
    // 0x5A combines the brush with what is already there, and doing it twice restores the old
    // pixel. White under this colour turns to pure red, and the star's green of 120 becomes green
    // 135 with blue 255.
    ASSERT_EQ(c_.rop(0x5A, in), 0);
    ASSERT_EQ(c_.rectangle(30, 50, 140, 70, in), 0);
    ASSERT_EQ(c_.fill(0, in), 0);
    // Back to plain pattern copy, or the hatch and the line below would be combined with the page
    // as well.
    ASSERT_EQ(c_.rop(0xF0, in), 0);
    const std::uint8_t hatch[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    // The fields after the bits are width, height, bytes in a row and bits in a pixel.
    const RasterPattern pat{hatch, 8, 8, 1, 1};
    ASSERT_EQ(c_.brush(&pat, 0, in), 0);
    ASSERT_EQ(c_.color(Rgb(200, 0, 0), 0, in), 0);
    ASSERT_EQ(c_.rectangle(10, 200, 180, 96, in), 0);
    ASSERT_EQ(c_.fill(0, in), 0);
    // The hatch is dropped here so that the line is drawn in the plain colour.
    ASSERT_EQ(c_.brush(nullptr, 1, in), 0);
    ASSERT_EQ(c_.color(Rgb(0, 0, 200), 0, in), 0);
    ASSERT_EQ(c_.pen_width(10, in), 0);
    ASSERT_EQ(c_.cap(1, in), 0);
    // The dashed line runs from row 210 to 285 and crosses the unit border at row 256. Its dashes
    // match in all renders only if each band counts them from the start of the line, not from the
    // band's edge.
    const std::int32_t dash[] = {25, 10};
    ASSERT_EQ(c_.dashes(dash, 2, 0, in), 0);
    ASSERT_EQ(c_.move_to(20, 210, in), 0);
    const std::int32_t to[] = {180, 285};
    ASSERT_EQ(c_.line_to(to, 1, in), 0);
    ASSERT_EQ(c_.stroke(in), 0);
    // Scene runs once for each band of a page, so it puts back the raster code, the brush and the
    // dashes it changed.
    ASSERT_EQ(c_.dashes(nullptr, 0, 0, in), 0);
    const std::uint8_t a[8] = {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66};
    ASSERT_EQ(c_.glyph(a, 8, 8, 1, 96, 120, in), 0);
  }

  // Holds copies, because the Page that collected them is gone when Render returns.
  struct Result {
    ui::Surface picture;
    std::vector<DeliveredUnit> units;
  };

  // band_units 0: page mode 3 without bands.
  Result Render(int band_units, int direction) {
    // Directions 3 and 4 swap the sides: the 200 x 300 scene goes to a device page of 300 x 200.
    const bool turned = direction >= 3;
    const int w = turned ? 300 : 200, h = turned ? 200 : 300;
    Page page(c_, w, h);
    // EXPECT is used throughout because the ASSERT macros return without a value and so cannot
    // stand in a function that returns a Result.
    EXPECT_NE(page.instance(), nullptr);
    EXPECT_EQ(c_.start_page(band_units == 0 ? 3 : 2, page.instance()), 0);
    const RasterTransform t = Page::Direction(direction, w, h);
    if (band_units == 0) {
      EXPECT_EQ(c_.transform(&t, page.instance()), 0);
      Scene(page.instance());
    } else {
      // Steps until the page is covered, and the last band may reach past its end. With 300 rows
      // this gives 5 bands of 1 unit, 3 bands of 2, or 2 bands of 4.
      for (int row = 0; row < h; row += band_units * 64) {
        EXPECT_EQ(c_.next_band(band_units, page.instance()), 0);
        // The transform is the same for every band, so Scene keeps drawing in coordinates of the
        // whole page and the module must keep only the part inside the current band.
        EXPECT_EQ(c_.transform(&t, page.instance()), 0);
        Scene(page.instance());
      }
    }
    // A band goes out when the next one is asked for, so the last one needs end_page. The results
    // must not be read before this call.
    EXPECT_EQ(c_.end_page(page.instance()), 0);
    return {page.picture, page.units};
  }

  // Filled by SetUp and only called through afterwards, which lets the threads of one test share
  // it.
  Calls c_{};
};

// The sizes are compared first because the loop uses the size of a for both pictures. Comparing
// row by row over the width leaves out anything stored between rows.
bool SamePixels(const ui::Surface& a, const ui::Surface& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (!std::equal(a.Row(y), a.Row(y) + a.width(), b.Row(y))) return false;
  return true;
}

// The whole page render is the reference. Its unit areas are first checked against its own
// picture, and then every band size must give the same units and pixels.
TEST_F(Bands, PageModesAndBandSizesGiveTheSamePixelsAndUnits) {
  for (int direction : {1, 3}) {
    SCOPED_TRACE(direction);
    const Result whole = Render(0, direction);
    // The drawn area of each unit is the box of its non-white pixels.
    for (const DeliveredUnit& u : whole.units) {
      // Starts inside out, so the first coloured pixel sets all four edges. A unit delivered with
      // no coloured pixel would keep these values and fail the comparison. The right and bottom
      // edges are inclusive.
      RasterArea box{1 << 30, 1 << 30, -1, -1};
      // The second condition stops at the end of the page: unit 4 starts at row 256, and of 300
      // rows only 44 are left for it.
      for (int r = 0; r < 64 && u.index * 64 + r < whole.picture.height(); ++r)
        for (int x = 0; x < whole.picture.width(); ++x)
          if (whole.picture.At(x, u.index * 64 + r) != ui::kWhitePixel) {
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            // Rows count from the top of the unit, while columns count from the left of the page.
            // Page row 200 is row 8 of unit 3.
            box.top = std::min(box.top, r);
            box.bottom = std::max(box.bottom, r);
          }
      EXPECT_EQ(u.area.left, box.left) << u.index;
      EXPECT_EQ(u.area.top, box.top) << u.index;
      EXPECT_EQ(u.area.right, box.right) << u.index;
      EXPECT_EQ(u.area.bottom, box.bottom) << u.index;
    }
    // Strictly rising indexes also rule out a unit that is delivered twice.
    for (std::size_t i = 1; i < whole.units.size(); ++i) EXPECT_LT(whole.units[i - 1].index, whole.units[i].index);
    // Only upright does the empty strip of rows 128 to 191 fall exactly on one unit. Turned, it
    // becomes a strip of columns.
    if (direction == 1) {
      std::vector<int> indexes;
      for (const auto& u : whole.units) indexes.push_back(u.index);
      EXPECT_EQ(indexes, (std::vector<int>{0, 1, 3, 4}));
    }
    // With bands of 2 or 4 units the blank unit 2 shares its band with drawn units, so blank units
    // must be left out one by one and not by band.
    for (int band : {1, 2, 4}) {
      SCOPED_TRACE(band);
      const Result banded = Render(band, direction);
      EXPECT_TRUE(SamePixels(whole.picture, banded.picture));
      // Must stop on a mismatch, since the loop below indexes both lists.
      ASSERT_EQ(banded.units.size(), whole.units.size());
      for (std::size_t i = 0; i < whole.units.size(); ++i) {
        EXPECT_EQ(banded.units[i].index, whole.units[i].index);
        EXPECT_EQ(banded.units[i].area.left, whole.units[i].area.left);
        EXPECT_EQ(banded.units[i].area.top, whole.units[i].area.top);
        EXPECT_EQ(banded.units[i].area.right, whole.units[i].area.right);
        EXPECT_EQ(banded.units[i].area.bottom, whole.units[i].area.bottom);
      }
    }
  }
}

TEST_F(Bands, UnitRowsAreRedGreenBlueWithTheWordAlignedStride) {
  // 70 rows make two units, and as only the first is drawn on, only one is delivered.
  Page page(c_, 3, 70);
  ASSERT_EQ(c_.start_page(3, page.instance()), 0);
  ASSERT_EQ(c_.color(Rgb(10, 20, 30), 0, page.instance()), 0);
  // The arguments are left, top, width and height, so this is the single pixel (1, 1), and both
  // edges of the inclusive area are 1.
  ASSERT_EQ(c_.rectangle(1, 1, 1, 1, page.instance()), 0);
  ASSERT_EQ(c_.fill(0, page.instance()), 0);
  ASSERT_EQ(c_.end_page(page.instance()), 0);
  ASSERT_EQ(page.units.size(), 1u);
  EXPECT_EQ(page.units[0].area.left, 1);
  EXPECT_EQ(page.units[0].area.top, 1);
  EXPECT_EQ(page.units[0].area.right, 1);
  EXPECT_EQ(page.units[0].area.bottom, 1);
  const std::vector<std::uint8_t>& b = page.first_unit_bytes;
  // Three pixels of 4 bytes take 12 bytes, yet rows are 16 bytes apart. The size is asserted
  // before the fixed offsets below are read.
  ASSERT_EQ(b.size(), 16u * 64);
  // Row 1 starts 16 bytes in; pixel 1 is 4 bytes further.
  EXPECT_EQ(b[16 + 4], 10);
  EXPECT_EQ(b[16 + 5], 20);
  EXPECT_EQ(b[16 + 6], 30);
  // The fourth byte of a pixel is 0, for a drawn pixel here and for the white pixel 0 below.
  EXPECT_EQ(b[16 + 7], 0);
  EXPECT_EQ(b[16 + 0], 0xFF);
  EXPECT_EQ(b[16 + 3], 0);
}

TEST_F(Bands, BlankAbortedAndFailedPages) {
  {
    // 200 rows need 4 units, the last with only 8 rows of the page in it.
    Page page(c_, 100, 200);
    ASSERT_EQ(c_.start_page(3, page.instance()), 0);
    ASSERT_EQ(c_.page_option(0, page.instance()), 0);
    EXPECT_EQ(c_.end_page(page.instance()), 0);
    ASSERT_EQ(c_.start_page(2, page.instance()), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c_.next_band(1, page.instance()), 0);
    // Asking for a band too many is refused, but the page stays open and can still be ended.
    EXPECT_NE(c_.next_band(1, page.instance()), 0);  // the page has only 4 units
    EXPECT_EQ(c_.end_page(page.instance()), 0);
    EXPECT_TRUE(page.units.empty());
  }
  for (int mode : {2, 3}) {
    Page page(c_, 100, 200);
    ASSERT_EQ(c_.start_page(mode, page.instance()), 0);
    if (mode == 2) {
      ASSERT_EQ(c_.next_band(2, page.instance()), 0);
    }
    ASSERT_EQ(c_.rectangle(0, 0, 100, 100, page.instance()), 0);
    ASSERT_EQ(c_.fill(0, page.instance()), 0);
    if (mode == 2) {
      ASSERT_EQ(c_.next_band(2, page.instance()), 0);  // the first band goes out now
    }
    // In page mode 2 the first band has already gone to the callback. Hence the check that
    // abort_page adds nothing, and not that the list is empty.
    const std::size_t before = page.units.size();
    EXPECT_EQ(c_.abort_page(page.instance()), 0);
    EXPECT_EQ(page.units.size(), before);
    EXPECT_EQ(c_.end_page(page.instance()), kRasterNoPage);
    EXPECT_EQ(c_.rectangle(0, 0, 1, 1, page.instance()), kRasterNoPage);
  }
  {
    Page page(c_, 100, 200);
    page.fail_callback = true;
    ASSERT_EQ(c_.start_page(3, page.instance()), 0);
    // Something must be drawn, because a blank page delivers no unit and the failing callback
    // would never run.
    ASSERT_EQ(c_.rectangle(0, 0, 10, 10, page.instance()), 0);
    ASSERT_EQ(c_.fill(0, page.instance()), 0);
    EXPECT_EQ(c_.end_page(page.instance()), kRasterOutputFailed);
  }
  {
    // Every page starts white again.
    Page page(c_, 100, 100);
    ASSERT_EQ(c_.start_page(3, page.instance()), 0);
    ASSERT_EQ(c_.rectangle(0, 0, 100, 100, page.instance()), 0);
    ASSERT_EQ(c_.fill(0, page.instance()), 0);
    ASSERT_EQ(c_.end_page(page.instance()), 0);
    // The test's own records are cleared too, so that any dark pixel found below can only come
    // from the second page.
    page.units.clear();
    page.picture.Fill(ui::kWhitePixel);
    ASSERT_EQ(c_.start_page(3, page.instance()), 0);
    ASSERT_EQ(c_.rectangle(0, 70, 1, 1, page.instance()), 0);
    ASSERT_EQ(c_.fill(0, page.instance()), 0);
    ASSERT_EQ(c_.end_page(page.instance()), 0);
    // Had the first page's black stayed in the buffer, unit 0 would be delivered as well. Row 70
    // lies in unit 1, and black is the colour when none was set.
    ASSERT_EQ(page.units.size(), 1u);
    EXPECT_EQ(page.units[0].index, 1);
    EXPECT_EQ(page.picture.At(0, 70), 0u);
    EXPECT_EQ(page.picture.At(1, 70), ui::kWhitePixel);
  }
}

// The module keeps a page's buffer for the pages after it: pages of other
// sizes, dark pages, aborted pages and pages left open in between change
// no pixel and no unit of a page.
TEST_F(Bands, PagesBetweenTwoRendersOfAPageChangeNothing) {
  // Both references are drawn before any of the dark pages exists.
  const Result whole = Render(0, 1);
  const Result banded = Render(2, 1);
  // One page to be drawn between two renders. As in Render, 0 band units means a whole page, and
  // the name is only for the failure trace.
  struct Between {
    const char* name;
    int width, height, mode, band_units;
    enum { kEnd, kAbort, kLeaveOpen } ending;
  };
  const Between cases[] = {
      {"same size, whole, ended", 200, 300, 3, 0, Between::kEnd},
      {"same size, bands, aborted", 200, 300, 2, 2, Between::kAbort},
      {"same size, whole, left open", 200, 300, 3, 0, Between::kLeaveOpen},
      {"narrow, bands of one unit, ended", 37, 300, 2, 1, Between::kEnd},
      {"wide and short, whole, aborted", 500, 70, 3, 0, Between::kAbort},
      {"same band width, taller bands, left open", 200, 600, 2, 4, Between::kLeaveOpen},
  };
  for (const Between& b : cases) {
    SCOPED_TRACE(b.name);
    {
      Page dark(c_, b.width, b.height);
      ASSERT_EQ(c_.start_page(b.mode, dark.instance()), 0);
      // Rounds up to cover the page: 600 rows in bands of 4 units give (600 + 255) / 256 = 3.
      const int bands = b.band_units == 0 ? 1 : (b.height + b.band_units * 64 - 1) / (b.band_units * 64);
      for (int band = 0; band < bands; ++band) {
        if (b.band_units != 0) {
          ASSERT_EQ(c_.next_band(b.band_units, dark.instance()), 0);
        }
        // Blackens the full page in every band, so anything left in a kept buffer would show up in
        // the white parts of the next render.
        ASSERT_EQ(c_.rectangle(0, 0, b.width, b.height, dark.instance()), 0);
        ASSERT_EQ(c_.fill(0, dark.instance()), 0);
      }
      // For kLeaveOpen neither call is made, and the page is still open when dark is destroyed at
      // the end of this block.
      if (b.ending == Between::kEnd) {
        EXPECT_EQ(c_.end_page(dark.instance()), 0);
      } else if (b.ending == Between::kAbort) {
        EXPECT_EQ(c_.abort_page(dark.instance()), 0);
      }
    }
    for (int band : {0, 2}) {
      SCOPED_TRACE(band);
      const Result& before = band == 0 ? whole : banded;
      const Result again = Render(band, 1);
      EXPECT_TRUE(SamePixels(before.picture, again.picture));
      ASSERT_EQ(again.units.size(), before.units.size());
      for (std::size_t i = 0; i < before.units.size(); ++i) {
        EXPECT_EQ(again.units[i].index, before.units[i].index);
        EXPECT_EQ(again.units[i].area.left, before.units[i].area.left);
        EXPECT_EQ(again.units[i].area.top, before.units[i].area.top);
        EXPECT_EQ(again.units[i].area.right, before.units[i].area.right);
        EXPECT_EQ(again.units[i].area.bottom, before.units[i].area.bottom);
      }
    }
  }
}

// Instances on several threads at once, whole pages and bands of either
// direction, draw what one instance alone draws.
TEST_F(Bands, InstancesOnSeveralThreadsDrawWhatOneAloneDraws) {
  // Read together with the next array: entry k of both describes one job, such as job 3 with bands
  // of 1 unit in direction 3.
  const int bands[] = {0, 2, 0, 1};
  const int directions[] = {1, 1, 3, 3};
  std::vector<Result> alone;
  for (int k = 0; k < 4; ++k) alone.push_back(Render(bands[k], directions[k]));
  // Each thread adds only to its own element, and the values are read after the joins, so no lock
  // is needed.
  std::vector<int> same(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 6; ++i) {
        // Thread t starts at job t, so different jobs run side by side. Thread 3 does jobs 3, 0,
        // 1, 2, 3, 0.
        const int k = (t + i) % 4;
        const Result r = Render(bands[k], directions[k]);
        if (SamePixels(r.picture, alone[k].picture) && r.units.size() == alone[k].units.size()) ++same[t];
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(same, (std::vector<int>{6, 6, 6, 6}));
}

// A unit's bytes past each row's pixels and its rows past the page are 0xFF
// however the callback left the unit before.
TEST_F(Bands, UnitBytesNoPixelFillsAreSetForEveryUnit) {
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    // 130 rows leave just rows 128 and 129 for the third unit, whose other 62 rows lie past the
    // page.
    Page page(c_, 3, 130);
    page.scrub_units = true;
    ASSERT_EQ(c_.start_page(mode, page.instance()), 0);
    for (int band = 0; band < (mode == 2 ? 3 : 1); ++band) {
      if (mode == 2) {
        ASSERT_EQ(c_.next_band(1, page.instance()), 0);
      }
      ASSERT_EQ(c_.color(Rgb(10, 20, 30), 0, page.instance()), 0);
      ASSERT_EQ(c_.rectangle(0, 0, 3, 130, page.instance()), 0);
      ASSERT_EQ(c_.fill(0, page.instance()), 0);
    }
    ASSERT_EQ(c_.end_page(page.instance()), 0);
    ASSERT_EQ(page.units.size(), 3u);
    EXPECT_EQ(page.units[2].index, 2);
    const std::vector<std::uint8_t>& b = page.last_unit_bytes;
    ASSERT_EQ(b.size(), 16u * 64);
    for (int r = 0; r < 64; ++r) {
      for (int x = 0; x < 3 && r < 2; ++x) {
        EXPECT_EQ(b[16 * r + 4 * x], 10) << r;
        EXPECT_EQ(b[16 * r + 4 * x + 3], 0) << r;
      }
      // In the two page rows only the 4 bytes after the 12 pixel bytes are checked, and in the
      // later rows all 16.
      for (int i = r < 2 ? 12 : 0; i < 16; ++i) EXPECT_EQ(b[16 * r + i], 0xFF) << r << " " << i;
    }
  }
}

// The calls mostly differ from a valid one in a single argument, so that the answer can be tied to
// it. The closing end_page shows that refused calls leave the open page usable.
TEST_F(Bands, RefusedArguments) {
  const RasterPageBlock block{100, 100, 64};
  EXPECT_EQ(c_.create(nullptr, &block), nullptr);
  RasterCallbackBlock cb{};
  EXPECT_EQ(c_.create(&cb, &block), nullptr);  // no band callback
  EXPECT_NE(c_.start_page(3, nullptr), 0);
  EXPECT_NE(c_.end_doc(nullptr), 0);
  Page page(c_, 100, 100);
  EXPECT_EQ(c_.start_page(4, page.instance()), kRasterBadArgument);
  // The refused start_page above must not have opened a page.
  EXPECT_EQ(c_.move_to(1, 1, page.instance()), kRasterNoPage);
  ASSERT_EQ(c_.start_page(3, page.instance()), 0);
  const std::int32_t two[] = {1, 2, 3, 4};
  // A curve takes three points, and two cannot make one.
  EXPECT_EQ(c_.bezier_to(two, 2, page.instance()), kRasterBadArgument);
  // Kind 24 has 4 bytes a pixel, so 16 is a correct row length for 4 pixels and only the null
  // pointer is wrong.
  EXPECT_EQ(c_.image(nullptr, 4, 4, 16, 24, 0, 0, 4, 4, page.instance()), kRasterBadArgument);
  const std::uint8_t px[4] = {};
  EXPECT_EQ(c_.image(px, 4, 1, 3, 24, 0, 0, 4, 4, page.instance()), kRasterBadArgument);  // rows too short
  EXPECT_EQ(c_.image(px, 1, 1, 4, 16, 0, 0, 4, 4, page.instance()), kRasterBadArgument);  // no such kind
  // Maps the whole page to one point and so cannot be inverted.
  const RasterTransform flat{0, 0, 0, 0, 0, 0};
  EXPECT_EQ(c_.transform(&flat, page.instance()), kRasterBadArgument);
  EXPECT_EQ(c_.scale(0.0f, page.instance()), kRasterBadArgument);
  const std::int32_t negative[] = {4, -1};
  EXPECT_EQ(c_.dashes(negative, 2, 0, page.instance()), kRasterBadArgument);
  // One above the largest code that fits in a byte, as 257 below is one above the largest palette.
  EXPECT_EQ(c_.rop(0x100, page.instance()), kRasterBadArgument);
  std::uint32_t pal[257] = {};
  EXPECT_EQ(c_.palette(pal, 257, page.instance()), kRasterBadArgument);
  EXPECT_EQ(c_.end_page(page.instance()), 0);
}

// Page pixel centres land on device pixel centres: with a scale of 2 the
// page pixel p covers device pixels 2p + offset - 1 and 2p + offset.
TEST_F(Bands, ScaleAndOriginMoveTheDrawing) {
  Page page(c_, 64, 64);
  ASSERT_EQ(c_.start_page(3, page.instance()), 0);
  // With offset -4 the left page pixel 5 starts at device 2 * 5 - 4 - 1 = 5, and the last page
  // pixel 14 ends at 2 * 14 - 4 = 24.
  const RasterTransform t{1, 0, 0, 1, -4, -2};
  ASSERT_EQ(c_.transform(&t, page.instance()), 0);
  ASSERT_EQ(c_.scale(2.0f, page.instance()), 0);
  ASSERT_EQ(c_.rectangle(5, 5, 10, 10, page.instance()), 0);  // device 5..24 x 7..26
  ASSERT_EQ(c_.fill(0, page.instance()), 0);
  // The move is in device pixels and is not scaled: the next square starts at 35, which is 5 + 30,
  // and not at 65.
  ASSERT_EQ(c_.move_origin(30, 1, page.instance()), 0);
  ASSERT_EQ(c_.color(Rgb(255, 0, 0), 0, page.instance()), 0);
  ASSERT_EQ(c_.rectangle(5, 5, 2, 2, page.instance()), 0);  // device 35..38 x 8..11
  ASSERT_EQ(c_.fill(0, page.instance()), 0);
  ASSERT_EQ(c_.end_page(page.instance()), 0);
  ASSERT_EQ(page.units.size(), 1u);
  // One area covers both shapes: left, top and bottom come from the large square, right from the
  // small one.
  EXPECT_EQ(page.units[0].area.left, 5);
  EXPECT_EQ(page.units[0].area.top, 7);
  EXPECT_EQ(page.units[0].area.right, 38);
  EXPECT_EQ(page.units[0].area.bottom, 26);
  EXPECT_EQ(page.picture.At(5, 7), 0u);
  EXPECT_EQ(page.picture.At(24, 26), 0u);
  EXPECT_EQ(page.picture.At(25, 26), ui::kWhitePixel);
  EXPECT_EQ(page.picture.At(4, 7), ui::kWhitePixel);
  EXPECT_EQ(page.picture.At(35, 8), 0x00FF0000u);
  EXPECT_EQ(page.picture.At(38, 11), 0x00FF0000u);
  EXPECT_EQ(page.picture.At(39, 11), ui::kWhitePixel);
  // Directly above the small square, so it would be red if the vertical move by 1 were lost.
  EXPECT_EQ(page.picture.At(35, 7), ui::kWhitePixel);
}

TEST(RasterModule, LoadsAndAllSixtyFiveOrdinalsResolve) {
  LoadedModule& m = Module();
  ASSERT_TRUE(m.Loaded()) << LastModuleError();
  for (unsigned ordinal : kOrdinals) EXPECT_NE(GetModuleSymbolByOrdinal(m.Handle(), ordinal), nullptr) << ordinal;
  // A number that is not exported must give null, which shows that the checks above can fail.
  EXPECT_EQ(GetModuleSymbolByOrdinal(m.Handle(), 1005), nullptr);
  // Ordinals the device never calls answer 0.
  for (unsigned ordinal : {1105u, 1205u, 1307u, 1501u, 1504u, 1703u, 1804u}) {
    auto f = m.Function<std::uint16_t (*)(RasterInstance)>(ordinal);
    ASSERT_NE(f, nullptr);
    // A null instance is accepted by these ordinals, unlike start_page and end_doc, which refuse
    // it.
    EXPECT_EQ(f(nullptr), 0) << ordinal;
  }
}

}  // namespace
}  // namespace zel::raster::test
