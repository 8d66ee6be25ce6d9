// Chart texts drawn through the window layer onto six-sample base charts,
// read back with libtiff: pixel-exact with the layer's fixed-metric test
// font, inside their boxes with the default face.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <mutex>
#include <vector>

#include "calibration/chartmaker/make_tiff.h"
#include "calibration/chartmaker/tests/base_chart.h"
#include "calibration/chartmaker/text_render.h"
#include "platform/text.h"
#include "platform/ui/gdi/font_face.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::chart {
namespace {

using namespace zel::chart::test_charts;

// Inclusive pixel rectangle.
struct Area {
  // Both corners belong to the area, so {11, 21, 48, 98} is 38 pixels wide and 78 high.
  int x0, y0, x1, y1;
  bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// One text with its expected pixels. The places and sizes are given as the item takes them, before
// any quarter turn; the glyph areas are in the finished chart's own coordinates, after turning and
// cutting.
struct TextCase {
  const char* name;
  const char16_t* text;
  uint16_t size;
  uint16_t alignment;
  uint16_t rotation;
  double x, y, width, height;
  uint16_t value_count;
  std::vector<Area> glyphs;  // the pixels that take the text's values
};

// Unit and sample values stay as CInfoText constructs them, so the colour IsText looks for is that
// of a default item.
std::unique_ptr<CInfoText> Text(const char16_t* s, uint16_t size, uint16_t alignment, uint16_t rotation, double x,
                                double y, double w, double h, uint16_t value_count) {
  auto t = std::make_unique<CInfoText>();
  t->text = s;
  t->size = size;
  t->alignment = alignment;
  t->rotation = rotation;
  t->x = x;
  t->y = y;
  t->width = w;
  t->height = h;
  t->value_count = value_count;
  return t;
}

// Each test gets a fresh base chart of 600 x 500 pixels in its own temporary root, the tiff
// library bound, and the test font switched on. RenderOne makes the chart, ReadBack loads it, and
// Untouched and IsText judge single pixels of it.
class TextRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the library is bound and held until the fixture is destroyed, which comes after
    // TearDown, so the release there still happens under the lock.
    lock_ = std::unique_lock<std::mutex>(TiffBindingLock());
    // A failed binding ends SetUp here; GoogleTest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(BindTiffLibrary(ToUtf16((zel::test::BuildDir() / CHART_TIFF_SHIM).string()).c_str()));
    chart_.width = 600;
    chart_.length = 500;
    chart_.rows_per_strip = 16;
    WriteBase(in_, chart_);
    ui::UseTestFont(true);
  }
  void TearDown() override {
    ReleaseTiffLibrary();
    ui::UseTestFont(false);
  }

  // Returns the code of Render, 0 for success. Every call names the same output path, so a test
  // that expects no output has to remove an earlier one first.
  int RenderOne(std::unique_ptr<CInfoText> text) {
    ChartImageJob job;
    U16Copy(job.input_path, 1024, ToUtf16(in_.string()));
    U16Copy(job.output_path, 1024, ToUtf16(out_.string()));
    job.items.push_back(std::move(text));
    CNCBMakeTiff maker;
    return maker.Render(job);
  }

  // True when the pixel at (x, y) of the output is the base chart's.
  bool Untouched(const Output& o, int x, int y) const {
    // A single differing sample is enough to count the pixel as drawn on.
    for (uint32_t s = 0; s < 6; ++s)
      if (o.image[(size_t(y) * chart_.width + x) * 6 + s] != BaseSample(chart_, x, y, s)) return false;
    return true;
  }
  // Samples from count on must be 0: with four values a text pixel reads 0, 0, 0, 255, 0, 0, and
  // the last two may not keep the base chart's samples. The pixel is read without a bounds check,
  // so callers assert the image size first.
  bool IsText(const Output& o, int x, int y, uint16_t count) const {
    const uint8_t* p = &o.image[(size_t(y) * chart_.width + x) * 6];
    const uint8_t want[6] = {0, 0, 0, 255, 0, 0};
    for (int s = 0; s < 6; ++s)
      if (p[s] != (s < count ? want[s] : 0)) return false;
    return true;
  }

  BaseChart chart_;
  test::TempRoot root_;
  // Both paths are built from root_, which therefore has to be declared before them.
  std::filesystem::path in_ = root_.path() / "base.tif";
  std::filesystem::path out_ = root_.path() / "chart.tif";
  std::unique_lock<std::mutex> lock_;
};

TEST_F(TextRenderTest, TestFontTextsArePixelExact) {
  // Size 8 at 720 pixels per inch: cells 80 high, 40 wide, each glyph the
  // cell inset by one pixel. Size 4: 40 high, 20 wide.
  ASSERT_EQ(TextFontHeight(8, 720.0f), -80);
  ASSERT_EQ(TextFontHeight(4, 720.0f), -40);
  // The areas follow from the box and the cells. For "right", the box spans columns 10 to 209 and
  // two cells take 80, so the first starts at 130 and its glyph at 131. For "rotation 1", the box
  // 100, 300, 400 x 50 becomes 300, 100, 50 x 400 on the chart; glyph rows 1 to 38 land on columns
  // 348 down to 311, and glyph columns 1 to 18 on rows 101 to 118.
  const std::vector<TextCase> cases = {
      {"left", u"AB", 8, 0, 0, 10, 20, 200, 100, 6, {{11, 21, 48, 98}, {51, 21, 88, 98}}},
      {"right", u"AB", 8, 1, 0, 10, 20, 200, 100, 6, {{131, 21, 168, 98}, {171, 21, 208, 98}}},
      {"right at the image edge", u"AB", 8, 1, 0, -1, 20, 200, 100, 6, {{521, 21, 558, 98}, {561, 21, 598, 98}}},
      {"automatic box", u"AB", 8, 0, 0, 10, -1, -1, -1, 6, {{11, 421, 48, 498}, {51, 421, 88, 498}}},
      {"automatic right", u"AB", 8, 1, 0, -1, -1, -1, -1, 6, {{521, 421, 558, 498}, {561, 421, 598, 498}}},
      {"word break",
       u"AB CD",
       8,
       0,
       0,
       10,
       20,
       100,
       200,
       6,
       {{11, 21, 48, 98}, {51, 21, 88, 98}, {11, 101, 48, 178}, {51, 101, 88, 178}}},
      {"rotation 1", u"AB", 4, 0, 1, 100, 300, 400, 50, 6, {{311, 101, 348, 118}, {311, 121, 348, 138}}},
      {"rotation 2", u"AB", 4, 0, 2, 10, 20, 200, 100, 6, {{31, 81, 48, 118}, {11, 81, 28, 118}}},
      {"rotation 3", u"AB", 4, 0, 3, 10, 20, 200, 100, 6, {{21, 31, 58, 48}, {21, 11, 58, 28}}},
      {"cut at the edges", u"AB", 8, 0, 0, 560, 470, 100, 100, 6, {{561, 471, 598, 499}}},
      {"four values", u"AB", 8, 0, 0, 10, 20, 200, 100, 4, {{11, 21, 48, 98}, {51, 21, 88, 98}}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RenderOne(Text(c.text, c.size, c.alignment, c.rotation, c.x, c.y, c.width, c.height, c.value_count)),
              0);
    Output o = ReadBack(out_);
    ASSERT_EQ(o.image.size(), size_t{600} * 500 * 6);
    // Five reported pixels end the scan of a case, since one misplaced glyph would otherwise give
    // thousands of failures.
    int wrong = 0;
    for (int y = 0; y < 500 && wrong < 5; ++y)
      for (int x = 0; x < 600 && wrong < 5; ++x) {
        bool in = false;
        for (const Area& a : c.glyphs) in = in || a.Holds(x, y);
        // Every pixel of the chart is checked, not just the glyphs, so stray drawing elsewhere
        // fails too.
        bool ok = in ? IsText(o, x, y, c.value_count) : Untouched(o, x, y);
        if (!ok) {
          ADD_FAILURE() << "pixel " << x << ", " << y << (in ? " should be text" : " should be the base chart's");
          ++wrong;
        }
      }
  }
}

TEST_F(TextRenderTest, RefusedTexts) {
  struct Refused {
    const char* name;
    uint16_t alignment, rotation;
    double x, y, width, height;
    uint16_t value_count;
  };
  // The last two cases meet different checks. A box of 601 x 500 has 300500 pixels against the
  // image's 300000 and is refused before measuring. The automatic one has a height of 1e9, still
  // below the coordinate limit, and is refused once its width has been measured.
  const Refused cases[] = {
      {"right-aligned at x 0", 1, 0, 0, 10, 100, 100, 6},
      {"right-aligned below -1", 1, 0, -2, 10, 100, 100, 6},
      {"left-aligned negative", 0, 0, -1, 10, 100, 100, 6},
      {"width 0", 0, 0, 10, 10, 0, 100, 6},
      {"height below -1", 0, 0, 10, 10, 100, -2, 6},
      {"no values", 0, 0, 10, 10, 100, 100, 0},
      {"more values than samples", 0, 0, 10, 10, 100, 100, 7},
      {"rotation 4", 0, 4, 10, 10, 100, 100, 6},
      {"box larger than the image", 0, 0, 0, 0, 601, 500, 6},
      {"automatic box larger than the image", 0, 0, 0, 0, -1, 1e9, 6},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    // The output must be gone beforehand, or a file left by an earlier render would be taken for
    // one written by the refused job.
    std::filesystem::remove(out_);
    EXPECT_EQ(RenderOne(Text(u"AB", 8, c.alignment, c.rotation, c.x, c.y, c.width, c.height, c.value_count)), 27);
    EXPECT_FALSE(std::filesystem::exists(out_));
  }
}

// Fonts up to 1440 pixels high are drawn: 144 points at the base chart's
// 720 pixels per inch, a glyph 1440 x 720 that covers its box but the one
// pixel inset. 145 points (1450 pixels) is refused before anything is drawn.
TEST_F(TextRenderTest, FontsUpTo1440PixelsHigh) {
  // 144 * 720 / 72 gives exactly 1440, the largest height still accepted.
  ASSERT_EQ(RenderOne(Text(u"AB", 144, 0, 0, 10, 20, 200, 100, 6)), 0);
  Output o = ReadBack(out_);
  ASSERT_EQ(o.image.size(), size_t{600} * 500 * 6);
  int wrong = 0;
  for (int y = 0; y < 500 && wrong < 10; ++y)
    for (int x = 0; x < 600 && wrong < 10; ++x) {
      // The inset shows at the left and top only. The glyph itself would reach 718 columns and
      // 1438 rows into the box, so the box's last column 209 and last row 119 cut it.
      const bool in = x >= 11 && x <= 209 && y >= 21 && y <= 119;
      if (!(in ? IsText(o, x, y, 6) : Untouched(o, x, y))) {
        ADD_FAILURE() << "pixel " << x << ", " << y << (in ? " should be text" : " should be the base chart's");
        ++wrong;
      }
    }
  for (const uint16_t size : {145, 65535}) {
    SCOPED_TRACE(size);
    std::filesystem::remove(out_);
    EXPECT_EQ(RenderOne(Text(u"AB", size, 0, 0, 10, 20, 200, 100, 6)), 27);
    EXPECT_FALSE(std::filesystem::exists(out_));
  }
}

// Render reports success for an empty text, while DrawTextItem by itself answers 25: the job goes
// on and writes the chart without it.
TEST_F(TextRenderTest, EmptyTextLeavesTheChartAsItIs) {
  EXPECT_EQ(RenderOne(Text(u"", 8, 0, 0, 10, 20, 200, 100, 6)), 0);
  Output o = ReadBack(out_);
  ASSERT_EQ(o.image.size(), size_t{600} * 500 * 6);
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 600; ++x) ASSERT_TRUE(Untouched(o, x, y)) << x << ", " << y;
  // The direct call needs a loaded image, because a missing one is refused before the text is
  // looked at.
  CMakeTiffFile file;
  ASSERT_EQ(file.Read(ToUtf16(in_.string()).c_str()), 0);
  CInfoText empty;
  // The value count, place and size are checked ahead of the empty text, so they must be valid for
  // the call to reach code 25.
  empty.value_count = 6;
  empty.x = empty.y = 0;
  empty.width = empty.height = 10;
  EXPECT_EQ(DrawTextItem(empty, file), 25);
}

// A text drawn again takes the same pixels, wherever its box lies; the
// other face draws it with that face, and the first face again as before.
TEST_F(TextRenderTest, TextsDrawnAgainTakeTheirFacesPixels) {
  // The face is chosen anew for each drawing, so the order of the calls below decides which kept
  // mask could be met.
  const auto draw = [&](bool test_face, double x, double y) {
    ui::UseTestFont(test_face);
    EXPECT_EQ(RenderOne(Text(u"AB", 8, 0, 0, x, y, 200, 100, 6)), 0);
    return ReadBack(out_);
  };
  // Whether (x, y) of o is text; the text pixels of a 200 x 100 box.
  const auto text_at = [&](const Output& o, int x, int y) { return IsText(o, x, y, 6); };
  const auto box_text = [&](const Output& o, int x0, int y0) {
    int n = 0;
    for (int y = y0; y < y0 + 100; ++y)
      for (int x = x0; x < x0 + 200; ++x) n += text_at(o, x, y) ? 1 : 0;
    return n;
  };
  const Output first = draw(true, 10, 20);
  ASSERT_EQ(first.image.size(), size_t{600} * 500 * 6);
  // The test face: two glyphs of 38 x 78 pixels.
  ASSERT_EQ(box_text(first, 10, 20), 2 * 38 * 78);
  EXPECT_TRUE(draw(true, 10, 20).image == first.image);
  // The box keeps its size and only moves, so the mask's key is the same and just the place on the
  // chart differs.
  const Output moved = draw(true, 300, 250);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      ASSERT_EQ(text_at(moved, 300 + x, 250 + y), text_at(first, 10 + x, 20 + y)) << x << ", " << y;
  ui::LOGFONTW log;
  log.lfHeight = TextFontHeight(8, 720.0f);
  log.lfQuality = ui::ANTIALIASED_QUALITY;
  log.lfOutPrecision = ui::OUT_TT_ONLY_PRECIS;
  // Where no face can be made for this font, the comparison with the default face is left out.
  if (ui::MakeFreeTypeFace(log) != nullptr) {
    const Output other = draw(false, 10, 20);
    EXPECT_TRUE(other.image != first.image);
    EXPECT_GT(box_text(other, 10, 20), 0);
  }
  // The font description is the same for both faces, so this would fail if a mask were found
  // without regard to the face it was drawn with.
  EXPECT_TRUE(draw(true, 10, 20).image == first.image);
}

// The default face's exact pixels are not fixed here, so the test asks for less: some text
// appears, and nothing changes outside the box.
TEST_F(TextRenderTest, DefaultFaceStaysInsideItsBoxes) {
  // SetUp has switched the test font on, so it has to be switched off before the first render.
  ui::UseTestFont(false);
  struct Box {
    const char* name;
    uint16_t alignment, rotation;
    double x, y, width, height;
    // In chart coordinates: for rotations 1 and 3 the place and the size are swapped, so 100, 300,
    // 400 x 50 covers columns 300 to 349 and rows 100 to 499.
    Area box;  // where the text may be
  };
  const Box cases[] = {
      {"left", 0, 0, 10, 20, 300, 100, {10, 20, 309, 119}},
      {"right at the edge", 1, 0, -1, 20, 300, 100, {300, 20, 599, 119}},
      {"rotation 1", 0, 1, 100, 300, 400, 50, {300, 100, 349, 499}},
      {"rotation 2", 0, 2, 10, 20, 300, 100, {10, 20, 309, 119}},
      {"rotation 3", 0, 3, 10, 20, 300, 100, {20, 10, 119, 309}},
      {"cut", 0, 0, 500, 450, 300, 100, {500, 450, 599, 499}},
  };
  for (const Box& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RenderOne(Text(u"Chart 3310111", 8, c.alignment, c.rotation, c.x, c.y, c.width, c.height, 6)), 0);
    Output o = ReadBack(out_);
    ASSERT_EQ(o.image.size(), size_t{600} * 500 * 6);
    int inside = 0, outside = 0;
    for (int y = 0; y < 500; ++y)
      for (int x = 0; x < 600; ++x) {
        if (Untouched(o, x, y)) continue;
        // A changed pixel inside the box must also carry the full text values. A half-blended
        // glyph edge would count as outside and fail.
        if (c.box.Holds(x, y) && IsText(o, x, y, 6))
          ++inside;
        else
          ++outside;
      }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace
}  // namespace zel::chart
