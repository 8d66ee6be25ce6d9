// The preview device: its slots, its page start and the band copy into
// the packed target bitmap (colour and grey, trims, mirrored rows, units
// beyond the target).
#include <gtest/gtest.h>

#include "spoolrenderer/device/tests/device_fixture.h"
#include "testsupport/temp_root.h"

namespace zel::dspl::test {
namespace {

using Lines = std::vector<std::string>;

struct Target {
  Bytes bytes;
  std::int32_t width, height;
  Target(std::int32_t w, std::int32_t h, std::size_t size = 0) : width(w), height(h) {
    bytes.assign(size ? size : 52 + static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(h), 0xAB);
    std::memcpy(bytes.data() + 4, &w, 4);
    std::memcpy(bytes.data() + 8, &h, 4);
  }
  const std::uint8_t* Pixel(int x, int y) const { return bytes.data() + 52 + (static_cast<std::size_t>(y) * width + x) * 4; }
  Bytes At(int x, int y) const { return Bytes(Pixel(x, y), Pixel(x, y) + 4); }
};

// A unit of the instance width: pixel x of row r is black, white, a
// colour and (r, 0, 0) for x = 0, 1, 2, 3, repeating.
Bytes Unit(int width) {
  const std::size_t stride = (static_cast<std::size_t>(width) * 4 + 7) / 8 * 8;
  Bytes u(stride * 64, 0x55);
  for (int r = 0; r < 64; ++r)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = u.data() + r * stride + x * 4;
      const std::uint8_t px[4][4] = {{0, 0, 0, 9}, {255, 255, 255, 9}, {100, 50, 200, 9},
                                     {static_cast<std::uint8_t>(r), 0, 0, 9}};
      std::memcpy(p, px[x % 4], 4);
    }
  return u;
}

struct Preview {
  std::unique_ptr<jc::JobConContext> job;
  DsplDevice* device = nullptr;
  Target target;
  Preview(const JobShape& shape, Target t, float scale) : job(MakeJob(shape)), target(std::move(t)) {
    device = CreatePreviewDevice(*job, Recorder::Get().Handle(), target.bytes.data(),
                                 static_cast<std::uint32_t>(target.bytes.size()), scale);
  }
  int Copy(std::uint16_t unit, Bytes pixels) {
    return PreviewBandCopy(0, unit, pixels.data(), 0, job.get(), nullptr);
  }
};

JobShape Colour() {
  JobShape s;
  s.x_res = s.y_res = 360;
  return s;
}

TEST(PreviewDevice, SlotsPageStartAndFree) {
  Recorder::Get().FailAt(0);
  Recorder::Get().Clear();
  Preview p(Colour(), Target(100, 70), 1.0f);
  ASSERT_NE(p.device, nullptr);
  EXPECT_NE(p.job->outputs[0], nullptr);
  EXPECT_EQ(p.job->outputs[1].get(), p.device);
  EXPECT_NE(p.job->outputs[2], nullptr);
  EXPECT_EQ(p.device->margin, 1);
  EXPECT_EQ(p.device->band_count, 1);
  ASSERT_EQ(BeginPreviewPage(*p.job, *p.device, 10, 20), 1);
  EXPECT_EQ(Recorder::Get().Lines(),
            (Lines{"1000 opt=04203F bpp=4 res=360 page=99x70/64", "1100 3", "1400 1 0 0 1 -10 -20", "1402 1"}));
  // Moves of the origin are scaled; the band copy reaches the target
  // through the module's callback with the job context.
  Recorder::Get().Clear();
  ASSERT_EQ(DrawOn(*p.job).Origin(5, 6), 1);
  EXPECT_EQ(Recorder::Get().Lines(), (Lines{"1401 5 6"}));
  Bytes unit = Unit(99);
  EXPECT_EQ(Recorder::Get().Deliver(0, unit.data()), 1);
  EXPECT_EQ(p.target.At(2, 0), (Bytes{81, 81, 81, 9}));
  FreePreviewDevice(*p.job);
  for (const auto& slot : p.job->outputs) EXPECT_EQ(slot, nullptr);

  Preview scaled(Colour(), Target(100, 70), 0.5f);
  Recorder::Get().Clear();
  ASSERT_EQ(BeginPreviewPage(*scaled.job, *scaled.device, 10, 20), 1);
  EXPECT_EQ(Recorder::Get().Lines(),
            (Lines{"1000 opt=04203F bpp=4 res=360 page=100x70/64", "1100 3", "1400 1 0 0 1 -5 -10", "1402 0.5"}));
  Recorder::Get().Clear();
  ASSERT_EQ(DrawOn(*scaled.job).Origin(10, 6), 1);
  EXPECT_EQ(Recorder::Get().Lines(), (Lines{"1401 5 3"}));
}

TEST(PreviewBandCopy, ColourAndGrey) {
  JobShape colour = Colour();
  Preview as_is(colour, Target(8, 70), 2.0f);
  as_is.job->Set<std::uint16_t>(jc::jr::kMode1Switch, 2);
  ASSERT_EQ(as_is.Copy(0, Unit(8)), 1);
  EXPECT_EQ(as_is.target.At(0, 0), (Bytes{0, 0, 0, 9}));
  EXPECT_EQ(as_is.target.At(2, 5), (Bytes{100, 50, 200, 9}));
  EXPECT_EQ(as_is.target.At(3, 5), (Bytes{5, 0, 0, 9}));
  // The second unit holds the last 6 rows of the page.
  ASSERT_EQ(as_is.Copy(1, Unit(8)), 1);
  EXPECT_EQ(as_is.target.At(3, 69), (Bytes{5, 0, 0, 9}));

  for (std::uint32_t switches : {0u, 0x20u}) {
    Preview grey(colour, Target(8, 64), 2.0f);
    grey.job->Set<std::uint16_t>(jc::jr::kMode1Switch, switches ? 2 : 1);
    grey.job->Set<std::uint32_t>(jc::jr::kJobSwitches, switches);
    ASSERT_EQ(grey.Copy(0, Unit(8)), 1);
    EXPECT_EQ(grey.target.At(0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(grey.target.At(1, 0), (Bytes{255, 255, 255, 0}));
    EXPECT_EQ(grey.target.At(2, 0), (Bytes{81, 81, 81, 9}));  // (100 x 30 + 50 x 59 + 200 x 11) / 100
    EXPECT_EQ(grey.target.At(3, 10), (Bytes{3, 3, 3, 9}));
  }
}

TEST(PreviewBandCopy, TrimsMirrorsAndUnitsBeyondTheTarget) {
  // Portrait: the first 360 x 42 x 2 / 360 = 84 lines go.
  JobShape portrait = Colour();
  portrait.feature_flags = 0x400000;
  {
    Preview p(portrait, Target(4, 100), 2.0f);
    p.job->Set<std::uint16_t>(jc::jr::kMode1Switch, 2);
    ASSERT_TRUE(p.device->trim);
    ASSERT_EQ(p.Copy(0, Unit(4)), 1);
    EXPECT_EQ(p.target.At(0, 0), (Bytes{0xAB, 0xAB, 0xAB, 0xAB}));
    ASSERT_EQ(p.Copy(1, Unit(4)), 1);
    EXPECT_EQ(p.target.At(3, 0), (Bytes{20, 0, 0, 9}));  // unit row 20 = page line 84
    EXPECT_EQ(p.target.At(3, 43), (Bytes{63, 0, 0, 9}));
    EXPECT_EQ(p.target.At(3, 44), (Bytes{0xAB, 0xAB, 0xAB, 0xAB}));
  }
  portrait.feature_flags = 0x400000 | 0x4;  // feature bit 2: no trim
  EXPECT_FALSE(Preview(portrait, Target(4, 100), 2.0f).device->trim);
  // Landscape: the first 360 x 42 x 0.5 / 360 = 21 pixels of every row go.
  JobShape landscape = Colour();
  landscape.feature_flags = 0x400000;
  landscape.orientation = 2;
  {
    Preview p(landscape, Target(30, 64), 0.5f);
    p.job->Set<std::uint16_t>(jc::jr::kMode1Switch, 2);
    ASSERT_EQ(p.Copy(0, Unit(30)), 1);
    EXPECT_EQ(p.target.At(0, 7), (Bytes{255, 255, 255, 9}));  // source pixel 21
    EXPECT_EQ(p.target.At(2, 7), (Bytes{7, 0, 0, 9}));        // source pixel 23
    EXPECT_EQ(p.target.At(3, 7), (Bytes{0, 0, 0, 9}));        // source pixel 24
    EXPECT_EQ(p.target.At(8, 7), (Bytes{255, 255, 255, 9}));  // source pixel 29
    EXPECT_EQ(p.target.At(9, 7), (Bytes{0xAB, 0xAB, 0xAB, 0xAB}));
  }
  // Layout flag bit 13 mirrors the rows.
  JobShape mirrored = Colour();
  mirrored.layout_flags = 0x2000;
  {
    Preview p(mirrored, Target(8, 64), 2.0f);
    p.job->Set<std::uint16_t>(jc::jr::kMode1Switch, 2);
    ASSERT_EQ(p.Copy(0, Unit(8)), 1);
    EXPECT_EQ(p.target.At(7, 4), (Bytes{0, 0, 0, 9}));
    EXPECT_EQ(p.target.At(5, 4), (Bytes{100, 50, 200, 9}));
    EXPECT_EQ(p.target.At(4, 4), (Bytes{4, 0, 0, 9}));
  }
  // A target whose size holds one unit: the second is skipped.
  {
    Preview p(Colour(), Target(8, 128, 52 + 8 * 4 * 64), 2.0f);
    p.job->Set<std::uint16_t>(jc::jr::kMode1Switch, 2);
    ASSERT_EQ(p.Copy(1, Unit(8)), 1);
    ASSERT_EQ(p.Copy(0, Unit(8)), 1);
    EXPECT_EQ(p.target.At(3, 63), (Bytes{63, 0, 0, 9}));
  }
  // No device: the copy fails.
  Bytes unit = Unit(8);
  jc::JobConContext none;
  EXPECT_EQ(PreviewBandCopy(0, 0, unit.data(), 0, &none, nullptr), 0);
}

}  // namespace
}  // namespace zel::dspl::test

namespace zel::dspl::test {
namespace {

// A page rendered through the preview device into the real rasterising
// module and, by the band copy, into the target.
TEST(PreviewPixels, APageReachesTheTargetMovedAndScaled) {
  LoadedModule module(zel::test::LibDir() / "libQmRaster64.so");
  ASSERT_TRUE(module.Loaded());
  struct Case {
    float scale;
    int x, y;  // a pixel inside the rectangle in the target
    int out_x, out_y;  // one just outside it
  };
  for (const Case& c : {Case{1.0f, 10, 15, 9, 15}, Case{0.5f, 5, 8, 4, 8}}) {
    JobShape s = Colour();
    auto job = MakeJob(s);
    job->Set<std::uint16_t>(jc::jr::kMode1Switch, 2);
    Target target(120, 100);
    std::memset(target.bytes.data() + 52, 0xFF, target.bytes.size() - 52);
    DsplDevice* d = CreatePreviewDevice(*job, module.Handle(), target.bytes.data(),
                                        static_cast<std::uint32_t>(target.bytes.size()), c.scale);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(BeginPreviewPage(*job, *d, 10, 5), 1);
    Draw draw = DrawOn(*job);
    // The rectangle (20, 20)-(60, 40) of the sheet, with the render origin
    // (10, 5): at (10, 15) in the target at scale 1, (5, 7.5) at 0.5.
    ASSERT_EQ(draw.Fill(FillRect16(20, 20, 60, 40, 0x0000FF)), 1);
    ASSERT_EQ(d->raster.end_page(d->instance), 0);
    EXPECT_EQ(target.At(c.x, c.y), (Bytes{255, 0, 0, 0})) << c.scale;
    EXPECT_EQ(target.At(c.out_x, c.out_y), (Bytes{255, 255, 255, 0})) << c.scale;
    FreePreviewDevice(*job);
  }
}

}  // namespace
}  // namespace zel::dspl::test
