// The library's line-by-line path against the straightforward computation,
// bit for bit, over many sizes, formats, methods, rotations and windows.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "printhub/imaging/image_resize.h"
#include "printhub/imaging/resize_simd.h"
#include "printhub/imaging/tests/resize_reference.h"

namespace {

using zel::test::LibraryResize;
using zel::test::ReferenceResize;
using zel::test::ResizeJob;

// Builds resize jobs, fills a source image for each, resizes it by the reference and by the
// library, and requires identical bytes. One fixed-seed generator per test serves both the jobs
// and the image content, so a failure repeats, but adding or moving a draw changes the cases after
// it. The fixture picks the plain or vector form before the test body runs.
struct Shape {
  int channels, bytes;
};

void RunCase(std::mt19937& rng, const ResizeJob& job, bool pull) {
  const int px = ResizeFormatChannels(job.format) * ResizeFormatSampleBytes(job.format);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(job.source.stride) * job.source.height);
  // Mostly smooth content with some hard edges, so that the sharp kernels
  // overshoot and the limits are reached.
  std::uniform_int_distribution<int> byte(0, 255);
  const int phase = byte(rng);
  for (int y = 0; y < job.source.height; ++y)
    for (int x = 0; x < job.source.width * px; ++x) {
      // Here x counts bytes and not pixels, so stride padding stays zero.
      const std::size_t i = static_cast<std::size_t>(y) * job.source.stride + x;
      // The hard edges are diagonal bands 3 pixels wide out of every 17; x / px makes all bytes of
      // a pixel share a band.
      image[i] = ((x / px + y + phase) % 17 < 3) ? static_cast<std::uint8_t>(byte(rng) & 0xF0 ? 255 : 0)
                                                  : static_cast<std::uint8_t>((x * 3 + y * 5 + phase) & 0xFF);
    }
  const auto expected = ReferenceResize(image.data(), job);
  const auto actual = LibraryResize(image.data(), job, pull);
  // Must come before the loop, which indexes both results up to the size of the actual one.
  ASSERT_EQ(actual.size(), expected.size());
  std::size_t first_difference = actual.size();
  for (std::size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i]) {
      first_difference = i;
      break;
    }
  ASSERT_EQ(first_difference, actual.size())
      << "source " << job.source.width << "x" << job.source.height << " stride " << job.source.stride
      << " destination " << job.destination.width << "x" << job.destination.height << " format "
      << std::hex << job.format << std::dec << " method " << job.method << " angle " << job.angle
      << " window " << job.has_window << " " << job.window.x << "," << job.window.y << " "
      << job.window.width << "x" << job.window.height << " pull " << pull;
}

ResizeJob RandomJob(std::mt19937& rng, int max_size) {
  const Shape shapes[] = {{1, 1}, {3, 1}, {3, 1}, {3, 1}, {4, 1}, {2, 1}, {8, 1}, {1, 2}, {3, 2}};
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const Shape s = shapes[pick(0, 8)];
  ResizeJob job;
  // Shifting the byte count by 19 stores the sample size in bits from bit 16 up: 3 channels of 2
  // bytes give 0x03100123.
  job.format = (static_cast<std::uint32_t>(s.channels) << 24) | (static_cast<std::uint32_t>(s.bytes) << 19) | 0x123u;
  job.source.width = pick(1, max_size);
  job.source.height = pick(1, max_size);
  // Padding is 0, 3 or 6 whole samples, so 16-bit rows still start on a sample boundary.
  job.source.stride = job.source.width * s.channels * s.bytes + pick(0, 2) * s.bytes * 3;
  job.destination.width = pick(1, max_size + 20);
  job.destination.height = pick(1, max_size + 20);
  if (pick(0, 4) == 0) job.destination = ResizeSize{job.source.width, job.source.height, 0};
  job.method = pick(0, 6);
  job.angle = 9000 * pick(0, 3);
  // Windows lie in the turned output, so a quarter turn swaps the limits they are drawn from.
  const bool turned = job.angle == 9000 || job.angle == 27000;
  const int dw = turned ? job.destination.height : job.destination.width;
  const int dh = turned ? job.destination.width : job.destination.height;
  if (pick(0, 2) == 0) {
    job.has_window = true;
    job.window.x = pick(0, dw - 1);
    job.window.y = pick(0, dh - 1);
    job.window.width = pick(1, dw - job.window.x);
    job.window.height = pick(1, dh - job.window.y);
  }
  return job;
}

// Every case runs with the plain loops and with the vector forms this
// processor has.
class ResizeMatch : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before the level is forced, and the test body does not run.
    if (GetParam() > kResizeSimdNone && ResizeSimdLevel() < GetParam()) GTEST_SKIP() << "not on this processor";
    ResizeForceSimdLevel(GetParam());
  }
  void TearDown() override { ResizeForceSimdLevel(kResizeSimdAvx2); }
};

INSTANTIATE_TEST_SUITE_P(Forms, ResizeMatch, ::testing::Values(kResizeSimdNone, kResizeSimdAvx2),
                         [](const auto& info) { return info.param == kResizeSimdNone ? "Plain" : "Avx2"; });

TEST_P(ResizeMatch, SmallImagesEveryCase) {
  std::mt19937 rng(12345);
  for (int i = 0; i < 1500; ++i) {
    const ResizeJob job = RandomJob(rng, 24);
    // A rotated job needs the whole image at hand, so it runs in pull mode; the others alternate.
    RunCase(rng, job, job.angle != 0 || i % 2 == 0);
    // A fatal assertion leaves only RunCase, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
}

TEST_P(ResizeMatch, ImagesWithPreReduction) {
  std::mt19937 rng(777);
  for (int i = 0; i < 80; ++i) {
    ResizeJob job = RandomJob(rng, 300);
    job.method = 5 + i % 2;
    // The stage needs every side above 60. Sources become 62 to 361 and destinations 61 to 260;
    // the stride grows by 61 pixels, which keeps its padding.
    job.source.width += 61;
    job.source.height += 61;
    job.source.stride += 61 * ResizeFormatChannels(job.format) * ResizeFormatSampleBytes(job.format);
    job.destination.width = 61 + job.destination.width % 200;
    job.destination.height = 61 + job.destination.height % 200;
    // The drawn window belongs to the former destination size and might not fit.
    job.has_window = false;
    RunCase(rng, job, job.angle != 0 || i % 3 == 0);
    if (HasFatalFailure()) return;
  }
}

// The image data's own use: RGB, method 5, pull mode, page-like windows.
TEST_P(ResizeMatch, PageLikeJobs) {
  std::mt19937 rng(99);
  struct Case {
    // Sizes are those before the turn. 640 x 480 to 144 x 216 at 9000 becomes 480 x 640 to 216 x
    // 144, with factors 479 / 216 = 2 and 639 / 144 = 4.
    int sw, sh, dw, dh, angle;
  } cases[] = {{640, 480, 216, 144, 0},  {640, 480, 144, 216, 9000}, {600, 400, 900, 600, 18000},
               {300, 200, 360, 500, 27000}, {1000, 667, 300, 200, 9000}, {97, 61, 400, 300, 0}};
  for (const Case& c : cases)
    for (int windowed = 0; windowed < 2; ++windowed) {
      ResizeJob job;
      job.source = ResizeSize{c.sw, c.sh, c.sw * 3};
      job.destination = ResizeSize{c.dw, c.dh, c.dw * 3};
      job.method = 5;
      job.angle = c.angle;
      if (windowed) {
        const bool turned = c.angle == 9000 || c.angle == 27000;
        const int dw = turned ? c.dh : c.dw, dh = turned ? c.dw : c.dh;
        job.has_window = true;
        // Offset plus size stays below the full side: 216 x 144 gives the window (43, 20, 108,
        // 72).
        job.window = ResizeRect{dw / 5, dh / 7, dw / 2, dh / 2};
      }
      RunCase(rng, job, true);
      if (HasFatalFailure()) return;
    }
}

}  // namespace
