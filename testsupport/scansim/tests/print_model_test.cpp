/*
 * Runs small synthetic pages through ApplyPrintModel and compares the result with values worked
 * out by hand. The tests cover a model that changes nothing, head gain on a flat grey page, and
 * the movement of dark rows, measured by their centre of darkness against FeedShift.
 */
#include "testsupport/scansim/print_model.h"

#include <gtest/gtest.h>

using namespace scansim;

namespace {

// A white page with one dark row every 20 rows (rows 10, 30, 50, ...).
GreyPage LinePage() {
  GreyPage p;
  p.width = 16;
  p.height = 200;
  p.dpi = 720;
  p.pixels.assign(std::size_t(p.width) * p.height, 255);
  for (std::uint32_t y = 10; y < p.height; y += 20)
    for (std::uint32_t x = 0; x < p.width; ++x) p.pixels[y * p.width + x] = 55;
  return p;
}

// Darkness-weighted mean row of column 3 over [from, to). White weighs nothing, so a window
// without ink gives 0 / 0, and the NaN fails EXPECT_NEAR.
double RowCentre(const GreyPage& p, std::uint32_t from, std::uint32_t to) {
  double s = 0, w = 0;
  for (std::uint32_t y = from; y < to; ++y) {
    const double d = 255.0 - p.At(3, y);
    s += d * y;
    w += d;
  }
  return s / w;
}

}  // namespace

TEST(PrintModel, IdentityLeavesThePage) {
  const GreyPage page = LinePage();
  PrintModel m;
  m.head_gain = {0, 0};
  EXPECT_TRUE(m.IsIdentity());
  EXPECT_EQ(ApplyPrintModel(page, m).pixels, page.pixels);
}

TEST(PrintModel, HeadGainDarkensItsRasters) {
  GreyPage page = LinePage();
  std::fill(page.pixels.begin(), page.pixels.end(), 155);  // darkness 100
  PrintModel m;
  // The four gains repeat down the page: row 5 takes entry 5 % 4 = 1, so darkness 100 becomes 110
  // and the value 255 - 110 = 145.
  m.head_gain = {0, 0.1, -0.2, 0};
  const GreyPage out = ApplyPrintModel(page, m);
  EXPECT_EQ(out.At(0, 0), 155);
  EXPECT_EQ(out.At(0, 1), 145);
  EXPECT_EQ(out.At(0, 2), 175);
  EXPECT_EQ(out.At(0, 5), 145);
}

TEST(PrintModel, FeedErrorMovesEachDivisionByItsShift) {
  const GreyPage page = LinePage();
  PrintModel m;
  m.feed_constant = 0.5;
  m.division_rows = 40;
  m.division_shift = {0, 1.25, -0.75};
  const GreyPage out = ApplyPrintModel(page, m);
  // Lines at rows 10, 50, 90 lie in divisions 0, 1, 2.
  for (std::uint32_t line : {10u, 50u, 90u, 130u}) {
    const double expect = line + m.FeedShift(line);
    EXPECT_NEAR(RowCentre(out, line - 5, line + 5), expect, 0.5) << line;
  }
  EXPECT_NE(PrintTruthText(m).find("division_shift=0,1.25,-0.75"), std::string::npos);
}
