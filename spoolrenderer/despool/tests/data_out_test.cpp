/*
 * Feeds units of 64 raster rows to DataOut and compares the page file and its recorded extent with
 * what the units held. Page ties a device to its output files and an open page file, Unit paints
 * pixels that name their own unit, row and column, and Deliver hands one unit over. File closes
 * the page before reading it, so it comes after the deliveries that are meant to succeed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "spoolrenderer/despool/despool_output.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::despool {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Page {
  zel::test::MemoryRoot root{zel::test::kTestRootRoom};
  DsplDevice device;
  DespoolFiles files;
  std::filesystem::path path = root.path() / "page.img";

  explicit Page(std::int32_t width, bool trim = false, int resolution = 360) {
    device.width = width;
    device.height = 1000;
    device.trim = trim;
    device.x_resolution = device.y_resolution = resolution;
    device.output_files = &files;
    files.page_file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // The device points at a member declared after it, which is destroyed before it, so the pointer
  // is cleared first.
  ~Page() { device.output_files = nullptr; }
  // Rows are padded to a multiple of 8 bytes: width 5 needs 20 and takes 24, width 3 needs 12 and
  // takes 16.
  std::size_t Stride() const { return static_cast<std::size_t>((device.width * 4 + 7) / 8 * 8); }
  // A unit whose row y pixel x is (unit, y, x).
  Bytes Unit(std::uint8_t unit) const {
    // The padding gets a value of its own, so that padding copied into the file would show up in
    // the comparisons.
    Bytes b(Stride() * 64, 0x11);
    for (std::size_t y = 0; y < 64; ++y)
      for (std::int32_t x = 0; x < device.width; ++x) {
        std::uint8_t* p = b.data() + y * Stride() + 4 * x;
        p[0] = unit, p[1] = static_cast<std::uint8_t>(y), p[2] = static_cast<std::uint8_t>(x), p[3] = 0x77;
      }
    return b;
  }
  int Deliver(std::uint16_t unit, RasterArea area) {
    Bytes b = Unit(static_cast<std::uint8_t>(unit));
    return DataOut(0, unit, b.data(), 0, &device, &area);
  }
  Bytes File() {
    files.ClosePage();
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
};

TEST(DataOut, GapsBetweenUnitsAreWhiteRows) {
  // Units 2 and 5 leave units 3 and 4 out, which are file rows 64 to 191.
  Page p(5);
  ASSERT_EQ(p.Deliver(2, {1, 3, 2, 60}), 1);
  ASSERT_EQ(p.Deliver(5, {0, 0, 4, 10}), 1);
  const Bytes f = p.File();
  ASSERT_EQ(f.size(), 256u * 15);
  for (std::size_t row = 0; row < 256; ++row) {
    for (std::size_t x = 0; x < 5; ++x) {
      const std::uint8_t* px = f.data() + row * 15 + x * 3;
      if (row >= 64 && row < 192) {
        // The AND is 0xFF only when all three bytes are.
        EXPECT_EQ(px[0] & px[1] & px[2], 0xFF) << row;
      } else {
        const std::uint8_t unit = row < 64 ? 2 : 5;
        EXPECT_EQ(px[0], unit);
        EXPECT_EQ(px[1], row % 64);
        EXPECT_EQ(px[2], x);
      }
    }
  }
  const ImageExtent& e = p.files.extent;
  EXPECT_EQ(e.top, 128);
  EXPECT_EQ(e.bottom, 384);
  EXPECT_EQ(e.left, 0);
  EXPECT_EQ(e.area_top, 3);
  EXPECT_EQ(e.right, 5);
  // The area edges are relative to the extent's top and end one past the last row: unit 5 starts
  // at 320, its last row is 10, so 331 - 128 = 203.
  EXPECT_EQ(e.area_bottom, 320 + 10 + 1 - 128);
}

TEST(DataOut, NarrowPagesDropThePadding) {
  Page p(3);
  ASSERT_EQ(p.Stride(), 16u);
  ASSERT_EQ(p.Deliver(0, {0, 0, 2, 63}), 1);
  const Bytes f = p.File();
  ASSERT_EQ(f.size(), 64u * 9);
  // Row 1 follows row 0 at byte 9, with neither the fourth pixel byte nor the padding between
  // them.
  EXPECT_EQ((Bytes{f.begin() + 9, f.begin() + 18}), (Bytes{0, 1, 0, 0, 1, 1, 0, 1, 2}));
}

TEST(DataOut, BorderlessPagesLoseTheirTopLines) {
  Page p(4, true, 360);
  ASSERT_EQ(p.Deliver(0, {0, 0, 3, 63}), 1);
  ASSERT_EQ(p.Deliver(1, {0, 0, 3, 63}), 1);
  const Bytes f = p.File();
  // At 360 dpi 42 lines are dropped, which leaves 64 - 42 = 22 rows of unit 0.
  ASSERT_EQ(f.size(), (22u + 64u) * 12);
  EXPECT_EQ(f[1], 42);  // unit 0's row 42 is file line 0
  EXPECT_EQ(f[22 * 12], 1);
  EXPECT_EQ(f[22 * 12 + 1], 0);
  EXPECT_EQ(p.files.extent.top, 0);
  EXPECT_EQ(p.files.extent.bottom, 86);
  // At 720 dpi 84 lines go: unit 0 whole and 20 rows of unit 1.
  Page q(4, true, 720);
  ASSERT_EQ(q.Deliver(0, {0, 0, 3, 63}), 1);
  EXPECT_EQ(q.files.extent.bottom, 0);
  ASSERT_EQ(q.Deliver(1, {0, 0, 3, 63}), 1);
  const Bytes g = q.File();
  ASSERT_EQ(g.size(), 44u * 12);
  EXPECT_EQ(g[0], 1);
  EXPECT_EQ(g[1], 20);
}

TEST(DataOut, UnitsBeforeTheBottomAndMissingFilesFail) {
  Page p(4);
  ASSERT_EQ(p.Deliver(3, {0, 0, 3, 63}), 1);
  // The bottom stands at 256 after unit 3. Unit 1 would start at 64 and a second unit 3 at 192, so
  // both are refused and the file keeps its 64 rows.
  EXPECT_EQ(p.Deliver(1, {0, 0, 3, 63}), 0);
  EXPECT_EQ(p.Deliver(3, {0, 0, 3, 63}), 0);
  EXPECT_EQ(p.files.extent.bottom, 256);
  EXPECT_EQ(p.File().size(), 64u * 12);
  EXPECT_EQ(p.Deliver(4, {0, 0, 3, 63}), 0);  // file closed
  Bytes b(64 * 16);
  EXPECT_EQ(DataOut(0, 0, b.data(), 0, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace zel::despool
