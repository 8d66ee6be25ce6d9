// Pages drawn through the device's entries into the real rasterising
// module, their units collected by a band callback: rectangles, paths,
// pens, hatches, patterns, clips, images of every kind (RLE too) and
// glyphs, in the four directions, equal to golden images, banded equal to
// unbanded. ZEL_UPDATE_GOLDEN=1 writes the golden files anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/surface.h"
#include "spoolrenderer/device/tests/device_fixture.h"
#include "spoolrenderer/device/tests/unit_pixels.h"
#include "testsupport/temp_root.h"

#ifndef ZEL_DEVICE_GOLDEN_DIR
#define ZEL_DEVICE_GOLDEN_DIR "."
#endif

namespace zel::dspl::test {
namespace {

constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00A000, kBlue = 0xFF0000;

ui::Surface* g_page = nullptr;
int g_units = 0;

int Collect(std::uint16_t, std::uint16_t unit, std::uint8_t* pixels, std::uintptr_t, void*, const RasterArea*) {
  PutUnit(*g_page, unit, pixels);
  ++g_units;
  return 1;
}

Bytes Checker(int w, int h, int bits) {
  const int stride = (w * bits + 31) / 32 * 4;
  Bytes px(static_cast<std::size_t>(stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = ((x / 2 + y / 2) % 2) ? (bits == 1 ? 1 : 3) : 0;
      if (bits == 1 && v) px[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      if (bits == 4) px[y * stride + x / 2] |= static_cast<std::uint8_t>(x % 2 ? v : v << 4);
    }
  return px;
}

// The page, drawn once per band as the sheet replay plays it.
void DrawPage(Draw& d) {
  ASSERT_EQ(d.Origin(0, 0), 1);
  // A clip of the whole page that the clip records go back to.
  ASSERT_EQ(d.Begin(), 1);
  ASSERT_EQ(d.Object(Shape(6, 0, {0, 0, 240, 200})), 1);
  ASSERT_EQ(d.End(0x00), 1);
  // Rectangles.
  ASSERT_EQ(d.Fill(FillRect16(6, 6, 56, 36, kRed)), 1);
  ASSERT_EQ(d.Fill(FillRect16(30, 20, 70, 50, kGreen)), 1);
  // A hatched triangle with a dashed outline of width 3.
  ASSERT_EQ(d.Brush(BrushRec(2, 5, kBlue)), 1);
  ASSERT_EQ(d.Pen(PenRec(1, 3, kRed, {}, 10, 0x00FFFF)), 1);
  ASSERT_EQ(d.Object(Shape(20, 0x0C, {80, 8, 130, 60, 80, 60})), 1);
  // An ellipse with an 8-bit pattern brush, a solid wide outline.
  const Bytes pattern = Picture(2, 0, 4, 4, 4, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF},
                                {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2});
  ASSERT_EQ(d.Brush(BrushRec(3, 0, 0, pattern)), 1);
  ASSERT_EQ(d.Pen(PenRec(0 | 0x2000, 4, 0x000000)), 1);
  ASSERT_EQ(d.Begin(), 1);
  ASSERT_EQ(d.Object(Shape(7, 0, {140, 8, 200, 48})), 1);
  ASSERT_EQ(d.End(0x0C), 1);
  // User dashes, a Bézier and a rounded rectangle outline.
  ASSERT_EQ(d.Pen(PenRec(7 | 0x0200, 2, kBlue, {1, 1})), 1);
  ASSERT_EQ(d.Object(Shape(18, 0x04, {6, 70, 60, 70, 60, 100})), 1);
  ASSERT_EQ(d.Pen(PenRec(0, 1, 0x000000)), 1);
  ASSERT_EQ(d.Object(Shape(1, 0x04, {6, 110, 30, 60, 50, 140, 70, 100})), 1);
  ASSERT_EQ(d.Object(Shape(72, 0x04, {80, 70, 130, 105, 20, 20})), 1);
  // A clip rectangle, a fill through it and the clip reset.
  ASSERT_EQ(d.Clip(ClipRec16(true, 150, 60, 190, 100)), 1);
  ASSERT_EQ(d.Brush(BrushRec(0, 0, kGreen)), 1);
  ASSERT_EQ(d.Object(Shape(7, 0x08, {140, 50, 230, 110})), 1);
  ASSERT_EQ(d.Clip(ClipRec16(false, 0, 0, 0, 0)), 1);
  ASSERT_EQ(d.Fill(FillRect16(200, 60, 236, 70, kBlue)), 1);
  // Glyphs in the text colour.
  ASSERT_EQ(d.Text(TextColorRec(kRed)), 1);
  const Bytes glyph = Glyph16(0, 12, 4, {0xFF, 0xF0, 0x80, 0x10, 0x80, 0x10, 0xFF, 0xF0});
  ASSERT_EQ(d.Glyph(200, 80, glyph), 1);
  ASSERT_EQ(d.Glyph(214, 86, glyph), 1);
  // Images of every kind: 1, 4 (RLE4), 8 (RLE8) bits, grey, 24-bit
  // blue-green-red and red-green-blue; scaled and cut.
  const std::vector<std::uint32_t> two = {0x00FFFF00, 0x00800080};
  ASSERT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 4, 150, 36, 182), Picture(0, 0, 16, 16, 4, two, Checker(16, 16, 1))), 1);
  std::vector<std::uint32_t> sixteen(16, 0x00000000);
  sixteen[3] = 0x000000FF;
  const Bytes rle4 = {0x08, 0x03, 0x08, 0x30, 0x00, 0x00, 0x10, 0x33, 0x00, 0x02, 0x04, 0x02, 0x04, 0x30, 0x00, 0x01};
  ASSERT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 40, 150, 72, 182), Picture(1, 2, 16, 8, 0, sixteen, rle4)), 1);
  std::vector<std::uint32_t> grey(256);
  for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
  const Bytes rle8 = {0x06, 0x40, 0x00, 0x04, 0x80, 0xA0, 0xC0, 0xFF, 0x00, 0x00, 0x0A, 0x10, 0x00, 0x01};
  ASSERT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 76, 150, 116, 170), Picture(2, 1, 10, -3, 0, grey, rle8)), 1);
  Bytes ramp(16 * 16);
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<std::uint8_t>((i % 16) * 16);
  ASSERT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 120, 150, 152, 182), Picture(3, 0, 16, 16, 16, {}, ramp)), 1);
  Bytes bgr(8 * 24, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bgr[y * 24 + 3 * x] = static_cast<std::uint8_t>(x * 32);       // blue
      bgr[y * 24 + 3 * x + 2] = static_cast<std::uint8_t>(y * 32);   // red
    }
  const std::int16_t part[4] = {2, 2, 8, 8};
  ASSERT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 156, 150, 180, 174), Picture(5, 0, 8, 8, 24, {}, bgr), part), 1);
  ASSERT_EQ(d.Image(ImageRec16(0x66, 0xCC, 184, 150, 216, 182), Picture(6, 0, 8, 8, 24, {}, bgr)), 1);
  // A pixel and a filled path of 32-bit points.
  ASSERT_EQ(d.Pen(PenRec(0, 1, kBlue)), 1);
  ASSERT_EQ(d.Object(Shape(256, 0, {236, 196})), 1);
  ASSERT_EQ(d.Object(Shape(22, 0x88, {220, 186, 238, 186, 229, 198})), 1);
}

struct Rendered {
  ui::Surface page;
  int units = 0;
};

// Directions 1 and 2 (upright sheet, mirrored) or 3 and 4 (turned sheet);
// bands of `band_units` units through next band, or none (whole page).
Rendered Render(int direction, int band_units) {
  Rendered out;
  JobShape s;
  s.width = 240, s.height = 200;
  s.rotation = direction >= 3 ? 1 : 0;
  s.layout_flags = direction % 2 == 0 ? 0x10 : 0;
  if (band_units > 0) s.job_flags = jc::kJfBanded;
  auto job = MakeJob(s);
  LoadedModule module(zel::test::LibDir() / "libQmRaster64.so");
  DsplDevice* d = CreateBandDevice(*job, std::move(module), &Collect);
  EXPECT_NE(d, nullptr);
  if (d == nullptr) return out;
  out.page.Create(d->width, d->height);
  out.page.Fill(ui::kWhitePixel);
  g_page = &out.page;
  g_units = 0;
  std::uint32_t unit = 0, units = 0;
  EXPECT_GT(job->outputs[1]->StartPage(*job, &unit, &units), 0);
  Draw draw = DrawOn(*job);
  if (band_units == 0) {
    DrawPage(draw);
  } else {
    for (int pass = 0;; ++pass) {
      std::int32_t band[4];
      const int r = job->outputs[1]->NextBand(*job, band, static_cast<std::uint32_t>(band_units));
      EXPECT_NE(r, 0) << "pass " << pass;
      if (r == 0) break;
      DrawPage(draw);
      if (r == 2 || pass > 100) break;
    }
  }
  EXPECT_EQ(job->outputs[1]->EndPage(*job, false), 1);
  job->outputs[1]->EndDoc(*job);
  out.units = g_units;
  g_page = nullptr;
  return out;
}

long Differing(const ui::Surface& a, const ui::Surface& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  long n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

TEST(DevicePixels, PagesMatchTheirGoldenImagesBandedOrNot) {
  const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
  const std::filesystem::path dir = zel::test::SourceDir() / ZEL_DEVICE_GOLDEN_DIR;
  const std::filesystem::path diffs = std::filesystem::temp_directory_path() / "zel_device_golden_diffs";
  std::filesystem::create_directories(diffs);
  ui::Surface upright;
  for (int direction = 1; direction <= 4; ++direction) {
    SCOPED_TRACE("direction " + std::to_string(direction));
    const Rendered whole = Render(direction, 0);
    // The other directions are the upright page turned or mirrored.
    if (direction == 1) {
      upright = whole.page;
    } else {
      long wrong = 0;
      for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x) {
          const int dx = direction == 2 ? 239 - x : direction == 3 ? 199 - y : y;
          const int dy = direction == 2 ? 199 - y : direction == 3 ? x : 239 - x;
          wrong += whole.page.At(dx, dy) != upright.At(x, y);
        }
      EXPECT_EQ(wrong, 0);
    }
    ASSERT_FALSE(whole.page.empty());
    EXPECT_GT(whole.units, 0);
    for (int band_units : {1, 2}) {
      const Rendered banded = Render(direction, band_units);
      EXPECT_EQ(Differing(banded.page, whole.page), 0) << band_units << "-unit bands";
      EXPECT_EQ(banded.units, whole.units) << band_units << "-unit bands";
    }
    const std::string name = "page_d" + std::to_string(direction);
    const std::string golden = (dir / (name + ".png")).string();
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_EQ(ui::DumpPng(whole.page, golden), 0);
    }
    const std::string diff = (diffs / (name + ".diff.png")).string();
    const ui::GoldenResult g = ui::CompareWithGolden(whole.page, golden, diff);
    EXPECT_TRUE(g.Matches()) << golden << ": readable " << g.readable << ", same size " << g.same_size << ", "
                             << g.differing << " pixels differ; difference image " << diff;
  }
}

}  // namespace
}  // namespace zel::dspl::test
