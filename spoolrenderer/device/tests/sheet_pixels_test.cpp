// Spooled pages written record by record, replayed by the job controller
// onto the band device and the real rasterising module, their units
// collected by a band callback: equal to golden images, banded equal to
// unbanded, mirrored and turned sheets equal to the upright page turned.
// ZEL_UPDATE_GOLDEN=1 writes the golden files anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/surface.h"
#include "spoolrenderer/device/tests/device_fixture.h"
#include "spoolrenderer/device/tests/unit_pixels.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"
#include "testsupport/temp_root.h"

#ifndef ZEL_DEVICE_GOLDEN_DIR
#define ZEL_DEVICE_GOLDEN_DIR "."
#endif

namespace zel::dspl::test {
namespace {

using jc::PageBuilder;
using jc::Point32;
using jc::Rect32;

constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00A000, kBlue = 0xFF0000, kBlack = 0;
constexpr int kWidth = 240, kHeight = 260;

ui::Surface* g_sheet = nullptr;
int g_units = 0;
int g_bands = 0;  // the device's band count, 0 as computed

int Collect(std::uint16_t, std::uint16_t unit, std::uint8_t* pixels, std::uintptr_t, void*, const RasterArea*) {
  PutUnit(*g_sheet, unit, pixels);
  ++g_units;
  return 1;
}

std::unique_ptr<jc::OutputDevice> PixelOutput(jc::JobConContext& job, int index) {
  if (index != 1) return nullptr;
  DsplDevice* d = CreateBandDevice(job, LoadedModule(zel::test::LibDir() / "libQmRaster64.so"), &Collect);
  if (d == nullptr) return nullptr;
  if (g_bands > 0) d->band_count = g_bands;
  return std::move(job.outputs[1]);
}

Bytes Table(const std::vector<std::uint32_t>& entries) {
  Bytes b;
  for (std::uint32_t e : entries)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(e >> (8 * i)));
  return b;
}

Bytes Checker(int w, int h, int bits) {
  const int stride = (w * bits + 31) / 32 * 4;
  Bytes px(static_cast<std::size_t>(stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x / 2 + y / 2) % 2) px[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return px;
}

PageBuilder::ImageSpec Img(Rect32 dest, Bytes picture, Rect32 source, std::uint8_t rop = 0xCC) {
  PageBuilder::ImageSpec s;
  s.dest = dest;
  s.source = source;
  s.picture = std::move(picture);
  s.rop = rop;
  return s;
}

// One page of every drawing record kind, in the page's own pixels.
Bytes SamplePage() {
  PageBuilder b;
  // Rectangles, 16- and 32-bit.
  b.FillRect(false, {6, 6, 56, 36}, kRed).FillRect(true, {30, 20, 70, 50}, kGreen);
  // The background inverted under a path (binary code 6, then back).
  b.RasterOps(0x0606).PathBegin(std::nullopt).Graphic(6, {{40, 10}, {64, 28}}).PathEnd(0x08).RasterOps(0x0D0D);
  // A hatched triangle with a dashed outline of width 3 and its gap colour.
  b.Brush(2, 5, kBlue).Pen(1, 10, 3, kRed, 0x00FFFF);
  b.Graphic(20, {{80, 8}, {130, 60}, {80, 60}}, false, 0x0C);
  // An ellipse path with a cross-hatched brush and a wide solid outline.
  b.Brush(2, 4, 0x800080, 0xFFFFFF).Pen(0x2000, 1, 4, kBlack);
  b.PathBegin(std::nullopt).Graphic(7, {{140, 8}, {200, 48}}).PathEnd(0x0C);
  // User dashes, a Bézier and a rounded rectangle outline.
  b.Pen(7 | 0x0200, 1, 2, kBlue, 0xFFFFFF, {1, 1}).Graphic(18, {{6, 70}, {60, 70}, {60, 100}}, false, 0x04);
  b.Pen(0, 1, 1, kBlack).Graphic(1, {{6, 110}, {30, 60}, {50, 140}, {70, 100}}, false, 0x04);
  b.Graphic(72, {{80, 70}, {130, 105}, {20, 20}}, false, 0x04);
  // A clip, a fill through it, the clip reset and a fill outside it.
  b.Clip(Rect32{150, 60, 190, 100}).Brush(0, 0, kGreen).Graphic(7, {{140, 50}, {230, 110}}, false, 0x08);
  b.ClipReset().FillRect(false, {200, 60, 236, 70}, kBlue);
  // An ellipse path with bounds in one band, filled with an 8-bit pattern
  // brush; a rectangle after it with a 1-bit pattern.
  const Bytes diagonal = jc::MakePicture(2, 4, 4, 4, Table({0x0000FF, 0x00A000, 0xFF0000, 0xFFFFFF}),
                                         {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2});
  b.Brush(3, 0, 0, 0xFFFFFF, diagonal).Pen(0, 1, 2, kBlack);
  b.PathBegin(Rect32{84, 112, 137, 147}).Graphic(7, {{84, 112}, {136, 146}}).PathEnd(0x0C);
  b.Brush(3, 0, 0, 0xFFFFFF, jc::MakePicture(0, 8, 8, 4, Table({0x00FFFF00, 0x00800080}), Checker(8, 8, 1)));
  b.Graphic(6, {{144, 114}, {208, 144}}, false, 0x08);
  // A text line: glyphs in the text colour, short and long heads.
  const Bytes bits = {0xFF, 0xF0, 0x80, 0x10, 0x80, 0x10, 0xFF, 0xF0};
  b.TextColour(kRed).Glyph(false, {200, 80}, jc::MakeGlyph(0, 12, 4, bits));
  b.Glyph(true, {214, 86}, jc::MakeGlyph(0, 12, 4, bits, true));
  // Images of every kind: 1 bit, 4 bits RLE4, 8 bits RLE8 and plain,
  // grey, 16 bits, 24 bits both orders (a part of one), 32 bits.
  b.Image(Img({4, 150, 36, 182}, jc::MakePicture(0, 16, 16, 4, Table({0x00FFFF00, 0x00800080}), Checker(16, 16, 1)),
              {0, 0, 16, 16}));
  std::vector<std::uint32_t> sixteen(16, 0);
  sixteen[3] = 0x000000FF;
  const Bytes rle4 = {0x08, 0x03, 0x08, 0x30, 0x00, 0x00, 0x10, 0x33, 0x00, 0x02, 0x04, 0x02, 0x04, 0x30, 0x00, 0x01};
  b.Image(Img({40, 150, 72, 182}, jc::MakePicture(1, 16, 8, 8, Table(sixteen), rle4, 0, 2), {0, 0, 16, 8}));
  std::vector<std::uint32_t> grey(256);
  for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
  const Bytes rle8 = {0x06, 0x40, 0x00, 0x04, 0x80, 0xA0, 0xC0, 0xFF, 0x00, 0x00, 0x0A, 0x10, 0x00, 0x01};
  b.Image(Img({76, 150, 116, 170}, jc::MakePicture(2, 10, -3, 12, Table(grey), rle8, 0, 1), {0, 0, 10, 3}));
  Bytes ramp(16 * 16);
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<std::uint8_t>((i % 16) * 16);
  b.Image(Img({120, 150, 152, 182}, jc::MakePicture(3, 16, 16, 16, {}, ramp), {0, 0, 16, 16}));
  Bytes bgr(8 * 24, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bgr[y * 24 + 3 * x] = static_cast<std::uint8_t>(x * 32);
      bgr[y * 24 + 3 * x + 2] = static_cast<std::uint8_t>(y * 32);
    }
  b.Image(Img({156, 150, 180, 174}, jc::MakePicture(5, 8, 8, 24, {}, bgr), {2, 2, 8, 8}));
  b.Image(Img({184, 150, 216, 182}, jc::MakePicture(6, 8, 8, 24, {}, bgr), {0, 0, 8, 8}, 0x66));
  Bytes indexed(12 * 10, 0);  // 10 x 10, rows of 12
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) indexed[y * 12 + x] = static_cast<std::uint8_t>((x + y) % 3);
  b.Image(Img({4, 196, 36, 228}, jc::MakePicture(2, 10, 10, 12, Table({0x00FF0000, 0x0000FF00, 0x000000FF}), indexed),
              {0, 0, 10, 10}));
  Bytes five(8 * 16, 0), eight(8 * 32, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint16_t p = static_cast<std::uint16_t>((x * 4) << 10 | (y * 4) << 5 | 31);
      five[y * 16 + 2 * x] = static_cast<std::uint8_t>(p), five[y * 16 + 2 * x + 1] = static_cast<std::uint8_t>(p >> 8);
      eight[y * 32 + 4 * x] = static_cast<std::uint8_t>(255 - x * 32);
      eight[y * 32 + 4 * x + 1] = static_cast<std::uint8_t>(y * 32);
      eight[y * 32 + 4 * x + 2] = 0x40;
    }
  b.Image(Img({40, 196, 72, 228}, jc::MakePicture(4, 8, 8, 16, {}, five), {0, 0, 8, 8}));
  b.Image(Img({76, 196, 108, 228}, jc::MakePicture(7, 8, 8, 32, {}, eight), {0, 0, 8, 8}));
  // An unscaled picture across three bands of one unit, shown whole.
  Bytes stripes(20 * 60 * 3);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 20; ++x) {
      std::uint8_t* p = stripes.data() + (y * 20 + x) * 3;
      p[0] = static_cast<std::uint8_t>(y * 4), p[1] = static_cast<std::uint8_t>(x * 12), p[2] = (y / 4) % 2 ? 255 : 0;
    }
  b.Image(Img({218, 110, 238, 170}, jc::MakePicture(5, 20, -60, 60, {}, stripes), {0, 0, 20, 60}));
  b.Image(Img({218, 174, 238, 234}, jc::MakePicture(5, 20, 60, 60, {}, stripes), {0, 0, 20, 60}));
  // Scan lines filled as a path: one line of two spans and a scan of rows.
  b.Brush(0, 0, 0x808000).PathBegin(std::nullopt);
  b.Graphic(4, {{0, 200}, {120, 150}, {156, 170}});
  b.Scans({{204, 228, {120, 132, 140, 160}}}).PathEnd(0x08);
  // A pixel and a filled triangle of 32-bit points.
  b.Pen(0, 1, 1, kBlue).Graphic(256, {{236, 256}});
  b.Graphic(22, {{200, 236}, {238, 236}, {219, 256}}, true, 0x08);
  return b.Page();
}

struct Rendered {
  ui::Surface sheet;
  int units = 0;
};

// The page replayed whole (bands 0) or in that many bands; mirrored sheets
// come out turned half round.
Rendered Replay(int bands, bool mirrored, const Bytes& page = SamplePage(), bool turned = false) {
  Rendered out;
  JobShape s;
  s.width = kWidth, s.height = kHeight;
  s.output_options = 0;  // the band count as the device was made
  s.layout_flags = mirrored ? 0x10 : 0;
  s.rotation = turned ? 1 : 0;  // a turned sheet: direction 3, bands across
  if (bands > 0) s.job_flags = jc::kJfBanded;
  auto job = MakeJob(s);
  job->Set<std::uint32_t>(jc::jr::kPageWidth, kWidth);
  job->Set<std::uint32_t>(jc::jr::kPageHeight, kHeight);
  job->Set<std::uint8_t>(jc::jr::kOutputFlags, 0x2);  // output slot 1
  job->Set<std::int16_t>(1364, 1);
  job->pages[0] = std::make_unique<jc::SpoolPage>();
  job->pages[0]->data = page;
  out.sheet.Create(turned ? kHeight : kWidth, turned ? kWidth : kHeight);
  out.sheet.Fill(ui::kWhitePixel);
  g_sheet = &out.sheet;
  g_units = 0;
  g_bands = bands;
  jc::SetOutputFactory(&PixelOutput);
  EXPECT_EQ(jc::ReplayJob(*job, 1, 0), 1);
  EXPECT_EQ(job->error_bits, 0u);
  jc::SetOutputFactory(nullptr);
  if (bands > 0) {
    EXPECT_EQ(job->band_count, static_cast<std::uint32_t>(bands));
  }
  for (auto& o : job->outputs) o.reset();
  out.units = g_units;
  g_sheet = nullptr;
  g_bands = 0;
  return out;
}

long Differing(const ui::Surface& a, const ui::Surface& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  long n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

TEST(SheetPixels, ReplayedPagesMatchTheirGoldenImageBandedOrNot) {
  const Rendered whole = Replay(0, false);
  ASSERT_FALSE(whole.sheet.empty());
  EXPECT_EQ(whole.units, (kHeight + 63) / 64);
  // Five bands of one unit and three of two.
  for (int bands : {5, 3}) {
    const Rendered banded = Replay(bands, false);
    EXPECT_EQ(Differing(banded.sheet, whole.sheet), 0) << bands << " bands";
    EXPECT_EQ(banded.units, whole.units) << bands << " bands";
  }
  const Rendered mirrored = Replay(3, true);
  long wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) wrong += mirrored.sheet.At(kWidth - 1 - x, kHeight - 1 - y) != whole.sheet.At(x, y);
  EXPECT_EQ(wrong, 0);
  const Rendered turned = Replay(5, false, SamplePage(), true);
  wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) wrong += turned.sheet.At(kHeight - 1 - y, x) != whole.sheet.At(x, y);
  EXPECT_EQ(wrong, 0);

  const std::filesystem::path golden = zel::test::SourceDir() / ZEL_DEVICE_GOLDEN_DIR / "sheet_replay.png";
  const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_EQ(ui::DumpPng(whole.sheet, golden.string()), 0);
  }
  const std::filesystem::path diffs = std::filesystem::temp_directory_path() / "zel_device_golden_diffs";
  std::filesystem::create_directories(diffs);
  const std::string diff = (diffs / "sheet_replay.diff.png").string();
  const ui::GoldenResult g = ui::CompareWithGolden(whole.sheet, golden.string(), diff);
  EXPECT_TRUE(g.Matches()) << golden << ": readable " << g.readable << ", same size " << g.same_size << ", "
                           << g.differing << " pixels differ; difference image " << diff;
}

// A path with bounds that misses a band skips only itself there, and a
// pattern brush has the same scale whole (no object list) as banded.
TEST(SheetPixels, BandedPagesKeepWhatFollowsAPathOutsideTheBandAndTheirPatternScale) {
  PageBuilder b;
  b.Pen(0, 1, 2, kBlack).PathBegin(Rect32{10, 10, 60, 40}).Graphic(7, {{10, 10}, {60, 40}}).PathEnd(0x04);
  b.Graphic(18, {{10, 100}, {200, 100}}, false, 0x04);
  const Bytes pattern = jc::MakePicture(2, 4, 4, 4, Table({0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}),
                                        {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2});
  b.Brush(3, 0, 0, 0xFFFFFF, pattern).Graphic(6, {{10, 150}, {200, 250}}, false, 0x08);
  const Bytes page = b.Page();
  EXPECT_EQ(Differing(Replay(5, false, page).sheet, Replay(0, false, page).sheet), 0);
}

}  // namespace
}  // namespace zel::dspl::test
