// Decorations and watermarks composed into the band render device and the
// real rasterising module, equal to golden images. ZEL_UPDATE_GOLDEN=1
// writes the golden files anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/surface.h"
#include "spoolrenderer/device/dspl_device.h"
#include "spoolrenderer/device/tests/unit_pixels.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/compose.h"
#include "spoolrenderer/jobcontrol/records/tests/engine_recorder.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

#ifndef ZEL_DECORATION_GOLDEN_DIR
#define ZEL_DECORATION_GOLDEN_DIR "."
#endif

namespace zel::jc {
namespace {

ui::Surface* g_page = nullptr;

int Collect(std::uint16_t, std::uint16_t unit, std::uint8_t* pixels, std::uintptr_t, void*, const RasterArea*) {
  dspl::test::PutUnit(*g_page, unit, pixels);
  return 1;
}

struct Scene {
  std::uint32_t w = 240, h = 200;
  std::uint16_t dpi = 360;
  std::uint32_t job_flags = 0, job_options = 0;
  unsigned tiles = 1, tile = 0;
  std::int32_t tile_offset[2] = {0, 0};
  std::array<std::uint32_t, 5> registration{};
  std::uint16_t layout_flags = 0;
  std::uint32_t switches = 0;
  std::int32_t white_strip = 0;
  std::int32_t content[2] = {0, 0};  // clip right and bottom when not 0
  std::int32_t cell[2] = {0, 0};     // page rectangle width and height when not 0
  std::int16_t correction_mode = 0;
};

// A page of the setup's records and decorations, drawn whole (bands 0) or
// in that many bands.
ui::Surface Render(const Scene& s, const PageBuilder& b, unsigned bands = 0) {
  ui::Surface out;
  JobConContext job;
  // Whole pages take the band count from the page width; banded ones keep the test's.
  job.Set<std::uint16_t>(jr::kOutputOptions, bands ? 0 : 0x4000);
  job.Set<std::uint32_t>(jr::kSheetWidth, s.w);
  job.Set<std::uint32_t>(jr::kSheetHeight, s.h);
  job.Set<std::uint32_t>(jr::kPageWidth, s.w);
  job.Set<std::uint32_t>(jr::kPageHeight, s.h);
  job.Set<std::int16_t>(jr::kOrientation, 1);
  job.Set<std::uint16_t>(jr::kResolutionX, s.dpi);
  job.Set<std::uint16_t>(jr::kResolutionY, s.dpi);
  job.Set<std::uint32_t>(jr::kObjectCacheSize, 1000);
  job.Set<std::uint16_t>(jr::kLayoutFlags, s.layout_flags);
  job.Set<std::uint32_t>(jr::kJobSwitches, s.switches);
  job.Set<std::int32_t>(2384, s.white_strip);
  job.job_flags = s.job_flags | (bands ? kJfBanded : 0);
  job.Set<std::int16_t>(1366, s.correction_mode);
  job.Set<std::int32_t>(1380, 2);
  job.job_options = s.job_options;
  job.poster_tiles = s.tiles;
  std::memcpy(job.registration.data(), s.registration.data(), 20);
  LoadedModule module(zel::test::LibDir() / "libQmRaster64.so");
  dspl::DsplDevice* d = dspl::CreateBandDevice(job, std::move(module), &Collect);
  EXPECT_NE(d, nullptr);
  if (!d) return out;
  if (bands) d->band_count = bands;
  job.active_output = 1;
  out.Create(d->width, d->height);
  out.Fill(ui::kWhitePixel);
  g_page = &out;
  std::uint32_t unit = 0, units = 0;
  EXPECT_GT(job.outputs[1]->StartPage(job, &unit, &units), 0);
  PrepareOutput(job, *job.outputs[1]);
  SpoolPage page;
  page.data = b.Page();
  const std::int32_t r[4] = {0, 0, static_cast<std::int32_t>(s.w), static_cast<std::int32_t>(s.h)};
  std::copy(r, r + 4, page.clip);
  std::copy(r, r + 4, page.page_rect);
  if (s.content[0]) page.clip[2] = s.content[0], page.clip[3] = s.content[1];
  if (s.cell[0]) page.page_rect[2] = s.cell[0], page.page_rect[3] = s.cell[1];
  page.tile = s.tile;
  page.tile_offset[0] = s.tile_offset[0], page.tile_offset[1] = s.tile_offset[1];
  for (bool last = false; !last;) {
    if (bands) {
      std::int32_t band[4] = {};
      const int next = job.outputs[1]->NextBand(job, band, units);
      EXPECT_GT(next, 0);
      if (next <= 0) break;
      last = next == 2;
      std::copy(band, band + 4, page.band);
      if (last) job.job_flags |= kJfLastBandPass;
      else job.job_flags &= ~kJfLastBandPass;
    } else {
      last = true;
    }
    EXPECT_EQ(job.outputs[1]->MoveOrigin(job, 0, 0), 1);
    EXPECT_EQ(ComposePage(job, page), 1);
  }
  EXPECT_EQ(job.outputs[1]->EndPage(job, false), 1);
  job.outputs[1]->EndDoc(job);
  g_page = nullptr;
  return out;
}

void ExpectGolden(const ui::Surface& s, const std::string& name) {
  const std::filesystem::path dir = zel::test::SourceDir() / ZEL_DECORATION_GOLDEN_DIR;
  const std::string golden = (dir / (name + ".png")).string();
  const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_EQ(ui::DumpPng(s, golden), 0);
  }
  const auto diffs = std::filesystem::temp_directory_path() / "zel_decoration_golden_diffs";
  std::filesystem::create_directories(diffs);
  const std::string diff = (diffs / (name + ".diff.png")).string();
  const ui::GoldenResult g = ui::CompareWithGolden(s, golden, diff);
  EXPECT_TRUE(g.Matches()) << golden << ": " << g.differing << " pixels differ; difference image " << diff;
}

long Differing(const ui::Surface& a, const ui::Surface& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  long n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

PageBuilder GreyPage() {
  PageBuilder b;
  b.FillRect(false, {20, 20, 220, 180}, 0x808080);
  return b;
}

TEST(DecorationPixels, DecorationsMatchTheirGoldenImages) {
  struct Case {
    const char* name;
    Scene s;
  };
  std::vector<Case> cases;
  {
    Scene s;  // tile 3 of four: left and top borders, 3 pixels at 360 dpi
    s.job_flags = kJfPoster | kJfPosterBorders, s.tiles = 4, s.tile = 3;
    s.tile_offset[0] = 240, s.tile_offset[1] = 200;
    cases.push_back({"tile_borders_t3_360", s});
    s.tile = 0, s.tile_offset[0] = s.tile_offset[1] = 0, s.dpi = 100;
    cases.push_back({"tile_borders_t0_100", s});
  }
  {
    Scene s;  // cut marks at 360 dpi: unit 100, frame 98
    s.w = 600, s.h = 500, s.job_options = 0x40;
    cases.push_back({"cut_marks_360", s});
  }
  {
    Scene s;  // disc of radius 90 with a hole of 30 at (120, 100)
    s.registration = {90, 30, 120, 100, 1};
    cases.push_back({"disc_mask_360", s});
  }
  {
    Scene s;  // roll cut dashes of 15 pixels at 150 dpi
    s.dpi = 150, s.job_flags = kJfRollCut;
    cases.push_back({"roll_cut_150", s});
  }
  {
    Scene s;  // content ends at (200, 160): the margins right of and below it are blanked
    s.layout_flags = 0x5, s.content[0] = 200, s.content[1] = 160;
    cases.push_back({"margins_blanked_360", s});
  }
  {
    Scene s;  // a frame round an N-up cell of 200 x 160
    s.job_flags = kJfFrame, s.cell[0] = 200, s.cell[1] = 160;
    cases.push_back({"cell_frame_360", s});
  }
  {
    Scene s;  // a white strip of 30 pixels at the trailing edge
    s.switches = 0x4000, s.white_strip = 30;
    cases.push_back({"white_strip_360", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::Surface page = Render(c.s, GreyPage());
    ASSERT_FALSE(page.empty());
    ExpectGolden(page, c.name);
  }
}

// Lengths of the black and the other runs along a row, in order.
std::vector<std::pair<bool, int>> RowRuns(const ui::Surface& s, int y) {
  std::vector<std::pair<bool, int>> runs;
  for (int x = 0; x < s.width(); ++x) {
    const bool black = (s.At(x, y) & 0xFFFFFF) == 0;
    if (runs.empty() || runs.back().first != black) runs.push_back({black, 0});
    ++runs.back().second;
  }
  return runs;
}

TEST(DecorationPixels, RollCutDashesAreDevicePixels) {
  // Dash and gap e: 20 pixels up to 120 dpi, 15 up to 180, else 12; the
  // page's own pens keep their 1/72 inch dashes.
  for (auto [dpi, e] : {std::pair{150, 15}, {100, 20}, {360, 12}}) {
    SCOPED_TRACE(dpi);
    Scene s;
    s.w = 300, s.dpi = static_cast<std::uint16_t>(dpi), s.job_flags = kJfRollCut;
    // The page's own dashed line of 15 / 15 at row 100, drawn in a band
    // after the roll cut lines of the bands above.
    PageBuilder b = GreyPage();
    b.Pen(7, 0, 1, 0x000000, 0xFFFFFF, {15, 15}).PathBegin(std::nullopt).Graphic(18, {{0, 100}, {299, 100}}).PathEnd(4);
    const ui::Surface page = Render(s, b, 5);
    ASSERT_FALSE(page.empty());
    const auto own = RowRuns(page, 100);
    ASSERT_GE(own.size(), 3u);
    EXPECT_TRUE(own[0].first);
    EXPECT_EQ(own[0].second + own[1].second, 2 * 15 * (dpi / 72)) << "the page's own pen";
    for (int y : {0, 199}) {
      const auto runs = RowRuns(page, y);
      EXPECT_TRUE(runs.front().first) << y;
      // Every run that ends before the line's end (x = W - 1) is one dash or one gap.
      int x = 0, whole = 0;
      for (std::size_t i = 0; i < runs.size(); x += runs[i++].second) {
        if (x + runs[i].second >= page.width() - 1) break;
        EXPECT_EQ(runs[i].second, e) << "row " << y << " run " << i << (runs[i].first ? " dash" : " gap");
        ++whole;
      }
      EXPECT_GE(whole, 2 * (page.width() / (2 * e)) - 1) << y;
    }
  }
}

TEST(DecorationPixels, WatermarksMatchTheirGoldenImages) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  // A 24-bit bottom-up BMP of 6 x 4: top row black, the rest a red ramp.
  const int w = 6, h = 4, stride = 20;
  std::vector<std::uint8_t> bmp(54 + stride * h, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(bmp.data() + at, &v, 4); };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
  bmp[26] = 1, bmp[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = bmp.data() + 54 + (h - 1 - y) * stride + 3 * x;
      if (y > 0) p[2] = static_cast<std::uint8_t>(100 + 25 * x);
    }
  const auto file = root.path() / "mark.bmp";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  struct Case {
    const char* name;
    std::uint16_t flags, anchor;
    std::int16_t density;
    bool behind;
  };
  const Case cases[] = {{"watermark_front_centre", 0, 0, 100, false},
                        {"watermark_behind_tinted_top_left", 0x4, 1, 100, true},
                        {"watermark_density_50_bottom_right", 0, 4, 50, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b = GreyPage();
    b.Head<std::uint32_t>(100, 1).Head<std::uint16_t>(108, c.flags).Head<std::uint32_t>(636, 0x0000FF);
    b.Head<std::int16_t>(640, c.density).Head<std::uint16_t>(644, c.anchor).Head<std::int16_t>(646, 50);
    const std::string n = file.string();
    for (std::size_t i = 0; i < n.size(); ++i) b.Head<char16_t>(112 + 2 * i, static_cast<char16_t>(n[i]));
    Scene s;
    if (c.behind) s.job_flags |= kJfWatermarkBehind;
    const ui::Surface page = Render(s, b);
    ASSERT_FALSE(page.empty());
    ExpectGolden(page, c.name);
  }
}

TEST(DecorationPixels, CorrectedPhotosInBandsMatchTheWholePage) {
  // A 24-bit photo of 240 x 280 drawn twice its size across the bands.
  const int w = 240, h = 280, stride = 720;
  Bytes px(static_cast<std::size_t>(stride) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = px.data() + y * stride + 3 * x;
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y * 255 / h), p[2] = (y / 10) % 2 ? 200 : 40;
    }
  PageBuilder::ImageSpec photo;
  photo.wide = true;
  photo.dest = {20, 20, 500, 580};
  photo.source = Rect32{0, 0, w, h};
  photo.picture = MakePicture(5, w, h, stride, {}, px, 3);
  PageBuilder corrected;
  corrected.Head<std::uint16_t>(724, 2).Image(photo);
  PageBuilder plain;
  plain.Image(photo);
  Scene s;
  s.w = 520, s.h = 640, s.dpi = 300;
  const ui::Surface spooled = Render(s, plain);
  s.job_flags = kJfCorrection, s.correction_mode = 2;
  const ui::Surface whole = Render(s, corrected);
  engine::CallLog().clear();
  const ui::Surface banded = Render(s, corrected, 5);
  auto count = [](const char* call) {
    return std::count_if(engine::CallLog().begin(), engine::CallLog().end(),
                         [&](const std::string& l) { return l.rfind(call, 0) == 0; });
  };
  // Corrected once for the five bands.
  EXPECT_EQ(count("CorrectRegion"), 1);
  ASSERT_FALSE(whole.empty());
  ASSERT_FALSE(banded.empty());
  ExpectGolden(whole, "corrected_photo_300");
  EXPECT_EQ(Differing(banded, whole), 0) << "between the banded and the whole page";
  EXPECT_GT(Differing(whole, spooled), 0) << "the corrected page shows the spooled photo";
  // In the tone-off mode (no correction, sRGB output) the engine's direct
  // way copies: whole or banded, the page shows the spooled photo.
  s.job_options = 0x20;
  const ui::Surface off = Render(s, corrected);
  engine::CallLog().clear();
  const ui::Surface off_banded = Render(s, corrected, 5);
  EXPECT_EQ(count("ConvertDirect"), 1);
  EXPECT_EQ(Differing(off, spooled), 0) << "between the tone-off and the uncorrected page";
  EXPECT_EQ(Differing(off_banded, spooled), 0) << "between the banded tone-off and the uncorrected page";
}

}  // namespace
}  // namespace zel::jc
